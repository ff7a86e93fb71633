/*
 * Makes sure the history folder exists: mkpath also succeeds when it already does, and error
 * changes only on failure.
 */
#include "journal/HistoryFolder.h"

#include <QDir>

namespace Kronel {

bool MakeHistoryFolder(const QString& folder, QString& error)
{
    if (QDir().mkpath(folder))
        return true;
    error =
        QStringLiteral("Der Ordner „%1“ kann nicht angelegt werden.").arg(QDir::toNativeSeparators(folder));
    return false;
}

} // namespace Kronel
