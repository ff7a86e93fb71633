/*
 * Lists a folder's subfolders with readdir and stamps the result with a version made from the
 * folder's modification time. ListSubfolders() and FolderVersion() both take that number from
 * versionOf(), so comparing the two tells whether a listing is still current. The version is read
 * before the first entry, so it never claims to cover a change made while the listing ran.
 */
#include "filelist/FolderScan.h"
#include "filelist/HiddenEntries.h"
#include "filetime/QuietRead.h"

#include <cstring>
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
    // Whole seconds are compared: a folder changed at 100.9 s gives 0 until the clock reads 102. A
    // time in the future gives 0 too.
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
    HiddenEntries hidden(::dirfd(dir), folder);
    while (const dirent* e = ::readdir(dir)) {
        const char* n = e->d_name;
        if (n[0] == '.' && (n[1] == '\0' || (n[1] == '.' && n[2] == '\0')))
            continue;
        bool folderEntry = e->d_type == DT_DIR;
        if (e->d_type == DT_LNK || e->d_type == DT_UNKNOWN) {
            struct stat st;
            ++out.statCalls;
            // Flag 0 follows links, so a link to a folder counts; a dangling one fails the call
            // and is left out.
            folderEntry = ::fstatat(::dirfd(dir), n, &st, 0) == 0 && S_ISDIR(st.st_mode);
        }
        // Asked of folders only: on NTFS and SMB it costs a call per entry.
        if (folderEntry && !hidden.isHidden(n, qsizetype(std::strlen(n))))
            out.names.emplace_back(n);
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
