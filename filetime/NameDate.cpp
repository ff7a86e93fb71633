#include "filetime/NameDate.h"

#include "filetime/DateTime.h"
#include "filetime/DayMillis.h"
#include "filetime/NativePath.h"

#include <QDateTime>
#include <QList>
#include <algorithm>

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

// The half of the day written before the hour, as Chinese, Japanese and Korean clocks do
// ("下午9_30" is 21:30); `i` moves past it. The words for evening, night or noon are left unread:
// which hours they cover is not one rule.
int ReadMeridiemBefore(QStringView s, qsizetype& i)
{
    static const std::pair<const char16_t*, int> words[] = {{u"上午", 1}, {u"下午", 2}, {u"午前", 1},
                                                            {u"午後", 2}, {u"오전", 1}, {u"오후", 2}};
    for (const auto& [text, meridiem] : words) {
        const QStringView word(text);
        if (s.sliced(i).startsWith(word)) {
            i += word.size();
            if (IsOneOf(s, i, u" "))
                ++i;
            return meridiem;
        }
    }
    return 0;
}

// Where a time after a date ending at `i` begins: past one separator, an ISO 'T', " at " or " um ".
qsizetype TimeStart(QStringView s, qsizetype i)
{
    if (s.sliced(i).startsWith(u" at ") || s.sliced(i).startsWith(u" um "))
        return i + 4;
    return IsOneOf(s, i, u"-_. T") ? i + 1 : i;
}

