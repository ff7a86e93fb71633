#include "TaskDialog.h"

#include <QMessageBox>
#include <QWidget>

namespace {
TTaskDialog::ExecuteHook& hook()
{
    static TTaskDialog::ExecuteHook h;
    return h;
}
} // namespace

TTaskDialog::TTaskDialog(QWidget* parent) : QObject(parent), m_parent(parent)
{
    setObjectName(QStringLiteral("TaskDialog"));
}

void TTaskDialog::setExecuteHook(ExecuteHook h)
{
    hook() = std::move(h);
}

int TTaskDialog::Execute()
{
    if (hook())
        return hook()(*this);

    QMessageBox box(m_parent);
    box.setWindowTitle(Caption);
    box.setText(Title);
    box.setInformativeText(Text);
    switch (MainIcon) {
    case tdiWarning: box.setIcon(QMessageBox::Warning); break;
    case tdiError: box.setIcon(QMessageBox::Critical); break;
    case tdiInformation: box.setIcon(QMessageBox::Information); break;
    case tdiNone: box.setIcon(QMessageBox::NoIcon); break;
    }
    QMessageBox::StandardButtons buttons;
    if (CommonButtons & tcbOk)
        buttons |= QMessageBox::Ok;
    if (CommonButtons & tcbCancel)
        buttons |= QMessageBox::Cancel;
    box.setStandardButtons(buttons ? buttons : QMessageBox::Ok);
    box.setDefaultButton(DefaultButton == tcbCancel ? QMessageBox::Cancel : QMessageBox::Ok);
    const int r = box.exec();
    return r == QMessageBox::Cancel ? tcbCancel : tcbOk;
}
