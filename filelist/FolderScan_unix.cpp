#include "filelist/FolderScan.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

namespace Kronel {

SubfolderList ListSubfolders(const QByteArray& folder)
{
    SubfolderList out;
    DIR* dir = ::opendir(folder.isEmpty() ? "." : folder.constData());
    if (!dir)
        return out;
    while (const dirent* e = ::readdir(dir)) {
        if (e->d_name[0] == '.') // hidden, "." and ".."
            continue;
        bool folderEntry = e->d_type == DT_DIR;
        if (e->d_type == DT_LNK || e->d_type == DT_UNKNOWN) {
            struct stat st;
            ++out.statCalls;
            folderEntry = ::fstatat(::dirfd(dir), e->d_name, &st, 0) == 0 && S_ISDIR(st.st_mode);
        }
        if (folderEntry)
            out.names.emplace_back(e->d_name);
    }
    ::closedir(dir);
    return out;
}

bool IsFolder(const QByteArray& path)
{
    struct stat st;
    return !path.isEmpty() && ::stat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

QList<QByteArray> FolderRoots()
{
    return {QByteArrayLiteral("/")};
}

} // namespace Kronel
