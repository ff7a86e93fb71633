#include "journal/HistoryFolder.h"

#include <QDir>

namespace Kronel {

QString HistoryFolder()
{
    // Only an absolute XDG_STATE_HOME counts; a relative one is to be ignored.
    QString base = qEnvironmentVariable("XDG_STATE_HOME");
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        base = QDir::homePath() + QStringLiteral("/.local/state");
    return QDir::cleanPath(base + QStringLiteral("/Telvar/Kronel/Verlauf"));
}

} // namespace Kronel
