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

StampError LastError()
{
    switch (GetLastError()) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
        return StampError::NotFound;
    case ERROR_ACCESS_DENIED:
        return StampError::NoPermission;
    case ERROR_WRITE_PROTECT:
        return StampError::ReadOnlyFileSystem;
    default:
        return StampError::Other;
    }
}

bool ReadHandle(HANDLE h, RawStamps& out)
{
    ::FILETIME creation, lastAccess, lastWrite;
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileTime(h, &creation, &lastAccess, &lastWrite) || !GetFileInformationByHandle(h, &info))
        return false;
    out.creation = FileTimeToStamp(FromWin(creation));
    out.lastAccess = FileTimeToStamp(FromWin(lastAccess));
    out.lastWrite = FileTimeToStamp(FromWin(lastWrite));
    out.isDirectory = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    out.size = qint64((quint64(info.nFileSizeHigh) << 32) | info.nFileSizeLow);
    out.device = info.dwVolumeSerialNumber;
    out.fileId = (quint64(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    return true;
}

// Any file time, also beyond 9999, so that stamps can be put back as they were.
bool ToFileTime(const std::optional<StampTime>& stamp, FILETIME& ft)
{
    return stamp && UnixToFileTime(stamp->seconds, quint32(stamp->nanoseconds), ft);
}

// A null slot is left as it is.
bool SetTimes(HANDLE h, const RawStamps& s, StampChoice chosen)
{
    FILETIME c, a, w;
    if ((chosen.creation && !ToFileTime(s.creation, c)) ||
        (chosen.lastAccess && !ToFileTime(s.lastAccess, a)) ||
        (chosen.lastWrite && !ToFileTime(s.lastWrite, w)))
        return false;
    const ::FILETIME wc = ToWin(c), wa = ToWin(a), ww = ToWin(w);
    return SetFileTime(h, chosen.creation ? &wc : nullptr, chosen.lastAccess ? &wa : nullptr,
                       chosen.lastWrite ? &ww : nullptr);
}

bool Took(const std::optional<StampTime>& wanted, const std::optional<StampTime>& stored, qint64 tolerance)
{
    FILETIME a, b;
    if (!ToFileTime(wanted, a) || !ToFileTime(stored, b))
        return false;
    const qint64 diff = qint64(b.ticks) - qint64(a.ticks);
    return diff > -tolerance && diff < tolerance;
}

// Writes through `h`, which it closes.
StampError WriteHandle(HANDLE h, const RawStamps& before, const RawStamps& wanted, StampChoice chosen,
                       RawStamps* stored)
{
    // The run planned this file: a name that leads elsewhere by now (replaced, or swapped for a link)
    // is left alone.
    RawStamps now;
    if (before.fileId != 0 &&
        (!ReadHandle(h, now) || now.fileId != before.fileId || now.device != before.device)) {
        CloseHandle(h);
        return StampError::NotFound;
    }
    StampError error = StampError::None;
    RawStamps after;
    if (!SetTimes(h, wanted, chosen))
        error = LastError();
    else if (!ReadHandle(h, after))
        error = LastError();
    if (error == StampError::None) {
        // FAT keeps write times to two seconds and access dates only to the day.
        const qint64 second = qint64(TicksPerSecond);
        if ((chosen.lastWrite && !Took(wanted.lastWrite, after.lastWrite, 2 * second)) ||
            (chosen.creation && !Took(wanted.creation, after.creation, 2 * second)) ||
            (chosen.lastAccess && !Took(wanted.lastAccess, after.lastAccess, 86'400 * second)))
            error = StampError::OutOfFileSystemRange;
    }
    if (error != StampError::None) {
        SetTimes(h, before, chosen);
        // Read back like any write: where the old stamps did not land, the entry holds others now.
        if (ReadHandle(h, now) && ((chosen.lastWrite && now.lastWrite != before.lastWrite) ||
                                   (chosen.creation && now.creation != before.creation) ||
                                   (chosen.lastAccess && now.lastAccess != before.lastAccess))) {
            error = StampError::NotRestored;
            if (stored)
                *stored = now;
        }
    } else if (stored) {
        *stored = after;
    }
    CloseHandle(h);
    return error;
}

// The path the volume gives for what `h` has open, "\\?\C:\..."; empty where it gives none.
std::wstring FinalPath(HANDLE h)
{
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetFinalPathNameByHandleW(h, path.data(), DWORD(path.size()), FILE_NAME_NORMALIZED);
        if (n == 0)
            return {};
        if (n < path.size()) {
            path.resize(n);
            return path;
        }
        path.resize(n);
    }
}

} // namespace

StampError ReadRawStamps(const QByteArray& path, RawStamps& out)
{
    HANDLE h = OpenEntry(path, FILE_READ_ATTRIBUTES);
    if (h == INVALID_HANDLE_VALUE)
        return LastError();
    const bool ok = ReadHandle(h, out);
    const StampError error = ok ? StampError::None : LastError();
    CloseHandle(h);
    return error;
}

bool IsDanglingLink(const QByteArray& path)
{
    const DWORD attributes = GetFileAttributesW(WidePath(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_REPARSE_POINT))
        return false;
    HANDLE h = OpenEntry(path, FILE_READ_ATTRIBUTES);
    if (h != INVALID_HANDLE_VALUE) {
        CloseHandle(h);
        return false;
    }
    const DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

StampError WriteRawStamps(const QByteArray& path, const RawStamps& before, const RawStamps& wanted,
                          StampChoice chosen, RawStamps* stored)
{
    if (!chosen.any())
        return StampError::None;
    HANDLE h = OpenEntry(path, FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES);
    if (h == INVALID_HANDLE_VALUE)
        return LastError();
    return WriteHandle(h, before, wanted, chosen, stored);
}

StampError CheckStampsWritable(const QByteArray& path)
{
    // Opening for attribute writes asks everything a write would, and writes nothing.
    HANDLE h = OpenEntry(path, FILE_WRITE_ATTRIBUTES);
    if (h == INVALID_HANDLE_VALUE)
        return LastError();
    CloseHandle(h);
    return StampError::None;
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

struct TreeFolder::Held
{
    QByteArray folder;
    quint64 device = 0;
    quint64 fileId = 0;
    bool rootTried = false;
    StampError rootError = StampError::None;
    std::wstring rootFinal; // the folder's final path, ending in a separator

    // The entry itself, not what a reparse point in its place leads to, and only where it lies in the
    // folder: a junction or link on the way leads elsewhere.
    HANDLE Open(const QByteArray& path, DWORD access, StampError& error)
    {
        if (!rootTried) {
            rootTried = true;
            // The selected folder is followed as named; the walk must have listed this one.
            HANDLE root = OpenEntry(folder, FILE_READ_ATTRIBUTES);
            RawStamps listed;
            if (root == INVALID_HANDLE_VALUE || !ReadHandle(root, listed)) {
                rootError = LastError();
            } else if (fileId != 0 && (listed.fileId != fileId || listed.device != device)) {
                rootError = StampError::NotFound;
            } else {
                rootFinal = FinalPath(root);
                if (rootFinal.empty())
                    rootError = LastError();
                else if (rootFinal.back() != L'\\')
                    rootFinal += L'\\';
            }
            if (root != INVALID_HANDLE_VALUE)
                CloseHandle(root);
        }
        error = rootError;
        if (error != StampError::None)
            return INVALID_HANDLE_VALUE;
        HANDLE h = CreateFileW(WidePath(path).c_str(), access,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                               FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
        if (h == INVALID_HANDLE_VALUE) {
            error = LastError();
            return h;
        }
        // The walk took no links and no junctions: one here came since.
        FILE_ATTRIBUTE_TAG_INFO tag;
        const bool surrogate = GetFileInformationByHandleEx(h, FileAttributeTagInfo, &tag, sizeof tag) &&
                               (tag.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) &&
                               IsReparseTagNameSurrogate(tag.ReparseTag);
        const std::wstring final = surrogate ? std::wstring() : FinalPath(h);
        if (final.size() <= rootFinal.size() ||
            CompareStringOrdinal(final.c_str(), int(rootFinal.size()), rootFinal.c_str(),
                                 int(rootFinal.size()), TRUE) != CSTR_EQUAL) {
            CloseHandle(h);
            error = StampError::NotFound;
            return INVALID_HANDLE_VALUE;
        }
        return h;
    }
};

TreeFolder::TreeFolder(const QByteArray& folder, quint64 device, quint64 fileId) : m_held(new Held)
{
    m_held->folder = folder;
    m_held->device = device;
    m_held->fileId = fileId;
}

TreeFolder::~TreeFolder() = default;

StampError TreeFolder::ReadRawStamps(const QByteArray& path, RawStamps& out)
{
    StampError error = StampError::None;
    HANDLE h = m_held->Open(path, FILE_READ_ATTRIBUTES, error);
    if (h == INVALID_HANDLE_VALUE)
        return error;
    if (!ReadHandle(h, out))
        error = LastError();
    CloseHandle(h);
    return error;
}

StampError TreeFolder::WriteRawStamps(const QByteArray& path, const RawStamps& before,
                                      const RawStamps& wanted, StampChoice chosen, RawStamps* stored)
{
    if (!chosen.any())
        return StampError::None;
    StampError error = StampError::None;
    HANDLE h = m_held->Open(path, FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES, error);
    if (h == INVALID_HANDLE_VALUE)
        return error;
    return WriteHandle(h, before, wanted, chosen, stored);
}

StampError TreeFolder::CheckStampsWritable(const QByteArray& path)
{
    StampError error = StampError::None;
    HANDLE h = m_held->Open(path, FILE_WRITE_ATTRIBUTES, error);
    if (h != INVALID_HANDLE_VALUE)
        CloseHandle(h);
    return error;
}

bool TreeFolder::CanSetCreationTime(const QByteArray&)
{
    return true;
}

// As for a path, through the handle; times of 0 are left as they are.
void TreeFolder::ClearReadOnlyAttribute(const QByteArray& path)
{
    StampError error = StampError::None;
    HANDLE h = m_held->Open(path, FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES, error);
    if (h == INVALID_HANDLE_VALUE)
        return;
    FILE_BASIC_INFO info;
    if (GetFileInformationByHandleEx(h, FileBasicInfo, &info, sizeof info) &&
        (info.FileAttributes & FILE_ATTRIBUTE_READONLY)) {
        const DWORD attributes = (info.FileAttributes & 0xFFFFu) & ~DWORD(FILE_ATTRIBUTE_READONLY);
        FILE_BASIC_INFO cleared = {};
        cleared.FileAttributes = attributes ? attributes : FILE_ATTRIBUTE_NORMAL;
        SetFileInformationByHandle(h, FileBasicInfo, &cleared, sizeof cleared);
    }
    CloseHandle(h);
}

} // namespace Kronel
