#include "KeyFence.h"

#include <QApplication>
#include <QEvent>
#include <QWindow>

TKeyFence::TKeyFence(QWidget* window) : m_window(window)
{
    qApp->installEventFilter(this);
}

TKeyFence::~TKeyFence()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    qApp->removeEventFilter(this);
}

bool TKeyFence::eventFilter(QObject* watched, QEvent* e)
{
    const QEvent::Type type = e->type();
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease && type != QEvent::ShortcutOverride)
        return false;
    if (!m_window || !aimsAtWindow(watched))
        return false;
    // Taken as the widget's own key, so that no shortcut of the window fires on it.
    e->accept();
    return true;
}

bool TKeyFence::aimsAtWindow(QObject* watched) const
{
    if (watched->isWidgetType())
        return static_cast<QWidget*>(watched)->window() == m_window;
    return watched->isWindowType() && watched == m_window->windowHandle();
}
