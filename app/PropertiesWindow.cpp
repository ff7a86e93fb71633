/*
 * Shows one entry's properties in a modeless dialog, a label per row. showFor() is the way in: it
 * looks among the parent's direct children for a window with the same path, creates one if there
 * is none, and has refresh() fill it before it is shown. The constructor only lays out empty
 * labels. refresh() reads the platform details and the raw stamps first and touches the labels
 * only when both reads succeed; rows that don't apply to the entry are then hidden.
 */
#include "PropertiesWindow.h"

#include "PathSpelling.h"
#include "PropertiesWindowDetails.h"
#include "filetime/FileStamps.h"
#include "filetime/NativePath.h"
#include "filetime/StampText.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLocale>
#include <QMimeDatabase>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QString sizeText(qint64 size)
{
    if (size == 1)
        return QStringLiteral("1 Byte");
    // Every size but 1 takes the plural, 0 included; the locale groups the digits.
    return QLocale().toString(size) + QStringLiteral(" Bytes");
}

} // namespace

PropertiesWindow::PropertiesWindow(const QByteArray& path, QWidget* parent) : QDialog(parent), m_path(path)
{
    setObjectName(QStringLiteral("PropertiesWindow"));
    // Closing the window deletes it, so a pointer from showFor() must not be kept beyond that.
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
    m_attributes = addRow(QStringLiteral("Attribute:"), QStringLiteral("lblEigAttribute"));
    m_lastWrite = addRow(QString::fromUtf8(Kronel::LastWriteName) + u':', QStringLiteral("lblEigGeaendert"));
    m_creation = addRow(QString::fromUtf8(Kronel::CreationName) + u':', QStringLiteral("lblEigErstellt"));
    m_lastAccess = addRow(QString::fromUtf8(Kronel::LastAccessName) + u':', QStringLiteral("lblEigLetzter"));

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
    // File names and link targets may contain "<b>" or the like; automatic detection could render
    // them as rich text.
    value->setTextFormat(Qt::PlainText);
    m_form->addRow(caption, value);
    return value;
}

void PropertiesWindow::setRowShown(QLabel* value, bool shown)
{
    // Hides the caption together with the value, which hiding the label alone would not do.
    m_form->setRowVisible(value, shown);
}

PropertiesWindow* PropertiesWindow::showFor(const QByteArray& path, QWidget* parent)
{
    PropertiesWindow* window = nullptr;
    // Without a parent there is nothing to search, so each such call opens a new window. The paths
    // are compared byte by byte: "/tmp/a" and "/tmp/a/" count as different entries.
    if (parent) {
        const auto open = parent->findChildren<PropertiesWindow*>(Qt::FindDirectChildrenOnly);
        for (PropertiesWindow* w : open)
            if (w->path() == path)
                window = w;
    }
    const bool created = !window;
    if (created)
        window = new PropertiesWindow(path, parent);
    // A new window whose entry can't be read is discarded before it is ever shown. One that was
    // already open comes to the front with its old contents, and the caller still gets a pointer.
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
    EntryDetails details;
    Kronel::RawStamps stamps;
    // Both reads come before the first setText(), so a failure leaves the labels as they were.
    if (!ReadEntryDetails(m_path, details) ||
        Kronel::ReadRawStamps(m_path, stamps) != Kronel::StampError::None)
        return false;

    // Name and folder split where the platform separates folders: on Windows at "\" and "/".
    QByteArray trimmed = m_path;
    // Without this, a folder path ending in a delimiter would give an empty name. "/home/a/"
    // becomes "/home/a" and splits into "/home/" and "a". The size check leaves a lone "/" as it
    // is, which gives folder "/" and an empty name.
    while (trimmed.size() > 1 && LastDelimiterIndex(trimmed) == trimmed.size() - 1)
        trimmed.chop(1);
    const qsizetype cut = LastDelimiterIndex(trimmed);
    const QString name = Kronel::PathText(cut < 0 ? trimmed : trimmed.mid(cut + 1));
    const QString folder =
        PlatformFolderPath(Kronel::PathText(cut < 0 ? QByteArray() : trimmed.left(cut + 1)));
    setWindowTitle(QStringLiteral("Eigenschaften von „%1“").arg(name));
    m_name->setText(name);
    m_folder->setText(folder);

    QMimeDatabase mimes;
    // A MIME name set by the platform layer is looked up directly; otherwise the type is
    // determined from the file, which may open it to read its content.
    const QMimeType mime = details.mimeName.isEmpty() ? mimes.mimeTypeForFile(Kronel::PathText(m_path))
                                                      : mimes.mimeTypeForName(details.mimeName);
    QString type = mime.comment();
    // With a link that can be followed, the type is the target's, so the text says so. A dangling
    // link has no target type to name.
    if (details.isLink && !details.danglingLink)
        type = QStringLiteral("Verknüpfung auf: %1").arg(type);
    m_type->setText(type);

    m_size->setText(sizeText(stamps.size));
    // Rows are shown or hidden on every refresh, since the entry may have changed its kind in the
    // meantime.
    setRowShown(m_size, !stamps.isDirectory);
    m_linkTarget->setText(Kronel::PathText(details.linkTarget) +
                          (details.danglingLink ? QStringLiteral(" (nicht vorhanden)") : QString()));
    setRowShown(m_linkTarget, details.isLink);
    m_owner->setText(details.owner);
    setRowShown(m_owner, !details.owner.isEmpty());
    m_permissions->setText(details.permissions);
    setRowShown(m_permissions, !details.permissions.isEmpty());
    m_attributes->setText(details.attributes);
    setRowShown(m_attributes, !details.attributes.isEmpty());

    const QString unknown = QStringLiteral("nicht bekannt");
    m_lastWrite->setText(stamps.lastWrite ? stampText(*stamps.lastWrite) : unknown);
    m_lastAccess->setText(stamps.lastAccess ? stampText(*stamps.lastAccess) : unknown);
    m_creation->setText(stamps.creation ? stampText(*stamps.creation)
                                        : QStringLiteral("nicht bekannt (das Dateisystem liefert keine "
                                                         "Erstellzeit)"));
    return true;
}

QString PropertiesWindow::stampText(const Kronel::StampTime& stamp)
{
    // The program's own conversion, as the list's; the fraction always in full here.
    Kronel::LocalStamp l;
    if (!Kronel::ToLocalStamp(stamp, l))
        return QStringLiteral("nicht bekannt");
    // Nine digits with leading zeros keep the fraction's value: 5000 nanoseconds read
    // ",000005000", not ",5000".
    return Kronel::DateTimeText(l.year, l.month, l.day, l.hour, l.minute, l.second) +
           QStringLiteral(",%1").arg(l.nanoseconds, 9, 10, QLatin1Char('0'));
}
