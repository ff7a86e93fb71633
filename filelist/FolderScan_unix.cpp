#include "filelist/FolderScan.h"
#include "filetime/QuietRead.h"

#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

namespace Kronel {

namespace {

// The folder's modification time in nanoseconds; a change within the last second counts as unknown.
qint64 versionOf(const struct stat& st)
{
    const qint64 modified = qint64(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
    timespec now;
    ::clock_gettime(CLOCK_REALTIME, &now);
    return now.tv_sec - st.st_mtim.tv_sec < 2 ? 0 : modified;
}

} // namespace

SubfolderList ListSubfolders(const QByteArray& folder)
{
    SubfolderList out;
    const QuietFolder quiet(folder.isEmpty() ? "." : folder.constData());
    DIR* dir = quiet.dir();
    if (!dir)
        return out;
    if (struct stat st; ::fstat(::dirfd(dir), &st) == 0)
        out.version = versionOf(st);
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
    return out;
}

qint64 FolderVersion(const QByteArray& folder)
{
    struct stat st;
    return ::stat(folder.constData(), &st) == 0 ? versionOf(st) : 0;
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
