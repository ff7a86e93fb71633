/*
 * Changes the recording dates inside photos and movies by overwriting bytes in place, so that no
 * file grows, shrinks or has anything moved. EditFor turns a request into an edit,
 * PlanContentChange collects the byte patches with hashes of the content before and after, and
 * WriteContentChange applies them, reads the result back and undoes them if it differs. PatchesFor
 * picks the format's walker, and all walkers share one Patcher that gathers patches in file
 * offsets. A walker's false refuses the whole file, so patches it has gathered by then are never
 * written.
 */
#include "filetime/exif/RecordingDateWrite.h"

#include "filetime/ContentFile.h"
#include "filetime/DateTime.h"
#include "filetime/NativePath.h"
#include "filetime/QuietRead.h"
#include "filetime/exif/DirectDate.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QFileInfo>
#include <QTimeZone>
#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace Kronel {

namespace {

// 1904-01-01 (the movie epoch) to 1970-01-01, in seconds.
constexpr qint64 MovieEpochToUnix = 2'082'844'800;

// Thrown nowhere: every reader below returns false on damage, and the caller refuses the whole file.
struct Span
{
    const uchar* data = nullptr;
    qint64 size = 0;
};

// The clock's fields as a UTC time whatever zone they really belong to; invalid for a day or time
// that doesn't exist, such as February 30. UTC has no daylight-saving gaps, so 02:30 exists on
// every day and the arithmetic doesn't depend on the computer's zone.
QDateTime ClockAsUtc(const WallClock& c)
{
    const QDate date(c.year, c.month, c.day);
    const QTime time(c.hour, c.minute, c.second);
    if (!date.isValid() || !time.isValid())
        return {};
    return QDateTime(date, time, QTimeZone::utc());
}

// Takes the milliseconds from the caller because the times made by ClockAsUtc carry none. The
// limit of years 1 to 9999 keeps the year within the four digits that the text layouts have room
// for.
bool ClockOf(const QDateTime& t, WallClock& out, int millisecond)
{
    if (!t.isValid() || t.date().year() < 1 || t.date().year() > 9999)
        return false;
    out = WallClock{t.date().year(),   t.date().month(),  t.date().day(), t.time().hour(),
                    t.time().minute(), t.time().second(), millisecond};
    return true;
}

// The calendar steps on the date, the rest as a duration, as the stamps are shifted.
bool ShiftClock(WallClock& c, const ShiftAmounts& a)
{
    QDateTime t = ClockAsUtc(c);
    if (!t.isValid())
        return false;
    // Years, then months, then days: Qt moves a day the target month lacks back to that month's
    // last one, so the order matters. 2023-01-31 plus one month and one day becomes 2023-02-28,
    // then 2023-03-01.
    t = t.addYears(a.years).addMonths(a.months).addDays(qint64(a.weeks) * 7 + a.days);
    t = t.addSecs(qint64(a.hours) * 3600 + qint64(a.minutes) * 60 + a.seconds);
    return ClockOf(t, c, c.millisecond);
}

// The clock's new value: local wall-clock time as it is written where no offset says otherwise.
bool NewClock(WallClock& c, const RecordingDateEdit& edit)
{
    if (edit.shift)
        return ShiftClock(c, edit.amounts);
    // The edit's value has whole seconds, so the fraction already known for this clock is carried
    // over.
    const int ms = c.millisecond;
    c = edit.value;
    c.millisecond = ms;
    return true;
}

// A UTC time in seconds since 1970, moved or set.
bool NewUtc(qint64& seconds, const RecordingDateEdit& edit)
{
    WallClock c;
    if (!ClockOf(QDateTime::fromSecsSinceEpoch(seconds, QTimeZone::utc()), c, 0))
        return false;
    // A shift moves the UTC calendar itself and needs no offset. A set value is local time, so its
    // offset is taken off: 15:30 with an offset of 7200 is stored as 13:30 UTC.
    if (edit.shift) {
        if (!ShiftClock(c, edit.amounts))
            return false;
        seconds = ClockAsUtc(c).toSecsSinceEpoch();
        return true;
    }
    const QDateTime local = ClockAsUtc(edit.value);
    if (!local.isValid())
        return false;
    seconds = local.toSecsSinceEpoch() - edit.offsetSeconds;
    return true;
}

QByteArray TwoDigits(int v)
{
    return QByteArray::number(v).rightJustified(2, '0');
}

// Hours and minutes come from the absolute value and the sign is put in front, since dividing a
// negative number would put a minus in both parts: -19800 gives 330 minutes, so "-05:30", or
// "-0530" without the colon. Seconds beyond a whole minute are dropped.
QByteArray OffsetText(int seconds, bool colon)
{
    const int a = std::abs(seconds) / 60;
    return QByteArray(1, seconds < 0 ? '-' : '+') + TwoDigits(a / 60) + (colon ? ":" : "") +
           TwoDigits(a % 60);
}

// Reads without a bounds check, so the caller must know that `count` bytes are there. On false,
// value holds whatever was read up to the wrong character.
bool DigitsAt(const uchar* p, int count, int& value)
{
    value = 0;
    for (int i = 0; i < count; ++i) {
        if (p[i] < '0' || p[i] > '9')
            return false;
        value = value * 10 + (p[i] - '0');
    }
    return true;
}

// "YYYY:MM:DD HH:MM:SS": 19 bytes.
bool ParseExifClock(const uchar* p, WallClock& c)
{
    // The byte between date and time isn't checked. A field of zeros fails at ClockAsUtc, as there
    // is no month 0, and a field of blanks fails at its first digit; the TIFF walk skips both as
    // no date.
    return DigitsAt(p, 4, c.year) && DigitsAt(p + 5, 2, c.month) && DigitsAt(p + 8, 2, c.day) &&
           DigitsAt(p + 11, 2, c.hour) && DigitsAt(p + 14, 2, c.minute) && DigitsAt(p + 17, 2, c.second) &&
           p[4] == ':' && p[7] == ':' && p[13] == ':' && p[16] == ':' && ClockAsUtc(c).isValid();
}

// Exactly the 19 bytes that ParseExifClock reads, so the text can go over the old one.
QByteArray ExifClockText(const WallClock& c)
{
    return QByteArray::number(c.year).rightJustified(4, '0') + ':' + TwoDigits(c.month) + ':' +
           TwoDigits(c.day) + ' ' + TwoDigits(c.hour) + ':' + TwoDigits(c.minute) + ':' + TwoDigits(c.second);
}

// Collects the changes without touching the file. It keeps a pointer to the caller's bytes, which
// must outlive it, and the walkers read through the same pointer, so they see the old content
// throughout, even where a patch is already noted.
class Patcher
{
  public:
    Patcher(const uchar* data, qint64 size) : m_data(data), m_size(size) {}
    const uchar* data() const { return m_data; }
    qint64 size() const { return m_size; }
    // Replaces bytes at offset with as many new ones; nothing where they are the same.
    // date: a date, not a field that goes with one (an offset, a digest).
    void Put(qint64 offset, const QByteArray& bytes, bool date = true)
    {
        // Counted even where the bytes turn out the same, so that a file that already has the
        // wanted date gives an empty list of patches and isn't reported as having no date.
        m_found += date ? 1 : 0;
        const QByteArray old(reinterpret_cast<const char*>(m_data + offset), bytes.size());
        if (old != bytes)
            m_patches.append(BytePatch{offset, old, bytes});
    }
    // The number of date fields met, not of patches.
    int Found() const { return m_found; }
    QList<BytePatch>& Patches() { return m_patches; }

