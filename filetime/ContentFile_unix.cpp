#include "filetime/ContentFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Kronel {

struct ContentFile::Handle
{
    int fd = -1;
};

ContentFile::ContentFile(const QByteArray& path) : m_handle(new Handle)
{
    m_handle->fd = ::open(path.constData(), O_RDWR | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    struct stat st;
    if (m_handle->fd >= 0 && (::fstat(m_handle->fd, &st) != 0 || !S_ISREG(st.st_mode))) {
        ::close(m_handle->fd);
        m_handle->fd = -1;
    }
}

ContentFile::~ContentFile()
{
    if (m_handle->fd >= 0)
        ::close(m_handle->fd);
    delete m_handle;
}

bool ContentFile::isOpen() const
{
    return m_handle->fd >= 0;
}

qint64 ContentFile::size() const
{
    struct stat st;
    return m_handle->fd >= 0 && ::fstat(m_handle->fd, &st) == 0 ? qint64(st.st_size) : -1;
}

bool ContentFile::readAt(qint64 offset, QByteArray& bytes)
{
    qint64 done = 0;
    while (m_handle->fd >= 0 && done < bytes.size()) {
        const ssize_t n =
            ::pread(m_handle->fd, bytes.data() + done, size_t(bytes.size() - done), off_t(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return m_handle->fd >= 0;
}

bool ContentFile::writeAt(qint64 offset, const QByteArray& bytes)
{
    ssize_t n;
    do
        n = ::pwrite(m_handle->fd, bytes.constData(), size_t(bytes.size()), off_t(offset));
    while (n < 0 && errno == EINTR);
    return m_handle->fd >= 0 && n == bytes.size();
}

bool ContentFile::sync()
{
    return m_handle->fd >= 0 && ::fsync(m_handle->fd) == 0;
}

} // namespace Kronel
