#include "journal/RunLock.h"
#include "journal/SystemError.h"

#include <QDir>
#include <windows.h>

namespace Kronel {

namespace {

constexpr char LockName[] = "/kronel.lock";

std::wstring NativeName(const QString& path)
{
    return QDir::toNativeSeparators(path).toStdWString();
}

// A run's DurableFile writes its journal and shares it for reading only, so an open that lets no
// one else write fails while the run goes on; it also keeps the file from being removed.
HANDLE OpenDenyingWriters(const QString& path)
{
    return CreateFileW(NativeName(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

} // namespace

RunLock::~RunLock()
{
    Unlock();
}

RunLock::Result RunLock::TryLock()
{
    if (IsLocked())
        return Taken;
    if (!MakeHistoryFolder(m_folder, m_error))
        return Unavailable;
    const HANDLE h =
        CreateFileW(NativeName(m_folder + QLatin1String(LockName)).c_str(), GENERIC_READ | GENERIC_WRITE,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        m_error = LastSystemErrorText();
        return Unavailable;
    }
    OVERLAPPED at = {};
    if (!LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) {
        const DWORD error = GetLastError();
        if (error != ERROR_LOCK_VIOLATION)
            m_error = LastSystemErrorText();
        CloseHandle(h);
        return error == ERROR_LOCK_VIOLATION ? Busy : Unavailable;
    }
    m_handle = reinterpret_cast<qintptr>(h);
    return Taken;
}

void RunLock::Unlock()
{
    if (m_handle == -1)
        return;
    const HANDLE h = reinterpret_cast<HANDLE>(m_handle);
    OVERLAPPED at = {};
    UnlockFileEx(h, 0, 1, 0, &at);
    CloseHandle(h);
    m_handle = -1;
}

JournalHold::~JournalHold()
{
    Release();
}

JournalHold::Result JournalHold::Hold(const QString& path)
{
    Release();
    const HANDLE h = OpenDenyingWriters(path);
    if (h == INVALID_HANDLE_VALUE)
        return GetLastError() == ERROR_SHARING_VIOLATION ? Written : Missing;
    m_handle = reinterpret_cast<qintptr>(h);
    return Held;
}

void JournalHold::Release()
{
    if (m_handle != -1)
        CloseHandle(reinterpret_cast<HANDLE>(m_handle));
    m_handle = -1;
}

bool JournalBeingWritten(const QString& path)
{
    const HANDLE h = OpenDenyingWriters(path);
    if (h == INVALID_HANDLE_VALUE)
        return GetLastError() == ERROR_SHARING_VIOLATION;
    CloseHandle(h);
    return false;
}

bool RemoveUnheldJournal(const QString& path)
{
    // Every holder opens the journal without sharing its removal, so the system refuses it then.
    return DeleteFileW(NativeName(path).c_str()) || GetLastError() == ERROR_FILE_NOT_FOUND;
}

} // namespace Kronel
