#include "filetime/LocalTime.h"

#include <limits>
#include <windows.h>

namespace Kronel {

namespace {

constexpr qint64 EpochOffsetSeconds = 11'644'473'600LL;
constexpr qint64 TicksPerSecond = 10'000'000;

bool ToSystemTime(qint64 unixSeconds, ::SYSTEMTIME& st)
{
    // Checked before the product: a stamp far outside what a file time holds would overflow it.
    if (unixSeconds < -EpochOffsetSeconds ||
        unixSeconds > std::numeric_limits<qint64>::max() / TicksPerSecond - EpochOffsetSeconds)
        return false;
    const qint64 ticks = (unixSeconds + EpochOffsetSeconds) * TicksPerSecond;
    ULARGE_INTEGER u;
    u.QuadPart = quint64(ticks);
    ::FILETIME ft{u.LowPart, u.HighPart};
    return FileTimeToSystemTime(&ft, &st);
}

bool FromSystemTime(const ::SYSTEMTIME& st, qint64& unixSeconds)
{
    ::FILETIME ft;
    if (!SystemTimeToFileTime(&st, &ft))
        return false;
    ULARGE_INTEGER u{ft.dwLowDateTime, ft.dwHighDateTime};
    unixSeconds = qint64(u.QuadPart / TicksPerSecond) - EpochOffsetSeconds;
    return true;
}

using DynamicZoneFn = DWORD(WINAPI*)(PDYNAMIC_TIME_ZONE_INFORMATION);
using ToLocalExFn = BOOL(WINAPI*)(const DYNAMIC_TIME_ZONE_INFORMATION*, const ::SYSTEMTIME*, ::SYSTEMTIME*);

// Windows has both since 7; Wine 8 lacks the second, and a program that imports it does not start.
struct ZoneFunctions
{
    DynamicZoneFn dynamicZone = nullptr;
    ToLocalExFn toLocalEx = nullptr;
};

// Through void(*)(), the one function type that casts to any other without a warning.
template <class Fn> Fn Lookup(HMODULE module, const char* name)
{
    return reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

const ZoneFunctions& Functions()
{
    static const ZoneFunctions functions = [] {
        ZoneFunctions f;
        if (const HMODULE kernel = GetModuleHandleW(L"kernel32.dll")) {
            f.dynamicZone = Lookup<DynamicZoneFn>(kernel, "GetDynamicTimeZoneInformation");
            f.toLocalEx = Lookup<ToLocalExFn>(kernel, "SystemTimeToTzSpecificLocalTimeEx");
        }
        return f;
    }();
    return functions;
}

bool ToLocal(const ::SYSTEMTIME& utc, ::SYSTEMTIME& local)
{
    const ZoneFunctions& f = Functions();
    if (f.dynamicZone && f.toLocalEx) {
        DYNAMIC_TIME_ZONE_INFORMATION zone;
        if (f.dynamicZone(&zone) == TIME_ZONE_ID_INVALID)
            return false;
        return f.toLocalEx(&zone, &utc, &local);
    }
    // The zone in force now, with its daylight-saving rule applied to the converted date.
    return SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local);
}

} // namespace

// The dynamic zone information carries the rules of every year, unlike FileTimeToLocalFileTime,
// which applies today's offset to every date.
bool LocalOffsetAt(qint64 utcSeconds, int& offsetSeconds)
{
    ::SYSTEMTIME utc, local;
    if (!ToSystemTime(utcSeconds, utc) || !ToLocal(utc, local))
        return false;
    qint64 localSeconds = 0;
    if (!FromSystemTime(local, localSeconds))
        return false;
    offsetSeconds = int(localSeconds - utcSeconds);
    return true;
}

} // namespace Kronel
