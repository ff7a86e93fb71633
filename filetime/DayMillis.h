#pragma once
// A date-time value as a count of milliseconds on one continuous local timeline
// (0 = 1899-12-30 00:00). Used wherever values are compared, shifted or converted,
// because the double's sign-and-fraction encoding before 1899-12-30 is not continuous.

#include "filetime/DateTime.h"

namespace Kronel {

constexpr qint64 MsPerDay = 86'400'000;
constexpr qint64 FirstDay = -693593;        // 0001-01-01
constexpr qint64 LastDay = 2958465;         // 9999-12-31
constexpr qint64 DayNumberOf1970 = 25569;   // 1970-01-01
constexpr qint64 DayNumberOf1601 = -109205; // 1601-01-01, the first day a local value may have

// Rounded to the nearest millisecond. False for NaN/infinity and for values whose day lies
// outside 0001-01-01 .. 9999-12-31.
bool DateTimeToMs(TDateTime value, qint64& ms);
TDateTime MsToDateTime(qint64 ms);

inline qint64 FloorDiv(qint64 a, qint64 b)
{
    qint64 q = a / b;
    return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}
inline qint64 FloorMod(qint64 a, qint64 b)
{
    return a - FloorDiv(a, b) * b;
}

// Proleptic Gregorian calendar <-> days since 1970-01-01, via 400-year eras; any year.
inline qint64 DaysFromCivil(qint64 y, int m, int d)
{
    y -= m <= 2 ? 1 : 0;
    const qint64 era = FloorDiv(y, 400);
    const qint64 yoe = y - era * 400;
    const qint64 doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const qint64 doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

inline void CivilFromDays(qint64 z, qint64& y, int& m, int& d)
{
    z += 719468;
    const qint64 era = FloorDiv(z, 146097);
    const qint64 doe = z - era * 146097;
    const qint64 yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const qint64 doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const qint64 mp = (5 * doy + 2) / 153;
    d = int(doy - (153 * mp + 2) / 5 + 1);
    m = int(mp < 10 ? mp + 3 : mp - 9);
    y = yoe + era * 400 + (m <= 2 ? 1 : 0);
}

} // namespace Kronel
