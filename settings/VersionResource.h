#pragma once
// The parts of a version resource that GetProgramVersion and GetVersionValue read. On Windows it comes from
// the program file; elsewhere the same data is compiled in. Split out so that the search rules can be tried
// on any resource.

#include <QList>
#include <QString>
#include <optional>
#include <utility>

namespace Kronel {

struct VersionTranslation
{
    quint16 Language = 0;
    quint16 CodePage = 0;
};

struct VersionStringTable
{
    QString Name;                               // language and code page as eight hex digits
    QList<std::pair<QString, QString>> Entries; // key and value, in resource order
};

struct VersionResource
{
    quint32 FileVersionMS = 0; // major << 16 | minor
    quint32 FileVersionLS = 0; // release << 16 | build
    QList<VersionTranslation> Translations;
    QList<VersionStringTable> StringTables;
};

// The running program's resource, read anew at every call; nothing when it has none.
std::optional<VersionResource> LoadProgramVersionResource();

QString ProgramVersionFrom(const std::optional<VersionResource>& Resource, int Parts);
QString VersionValueFrom(const std::optional<VersionResource>& Resource, const QString& Name);

} // namespace Kronel
