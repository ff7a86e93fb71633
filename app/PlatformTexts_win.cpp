#include "PlatformTexts.h"

QString FileManagerName()
{
    return QStringLiteral("Explorer");
}

QString ChangeFailureAdvice(int)
{
    return QStringLiteral("Bitte schließen Sie alle Programme, z.B. den Explorer, die Zugriff auf die "
                          "betreffende(n) Datei(en) haben.");
}
