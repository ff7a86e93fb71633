#pragma once
// Changes the three timestamps of one file or folder.
// Paths are the entry's native bytes; on Windows they are UTF-8 and converted by the platform layer.

#include "filetime/DateTime.h"

#include <QByteArray>

namespace Kronel {

bool SetFileTimesAbsolute(const QByteArray& path, TDateTime value, bool creation, bool lastAccess,
                          bool lastWrite);
bool ShiftFileTimes(const QByteArray& path, int years, int months, int weeks, int days, int hours,
                    int minutes, int seconds, bool creation, bool lastAccess, bool lastWrite);

// Shift steps. False when the result has no valid date (year outside 1..9999).
bool AddYears(TDateTime& t, int n);
bool AddMonths(TDateTime& t, int n);
bool AddWeeks(TDateTime& t, int n);
bool AddDays(TDateTime& t, int n);
bool AddHours(TDateTime& t, int n);
bool AddMinutes(TDateTime& t, int n);
bool AddSeconds(TDateTime& t, int n);

// Whether creation times of entries in this folder can be written at all.
bool CanSetCreationTime(const QByteArray& folder);

} // namespace Kronel
