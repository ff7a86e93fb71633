#include "PlatformTexts.h"

QString FileManagerName()
{
    return QStringLiteral("Dateimanager");
}

// An open file does not stop a change here; the reasons tell what did.
QString ChangeFailureAdvice(int failed)
{
    return failed == 1 ? QStringLiteral("Der Grund steht unter „Details“.")
                       : QStringLiteral("Die Gründe für jeden Eintrag stehen unter „Details“.");
}
