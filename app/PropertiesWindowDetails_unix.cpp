#include "PropertiesWindowDetails.h"

#include "PermissionText.h"

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString nameAndNumber(const char* name, unsigned id)
{
    if (!name || !*name)
        return QString::number(id);
    return QStringLiteral("%1 (%2)").arg(QString::fromLocal8Bit(name)).arg(id);
}

// By the numbers, not QFileInfo::owner()/group(): QFileInfo follows links and names nobody for a
// dangling one, which this window shows for itself, and it takes the path as a QString, which a
// name that is no UTF-8 does not survive.
QString userName(uid_t uid)
{
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    QByteArray buffer(size > 0 ? size : 16384, '\0');
    passwd pw{};
    passwd* found = nullptr;
    getpwuid_r(uid, &pw, buffer.data(), size_t(buffer.size()), &found);
    return nameAndNumber(found ? found->pw_name : nullptr, uid);
}

QString groupName(gid_t gid)
{
    long size = sysconf(_SC_GETGR_R_SIZE_MAX);
    QByteArray buffer(size > 0 ? size : 16384, '\0');
    group gr{};
    group* found = nullptr;
    getgrgid_r(gid, &gr, buffer.data(), size_t(buffer.size()), &found);
    return nameAndNumber(found ? found->gr_name : nullptr, gid);
}

} // namespace

// Owner and mode of what the list shows for the entry: links are followed, a dangling link stands
// for itself.
bool ReadEntryDetails(const QByteArray& path, EntryDetails& out)
{
    struct stat own;
    if (::lstat(path.constData(), &own) != 0)
        return false;
    out.isLink = S_ISLNK(own.st_mode);
    if (out.isLink) {
        QByteArray target(4096, '\0');
        const ssize_t n = ::readlink(path.constData(), target.data(), size_t(target.size()));
        if (n >= 0)
            out.linkTarget = target.left(n);
    }
    struct stat st;
    if (::stat(path.constData(), &st) != 0) {
        st = own;
        out.danglingLink = out.isLink;
    }
    if (out.danglingLink)
        out.mimeName = QStringLiteral("inode/symlink");
    else if (S_ISCHR(st.st_mode))
        out.mimeName = QStringLiteral("inode/chardevice");
    else if (S_ISBLK(st.st_mode))
        out.mimeName = QStringLiteral("inode/blockdevice");
    else if (S_ISFIFO(st.st_mode))
        out.mimeName = QStringLiteral("inode/fifo");
    else if (S_ISSOCK(st.st_mode))
        out.mimeName = QStringLiteral("inode/socket");
    else if (S_ISDIR(st.st_mode))
        out.mimeName = QStringLiteral("inode/directory");
    out.owner = QStringLiteral("%1, Gruppe %2").arg(userName(st.st_uid), groupName(st.st_gid));
    out.permissions = PermissionText(st.st_mode);
    return true;
}
