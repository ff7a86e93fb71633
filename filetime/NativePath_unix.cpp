/*
 * Converts paths with Qt's own file name encoding and accepts '/' alone as separator.
 */
#include "filetime/NativePath.h"

#include <QFile>

namespace Kronel {

QByteArray NativePath(const QString& path)
{
    return QFile::encodeName(path);
}

QString PathText(const QByteArray& path)
{
    return QFile::decodeName(path);
}

bool IsPathSeparator(char c)
{
    return c == '/';
}

} // namespace Kronel
