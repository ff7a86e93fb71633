#include "filetime/FolderWalk.h"
#include "filetime/QuietRead.h"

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
    const QuietFolder quiet(folder.constData());
    DIR* d = quiet.dir();
    if (!d)
        return false;
    const int fd = ::dirfd(d);
    struct stat own;
    if (::fstat(fd, &own) != 0)
        return false;
    errno = 0;
    while (const dirent* e = ::readdir(d)) {
        const char* name = e->d_name;
        if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)))
            continue;
        unsigned char type = e->d_type;
        struct stat st;
        if (type == DT_UNKNOWN || type == DT_DIR) {
            // A folder is asked for its device: a mount point is known by another one.
            if (::fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
                continue; // gone since it was listed
            type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISLNK(st.st_mode) ? DT_LNK : DT_REG;
        }
        FolderEntry::Kind kind = FolderEntry::File;
        if (type == DT_LNK) {
            // Named only where it leads to something that is no folder.
            if (::fstatat(fd, name, &st, 0) != 0 || S_ISDIR(st.st_mode))
                continue;
            kind = FolderEntry::FileLink;
        } else if (type == DT_DIR) {
            kind = st.st_dev == own.st_dev ? FolderEntry::Folder : FolderEntry::MountPoint;
        }
        entries.push_back(FolderEntry{QByteArray(name), kind});
        errno = 0;
    }
    return errno == 0;
}

bool IsWalkableFolder(const QByteArray& path)
{
    struct stat st;
    return ::lstat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

} // namespace Kronel
