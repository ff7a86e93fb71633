#include "filetime/FolderWalk.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

namespace Kronel {

QByteArray FolderPrefix(const QByteArray& folder)
{
    return folder.endsWith('/') ? folder : folder + '/';
}

bool ListFolder(const QByteArray& folder, std::vector<FolderEntry>& entries)
{
    DIR* d = ::opendir(folder.constData());
    if (!d)
        return false;
    const int fd = ::dirfd(d);
    errno = 0;
    while (const dirent* e = ::readdir(d)) {
        const char* name = e->d_name;
        if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)))
            continue;
        unsigned char type = e->d_type;
        struct stat st;
        if (type == DT_UNKNOWN) {
            if (::fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
                continue; // gone since it was listed
            type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISLNK(st.st_mode) ? DT_LNK : DT_REG;
        }
        if (type == DT_LNK) {
            // Taken only where it leads to something that is no folder.
            if (::fstatat(fd, name, &st, 0) != 0 || S_ISDIR(st.st_mode))
                continue;
            type = DT_REG;
        }
        entries.push_back(FolderEntry{QByteArray(name), type == DT_DIR});
        errno = 0;
    }
    const bool complete = errno == 0;
    ::closedir(d);
    return complete;
}

bool IsWalkableFolder(const QByteArray& path)
{
    struct stat st;
    return ::lstat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

} // namespace Kronel
