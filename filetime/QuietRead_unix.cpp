#include "filetime/QuietRead.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Kronel {

namespace {

// O_NOATIME is refused (EPERM) to anyone but the owner and holders of CAP_FOWNER; the file is then
// read the ordinary way. `noAtime` tells which way it was opened.
int OpenNoAtime(const char* path, int flags, bool& noAtime)
{
    int fd = ::open(path, flags | O_NOATIME | O_CLOEXEC);
    noAtime = fd >= 0;
    if (fd < 0 && errno == EPERM)
        fd = ::open(path, flags | O_CLOEXEC);
    return fd;
}

// Some file systems ignore O_NOATIME (FUSE, network file systems), and without it the read moves
// the time: where it moved and the user may, it is put back. The last write time stays as it is.
void PutAccessBack(int fd, const struct timespec& access)
{
    struct stat st;
    if (::fstat(fd, &st) != 0 ||
        (st.st_atim.tv_sec == access.tv_sec && st.st_atim.tv_nsec == access.tv_nsec))
        return;
    const struct timespec times[2] = {access, {0, UTIME_OMIT}};
    ::futimens(fd, times);
}

} // namespace

struct QuietFile::Handle
{
    int fd = -1;
    bool noAtime = false;
    qint64 size = 0;
    struct timespec access = {};
    void* map = nullptr;
    QByteArray bytes; // a small file, read whole: cheaper than mapping it
};

QuietFile::QuietFile(const QByteArray& path) : m_handle(new Handle)
{
    struct stat st;
    // Asked before the open: opening a pipe for reading waits for a writer.
    if (path.isEmpty() || ::stat(path.constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return;
    Handle& h = *m_handle;
    h.fd = OpenNoAtime(path.constData(), O_RDONLY | O_NONBLOCK, h.noAtime);
    if (h.fd < 0)
        return;
    // It may have been swapped for something else since.
    if (::fstat(h.fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(h.fd);
        h.fd = -1;
        return;
    }
    h.size = qint64(st.st_size);
    h.access = st.st_atim;
}

QuietFile::~QuietFile()
{
    Handle& h = *m_handle;
    if (h.map)
        ::munmap(h.map, size_t(h.size));
    if (h.fd >= 0) {
        PutAccessBack(h.fd, h.access);
        ::close(h.fd);
    }
    delete m_handle;
}

bool QuietFile::isOpen() const
{
    return m_handle->fd >= 0;
}

qint64 QuietFile::size() const
{
    return m_handle->size;
}

const uchar* QuietFile::data()
{
    constexpr qint64 smallFile = 256 * 1024;
    Handle& h = *m_handle;
    if (h.fd < 0 || h.size <= 0)
        return nullptr;
    if (h.size <= smallFile) {
        if (h.bytes.isEmpty()) {
            QByteArray bytes(h.size, Qt::Uninitialized);
            qint64 done = 0;
            while (done < h.size) {
                const ssize_t n = ::pread(h.fd, bytes.data() + done, size_t(h.size - done), done);
                if (n < 0 && errno == EINTR)
                    continue;
                if (n <= 0)
                    return nullptr; // shortened meanwhile, or unreadable
                done += n;
            }
            h.bytes = std::move(bytes);
        }
        return reinterpret_cast<const uchar*>(h.bytes.constData());
    }
    if (!h.map) {
        void* p = ::mmap(nullptr, size_t(h.size), PROT_READ, MAP_PRIVATE, h.fd, 0);
        h.map = p == MAP_FAILED ? nullptr : p;
    }
    return static_cast<const uchar*>(h.map);
}

QuietFolder::QuietFolder(const char* path)
{
    bool noAtime = false;
    const int fd = OpenNoAtime(path, O_RDONLY | O_DIRECTORY, noAtime);
    if (fd < 0)
        return;
    // Kept with O_NOATIME too: ntfs-3g and CIFS take the flag and move the time all the same.
    struct stat st;
    if (::fstat(fd, &st) == 0) {
        m_access = st.st_atim;
        m_putBack = true;
    }
    m_dir = ::fdopendir(fd);
    if (!m_dir)
        ::close(fd);
}

QuietFolder::~QuietFolder()
{
    if (!m_dir)
        return;
    if (m_putBack)
        PutAccessBack(::dirfd(m_dir), m_access);
    ::closedir(m_dir);
}

} // namespace Kronel
