/*
 * Lists a folder's subfolders from the attributes that come with the directory listing, so no
 * entry needs a call of its own and statCalls stays 0. The version is the folder's last write time
 * in ticks, passed through versionOf() for ListSubfolders() and FolderVersion() alike, which makes
 * the two comparable. It is taken before the search starts, so a change during the search is not
 * counted as seen.
 */
#include "filelist/FolderScan.h"
#include "filelist/HiddenEntries.h"

#include <QString>
#include <windows.h>

namespace Kronel {

namespace {

std::wstring widePath(const QByteArray& path)
{
    return QString::fromUtf8(path).toStdWString();
}

qint64 versionOf(const FILETIME& written)
{
    const qint64 modified = qint64((quint64(written.dwHighDateTime) << 32) | written.dwLowDateTime);
    FILETIME now;
    ::GetSystemTimeAsFileTime(&now);
    const qint64 current = qint64((quint64(now.dwHighDateTime) << 32) | now.dwLowDateTime);
    // Two seconds are 20,000,000 ticks; a write time in the future gives a negative difference and
    // so 0 as well.
    return current - modified < 2 * 10'000'000 ? 0 : modified; // 100 ns ticks
}

} // namespace

qint64 FolderVersion(const QByteArray& folder)
{
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!::GetFileAttributesExW(widePath(folder).c_str(), GetFileExInfoStandard, &data))
        return 0;
    return versionOf(data.ftLastWriteTime);
}

SubfolderList ListSubfolders(const QByteArray& folder)
{
    SubfolderList out;
    out.version = FolderVersion(folder);
    QString pattern = QString::fromUtf8(folder);
    if (!pattern.endsWith(u'\\') && !pattern.endsWith(u'/'))
        pattern += u'\\';
    pattern += u'*';
    WIN32_FIND_DATAW data = {};
    // Limiting to directories is only a hint to the file system; the attribute decides.
    const HANDLE find =
        ::FindFirstFileExW(reinterpret_cast<LPCWSTR>(pattern.utf16()), FindExInfoBasic, &data,
                           FindExSearchLimitToDirectories, nullptr, FIND_FIRST_EX_LARGE_FETCH);
    if (find == INVALID_HANDLE_VALUE)
        return out;
    do {
        const DWORD attributes = data.dwFileAttributes;
        if (!(attributes & FILE_ATTRIBUTE_DIRECTORY) || IsHiddenEntry(attributes))
            continue;
        const QString name = QString::fromWCharArray(data.cFileName);
        if (name == u"." || name == u"..")
            continue;
        out.names.push_back(name.toUtf8());
    } while (::FindNextFileW(find, &data));
    ::FindClose(find);
    return out;
}

bool IsFolder(const QByteArray& path)
{
    const DWORD attributes = ::GetFileAttributesW(widePath(path).c_str());
    // INVALID_FILE_ATTRIBUTES has every bit set, the directory bit included, so a failed call must
    // be ruled out first.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

QList<QByteArray> FolderRoots()
{
    QList<QByteArray> roots;
    const DWORD drives = ::GetLogicalDrives();
    for (int i = 0; i < 26; ++i) {
        // Bit 0 stands for A, so bit 2 gives "C:/".
        if (drives & (1u << i))
            roots.append(QByteArray(1, char('A' + i)) + ":/");
    }
    return roots;
}

} // namespace Kronel
