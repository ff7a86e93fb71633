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

inline bool Run(const QString& program, const QStringList& args, QString* error = nullptr)
{
    QProcess p;
    p.start(program, args);
    const bool ok = p.waitForFinished(60'000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    if (!ok && error)
        *error = program + ": " + QString::fromLocal8Bit(p.readAllStandardError()).trimmed();
    return ok;
}

// A file system image made and mounted for one test, unmounted whichever way the test ends.
class MountedImage
{
  public:
    // kind "ntfs" (mkntfs + ntfs-3g), "ext4" (mkfs.ext4 + loop mount), "ext4-128" (the same with 128-byte
    // inodes, which keep whole seconds only) or "tmpfs".
    bool Mount(const QString& kind, QString& reason)
    {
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
        if (kind == "ntfs") {
            const QString mkntfs = Tool("mkntfs"), ntfs3g = Tool("ntfs-3g");
            if (mkntfs.isEmpty() || ntfs3g.isEmpty()) {
                reason = "mkntfs or ntfs-3g is not installed (package ntfs-3g)";
                return false;
            }
            if (!QFile::exists("/dev/fuse")) {
                reason = "/dev/fuse is missing: FUSE is not available here";
                return false;
            }
            if (!Run(mkntfs, {"-F", "-Q", "-q", image}, &reason) ||
                !Run(ntfs3g, {image, m_mountPoint}, &reason))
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
    ~MountedImage()
    {
        if (m_mounted && !Run(Tool("umount"), {m_mountPoint}))
            Run(Tool("umount"), {"-l", m_mountPoint});
    }

  private:
    QTemporaryDir m_dir;
    QString m_mountPoint;
    bool m_mounted = false;
};
