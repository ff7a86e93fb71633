#include "PathSpelling.h"

#include <QDir>
#include <sys/stat.h>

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

// On the bytes: a name that is not valid UTF-8 would not survive a QString.
bool IsExistingFolder(const QByteArray& path)
{
    struct stat st;
    return !path.isEmpty() && ::stat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode);
}
