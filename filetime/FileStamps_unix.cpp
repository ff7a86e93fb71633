#include "filetime/FileStamps.h"
#include "filetime/FileSystemTypes_unix.h"
#include "filetime/TimestampWriter.h"

#include <QFile>
#include <QtEndian>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <linux/capability.h>
#include <linux/openat2.h>
#include <mutex>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <sys/xattr.h>
#include <type_traits>
#include <unistd.h>
#include <vector>

namespace Kronel {

namespace {

// The mount's own id, never handed to another mount (Linux 6.8 on); older kernels ignore the bit.
constexpr unsigned StatxMountIdUnique = 0x4000;
constexpr unsigned StatxMask = STATX_TYPE | STATX_MODE | STATX_INO | STATX_SIZE | STATX_ATIME | STATX_MTIME |
                               STATX_BTIME | StatxMountIdUnique;

// stx_mnt_id, which the kernel puts right after stx_dev_minor; glibc 2.36 names it padding. 0 where
// the kernel gave no id that is never reused.
quint64 UniqueMountId(const struct statx& sx)
{
    if (!(sx.stx_mask & StatxMountIdUnique))
        return 0;
    quint64 id = 0;
    std::memcpy(&id, reinterpret_cast<const char*>(&sx.stx_dev_minor) + sizeof sx.stx_dev_minor, sizeof id);
    return id;
}

// How the calls reach an entry: by `name` relative to the folder `dir` (a whole path and AT_FDCWD
// for an entry named as it is), and by `path` for the calls that take no folder (statfs, the
// attributes).
struct Target
{
    int dir = AT_FDCWD;
    const char* name = nullptr;
    const char* path = nullptr;
};

StampTime FromStatx(const struct statx_timestamp& ts)
{
    return StampTime{qint64(ts.tv_sec), qint32(ts.tv_nsec)};
}

struct timespec ToTimespec(const StampTime& stamp)
{
    struct timespec ts;
    ts.tv_sec = time_t(stamp.seconds);
    ts.tv_nsec = long(stamp.nanoseconds);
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
    if (IsNtfs(fsType))
        return NtfsCreationName;
    return IsSmb(fsType) ? CifsCreationName : nullptr;
}

bool ReadCreationAttribute(const char* path, const char* name, FILETIME& ft)
{
    quint64 raw = 0;
    if (getxattr(path, name, &raw, sizeof raw) != ssize_t(sizeof raw))
        return false;
    ft.ticks = qFromLittleEndian(raw);
    return true;
}

bool WriteCreationAttribute(const char* path, const char* name, FILETIME ft, bool follow)
{
    const quint64 raw = qToLittleEndian(ft.ticks);
    return (follow ? setxattr : lsetxattr)(path, name, &raw, sizeof raw, 0) == 0;
}

// The file system type of each device seen lately. Only asked when statx gives no birth time,
// so a folder scan on ext4 or tmpfs never gets here; entries expire because a device number can
// be handed to another mount within seconds (a loop device detached and set up again, a stick
// swapped for another): where the kernel gives the mount's unique id, it tells them apart.
class FsTypeCache
{
  public:
    bool Lookup(dev_t dev, quint64 mountId, const char* pathForStatfs, quint32& type)
    {
        const auto now = std::chrono::steady_clock::now();
        std::lock_guard lock(m_mutex);
        for (const Entry& e : m_entries) {
            if (e.dev == dev && e.mountId == mountId && now < e.expires) {
                type = e.type;
                return true;
            }
        }
        if (!FsType(pathForStatfs, type))
            return false;
        std::erase_if(m_entries, [&](const Entry& e) { return e.dev == dev || now >= e.expires; });
        m_entries.push_back({dev, mountId, type, now + std::chrono::seconds(5)});
        return true;
    }

