#include "filelist/HiddenEntries.h"
#include "filetime/FileSystemTypes_unix.h"

#include <QtEndian>
#include <cerrno>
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

HiddenEntries::HiddenEntries(int dirfd, const QByteArray& folder)
{
    // One question per folder; on ext4, tmpfs and the like nothing more is asked.
    struct statfs fs;
    if (::fstatfs(dirfd, &fs) == 0)
        m_dosAttribute = DosAttributeFor(quint32(fs.f_type));
    if (m_dosAttribute) {
        m_fuse = quint32(fs.f_type) == FuseMagic;
        m_path = folder.isEmpty() || folder.endsWith('/') ? folder : folder + '/';
        m_folderLength = m_path.size();
    }
}

bool HiddenEntries::isHidden(const char* name, qsizetype length)
{
    if (m_dosAttribute) {
        m_path.truncate(m_folderLength);
        m_path.append(name, length);
        quint32 raw = 0;
        const ssize_t n = ::getxattr(m_path.constData(), m_dosAttribute, &raw, sizeof raw);
        if (n > 0)
            return qFromLittleEndian(raw) & (DosHidden | DosSystem);
        // A FUSE volume other than ntfs-3g, or a server without the attribute: the dot rule for
        // the rest of the folder, without asking again for every entry.
        if (errno == ENOTSUP || (errno == ENODATA && m_fuse))
            m_dosAttribute = nullptr;
    }
    return name[0] == '.';
}

} // namespace Kronel
