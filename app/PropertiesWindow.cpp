#include "PropertiesWindow.h"

#include "filetime/FileStamps.h"
#include "filetime/NativePath.h"

#include <QDateTime>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QLabel>
#include <QLocale>
#include <QMimeDatabase>
#include <QPushButton>
#include <QVBoxLayout>
#include <optional>

#ifndef _WIN32
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

struct Stamp
{
    qint64 seconds = 0;
    quint32 nanoseconds = 0;
};

struct EntryInfo
{
    bool isLink = false;
    bool danglingLink = false;
    bool isDirectory = false;
    bool isRegular = false;
    QString mimeName; // only for entries whose content must not be read
    qint64 size = 0;
    QString owner;
    QString group;
    quint32 mode = 0;
    QByteArray linkTarget;
    Stamp lastWrite;
    Stamp lastAccess;
    std::optional<Stamp> creation;
};

#ifndef _WIN32
QString nameAndNumber(const char* name, unsigned id)
{
    if (!name || !*name)
        return QString::number(id);
    return QStringLiteral("%1 (%2)").arg(QString::fromLocal8Bit(name)).arg(id);
}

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

Stamp fromStatx(const statx_timestamp& t)
{
    return {qint64(t.tv_sec), quint32(t.tv_nsec)};
}

// Stamps, owner and mode of what the list shows for the entry: links are followed, a dangling
// link stands for itself.
bool readEntry(const QByteArray& path, EntryInfo& info)
{
    struct stat own;
    if (::lstat(path.constData(), &own) != 0)
        return false;
    info.isLink = S_ISLNK(own.st_mode);
    if (info.isLink) {
        QByteArray target(4096, '\0');
        const ssize_t n = ::readlink(path.constData(), target.data(), size_t(target.size()));
        if (n >= 0)
            info.linkTarget = target.left(n);
    }

    const unsigned wanted = STATX_BASIC_STATS | STATX_BTIME;
    struct statx sx;
    if (::statx(AT_FDCWD, path.constData(), 0, wanted, &sx) != 0) {
        if (::statx(AT_FDCWD, path.constData(), AT_SYMLINK_NOFOLLOW, wanted, &sx) != 0)
            return false;
        info.danglingLink = info.isLink;
    }
    info.isDirectory = S_ISDIR(sx.stx_mode);
    info.isRegular = S_ISREG(sx.stx_mode);
    if (info.danglingLink)
        info.mimeName = QStringLiteral("inode/symlink");
    else if (S_ISCHR(sx.stx_mode))
        info.mimeName = QStringLiteral("inode/chardevice");
    else if (S_ISBLK(sx.stx_mode))
        info.mimeName = QStringLiteral("inode/blockdevice");
    else if (S_ISFIFO(sx.stx_mode))
        info.mimeName = QStringLiteral("inode/fifo");
    else if (S_ISSOCK(sx.stx_mode))
        info.mimeName = QStringLiteral("inode/socket");
    else if (info.isDirectory)
        info.mimeName = QStringLiteral("inode/directory");
    info.size = qint64(sx.stx_size);
    info.owner = userName(sx.stx_uid);
    info.group = groupName(sx.stx_gid);
    info.mode = sx.stx_mode;
    info.lastWrite = fromStatx(sx.stx_mtime);
    info.lastAccess = fromStatx(sx.stx_atime);
    if (sx.stx_mask & STATX_BTIME) {
        info.creation = fromStatx(sx.stx_btime);
    } else {
        // ntfs-3g and CIFS keep the creation time where only the stamp layer looks.
        Kronel::FileStamps stamps;
        if (Kronel::ReadFileStamps(path, stamps) && stamps.hasCreation) {
            Stamp s;
            Kronel::FileTimeToUnix(stamps.creation, s.seconds, s.nanoseconds);
            info.creation = s;
        }
    }
    return true;
}
#else
Stamp fromDateTime(const QDateTime& t)
{
    const qint64 ms = t.toMSecsSinceEpoch();
    const qint64 seconds = ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000);
    return {seconds, quint32(ms - seconds * 1000) * 1'000'000u};
}

