#pragma once
// Platform layer: handing an entry or a folder to the desktop's file manager.
// ShellCommands_unix.cpp (freedesktop D-Bus, xdg-open) and ShellCommands_win.cpp (shell32, Explorer).

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <functional>

// Asks the file manager to show its own properties dialog for path (native bytes, absolute).
// False when the request can't go out at all. Never waits: should there be no file manager to
// take it, or one unable to take it after all (registered but not startable, or without that
// method), notUnderstood runs later, from the event loop.
bool ShowFileProperties(const QByteArray& path, std::function<void()> notUnderstood = {});

// The file URI of a native path. Names that are not valid UTF-8 keep their exact bytes,
// percent-encoded.
QUrl FileUrlOfPath(const QByteArray& path);

// Why opening a folder failed, for the error box: the command as a user would type it and the
// reason in German.
struct ShellCommandError
{
    QString command;
    QString reason;
};

// What hands a folder's URL to the file manager in place of the desktop's own launcher.
using FolderOpener = std::function<bool(const QUrl& folderUrl)>;

// Opens folder in the file manager with the desktop's default handler for folders, or with
// opener where one is given. The path travels as one argument; no shell ever sees it.
bool OpenFolderInFileManager(const QString& folder, ShellCommandError* error = nullptr,
                             const FolderOpener& opener = {});
