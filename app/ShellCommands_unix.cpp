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

// Asks the bus daemon without waiting: the answer, or an invalid value on error, goes to onReply
// from the event loop.
void busQuery(const QDBusConnection& bus, const QString& method, const QVariantList& args,
              std::function<void(const QVariant&)> onReply)
{
    QDBusMessage m = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
                                                    QStringLiteral("/org/freedesktop/DBus"),
                                                    QStringLiteral("org.freedesktop.DBus"), method);
    m.setArguments(args);
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(m, BusQueryTimeoutMs));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [onReply = std::move(onReply)](QDBusPendingCallWatcher* w) {
                         w->deleteLater();
                         const QDBusMessage reply = w->reply();
                         onReply(reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()
                                     ? reply.arguments().constFirst()
                                     : QVariant());
                     });
}

// Running now, or started by the bus on the first call; the answer comes from the event loop.
void whenFileManagerOnBus(const QDBusConnection& bus, std::function<void(bool)> then)
{
    busQuery(bus, QStringLiteral("NameHasOwner"), {FileManagerService},
             [bus, then = std::move(then)](const QVariant& owned) {
                 if (owned.toBool()) {
                     then(true);
                     return;
                 }
                 busQuery(bus, QStringLiteral("ListActivatableNames"), {}, [then](const QVariant& names) {
                     then(names.toStringList().contains(FileManagerService));
                 });
             });
}

void askForProperties(QDBusConnection bus, const QByteArray& path, const std::function<void()>& notUnderstood)
{
    QDBusMessage call = QDBusMessage::createMethodCall(
        FileManagerService, FileManagerPath, FileManagerInterface, QStringLiteral("ShowItemProperties"));
    call << QStringList{FileUrlOfPath(path).toString(QUrl::FullyEncoded)} << QString();
    // The dialog is the file manager's; its reply is never waited for.
    const QDBusPendingCall pending = bus.asyncCall(call);
    if (!notUnderstood)
        return;
    auto* watcher = new QDBusPendingCallWatcher(pending);
    QObject::connect(
        watcher, &QDBusPendingCallWatcher::finished, watcher, [notUnderstood](QDBusPendingCallWatcher* w) {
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
    if (!bus.isConnected())
        return false;
    // The window never waits on the bus: whether a file manager is there is learnt from the event
    // loop, and without one the fallback runs from there too.
    whenFileManagerOnBus(bus, [bus, path, notUnderstood = std::move(notUnderstood)](bool there) {
        if (there)
            askForProperties(bus, path, notUnderstood);
        else if (notUnderstood)
            notUnderstood();
    });
    return true;
}

bool OpenFolderInFileManager(const QString& folder, ShellCommandError* error, const FolderOpener& opener)
{
    const QUrl url = QUrl::fromLocalFile(folder);
    const bool started = opener ? opener(url) : QDesktopServices::openUrl(url);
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
