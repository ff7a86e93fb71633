#include "filetime/FolderWalk.h"
#include "filetime/NativePath.h"

#include <QString>
#include <windows.h>

namespace Kronel {

namespace {

std::wstring WidePath(const QByteArray& utf8)
{
    return QString::fromUtf8(utf8).toStdWString();
}

// Listing a folder moves its last access time where the volume keeps it up to date; the walk lists
// folders before they are planned, so the time found when it started is put back when it ends.
class AccessTimeKept
{
  public:
    explicit AccessTimeKept(const QByteArray& folder)
    {
        m_handle = CreateFileW(WidePath(folder).c_str(), FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                               FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        if (m_handle != INVALID_HANDLE_VALUE && !GetFileTime(m_handle, nullptr, &m_access, nullptr)) {
            CloseHandle(m_handle);
            m_handle = INVALID_HANDLE_VALUE;
        }
    }
    ~AccessTimeKept()
    {
        if (m_handle == INVALID_HANDLE_VALUE)
            return;
        ::FILETIME now;
        if (GetFileTime(m_handle, nullptr, &now, nullptr) && CompareFileTime(&now, &m_access) != 0)
            SetFileTime(m_handle, nullptr, &m_access, nullptr);
        CloseHandle(m_handle);
    }
    // The folder's volume serial and file index, as the stamps give them.
    void Identify(WalkedFolder& listed) const
    {
        BY_HANDLE_FILE_INFORMATION info;
        if (m_handle == INVALID_HANDLE_VALUE || !GetFileInformationByHandle(m_handle, &info))
            return;
        listed.device = info.dwVolumeSerialNumber;
        listed.fileId = (quint64(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    }
    AccessTimeKept(const AccessTimeKept&) = delete;
    AccessTimeKept& operator=(const AccessTimeKept&) = delete;

  private:
    HANDLE m_handle = INVALID_HANDLE_VALUE;
    ::FILETIME m_access = {};
};

} // namespace

QByteArray FolderPrefix(const QByteArray& folder)
{
    return !folder.isEmpty() && IsPathSeparator(folder.back()) ? folder : folder + '\\';
}

bool ListFolder(const QByteArray& folder, std::vector<FolderEntry>& entries, WalkedFolder* listed)
{
    const AccessTimeKept kept(folder);
    if (listed)
        kept.Identify(*listed);
    WIN32_FIND_DATAW data;
    HANDLE h = FindFirstFileExW(WidePath(FolderPrefix(folder) + '*').c_str(), FindExInfoBasic, &data,
                                FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    do {
        const QString name = QString::fromWCharArray(data.cFileName);
        if (name == u"." || name == u"..")
            continue;
        const bool folderEntry = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        const bool reparse = (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
        // Junctions, volume mount points and links to folders are neither entered nor taken.
        if (folderEntry && reparse)
            continue;
        // Other reparse points on files (cloud placeholders, deduplicated files) are files.
        const bool link = reparse && data.dwReserved0 == IO_REPARSE_TAG_SYMLINK;
        entries.push_back(FolderEntry{name.toUtf8(), folderEntry ? FolderEntry::Folder
                                                     : link      ? FolderEntry::FileLink
                                                                 : FolderEntry::File});
    } while (FindNextFileW(h, &data));
    const bool complete = GetLastError() == ERROR_NO_MORE_FILES;
    FindClose(h);
    return complete;
}

bool IsWalkableFolder(const QByteArray& path)
{
    const DWORD attributes = GetFileAttributesW(WidePath(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) &&
           !(attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

} // namespace Kronel