bool readEntry(const QByteArray& path, EntryInfo& info)
{
    const QFileInfo fi(Kronel::PathText(path));
    if (!fi.exists() && !fi.isSymLink())
        return false;
    info.isLink = fi.isSymLink();
    info.linkTarget = fi.symLinkTarget().toUtf8();
    info.isDirectory = fi.isDir();
    info.isRegular = fi.isFile();
    if (info.isDirectory)
        info.mimeName = QStringLiteral("inode/directory");
    info.size = fi.size();
    info.owner = fi.owner();
    info.group = fi.group();
    info.mode = fi.isDir() ? 0040000u : 0100000u;
    info.lastWrite = fromDateTime(fi.lastModified());
    info.lastAccess = fromDateTime(fi.lastRead());
    if (fi.birthTime().isValid())
        info.creation = fromDateTime(fi.birthTime());
    return true;
}
#endif

QString sizeText(qint64 size)
{
    if (size == 1)
        return QStringLiteral("1 Byte");
    return QLocale().toString(size) + QStringLiteral(" Bytes");
}

} // namespace

PropertiesWindow::PropertiesWindow(const QByteArray& path, QWidget* parent) : QDialog(parent), m_path(path)
{
    setObjectName(QStringLiteral("PropertiesWindow"));
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    setSizeGripEnabled(true);
    setMinimumWidth(400);

    auto* outer = new QVBoxLayout(this);
    m_form = new QFormLayout;
    m_form->setLabelAlignment(Qt::AlignLeft);
    outer->addLayout(m_form);
    m_name = addRow(QStringLiteral("Name:"), QStringLiteral("lblEigName"));
    m_folder = addRow(QStringLiteral("Ordner:"), QStringLiteral("lblEigOrdner"));
    m_type = addRow(QStringLiteral("Typ:"), QStringLiteral("lblEigTyp"));
    m_size = addRow(QStringLiteral("Größe:"), QStringLiteral("lblEigGroesse"));
    m_linkTarget = addRow(QStringLiteral("Verknüpfungsziel:"), QStringLiteral("lblEigZiel"));
    m_owner = addRow(QStringLiteral("Besitzer:"), QStringLiteral("lblEigBesitzer"));
    m_permissions = addRow(QStringLiteral("Berechtigungen:"), QStringLiteral("lblEigRechte"));
    m_lastWrite = addRow(QStringLiteral("Änderungsdatum:"), QStringLiteral("lblEigGeaendert"));
    m_creation = addRow(QStringLiteral("Erstelldatum:"), QStringLiteral("lblEigErstellt"));
    m_lastAccess = addRow(QStringLiteral("Letzter Zugriff:"), QStringLiteral("lblEigLetzter"));

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    buttons->button(QDialogButtonBox::Close)->setText(QStringLiteral("Schließen"));
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::close);
    outer->addWidget(buttons);
}

QLabel* PropertiesWindow::addRow(const QString& caption, const QString& objectName)
{
    auto* value = new QLabel(this);
    value->setObjectName(objectName);
    value->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    value->setTextFormat(Qt::PlainText);
    m_form->addRow(caption, value);
    return value;
}

void PropertiesWindow::setRowShown(QLabel* value, bool shown)
{
    m_form->setRowVisible(value, shown);
}

PropertiesWindow* PropertiesWindow::showFor(const QByteArray& path, QWidget* parent)
{
    PropertiesWindow* window = nullptr;
    if (parent) {
        const auto open = parent->findChildren<PropertiesWindow*>(Qt::FindDirectChildrenOnly);
        for (PropertiesWindow* w : open)
            if (w->path() == path)
                window = w;
    }
    const bool created = !window;
    if (created)
        window = new PropertiesWindow(path, parent);
    if (!window->refresh() && created) {
        delete window;
        return nullptr;
    }
    window->show();
    window->raise();
    window->activateWindow();
    return window;
}

