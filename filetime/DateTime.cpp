/*
 * Converts between date-time doubles, calendar fields, Unix times and file times, with a
 * millisecond count as the common ground. Doubles are turned into that count by RoundedMs, and
 * floor division then separates day from time of day, also for negative counts. The file time
 * conversions add the zone offset lookup and shift between the 1601, 1970 and 1899 day origins.
 * Failures come back as false, or as zeros from the functions that build or split parts.
 */
#include "filetime/DateTime.h"

#include "filetime/DayMillis.h"
#include "filetime/LocalTime.h"

#include <cmath>
#include <limits>

namespace Kronel {

namespace {

// Signed copies, because multiplying or dividing a negative qint64 by the quint64 originals would
// convert it to unsigned.
constexpr qint64 TicksPerMs = qint64(TicksPerMillisecond);
constexpr qint64 TicksPerSec = qint64(TicksPerSecond);

// Continuous milliseconds of a finite value with |value| small enough for 64 bits.
qint64 RoundedMs(TDateTime value)
{
    // The fraction counts forward from midnight even when the day is negative: -1.25 gives
    // -86,400,000 + 21,600,000 = -64,800,000, which is 06:00 on 1899-12-29. A fraction that rounds
    // up to a full day carries into the next day.
    const double day = std::trunc(value);
    const double frac = std::fabs(value - day);
    return qint64(day) * MsPerDay + qint64(frac * double(MsPerDay) + 0.5);
}

} // namespace

bool DateTimeToMs(TDateTime value, qint64& ms)
{
    // Coarse limits that keep the cast in RoundedMs in range. The exact check follows on the
    // rounded day, since a value just before midnight on the last day can round past it.
    if (!std::isfinite(value) || value <= -693594.0 || value >= 2958467.0)
        return false;
    const qint64 result = RoundedMs(value);
    const qint64 day = FloorDiv(result, MsPerDay);
    if (day < FirstDay || day > LastDay)
        return false;
    ms = result;
    return true;
}

TDateTime MsToDateTime(qint64 ms)
{
    // Floor division keeps the time part non-negative: -64,800,000 splits into day -1 and 0.25,
    // which combine to -1.25.
    return CombineDateTime(TDateTime(FloorDiv(ms, MsPerDay)),
                           TDateTime(FloorMod(ms, MsPerDay)) / TDateTime(MsPerDay));
}

bool UnixToFileTime(qint64 seconds, quint32 nanoseconds, FILETIME& out)
{
    if (nanoseconds >= 1'000'000'000u)
        return false;
    // One whole second is held back, so that the ticks of the nanoseconds still fit a signed
    // 64-bit count.
    constexpr qint64 maxSeconds = std::numeric_limits<qint64>::max() / TicksPerSec - UnixEpochOffsetSeconds;
    if (seconds < -UnixEpochOffsetSeconds || seconds >= maxSeconds)
        return false;
    out.ticks = quint64((seconds + UnixEpochOffsetSeconds) * TicksPerSec + nanoseconds / 100);
    return true;
}

void FileTimeToUnix(FILETIME ft, qint64& seconds, quint32& nanoseconds)
{
    seconds = qint64(ft.ticks / TicksPerSecond) - UnixEpochOffsetSeconds;
    // The remainder is below 10,000,000 ticks, so the product stays below one second and fits 32
    // bits.
    nanoseconds = quint32(ft.ticks % TicksPerSecond) * 100;
}

bool IsLeapYear(int year)
{
    return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

int MonthLength(int year, int month)
{
    static constexpr int lengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12)
        return 0;
    return month == 2 && IsLeapYear(year) ? 29 : lengths[month - 1];
}

TDateTime DateFromParts(int year, int month, int day)
{
    // An invalid date gives 0, the same value as 1899-12-30.
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > MonthLength(year, month))
        return 0;
    return TDateTime(DaysFromCivil(year, month, day) + DayNumberOf1970);
}

TDateTime TimeFromParts(int hour, int minute, int second, int millisecond)
{
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 || millisecond < 0 ||
        millisecond > 999)
        return 0;
    return TDateTime(qint64(hour) * 3'600'000 + minute * 60'000 + second * 1'000 + millisecond) /
           TDateTime(MsPerDay);
}

TDateTime CombineDateTime(TDateTime datePart, TDateTime timePart)
{
    const TDateTime day = std::trunc(datePart);
    const TDateTime time = std::fabs(timePart - std::trunc(timePart));
    // Before day 0 the time is subtracted, because the fraction's size carries the time of day:
    // day -1 at 06:00 is -1.25, not -0.75.
    return datePart >= 0 ? day + time : day - time;
}

