#include "journal/DurableFile.h"
#include "journal/SystemError.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace Kronel {

DurableFile::~DurableFile()
{
    Close();
}

bool DurableFile::Create(const QString& path)
{
    Close();
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        m_error = LastSystemErrorText();
        return false;
    }
    // Held until closed, which the system does for a run that dies; taken before anyone can
    // see a header, and waited for, since a reader's look holds it only for a moment.
    while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
    }
    m_handle = fd;
    // A crash right after the first flush must still find the file by its name.
    const QByteArray dir = QFile::encodeName(QFileInfo(path).absolutePath());
    const int dirFd = ::open(dir.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return true;
}

bool DurableFile::Append(const QByteArray& bytes)
{
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(int(m_handle), data, size_t(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            m_error = LastSystemErrorText();
            return false;
        }
        data += n;
        left -= n;
    }
    return true;
}

bool DurableFile::Flush()
{
    while (::fdatasync(int(m_handle)) != 0) {
        if (errno != EINTR) {
            m_error = LastSystemErrorText();
            return false;
        }
    }
    return true;
}

bool DurableFile::Truncate(qint64 size)
{
    int result;
    do
        result = ::ftruncate(int(m_handle), off_t(size));
    while (result != 0 && errno == EINTR);
    if (result != 0 || ::lseek(int(m_handle), off_t(size), SEEK_SET) < 0) {
        m_error = LastSystemErrorText();
        return false;
    }
    return true;
}

void DurableFile::Close()
{
    if (m_handle >= 0)
        ::close(int(m_handle));
    m_handle = -1;
}

bool DurableFile::IsOpen() const
{
    return m_handle >= 0;
}

} // namespace Kronel
