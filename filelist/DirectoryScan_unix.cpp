#include "filelist/DirectoryScan.h"
#include "filelist/HiddenEntries.h"
#include "filetime/QuietRead.h"

#include <algorithm>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>

namespace Kronel {

struct DirectoryScan::Handle
{
    std::optional<QuietFolder> folder; // listing it leaves its access time alone
    // Comes from folder and is not closed here.
    DIR* dir = nullptr;
    dirent* entry = nullptr;
    qsizetype nameLength = 0;
    std::optional<HiddenEntries> hidden;
};

DirectoryScan::DirectoryScan(const QByteArray& folder) : m_handle(new Handle)
{
    if (folder.isEmpty())
        return;
    m_handle->dir = m_handle->folder.emplace(folder.constData()).dir();
    if (!m_handle->dir)
        return;
    m_handle->hidden.emplace(::dirfd(m_handle->dir), folder);
}

DirectoryScan::~DirectoryScan()
{
    delete m_handle;
}

bool DirectoryScan::isOpen() const
{
    return m_handle->dir != nullptr;
}

// An ext4 folder's size is its records of 8 bytes and the name rounded up to 4; tmpfs counts 20 bytes
// an entry. Other file systems may say less, and the room then grows as usual.
DirectoryScan::Room DirectoryScan::roomAtMost() const
{
    struct stat st;
    if (!m_handle->dir || ::fstat(::dirfd(m_handle->dir), &st) != 0 || st.st_size <= 0)
        return {};
    const qint64 size = st.st_size;
    return {qsizetype(std::min<qint64>(size / 12, 1 << 22)), qsizetype(std::min<qint64>(size, 1 << 26))};
}

bool DirectoryScan::next()
{
    if (!m_handle->dir)
        return false;
    while (dirent* e = ::readdir(m_handle->dir)) {
        const char* n = e->d_name;
        // Looks past the dots, so names such as ".a" and "..a" are still listed.
        if (n[0] == '.' && (n[1] == '\0' || (n[1] == '.' && n[2] == '\0')))
            continue;
        m_handle->entry = e;
        m_handle->nameLength = qsizetype(std::strlen(n));
        return true;
    }
    m_handle->entry = nullptr;
    return false;
}

QByteArrayView DirectoryScan::name() const
{
    if (!m_handle->entry)
        return {};
    return QByteArrayView(m_handle->entry->d_name, m_handle->nameLength);
}

bool DirectoryScan::isHidden() const
{
    Handle& h = *m_handle;
    // hidden is set whenever entry is: next() yields entries only from an open folder.
    return h.entry && h.hidden->isHidden(h.entry->d_name, h.nameLength);
}

bool DirectoryScan::isDirectoryHint() const
{
    return m_handle->entry && m_handle->entry->d_type == DT_DIR;
}

bool DirectoryScan::isLink() const
{
    const dirent* e = m_handle->entry;
    if (!e)
        return false;
    if (e->d_type != DT_UNKNOWN)
        return e->d_type == DT_LNK;
    // File systems that leave the kind out of the listing.
    struct stat st;
    // Without AT_SYMLINK_NOFOLLOW the target would be examined, and S_ISLNK could not hold.
    return ::fstatat(::dirfd(m_handle->dir), e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode);
}

bool DirectoryScan::kindFromListing() const
{
    const dirent* e = m_handle->entry;
    return e && e->d_type != DT_UNKNOWN && e->d_type != DT_LNK;
}

bool DirectoryScan::stampsFromListing() const
{
    // readdir brings names and kinds but no times, so readStamps() costs a query per entry.
    return false;
}

bool DirectoryScan::readStamps(FileStamps& out) const
{
    if (!m_handle->entry)
        return false;
    return ReadFileStampsAt(::dirfd(m_handle->dir), m_handle->entry->d_name, out);
}

} // namespace Kronel
