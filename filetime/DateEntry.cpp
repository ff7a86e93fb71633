/*
 * Checks the text of the date and time fields and turns it into a date-time value. Parsing only
 * asks whether the digit places are filled; the checks parse again and then test the ranges,
 * returning the message to show or an empty text. DateTimeFromFields tests nothing itself, so both
 * checks should have accepted the texts first.
 */
#include "filetime/DateEntry.h"

#include "filetime/DateTime.h"

namespace Kronel {

namespace {

// The integer of a group of digit places, or -1 when one of them is not filled.
int group(const QString& text, int first, int count)
{
    // Only a minimum length is asked for; text after the group is ignored.
    if (text.size() < first + count)
        return -1;
    int value = 0;
    for (int i = first; i < first + count; ++i) {
        const QChar c = text.at(i);
        // Accepts ASCII digits only, so a blank '_' or space fails the whole group. With at most
        // four places the value ends at 9999.
        if (c < u'0' || c > u'9')
            return -1;
        value = value * 10 + (c.unicode() - u'0');
    }
    return value;
}

const QString FillAllMessage = QStringLiteral("Bitte füllen Sie alle Felder aus.");

} // namespace

bool ParseDateText(const QString& text, DateFields& out)
{
    const int day = group(text, 0, 2);
    const int month = group(text, 3, 2);
    const int year = group(text, 6, 4);
    if (day < 0 || month < 0 || year < 0)
        return false;
    // Reached only when all three groups are filled; on failure `out` keeps its old values.
    out = {year, month, day};
    return true;
}

bool ParseTimeText(const QString& text, TimeFields& out)
{
    const int hour = group(text, 0, 2);
    const int minute = group(text, 3, 2);
    const int second = group(text, 6, 2);
    if (hour < 0 || minute < 0 || second < 0)
        return false;
    out = {hour, minute, second};
    return true;
}

QString CheckDateText(const QString& text)
{
    DateFields d;
    if (!ParseDateText(text, d))
        return FillAllMessage;
    if (d.year < 1601)
        return QStringLiteral("Ein Datum vor dem 01.01.1601 kann nicht verarbeitet werden.");
    if (d.month < 1 || d.month > 12)
        return QStringLiteral("Unzulässige Monatsangabe.");
    if (d.day < 1 || d.day > 31)
        return QStringLiteral("Unzulässige Tagesangabe.");
    // Needs the month already checked. "29.02.2023" passes the limit of 31 above and is refused
    // here with 28 days.
    const int length = MonthLength(d.year, d.month);
    if (d.day > length)
        return QStringLiteral("Dieser Monat hat nur %1 Tage.").arg(length);
    return {};
}

QString CheckTimeText(const QString& text)
{
    TimeFields t;
    if (!ParseTimeText(text, t))
        return FillAllMessage;
    // "24:00:00" and a leap second such as "23:59:60" are refused.
    if (t.hour > 23 || t.minute > 59 || t.second > 59)
        return QStringLiteral("Unzulässige Uhrzeit.\r\n\r\nZulässig sind Uhrzeiten von 00:00:00 bis 23:59:59");
    return {};
}

TDateTime DateTimeFromFields(const DateFields& date, const TimeFields& time)
{
    SYSTEMTIME fields;
    fields.wYear = quint16(date.year);
    fields.wMonth = quint16(date.month);
    fields.wDay = quint16(date.day);
    fields.wHour = quint16(time.hour);
    fields.wMinute = quint16(time.minute);
    fields.wSecond = quint16(time.second);
    return FieldsToDateTime(fields);
}

} // namespace Kronel
