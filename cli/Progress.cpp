#include "cli/Progress.h"

#include "cli/Terminal.h"

#include <cstdio>

namespace Kronel::Cli {

namespace {

// A run that ends within this time shows no bar at all.
constexpr qint64 DelayMs = 500;
constexpr qint64 RedrawMs = 100;

} // namespace

Progress::Progress(bool quiet) : m_enabled(!quiet && StandardErrorIsTerminal())
{
    m_started.start();
    if (m_enabled) {
        m_columns = TerminalColumns();
        WatchTerminalSize();
    }
}

bool Progress::Due()
{
    if (!m_enabled)
        return false;
    const qint64 now = m_started.elapsed();
    // A bar of the old width would wrap: drawn anew at once.
    if (TerminalResized()) {
        m_columns = TerminalColumns();
        if (m_shown) {
            m_lastDraw = now;
            return true;
        }
    }
    if (now < DelayMs || (m_shown && now - m_lastDraw < RedrawMs))
        return false;
    m_lastDraw = now;
    return true;
}

int Progress::Room() const
{
    // The last column stays free: a character there moves many terminals on to the next line.
    return qMax(0, m_columns - 1);
}

void Progress::Draw(const QString& line)
{
    // Blanks to the end cover what a longer line before left.
    const QString fitted = line.left(Room()).leftJustified(Room());
    const QByteArray text = '\r' + fitted.toUtf8();
    WriteText(stderr, text);
    m_shown = true;
}

bool Progress::Found(int found)
{
    if (Due()) {
        const QString full = QStringLiteral("%1 Einträge gefunden").arg(found);
        Draw(full.size() <= Room() ? full : QString::number(found));
    }
    return !InterruptRequested();
}

bool Progress::Step(int done, int total)
{
    if (Due()) {
        // The bar where there is room for one, else the count alone, else the share.
        const QString count = QStringLiteral("%1 von %2").arg(done).arg(total);
        const int width = Room() - int(count.size()) - 3;
        const int percent = total > 0 ? int(qint64(done) * 100 / total) : 100;
        if (width >= 4) {
            const int filled = total > 0 ? int(qint64(width) * done / total) : width;
            Draw(u'[' + QString(filled, u'#') + QString(width - filled, u'.') + QStringLiteral("] ") + count);
        } else if (count.size() <= Room()) {
            Draw(count);
        } else {
            Draw(QStringLiteral("%1 %").arg(percent));
        }
    }
    return !InterruptRequested();
}

void Progress::Clear()
{
    if (!m_shown)
        return;
    const QByteArray blank = '\r' + QByteArray(Room(), ' ') + '\r';
    WriteText(stderr, blank);
    m_shown = false;
}

} // namespace Kronel::Cli
