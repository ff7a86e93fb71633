#include "filetime/FileStamps.h"
#include "filetime/TimestampWriter.h"

#include <QString>
#include <windows.h>

namespace Kronel {

namespace {

FILETIME FromWin(const ::FILETIME& ft)
{
    return FILETIME{(quint64(ft.dwHighDateTime) << 32) | ft.dwLowDateTime};
}

::FILETIME ToWin(FILETIME ft)
{
    return ::FILETIME{DWORD(ft.ticks & 0xFFFFFFFFu), DWORD(ft.ticks >> 32)};
}

std::wstring WidePath(const QByteArray& utf8)
{
    return QString::fromUtf8(utf8).toStdWString();
}

// Folders open like files with backup semantics; sharing everything keeps other programs'
// handles working while the stamps are changed.
HANDLE OpenEntry(const QByteArray& path, DWORD access)
{
    return CreateFileW(WidePath(path).c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                       nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

bool ReadHandle(HANDLE h, FileStamps& out)
{
    ::FILETIME creation, lastAccess, lastWrite;
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileTime(h, &creation, &lastAccess, &lastWrite) || !GetFileInformationByHandle(h, &info))
        return false;
    out.creation = FromWin(creation);
    out.lastAccess = FromWin(lastAccess);
    out.lastWrite = FromWin(lastWrite);
    out.hasCreation = true;
    out.isDirectory = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    out.size = qint64((quint64(info.nFileSizeHigh) << 32) | info.nFileSizeLow);
    return true;
}

bool SetTimes(HANDLE h, const FileStamps& s, bool creation, bool lastAccess, bool lastWrite)
{
    const ::FILETIME c = ToWin(s.creation), a = ToWin(s.lastAccess), w = ToWin(s.lastWrite);
    return SetFileTime(h, creation ? &c : nullptr, lastAccess ? &a : nullptr, lastWrite ? &w : nullptr);
}

bool Took(FILETIME wanted, FILETIME stored, qint64 tolerance)
{
    const qint64 diff = qint64(stored.ticks) - qint64(wanted.ticks);
    return diff > -tolerance && diff < tolerance;
}

} // namespace

bool ReadFileStamps(const QByteArray& path, FileStamps& out)
{
    HANDLE h = OpenEntry(path, FILE_READ_ATTRIBUTES);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    const bool ok = ReadHandle(h, out);
    CloseHandle(h);
    return ok;
}

bool WriteFileStamps(const QByteArray& path, const FileStamps& stamps, bool creation, bool lastAccess,
                     bool lastWrite)
{
    HANDLE h = OpenEntry(path, FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    FileStamps before, after;
    bool ok = ReadHandle(h, before);
    if (ok && (creation || lastAccess || lastWrite)) {
        // A null slot is left as it is; FAT keeps access dates only to the day.
        ok = SetTimes(h, stamps, creation, lastAccess, lastWrite) && ReadHandle(h, after);
        const qint64 second = qint64(TicksPerSecond);
        if (ok && lastWrite)
            ok = Took(stamps.lastWrite, after.lastWrite, 2 * second);
        if (ok && creation)
            ok = Took(stamps.creation, after.creation, 2 * second);
        if (ok && lastAccess)
            ok = Took(stamps.lastAccess, after.lastAccess, 86'400 * second);
        if (!ok)
            SetTimes(h, before, creation, lastAccess, lastWrite);
    }
    CloseHandle(h);
    return ok;
}

// As the change command always did: the low 16 bits written back without the read-only bit, nothing
// written when the attributes can't be read.
void ClearReadOnlyAttribute(const QByteArray& path)
{
    const std::wstring wide = WidePath(path);
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES)
        SetFileAttributesW(wide.c_str(), (attributes & 0xFFFFu) & ~DWORD(FILE_ATTRIBUTE_READONLY));
}

bool CanSetCreationTime(const QByteArray&)
{
    return true;
}

} // namespace Kronel
