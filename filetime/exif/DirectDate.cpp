#include "filetime/exif/DirectDate.h"

#include <cstring>

namespace Kronel {

namespace {

constexpr quint32 Tag(const char (&s)[5])
{
    return quint32(uchar(s[0])) << 24 | quint32(uchar(s[1])) << 16 | quint32(uchar(s[2])) << 8 |
           quint32(uchar(s[3]));
}

quint32 Be32(const uchar* p)
{
    return quint32(p[0]) << 24 | quint32(p[1]) << 16 | quint32(p[2]) << 8 | quint32(p[3]);
}

quint64 Be64(const uchar* p)
{
    return quint64(Be32(p)) << 32 | Be32(p + 4);
}

// 1904-01-01 (the movie epoch) to 1970-01-01, in seconds.
constexpr qint64 MovieEpochToUnix = 2'082'844'800;

struct Box
{
    quint32 type = 0;
    const uchar* body = nullptr;
    qint64 size = 0; // of the body
};

// The boxes one after the other in a span. Every step moves on by at least a header, so damaged sizes
// can neither loop nor reach outside the span; a box longer than what is left (a cut-off file) is
// taken up to the end.
class Boxes
{
  public:
    Boxes(const uchar* data, qint64 size) : m_p(data), m_end(data + size) {}

    bool next(Box& box)
    {
        const qint64 left = m_end - m_p;
        if (left < 8)
            return false;
        quint64 size = Be32(m_p);
        qint64 header = 8;
        if (size == 1) {
            if (left < 16)
                return false;
            size = Be64(m_p + 8);
            header = 16;
        } else if (size == 0) {
            size = quint64(left); // up to the end of the file
        }
        if (size < quint64(header))
            return false;
        if (size > quint64(left))
            size = quint64(left);
        box.type = Be32(m_p + 4);
        box.body = m_p + header;
        box.size = qint64(size) - header;
        m_p += size;
        return true;
    }

    bool find(quint32 type, Box& box)
    {
        while (next(box))
            if (box.type == type)
                return true;
        return false;
    }