  private:
    const uchar* m_data;
    qint64 m_size;
    int m_found = 0;
    QList<BytePatch> m_patches;
};

// ISO 8601 as XMP and Apple's key write it, changed without changing its layout: the same fields,
// the same fraction, the same kind of zone.
bool EditIsoText(const uchar* p, qint64 n, const RecordingDateEdit& edit, QByteArray& out)
{
    // The layout is found in one pass, with `at` as the end of what has been understood. In
    // "2023-07-01T15:30:12.25+02:00" it goes from 10 to 19 after the seconds and to 22 after the
    // fraction, and the six characters left are the zone.
    WallClock c;
    if (n < 10 || !DigitsAt(p, 4, c.year) || p[4] != '-' || !DigitsAt(p + 5, 2, c.month) || p[7] != '-' ||
        !DigitsAt(p + 8, 2, c.day))
        return false;
    qint64 at = 10;
    bool hasTime = false, hasSeconds = false;
    if (n > 10 && p[10] == 'T') {
        if (n < 16 || !DigitsAt(p + 11, 2, c.hour) || p[13] != ':' || !DigitsAt(p + 14, 2, c.minute))
            return false;
        hasTime = true;
        at = 16;
        if (n >= 19 && p[16] == ':') {
            if (!DigitsAt(p + 17, 2, c.second))
                return false;
            hasSeconds = true;
            at = 19;
        }
    }
    const qint64 fractionStart = at;
    if (hasSeconds && at < n && p[at] == '.') {
        ++at;
        while (at < n && p[at] >= '0' && p[at] <= '9')
            ++at;
    }
    // The fraction is kept as text and not as milliseconds, so its number of digits survives; it
    // is empty where there is none.
    const QByteArray fraction(reinterpret_cast<const char*>(p + fractionStart), at - fractionStart);
    enum
    {
        NoZone,
        Utc,
        Colon,
        Compact
    } zone = NoZone;
    int offset = 0;
    // The zone must end exactly at n, so text after it refuses the value. A date without a time
    // can't have a zone and must end at 10.
    if (hasTime && at < n) {
        int h = 0, m = 0;
        if (p[at] == 'Z' && at + 1 == n) {
            zone = Utc;
        } else if ((p[at] == '+' || p[at] == '-') && at + 6 == n && DigitsAt(p + at + 1, 2, h) &&
                   p[at + 3] == ':' && DigitsAt(p + at + 4, 2, m)) {
            zone = Colon;
        } else if ((p[at] == '+' || p[at] == '-') && at + 5 == n && DigitsAt(p + at + 1, 2, h) &&
                   DigitsAt(p + at + 3, 2, m)) {
            zone = Compact;
        } else {
            return false;
        }
        // h and m are still 0 for 'Z', which makes its offset 0.
        offset = (h * 3600 + m * 60) * (p[at] == '-' ? -1 : 1);
    } else if (at != n) {
        return false;
    }
    if (!ClockAsUtc(c).isValid())
        return false;
    // A shift leaves the zone as it was and moves only the clock beside it: 15:30+02:00 plus one
    // hour is 16:30+02:00.
    if (edit.shift) {
        if (!ShiftClock(c, edit.amounts))
            return false;
    } else if (zone == Utc) {
        // 'Z' has to stay, because an offset in its place would need more room. The new local time
        // is converted instead: 15:30 with an offset of 7200 is written as 13:30 followed by 'Z'.
        qint64 utc = ClockAsUtc(edit.value).toSecsSinceEpoch() - edit.offsetSeconds;
        if (!ClockOf(QDateTime::fromSecsSinceEpoch(utc, QTimeZone::utc()), c, 0))
            return false;
    } else {
        // The new offset is written below only where the text had a numeric one; text without a
        // zone gets the local clock alone.
        NewClock(c, edit);
        offset = edit.offsetSeconds;
    }
    // A layout without seconds (or without time) can't hold what it would lose.
    if ((!hasSeconds && c.second != 0) || (!hasTime && (c.hour != 0 || c.minute != 0) && !edit.shift))
        return false;
    out =
        QByteArray::number(c.year).rightJustified(4, '0') + '-' + TwoDigits(c.month) + '-' + TwoDigits(c.day);
    if (hasTime)
        out += 'T' + TwoDigits(c.hour) + ':' + TwoDigits(c.minute);
    if (hasSeconds)
        out += ':' + TwoDigits(c.second) + fraction.mid(0);
    if (zone == Utc)
        out += 'Z';
    else if (zone != NoZone)
        out += OffsetText(offset, zone == Colon);
    // The value goes over the old one in place, so any other length would leave old characters
    // behind or run into what follows.
    return out.size() == n;
}

// The dates of an XMP packet: each property as an attribute or as an element of its own.
bool PatchXmp(Patcher& patcher, qint64 start, qint64 size, const RecordingDateEdit& edit)
{
    // exif:DateTimeOriginal, exif:DateTimeDigitized, xmp:CreateDate, photoshop:DateCreated, by their
    // names only: a packet may bind the namespaces to other prefixes (Adobe's older "xap:").
    static const char* const Names[] = {":DateTimeOriginal", ":DateTimeDigitized", ":CreateDate",
                                        ":DateCreated"};
    const QByteArrayView text(reinterpret_cast<const char*>(patcher.data() + start), size);
    const auto isNameChar = [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
               c == '-' || c == '.';
    };
    for (const char* name : Names) {
        // The key starts with the colon, so a hit lies inside a qualified name, and the steps
        // below decide whether it is a property. Positions in text count from the packet's start,
        // which is why start is added for each patch.
        const QByteArrayView key(name);
        for (qsizetype found = text.indexOf(key); found >= 0; found = text.indexOf(key, found + key.size())) {
            qsizetype at = found;
            // Back over the prefix to the character before the whole name: '<' for an element,
            // white space for an attribute. Without a prefix (at == found), or with nothing before
            // it, the hit isn't a property.
            while (at > 0 && isNameChar(text.at(at - 1)))
                --at;
            if (at == 0 || at == found)
                continue;
            const char before = text.at(at - 1);
            qsizetype p = found + key.size();
            qsizetype valueStart = -1, valueEnd = -1;
            if (before == '<' && p < text.size() && text.at(p) == '>') {
                valueStart = p + 1;
                valueEnd = text.indexOf('<', valueStart);
            } else if (before == ' ' || before == '\t' || before == '\n' || before == '\r') {
                // XML allows white space on both sides of the '='. A longer name that merely
                // begins with the key fails here too, as its next character is neither white space
                // nor '='.
                while (p < text.size() && (text.at(p) == ' ' || text.at(p) == '\n' || text.at(p) == '\t'))
                    ++p;
                if (p >= text.size() || text.at(p) != '=')
                    continue;
                ++p;
                while (p < text.size() && (text.at(p) == ' ' || text.at(p) == '\n' || text.at(p) == '\t'))
                    ++p;
                if (p >= text.size() || (text.at(p) != '"' && text.at(p) != '\''))
                    continue;
                // The value ends at the same kind of quote that opened it, so the other kind may
                // occur inside.
                valueStart = p + 1;
                valueEnd = text.indexOf(text.at(p), valueStart);
            } else {
                continue; // a closing tag, or another name ending the same
            }
            if (valueEnd < 0)
                return false;
            QByteArray value;
            // A value that isn't a date in the known layout, even an empty one, refuses the file,
            // as otherwise the packet would keep one old date beside new ones.
            if (!EditIsoText(patcher.data() + start + valueStart, valueEnd - valueStart, edit, value))
                return false;
            patcher.Put(start + valueStart, value);
        }
    }
    return true;
}

// A TIFF block at base, as a TIFF file or an APP1 segment keeps it.
class Tiff
{
  public:
    Tiff(Patcher& patcher, qint64 base, qint64 size) : m_p(patcher), m_base(base), m_size(size) {}

