#include "PathSpelling.h"
#include "filelist/FolderScan.h"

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

QString FileNamePart(const QString& parameter)
{
    return parameter.mid(LastDelimiter(parameter) + 1);
}

// A relative folder part counts from the working folder; the list and its path label show it absolute.
QString FolderPart(const QString& parameter)
{
    const QString folder = parameter.left(LastDelimiter(parameter) + 1);
    if (folder.isEmpty())
        return folder;
    const QString withDelimiter = folder.endsWith(u'\\') || folder.endsWith(u'/') ? folder : folder + u'\\';
    return WithTrailingDelimiter(QDir::toNativeSeparators(QFileInfo(withDelimiter).absoluteFilePath()));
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
