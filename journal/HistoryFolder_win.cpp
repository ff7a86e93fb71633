#include "journal/HistoryFolder.h"

#include <QDir>

// clang-format off
#include <windows.h>
#include <shlobj.h>
// clang-format on

namespace Kronel {

QString HistoryFolder()
{
    // %LOCALAPPDATA% first, as XDG_STATE_HOME on Linux: a process can point it elsewhere for itself
    // and its children. Only an absolute one counts.
    QString base = QDir::fromNativeSeparators(qEnvironmentVariable("LOCALAPPDATA"));
    if (base.isEmpty() || !QDir::isAbsolutePath(base)) {
        base.clear();
        PWSTR known = nullptr;
        if (SHGetKnownFolderPath(FOLDERID_LocalAppData, KF_FLAG_DEFAULT, nullptr, &known) == S_OK)
            base = QDir::fromNativeSeparators(QString::fromWCharArray(known));
        CoTaskMemFree(known);
    }
    if (base.isEmpty())
        base = QDir::homePath() + QStringLiteral("/AppData/Local");
    return QDir::cleanPath(base + QStringLiteral("/Telvar/Kronel/Verlauf"));
}

} // namespace Kronel
