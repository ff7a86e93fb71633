#include "filelist/DirectoryScan.h"
#include "filetime/FileSystemTypes_unix.h"
#include "filetime/QuietRead.h"

#include <QtEndian>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <optional>
#include <sys/statfs.h>
#include <sys/xattr.h>

namespace Kronel {

namespace {

constexpr quint32 DosHidden = 0x2;
constexpr quint32 DosSystem = 0x4;

// The attribute that holds an entry's DOS attributes where the volume keeps its own hidden and
// system marks; null elsewhere.
const char* DosAttributeFor(quint32 fsType)
{
    if (IsNtfs(fsType))
        return NtfsAttributesName;
    return IsSmb(fsType) ? CifsAttributesName : nullptr;
}

} // namespace

struct DirectoryScan::Handle
{
    std::optional<QuietFolder> folder; // listing it leaves its access time alone
    DIR* dir = nullptr;
    dirent* entry = nullptr;
    qsizetype nameLength = 0;
    const char* dosAttribute = nullptr; // null: the leading dot decides
    bool fuse = false;
    QByteArray path; // folder with '/', then the current entry's name for the attribute call
    qsizetype folderLength = 0;
};

DirectoryScan::DirectoryScan(const QByteArray& folder) : m_handle(new Handle)
{
    if (folder.isEmpty())
        return;
    m_handle->dir = m_handle->folder.emplace(folder.constData()).dir();
    if (!m_handle->dir)
        return;
    // One question per fill; on ext4, tmpfs and the like nothing more is asked.
    struct statfs fs;
    if (::fstatfs(::dirfd(m_handle->dir), &fs) == 0)
        m_handle->dosAttribute = DosAttributeFor(quint32(fs.f_type));
    if (m_handle->dosAttribute) {
        m_handle->fuse = quint32(fs.f_type) == FuseMagic;
        m_handle->path = folder.endsWith('/') ? folder : folder + '/';
        m_handle->folderLength = m_handle->path.size();
    }
}

DirectoryScan::~DirectoryScan()
{
    delete m_handle;
}

bool DirectoryScan::isOpen() const
{
    return m_handle->dir != nullptr;
}

bool DirectoryScan::next()
{
    if (!m_handle->dir)
        return false;
    while (dirent* e = ::readdir(m_handle->dir)) {
        const char* n = e->d_name;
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
    if (!h.entry)
        return false;
    if (h.dosAttribute) {
        h.path.truncate(h.folderLength);
        h.path.append(h.entry->d_name, h.nameLength);
        quint32 raw = 0;
        const ssize_t n = ::getxattr(h.path.constData(), h.dosAttribute, &raw, sizeof raw);
        if (n > 0)
            return qFromLittleEndian(raw) & (DosHidden | DosSystem);
        // A FUSE volume other than ntfs-3g, or a server without the attribute: the dot rule for
        // the rest of the folder, without asking again for every entry.
        if (errno == ENOTSUP || (errno == ENODATA && h.fuse))
            h.dosAttribute = nullptr;
    }
    return h.entry->d_name[0] == '.';
}

bool DirectoryScan::isDirectoryHint() const
{
    return m_handle->entry && m_handle->entry->d_type == DT_DIR;
}

bool DirectoryScan::readStamps(FileStamps& out) const
{
    if (!m_handle->entry)
        return false;
    return ReadFileStampsAt(::dirfd(m_handle->dir), m_handle->entry->d_name, out);
}

} // namespace Kronel
