#include "PathSpelling.h"
#include "filelist/FolderScan.h"

#include <QDir>

QString StartFolder()
{
    return WithTrailingDelimiter(QDir::homePath());
}

// Only "/" separates; a colon or backslash is part of a Linux name.
QString FileNamePart(const QString& parameter)
{
    return parameter.mid(parameter.lastIndexOf(QLatin1Char('/')) + 1);
}

// A relative path counts from the working folder, also a bare name.
QString FolderPart(const QString& parameter)
{
    const QString absolute =
        QDir::isAbsolutePath(parameter) ? parameter : QDir::currentPath() + QLatin1Char('/') + parameter;
    return WithTrailingDelimiter(QDir::cleanPath(absolute.left(absolute.lastIndexOf(QLatin1Char('/')) + 1)));
}

QString WithTrailingDelimiter(const QString& path)
{
    if (path.isEmpty() || path.endsWith(QLatin1Char('/')))
        return path;
    return path + QLatin1Char('/');
}

QString PlatformFolderPath(const QString& path)
{
    return path;
}

QByteArray WithTrailingDelimiter(const QByteArray& path)
{
    if (path.isEmpty() || path.endsWith('/'))
        return path;
    return path + '/';
}

QByteArray PlatformFolderPath(const QByteArray& path)
{
    return path;
}

qsizetype LastDelimiterIndex(const QByteArray& path)
{
    return path.lastIndexOf('/');
}

bool IsExistingFolder(const QByteArray& path)
{
    return Kronel::IsFolder(path);
}
