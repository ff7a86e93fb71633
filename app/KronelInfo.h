#pragma once
// Program information dialog. (placeholder until that work lands)
#include <QDialog>

class TfrmKronelMain;

class TfrmInfo : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmInfo(TfrmKronelMain* mainWindow, QWidget* parent = nullptr);
};
