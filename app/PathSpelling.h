#pragma once
// Platform layer: how the window spells folder paths and reads the command line.
// PathSpelling_unix.cpp ("/" only, the home folder) and PathSpelling_win.cpp (backslash, slash and drive
// colon; the drive root of the program's folder).

#include <QByteArray>
#include <QList>
#include <QString>

// The folder shown when the command line names none: on Linux the home folder, on Windows the drive
// part of the program's folder (C:\ or \\server\share\).
QString StartFolder();

// The paths on the command line, in the spelling of Kronel::NativePath: on Linux argv's own bytes
// (after QApplication took its options out), so that a name that is no valid text still works; on
// Windows Qt's wide command line.
QList<QByteArray> CommandLinePaths(int argc, char** argv);

// The file-name part of a command-line parameter: what follows its last path delimiter.
QByteArray FileNamePart(const QByteArray& parameter);

// The folder a command-line parameter's folder part names, with a trailing delimiter, or empty when it
// has none. Whether it exists is the caller's question.
QByteArray FolderPart(const QByteArray& parameter);

// path with the platform's trailing delimiter unless it already ends in one; empty stays empty.
QString WithTrailingDelimiter(const QString& path);

// A folder path in Qt's spelling (forward slashes) turned into the platform's.
QString PlatformFolderPath(const QString& path);

// The same on a folder's native bytes (the spelling of Kronel::NativePath), which the window keeps so
// that a name that is no valid text still works.
QByteArray WithTrailingDelimiter(const QByteArray& path);
QByteArray PlatformFolderPath(const QByteArray& path);

// Index of the last path delimiter in path, or -1.
qsizetype LastDelimiterIndex(const QByteArray& path);

// path names an existing folder; links are followed.
bool IsExistingFolder(const QByteArray& path);
