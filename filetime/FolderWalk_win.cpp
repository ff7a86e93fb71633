#include "filetime/FolderWalk.h"

#include <QString>
#include <algorithm>
#include <vector>
#include <windows.h>

namespace Kronel {

namespace {

std::wstring WidePath(const QByteArray& utf8)
{
    return QString::fromUtf8(utf8).toStdWString();
}

bool IsSeparator(char c)
{
    return c == '\\' || c == '/';
}

struct Walker
{
    FolderWalk& walk;
    const WalkProgressFn& progress;

    bool Found(const QByteArray& path)
    {
        walk.paths.append(path);
        if (progress && !progress(int(walk.paths.size()))) {
            walk.cancelled = true;
            return false;
        }
        return true;
    }

    bool Enter(const QByteArray& folder)
    {
        const QByteArray base = !folder.isEmpty() && IsSeparator(folder.back()) ? folder : folder + '\\';
        WIN32_FIND_DATAW data;
        HANDLE h = FindFirstFileExW(WidePath(base + '*').c_str(), FindExInfoBasic, &data,
                                    FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
        if (h == INVALID_HANDLE_VALUE) {
            walk.failures.append(ChangeFailure{folder, StampError::FolderUnreadable});
            return true;
        }
        struct Child
        {
            QByteArray name;
            bool isFolder;
        };
        std::vector<Child> children;
        do {
            const QString name = QString::fromWCharArray(data.cFileName);
            if (name == u"." || name == u"..")
                continue;
            const bool folderEntry = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
            const bool reparse = (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
            // Junctions and links to folders are neither entered nor taken.
            if (folderEntry && reparse)
                continue;
            children.push_back(Child{name.toUtf8(), folderEntry});
        } while (FindNextFileW(h, &data));
        const bool complete = GetLastError() == ERROR_NO_MORE_FILES;
        FindClose(h);
        if (!complete)
            walk.failures.append(ChangeFailure{folder, StampError::FolderUnreadable});
        std::sort(children.begin(), children.end(),
                  [](const Child& a, const Child& b) { return a.name < b.name; });
        for (const Child& child : children) {
            const QByteArray path = base + child.name;
            if (!Found(path))
                return false;
            if (child.isFolder && !Enter(path))
                return false;
        }
        return true;
    }
};

} // namespace

FolderWalk ExpandFolders(const QList<QByteArray>& selection, const WalkProgressFn& progress)
{
    FolderWalk walk;
    Walker walker{walk, progress};
    for (const QByteArray& path : selection) {
        if (!walker.Found(path))
            break;
        const DWORD attributes = GetFileAttributesW(WidePath(path).c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) &&
            !(attributes & FILE_ATTRIBUTE_REPARSE_POINT) && !walker.Enter(path))
            break;
    }
    return walk;
}

} // namespace Kronel
