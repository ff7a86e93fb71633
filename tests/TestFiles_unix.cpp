/*
 * Sets up files for the tests and reads their state back through direct Linux and POSIX calls. A
 * failed call comes back as false, 0 or -1, while the functions named for a problem return a
 * reason in words, or an empty string when there is none. ScannedStamps and CreationTimeProblem go
 * through Kronel's own functions instead. The zone functions share one piece of process-wide
 * state, the TZ variable, and call tzset after changing it. The registry functions are stubs that
 * touch nothing.
 */
#include "TestFiles.h"
#include "filetime/TimestampWriter.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QtEndian>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

Stamp Of(const struct statx_timestamp& t)
{
    return {t.tv_sec, long(t.tv_nsec)};
}

} // namespace

bool ReadDiskStamps(const QByteArray& path, DiskStamps& out, bool follow)
{
    struct statx sx;
    // With flag 0 statx follows a symbolic link; AT_SYMLINK_NOFOLLOW stops at the link itself. The
    // birth time needs its own mask bit because STATX_BASIC_STATS does not include it.
    if (statx(AT_FDCWD, path.constData(), follow ? 0 : AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS | STATX_BTIME,
              &sx) != 0)
        return false;
    out.access = Of(sx.stx_atime);
    out.write = Of(sx.stx_mtime);
    out.change = Of(sx.stx_ctime);
    out.birth = Of(sx.stx_btime);
    // The kernel sets this bit in the returned mask when the file system supplied a birth time.
    // Without it the call still succeeds, but out.birth means nothing.
    out.hasBirth = sx.stx_mask & STATX_BTIME;
    return true;
}

bool WriteDiskStamps(const QByteArray& path, Stamp access, Stamp write, bool follow)
{
    // utimensat takes the pair in this order, access before write; swapping the two would exchange
    // the stamps without an error.
    const timespec ts[2] = {{time_t(access.sec), access.nsec}, {time_t(write.sec), write.nsec}};
    return utimensat(AT_FDCWD, path.constData(), ts, follow ? 0 : AT_SYMLINK_NOFOLLOW) == 0;
}

bool WriteBirthStamp(const QByteArray&, Stamp)
{
    return false;
}

long StampResolutionNs()
{
    return 1;
}

Stamp AsKept(Stamp s)
{
    return s;
}

