#pragma once
// Platform layer: the bytes the file functions take for a path.
// NativePath_unix.cpp (the file system's own bytes) and NativePath_win.cpp (UTF-8, which holds every name
// the wide Windows calls can; the ANSI code page of QFile::encodeName does not).

#include <QByteArray>
#include <QString>

namespace Kronel {

QByteArray NativePath(const QString& path);
QString PathText(const QByteArray& path);

// Whether c separates folders in a path: '/' on Linux, where '\\' is a character of a name; both on
// Windows.
bool IsPathSeparator(char c);

} // namespace Kronel
