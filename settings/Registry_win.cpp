/*
 * Reads and writes single 32-bit settings in the current user's registry. Each call opens its key
 * with just the right it needs and closes it again, so no handle outlives a call. A failed read
 * leaves the caller's variable untouched, while a failed write ends in one line on stderr.
 */
#include "settings/RegistryStore.h"

#include <cstdio>
#include <string>
#include <windows.h>

// The settings live in the current user's registry under the keys as given ("Software\Telvar\Kronel\...").
// Integers and booleans are REG_DWORD; a value of another type reads as the caller's default.

namespace {

std::wstring Wide(const QString& Text)
{
    return Text.toStdWString();
}

} // namespace

bool ReadDword(const QString& Key, const QString& Name, int& Value)
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, Wide(Key).c_str(), 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return false;
    DWORD type = REG_NONE;
    DWORD data = 0;
    // Holds the room in data on the way in and the stored size on the way out; a longer value
    // makes the query fail instead of overrunning data.
    DWORD size = sizeof data;
    const LSTATUS status =
        RegQueryValueExW(key, Wide(Name).c_str(), nullptr, &type, reinterpret_cast<BYTE*>(&data), &size);
    RegCloseKey(key);
    if (status != ERROR_SUCCESS || type != REG_DWORD || size != sizeof data)
        return false;
    // Keeps the bit pattern: a stored 4294967295 reads as -1, and WriteDword turns -1 back into
    // it.
    Value = static_cast<int>(data);
    return true;
}

void WriteDword(const QString& Key, const QString& Name, int Value)
{
    HKEY key = nullptr;
    // Opens the key if it exists and otherwise creates it with any missing parents, so a first
    // write needs no preparation.
    LSTATUS status = RegCreateKeyExW(HKEY_CURRENT_USER, Wide(Key).c_str(), 0, nullptr,
                                     REG_OPTION_NON_VOLATILE, KEY_SET_VALUE, nullptr, &key, nullptr);
    if (status == ERROR_SUCCESS) {
        const DWORD data = static_cast<DWORD>(Value);
        status = RegSetValueExW(key, Wide(Name).c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&data),
                                sizeof data);
        RegCloseKey(key);
    }
    // Holds the failure of either step: creating the key or setting the value.
    if (status != ERROR_SUCCESS) {
        const QByteArray line = QStringLiteral("Kronel: Einstellung %1 konnte nicht in HKEY_CURRENT_USER\\%2 "
                                               "gespeichert werden.\n")
                                    .arg(Name, Key)
                                    .toLocal8Bit();
        std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
    }
}
