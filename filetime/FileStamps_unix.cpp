#include "filetime/FileStamps.h"
#include "filetime/TimestampWriter.h"

#include <QtEndian>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

namespace Kronel {

namespace {

constexpr quint32 FuseMagic = 0x65735546; // ntfs-3g among others
constexpr quint32 Ntfs3Magic = 0x7366746e;
constexpr quint32 CifsMagic = 0xFF534D42;
constexpr quint32 Smb2Magic = 0xFE534D42;
constexpr quint32 MsdosMagic = 0x4d44;
constexpr quint32 ExfatMagic = 0x2011BAB0;

// Both hold the creation time as 8 bytes, a little-endian file time.
const char NtfsCreationName[] = "system.ntfs_crtime";
const char CifsCreationName[] = "user.cifs.creationtime";

constexpr unsigned StatxMask = STATX_TYPE | STATX_MODE | STATX_SIZE | STATX_ATIME | STATX_MTIME | STATX_BTIME;

bool ToFileTime(const struct statx_timestamp& ts, FILETIME& ft)
{
    return UnixToFileTime(ts.tv_sec, ts.tv_nsec, ft);
}

struct timespec ToTimespec(FILETIME ft)
{
    qint64 seconds = 0;
    quint32 nanoseconds = 0;
    FileTimeToUnix(ft, seconds, nanoseconds);
    struct timespec ts;
    ts.tv_sec = time_t(seconds);
    ts.tv_nsec = long(nanoseconds);
    return ts;
}

bool FsType(const char* path, quint32& type)
{
    struct statfs fs;
    if (statfs(path, &fs) != 0)
        return false;
    type = quint32(fs.f_type);
    return true;
}

const char* CreationAttributeFor(quint32 fsType)
{
    switch (fsType) {
    case FuseMagic:
    case Ntfs3Magic:
        return NtfsCreationName;
    case CifsMagic:
    case Smb2Magic:
        return CifsCreationName;
    default:
        return nullptr;
    }
}

bool ReadCreationAttribute(const char* path, const char* name, FILETIME& ft)
{
    quint64 raw = 0;
    if (getxattr(path, name, &raw, sizeof raw) != ssize_t(sizeof raw))
        return false;
    ft.ticks = qFromLittleEndian(raw);
    return true;
}

bool WriteCreationAttribute(const char* path, const char* name, FILETIME ft)
{
    const quint64 raw = qToLittleEndian(ft.ticks);
    return setxattr(path, name, &raw, sizeof raw, 0) == 0;
}

// The file system type of each device seen lately. Only asked when statx gives no birth time,
// so a folder scan on ext4 or tmpfs never gets here; entries expire because a device number can
// be handed to another mount.
class FsTypeCache
{
  public:
    bool Lookup(dev_t dev, const char* pathForStatfs, quint32& type)
    {
        const auto now = std::chrono::steady_clock::now();
        std::lock_guard lock(m_mutex);
        for (const Entry& e : m_entries) {
            if (e.dev == dev && now < e.expires) {
                type = e.type;
                return true;
            }
        }
        if (!FsType(pathForStatfs, type))
            return false;
        std::erase_if(m_entries, [&](const Entry& e) { return e.dev == dev || now >= e.expires; });
        m_entries.push_back({dev, type, now + std::chrono::seconds(5)});
        return true;
    }

