#pragma once
// File systems made and mounted for one test (needs root), and the tools that do it.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QTemporaryDir>

#include "TestFiles.h"

inline QString Tool(const QString& name)
{
    return QStandardPaths::findExecutable(name, {"/usr/sbin", "/sbin", "/usr/bin", "/bin"});
}

// `zone`: the TZ the program runs in, where it matters (a FUSE daemon that keeps local times).
inline bool Run(const QString& program, const QStringList& args, QString* error = nullptr,
                QByteArray* output = nullptr, const QString& zone = {})
{
    QProcess p;
    if (!zone.isEmpty()) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TZ"), zone);
        p.setProcessEnvironment(env);
    }
    p.start(program, args);
    const bool ok = p.waitForFinished(60'000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    if (!ok && error)
        *error = program + ": " + QString::fromLocal8Bit(p.readAllStandardError()).trimmed();
    if (output)
        *output = p.readAllStandardOutput();
    return ok;
}

// A file system image made and mounted for one test, unmounted whichever way the test ends.
class MountedImage
{
  public:
    // kind "ntfs" (mkntfs + ntfs-3g), "ext4" (mkfs.ext4 + loop mount), "ext4-128" (the same with 128-byte
    // inodes, which keep whole seconds only), "tmpfs", and FAT and exFAT through FUSE as a USB stick
    // is often mounted: "fat-fuse" (mkfs.fat + fusefat in UTC, which keeps the times it is given),
    // "fat-fuse-berlin" (the same daemon in Europe/Berlin, which reads every time an hour early) and
    // "exfat-fuse" (mkfs.exfat + exfat-fuse on a loop device). The FUSE ones ignore UTIME_OMIT.
    bool Mount(const QString& kind, QString& reason)
    {
        m_kind = kind;
        if (!RunningAsRoot()) {
            reason = IsWindows() ? "file system images are made and mounted on Linux only"
                                 : "making and mounting a file system image needs root";
            return false;
        }
        if (!m_dir.isValid()) {
            reason = "no temporary folder";
            return false;
        }
        if (kind == "tmpfs") {
            // Other users may reach it, for tests that run a child as another user.
            QFile::setPermissions(m_dir.path(), QFile::permissions(m_dir.path()) | QFile::ReadGroup |
                                                    QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
            m_mountPoint = m_dir.filePath("mnt");
            QDir().mkpath(m_mountPoint);
            if (!Run(Tool("mount"), {"-t", "tmpfs", "-o", "size=16m", "kronel-test", m_mountPoint}, &reason))
                return false;
            m_mounted = true;
            return true;
        }
        const QString image = m_dir.filePath("image");
        m_mountPoint = m_dir.filePath("mnt");
        QDir().mkpath(m_mountPoint);
        QFile f(image);
        if (!f.open(QIODevice::WriteOnly) || !f.resize(16 * 1024 * 1024)) {
            reason = "can't create the image file";
            return false;
        }
        f.close();
        m_image = image;
        if (kind == "ntfs" || kind.contains("fuse")) {
            const bool fat = kind.startsWith("fat"), exfat = kind == "exfat-fuse";
            const QString mkfs = Tool(fat ? "mkfs.fat" : exfat ? "mkfs.exfat" : "mkntfs");
            const QString package = fat ? "dosfstools" : exfat ? "exfatprogs" : "ntfs-3g";
            if (mkfs.isEmpty()) {
                reason = "the tool to make the image is not installed (package " + package + ")";
                return false;
            }
            if (!QFile::exists("/dev/fuse")) {
                reason = "/dev/fuse is missing: FUSE is not available here";
                return false;
            }
            const QStringList args = fat || exfat ? QStringList{image} : QStringList{"-F", "-Q", "-q", image};
            if (!Run(mkfs, args, &reason) || !MountFuse(reason))
                return false;
        } else {
            const QString mkfs = Tool("mkfs.ext4");
            if (mkfs.isEmpty()) {
                reason = "mkfs.ext4 is not installed";
                return false;
            }
            const QStringList inodes = kind == "ext4-128" ? QStringList{"-I", "128"} : QStringList();
            if (!Run(mkfs, QStringList{"-q", "-F"} + inodes + QStringList{image}, &reason) ||
                !Run(Tool("mount"), {"-o", "loop", image, m_mountPoint}, &reason))
                return false;
        }
        m_mounted = true;
        return true;
    }
    QString Path() const { return m_mountPoint; }
    // Read-only from now on, or writable again.
    bool Remount(bool readOnly, QString* reason = nullptr)
    {
        return Run(Tool("mount"), {"-o", readOnly ? "remount,ro" : "remount,rw", m_mountPoint}, reason);
    }
    // Unmounted and mounted again, as a USB stick plugged in again: what the daemon kept only in its
    // cache is gone. For "ntfs" and "exfat-fuse", which read a loop device, so that umount waits until
    // the daemon has written everything.
    bool MountAgain(QString& reason)
    {
        if (!m_mounted || m_loop.isEmpty()) {
            reason = "mounting again is for the ntfs and exfat-fuse images";
            return false;
        }
        if (!Run(Tool("umount"), {m_mountPoint}, &reason))
            return false;
        m_mounted = false;
        return MountFuse(reason);
    }
    ~MountedImage()
    {
        if (m_mounted && !Run(Tool("umount"), {m_mountPoint}))
            Run(Tool("umount"), {"-l", m_mountPoint});
        if (!m_loop.isEmpty())
            Run(Tool("losetup"), {"-d", m_loop});
    }

  private:
    bool MountFuse(QString& reason)
    {
        const bool fat = m_kind.startsWith("fat");
        const QString daemon = Tool(fat                      ? "fusefat"
                                    : m_kind == "exfat-fuse" ? "mount.exfat-fuse"
                                                             : "ntfs-3g");
        if (daemon.isEmpty()) {
            reason = fat                      ? "fusefat is not installed (package fusefat)"
                     : m_kind == "exfat-fuse" ? "mount.exfat-fuse is not installed (package exfat-fuse)"
                                              : "ntfs-3g is not installed (package ntfs-3g)";
            return false;
        }
        if (fat) {
            const QString zone = m_kind == "fat-fuse-berlin" ? "Europe/Berlin" : "UTC";
            if (!Run(daemon, {"-o", "rw+", m_image, m_mountPoint}, &reason, nullptr, zone))
                return false;
        } else {
            QByteArray device;
            if (m_loop.isEmpty()) {
                if (!Run(Tool("losetup"), {"-f", "--show", m_image}, &reason, &device))
                    return false;
                m_loop = QString::fromLocal8Bit(device).trimmed();
            }
            if (!Run(daemon, {m_loop, m_mountPoint}, &reason))
                return false;
        }
        m_mounted = true;
        return true;
    }

    QTemporaryDir m_dir;
    QString m_kind;
    QString m_image;
    QString m_loop; // the block device that ntfs-3g or exfat-fuse reads
    QString m_mountPoint;
    bool m_mounted = false;
};
