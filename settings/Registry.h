#pragma once
// Settings store. Keys are registry-style paths ("Software\Telvar\Kronel\Liste"); see Registry_unix.cpp
// for how they map onto the configuration file.

#include <QString>

int RegReadInteger(const QString& Key, const QString& Name, int Default);
bool RegReadBool(const QString& Key, const QString& Name, bool Default);
void RegWriteInteger(const QString& Key, const QString& Name, int Value);
void RegWriteBool(const QString& Key, const QString& Name, bool Value);

inline const QString KeyListe = QStringLiteral("Software\\Telvar\\Kronel\\Liste");
inline const QString KeyPosition = QStringLiteral("Software\\Telvar\\Kronel\\Position");