  private:
    struct Entry
    {
        dev_t dev;
        quint32 type;
        std::chrono::steady_clock::time_point expires;
    };
    std::mutex m_mutex;
    std::vector<Entry> m_entries;
};

FsTypeCache& TypeCache()
{
    static FsTypeCache cache;
    return cache;
}

// statx follows symbolic links; a dangling link falls back to the link itself.
bool StatxFollow(int dirfd, const char* name, struct statx& sx)
{
    if (statx(dirfd, name, 0, StatxMask, &sx) == 0)
        return true;
    if (errno != ENOENT)
        return false;
    return statx(dirfd, name, AT_SYMLINK_NOFOLLOW, StatxMask, &sx) == 0;
}

// `path` reaches the same entry as the statx call and is used only for the creation attribute.
bool FillStamps(const struct statx& sx, const char* path, FileStamps& out)
{
    FileStamps result;
    if (!ToFileTime(sx.stx_mtime, result.lastWrite) || !ToFileTime(sx.stx_atime, result.lastAccess))
        return false;
    if (sx.stx_mask & STATX_BTIME) {
        result.hasCreation = ToFileTime(sx.stx_btime, result.creation);
    } else {
        quint32 type = 0;
        const char* attribute = nullptr;
        if (TypeCache().Lookup(makedev(sx.stx_dev_major, sx.stx_dev_minor), path, type))
            attribute = CreationAttributeFor(type);
        if (attribute)
            result.hasCreation = ReadCreationAttribute(path, attribute, result.creation);
    }
    result.isDirectory = S_ISDIR(sx.stx_mode);
    result.size = qint64(sx.stx_size);
    out = result;
    return true;
}

// Which creation attribute can be written for this path; null where none can.
const char* WritableCreationAttribute(const char* path)
{
    quint32 type = 0;
    if (!FsType(path, type))
        return nullptr;
    const char* attribute = CreationAttributeFor(type);
    if (attribute == NtfsCreationName) {
        // FUSE serves many file systems; only ntfs-3g answers with this attribute.
        FILETIME probe;
        if (!ReadCreationAttribute(path, attribute, probe))
            return nullptr;
    }
    return attribute;
}

// How far a stored stamp may lie from the one written and still count as taken: the coarsest
// resolution the file system has for that stamp. Everything else stores at least whole seconds.
qint64 ToleranceTicks(quint32 fsType, bool lastAccess)
{
    switch (fsType) {
    case MsdosMagic:
        return qint64(lastAccess ? 86'400 : 2) * qint64(TicksPerSecond);
    case ExfatMagic:
        return lastAccess ? 2 * qint64(TicksPerSecond) : 10 * qint64(TicksPerMillisecond);
    default:
        return qint64(TicksPerSecond);
    }
}

bool Took(FILETIME wanted, FILETIME stored, qint64 tolerance)
{
    const qint64 diff = qint64(stored.ticks) - qint64(wanted.ticks);
    return diff > -tolerance && diff < tolerance;
}

bool WriteTimes(const char* path, const FileStamps& stamps, bool lastAccess, bool lastWrite)
{
    if (!lastAccess && !lastWrite)
        return true;
    struct timespec times[2];
    times[0] = lastAccess ? ToTimespec(stamps.lastAccess) : timespec{0, UTIME_OMIT};
    times[1] = lastWrite ? ToTimespec(stamps.lastWrite) : timespec{0, UTIME_OMIT};
    return utimensat(AT_FDCWD, path, times, 0) == 0;
}

// Puts back the times as statx read them, to the nanosecond (a file time keeps only 100 ns).
void RestoreTimes(const char* path, const struct statx& before, bool lastAccess, bool lastWrite)
{
    if (!lastAccess && !lastWrite)
        return;
    struct timespec times[2];
    times[0] = lastAccess ? timespec{time_t(before.stx_atime.tv_sec), long(before.stx_atime.tv_nsec)}
                          : timespec{0, UTIME_OMIT};
    times[1] = lastWrite ? timespec{time_t(before.stx_mtime.tv_sec), long(before.stx_mtime.tv_nsec)}
                         : timespec{0, UTIME_OMIT};
    utimensat(AT_FDCWD, path, times, 0);
}

} // namespace

bool ReadFileStamps(const QByteArray& path, FileStamps& out)
{
    struct statx sx;
    if (path.isEmpty() || !StatxFollow(AT_FDCWD, path.constData(), sx))
        return false;
    return FillStamps(sx, path.constData(), out);
}

bool ReadFileStampsAt(int dirfd, const char* name, FileStamps& out)
{
    struct statx sx;
    if (!name || !*name || !StatxFollow(dirfd, name, sx))
        return false;
    if ((sx.stx_mask & STATX_BTIME) || name[0] == '/')
        return FillStamps(sx, name, out);
    // No birth time: the attribute calls need a path to the entry.
    const QByteArray path = "/proc/self/fd/" + QByteArray::number(dirfd) + '/' + name;
    return FillStamps(sx, path.constData(), out);
}

bool WriteFileStamps(const QByteArray& path, const FileStamps& stamps, bool creation, bool lastAccess,
                     bool lastWrite)
{
    struct statx beforeRaw;
    FileStamps before;
    if (path.isEmpty() || !StatxFollow(AT_FDCWD, path.constData(), beforeRaw) ||
        !FillStamps(beforeRaw, path.constData(), before))
        return false;
    if (!creation && !lastAccess && !lastWrite)
        return true;
    const char* p = path.constData();
    const char* creationAttribute = nullptr;
    if (creation) {
        creationAttribute = WritableCreationAttribute(p);
        if (!creationAttribute || !before.hasCreation)
            return false; // nothing written
    }

    if (!WriteTimes(p, stamps, lastAccess, lastWrite))
        return false;
    bool ok = !creation || WriteCreationAttribute(p, creationAttribute, stamps.creation);

    // Some file systems clamp out-of-range times without an error: what was stored is checked.
    // The file system's resolution matters only when the stamp did not come back exactly.
    quint32 fsType = 0;
    bool fsTypeKnown = false;
    const auto took = [&](FILETIME wanted, FILETIME stored, bool access) {
        if (wanted == stored)
            return true;
        if (!fsTypeKnown) {
            fsTypeKnown = true;
            if (!FsType(p, fsType))
                fsType = 0;
        }
        return Took(wanted, stored, ToleranceTicks(fsType, access));
    };
    FileStamps after;
    if (ok)
        ok = ReadFileStamps(path, after);
    if (ok && lastWrite)
        ok = took(stamps.lastWrite, after.lastWrite, false);
    if (ok && lastAccess)
        ok = took(stamps.lastAccess, after.lastAccess, true);
    if (ok && creation)
        ok = after.hasCreation && took(stamps.creation, after.creation, false);
    if (ok)
        return true;

    // Leave no date on the entry that nobody entered.
    RestoreTimes(p, beforeRaw, lastAccess, lastWrite);
    if (creation)
        WriteCreationAttribute(p, creationAttribute, before.creation);
    return false;
}

bool CanSetCreationTime(const QByteArray& folder)
{
    return !folder.isEmpty() && WritableCreationAttribute(folder.constData()) != nullptr;
}

void ClearReadOnlyAttribute(const QByteArray&) {}

} // namespace Kronel
