#include "VersionData.h"
#include "settings/VersionResource.h"

namespace Kronel {

// Linux programs carry no version resource, so the build compiles the one it makes for Windows in here.
std::optional<VersionResource> LoadProgramVersionResource()
{
    using namespace VersionData;
    VersionResource resource;
    resource.FileVersionMS = quint32(FileVersion[0]) << 16 | FileVersion[1];
    resource.FileVersionLS = quint32(FileVersion[2]) << 16 | FileVersion[3];
    resource.Translations = {{Language, CodePage}};
    VersionStringTable table;
    table.Name = QString::fromUtf16(StringTableName);
    for (const StringEntry& entry : Strings)
        table.Entries.append({QString::fromUtf16(entry.Key), QString::fromUtf16(entry.Value)});
    resource.StringTables = {table};
    return resource;
}

} // namespace Kronel
