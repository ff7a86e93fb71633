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

// Proleptic Gregorian calendar <-> days since 1970-01-01, via 400-year eras; any year.
qint64 DaysFromCivil(qint64 year, int month, int day);
void CivilFromDays(qint64 days, qint64& year, int& month, int& day);

inline qint64 FloorDiv(qint64 a, qint64 b)
{
    qint64 q = a / b;
    return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}
inline qint64 FloorMod(qint64 a, qint64 b)
{
    return a - FloorDiv(a, b) * b;
}

} // namespace Kronel
