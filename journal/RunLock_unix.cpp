/*
 * Uses flock on open descriptors to let one run at a time work in a history folder and to keep
 * journals in use from being removed. A run takes an exclusive lock on the lock file, an undo a
 * shared one on the journal it holds, and removal an exclusive one on the journal itself, so
 * holder and remover shut each other out. No attempt waits. A lock lasts as long as its
 * descriptor, kept in m_handle, where -1 means none.
 */
#include "journal/RunLock.h"
#include "journal/SystemError.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Kronel {

namespace {

constexpr char LockName[] = "/kronel.lock";

// flock without waiting; false with errno EWOULDBLOCK when someone else holds the file.
bool TryFlock(int fd, int operation)
{
    for (;;) {
        if (::flock(fd, operation | LOCK_NB) == 0)
            return true;
        if (errno != EINTR)
            return false;
    }
}

int OpenForReading(const QString& path)
{
    return ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
}

} // namespace

RunLock::~RunLock()
{
    Unlock();
}

RunLock::Result RunLock::TryLock()
{
    // A second open of the lock file would conflict with our own flock and come back as Busy.
    if (IsLocked())
        return Taken;
    if (!MakeHistoryFolder(m_folder, m_error))
        return Unavailable;
    const QByteArray name = QFile::encodeName(m_folder + QLatin1String(LockName));
    const int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        m_error = LastSystemErrorText();
        return Unavailable;
    }
    if (!TryFlock(fd, LOCK_EX)) {
        // Saved first, since close may overwrite errno.
        const int error = errno;
        ::close(fd);
        if (error == EWOULDBLOCK)
            return Busy;
        m_error = QString::fromLocal8Bit(std::strerror(error));
        return Unavailable;
    }
    m_handle = fd;
    return Taken;
}

void RunLock::Unlock()
{
    // Closing gives up the flock; the lock file itself stays for the next run.
    if (m_handle != -1)
        ::close(int(m_handle));
    m_handle = -1;
}

JournalHold::~JournalHold()
{
    Release();
}

JournalHold::Result JournalHold::Hold(const QString& path)
{
    Release();
    const int fd = OpenForReading(path);
    if (fd < 0)
        return Missing;
    if (!TryFlock(fd, LOCK_SH)) {
        const int error = errno;
        ::close(fd);
        return error == EWOULDBLOCK ? Written : Missing;
    }
    // Retention removes a journal while it holds it; one removed just before our hold is gone.
    struct stat held = {};
    struct stat named = {};
    if (::fstat(fd, &held) != 0 || ::stat(QFile::encodeName(path).constData(), &named) != 0 ||
        held.st_dev != named.st_dev || held.st_ino != named.st_ino) {
        ::close(fd);
        return Missing;
    }
    m_handle = fd;
    return Held;
}

void JournalHold::Release()
{
    if (m_handle != -1)
        ::close(int(m_handle));
    m_handle = -1;
}

bool JournalBeingWritten(const QString& path)
{
    const int fd = OpenForReading(path);
    if (fd < 0)
        return false;
    // Shared locks go together, so an undo's hold does not count as writing.
    const bool written = !TryFlock(fd, LOCK_SH) && errno == EWOULDBLOCK;
    ::close(fd);
    return written;
}

bool RemoveUnheldJournal(const QString& path)
{
    const int fd = OpenForReading(path);
    // A journal already gone counts as removed.
    if (fd < 0)
        return errno == ENOENT;
    // Removed under the lock, so no one can take a hold between the look and the removal.
    bool removed = false;
    // Even a shared hold refuses this lock, and the journal stays.
    if (TryFlock(fd, LOCK_EX))
        removed = ::unlink(QFile::encodeName(path).constData()) == 0 || errno == ENOENT;
    ::close(fd);
    return removed;
}

} // namespace Kronel
