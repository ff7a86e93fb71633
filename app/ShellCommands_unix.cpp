#include "ShellCommands.h"

#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QStringList>

namespace {

const QString FileManagerService = QStringLiteral("org.freedesktop.FileManager1");
const QString FileManagerPath = QStringLiteral("/org/freedesktop/FileManager1");
const QString FileManagerInterface = QStringLiteral("org.freedesktop.FileManager1");

// The bus daemon answers at once; the bound only matters for a daemon that hangs.
constexpr int BusQueryTimeoutMs = 2000;

FolderOpener& folderOpener()
{
    static FolderOpener opener;
    return opener;
}

QVariant busQuery(const QDBusConnection& bus, const QString& method, const QVariantList& args)
{
    QDBusMessage m = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
                                                    QStringLiteral("/org/freedesktop/DBus"),
                                                    QStringLiteral("org.freedesktop.DBus"), method);
    m.setArguments(args);
    const QDBusMessage reply = bus.call(m, QDBus::Block, BusQueryTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    return reply.arguments().constFirst();
}

// Running now, or started by the bus on the first call.
bool fileManagerOnBus(const QDBusConnection& bus)
{
    if (busQuery(bus, QStringLiteral("NameHasOwner"), {FileManagerService}).toBool())
        return true;
    return busQuery(bus, QStringLiteral("ListActivatableNames"), {})
        .toStringList()
        .contains(FileManagerService);
}

} // namespace

QUrl FileUrlOfPath(const QByteArray& path)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString name = utf8.decode(path);
    if (!utf8.hasError())
        return QUrl::fromLocalFile(name);
    // Decoding would turn the odd bytes into U+FFFD and name a different file.
    return QUrl::fromEncoded("file://" + path.toPercentEncoding("/"), QUrl::StrictMode);
}

bool ShowFileProperties(const QByteArray& path, std::function<void()> notUnderstood)
{
    if (path.isEmpty())
        return false;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !fileManagerOnBus(bus))
        return false;

    QDBusMessage call = QDBusMessage::createMethodCall(
        FileManagerService, FileManagerPath, FileManagerInterface, QStringLiteral("ShowItemProperties"));
    call << QStringList{FileUrlOfPath(path).toString(QUrl::FullyEncoded)} << QString();
    // The dialog is the file manager's; its reply is never waited for.
    const QDBusPendingCall pending = bus.asyncCall(call);
    if (pending.isFinished() && pending.isError())
        return false;
    if (notUnderstood) {
        auto* watcher = new QDBusPendingCallWatcher(pending);
        QObject::connect(
            watcher, &QDBusPendingCallWatcher::finished, watcher,
            [notUnderstood = std::move(notUnderstood)](QDBusPendingCallWatcher* w) {
                w->deleteLater();
                if (!w->isError())
                    return;
                // A slow or busy file manager is no reason for a second dialog.
                switch (w->error().type()) {
                case QDBusError::ServiceUnknown:
                case QDBusError::UnknownObject:
                case QDBusError::UnknownInterface:
                case QDBusError::UnknownMethod:
                case QDBusError::NotSupported:
                    notUnderstood();
                    break;
                default:
                    if (w->error().name().startsWith(QLatin1String("org.freedesktop.DBus.Error.Spawn.")))
                        notUnderstood();
                    break;
                }
            });
    }
    return true;
}

bool OpenFolderInFileManager(const QString& folder, ShellCommandError* error)
{
    const QUrl url = QUrl::fromLocalFile(folder);
    const bool started = folderOpener() ? folderOpener()(url) : QDesktopServices::openUrl(url);
    if (!started && error) {
        error->command = QStringLiteral("xdg-open ") + folder;
        if (QStandardPaths::findExecutable(QStringLiteral("xdg-open")).isEmpty())
            error->reason = QStringLiteral("Das Programm „xdg-open“ wurde nicht gefunden. "
                                           "Bitte installieren Sie das Paket „xdg-utils“.");
        else
            error->reason = QStringLiteral("Die Arbeitsumgebung hat kein Programm zum Öffnen von "
                                           "Ordnern gestartet.");
    }
    return started;
}

void setFolderOpener(FolderOpener opener)
{
    folderOpener() = std::move(opener);
}
