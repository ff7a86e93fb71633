/*
 * Carries paths as UTF-8 in both directions and accepts either slash as separator.
 */
#include "filetime/NativePath.h"

namespace Kronel {

QByteArray NativePath(const QString& path)
{
    return path.toUtf8();
}

QString PathText(const QByteArray& path)
{
    return QString::fromUtf8(path);
}

bool IsPathSeparator(char c)
{
    return c == '/' || c == '\\';
}

} // namespace Kronel
