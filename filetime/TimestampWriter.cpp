#include "filetime/TimestampWriter.h"

#include "filetime/DayMillis.h"
#include "filetime/FileStamps.h"
#include "filetime/LocalTime.h"

#include <limits>

namespace Kronel {

namespace {

// Beyond this no hour, minute or second amount can bring a value back into 1601..9999, and the
// millisecond sums stay far inside 64 bits.
constexpr qint64 YearBound = 1'000'000;

// The calendar repeats every 400 years, so any year maps onto one the int rules know.
int MonthLengthOf(qint64 year, int month)
{
    return MonthLength(int(FloorMod(year, 400)) + 400, month);
}

} // namespace

StampError ShiftFileTime(FILETIME& stamp, const ShiftAmounts& s)
{
    // Every step below moves whole milliseconds and keeps the time of day, so the ticks below the
    // millisecond go past the calendar arithmetic and come back unchanged.
    const quint64 subMillisecond = stamp.ticks % TicksPerMillisecond;
    const FILETIME source{stamp.ticks - subMillisecond};
    TDateTime local = 0;
    qint64 localMs = 0;
    if (!FileTimeToLocalDateTime(source, local) || !DateTimeToMs(local, localMs))
        return StampError::SourceUnknown;

    qint64 seconds = 0;
    quint32 nanoseconds = 0;
    FileTimeToUnix(source, seconds, nanoseconds);
    qint64 instantMs = seconds * 1000 + nanoseconds / 1'000'000;
    // Without a calendar step the instant stays as it is; a round trip through local time would
    // move a stamp from the repeated hour of an autumn change.
    if (s.years != 0 || s.months != 0 || s.weeks != 0 || s.days != 0) {
        const qint64 msOfDay = FloorMod(localMs, MsPerDay);
        qint64 year = 0;
        int month = 0, day = 0;
        CivilFromDays(FloorDiv(localMs, MsPerDay) - DayNumberOf1970, year, month, day);
        // Intermediate dates may lie outside 1..9999; only the final value counts.
        year += s.years;
        day = qMin(day, MonthLengthOf(year, month)); // 29 February in a common year
        const qint64 monthIndex = year * 12 + (month - 1) + s.months;
        year = FloorDiv(monthIndex, 12);
        month = int(FloorMod(monthIndex, 12)) + 1;
        if (year < -YearBound || year > YearBound)
            return StampError::NoFileTime;
        day = qMin(day, MonthLengthOf(year, month));
        const qint64 days = DaysFromCivil(year, month, day) + qint64(s.weeks) * 7 + s.days;
        const qint64 wallMs = days * MsPerDay + msOfDay; // local, since 1970-01-01 00:00
        qint64 utcSeconds = 0;
        if (!LocalToUtc(FloorDiv(wallMs, 1000), utcSeconds))
            return StampError::NoFileTime;
        instantMs = utcSeconds * 1000 + FloorMod(wallMs, 1000);
    }
    instantMs += qint64(s.hours) * 3'600'000 + qint64(s.minutes) * 60'000 + qint64(s.seconds) * 1'000;

    FILETIME result;
    TDateTime resultLocal = 0;
    qint64 resultMs = 0;
    if (!UnixToFileTime(FloorDiv(instantMs, 1000), quint32(FloorMod(instantMs, 1000)) * 1'000'000, result) ||
        !FileTimeToLocalDateTime(result, resultLocal) || !DateTimeToMs(resultLocal, resultMs) ||
        FloorDiv(resultMs, MsPerDay) < DayNumberOf1601)
        return StampError::NoFileTime;
    // Checked on the whole millisecond: less than one more can't leave the day.
    stamp = FILETIME{result.ticks + subMillisecond};
    return StampError::None;
}

bool IsZeroShift(const ShiftAmounts& s)
{
    return s.years == 0 && s.months == 0 && s.weeks == 0 && s.days == 0 && s.hours == 0 && s.minutes == 0 &&
           s.seconds == 0;
}

bool FitShiftAmounts(const WideShiftAmounts& w, ShiftAmounts& out)
{
    constexpr qint64 intMin = std::numeric_limits<int>::min();
    constexpr qint64 intMax = std::numeric_limits<int>::max();
    const auto fits = [](qint64 v) { return v >= intMin && v <= intMax; };
    // Beyond this no sum below can overflow, and no single amount could still be held.
    constexpr qint64 sane = 1'000'000'000'000'000;
    for (qint64 v : {w.years, w.months, w.weeks, w.days, w.hours, w.minutes, w.seconds}) {
        if (v > sane || v < -sane)
            return false;
    }
    if (!fits(w.years) || !fits(w.months))
        return false;
    ShiftAmounts s;
    s.years = int(w.years);
    s.months = int(w.months);
    if (fits(w.weeks) && fits(w.days)) {
        s.weeks = int(w.weeks);
        s.days = int(w.days);
    } else {
        const qint64 days = w.weeks * 7 + w.days;
        if (!fits(days))
            return false;
        s.days = int(days);
    }
    if (fits(w.hours) && fits(w.minutes) && fits(w.seconds)) {
        s.hours = int(w.hours);
        s.minutes = int(w.minutes);
        s.seconds = int(w.seconds);
    } else {
        // Truncating division keeps the sign of the total in every part.
        const qint64 total = w.hours * 3600 + w.minutes * 60 + w.seconds;
        if (!fits(total / 3600))
            return false;
        s.hours = int(total / 3600);
        s.minutes = int(total % 3600 / 60);
        s.seconds = int(total % 60);
    }
    out = s;
    return true;
}

bool SetFileTimesAbsolute(const QByteArray& path, TDateTime value, bool creation, bool lastAccess,
                          bool lastWrite)
{
    ChangeRequest request;
    request.mode = ChangeRequest::Absolute;
    request.value = value;
    request.creation = creation;
    request.lastAccess = lastAccess;
    request.lastWrite = lastWrite;
    ChangePlan plan;
    return PlanChange(path, request, plan) == StampError::None && ApplyChange(plan) == StampError::None;
}

bool ShiftFileTimes(const QByteArray& path, int years, int months, int weeks, int days, int hours,
                    int minutes, int seconds, bool creation, bool lastAccess, bool lastWrite)
{
    ChangeRequest request;
    request.mode = ChangeRequest::Shift;
    request.shift = ShiftAmounts{years, months, weeks, days, hours, minutes, seconds};
    request.creation = creation;
    request.lastAccess = lastAccess;
    request.lastWrite = lastWrite;
    ChangePlan plan;
    return PlanChange(path, request, plan) == StampError::None && ApplyChange(plan) == StampError::None;
}

} // namespace Kronel