  private:
    const uchar* m_p;
    const uchar* m_end;
};

const char* const AppleCreationDate = "com.apple.quicktime.creationdate";

// The value of Apple's creation-date key in a meta box (moov/meta: keys names it, ilst holds it).
bool AppleKeyDate(const Box& meta, RecordingDate& out)
{
    const uchar* body = meta.body;
    qint64 size = meta.size;
    // ISO's meta is a full box (version and flags first), QuickTime's is not: its hdlr comes at once.
    if (size >= 8 && Be32(body + 4) != Tag("hdlr")) {
        body += 4;
        size -= 4;
    }
    quint32 index = 0;
    Box box;
    Boxes keys(body, size);
    if (!keys.find(Tag("keys"), box) || box.size < 8)
        return false;
    const quint32 count = Be32(box.body + 4);
    const uchar* p = box.body + 8;
    const uchar* end = box.body + box.size;
    const size_t nameLength = std::strlen(AppleCreationDate);
    for (quint32 i = 1; i <= count && end - p >= 8; ++i) {
        const quint32 entrySize = Be32(p);
        if (entrySize < 8 || entrySize > quint64(end - p))
            return false;
        if (entrySize - 8 == nameLength && std::memcmp(p + 8, AppleCreationDate, nameLength) == 0) {
            index = i;
            break;
        }
        p += entrySize;
    }
    if (index == 0)
        return false;
    Boxes list(body, size);
    if (!list.find(Tag("ilst"), box))
        return false;
    Boxes items(box.body, box.size);
    Box item;
    if (!items.find(index, item))
        return false;
    Boxes values(item.body, item.size);
    Box data;
    // data: type (1 is UTF-8) and locale, then the text.
    if (!values.find(Tag("data"), data) || data.size < 8 || Be32(data.body) != 1)
        return false;
    const std::string text(reinterpret_cast<const char*>(data.body + 8), size_t(data.size - 8));
    return ParseIsoDateTime(text, out);
}

// The movie header's creation time: seconds since 1904 in UTC, 0 when the writer left it unset.
bool HeaderDate(const Box& mvhd, RecordingDate& out)
{
    if (mvhd.size < 4)
        return false;
    const int version = mvhd.body[0];
    quint64 seconds = 0;
    if (version == 1 && mvhd.size >= 12)
        seconds = Be64(mvhd.body + 4);
    else if (version == 0 && mvhd.size >= 8)
        seconds = Be32(mvhd.body + 4);
    // Zero is unset; beyond 9999 is no date either, and would overflow below.
    if (seconds == 0 || seconds > quint64(400'000'000'000))
        return false;
    out = RecordingDate{};
    out.clock = UtcClock(qint64(seconds) - MovieEpochToUnix);
    out.hasOffset = true;
    out.offsetSeconds = 0;
    return true;
}

// CIFF: a heap is a run of records whose directory sits at its end; the last four bytes of the heap say
// where the directory starts. A record's tag says where its value is (in the heap or in the entry) and
// whether it is a heap of its own.
class Ciff
{
  public:
    explicit Ciff(bool bigEndian) : m_big(bigEndian) {}

    quint32 u32(const uchar* p) const
    {
        return m_big ? Be32(p)
                     : quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24;
    }
    quint16 u16(const uchar* p) const
    {
        return m_big ? quint16(p[0] << 8 | p[1]) : quint16(p[0] | p[1] << 8);
    }

    // The value of the record with this tag, in this heap or the heaps below it. Damaged heaps may
    // point at each other: the depth and the records looked at are bounded.
    bool find(const uchar* heap, qint64 size, quint16 tag, const uchar*& value, qint64& valueSize,
              int depth = 0)
    {
        if (size < 6 || depth > 4)
            return false;
        const quint32 dir = u32(heap + size - 4);
        if (dir > quint64(size - 4) || size - 4 - dir < 2)
            return false;
        const uchar* p = heap + dir;
        const quint16 count = u16(p);
        if (qint64(count) * 10 > size - 4 - dir - 2)
            return false;
        p += 2;
        for (int i = 0; i < count; ++i, p += 10) {
            if (--m_budget < 0)
                return false;
            const quint16 entryTag = u16(p);
            const quint32 length = u32(p + 2);
            const quint32 offset = u32(p + 6);
            const quint16 location = entryTag & 0xc000;
            const quint16 type = entryTag & 0x3800;
            if ((entryTag & 0x3fff) == tag) {
                if (location == 0x4000) {
                    value = p + 2;
                    valueSize = 8;
                    return true;
                }
                if (location == 0 && offset <= quint64(size) && length <= quint64(size) - offset) {
                    value = heap + offset;
                    valueSize = length;
                    return true;
                }
                return false;
            }
            if (location == 0 && (type == 0x2800 || type == 0x3000) && offset <= quint64(size) &&
                length <= quint64(size) - offset &&
                find(heap + offset, length, tag, value, valueSize, depth + 1))
                return true;
        }
        return false;
    }

  private:
    bool m_big;
    int m_budget = 4096;
};

// A variable-length EBML number: the count of leading zero bits in the first byte says how many bytes
// follow. An element's id keeps its length marker, a size does not; a size of all ones is unknown.
bool EbmlNumber(const uchar*& p, const uchar* end, int longest, bool keepMarker, quint64& value,
                bool& unknown)
{
    if (p >= end || *p == 0)
        return false;
    int length = 1;
    while (!(*p & (0x80 >> (length - 1))))
        ++length;
    if (length > longest || end - p < length)
        return false;
    value = keepMarker ? *p : *p & (0xff >> length);
    bool allOnes = value == quint64(0xff >> length);
    for (int i = 1; i < length; ++i) {
        value = value << 8 | p[i];
        allOnes = allOnes && p[i] == 0xff;
    }
    unknown = !keepMarker && allOnes;
    p += length;
    return true;
}

struct Element
{
    quint64 id = 0;
    const uchar* body = nullptr;
    qint64 size = 0;
    bool unknownSize = false; // runs to the end of its parent
};

// The elements one after the other in a span, like Boxes: a size beyond the span is cut to it, and an
// element of unknown size ends the walk after it, since nothing says where the next one starts.
class Elements
{
  public:
    Elements(const uchar* data, qint64 size) : m_p(data), m_end(data + size) {}

    bool next(Element& element)
    {
        if (m_budget-- <= 0)
            return false;
        quint64 size = 0;
        bool unknown = false;
        if (!EbmlNumber(m_p, m_end, 4, true, element.id, unknown) ||
            !EbmlNumber(m_p, m_end, 8, false, size, unknown)) {
            m_p = m_end;
            return false;
        }
        const qint64 left = m_end - m_p;
        element.body = m_p;
        element.unknownSize = unknown;
        element.size = unknown || size > quint64(left) ? left : qint64(size);
        m_p += element.size;
        return true;
    }

    bool find(quint64 id, Element& element)
    {
        while (next(element))
            if (element.id == id)
                return true;
        return false;
    }

  private:
    const uchar* m_p;
    const uchar* m_end;
    int m_budget = 1024; // elements looked at; the Info element comes early in every muxer's files
};

quint32 Le32(const uchar* p)
{
    return quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24;
}

// The IDIT chunk at the top of an AVI or in its header list.
bool FindIdit(const uchar* p, qint64 size, int depth, const uchar*& text, qint64& textSize)
{
    for (int chunks = 0; chunks < 256 && size >= 8; ++chunks) {
        const quint32 id = Be32(p);
        const qint64 length = qMin<qint64>(Le32(p + 4), size - 8);
        if (id == Tag("IDIT")) {
            text = p + 8;
            textSize = length;
            return true;
        }
        if (id == Tag("LIST") && depth == 0 && length >= 4 && Be32(p + 8) == Tag("hdrl") &&
            FindIdit(p + 12, length - 4, depth + 1, text, textSize))
            return true;
        const qint64 step = 8 + length + (length & 1); // chunks are padded to an even length
        if (step >= size)
            break;
        p += step;
        size -= step;
    }
    return false;
}

// "THU OCT 26 16:46:04 2006" as C's ctime() writes it, any case, the day padded or not.
bool ParseCtime(const std::string& s, WallClock& c)
{
    static const char* const months[] = {"jan", "feb", "mar", "apr", "may", "jun",
                                         "jul", "aug", "sep", "oct", "nov", "dec"};
    if (s.size() < 23 || s[3] != ' ' || s[7] != ' ')
        return false;
    std::string month = s.substr(4, 3);
    for (char& ch : month)
        ch = char(ch | 0x20);
    c.month = 0;
    for (int m = 0; m < 12; ++m)
        if (month == months[m])
            c.month = m + 1;
    size_t pos = 8;
    if (s[pos] == ' ')
        ++pos;
    const size_t dayDigits = s[pos + 1] == ' ' ? 1 : 2;
    if (c.month == 0 || !Digits(s, pos, dayDigits, c.day))
        return false;
    pos += dayDigits + 1;
    return Digits(s, pos, 2, c.hour) && s.size() > pos + 8 && s[pos + 2] == ':' &&
           Digits(s, pos + 3, 2, c.minute) && s[pos + 5] == ':' && Digits(s, pos + 6, 2, c.second) &&
           s[pos + 8] == ' ' && Digits(s, pos + 9, 4, c.year);
}

} // namespace

bool LooksLikeMatroska(const uchar* data, qint64 size)
{
    return data && size >= 4 && Be32(data) == 0x1a45dfa3;
}

bool ReadMatroskaDate(const uchar* data, qint64 size, RecordingDate& out)
{
    if (!LooksLikeMatroska(data, size))
        return false;
    constexpr quint64 segmentId = 0x18538067, infoId = 0x1549a966, dateId = 0x4461;
    Elements top(data, size);
    Element segment, info, date;
    if (!top.find(segmentId, segment))
        return false;
    Elements children(segment.body, segment.size);
    if (!children.find(infoId, info))
        return false;
    Elements fields(info.body, info.size);
    if (!fields.find(dateId, date) || date.size != 8)
        return false;
    const qint64 nanoseconds = qint64(Be64(date.body));
    if (nanoseconds == 0)
        return false;
    // 2001-01-01 in Unix seconds; whole seconds rounded down, also before 2001.
    constexpr qint64 matroskaEpoch = 978'307'200, billion = 1'000'000'000;
    qint64 seconds = nanoseconds / billion;
    qint64 rest = nanoseconds % billion;
    if (rest < 0) {
        rest += billion;
        --seconds;
    }
    out = RecordingDate{};
    out.clock = UtcClock(matroskaEpoch + seconds);
    out.clock.millisecond = int(rest / 1'000'000);
    out.hasOffset = true;
    return true;
}

bool LooksLikeAvi(const uchar* data, qint64 size)
{
    return data && size >= 12 && Be32(data) == Tag("RIFF") && Be32(data + 8) == Tag("AVI ");
}

bool ReadAviDate(const uchar* data, qint64 size, RecordingDate& out)
{
    if (!LooksLikeAvi(data, size))
        return false;
    const uchar* text = nullptr;
    qint64 textSize = 0;
    if (!FindIdit(data + 12, size - 12, 0, text, textSize))
        return false;
    std::string s(reinterpret_cast<const char*>(text), size_t(qMin<qint64>(textSize, 64)));
    while (!s.empty() && (s.back() == '\0' || s.back() == '\n' || s.back() == '\r' || s.back() == ' '))
        s.pop_back();
    RecordingDate date; // the camera's local time
    WallClock& c = date.clock;
    const bool numeric = s.size() == 19 && Digits(s, 0, 4, c.year) && Digits(s, 5, 2, c.month) &&
                         Digits(s, 8, 2, c.day) && Digits(s, 11, 2, c.hour) && Digits(s, 14, 2, c.minute) &&
                         Digits(s, 17, 2, c.second);
    if (!numeric && !ParseCtime(s, c))
        return false;
    out = date;
    return true;
}

namespace {

// Reads big-endian fields one after the other inside a span; a read past its end fails and leaves
// every later read failing too.
class Fields
{
  public:
    Fields(const uchar* data, qint64 size) : m_p(data), m_end(data + size) {}

    // A field of 0, 1, 2, 4 or 8 bytes.
    bool read(int bytes, quint64& value)
    {
        if (m_failed || bytes < 0 || bytes > 8 || m_end - m_p < bytes) {
            m_failed = true;
            return false;
        }
        value = 0;
        for (int i = 0; i < bytes; ++i)
            value = value << 8 | *m_p++;
        return true;
    }
    quint64 take(int bytes)
    {
        quint64 value = 0;
        read(bytes, value);
        return value;
    }
    bool ok() const { return !m_failed; }

  private:
    const uchar* m_p;
    const uchar* m_end;
    bool m_failed = false;
};

// The id of the item of type Exif in an iinf box, 0 for none.
quint32 ExifItemId(const Box& iinf)
{
    Fields head(iinf.body, iinf.size);
    const quint64 version = head.take(1);
    head.take(3);
    head.take(version == 0 ? 2 : 4); // the entry count; the boxes that follow say as much
    if (!head.ok())
        return 0;
    const qint64 entries = version == 0 ? 6 : 8;
    Boxes infos(iinf.body + entries, iinf.size - entries);
    Box infe;
    for (int count = 0; count < 4096 && infos.find(Tag("infe"), infe); ++count) {
        Fields f(infe.body, infe.size);
        const quint64 infeVersion = f.take(1);
        f.take(3);
        if (infeVersion < 2)
            continue; // no item type before version 2
        const quint64 id = f.take(infeVersion == 2 ? 2 : 4);
        f.take(2); // protection index
        const quint64 type = f.take(4);
        if (f.ok() && type == Tag("Exif"))
            return quint32(id);
    }
    return 0;
}

// Where the item's first extent lies: in the file (construction method 0) or in the meta box's idat
// (1). The span is checked against what holds it.
bool ItemExtent(const Box& iloc, quint32 item, const uchar* file, qint64 fileSize, const Box* idat,
                const uchar*& start, qint64& length)
{
    Fields f(iloc.body, iloc.size);
    const quint64 version = f.take(1);
    f.take(3);
    const quint64 sizes = f.take(1), moreSizes = f.take(1);
    const int offsetSize = int(sizes >> 4), lengthSize = int(sizes & 15), baseSize = int(moreSizes >> 4);
    const int indexSize = version == 1 || version == 2 ? int(moreSizes & 15) : 0;
    const quint64 count = f.take(version < 2 ? 2 : 4);
    for (quint64 i = 0; i < count && f.ok(); ++i) {
        const quint64 id = f.take(version < 2 ? 2 : 4);
        const quint64 method = version == 1 || version == 2 ? f.take(2) & 15 : 0;
        f.take(2); // data reference: 0 is this file
        const quint64 base = f.take(baseSize);
        const quint64 extents = f.take(2);
        quint64 offset = 0, extentLength = 0;
        // Extents of no bytes at all would let a damaged count spin here: one is enough to read them.
        const quint64 extentsRead =
            indexSize + offsetSize + lengthSize == 0 ? qMin<quint64>(extents, 1) : extents;
        for (quint64 e = 0; e < extentsRead && f.ok(); ++e) {
            f.take(indexSize);
            const quint64 o = f.take(offsetSize), l = f.take(lengthSize);
            if (e == 0) {
                offset = o;
                extentLength = l;
            }
        }
        if (!f.ok() || id != item)
            continue;
        if (extents == 0 || method > 1 || (method == 1 && !idat))
            return false;
        const uchar* holder = method == 0 ? file : idat->body;
        const quint64 holderSize = quint64(method == 0 ? fileSize : idat->size);
        if (base > holderSize || offset > holderSize - base)
            return false;
        const quint64 at = base + offset;
        if (extentLength == 0 || extentLength > holderSize - at) // 0: up to the end
            extentLength = holderSize - at;
        start = holder + at;
        length = qint64(extentLength);
        return true;
    }
    return false;
}

} // namespace

bool HeifExifBlock(const uchar* data, qint64 size, const uchar*& block, qint64& blockSize)
{
    if (!data || size < 16 || Be32(data + 4) != Tag("ftyp"))
        return false;
    Boxes top(data, size);
    Box meta;
    if (!top.find(Tag("meta"), meta) || meta.size < 4)
        return false;
    Box iinf, iloc, idat;
    Boxes a(meta.body + 4, meta.size - 4), b(meta.body + 4, meta.size - 4), c(meta.body + 4, meta.size - 4);
    if (!a.find(Tag("iinf"), iinf) || !b.find(Tag("iloc"), iloc))
        return false;
    const bool hasIdat = c.find(Tag("idat"), idat);
    const quint32 item = ExifItemId(iinf);
    const uchar* start = nullptr;
    qint64 length = 0;
    if (item == 0 || !ItemExtent(iloc, item, data, size, hasIdat ? &idat : nullptr, start, length))
        return false;
    // The item: the offset of the TIFF header after these four bytes (past "Exif\0\0"), then the block.
    if (length < 4 || Be32(start) > quint64(length - 4))
        return false;
    const qint64 skip = 4 + qint64(Be32(start));
    if (length - skip < 8)
        return false;
    block = start + skip;
    blockSize = length - skip;
    return true;
}

bool Cr3ExifBlock(const uchar* data, qint64 size, const uchar*& block, qint64& blockSize)
{
    if (!data || size < 16 || Be32(data + 4) != Tag("ftyp") || Be32(data + 8) != Tag("crx "))
        return false;
    static const uchar canon[16] = {0x85, 0xc0, 0xb6, 0x87, 0x82, 0x0f, 0x11, 0xe0,
                                    0x81, 0x11, 0xf4, 0xce, 0x46, 0x2b, 0x6a, 0x48};
    Boxes top(data, size);
    Box moov, uuid, cmt;
    if (!top.find(Tag("moov"), moov))
        return false;
    Boxes children(moov.body, moov.size);
    while (children.find(Tag("uuid"), uuid)) {
        if (uuid.size < 16 || std::memcmp(uuid.body, canon, 16) != 0)
            continue;
        Boxes records(uuid.body + 16, uuid.size - 16);
        if (!records.find(Tag("CMT2"), cmt) || cmt.size < 8)
            return false;
        block = cmt.body;
        blockSize = cmt.size;
        return true;
    }
    return false;
}

bool LooksLikeCrw(const uchar* data, qint64 size)
{
    return data && size >= 26 && ((data[0] == 'I' && data[1] == 'I') || (data[0] == 'M' && data[1] == 'M')) &&
           std::memcmp(data + 6, "HEAPCCDR", 8) == 0;
}

bool ReadCrwDate(const uchar* data, qint64 size, RecordingDate& out)
{
    if (!LooksLikeCrw(data, size))
        return false;
    Ciff ciff(data[0] == 'M');
    const quint32 headerLength = ciff.u32(data + 2);
    if (headerLength < 14 || headerLength >= quint64(size))
        return false;
    const uchar* value = nullptr;
    qint64 valueSize = 0;
    constexpr quint16 timeStamp = 0x180e;
    if (!ciff.find(data + headerLength, size - headerLength, timeStamp, value, valueSize) || valueSize < 4)
        return false;
    const quint32 seconds = ciff.u32(value);
    if (seconds == 0)
        return false;
    out = RecordingDate{};
    out.clock = UtcClock(seconds); // the camera's wall clock, no zone
    return true;
}

bool LooksLikeMovie(const uchar* data, qint64 size)
{
    if (!data || size < 12)
        return false;
    const quint32 type = Be32(data + 4);
    if (type == Tag("ftyp")) {
        const quint32 brand = Be32(data + 8);
        for (const quint32 movie :
             {Tag("qt  "), Tag("isom"), Tag("iso2"), Tag("iso4"), Tag("iso5"), Tag("iso6"), Tag("mp41"),
              Tag("mp42"), Tag("mp71"), Tag("M4V "), Tag("M4VH"), Tag("M4VP"), Tag("avc1"), Tag("MSNV"),
              Tag("XAVC"), Tag("mmp4"), Tag("f4v "), Tag("dash")})
            if (brand == movie)
                return true;
        const quint32 prefix = brand & 0xffffff00u;
        return prefix == (Tag("3gp ") & 0xffffff00u) || prefix == (Tag("3g2 ") & 0xffffff00u);
    }
    // Older QuickTime files start without ftyp.
    for (const quint32 first : {Tag("moov"), Tag("mdat"), Tag("wide"), Tag("free"), Tag("skip")})
        if (type == first)
            return true;
    return false;
}

bool ReadMovieDate(const uchar* data, qint64 size, RecordingDate& out)
{
    if (!data || size <= 0)
        return false;
    Boxes top(data, size);
    Box moov;
    if (!top.find(Tag("moov"), moov))
        return false;
    // Phones write the key into moov/meta; ffmpeg and several editors into moov/udta/meta, some into a
    // track's meta.
    Box box;
    Boxes metas(moov.body, moov.size);
    while (metas.find(Tag("meta"), box))
        if (AppleKeyDate(box, out))
            return true;
    for (const quint32 holder : {Tag("udta"), Tag("trak")}) {
        Boxes holders(moov.body, moov.size);
        Box outer;
        while (holders.find(holder, outer)) {
            Boxes inner(outer.body, outer.size);
            while (inner.find(Tag("meta"), box))
                if (AppleKeyDate(box, out))
                    return true;
        }
    }
    Boxes headers(moov.body, moov.size);
    return headers.find(Tag("mvhd"), box) && HeaderDate(box, out);
}

bool ParseIsoDateTime(const std::string& text, RecordingDate& out)
{
    std::string s = text;
    while (!s.empty() && (s.back() == '\0' || s.back() == ' '))
        s.pop_back();
    RecordingDate date;
    WallClock& c = date.clock;
    if (!Digits(s, 0, 4, c.year) || s.size() < 10 || s[4] != '-' || !Digits(s, 5, 2, c.month) ||
        s[7] != '-' || !Digits(s, 8, 2, c.day))
        return false;
    size_t pos = 10;
    if (pos < s.size()) {
        if (s[pos] != 'T' || !Digits(s, pos + 1, 2, c.hour) || s.size() < pos + 6 || s[pos + 3] != ':' ||
            !Digits(s, pos + 4, 2, c.minute))
            return false;
        pos += 6;
        if (pos < s.size() && s[pos] == ':') {
            if (!Digits(s, pos + 1, 2, c.second))
                return false;
            pos += 3;
            if (pos < s.size() && (s[pos] == '.' || s[pos] == ',')) {
                int digits = 0;
                for (++pos; pos < s.size() && s[pos] >= '0' && s[pos] <= '9'; ++pos, ++digits)
                    if (digits < 3)
                        c.millisecond = c.millisecond * 10 + (s[pos] - '0');
                if (digits == 0)
                    return false;
                for (; digits < 3; ++digits)
                    c.millisecond *= 10;
            }
        }
        if (pos < s.size()) {
            int h = 0, m = 0;
            if (s[pos] == 'Z' && pos + 1 == s.size()) {
                date.hasOffset = true;
            } else if ((s[pos] == '+' || s[pos] == '-') && Digits(s, pos + 1, 2, h) &&
                       ((s.size() == pos + 6 && s[pos + 3] == ':' && Digits(s, pos + 4, 2, m)) ||
                        (s.size() == pos + 5 && Digits(s, pos + 3, 2, m)) || s.size() == pos + 3) &&
                       h <= 23 && m <= 59) {
                date.hasOffset = true;
                date.offsetSeconds = (h * 3600 + m * 60) * (s[pos] == '-' ? -1 : 1);
            } else {
                return false;
            }
        }
    }
    if (c.year <= 0 || c.month <= 0 || c.day <= 0)
        return false;
    out = date;
    return true;
}

WallClock UtcClock(qint64 unixSeconds)
{
    // Civil from days (proleptic Gregorian), as in the well-known algorithm by Howard Hinnant.
    qint64 days = unixSeconds / 86'400;
    qint64 rest = unixSeconds % 86'400;
    if (rest < 0) {
        rest += 86'400;
        --days;
    }
    days += 719'468;
    const qint64 era = (days >= 0 ? days : days - 146'096) / 146'097;
    const qint64 doe = days - era * 146'097;
    const qint64 yoe = (doe - doe / 1460 + doe / 36'524 - doe / 146'096) / 365;
    const qint64 doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const qint64 mp = (5 * doy + 2) / 153;
    WallClock c;
    c.day = int(doy - (153 * mp + 2) / 5 + 1);
    c.month = int(mp < 10 ? mp + 3 : mp - 9);
    c.year = int(yoe + era * 400 + (c.month <= 2 ? 1 : 0));
    c.hour = int(rest / 3600);
    c.minute = int(rest / 60 % 60);
    c.second = int(rest % 60);
    return c;
}

bool Digits(const std::string& s, size_t pos, size_t count, int& value)
{
    if (pos + count > s.size())
        return false;
    value = 0;
    for (size_t i = pos; i < pos + count; ++i) {
        if (s[i] < '0' || s[i] > '9')
            return false;
        value = value * 10 + (s[i] - '0');
    }
    return true;
}

} // namespace Kronel
