#include "ShellCommands.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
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

bool ShowFileProperties(const QByteArray& path)
{
    if (path.isEmpty())
        return false;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !fileManagerOnBus(bus))
        return false;

    QDBusMessage call = QDBusMessage::createMethodCall(
        FileManagerService, FileManagerPath, FileManagerInterface, QStringLiteral("ShowItemProperties"));
    call << QStringList{FileUrlOfPath(path).toString(QUrl::FullyEncoded)} << QString();
    // The dialog is the file manager's; its reply is of no interest and is never waited for.
    const QDBusPendingCall pending = bus.asyncCall(call);
    return !(pending.isFinished() && pending.isError());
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
