/*
 * Makes benchmark files and folders with given stamps and lists a folder's regular files, through
 * plain POSIX calls.
 */
#include "bench/BenchFiles.h"

#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool SetStamps(const QByteArray& path, BenchStamp access, BenchStamp write)
{
    // utimensat() expects last access first, then last write.
    const timespec times[2] = {{time_t(access.sec), access.nsec}, {time_t(write.sec), write.nsec}};
    return ::utimensat(AT_FDCWD, path.constData(), times, 0) == 0;
}

} // namespace

bool MakeBenchFile(const QByteArray& path, qint64 size, BenchStamp access, BenchStamp write)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) {
        std::perror(path.constData());
        return false;
    }
    if (::ftruncate(fd, off_t(size)) != 0)
        std::perror(path.constData());
    ::close(fd);
    // The stamps come last: setting the size after them would move the last write to the present.
    return SetStamps(path, access, write);
}

bool MakeBenchFolder(const QByteArray& path, BenchStamp access, BenchStamp write)
{
    ::mkdir(path.constData(), 0755);
    // A folder that already exists just gets new stamps; one that could not be made fails here.
    return SetStamps(path, access, write);
}

QList<QByteArray> RegularFilesIn(const QByteArray& dir)
{
    QList<QByteArray> paths;
    DIR* d = ::opendir(dir.constData());
    if (!d)
        return paths;
    while (const dirent* e = ::readdir(d)) {
        unsigned char type = e->d_type;
        const QByteArray path = dir + e->d_name;
        // Some file systems don't report the type. lstat() does not follow links, so a link to a
        // file stays out, as with find -type f.
        if (type == DT_UNKNOWN) {
            struct stat st;
            if (::lstat(path.constData(), &st) == 0 && S_ISREG(st.st_mode))
                type = DT_REG;
        }
        if (type == DT_REG)
            paths.append(path);
    }
    ::closedir(d);
    return paths;
}
