#pragma once
// Checks and parsing of the date and time fields of the absolute mode.
//
// The fields show "dd.mm.yyyy" and "hh:nn:ss"; groups are read by position only, the separators
// are not looked at. A place that is not filled shows as '_' (the mask's blank) or a space.

#include "filetime/DateTime.h"

#include <QString>

namespace Kronel {

struct DateFields
{
    int year = 0;
    int month = 0;
    int day = 0;
};

struct TimeFields
{
    int hour = 0;
    int minute = 0;
    int second = 0;
};

// False when any digit place of the groups is not filled (or the text is too short).
bool ParseDateText(const QString& text, DateFields& out);
bool ParseTimeText(const QString& text, TimeFields& out);

// The message that refuses the text, or an empty text when it is accepted.
QString CheckDateText(const QString& text);
QString CheckTimeText(const QString& text);

// The local date-time value of accepted fields, seconds only.
TDateTime DateTimeFromFields(const DateFields& date, const TimeFields& time);

} // namespace Kronel
