/*
 * Typed settings access over the platform's ReadDword and WriteDword, where a failed read yields
 * the caller's default.
 */
#include "settings/Registry.h"

#include "settings/RegistryStore.h"

int RegReadInteger(const QString& Key, const QString& Name, int Default)
{
    int value = 0;
    return ReadDword(Key, Name, value) ? value : Default;
}

bool RegReadBool(const QString& Key, const QString& Name, bool Default)
{
    // Any nonzero number counts as true: a stored 2 reads as true, though RegWriteBool writes only
    // 1 or 0.
    int value = 0;
    return ReadDword(Key, Name, value) ? value != 0 : Default;
}

void RegWriteInteger(const QString& Key, const QString& Name, int Value)
{
    WriteDword(Key, Name, Value);
}

void RegWriteBool(const QString& Key, const QString& Name, bool Value)
{
    WriteDword(Key, Name, Value ? 1 : 0);
}