    bool Read(const RecordingDateEdit& edit, bool withXmp)
    {
        // The header is 8 bytes: byte order, the number 42 and the offset of the first directory.
        // U16 and U32 check no bounds, so this size check must come first.
        if (m_size < 8)
            return false;
        const uchar* h = m_p.data() + m_base;
        if (h[0] == 'I' && h[1] == 'I')
            m_little = true;
        else if (!(h[0] == 'M' && h[1] == 'M'))
            return false;
        // Read in the byte order just found, so a wrong order mark fails here as well.
        if (U16(2) != 42)
            return false;
        const quint32 ifd0 = U32(4);
        quint32 exifIfd = 0;
        if (!Walk(ifd0, edit, withXmp, &exifIfd))
            return false;
        // 0 means that the first directory had no pointer to an EXIF one. The null pointer in this
        // second walk keeps it from following further pointers, so a directory that points to
        // itself can't cause a loop.
        return exifIfd == 0 || Walk(exifIfd, edit, false, nullptr);
    }

  private:
    quint16 U16(qint64 at) const
    {
        const uchar* p = m_p.data() + m_base + at;
        return m_little ? quint16(p[0] | p[1] << 8) : quint16(p[0] << 8 | p[1]);
    }
    quint32 U32(qint64 at) const
    {
        const uchar* p = m_p.data() + m_base + at;
        return m_little ? quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24
                        : quint32(p[0]) << 24 | quint32(p[1]) << 16 | quint32(p[2]) << 8 | quint32(p[3]);
    }

