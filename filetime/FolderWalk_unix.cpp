#include "filetime/FolderWalk.h"
#include "filetime/QuietRead.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace Kronel {

namespace {

// The kernel says so where it knows (5.8 on); before, another device tells. A btrfs subvolume has a
// device of its own without being mounted: only the kernel's answer keeps it in the walk.
bool IsMountRoot(const struct statx& folder, const struct statx& parent)
{
    if (folder.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT)
        return folder.stx_attributes & STATX_ATTR_MOUNT_ROOT;
    return folder.stx_dev_major != parent.stx_dev_major || folder.stx_dev_minor != parent.stx_dev_minor;
}

} // namespace

QByteArray FolderPrefix(const QByteArray& folder)
{
    return folder.endsWith('/') ? folder : folder + '/';
}

bool ListFolder(const QByteArray& folder, std::vector<FolderEntry>& entries, WalkedFolder* listed)
{
    const QuietFolder quiet(folder.constData());
    DIR* d = quiet.dir();
    if (!d)
        return false;
    const int fd = ::dirfd(d);
    struct statx own;
    if (::statx(fd, "", AT_EMPTY_PATH, STATX_TYPE | STATX_INO, &own) != 0)
        return false;
    if (listed && (own.stx_mask & STATX_INO)) {
        listed->device = makedev(own.stx_dev_major, own.stx_dev_minor);
        listed->fileId = own.stx_ino;
    }
    errno = 0;
    while (const dirent* e = ::readdir(d)) {
        const char* name = e->d_name;
        if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)))
            continue;
        unsigned char type = e->d_type;
        struct statx sx;
        if (type == DT_UNKNOWN || type == DT_DIR) {
            // A folder is asked whether something is mounted on it.
            if (::statx(fd, name, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, STATX_TYPE, &sx) != 0)
                continue; // gone since it was listed
            type = S_ISDIR(sx.stx_mode) ? DT_DIR : S_ISLNK(sx.stx_mode) ? DT_LNK : DT_REG;
        }
        FolderEntry::Kind kind = FolderEntry::File;
        if (type == DT_LNK) {
            // Named only where it leads to something that is no folder.
            struct stat st;
            if (::fstatat(fd, name, &st, 0) != 0 || S_ISDIR(st.st_mode))
                continue;
            kind = FolderEntry::FileLink;
        } else if (type == DT_DIR) {
            kind = IsMountRoot(sx, own) ? FolderEntry::MountPoint : FolderEntry::Folder;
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
