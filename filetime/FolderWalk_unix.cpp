#include "filetime/FolderWalk.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <vector>

namespace Kronel {

namespace {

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

    // The folder itself is already in the list. False when the walk was stopped.
    bool Enter(const QByteArray& folder)
    {
        DIR* d = ::opendir(folder.constData());
        if (!d) {
            walk.failures.append(ChangeFailure{folder, StampError::FolderUnreadable});
            return true;
        }
        struct Child
        {
            QByteArray name;
            bool isFolder;
        };
        std::vector<Child> children;
        const int fd = ::dirfd(d);
        errno = 0;
        bool complete = true;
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
            children.push_back(Child{QByteArray(name), type == DT_DIR});
            errno = 0;
        }
        if (errno != 0)
            complete = false;
        ::closedir(d);
        if (!complete)
            walk.failures.append(ChangeFailure{folder, StampError::FolderUnreadable});
        std::sort(children.begin(), children.end(),
                  [](const Child& a, const Child& b) { return a.name < b.name; });

        const QByteArray base = folder.endsWith('/') ? folder : folder + '/';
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
        struct stat st;
        if (::lstat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode) && !walker.Enter(path))
            break;
    }
    return walk;
}

} // namespace Kronel
