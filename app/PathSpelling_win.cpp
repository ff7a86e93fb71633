#include "PathSpelling.h"
#include "filelist/FolderScan.h"
#include "filetime/NativePath.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace {

qsizetype LastDelimiter(const QString& path)
{
    for (qsizetype i = path.size() - 1; i >= 0; --i) {
        const QChar c = path.at(i);
        if (c == u'\\' || c == u'/' || c == u':')
            return i;
    }
    return -1;
}

QString FileNameText(const QString& parameter)
{
    return parameter.mid(LastDelimiter(parameter) + 1);
}

// A relative folder part counts from the working folder; the list and its path label show it absolute.
QString FolderText(const QString& parameter)
{
    const QString folder = parameter.left(LastDelimiter(parameter) + 1);
    if (folder.isEmpty())
        return folder;
    const QString withDelimiter = folder.endsWith(u'\\') || folder.endsWith(u'/') ? folder : folder + u'\\';
    return WithTrailingDelimiter(QDir::toNativeSeparators(QFileInfo(withDelimiter).absoluteFilePath()));
}

} // namespace

QString StartFolder()
{
    const QString program = QDir::toNativeSeparators(QCoreApplication::applicationDirPath());
    if (program.startsWith(QLatin1String("\\\\"))) {
        // \\server\share: the server and share name are the drive part.
        const qsizetype server = program.indexOf(u'\\', 2);
        const qsizetype share = server < 0 ? -1 : program.indexOf(u'\\', server + 1);
        return WithTrailingDelimiter(share < 0 ? program : program.left(share));
    }
    if (program.size() >= 2 && program.at(1) == u':')
        return program.left(2) + u'\\';
    return WithTrailingDelimiter(program);
}

// argv holds the ANSI code page's bytes; Qt's arguments come from the wide command line.
QList<QByteArray> CommandLinePaths(int, char**)
{
    QList<QByteArray> paths;
    const QStringList arguments = QCoreApplication::arguments();
    for (qsizetype i = 1; i < arguments.size(); ++i)
        paths.append(Kronel::NativePath(arguments.at(i)));
    return paths;
}

// The native bytes are UTF-8, which holds every name the wide calls can: the text does the work.
QByteArray FileNamePart(const QByteArray& parameter)
{
    return Kronel::NativePath(FileNameText(Kronel::PathText(parameter)));
}

QByteArray FolderPart(const QByteArray& parameter)
{
    return Kronel::NativePath(FolderText(Kronel::PathText(parameter)));
}

QString WithTrailingDelimiter(const QString& path)
{
    if (path.isEmpty() || path.endsWith(u'\\') || path.endsWith(u'/'))
        return path;
    return path + u'\\';
}

QString PlatformFolderPath(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

QByteArray WithTrailingDelimiter(const QByteArray& path)
{
    if (path.isEmpty() || path.endsWith('\\') || path.endsWith('/'))
        return path;
    return path + '\\';
}

// UTF-8 never has a '/' byte inside a longer sequence, so the bytes may be replaced one by one.
QByteArray PlatformFolderPath(const QByteArray& path)
{
    QByteArray native = path;
    return native.replace('/', '\\');
}

qsizetype LastDelimiterIndex(const QByteArray& path)
{
    for (qsizetype i = path.size() - 1; i >= 0; --i) {
        const char c = path.at(i);
        if (c == '\\' || c == '/')
            return i;
    }
    return -1;
}

bool IsExistingFolder(const QByteArray& path)
{
    return Kronel::IsFolder(path);
}
