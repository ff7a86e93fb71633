/*
 * Hands files and folders to the Windows shell. Properties go through ShellExecuteExW, while a
 * folder is opened by starting explorer.exe, unless the caller brings its own opener. Both calls
 * report straight back through their return value, and only opening a folder also fills in a
 * command and a German reason on failure.
 */
#include "ShellCommands.h"

#include <QDir>

// clang-format off
#include <windows.h>
#include <shellapi.h>
// clang-format on

namespace {

// shellapi.h declares it only for targets before Vista; the shell still takes it.
constexpr ULONG SeeMaskIcon = 0x00000010;

// System messages end in a line break, which trimmed() removes. If Windows has no text for the
// code, the number alone still tells the user something.
QString systemMessage(DWORD code)
{
    wchar_t* buffer = nullptr;
    // With FORMAT_MESSAGE_ALLOCATE_BUFFER the function expects the address of the pointer, hence
    // the cast, and the memory it allocates is released with LocalFree. Inserts are ignored
    // because no arguments are passed for them.
    const DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                       FORMAT_MESSAGE_IGNORE_INSERTS,
                                   nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    QString text = n ? QString::fromWCharArray(buffer, int(n)).trimmed() : QString();
    LocalFree(buffer);
    return QStringLiteral("%1 (Fehlercode %2)").arg(text).arg(code);
}

} // namespace

QUrl FileUrlOfPath(const QByteArray& path)
{
    return QUrl::fromLocalFile(QString::fromUtf8(path));
}

// The callback is not used here: the outcome is known when the call returns.
bool ShowFileProperties(const QByteArray& path, std::function<void()> /*notUnderstood*/)
{
    if (path.isEmpty())
        return false;
    // Wide strings: the ANSI code page cannot hold every name a folder may contain.
    const std::wstring file = QDir::toNativeSeparators(QString::fromUtf8(path)).toStdWString();
    // The separator stays in the directory: "C:\a.txt" gives "C:\", whereas a bare "C:" would mean
    // the current folder of that drive.
    const std::wstring::size_type cut = file.find_last_of(L"\\/:");
    const std::wstring directory = cut == std::wstring::npos ? std::wstring() : file.substr(0, cut + 1);

    SHELLEXECUTEINFOW info = {};
    info.cbSize = sizeof(info);
    // "properties" is a verb of the context menu, not of the file type's registration;
    // SEE_MASK_INVOKEIDLIST makes the shell look there.
    info.fMask = SEE_MASK_INVOKEIDLIST | SeeMaskIcon | SEE_MASK_CONNECTNETDRV;
    info.hwnd = nullptr;
    info.lpVerb = L"properties";
    info.lpFile = file.c_str();
    info.lpParameters = nullptr;
    info.lpDirectory = directory.empty() ? nullptr : directory.c_str();
    info.nShow = SW_HIDE;
    return ShellExecuteExW(&info) != FALSE;
}

bool OpenFolderInFileManager(const QString& folder, ShellCommandError* error, const FolderOpener& opener)
{
    const QString commandLine = QStringLiteral("\"explorer.exe\" ") + QDir::toNativeSeparators(folder);
    if (opener) {
        const bool started = opener(QUrl::fromLocalFile(folder));
        if (!started && error) {
            error->command = commandLine;
            error->reason = QStringLiteral("Der Explorer wurde nicht gestartet.");
        }
        return started;
    }

    std::wstring buffer = commandLine.toStdWString(); // CreateProcessW may write into it
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process = {};
    // With no application name given, Windows takes the program from the first, quoted part of the
    // command line.
    if (!CreateProcessW(nullptr, buffer.data(), nullptr, nullptr, FALSE, NORMAL_PRIORITY_CLASS, nullptr,
                        nullptr, &startup, &process)) {
        if (error) {
            // Read before anything else, since later calls could overwrite the thread's last
            // error.
            const DWORD code = GetLastError();
            error->command = commandLine;
            error->reason = systemMessage(code);
        }
        return false;
    }
    // Closing the handles does not end Explorer; keeping them would leak two with each folder
    // opened.
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return true;
}
