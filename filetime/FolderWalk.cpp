#include "filetime/FolderWalk.h"

namespace Kronel {

QByteArray RelativeToFolder(const QByteArray& path, const QByteArray& folder)
{
    if (folder.isEmpty())
        return path;
    const bool hasSeparator = folder.endsWith('/') || folder.endsWith('\\');
    const qsizetype cut = folder.size() + (hasSeparator ? 0 : 1);
    if (path.size() <= cut || !path.startsWith(folder))
        return path;
    if (!hasSeparator && path.at(folder.size()) != '/' && path.at(folder.size()) != '\\')
        return path;
    return path.mid(cut);
}

QString FailureLine(const ChangeFailure& failure, const QByteArray& folder)
{
    return QString::fromUtf8(RelativeToFolder(failure.path, folder)) + QStringLiteral(": ") +
           StampErrorText(failure.reason);
}

} // namespace Kronel