// The time after a date ending at `i`; `end` is past it. Absent when nothing there has the shape
// of hour and minute; Impossible when it has that shape but no real time, or runs on into more
// digits.
TimePart ReadTime(QStringView s, qsizetype i, WallClock& w, qsizetype& end)
{
    qsizetype k = TimeStart(s, i);
    if (k == i && !IsDigit(s, i))
        return TimePart::Absent;
    const int before = k > i ? ReadMeridiemBefore(s, k) : 0;

    // The hour has one digit only in a separated form ("at 3.30.12 PM").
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
    // Glued digits need their seconds ("_0001" is a counter); a separated time may end at the
    // minute ("15.30", "下午9_30").
    bool seconds = true;
    if (separator.isNull()) {
        if (!ReadNumber(s, k, 2, w.second))
            return TimePart::Absent;
        k += 2;
    } else if (k < s.size() && s[k] == separator && IsDigit(s, k + 1)) {
        if (!ReadNumber(s, k + 1, 2, w.second))
            return TimePart::Impossible;
        k += 3;
    } else {
        w.second = 0;
        seconds = false;
    }

    // Milliseconds: glued to a glued time (Pixel), else after a dot, a comma or the time's own
    // separator (Signal, Android screenshots). Three digits exactly; "_0001" is a counter.
    qsizetype m = -1;
    if (seconds && separator.isNull() && IsDigit(s, k))
        m = k;
    else if (seconds && (IsOneOf(s, k, u".,") || (!separator.isNull() && k < s.size() && s[k] == separator)))
        m = k + 1;
    if (m >= 0 && ReadNumber(s, m, 3, w.millisecond) && !IsDigit(s, m + 3))
        k = m + 3;
    else
        w.millisecond = 0;
    if (IsDigit(s, k))
        return TimePart::Impossible;
    end = k;

    int meridiem = ReadMeridiem(s, k);
    if (before != 0) {
        if (meridiem != 0)
            return TimePart::Impossible;
        meridiem = before;
    }
    switch (meridiem) {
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

// Whether what follows a date ending at `i` has the shape of a time, read or not: one or two
// digits, a separator and two digits, after the date's separator and perhaps a word in a script
// other than Latin ("晚上9_30", "15h30", "15,30,12").
bool LooksLikeTime(QStringView s, qsizetype i)
{
    qsizetype k = TimeStart(s, i);
    for (int n = 0; n < 8 && k < s.size(); ++n, ++k) {
        if (s[k] != u' ' && (!s[k].isLetter() || s[k].script() == QChar::Script_Latin))
            break;
    }
    if (!IsDigit(s, k))
        return false;
    const qsizetype separator = IsDigit(s, k + 1) ? k + 2 : k + 1;
    return IsOneOf(s, separator, u"-_.:,hH") && IsDigit(s, separator + 1) && IsDigit(s, separator + 2);
}

// The digits of a run at `i`, as far as they go; saturated well beyond any counter.
qint64 ReadRun(QStringView s, qsizetype i, qsizetype& end)
{
    qint64 value = 0;
    for (end = i; IsDigit(s, end); ++end)
        value = std::min<qint64>(value * 10 + (s[end].unicode() - u'0'), 1'000'000'000'000'000);
    return value;
}

// The name's counter: the first number after `after`, else the last one before `before`; the
// digits of an extension (".mp4", ".3gp") count no files.
qint64 NumberBeside(QStringView s, qsizetype before, qsizetype after)
{
    const qsizetype dot = s.lastIndexOf(u'.');
    if (dot > 0) {
        for (qsizetype i = dot + 1; i < s.size(); ++i) {
            if (s[i].isLetter()) {
                s = s.first(dot);
                break;
            }
        }
    }
    qsizetype end = 0;
    for (qsizetype i = after; i < s.size(); ++i)
        if (IsDigit(s, i))
            return ReadRun(s, i, end);
    for (qsizetype i = std::min(before, s.size()) - 1; i >= 0; --i)
        if (IsDigit(s, i) && !IsDigit(s, i - 1))
            return ReadRun(s, i, end);
    return -1;
}

// A Unix time at `i`: exactly 13 digits of milliseconds or 10 of seconds, from 2000 to now. Older
// or later numbers of that length are more likely an order or phone number than a date.
bool ReadUnixTime(QStringView s, qsizetype i, NameDate& out)
{
    qsizetype end = 0;
    const qint64 value = ReadRun(s, i, end);
    if (end - i != 10 && end - i != 13)
        return false;
    const bool milliseconds = end - i == 13;
    const qint64 seconds = milliseconds ? value / 1000 : value;
    if (seconds < 946'684'800 || seconds > QDateTime::currentSecsSinceEpoch())
        return false;
    qint64 year = 0;
    CivilFromDays(FloorDiv(seconds, 86'400), year, out.clock.month, out.clock.day);
    const qint64 second = FloorMod(seconds, 86'400);
    out.clock.year = int(year);
    out.clock.hour = int(second / 3600);
    out.clock.minute = int(second / 60 % 60);
    out.clock.second = int(second % 60);
    out.clock.millisecond = milliseconds ? int(value % 1000) : 0;
    out.hasTime = true;
    out.utc = true;
    out.number = -1;
    return true;
}

} // namespace

NameDateFound FindDateInName(QStringView name, NameDate& out)
{
    for (qsizetype i = 0; i + 8 <= name.size(); ++i) {
        if (IsDigit(name, i - 1) || !IsDigit(name, i))
            continue; // inside a longer number
        NameDate d;
        qsizetype end = 0;
        if (ReadDate(name, i, d.clock, end)) {
            qsizetype timeEnd = end;
            switch (ReadTime(name, end, d.clock, timeEnd)) {
            case TimePart::Valid:
                d.hasTime = true;
                // The Pixel camera names its files by the moment in UTC.
                d.utc = i == 4 && name.startsWith(u"PXL_", Qt::CaseInsensitive);
                d.number = NumberBeside(name, i, timeEnd);
                out = d;
                return NameDateFound::Date;
            case TimePart::Absent:
                if (IsDigit(name, end))
                    break; // a date glued to digits that are no time
                d.clock.hour = d.clock.minute = d.clock.second = d.clock.millisecond = 0;
                d.number = NumberBeside(name, i, end);
                out = d;
                // A time that is there but not read would put the entry at the wrong hour.
                return LooksLikeTime(name, end) ? NameDateFound::TimeUnreadable : NameDateFound::Date;
            case TimePart::Impossible:
                break;
            }
        }
        if (ReadUnixTime(name, i, d)) {
            out = d;
            return NameDateFound::Date;
        }
    }
    return NameDateFound::None;
}

namespace {

bool AllDigits(QStringView s, qsizetype minimum, qsizetype maximum)
{
    if (s.size() < minimum || s.size() > maximum)
        return false;
    for (qsizetype i = 0; i < s.size(); ++i)
        if (!IsDigit(s, i))
            return false;
    return true;
}

int Number(QStringView s)
{
    qsizetype end = 0;
    return int(ReadRun(s, 0, end));
}

// A year and month in one name, "2019_05" or "2019-05 Mai", not glued to more digits.
bool FindYearMonth(QStringView name, WallClock& w)
{
    for (qsizetype i = 0; i + 7 <= name.size(); ++i) {
        if (IsDigit(name, i - 1) || !ReadNumber(name, i, 4, w.year) || w.year < 1900 || w.year > 2099)
            continue;
        if (IsOneOf(name, i + 4, u"-_.") && ReadNumber(name, i + 5, 2, w.month) && !IsDigit(name, i + 7) &&
            w.month >= 1 && w.month <= 12) {
            w.day = 1;
            return true;
        }
    }
    return false;
}

} // namespace

NameDateFound FindDateInFolders(QStringView path, NameDate& out)
{
    QList<QStringView> parts;
    for (qsizetype start = 0, i = 0; i <= path.size(); ++i) {
        if (i == path.size() || path[i] == u'/' || (path[i] == u'\\' && IsPathSeparator('\\'))) {
            if (i > start)
                parts.append(path.sliced(start, i - start));
            start = i + 1;
        }
    }
    if (parts.isEmpty())
        return NameDateFound::None;
    const QStringView entry = parts.takeLast();
    NameDate d;
    for (qsizetype j = parts.size() - 1; j >= 0; --j) {
        const QStringView part = parts.at(j);
        WallClock& w = d.clock;
        bool found = false;
        // 2019/05/03 and 2019/05: each part a folder of its own.
        if (AllDigits(part, 1, 2) && j >= 1) {
            if (AllDigits(parts.at(j - 1), 4, 4)) {
                w = WallClock{Number(parts.at(j - 1)), Number(part), 1};
                found = true;
            } else if (j >= 2 && AllDigits(parts.at(j - 1), 1, 2) && AllDigits(parts.at(j - 2), 4, 4)) {
                w = WallClock{Number(parts.at(j - 2)), Number(parts.at(j - 1)), Number(part)};
                found = true;
            }
            // 2019/02/30 is no date, nor is its month the day's stand-in.
            if (found && (w.year < 1900 || w.year > 2099 || w.month < 1 || w.month > 12 || w.day < 1 ||
                          w.day > MonthLength(w.year, w.month)))
                return NameDateFound::None;
        }
        if (!found) {
            NameDate inName;
            // The folder gives the day; a time in its name, read or not, is no entry's time. A
            // name in UTC (a Unix time) has another day here.
            if (FindDateInName(part, inName) != NameDateFound::None && !inName.utc) {
                w = inName.clock;
                found = true;
            } else {
                found = FindYearMonth(part, w);
            }
        }
        if (found) {
            w.hour = w.minute = w.second = w.millisecond = 0;
            d.hasTime = false;
            d.utc = false;
            d.number = NumberBeside(entry, 0, 0);
            out = d;
            return NameDateFound::Date;
        }
    }
    return NameDateFound::None;
}

} // namespace Kronel
