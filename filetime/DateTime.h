#pragma once
// The program's date-time value and the file time, with their calendar operations.
//
// Date-time value: a double, whole part = day number (day 0 = 1899-12-30, negative before it),
// fraction = time of day; for negative values the time of day is the absolute fraction.
// Always local time, resolution one millisecond.
//
// Which type holds a moment where:
// - TDateTime: a local value the user enters or sees as one number (the absolute mode, day counts).
// - SYSTEMTIME: its calendar fields, split and built by the two functions below.
// - FILETIME: an instant as the engine reads, plans and journals it (100 ns since 1601 UTC).
// - StampTime (FileStamps.h): an instant exactly as the file system keeps it, nanoseconds and years
//   outside 1601..9999 included; what the platform layer reads and writes.
// - LocalStamp (StampText.h): the local calendar fields of a StampTime for showing it; unlike
//   SYSTEMTIME it keeps the nanoseconds, any year and the zone offset.
// - WallClock (RecordingDate.h): a date and time as a photo, a movie or a name writes it, before it is
//   checked; its int fields hold what a reader found, which a quint16 field would wrap.
// - DateFields / TimeFields (DateEntry.h): the two entry fields of the absolute mode, parsed but not
//   yet checked, each on its own as the window checks them one by one.

#include <QtGlobal>

namespace Kronel {

using TDateTime = double;

// Windows-compatible calendar fields.
struct SYSTEMTIME
{
    quint16 wYear = 0;
    quint16 wMonth = 0;
    quint16 wDayOfWeek = 0; // 0 = Sunday; filled when splitting, ignored when building
    quint16 wDay = 0;
    quint16 wHour = 0;
    quint16 wMinute = 0;
    quint16 wSecond = 0;
    quint16 wMilliseconds = 0;
};

// 100-ns ticks since 1601-01-01 00:00:00 UTC.
struct FILETIME
{
    quint64 ticks = 0;
    friend bool operator==(const FILETIME&, const FILETIME&) = default;
};

constexpr quint64 TicksPerMillisecond = 10'000;
constexpr quint64 TicksPerSecond = 10'000'000;
// Seconds between 1601-01-01 and 1970-01-01.
constexpr qint64 UnixEpochOffsetSeconds = 11'644'473'600LL;

// Unix seconds + nanoseconds <-> file time. False when the instant lies outside 1601..30828.
bool UnixToFileTime(qint64 seconds, quint32 nanoseconds, FILETIME& out);
void FileTimeToUnix(FILETIME ft, qint64& seconds, quint32& nanoseconds);

TDateTime DateFromParts(int year, int month, int day);
TDateTime TimeFromParts(int hour, int minute, int second, int millisecond);
TDateTime CombineDateTime(TDateTime datePart, TDateTime timePart);
void SplitDate(TDateTime value, int& year, int& month, int& day);
void SplitTime(TDateTime value, int& hour, int& minute, int& second, int& millisecond);
TDateTime FieldsToDateTime(const SYSTEMTIME& fields);
SYSTEMTIME DateTimeToFields(TDateTime value);
int MonthLength(int year, int month);
bool IsLeapYear(int year);

// Local time of an instant, with the zone offset in force at that instant.
// False when the local date lies beyond 9999-12-31 (value then untouched).
bool FileTimeToLocalDateTime(FILETIME ft, TDateTime& value);
// UTC instant of a local date-time value. False when the local value lies before 1601-01-01 00:00
// or after 9999-12-31, or its instant has no file time (before 1601-01-01 UTC).
bool LocalDateTimeToFileTime(TDateTime value, FILETIME& ft);

} // namespace Kronel
