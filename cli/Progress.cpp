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
    if (m_enabled)
        m_columns = TerminalColumns();
}

bool Progress::Due()
{
    if (!m_enabled)
        return false;
    const qint64 now = m_started.elapsed();
    if (now < DelayMs || (m_shown && now - m_lastDraw < RedrawMs))
        return false;
    m_lastDraw = now;
    return true;
}

void Progress::Draw(const QByteArray& line)
{
    QByteArray text = '\r' + line;
    std::fwrite(text.constData(), 1, size_t(text.size()), stderr);
    std::fflush(stderr);
    m_shown = true;
}

bool Progress::Found(int found)
{
    if (Due())
        Draw(QString::number(found).toUtf8() + " Einträge gefunden");
    return !InterruptRequested();
}

bool Progress::Step(int done, int total)
{
    if (Due()) {
        const QByteArray count = ' ' + QByteArray::number(done) + " von " + QByteArray::number(total);
        const int width = qMax(10, m_columns - int(count.size()) - 3);
        const int filled = total > 0 ? int(qint64(width) * done / total) : width;
        Draw('[' + QByteArray(filled, '#') + QByteArray(width - filled, '.') + ']' + count);
    }
    return !InterruptRequested();
}

void Progress::Clear()
{
    if (!m_shown)
        return;
    const QByteArray blank = '\r' + QByteArray(m_columns - 1, ' ') + '\r';
    std::fwrite(blank.constData(), 1, size_t(blank.size()), stderr);
    std::fflush(stderr);
    m_shown = false;
}

} // namespace Kronel::Cli
