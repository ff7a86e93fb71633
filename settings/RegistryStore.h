#pragma once
// The platform's store behind the settings functions: one 32-bit value per key and name.

#include <QString>

// False when the key, the value or a value of the right type is missing.
bool ReadDword(const QString& Key, const QString& Name, int& Value);
// A refused write is reported on stderr and otherwise ignored.
void WriteDword(const QString& Key, const QString& Name, int Value);
