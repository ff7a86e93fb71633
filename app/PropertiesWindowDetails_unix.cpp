#include "PropertiesWindow.h"
#include "PropertiesWindowDetails.h"
#include "filetime/NativePath.h"

#include <QFileInfo>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString nameAndNumber(const QString& name, unsigned id)
{
    if (name.isEmpty())
        return QString::number(id);
    return QStringLiteral("%1 (%2)").arg(name).arg(id);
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
    // QFileInfo follows the link and names nobody for a dangling one, nor for a name Qt can't
    // spell: their owner shows as numbers.
    QFileInfo info;
    if (!out.danglingLink)
        info = QFileInfo(Kronel::PathText(path));
    out.owner = QStringLiteral("%1, Gruppe %2")
                    .arg(nameAndNumber(info.owner(), st.st_uid), nameAndNumber(info.group(), st.st_gid));
    out.permissions = PropertiesWindow::permissionText(st.st_mode);
    return true;
}
