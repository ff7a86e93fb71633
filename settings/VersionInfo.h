#pragma once
// Name, version and maker of the running program, from its version resource.

#include <QString>

QString GetProgramVersion(int Parts);
QString GetVersionValue(const QString& Name);
