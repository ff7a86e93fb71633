#include "filetime/NameDate.h"

#include "filetime/DateTime.h"

namespace Kronel {

// Scanned by hand rather than with QRegularExpression: this runs in the run's worker threads, and
// PCRE2's JIT used from a second thread hangs the program's exit under Wine.

namespace {

bool IsDigit(QStringView s, qsizetype i)
{
    return i >= 0 && i < s.size() && s[i] >= u'0' && s[i] <= u'9';
}

// Exactly `count` digits at `i`; the digits after them are the caller's concern.
bool ReadNumber(QStringView s, qsizetype i, int count, int& value)
{
    value = 0;
    for (int k = 0; k < count; ++k) {
        if (!IsDigit(s, i + k))
            return false;
        value = value * 10 + (s[i + k].unicode() - u'0');
    }
    return true;
}

bool IsOneOf(QStringView s, qsizetype i, QStringView chars)
{
    return i < s.size() && chars.contains(s[i]);
}

// A date at `i`: YYYY?MM?DD with the same separator twice, or none. `end` is past the day.
bool ReadDate(QStringView s, qsizetype i, WallClock& w, qsizetype& end)
{
    if (!ReadNumber(s, i, 4, w.year) || w.year < 1900 || w.year > 2099)
        return false;
    qsizetype j = i + 4;
    QChar separator;
    if (IsOneOf(s, j, u"-_."))
        separator = s[j++];
    if (!ReadNumber(s, j, 2, w.month))
        return false;
    j += 2;
    if (!separator.isNull()) {
        if (j >= s.size() || s[j] != separator)
            return false;
        ++j;
    }
    if (!ReadNumber(s, j, 2, w.day))
        return false;
    end = j + 2;
    return w.month >= 1 && w.month <= 12 && w.day >= 1 && w.day <= MonthLength(w.year, w.month);
}

enum class TimePart
{
    Absent,
    Valid,
    Impossible
};

// "AM" or "PM" at `i`, after at most one space (macOS writes U+202F, some a no-break space). Only in
// capitals: a German "am" after a time is a word ("15.30.12 am Strand").
int ReadMeridiem(QStringView s, qsizetype i)
{
    if (IsOneOf(s, i, u" \u00A0\u202F"))
        ++i;
    if (i + 1 >= s.size() || s[i + 1] != u'M' || (s[i] != u'A' && s[i] != u'P'))
        return 0;
    if (i + 2 < s.size() && s[i + 2].isLetterOrNumber())
        return 0; // "AMSTERDAM"
    return s[i] == u'A' ? 1 : 2;
}

// The time after a date ending at `i`. Absent when nothing there has the shape of hour, minute and
// second; Impossible when it has that shape but no real time, or runs on into more digits.
TimePart ReadTime(QStringView s, qsizetype i, WallClock& w)
{
    qsizetype k = i;
    if (s.sliced(i).startsWith(u" at ") || s.sliced(i).startsWith(u" um "))
        k += 4;
    else if (IsOneOf(s, i, u"-_. "))
        k += 1;
    else if (!IsDigit(s, i))
        return TimePart::Absent;

    // The hour has one digit only on a 12-hour clock's separated form ("at 3.30.12 PM").
    const int hourDigits = IsDigit(s, k + 1) ? 2 : 1;
    if (hourDigits == 1 && k == i)
        return TimePart::Absent;
    if (!ReadNumber(s, k, hourDigits, w.hour))
        return TimePart::Absent;
    k += hourDigits;
    QChar separator;
    if (IsOneOf(s, k, u"-_.:"))
        separator = s[k++];
    else if (hourDigits == 1)
        return TimePart::Absent;
    if (!ReadNumber(s, k, 2, w.minute))
        return TimePart::Absent;
    k += 2;
    if (!separator.isNull()) {
        if (k >= s.size() || s[k] != separator)
            return TimePart::Absent;
        ++k;
    }
    if (!ReadNumber(s, k, 2, w.second))
        return TimePart::Absent;
    k += 2;

    // Milliseconds: glued to a glued time (Pixel), else after a dot, a comma or the time's own
    // separator (Signal, Android screenshots). Three digits exactly; "_0001" is a counter.
    qsizetype m = -1;
    if (separator.isNull() && IsDigit(s, k))
        m = k;
    else if (IsOneOf(s, k, u".,") || (!separator.isNull() && k < s.size() && s[k] == separator))
        m = k + 1;
    if (m >= 0 && ReadNumber(s, m, 3, w.millisecond) && !IsDigit(s, m + 3))
        k = m + 3;
    else
        w.millisecond = 0;
    if (IsDigit(s, k))
        return TimePart::Impossible;

    switch (ReadMeridiem(s, k)) {
    case 0:
        if (w.hour > 23)
            return TimePart::Impossible;
        break;
    case 1: // 12 AM is midnight
        if (w.hour < 1 || w.hour > 12)
            return TimePart::Impossible;
        w.hour %= 12;
        break;
    case 2: // 12 PM is noon
        if (w.hour < 1 || w.hour > 12)
            return TimePart::Impossible;
        w.hour = w.hour % 12 + 12;
        break;
    }
    return w.minute <= 59 && w.second <= 59 ? TimePart::Valid : TimePart::Impossible;
}

} // namespace

bool FindDateInName(QStringView name, WallClock& out)
{
    for (qsizetype i = 0; i + 8 <= name.size(); ++i) {
        if (IsDigit(name, i - 1))
            continue; // inside a longer number
        WallClock w;
        qsizetype end = 0;
        if (!ReadDate(name, i, w, end))
            continue;
        switch (ReadTime(name, end, w)) {
        case TimePart::Valid:
            out = w;
            return true;
        case TimePart::Absent:
            if (IsDigit(name, end))
                continue; // a date glued to digits that are no time
            w.hour = w.minute = w.second = w.millisecond = 0;
            out = w;
            return true;
        case TimePart::Impossible:
            continue;
        }
    }
    return false;
}

} // namespace Kronel
