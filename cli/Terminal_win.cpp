#include "cli/CliText.h"
#include "cli/Terminal.h"

#include <QString>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <io.h>
#include <string>
#include <windows.h>
// Needs windows.h before it.
#include <shellapi.h>

namespace Kronel::Cli {

namespace {

volatile LONG interrupted = 0;
UINT originalOutputCodePage = 0;

BOOL WINAPI OnConsoleControl(DWORD type)
{
    if (type != CTRL_C_EVENT && type != CTRL_BREAK_EVENT)
        return FALSE;
    // The second one is left to the default handler, which ends the program.
    return InterlockedExchange(&interrupted, 1) == 0 ? TRUE : FALSE;
}

// The code page belongs to the console, not to the program: without this the shell the user returns
// to, and every program started there, would go on in UTF-8.
void RestoreOutputCodePage()
{
    std::fflush(stdout);
    std::fflush(stderr);
    SetConsoleOutputCP(originalOutputCodePage);
}

} // namespace

QList<QByteArray> ProgramArguments(int, char**)
{
    QList<QByteArray> args;
    int count = 0;
    LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!wide)
        return args;
    for (int i = 1; i < count; ++i)
        args.append(QString::fromWCharArray(wide[i]).toUtf8());
    LocalFree(wide);
    return args;
}

QByteArray CurrentFolderBytes()
{
    const DWORD length = GetCurrentDirectoryW(0, nullptr);
    if (length == 0)
        return {};
    std::wstring buffer(length, L'\0');
    const DWORD written = GetCurrentDirectoryW(length, buffer.data());
    buffer.resize(written);
    return QString::fromStdWString(buffer).toUtf8();
}

QByteArray AbsolutePath(const QByteArray& path, const QByteArray& cwd)
{
    // "C:\x", "C:/x" and UNC paths stay as given.
    if (path.size() >= 3 && path.at(1) == ':' && (path.at(2) == '\\' || path.at(2) == '/'))
        return path;
    if (path.startsWith("\\\\") || path.startsWith("//") || cwd.isEmpty())
        return path;
    // "\x" lies on the working folder's drive and "D:x" in drive D's working folder: joining them to
    // cwd would name another entry. The system resolves them as it does when opening them, which
    // is also what it makes of "x".
    const std::wstring wide = QString::fromUtf8(path).toStdWString();
    const DWORD length = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    if (length > 0) {
        std::wstring full(length, L'\0');
        const DWORD written = GetFullPathNameW(wide.c_str(), length, full.data(), nullptr);
        if (written > 0 && written < length) {
            full.resize(written);
            return QString::fromStdWString(full).toUtf8();
        }
    }
    return cwd.endsWith('/') || cwd.endsWith('\\') ? cwd + path : cwd + '\\' + path;
}

void UseBinaryOutput()
{
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    originalOutputCodePage = GetConsoleOutputCP(); // 0 without a console
    if (originalOutputCodePage != 0 && originalOutputCodePage != CP_UTF8 && SetConsoleOutputCP(CP_UTF8))
        std::atexit(RestoreOutputCodePage);
}

QByteArray ReadStandardInput()
{
    _setmode(_fileno(stdin), _O_BINARY);
    QByteArray data;
    char buffer[65536];
    for (;;) {
        const size_t n = std::fread(buffer, 1, sizeof buffer, stdin);
        if (n == 0)
            break;
        data.append(buffer, qsizetype(n));
    }
    return data;
}

QByteArray PathsFromInput(const QByteArray& input)
{
    if (input.isEmpty() || input.isValidUtf8())
        return input;
    UINT codePage = GetConsoleCP();
    if (codePage == 0)
        codePage = GetACP();
    const int length = MultiByteToWideChar(codePage, 0, input.constData(), int(input.size()), nullptr, 0);
    if (length <= 0)
        return input;
    std::wstring wide(size_t(length), L'\0');
    MultiByteToWideChar(codePage, 0, input.constData(), int(input.size()), wide.data(), length);
    return QString::fromStdWString(wide).toUtf8();
}

void WriteText(std::FILE* stream, const QByteArray& text)
{
    const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
    DWORD mode = 0;
    if (handle == INVALID_HANDLE_VALUE || !GetConsoleMode(handle, &mode)) {
        std::fwrite(text.constData(), 1, size_t(text.size()), stream);
        std::fflush(stream);
        return;
    }
    std::fflush(stream);
    const std::wstring wide = QString::fromUtf8(text).toStdWString();
    const wchar_t* next = wide.data();
    size_t left = wide.size();
    while (left > 0) {
        // In pieces the console takes at once, never between the two halves of a surrogate pair.
        DWORD piece = DWORD(std::min<size_t>(left, 8192));
        if (piece < left && IS_HIGH_SURROGATE(next[piece - 1]))
            --piece;
        DWORD written = 0;
        if (!WriteConsoleW(handle, next, piece, &written, nullptr) || written == 0)
            return;
        next += written;
        left -= written;
    }
}

bool StandardErrorIsTerminal()
{
    return _isatty(_fileno(stderr)) != 0;
}

int TerminalColumns()
{
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (GetConsoleScreenBufferInfo(GetStdHandle(STD_ERROR_HANDLE), &info))
        return info.srWindow.Right - info.srWindow.Left + 1;
    return 80;
}

namespace {

// A console program gets no signal when its window changes size: the width is compared now and
// then instead, not on every entry of a run.
int watchedColumns = 0;
ULONGLONG lastLook = 0;

} // namespace

void WatchTerminalSize()
{
    watchedColumns = TerminalColumns();
    lastLook = GetTickCount64();
}

bool TerminalResized()
{
    const ULONGLONG now = GetTickCount64();
    if (watchedColumns == 0 || now - lastLook < 200)
        return false;
    lastLook = now;
    const int columns = TerminalColumns();
    if (columns == watchedColumns)
        return false;
    watchedColumns = columns;
    return true;
}

void CatchInterrupt()
{
    SetConsoleCtrlHandler(OnConsoleControl, TRUE);
}

bool InterruptRequested()
{
    return interrupted != 0;
}

} // namespace Kronel::Cli
