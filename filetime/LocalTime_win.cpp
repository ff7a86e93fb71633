#include "filetime/LocalTime.h"

#include <windows.h>

namespace Kronel {

namespace {

constexpr qint64 EpochOffsetSeconds = 11'644'473'600LL;
constexpr qint64 TicksPerSecond = 10'000'000;

bool ToSystemTime(qint64 unixSeconds, ::SYSTEMTIME& st)
{
    const qint64 ticks = (unixSeconds + EpochOffsetSeconds) * TicksPerSecond;
    if (ticks < 0)
        return false;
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

} // namespace

// The dynamic zone information carries the rules of every year, unlike FileTimeToLocalFileTime,
// which applies today's offset to every date.
bool LocalOffsetAt(qint64 utcSeconds, int& offsetSeconds)
{
    DYNAMIC_TIME_ZONE_INFORMATION zone;
    if (GetDynamicTimeZoneInformation(&zone) == TIME_ZONE_ID_INVALID)
        return false;
    ::SYSTEMTIME utc, local;
    if (!ToSystemTime(utcSeconds, utc) || !SystemTimeToTzSpecificLocalTimeEx(&zone, &utc, &local))
        return false;
    qint64 localSeconds = 0;
    if (!FromSystemTime(local, localSeconds))
        return false;
    offsetSeconds = int(localSeconds - utcSeconds);
    return true;
}

} // namespace Kronel
