#include "filetime/TimestampWriter.h"

#include "filetime/DayMillis.h"
#include "filetime/FileStamps.h"

#include <limits>

namespace Kronel {

namespace {

bool YearFits(qint64 year)
{
    return year >= 1 && year <= 9999;
}

// Moves a value by an exact duration on the continuous timeline, so that steps across
// 1899-12-30 land on the right day and time.
bool AddMilliseconds(TDateTime& t, int n, qint64 unit)
{
    qint64 ms = 0;
    if (!DateTimeToMs(t, ms))
        return false;
    ms += qint64(n) * unit;
    const qint64 day = FloorDiv(ms, MsPerDay);
    if (day < FirstDay || day > LastDay)
        return false;
    t = MsToDateTime(ms);
    return true;
}

struct Shift
{
    int years = 0;
    int months = 0;
    qint64 durationMs = 0; // weeks to seconds; exact, whatever the daylight-saving state
};

FILETIME CutToMillisecond(FILETIME ft)
{
    return FILETIME{ft.ticks - ft.ticks % TicksPerMillisecond};
}

// Years and months move the local calendar date; the rest moves the instant. False when the
// source or the result has no local date within 1..9999 or no file time.
bool ShiftStamp(FILETIME& stamp, const Shift& shift)
{
    FILETIME ft = CutToMillisecond(stamp);
    TDateTime local = 0;
    if (!FileTimeToLocalDateTime(ft, local))
        return false;
    // Without a calendar step the instant stays as it is; a round trip through local time would
    // move a stamp from the repeated hour of an autumn change.
    if (shift.years != 0 || shift.months != 0) {
        if (!AddYears(local, shift.years) || !AddMonths(local, shift.months) ||
            !LocalDateTimeToFileTime(local, ft))
            return false;
    }
    const qint64 ticks = qint64(ft.ticks);
    const qint64 maxMs = (std::numeric_limits<qint64>::max() - ticks) / qint64(TicksPerMillisecond);
    const qint64 minMs = -ticks / qint64(TicksPerMillisecond);
    if (shift.durationMs > maxMs || shift.durationMs < minMs)
        return false;
    ft.ticks = quint64(ticks + shift.durationMs * qint64(TicksPerMillisecond));
    if (!FileTimeToLocalDateTime(ft, local))
        return false;
    stamp = ft;
    return true;
}

} // namespace

bool AddYears(TDateTime& t, int n)
{
    int y, mo, d, h, mi, s, ms;
    SplitDate(t, y, mo, d);
    SplitTime(t, h, mi, s, ms);
    if (y == 0)
        return false;
    const qint64 year = qint64(y) + n;
    if (!YearFits(year))
        return false;
    if (mo == 2 && d == 29 && !IsLeapYear(int(year)))
        d = 28;
    t = CombineDateTime(DateFromParts(int(year), mo, d), TimeFromParts(h, mi, s, ms));
    return true;
}

bool AddMonths(TDateTime& t, int n)
{
    int y, mo, d, h, mi, s, ms;
    SplitDate(t, y, mo, d);
    SplitTime(t, h, mi, s, ms);
    if (y == 0)
        return false;
    qint64 year = qint64(y) + n / 12;
    int month = mo + n % 12;
    if (month > 12) {
        month -= 12;
        ++year;
    } else if (month < 1) {
        month += 12;
        --year;
    }
    if (!YearFits(year))
        return false;
    d = qMin(d, MonthLength(int(year), month));
    t = CombineDateTime(DateFromParts(int(year), month, d), TimeFromParts(h, mi, s, ms));
    return true;
}

bool AddWeeks(TDateTime& t, int n)
{
    return AddMilliseconds(t, n, 7 * MsPerDay);
}

bool AddDays(TDateTime& t, int n)
{
    return AddMilliseconds(t, n, MsPerDay);
}

bool AddHours(TDateTime& t, int n)
{
    return AddMilliseconds(t, n, 3'600'000);
}

bool AddMinutes(TDateTime& t, int n)
{
    return AddMilliseconds(t, n, 60'000);
}

bool AddSeconds(TDateTime& t, int n)
{
    return AddMilliseconds(t, n, 1'000);
}

bool SetFileTimesAbsolute(const QByteArray& path, TDateTime value, bool creation, bool lastAccess,
                          bool lastWrite)
{
    FILETIME ft;
    if (!LocalDateTimeToFileTime(value, ft))
        return false;
    // The writer reads the entry's stamps itself; only the chosen slots are taken from here.
    FileStamps stamps;
    if (creation)
        stamps.creation = ft;
    if (lastAccess)
        stamps.lastAccess = ft;
    if (lastWrite)
        stamps.lastWrite = ft;
    return WriteFileStamps(path, stamps, creation, lastAccess, lastWrite);
}

bool ShiftFileTimes(const QByteArray& path, int years, int months, int weeks, int days, int hours,
                    int minutes, int seconds, bool creation, bool lastAccess, bool lastWrite)
{
    FileStamps stamps;
    if (!ReadFileStamps(path, stamps))
        return false;
    if (creation && !stamps.hasCreation)
        return false;
    Shift shift;
    shift.years = years;
    shift.months = months;
    // At most about 2^31 weeks in milliseconds: far inside 64 bits.
    shift.durationMs = qint64(weeks) * 7 * MsPerDay + qint64(days) * MsPerDay + qint64(hours) * 3'600'000 +
                       qint64(minutes) * 60'000 + qint64(seconds) * 1'000;
    // Every chosen stamp is computed before anything is written: one without a result fails the
    // whole entry.
    if (lastWrite && !ShiftStamp(stamps.lastWrite, shift))
        return false;
    if (creation && !ShiftStamp(stamps.creation, shift))
        return false;
    if (lastAccess && !ShiftStamp(stamps.lastAccess, shift))
        return false;
    return WriteFileStamps(path, stamps, creation, lastAccess, lastWrite);
}

} // namespace Kronel
