#pragma once
// Name, version and maker of the running program, from its version resource.

#include <QString>

QString GetProgramVersion(int Parts);
QString GetVersionValue(const QString& Name);

// The program texts of the version resource, as the main window reads them once at its start.
struct TProgramTexts
{
    QString CompanyName;
    QString LegalCopyright;
    QString ProductName;
};
