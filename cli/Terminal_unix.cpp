/*
 * Answers the run's terminal and process questions with POSIX calls. The signal handlers only set
 * flags and reset SIGINT, since little else is allowed inside a handler. InterruptRequested() and
 * TerminalResized() read those flags from normal code, once CatchInterrupt() and
 * WatchTerminalSize() have installed the handlers.
 */
#include "cli/Terminal.h"

#include <cerrno>
#include <csignal>
#include <sys/ioctl.h>
#include <unistd.h>

namespace Kronel::Cli {

namespace {

volatile std::sig_atomic_t interrupted = 0;

void OnInterrupt(int)
{
    interrupted = 1;
    // Default action again, so a second Ctrl+C ends the process even where the flag isn't polled.
    std::signal(SIGINT, SIG_DFL);
}

volatile std::sig_atomic_t resized = 0;

void OnResize(int)
{
    resized = 1;
}

} // namespace

QList<QByteArray> ProgramArguments(int argc, char** argv)
{
    QList<QByteArray> args;
    for (int i = 1; i < argc; ++i)
        args.append(QByteArray(argv[i]));
    return args;
}

QByteArray CurrentFolderBytes()
{
    QByteArray buffer(4096, Qt::Uninitialized);
    // ERANGE means the buffer is too small: it doubles, 4096 to 8192 and on. Other errors give an
    // empty result.
    while (!::getcwd(buffer.data(), size_t(buffer.size()))) {
        if (errno != ERANGE)
            return {};
        buffer.resize(buffer.size() * 2);
    }
    buffer.truncate(qsizetype(qstrlen(buffer.constData())));
    return buffer;
}

QByteArray AbsolutePath(const QByteArray& path, const QByteArray& cwd)
{
    if (path.startsWith('/') || cwd.isEmpty())
        return path;
    return cwd.endsWith('/') ? cwd + path : cwd + '/' + path;
}

void UseBinaryOutput() {}

QByteArray ReadStandardInput()
{
    QByteArray data;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n > 0)
            data.append(buffer, qsizetype(n));
        else if (n == 0 || errno != EINTR)
            break;
    }
    return data;
}

QByteArray PathsFromInput(const QByteArray& input)
{
    return input;
}

void WriteText(std::FILE* stream, const QByteArray& text)
{
    std::fwrite(text.constData(), 1, size_t(text.size()), stream);
    std::fflush(stream);
}

bool StandardErrorIsTerminal()
{
    return ::isatty(STDERR_FILENO) == 1;
}

int TerminalColumns()
{
    struct winsize ws;
    if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0)
        return ws.ws_col;
    return 80;
}

void WatchTerminalSize()
{
    struct sigaction action = {};
    action.sa_handler = OnResize;
    action.sa_flags = SA_RESTART; // reads and writes go on as if nothing happened
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGWINCH, &action, nullptr);
}

bool TerminalResized()
{
    if (!resized)
        return false;
    // Cleared before the caller asks for the width, so a resize after this is noted for the next
    // call.
    resized = 0;
    return true;
}

void CatchInterrupt()
{
    struct sigaction action = {};
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGINT, &action, nullptr);
}

bool InterruptRequested()
{
    return interrupted != 0;
}

} // namespace Kronel::Cli
