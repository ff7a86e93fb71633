#include "KronelInfo.h"

TfrmInfo::TfrmInfo(TfrmKronelMain*, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmInfo"));
}