// The day is taken from the value rounded to the millisecond on the continuous timeline, so that
// a value a fraction of a millisecond before midnight belongs to the next day also before
// 1899-12-30 (truncating after nudging away from zero would land two days early there).
void SplitDate(TDateTime value, int& year, int& month, int& day)
{
    // Written as a negation so that NaN lands here too. Year 0 tells DateTimeToFields that there
    // is no date.
    if (!(value > -693594.0)) {
        year = month = day = 0;
        return;
    }
    if (value > 2958465.99999999)
        value = 2958465.99999999;
    qint64 dayNumber = FloorDiv(RoundedMs(value), MsPerDay);
    if (dayNumber > LastDay)
        dayNumber = LastDay;
    qint64 y = 0;
    CivilFromDays(dayNumber - DayNumberOf1970, y, month, day);
    year = int(y);
}

void SplitTime(TDateTime value, int& hour, int& minute, int& second, int& millisecond)
{
    if (!std::isfinite(value)) {
        hour = minute = second = millisecond = 0;
        return;
    }
    value = qBound(-1e11, value, 1e11); // keeps the millisecond count within 64 bits
    // Uses the same rounding as SplitDate, so a time that rounds up to midnight reads 00:00 on the
    // following day.
    qint64 ms = FloorMod(RoundedMs(value), MsPerDay);
    hour = int(ms / 3'600'000);
    ms %= 3'600'000;
    minute = int(ms / 60'000);
    ms %= 60'000;
    second = int(ms / 1'000);
    millisecond = int(ms % 1'000);
}

TDateTime FieldsToDateTime(const SYSTEMTIME& fields)
{
    return CombineDateTime(DateFromParts(fields.wYear, fields.wMonth, fields.wDay),
                           TimeFromParts(fields.wHour, fields.wMinute, fields.wSecond, fields.wMilliseconds));
}

SYSTEMTIME DateTimeToFields(TDateTime value)
{
    int y, mo, d, h, mi, s, ms;
    SplitDate(value, y, mo, d);
    SplitTime(value, h, mi, s, ms);
    SYSTEMTIME st;
    st.wYear = quint16(y);
    st.wMonth = quint16(mo);
    st.wDay = quint16(d);
    // Without a date the weekday stays 0. FloorMod keeps it within 0..6 before 1970: 1969-12-27 is
    // day -5, and -1 becomes 6, Saturday.
    if (y != 0)
        st.wDayOfWeek = quint16(FloorMod(DaysFromCivil(y, mo, d) + 4, 7)); // 1970-01-01 was a Thursday
    st.wHour = quint16(h);
    st.wMinute = quint16(mi);
    st.wSecond = quint16(s);
    st.wMilliseconds = quint16(ms);
    return st;
}

bool FileTimeToLocalDateTime(FILETIME ft, TDateTime& value)
{
    if (ft.ticks > quint64(std::numeric_limits<qint64>::max()))
        return false;
    const qint64 ticks = qint64(ft.ticks);
    const qint64 utcSeconds = ticks / TicksPerSec - UnixEpochOffsetSeconds;
    int offset = 0;
    if (!LocalOffsetAt(utcSeconds, offset))
        return false;
    // Ticks below the millisecond are dropped, not rounded.
    const qint64 localMs =
        ticks / TicksPerMs + (qint64(offset) - UnixEpochOffsetSeconds) * 1000 + DayNumberOf1970 * MsPerDay;
    // Tick 0 at offset 0 gives -9,435,312,000,000 ms, which is day -109205, 1601-01-01.
    const qint64 day = FloorDiv(localMs, MsPerDay);
    if (day < FirstDay || day > LastDay)
        return false;
    value = MsToDateTime(localMs);
    return true;
}

bool LocalDateTimeToFileTime(TDateTime value, FILETIME& ft)
{
    qint64 ms = 0;
    // The lower limit is the local date, in every zone; the instant must also have a file time.
    if (!DateTimeToMs(value, ms) || FloorDiv(ms, MsPerDay) < DayNumberOf1601)
        return false;
    const qint64 localMs1970 = ms - DayNumberOf1970 * MsPerDay;
    qint64 utcSeconds = 0;
    // Only whole seconds go through the zone lookup; the milliseconds are added back below.
    // Flooring keeps them positive: -1 ms is second -1 plus 999 ms.
    if (!LocalToUtc(FloorDiv(localMs1970, 1000), utcSeconds))
        return false;
    const qint64 seconds1601 = utcSeconds + UnixEpochOffsetSeconds;
    // Early on 1601-01-01 in a zone ahead of UTC the instant falls before tick 0, and the cast to
    // unsigned would wrap.
    if (seconds1601 < 0)
        return false;
    ft.ticks = quint64(seconds1601 * TicksPerSec + FloorMod(localMs1970, 1000) * TicksPerMs);
    return true;
}

} // namespace Kronel
