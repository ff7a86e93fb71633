#pragma once
// The message box behind the program's dialogs (TQtUserDialogs), shown as a QMessageBox.

#include <QHash>
#include <QObject>
#include <QString>
#include <functional>

class TTaskDialog : public QObject
{
    Q_OBJECT
  public:
    enum TTaskDialogIcon
    {
        tdiNone,
        tdiWarning,
        tdiError,
        tdiInformation
    };
    enum TTaskDialogCommonButton
    {
        tcbOk = 0x1,
        tcbYes = 0x2,
        tcbNo = 0x4,
        tcbCancel = 0x8
    };

    explicit TTaskDialog(QWidget* parent);

    QString Caption;
    QString Title;
    QString Text;
    QString ExpandedText; // details, behind the box's details button
    TTaskDialogIcon MainIcon = tdiNone;
    int CommonButtons = tcbOk;
    int DefaultButton = tcbOk;
    QHash<int, QString> ButtonTexts; // a common button's own text, where its usual one won't do
    // Set: a button of that text shows it over the parent; the box comes back when it closes.
    QString DetailsButtonText;
    std::function<void(QWidget* parent)> ShowDetails;

    // Shows the dialog modally. Returns the button pressed.
    int Execute();

  private:
    QWidget* m_parent;
};
