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
    // Common button bit and the box's button, in the order they stand.
    const std::pair<int, QMessageBox::StandardButton> kinds[] = {{tcbOk, QMessageBox::Ok},
                                                                 {tcbYes, QMessageBox::Yes},
                                                                 {tcbNo, QMessageBox::No},
                                                                 {tcbCancel, QMessageBox::Cancel}};
    QMessageBox::StandardButtons buttons;
    for (const auto& [bit, button] : kinds) {
        if (CommonButtons & bit)
            buttons |= button;
    }
    box.setStandardButtons(buttons ? buttons : QMessageBox::Ok);
    for (const auto& [bit, button] : kinds) {
        if (DefaultButton == bit && (buttons & button))
            box.setDefaultButton(button);
    }
    // Esc and the close box give the safe answer: No where there is one.
    if (buttons & QMessageBox::No)
        box.setEscapeButton(QMessageBox::No);
    const int r = box.exec();
    for (const auto& [bit, button] : kinds) {
        if (r == button)
            return bit;
    }
    return buttons & QMessageBox::No ? tcbNo : tcbOk;
}