bool PropertiesWindow::refresh()
{
    EntryInfo info;
    if (!readEntry(m_path, info))
        return false;

    QByteArray trimmed = m_path;
    while (trimmed.size() > 1 && trimmed.endsWith('/'))
        trimmed.chop(1);
    const qsizetype slash = trimmed.lastIndexOf('/');
    const QString name = Kronel::PathText(slash < 0 ? trimmed : trimmed.mid(slash + 1));
    const QString folder = Kronel::PathText(slash < 0 ? QByteArray() : trimmed.left(slash + 1));
    setWindowTitle(QStringLiteral("Eigenschaften von „%1“").arg(name));
    m_name->setText(name);
    m_folder->setText(folder);

    QMimeDatabase mimes;
    const QMimeType mime = info.mimeName.isEmpty() ? mimes.mimeTypeForFile(Kronel::PathText(m_path))
                                                   : mimes.mimeTypeForName(info.mimeName);
    QString type = mime.comment();
    if (info.isLink && !info.danglingLink)
        type = QStringLiteral("Verknüpfung auf: %1").arg(type);
    m_type->setText(type);

    m_size->setText(sizeText(info.size));
    setRowShown(m_size, !info.isDirectory);
    m_linkTarget->setText(Kronel::PathText(info.linkTarget) +
                          (info.danglingLink ? QStringLiteral(" (nicht vorhanden)") : QString()));
    setRowShown(m_linkTarget, info.isLink);
    m_owner->setText(QStringLiteral("%1, Gruppe %2").arg(info.owner, info.group));
    m_permissions->setText(permissionText(info.mode));

    m_lastWrite->setText(stampText(info.lastWrite.seconds, info.lastWrite.nanoseconds));
    m_lastAccess->setText(stampText(info.lastAccess.seconds, info.lastAccess.nanoseconds));
    m_creation->setText(info.creation ? stampText(info.creation->seconds, info.creation->nanoseconds)
                                      : QStringLiteral("nicht bekannt (das Dateisystem liefert keine "
                                                       "Erstellzeit)"));
    return true;
}

QString PropertiesWindow::stampText(qint64 seconds, quint32 nanoseconds)
{
    const QDateTime local = QDateTime::fromSecsSinceEpoch(seconds, Qt::LocalTime);
    return local.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss")) + QLatin1Char(',') +
           QStringLiteral("%1").arg(nanoseconds, 9, 10, QLatin1Char('0'));
}

QString PropertiesWindow::permissionText(quint32 mode)
{
    char type = '-';
#ifndef _WIN32
    if (S_ISDIR(mode))
        type = 'd';
    else if (S_ISLNK(mode))
        type = 'l';
    else if (S_ISCHR(mode))
        type = 'c';
    else if (S_ISBLK(mode))
        type = 'b';
    else if (S_ISFIFO(mode))
        type = 'p';
    else if (S_ISSOCK(mode))
        type = 's';
#endif
    QString text(10, QLatin1Char('-'));
    text[0] = QLatin1Char(type);
    const char letters[] = "rwxrwxrwx";
    for (int i = 0; i < 9; ++i)
        if (mode & (0400u >> i))
            text[i + 1] = QLatin1Char(letters[i]);
    // setuid, setgid and sticky replace the execute letter, capital when execute is off.
    const struct
    {
        quint32 bit;
        int place;
        char on;
        char off;
    } specials[] = {{04000u, 3, 's', 'S'}, {02000u, 6, 's', 'S'}, {01000u, 9, 't', 'T'}};
    for (const auto& s : specials)
        if (mode & s.bit)
            text[s.place] = QLatin1Char(text[s.place] == QLatin1Char('x') ? s.on : s.off);
    return QStringLiteral("%1 (%2)").arg(text).arg(mode & 07777u, 4, 8, QLatin1Char('0'));
}