  private:
    struct Entry
    {
        dev_t dev;
        quint64 mountId;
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

// Follows symbolic links; a dangling link falls back to the link itself. The entry is asked first
// (one call for anything but a link), so that `isLink` tells whether a link led there.
bool StatxFollow(int dirfd, const char* name, struct statx& sx, bool& isLink)
{
    isLink = false;
    if (statx(dirfd, name, AT_SYMLINK_NOFOLLOW, StatxMask, &sx) != 0)
        return false;
    if (!S_ISLNK(sx.stx_mode))
        return true;
    isLink = true;
    struct statx target;
    if (statx(dirfd, name, 0, StatxMask, &target) == 0)
        sx = target;
    else if (errno != ENOENT)
        return false;
    return true;
}

// The creation time that a file system without birth times keeps in an attribute (ntfs-3g,
// CIFS). `path` reaches the same entry as the statx call.
bool ReadCreationElsewhere(const struct statx& sx, const char* path, FILETIME& ft)
{
    quint32 type = 0;
    const char* attribute = nullptr;
    if (TypeCache().Lookup(makedev(sx.stx_dev_major, sx.stx_dev_minor), UniqueMountId(sx), path, type))
        attribute = CreationAttributeFor(type);
    return attribute && ReadCreationAttribute(path, attribute, ft);
}

// Every stamp as the kernel has it, whatever its value.
RawStamps FillRawStamps(const struct statx& sx, const char* path)
{
    RawStamps result;
    result.lastWrite = FromStatx(sx.stx_mtime);
    result.lastAccess = FromStatx(sx.stx_atime);
    FILETIME ft;
    if (sx.stx_mask & STATX_BTIME)
        result.creation = FromStatx(sx.stx_btime);
    else if (ReadCreationElsewhere(sx, path, ft))
        result.creation = FileTimeToStamp(ft);
    result.isDirectory = S_ISDIR(sx.stx_mode);
    result.size = qint64(sx.stx_size);
    if (sx.stx_mask & STATX_INO) {
        result.device = makedev(sx.stx_dev_major, sx.stx_dev_minor);
        result.fileId = sx.stx_ino;
    }
    return result;
}

// The file time view straight from statx, without the raw values: the folder scan reads every
// entry this way.
FileStamps FillFileStamps(const struct statx& sx, const char* path)
{
    FileStamps out;
    out.hasLastWrite = StampToFileTime(FromStatx(sx.stx_mtime), out.lastWrite);
    out.hasLastAccess = StampToFileTime(FromStatx(sx.stx_atime), out.lastAccess);
    FILETIME ft;
    if (sx.stx_mask & STATX_BTIME)
        out.hasCreation = StampToFileTime(FromStatx(sx.stx_btime), out.creation);
    else if (ReadCreationElsewhere(sx, path, ft))
        out.hasCreation = StampToFileTime(FileTimeToStamp(ft), out.creation);
    out.isDirectory = S_ISDIR(sx.stx_mode);
    out.size = qint64(sx.stx_size);
    return out;
}

// Reads the entry `name` in `dirfd` and fills from it; without a birth time the attribute calls
// need a path to the entry.
template <typename Result, typename Fill>
StampError ReadAt(int dirfd, const char* name, Result& out, Fill fill)
{
    struct statx sx;
    bool isLink;
    if (!name || !*name)
        return StampError::NotFound;
    if (!StatxFollow(dirfd, name, sx, isLink))
        return StampErrorFromErrno(errno);
    if ((sx.stx_mask & STATX_BTIME) || name[0] == '/') {
        out = fill(sx, name);
    } else {
        const QByteArray path = "/proc/self/fd/" + QByteArray::number(dirfd) + '/' + name;
        out = fill(sx, path.constData());
    }
    if constexpr (std::is_same_v<Result, RawStamps>)
        out.isLink = isLink;
    return StampError::None;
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
qint64 ToleranceNanoseconds(quint32 fsType, bool lastAccess)
{
    constexpr qint64 second = 1'000'000'000;
    switch (fsType) {
    case MsdosMagic:
        return (lastAccess ? 86'400 : 2) * second;
    case ExfatMagic:
        return lastAccess ? 2 * second : 10'000'000;
    default:
        return second;
    }
}

// The type of the file system that a FUSE mount serves, told by the name the mount table gives it
// ("fuse.fusefat"): every FUSE file system has the same statfs type. 0 where it is none of those
// the tolerance knows.
quint32 FuseServedType(dev_t device)
{
    QFile table(QStringLiteral("/proc/self/mountinfo"));
    if (!table.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray wanted = QByteArray::number(major(device)) + ':' + QByteArray::number(minor(device));
    for (QByteArray line = table.readLine(); !line.isEmpty(); line = table.readLine()) {
        // "36 25 0:40 / /mnt rw,relatime - fuse.fusefat fusefat rw,...": the device is the third
        // field, the type the first after the separator.
        const QList<QByteArray> fields = line.trimmed().split(' ');
        const qsizetype separator = fields.indexOf("-");
        if (fields.size() < 3 || fields.at(2) != wanted || separator < 0 || separator + 1 >= fields.size())
            continue;
        QByteArray type = fields.at(separator + 1);
        const qsizetype dot = type.indexOf('.');
        if (dot < 0)
            return 0;
        type = type.mid(dot + 1);
        if (type == "exfat" || type == "exfat-fuse")
            return ExfatMagic;
        if (type == "fusefat" || type == "vfat" || type == "msdos" || type == "fat")
            return MsdosMagic;
        return 0;
    }
    return 0;
}

quint32 ToleranceType(const char* path, int flags)
{
    quint32 type = 0;
    if (!FsType(path, type))
        return 0;
    struct stat st;
    if (type == FuseMagic && fstatat(AT_FDCWD, path, &st, flags) == 0) {
        if (const quint32 served = FuseServedType(st.st_dev))
            return served;
    }
    return type;
}

bool Took(const StampTime& wanted, const StampTime& stored, qint64 tolerance)
{
    // A clamped stamp can lie centuries away; only near values are worth the nanosecond sum.
    const qint64 seconds = stored.seconds - wanted.seconds;
    if (seconds > 100'000 || seconds < -100'000)
        return false;
    const qint64 diff = seconds * 1'000'000'000 + (stored.nanoseconds - wanted.nanoseconds);
    return diff > -tolerance && diff < tolerance;
}

// The times of `stamps` for the chosen slots; the others are left alone by the kernel.
bool WriteTimes(const Target& target, const RawStamps& stamps, bool lastAccess, bool lastWrite, int flags)
{
    if (!lastAccess && !lastWrite)
        return true;
    struct timespec times[2];
    times[0] = lastAccess ? ToTimespec(*stamps.lastAccess) : timespec{0, UTIME_OMIT};
    times[1] = lastWrite ? ToTimespec(*stamps.lastWrite) : timespec{0, UTIME_OMIT};
    return utimensat(target.dir, target.name, times, flags) == 0;
}

// A descriptor closed whichever way the write ends.
struct HeldFile
{
    int fd = -1;
    HeldFile() = default;
    HeldFile(const HeldFile&) = delete;
    HeldFile& operator=(const HeldFile&) = delete;
    ~HeldFile()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

bool HasFownerCapability()
{
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
    if (syscall(SYS_capget, &header, data) != 0)
        return geteuid() == 0;
    return data[CAP_TO_INDEX(CAP_FOWNER)].effective & CAP_TO_MASK(CAP_FOWNER);
}

} // namespace

StampError ReadRawStamps(const QByteArray& path, RawStamps& out)
{
    if (path.isEmpty())
        return StampError::NotFound;
    struct statx sx;
    bool isLink;
    if (!StatxFollow(AT_FDCWD, path.constData(), sx, isLink))
        return StampErrorFromErrno(errno);
    out = FillRawStamps(sx, path.constData());
    out.isLink = isLink;
    return StampError::None;
}

bool IsDanglingLink(const QByteArray& path)
{
    struct stat st;
    if (path.isEmpty() || ::lstat(path.constData(), &st) != 0 || !S_ISLNK(st.st_mode))
        return false;
    return ::stat(path.constData(), &st) != 0 && errno == ENOENT;
}

StampError ReadRawStampsAt(int dirfd, const char* name, RawStamps& out)
{
    return ReadAt(dirfd, name, out, FillRawStamps);
}

bool ReadFileStampsAt(int dirfd, const char* name, FileStamps& out)
{
    return ReadAt(dirfd, name, out, FillFileStamps) == StampError::None;
}

namespace {

StampError WriteStamps(Target target, const RawStamps& before, const RawStamps& wanted, StampChoice chosen,
                       RawStamps* stored)
{
    if (!chosen.any())
        return StampError::None;
    if ((chosen.lastWrite && (!wanted.lastWrite || !before.lastWrite)) ||
        (chosen.lastAccess && (!wanted.lastAccess || !before.lastAccess)))
        return StampError::SourceUnknown;
    const char* p = target.path;
    // A link is followed only where the plan went through one: a name that has become a link since
    // is written as the link itself, never followed out of the tree. Where the plan did go through a
    // link, the link may lead elsewhere by now: the file it leads to is held and checked first, and
    // every call below reaches that file through its descriptor.
    const bool follow = before.isLink;
    const int flags = follow ? 0 : AT_SYMLINK_NOFOLLOW;
    HeldFile held;
    QByteArray heldPath;
    if (follow) {
        held.fd = ::openat(target.dir, target.name, O_PATH | O_CLOEXEC);
        struct stat st;
        if (held.fd < 0 || ::fstat(held.fd, &st) != 0)
            return StampErrorFromErrno(errno);
        if (before.fileId != 0 &&
            (quint64(st.st_ino) != before.fileId || quint64(st.st_dev) != before.device))
            return StampError::NotFound;
        heldPath = "/proc/self/fd/" + QByteArray::number(held.fd);
        p = heldPath.constData();
        target = Target{AT_FDCWD, p, p};
    }
    const char* creationAttribute = nullptr;
    FILETIME creationWanted, creationBefore;
    if (chosen.creation) {
        // The stamp to put back may lie beyond 9999: any file time the attribute can hold will do.
        creationAttribute = WritableCreationAttribute(p);
        if (!creationAttribute || !before.creation ||
            !UnixToFileTime(before.creation->seconds, quint32(before.creation->nanoseconds), creationBefore))
            return StampError::CreationNotSettable; // nothing written
        if (!wanted.creation || !StampToFileTime(*wanted.creation, creationWanted))
            return StampError::NoFileTime;
    }

    // Which chosen stamp `now` holds otherwise than `goal`, the first in the list's order; within
    // the file system's resolution, or exactly for stamps it gave itself.
    quint32 fsType = 0;
    bool fsTypeKnown = false;
    const auto missed = [&](const RawStamps& goal, const RawStamps& now, bool exact) {
        const auto differs = [&](const std::optional<StampTime>& t, const std::optional<StampTime>& n,
                                 bool access) {
            if (!n)
                return true;
            if (*t == *n)
                return false;
            if (exact)
                return true;
            if (!fsTypeKnown) {
                fsTypeKnown = true;
                fsType = ToleranceType(p, flags);
            }
            return !Took(*t, *n, ToleranceNanoseconds(fsType, access));
        };
        if (chosen.lastWrite && differs(goal.lastWrite, now.lastWrite, false))
            return StampError::LastWriteNotKept;
        if (chosen.creation && differs(goal.creation, now.creation, false))
            return StampError::CreationNotKept;
        if (chosen.lastAccess && differs(goal.lastAccess, now.lastAccess, true))
            return StampError::LastAccessNotKept;
        return StampError::None;
    };
    bool becameLink = false;
    const auto readBack = [&](RawStamps& now) {
        struct statx sx;
        if (statx(target.dir, target.name, flags, StatxMask, &sx) != 0)
            return false;
        now = FillRawStamps(sx, p);
        becameLink = !follow && S_ISLNK(sx.stx_mode);
        return true;
    };
    // exfat-fuse, fusefat and smbnetfs ignore UTIME_OMIT, and with it a write of one time alone:
    // where that one did not land, both are written, the other with the value it has.
    const auto bothTimes = [&](const RawStamps& goal, RawStamps& now, bool exact, StampError& miss) {
        if (chosen.lastAccess == chosen.lastWrite ||
            (miss != StampError::LastWriteNotKept && miss != StampError::LastAccessNotKept))
            return true;
        RawStamps both = now;
        if (chosen.lastWrite)
            both.lastWrite = goal.lastWrite;
        else
            both.lastAccess = goal.lastAccess;
        if (!both.lastWrite || !both.lastAccess)
            return true;
        if (!WriteTimes(target, both, true, true, flags) || !readBack(now))
            return false;
        miss = missed(goal, now, exact);
        return true;
    };

    // The creation attribute goes first: ntfs-3g drops a last-write change that a write of its
    // creation attribute follows, though it reads back fine until the next mount.
    StampError error = StampError::None;
    if (chosen.creation && !WriteCreationAttribute(p, creationAttribute, creationWanted, follow))
        return StampErrorFromErrno(errno); // nothing written
    if (!WriteTimes(target, wanted, chosen.lastAccess, chosen.lastWrite, flags)) {
        if (!chosen.creation)
            return StampErrorFromErrno(errno);
        error = StampErrorFromErrno(errno);
    }

    // Some file systems clamp out-of-range times without an error: what was stored is checked.
    // The file system's resolution matters only when the stamp did not come back exactly.
    RawStamps after;
    if (error == StampError::None && !readBack(after))
        error = StampErrorFromErrno(errno);
    // Another entry holds the name by now: swapped for a link (which may even have the freed inode's
    // number; the write reached the link, not what it leads to), or another file renamed over it.
    // What that entry had is not known, so nothing is put back on it.
    if (error == StampError::None &&
        (becameLink || after.isDirectory != before.isDirectory ||
         (before.fileId != 0 && (after.fileId != before.fileId || after.device != before.device))))
        return StampError::NotFound;
    if (error == StampError::None) {
        error = missed(wanted, after, false);
        if (!bothTimes(wanted, after, false, error))
            error = StampErrorFromErrno(errno);
    }
    if (error == StampError::None) {
        if (stored)
            *stored = after;
        return error;
    }
    // A value out of every file system's reach that came back as another was clamped; one within
    // them, or one left as it was, was not taken.
    const auto outOfReach = [&](const std::optional<StampTime>& w, const std::optional<StampTime>& a,
                                const std::optional<StampTime>& b) {
        constexpr qint64 everyRangeStart = 315'619'200; // 1980-01-02 UTC: FAT's, the narrowest
        constexpr qint64 everyRangeEnd = 4'354'646'400; // 2107-12-30 UTC
        return a != b && (w->seconds < everyRangeStart || w->seconds >= everyRangeEnd);
    };
    if ((error == StampError::LastWriteNotKept &&
         outOfReach(wanted.lastWrite, after.lastWrite, before.lastWrite)) ||
        (error == StampError::CreationNotKept &&
         outOfReach(wanted.creation, after.creation, before.creation)) ||
        (error == StampError::LastAccessNotKept &&
         outOfReach(wanted.lastAccess, after.lastAccess, before.lastAccess)))
        error = StampError::OutOfFileSystemRange;

    // Leave no date on the entry that nobody entered, and see that the old one is back.
    if (chosen.creation)
        WriteCreationAttribute(p, creationAttribute, creationBefore, follow);
    WriteTimes(target, before, chosen.lastAccess, chosen.lastWrite, flags);
    RawStamps now;
    if (!readBack(now))
        return error; // gone or unreadable: nothing known to hold another value
    StampError back = missed(before, now, true);
    if (!bothTimes(before, now, true, back) || back == StampError::None)
        return error;
    if (stored)
        *stored = now;
    return StampError::NotRestored;
}

StampError CheckWritable(const Target& target, int flags)
{
    struct statx sx;
    if (statx(target.dir, target.name, flags, STATX_MODE | STATX_UID, &sx) != 0)
        return StampErrorFromErrno(errno);
    if (S_ISLNK(sx.stx_mode) && (flags & AT_SYMLINK_NOFOLLOW))
        return StampError::NotFound;
    struct statvfs vfs;
    if (statvfs(target.path, &vfs) == 0 && (vfs.f_flag & ST_RDONLY))
        return StampError::ReadOnlyFileSystem;
    // Setting given times takes the owner or CAP_FOWNER; immutable and append-only entries refuse
    // everybody.
    constexpr quint64 locked = STATX_ATTR_IMMUTABLE | STATX_ATTR_APPEND;
    if (sx.stx_attributes_mask & sx.stx_attributes & locked)
        return StampError::NoPermission;
    if (sx.stx_uid != geteuid() && !HasFownerCapability())
        return StampError::NoPermission;
    return StampError::None;
}

// `relative` (names without "." and "..") opened as a folder from `root`, without following a link
// on the way; -1 and errno where it can't be.
int OpenBeneath(int root, const QByteArray& relative)
{
    static std::atomic<bool> withoutOpenat2{false};
    if (!withoutOpenat2.load(std::memory_order_relaxed)) {
        struct open_how how = {};
        how.flags = O_PATH | O_DIRECTORY | O_CLOEXEC;
        how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS;
        const long fd = syscall(SYS_openat2, root, relative.constData(), &how, sizeof how);
        if (fd >= 0 || errno != ENOSYS)
            return int(fd);
        withoutOpenat2.store(true, std::memory_order_relaxed);
    }
    // Before 5.6: a name at a time, none of them followed where it is a link.
    int fd = root;
    for (const QByteArray& name : relative.split('/')) {
        const int next = name.isEmpty() || name == "." || name == ".."
                             ? (errno = ENOENT, -1)
                             : ::openat(fd, name.constData(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd != root)
            ::close(fd);
        if (next < 0)
            return -1;
        fd = next;
    }
    return fd;
}

// A link met on the way, or a way out of the folder, means the entry the walk found is gone.
StampError ReachError(int error)
{
    return error == ELOOP || error == EXDEV || error == ENOTDIR ? StampError::NotFound
                                                                : StampErrorFromErrno(error);
}

} // namespace

StampError WriteRawStamps(const QByteArray& path, const RawStamps& before, const RawStamps& wanted,
                          StampChoice chosen, RawStamps* stored)
{
    if (path.isEmpty())
        return StampError::NotFound;
    return WriteStamps(Target{AT_FDCWD, path.constData(), path.constData()}, before, wanted, chosen, stored);
}

StampError CheckStampsWritable(const QByteArray& path)
{
    // Follows links like the write would; a dangling link can't be written either.
    if (path.isEmpty())
        return StampError::NotFound;
    return CheckWritable(Target{AT_FDCWD, path.constData(), path.constData()}, 0);
}

bool CanSetCreationTime(const QByteArray& folder)
{
    return !folder.isEmpty() && WritableCreationAttribute(folder.constData()) != nullptr;
}

void ClearReadOnlyAttribute(const QByteArray&) {}

struct TreeFolder::Held
{
    QByteArray folder;
    QByteArray prefix; // the folder's path up to its entries' names
    quint64 device = 0;
    quint64 fileId = 0;
    int root = -1;
    StampError rootError = StampError::None;
    bool rootTried = false;
    // The folder of the last entry reached, relative to the root (empty: the root itself), and the
    // folders on its way held open: the walk comes back to them after each subfolder.
    struct Level
    {
        qsizetype end; // dir.left(end) is held as fd
        int fd;
    };
    QByteArray dir;
    std::vector<Level> levels;
    StampError dirError = StampError::None;
    QByteArray path;           // through /proc, for the calls that take no folder
    qsizetype pathFolder = -1; // its part up to the entry's name

    ~Held()
    {
        for (const Level& level : levels)
            ::close(level.fd);
        if (root >= 0)
            ::close(root);
    }

    // `entry` stays as it is while `target` is used: the name is its end.
    StampError Reach(const QByteArray& entry, Target& target)
    {
        if (!entry.startsWith(prefix) || entry.size() == prefix.size())
            return StampError::NotFound;
        if (!rootTried) {
            rootTried = true;
            // The selected folder is followed as named; the walk must have listed this one.
            root = ::open(folder.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
            struct stat st;
            if (root < 0 || ::fstat(root, &st) != 0)
                rootError = StampErrorFromErrno(errno);
            else if (fileId != 0 && (quint64(st.st_ino) != fileId || quint64(st.st_dev) != device))
                rootError = StampError::NotFound;
        }
        if (rootError != StampError::None)
            return rootError;
        const qsizetype cut = entry.lastIndexOf('/');
        const qsizetype nameAt = cut < prefix.size() ? prefix.size() : cut + 1;
        const QByteArrayView entryDir = QByteArrayView(entry).sliced(
            prefix.size(), nameAt > prefix.size() ? nameAt - 1 - prefix.size() : 0);
        if (pathFolder < 0 || entryDir != dir) {
            // Kept: the folders that lie on the new one's way too.
            while (!levels.empty()) {
                const qsizetype end = levels.back().end;
                if (end <= entryDir.size() && (end == entryDir.size() || entryDir.at(end) == '/') &&
                    entryDir.first(end) == QByteArrayView(dir).first(end))
                    break;
                ::close(levels.back().fd);
                levels.pop_back();
            }
            dir = entryDir.toByteArray();
            dirError = StampError::None;
            while (levels.empty() ? !dir.isEmpty() : levels.back().end < dir.size()) {
                const qsizetype start = levels.empty() ? 0 : levels.back().end + 1;
                qsizetype end = dir.indexOf('/', start);
                if (end < 0)
                    end = dir.size();
                const int fd =
                    OpenBeneath(levels.empty() ? root : levels.back().fd, dir.mid(start, end - start));
                if (fd < 0) {
                    dirError = ReachError(errno);
                    break;
                }
                levels.push_back(Level{end, fd});
            }
            path = "/proc/self/fd/" + QByteArray::number(levels.empty() ? root : levels.back().fd) + '/';
            pathFolder = path.size();
        }
        if (dirError != StampError::None)
            return dirError;
        const char* name = entry.constData() + nameAt;
        if (qstrcmp(name, ".") == 0 || qstrcmp(name, "..") == 0)
            return StampError::NotFound;
        path.truncate(pathFolder);
        path.append(name);
        target = Target{levels.empty() ? root : levels.back().fd, name, path.constData()};
        return StampError::None;
    }
};

TreeFolder::TreeFolder(const QByteArray& folder, quint64 device, quint64 fileId) : m_held(new Held)
{
    m_held->folder = folder;
    m_held->prefix = folder.endsWith('/') ? folder : folder + '/';
    m_held->device = device;
    m_held->fileId = fileId;
}

TreeFolder::~TreeFolder() = default;

StampError TreeFolder::ReadRawStamps(const QByteArray& path, RawStamps& out)
{
    Target target;
    if (const StampError error = m_held->Reach(path, target); error != StampError::None)
        return error;
    struct statx sx;
    if (statx(target.dir, target.name, AT_SYMLINK_NOFOLLOW, StatxMask, &sx) != 0)
        return StampErrorFromErrno(errno);
    // The walk took no links: one here came since.
    if (S_ISLNK(sx.stx_mode))
        return StampError::NotFound;
    out = FillRawStamps(sx, target.path);
    return StampError::None;
}

StampError TreeFolder::WriteRawStamps(const QByteArray& path, const RawStamps& before,
                                      const RawStamps& wanted, StampChoice chosen, RawStamps* stored)
{
    Target target;
    if (const StampError error = m_held->Reach(path, target); error != StampError::None)
        return error;
    // The plan read no link (before.isLink is false): the name is written as itself.
    return WriteStamps(target, before, wanted, chosen, stored);
}

StampError TreeFolder::CheckStampsWritable(const QByteArray& path)
{
    Target target;
    if (const StampError error = m_held->Reach(path, target); error != StampError::None)
        return error;
    return CheckWritable(target, AT_SYMLINK_NOFOLLOW);
}

bool TreeFolder::CanSetCreationTime(const QByteArray& path)
{
    Target target;
    return m_held->Reach(path, target) == StampError::None &&
           WritableCreationAttribute(target.path) != nullptr;
}

void TreeFolder::ClearReadOnlyAttribute(const QByteArray&) {}

} // namespace Kronel
