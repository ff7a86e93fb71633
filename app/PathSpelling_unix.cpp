#include "PathSpelling.h"
#include "filelist/FolderScan.h"
#include "filetime/NativePath.h"

#include <QDir>
#include <climits>
#include <unistd.h>

QString StartFolder()
{
    return WithTrailingDelimiter(QDir::homePath());
}

QList<QByteArray> CommandLinePaths(int argc, char** argv)
{
    QList<QByteArray> paths;
    for (int i = 1; i < argc; ++i)
        paths.append(QByteArray(argv[i]));
    return paths;
}

// Only "/" separates; a colon or backslash is part of a Linux name.
QByteArray FileNamePart(const QByteArray& parameter)
{
    return parameter.mid(parameter.lastIndexOf('/') + 1);
}

// A relative path counts from the working folder, also a bare name. Cleaned as QDir::cleanPath
// does, but on the bytes: a name that is no valid text stays as it is.
QByteArray FolderPart(const QByteArray& parameter)
{
    QByteArray absolute = parameter;
    if (!absolute.startsWith('/')) {
        char buffer[PATH_MAX];
        const char* cwd = getcwd(buffer, sizeof buffer);
        absolute.prepend(cwd ? QByteArray(cwd) + '/' : Kronel::NativePath(QDir::currentPath()) + '/');
    }
    QList<QByteArray> steps;
    for (const QByteArray& step : absolute.left(absolute.lastIndexOf('/')).split('/')) {
        if (step == "..") {
            if (!steps.isEmpty())
                steps.removeLast();
        } else if (!step.isEmpty() && step != ".") {
            steps.append(step);
        }
    }
    QByteArray folder = "/";
    for (const QByteArray& step : std::as_const(steps))
        folder += step + '/';
    return folder;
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