bool MakeFile(const QByteArray& path)
{
    const int fd = ::open(path.constData(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

bool MakeFolder(const QByteArray& path)
{
    return ::mkdir(path.constData(), 0755) == 0;
}

bool MakeSymlink(const QByteArray& target, const QByteArray& link)
{
    return ::symlink(target.constData(), link.constData()) == 0;
}

bool MakeHardLink(const QByteArray& target, const QByteArray& link)
{
    return ::link(target.constData(), link.constData()) == 0;
}

bool MakePipe(const QByteArray& path)
{
    return ::mkfifo(path.constData(), 0644) == 0;
}

QString SymlinkProblem(const QByteArray& folder)
{
    const QByteArray probe = folder + "/link-probe";
    // A link-probe entry already in the folder makes symlink fail, which would read as a problem
    // here, so the probe is removed right after.
    if (!MakeSymlink(".", probe))
        return QStringLiteral("no symbolic link can be made in ") + QFile::decodeName(folder);
    ::unlink(probe.constData());
    return {};
}

bool SetPermissions(const QByteArray& path, int mode)
{
    return ::chmod(path.constData(), mode_t(mode)) == 0;
}

bool IsReadOnly(const QByteArray& path)
{
    struct stat st;
    // Looks at the mode bit instead of trying access, so the answer also holds for root; a missing
    // file counts as not read-only.
    return ::stat(path.constData(), &st) == 0 && !(st.st_mode & S_IWUSR);
}

bool RunningAsRoot()
{
    return ::geteuid() == 0;
}

quint32 FileSystemMagic(const QString& folder)
{
    struct statfs fs;
    return statfs(folder.toLocal8Bit().constData(), &fs) == 0 ? quint32(fs.f_type) : 0;
}

bool RemoveFile(const QByteArray& path)
{
    return ::unlink(path.constData()) == 0;
}

bool SetNtfsAttributes(const QByteArray& path, quint32 attributes)
{
    // ntfs-3g expects the four bytes of this attribute in little-endian order, whatever the host's
    // order.
    const quint32 raw = qToLittleEndian(attributes);
    return ::setxattr(path.constData(), "system.ntfs_attrib", &raw, sizeof raw, 0) == 0;
}

bool MarkHidden(const QByteArray&)
{
    return true;
}

bool IsWindows()
{
    return false;
}

void PinZoneForDirectRun()
{
    qputenv("TZ", "Europe/Berlin");
    tzset();
}

QString ZoneProblem()
{
    if (qgetenv("TZ") != "Europe/Berlin")
        return QStringLiteral("TZ is not Europe/Berlin");
    tzset();
    return {};
}

QString LangProblem()
{
    return {};
}

QString SwitchZone(const QByteArray& zone)
{
    qputenv("TZ", zone);
    // localtime_r need not reread TZ, so the new zone takes hold for sure only after tzset.
    tzset();
    return {};
}

QString ZoneHistoryProblem()
{
    return {};
}

QString WideRangeProblem(const QString& folder)
{
    constexpr quint32 TmpfsMagic = 0x01021994;
    // A failed statfs gives 0, so a folder that does not exist is also reported as no tmpfs.
    if (FileSystemMagic(folder) != TmpfsMagic)
        return QStringLiteral("%1 is no tmpfs").arg(folder);
    return {};
}

bool ClampsLikeExt4(const QString& folder)
{
    constexpr quint32 Ext4Magic = 0xEF53;
    return FileSystemMagic(folder) == Ext4Magic;
}

bool PlatformHasCreationTime()
{
    return false;
}

QString CreationTimeProblem(const QString& folder)
{
    if (!Kronel::CanSetCreationTime(QFile::encodeName(folder)))
        return QStringLiteral("this file system keeps its birth times to itself");
    return {};
}

bool ScannedStamps(const QByteArray& folder, const QByteArray& name, Kronel::FileStamps& out)
{
    const int dirfd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY);
    if (dirfd < 0)
        return false;
    // The name is looked up relative to the open folder, so dirfd must stay open until the call
    // returns.
    const bool ok = Kronel::ReadFileStampsAt(dirfd, name.constData(), out);
    ::close(dirfd);
    return ok;
}

QString OtherUserProblem()
{
    if (::geteuid() != 0)
        return QStringLiteral("needs root to hand files to another user and run as that user");
    if (QStandardPaths::findExecutable(QStringLiteral("setpriv"), {"/usr/sbin", "/sbin", "/usr/bin", "/bin"})
            .isEmpty())
        return QStringLiteral("setpriv is not installed");
    if (::access(QFile::encodeName(QCoreApplication::applicationFilePath()).constData(), X_OK) != 0)
        return QStringLiteral("test program not executable");
    return {};
}

bool ChangeOwner(const QByteArray& path, int uid)
{
    return ::chown(path.constData(), uid_t(uid), gid_t(uid)) == 0;
}

int PermissionsOf(const QByteArray& path)
{
    struct stat st;
    // The mask drops the file type and keeps the permission, setuid, setgid and sticky bits:
    // 0100644 becomes 0644, returned as 420.
    return ::stat(path.constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

int OwnerOf(const QByteArray& path)
{
    struct stat st;
    return ::stat(path.constData(), &st) == 0 ? int(st.st_uid) : -1;
}

RegistrySandbox::RegistrySandbox() = default;
RegistrySandbox::~RegistrySandbox() = default;

QString RegistryValue(const QString&, const QString&)
{
    return {};
}

bool PutRegistryText(const QString&, const QString&, const QString&)
{
    return false;
}

bool DeleteRegistryKey(const QString&)
{
    return false;
}

quint64 FileIdentity(const QByteArray& path)
{
    struct stat st;
    // Inode numbers are unique within one file system, so compare identities of files on the same
    // one.
    return ::stat(path.constData(), &st) == 0 ? quint64(st.st_ino) : 0;
}

const char* HistoryBaseVariable()
{
    return "XDG_STATE_HOME";
}

QString DefaultHistoryBase()
{
    return QDir::homePath() + QStringLiteral("/.local/state");
}

void PinZone(QProcessEnvironment& env)
{
    env.insert(QStringLiteral("TZ"), QStringLiteral("Europe/Berlin"));
}

QString NameProblem(const QByteArray&)
{
    return {};
}
