#include "filelist/FolderScan.h"

#include <QString>
#include <windows.h>

namespace Kronel {

namespace {

std::wstring widePath(const QByteArray& path)
{
    return QString::fromUtf8(path).toStdWString();
}

} // namespace

SubfolderList ListSubfolders(const QByteArray& folder)
{
    SubfolderList out;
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
        if (!(attributes & FILE_ATTRIBUTE_DIRECTORY) ||
            (attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)))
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
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

QList<QByteArray> FolderRoots()
{
    QList<QByteArray> roots;
    const DWORD drives = ::GetLogicalDrives();
    for (int i = 0; i < 26; ++i) {
        if (drives & (1u << i))
            roots.append(QByteArray(1, char('A' + i)) + ":/");
    }
    return roots;
}

} // namespace Kronel