    bool Walk(quint32 ifd, const RecordingDateEdit& edit, bool withXmp, quint32* exifIfd)
    {
        // Offsets count from the block's start, and the first 8 bytes are the header, so no
        // directory can begin there.
        if (ifd < 8 || qint64(ifd) + 2 > m_size)
            return false;
        const quint16 count = U16(ifd);
        // Two bytes of count, 12 for each entry and 4 for the next directory's offset: 10 entries
        // at offset 8 need a block of 134 bytes. Checked once here for all the entry reads below.
        // The next directory isn't followed.
        if (qint64(ifd) + 2 + qint64(count) * 12 + 4 > m_size)
            return false;
        for (int i = 0; i < count; ++i) {
            const qint64 e = qint64(ifd) + 2 + qint64(i) * 12;
            const quint16 tag = U16(e);
            const quint16 type = U16(e + 2);
            const quint32 n = U32(e + 4);
            const bool date = tag == 0x0132 || tag == 0x9003 || tag == 0x9004;
            const bool offset = tag == 0x9010 || tag == 0x9011 || tag == 0x9012;
            if (tag == 0x8769 && exifIfd) {
                *exifIfd = U32(e + 8);
                continue;
            }
            const bool xmp = withXmp && tag == 700 && (type == 1 || type == 7);
            if (!((date || offset) && type == 2) && !xmp)
                continue;
            // A value of up to 4 bytes lies in the entry itself, a longer one at the offset the
            // entry gives. The types let through have one byte per element, so n is also the
            // length in bytes.
            const qint64 at = n <= 4 ? e + 8 : qint64(U32(e + 8));
            // Subtracting instead of adding also covers an offset past the end: the right side is
            // then negative and even n = 0 is refused.
            if (at < 0 || qint64(n) > m_size - at)
                return false;
            const qint64 where = m_base + at;
            if (xmp) {
                if (!PatchXmp(m_p, where, n, edit))
                    return false;
                continue;
            }
            if (date) {
                WallClock c;
                if (n < 19 || !ParseExifClock(m_p.data() + where, c))
                    continue; // blank or no date: nothing to move
                if (!NewClock(c, edit))
                    return false;
                // Covers the 19 characters only; a closing zero or anything after them stays.
                m_p.Put(where, ExifClockText(c));
            } else if (!edit.shift && n >= 6) {
                // Only a set date brings a new offset; a shift keeps the zone the clock was
                // written in. Blank offsets are left alone, and a rewritten one isn't counted as a
                // date, so offsets without any date still end as NoRecordingDate.
                const uchar* s = m_p.data() + where;
                int hh, mm;
                if ((s[0] == '+' || s[0] == '-') && DigitsAt(s + 1, 2, hh) && s[3] == ':' &&
                    DigitsAt(s + 4, 2, mm))
                    m_p.Put(where, OffsetText(edit.offsetSeconds, true), false);
            }
        }
        return true;
    }

