#include "journal/HistoryFolder.h"

#include <QDir>

// clang-format off
#include <windows.h>
#include <shlobj.h>
// clang-format on

namespace Kronel {

QString HistoryFolder()
{
    QString base;
    PWSTR known = nullptr;
    if (SHGetKnownFolderPath(FOLDERID_LocalAppData, KF_FLAG_DEFAULT, nullptr, &known) == S_OK)
        base = QString::fromWCharArray(known);
    CoTaskMemFree(known);
    if (base.isEmpty())
        base = qEnvironmentVariable("LOCALAPPDATA");
    if (base.isEmpty())
        base = QDir::homePath() + QStringLiteral("/AppData/Local");
    return QDir::cleanPath(QDir::fromNativeSeparators(base) + QStringLiteral("/Telvar/Kronel/Verlauf"));
}

} // namespace Kronel
