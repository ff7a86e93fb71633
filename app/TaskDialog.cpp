#include "TaskDialog.h"

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QWidget>
#include <algorithm>

namespace {

// A key held down from before the box came up, such as the Esc that cancelled a run, repeats into
// it; only a fresh press answers the box.
class HeldKeys : public QObject
{
  public:
    explicit HeldKeys(QWidget* box) : m_box(box) { qApp->installEventFilter(this); }
    ~HeldKeys() override { qApp->removeEventFilter(this); }

  protected:
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if ((e->type() == QEvent::KeyPress || e->type() == QEvent::ShortcutOverride) &&
            static_cast<QKeyEvent*>(e)->isAutoRepeat() && watched->isWidgetType() &&
            static_cast<QWidget*>(watched)->window() == m_box) {
            e->accept();
            return true;
        }
        return QObject::eventFilter(watched, e);
    }

  private:
    QWidget* m_box;
};

} // namespace

TTaskDialog::TTaskDialog(QWidget* parent) : QObject(parent), m_parent(parent)
{
    setObjectName(QStringLiteral("TaskDialog"));
}

int TTaskDialog::Execute()
{
    QMessageBox box(m_parent);
    const HeldKeys heldKeys(&box);
    box.setWindowTitle(Caption);
    // Without a main instruction the text takes its place.
    if (Title.isEmpty()) {
        box.setText(Text);
    } else {
        box.setText(Title);
        box.setInformativeText(Text);
    }
    if (!ExpandedText.isEmpty())
        box.setDetailedText(ExpandedText);
    // The box would wrap even a short sentence at its narrow default width; a line fits unless
    // it is longer than half the screen.
    if (auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"))) {
        int widest = 0;
        for (const QString& line : Text.split(QRegularExpression(QStringLiteral("\\r?\\n"))))
            widest = std::max(widest, label->fontMetrics().horizontalAdvance(line));
        const QScreen* screen = m_parent ? m_parent->screen() : QGuiApplication::primaryScreen();
        const int cap = screen ? screen->availableGeometry().width() / 2 : 600;
        label->setMinimumWidth(std::min(widest + 2 * label->margin() + 12, cap));
    }
    switch (MainIcon) {
    case tdiWarning:
        box.setIcon(QMessageBox::Warning);
        break;
    case tdiError:
        box.setIcon(QMessageBox::Critical);
        break;
    case tdiInformation:
        box.setIcon(QMessageBox::Information);
        break;
    case tdiNone:
        box.setIcon(QMessageBox::NoIcon);
        break;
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
    // Qt's own text is English unless its translations are loaded; the progress says the same.
    if (buttons & QMessageBox::Cancel)
        box.button(QMessageBox::Cancel)->setText(QStringLiteral("Abbrechen"));
    for (const auto& [bit, button] : kinds) {
        if (ButtonTexts.contains(bit) && (buttons & button))
            box.button(button)->setText(ButtonTexts.value(bit));
    }
    for (const auto& [bit, button] : kinds) {
        if (DefaultButton == bit && (buttons & button))
            box.setDefaultButton(button);
    }
    // Esc and the close box give the safe answer: No where there is one. A box that only tells has
    // its one answer there too; the details button would leave Esc nothing to do.
    if (buttons & QMessageBox::No)
        box.setEscapeButton(QMessageBox::No);
    else if (buttons & QMessageBox::Cancel)
        box.setEscapeButton(QMessageBox::Cancel);
    else if (buttons == QMessageBox::Ok || !buttons)
        box.setEscapeButton(QMessageBox::Ok);
    QPushButton* details = nullptr;
    if (ShowDetails) {
        details = box.addButton(DetailsButtonText, QMessageBox::ActionRole);
        details->setObjectName(QStringLiteral("btnDetails"));
    }
    // Any button closes a message box: after the details it is shown again, until another one goes.
    int r = box.exec();
    while (details && box.clickedButton() == details) {
        const QPoint at = box.pos();
        ShowDetails(m_parent);
        // Back where it was, with Enter on the answer rather than on the details again.
        box.move(at);
        if (QAbstractButton* answer = box.defaultButton() ? box.defaultButton() : box.button(QMessageBox::Ok))
            answer->setFocus(Qt::OtherFocusReason);
        r = box.exec();
    }
    for (const auto& [bit, button] : kinds) {
        if (r == button)
            return bit;
    }
    return buttons & QMessageBox::No ? tcbNo : tcbOk;
}