    // The caller's Patcher, shared with the other walkers. Offsets in a TIFF count from m_base,
    // those in a patch from the start of the file, so m_base is added before a patch is made.
    Patcher& m_p;
    qint64 m_base;
    qint64 m_size;
    bool m_little = false;
};

// IPTC's date and time of one pair (DateCreated and TimeCreated, or the digital ones): "CCYYMMDD" and
// "HHMMSS±HHMM" (or "HHMMSS"), changed together.
bool PatchIptcPair(Patcher& p, qint64 dateAt, qint64 dateSize, qint64 timeAt, qint64 timeSize,
                   const RecordingDateEdit& edit)
{
    const uchar* d = p.data();
    WallClock c;
    if (dateSize != 8 || !DigitsAt(d + dateAt, 4, c.year) || !DigitsAt(d + dateAt + 4, 2, c.month) ||
        !DigitsAt(d + dateAt + 6, 2, c.day) || !ClockAsUtc(c).isValid())
        return true; // no date: nothing to move
    // timeAt is -1 where the dataset is missing. The size is checked before the digits are read,
    // as DigitsAt doesn't check it.
    const bool hasTime = timeAt >= 0 && (timeSize == 6 || timeSize == 11) &&
                         DigitsAt(d + timeAt, 2, c.hour) && DigitsAt(d + timeAt + 2, 2, c.minute) &&
                         DigitsAt(d + timeAt + 4, 2, c.second);
    const bool hasZone = hasTime && timeSize == 11 && (d[timeAt + 6] == '+' || d[timeAt + 6] == '-');
    // Date and time move as one clock, so that an hour added to 23:30 also reaches the next day's
    // date.
    if (!ClockAsUtc(c).isValid() || !NewClock(c, edit))
        return false;
    p.Put(dateAt, QByteArray::number(c.year).rightJustified(4, '0') + TwoDigits(c.month) + TwoDigits(c.day));
    if (hasTime) {
        QByteArray time = TwoDigits(c.hour) + TwoDigits(c.minute) + TwoDigits(c.second);
        // "153012+0200" shifted by an hour becomes "163012+0200"; a set time gets the edit's own
        // offset.
        if (hasZone)
            time += edit.shift ? QByteArray(reinterpret_cast<const char*>(d + timeAt + 6), 5)
                               : OffsetText(edit.offsetSeconds, false);
        // Eleven bytes without a sign before the zone would come out as six, so they are refused.
        // The date's patch is already noted by then, but false discards it with the rest.
        if (time.size() != timeSize)
            return false;
        p.Put(timeAt, time);
    }
    return true;
}

// Walks the datasets first and changes them afterwards, because a date and its time are separate
// datasets that may come in either order.
bool PatchIptc(Patcher& p, qint64 start, qint64 size, const RecordingDateEdit& edit)
{
    const uchar* d = p.data();
    qint64 at = start;
    const qint64 end = start + size;
    // Slots 0 and 1 are one pair of date and time, 2 and 3 the other; an offset of -1 means not
    // found.
    qint64 found[4][2] = {{-1, 0}, {-1, 0}, {-1, 0}, {-1, 0}}; // 2:55, 2:60, 2:62, 2:63
    // Each dataset has a 5-byte header: the marker 0x1C, record, number and a two-byte length. The
    // walk ends without an error at the first byte that isn't a marker, such as padding.
    while (end - at >= 5 && d[at] == 0x1C) {
        const int record = d[at + 1], dataset = d[at + 2];
        const qint64 length = qint64(d[at + 3]) << 8 | d[at + 4];
        if (length & 0x8000)
            return false; // the extended form: never used for dates
        if (length > end - at - 5)
            return false;
        if (record == 2) {
            const int slot = dataset == 55   ? 0
                             : dataset == 60 ? 1
                             : dataset == 62 ? 2
                             : dataset == 63 ? 3
                                             : -1;
            // Where a dataset is repeated, the first one counts.
            if (slot >= 0 && found[slot][0] < 0) {
                found[slot][0] = at + 5;
                found[slot][1] = length;
            }
        }
        at += 5 + length;
    }
    for (int pair = 0; pair < 4; pair += 2) {
        if (found[pair][0] >= 0 &&
            !PatchIptcPair(p, found[pair][0], found[pair][1], found[pair + 1][0], found[pair + 1][1], edit))
            return false;
    }
    return true;
}

// Photoshop's resource blocks of an APP13 segment: IPTC is resource 0x0404; 0x0425 holds its MD5,
// kept matching so that readers don't take the IPTC data for stale.
bool PatchPhotoshop(Patcher& p, qint64 start, qint64 size, const RecordingDateEdit& edit)
{
    const uchar* d = p.data();
    qint64 at = start;
    const qint64 end = start + size;
    qint64 iptcAt = -1, iptcSize = 0, digestAt = -1;
    // 12 bytes are the smallest block: signature 4, id 2, empty name 2, length 4.
    while (end - at >= 12 && std::memcmp(d + at, "8BIM", 4) == 0) {
        const int id = d[at + 4] << 8 | d[at + 5];
        // The name has a length byte in front and is padded to an even total: an empty name takes
        // 2 bytes, one of three characters 4, one of four 6.
        qint64 name = 1 + d[at + 6];
        name += name % 2;
        if (end - at < 6 + name + 4)
            return false;
        const qint64 length = qint64(d[at + 6 + name]) << 24 | qint64(d[at + 7 + name]) << 16 |
                              qint64(d[at + 8 + name]) << 8 | d[at + 9 + name];
        const qint64 data = at + 10 + name;
        if (length > end - data)
            return false;
        if (id == 0x0404) {
            iptcAt = data;
            iptcSize = length;
        } else if (id == 0x0425 && length == 16) {
            digestAt = data;
        }
        // The data is padded to an even length too, though the length field doesn't count the
        // padding: 5 bytes of data take up 6.
        at = data + length + length % 2;
    }
    if (iptcAt < 0)
        return true;
    // Patches from earlier segments are already in the list; those from here on belong to this
    // IPTC block and are the ones the digest must take in.
    const qsizetype before = p.Patches().size();
    if (!PatchIptc(p, iptcAt, iptcSize, edit))
        return false;
    if (digestAt < 0 || p.Patches().size() == before)
        return true;
    QByteArray block(reinterpret_cast<const char*>(d + iptcAt), iptcSize);
    if (QCryptographicHash::hash(block, QCryptographicHash::Md5) !=
        QByteArrayView(reinterpret_cast<const char*>(d + digestAt), 16))
        return true; // stale already: left as it is
    // The Patcher never changes the data, so the new digest needs a copy with the patches applied.
    // Their offsets are those of the file and are made relative to the block.
    for (qsizetype i = before; i < p.Patches().size(); ++i) {
        const BytePatch& patch = p.Patches()[i];
        block.replace(patch.offset - iptcAt, patch.after.size(), patch.after);
    }
    p.Put(digestAt, QCryptographicHash::hash(block, QCryptographicHash::Md5), false);
    return true;
}

bool PatchJpeg(Patcher& p, const RecordingDateEdit& edit)
{
    const uchar* d = p.data();
    // After the two bytes of the start marker, which PatchesFor has checked.
    qint64 at = 2;
    while (true) {
        if (at + 4 > p.size() || d[at] != 0xFF)
            return false;
        const uchar marker = d[at + 1];
        if (marker == 0xFF) {
            ++at; // fill byte
            continue;
        }
        if (marker == 0xDA || marker == 0xD9)
            return true; // the image data: no metadata after it is read
        // These markers stand alone; reading a length after them would take the next marker for
        // one.
        if ((marker >= 0xD0 && marker <= 0xD7) || marker == 0x01) {
            at += 2;
            continue;
        }
        // The length counts its own two bytes but not the marker: with 16, the body is 14 bytes
        // and the next marker is 18 bytes after this one. Less than 2 is impossible and would give
        // a negative body size.
        const qint64 length = qint64(d[at + 2]) << 8 | d[at + 3];
        if (length < 2 || at + 2 + length > p.size())
            return false;
        const qint64 body = at + 4;
        const qint64 bodySize = length - 2;
        if (marker == 0xE1) {
            static const char Exif[] = "Exif\0\0";
            static const char Xmp[] = "http://ns.adobe.com/xap/1.0/";
            // The TIFF block starts right after the six identifying bytes, and its offsets count
            // from there. XMP isn't looked for inside it, as a JPEG keeps that in a segment of its
            // own.
            if (bodySize >= 6 && std::memcmp(d + body, Exif, 6) == 0) {
                Tiff tiff(p, body + 6, bodySize - 6);
                if (!tiff.Read(edit, false))
                    return false;
            } else if (bodySize > qint64(sizeof Xmp) && std::memcmp(d + body, Xmp, sizeof Xmp) == 0) {
                // sizeof takes in the closing zero, which is part of the segment's identifier, so
                // the packet starts just after it.
                if (!PatchXmp(p, body + qint64(sizeof Xmp), bodySize - qint64(sizeof Xmp), edit))
                    return false;
            }
        } else if (marker == 0xED) {
            static const char Photoshop[] = "Photoshop 3.0";
            if (bodySize > qint64(sizeof Photoshop) &&
                std::memcmp(d + body, Photoshop, sizeof Photoshop) == 0 &&
                !PatchPhotoshop(p, body + qint64(sizeof Photoshop), bodySize - qint64(sizeof Photoshop),
                                edit))
                return false;
        }
        at += 2 + length;
    }
}

quint32 Be32(const uchar* p)
{
    return quint32(p[0]) << 24 | quint32(p[1]) << 16 | quint32(p[2]) << 8 | quint32(p[3]);
}

quint64 Be64(const uchar* p)
{
    return quint64(Be32(p)) << 32 | Be32(p + 4);
}

// Four characters as the number Be32 gives for the same bytes in a file, so box types compare as
// integers. The array size of 5 makes a name of any other length a compile error.
constexpr quint32 Type(const char (&s)[5])
{
    return quint32(uchar(s[0])) << 24 | quint32(uchar(s[1])) << 16 | quint32(uchar(s[2])) << 8 |
           quint32(uchar(s[3]));
}

struct Box
{
    quint32 type = 0;
    // After the header; size below is likewise that of the body alone.
    qint64 body = 0; // offset in the file
    qint64 size = 0;
};

// Boxes in [from, to): a size that leaves its parent is damage, not a cut-off file to guess at.
bool Children(const Patcher& p, qint64 from, qint64 to, QList<Box>& out)
{
    out.clear();
    const uchar* d = p.data();
    while (from < to) {
        if (to - from < 8)
            return false;
        // A size of 1 means that the real one follows the type as 64 bits, 0 that the box reaches
        // to the end of its parent. A plain box of 32 bytes at offset 100 gives a body at 108 of
        // 24 bytes, and the next box at 132.
        quint64 size = Be32(d + from);
        qint64 header = 8;
        if (size == 1) {
            if (to - from < 16)
                return false;
            size = Be64(d + from + 8);
            header = 16;
        } else if (size == 0) {
            size = quint64(to - from);
        }
        // A size below the header's would keep the walk from moving on. The comparison is
        // unsigned, so a huge 64-bit size can't pass as a negative number.
        if (size < quint64(header) || size > quint64(to - from))
            return false;
        out.append(Box{Be32(d + from + 4), from + header, qint64(size) - header});
        from += qint64(size);
    }
    return true;
}

// Creation and modification time of mvhd, tkhd or mdhd, where set.
bool PatchHeaderTimes(Patcher& p, const Box& box, const RecordingDateEdit& edit)
{
    const uchar* d = p.data();
    if (box.size < 1)
        return false;
    // Version 1 has 8-byte times, version 0 4-byte ones; both follow four bytes of version and
    // flags. The body must thus have at least 20 or 12 bytes, and a higher version is refused, as
    // its layout is unknown here.
    const bool wide = d[box.body] == 1;
    const qint64 width = wide ? 8 : 4;
    if (box.size < 4 + 2 * width || d[box.body] > 1)
        return false;
    for (int i = 0; i < 2; ++i) {
        const qint64 at = box.body + 4 + i * width;
        const quint64 value = wide ? Be64(d + at) : Be32(d + at);
        if (value == 0 || value > quint64(400'000'000'000))
            continue; // unset
        // Movie times count from 1904: a Unix time of 1,700,000,000 is stored as 3,782,844,800.
        qint64 unix = qint64(value) - MovieEpochToUnix;
        if (!NewUtc(unix, edit))
            return false;
        const qint64 movie = unix + MovieEpochToUnix;
        // 0 would read as unset, and a 4-byte field ends in February 2040. Refused instead of
        // stored with its upper bits cut off.
        if (movie <= 0 || (!wide && movie > 0xFFFFFFFFLL))
            return false;
        QByteArray bytes(int(width), '\0');
        // Big-endian: the lowest byte goes into the last place.
        for (int k = 0; k < width; ++k)
            bytes[int(width - 1 - k)] = char(quint64(movie) >> (8 * k) & 0xFF);
        p.Put(at, bytes);
    }
    return true;
}

const char AppleCreationDate[] = "com.apple.quicktime.creationdate";

bool PatchAppleKey(Patcher& p, const Box& meta, const RecordingDateEdit& edit)
{
    const uchar* d = p.data();
    // Told apart by where the first child's type lies: in QuickTime's form hdlr comes first, with
    // its type in bytes 4 to 7 of the body.
    qint64 from = meta.body;
    // ISO's meta is a full box (version and flags first), QuickTime's is not.
    if (meta.size >= 8 && Be32(d + from + 4) != Type("hdlr"))
        from += 4;
    QList<Box> boxes;
    if (!Children(p, from, meta.body + meta.size, boxes))
        return false;
    // Counts from 1, as ilst does, so 0 can mean that the key is absent. An item in ilst has the
    // key's number where other boxes have a type: the third key's value is in the item of type 3.
    quint32 index = 0;
    for (const Box& b : std::as_const(boxes)) {
        if (b.type != Type("keys"))
            continue;
        if (b.size < 8)
            return false;
        const quint32 count = Be32(d + b.body + 4);
        qint64 e = b.body + 8;
        const qint64 end = b.body + b.size;
        for (quint32 i = 1; i <= count; ++i) {
            if (end - e < 8)
                return false;
            // An entry is its size, a four-byte namespace and the name without a closing zero. The
            // size includes the first 8 bytes, so the date's key with its 32 characters has 40.
            // The lower limit of 8 also keeps the loop moving, and the check against end stops it
            // however large count is.
            const quint32 size = Be32(d + e);
            if (size < 8 || size > quint64(end - e))
                return false;
            if (size - 8 == sizeof AppleCreationDate - 1 &&
                std::memcmp(d + e + 8, AppleCreationDate, sizeof AppleCreationDate - 1) == 0)
                index = i;
            e += size;
        }
    }
    if (index == 0)
        return true;
    for (const Box& b : std::as_const(boxes)) {
        if (b.type != Type("ilst"))
            continue;
        QList<Box> items, values;
        if (!Children(p, b.body, b.body + b.size, items))
            return false;
        for (const Box& item : std::as_const(items)) {
            if (item.type != index)
                continue;
            if (!Children(p, item.body, item.body + item.size, values))
                return false;
            for (const Box& data : std::as_const(values)) {
                // The body starts with 4 bytes of value type, where 1 is UTF-8 text, and 4 of
                // locale; the text begins at 8.
                if (data.type != Type("data") || data.size < 8 || Be32(d + data.body) != 1)
                    continue;
                QByteArray text;
                if (!EditIsoText(d + data.body + 8, data.size - 8, edit, text))
                    return false;
                p.Put(data.body + 8, text);
            }
        }
    }
    return true;
}

bool PatchMovieBoxes(Patcher& p, qint64 from, qint64 to, const RecordingDateEdit& edit, int depth)
{
    QList<Box> boxes;
    // The depth limit bounds the recursion for boxes nested in each other by a damaged file; moov,
    // trak and mdia need depths 0 to 2.
    if (depth > 6 || !Children(p, from, to, boxes))
        return false;
    for (const Box& b : std::as_const(boxes)) {
        bool ok = true;
        if (b.type == Type("mvhd") || b.type == Type("tkhd") || b.type == Type("mdhd"))
            ok = PatchHeaderTimes(p, b, edit);
        else if (b.type == Type("trak") || b.type == Type("mdia") || b.type == Type("udta"))
            ok = PatchMovieBoxes(p, b.body, b.body + b.size, edit, depth + 1);
        else if (b.type == Type("meta"))
            ok = PatchAppleKey(p, b, edit);
        if (!ok)
            return false;
    }
    return true;
}

bool PatchMovie(Patcher& p, const RecordingDateEdit& edit)
{
    QList<Box> top;
    if (!Children(p, 0, p.size(), top))
        return false;
    int movies = 0;
    for (const Box& b : std::as_const(top)) {
        if (b.type != Type("moov"))
            continue;
        ++movies;
        if (!PatchMovieBoxes(p, b.body, b.body + b.size, edit, 0))
            return false;
    }
    // Without a moov there is nothing to change, and with two it isn't clear which one a player
    // reads, so both cases are refused.
    return movies == 1;
}

bool SameDate(const RecordingDate& a, const RecordingDate& b)
{
    const QDateTime ta = ClockAsUtc(a.clock), tb = ClockAsUtc(b.clock);
    if (!ta.isValid() || !tb.isValid())
        return false;
    // With both offsets known the moments are compared, so 15:30 at +02:00 equals 13:30 at +00:00.
    // Otherwise just the clocks can be compared. Milliseconds play no part.
    if (a.hasOffset && b.hasOffset)
        return ta.toSecsSinceEpoch() - a.offsetSeconds == tb.toSecsSinceEpoch() - b.offsetSeconds;
    return ta == tb;
}

// With patches, the hash the file will have once they are written, worked out without a changed
// copy: the old bytes up to a patch, the new ones, then on after it. This needs patches sorted by
// offset, without overlap, and with as many new bytes as old.
QByteArray HashWith(const uchar* data, qint64 size, const QList<BytePatch>* patches)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    qint64 at = 0;
    if (patches) {
        for (const BytePatch& patch : *patches) {
            hash.addData(QByteArrayView(reinterpret_cast<const char*>(data + at), patch.offset - at));
            hash.addData(patch.after);
            at = patch.offset + patch.after.size();
        }
    }
    hash.addData(QByteArrayView(reinterpret_cast<const char*>(data + at), size - at));
    return hash.result();
}

bool PutBytes(ContentFile& f, const QList<BytePatch>& patches, bool old)
{
    bool ok = true;
    // writeAt comes before `&& ok` so that a failed patch doesn't stop the others: when old bytes
    // are put back, as many as possible should return. The sync runs after a failure for the same
    // reason.
    for (const BytePatch& patch : patches)
        ok = f.writeAt(patch.offset, old ? patch.before : patch.after) && ok;
    return f.sync() && ok;
}

} // namespace

bool EditFor(const ChangeRequest& request, RecordingDateEdit& edit)
{
    edit = RecordingDateEdit();
    if (request.mode == ChangeRequest::Shift) {
        edit.shift = true;
        edit.amounts = request.shift;
        return true;
    }
    if (request.mode != ChangeRequest::Absolute)
        return false;
    FILETIME ft;
    if (!LocalDateTimeToFileTime(request.value, ft))
        return false;
    const SYSTEMTIME f = DateTimeToFields(request.value);
    edit.value = WallClock{f.wYear, f.wMonth, f.wDay, f.wHour, f.wMinute, f.wSecond, 0};
    qint64 seconds = 0;
    quint32 nanoseconds = 0;
    FileTimeToUnix(ft, seconds, nanoseconds);
    const QDateTime local = ClockAsUtc(edit.value);
    if (!local.isValid())
        return false;
    // The same clock read as UTC, minus the true UTC time, is the offset at that date: 15:30 local
    // that is 13:30 UTC gives 7200.
    edit.offsetSeconds = int(local.toSecsSinceEpoch() - seconds);
    return true;
}

// Picks the format by the first bytes, never by the file's name. Damage is reported before a
// missing date, since a walk that broke off can't tell whether there is one.
StampError PatchesFor(const uchar* data, qint64 size, const RecordingDateEdit& edit,
                      QList<BytePatch>& patches)
{
    patches.clear();
    Patcher p(data, size);
    bool ok = false;
    if (size >= 4 && data[0] == 0xFF && data[1] == 0xD8)
        ok = PatchJpeg(p, edit);
    else if (size >= 8 && ((data[0] == 'I' && data[1] == 'I' && data[2] == 42 && data[3] == 0) ||
                           (data[0] == 'M' && data[1] == 'M' && data[2] == 0 && data[3] == 42)))
        ok = Tiff(p, 0, size).Read(edit, true);
    else if (LooksLikeMovie(data, size))
        ok = PatchMovie(p, edit);
    else
        return StampError::RecordingDateNotWritable;
    if (!ok)
        return StampError::StructureUnreadable;
    if (p.Found() == 0)
        return StampError::NoRecordingDate;
    patches = std::move(p.Patches());
    // The walkers add patches in the order they search, which for XMP goes by property name and
    // not by position; HashWith needs them by offset.
    std::sort(patches.begin(), patches.end(),
              [](const BytePatch& a, const BytePatch& b) { return a.offset < b.offset; });
    // Two entries of a damaged file can point to the same bytes. The second patch would then no
    // longer find its old bytes, and undoing would be unclear. After 19 bytes at 100, the next
    // patch may start at 119 at the earliest.
    for (qsizetype i = 1; i < patches.size(); ++i) {
        if (patches[i].offset < patches[i - 1].offset + patches[i - 1].before.size())
            return StampError::StructureUnreadable;
    }
    return StampError::None;
}

// Writes nothing. The date is read first so that the one expected afterwards can be worked out
// from it; a date that can't be read doesn't stop the plan, but then the hash alone checks the
// result.
StampError PlanContentChange(const QByteArray& path, const RecordingDateEdit& edit, ContentChange& out)
{
    out = ContentChange();
    RecordingDate found;
    const bool readable = ReadRecordingDate(path, found);
    QuietFile file(path);
    if (!file.isOpen())
        return QFileInfo::exists(PathText(path)) ? StampError::NoPermission : StampError::NotFound;
    const uchar* data = file.data();
    if (!data)
        return file.size() == 0 ? StampError::RecordingDateNotWritable : StampError::Other;
    const StampError error = PatchesFor(data, file.size(), edit, out.patches);
    if (error != StampError::None)
        return error;
    out.hashBefore = HashWith(data, file.size(), nullptr);
    out.hashAfter = HashWith(data, file.size(), &out.patches);
    out.checkDate = readable;
    if (readable) {
        out.expected = found;
        if (edit.shift) {
            // The expected date keeps the offset it was read with, as a shift leaves the written
            // zones alone.
            if (!ShiftClock(out.expected.clock, edit.amounts))
                return StampError::NoFileTime;
        } else {
            out.expected.clock = edit.value;
            out.expected.hasOffset = true;
            out.expected.offsetSeconds = edit.offsetSeconds;
        }
    }
    return StampError::None;
}

// The change that undoes this one, for WriteContentChange: its hashAfter is the original content's
// hash, so the undo is checked byte for byte. No expected date is carried over.
ContentChange Reversed(const ContentChange& change)
{
    ContentChange r;
    r.hashBefore = change.hashAfter;
    r.hashAfter = change.hashBefore;
    for (const BytePatch& p : change.patches)
        r.patches.append(BytePatch{p.offset, p.after, p.before});
    return r;
}

// Empty means that the file couldn't be read. An empty file is handled apart, so that its missing
// data pointer isn't taken for a failure.
QByteArray ContentHash(const QByteArray& path)
{
    QuietFile file(path);
    if (!file.isOpen())
        return {};
    if (file.size() == 0)
        return QCryptographicHash::hash(QByteArray(), QCryptographicHash::Sha256);
    const uchar* data = file.data();
    return data ? HashWith(data, file.size(), nullptr) : QByteArray();
}

// Compares every patch's old bytes before the first write, so ChangedSince leaves the file
// untouched. A change by another program elsewhere in the file isn't seen there, but it makes the
// final hash differ, and the patches are then undone.
StampError WriteContentChange(const QByteArray& path, const ContentChange& change)
{
    ContentFile f(path);
    if (!f.isOpen())
        return QFileInfo::exists(PathText(path)) ? StampError::NoPermission : StampError::NotFound;
    // Planned a moment ago; another program may have written since.
    for (const BytePatch& patch : change.patches) {
        QByteArray now(patch.before.size(), '\0');
        if (!f.readAt(patch.offset, now) || now != patch.before)
            return StampError::ChangedSince;
    }
    if (!PutBytes(f, change.patches, false)) {
        PutBytes(f, change.patches, true);
        return StampError::Other;
    }
    RecordingDate read;
    // Read through the path again, not from what was just handed over for writing. The hash comes
    // first; the date is read only if the bytes are as planned, and shows that a reader finds the
    // new one.
    const bool back =
        ContentHash(path) == change.hashAfter &&
        (!change.checkDate || (ReadRecordingDate(path, read) && SameDate(read, change.expected)));
    if (!back) {
        PutBytes(f, change.patches, true);
        return StampError::RecordingDateNotKept;
    }
    return StampError::None;
}

// Doesn't compare the present bytes first, so it can also undo a change that was only partly
// written. True only if every patch and the sync succeeded.
bool RestoreContent(const QByteArray& path, const ContentChange& change)
{
    ContentFile f(path);
    return f.isOpen() && PutBytes(f, change.patches, true);
}

} // namespace Kronel
