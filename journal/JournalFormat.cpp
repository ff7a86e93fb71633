#include "journal/JournalFormat.h"

#include "filetime/exif/RecordingDateWrite.h"

#include <QBuffer>
#include <QFile>
#include <QtEndian>
#include <algorithm>
#include <array>
#include <cstring>

namespace Kronel {

namespace {

constexpr char Magic[8] = {'K', 'R', 'O', 'N', 'E', 'L', 'V', 'L'};
// 8 bytes of magic and 4 of version make 12, which is also the offset of the first record, the
// header.
constexpr qsizetype StartSize = sizeof Magic + 4;
// Far above any real record; a larger length can only come from garbage.
constexpr quint32 MaxBody = 64u << 20;

enum RecordKind : quint8
{
    HeaderRecord = 1,
    EntryRecord = 2,
    ClosingRecord = 3,
    WrittenRecord = 4,
    EndRecord = 5,
    ContentRecord = 6 // follows the entry whose file content the run changed
};

// Kind, size of the closing record and entry count: 13 bytes, 21 with length and checksum.
// ReadJournalSummary looks for this record exactly 21 bytes before the end of the file, so unlike
// the others it can't grow.
constexpr qsizetype EndBody = 1 + 4 + 8;
constexpr qsizetype EndSize = 4 + EndBody + 4;

constexpr quint32 OldestFormatVersion = 1;
// The kept stamps of one entry: a byte for the folder flag and three stamps of 13 bytes.
constexpr qsizetype KeptStampsSize = 40;

// Eight tables, so that the checksum takes eight bytes a step: a run writes a record per entry,
// and the byte-wise loop alone cost a tenth of the journal's time.
using CrcTables = std::array<std::array<quint32, 256>, 8>;

// The tables are built once, at the first call. t[0] is the usual byte-wise table of the reflected
// CRC-32; t[k][i] is what byte i becomes after k more zero bytes.
const CrcTables& CrcTable()
{
    static const CrcTables tables = [] {
        CrcTables t{};
        for (quint32 i = 0; i < 256; ++i) {
            quint32 c = i;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[0][i] = c;
        }
        for (quint32 i = 0; i < 256; ++i) {
            // Each table comes from the one before by pushing one more zero byte through, so k has
            // to run upward.
            for (int k = 1; k < 8; ++k)
                t[k][i] = (t[k - 1][i] >> 8) ^ t[0][t[k - 1][i] & 0xFF];
        }
        return t;
    }();
    return tables;
}

// The common CRC-32, as in zlib: the text "123456789" gives 0xCBF43926. Another start value or
// final XOR would make the existing journals read as damaged.
quint32 Crc32(const char* data, qsizetype size)
{
    const CrcTables& t = CrcTable();
    const auto* p = reinterpret_cast<const uchar*>(data);
    quint32 c = 0xFFFFFFFFu;
    for (; size >= 8; size -= 8, p += 8) {
        // The checksum so far is mixed into the first four bytes. These are put together by hand,
        // so the result doesn't depend on the machine's byte order or on alignment.
        const quint32 lo =
            c ^ (quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24);
        // The first byte has seven more behind it in this step and so goes through t[7], the last
        // has none and goes through t[0].
        c = t[7][lo & 0xFF] ^ t[6][(lo >> 8) & 0xFF] ^ t[5][(lo >> 16) & 0xFF] ^ t[4][lo >> 24] ^ t[3][p[4]] ^
            t[2][p[5]] ^ t[1][p[6]] ^ t[0][p[7]];
    }
    // The up to 7 bytes left over go one at a time; a size of 0 skips both loops.
    for (; size > 0; --size, ++p)
        c = t[0][(c ^ *p) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

// Puts fields one after the other at a raw position; without one it only counts their size, so a
// record is measured first and then written into place in one go.
class Writer
{
  public:
    explicit Writer(char* at = nullptr) : m_at(at) {}
    qsizetype Size() const { return m_size; }

    void U8(quint8 v) { Put(&v, 1); }
    void U32(quint32 v) { Raw(qToLittleEndian(v)); }
    void I32(qint32 v) { Raw(qToLittleEndian(v)); }
    void I64(qint64 v) { Raw(qToLittleEndian(v)); }
    void F64(double v)
    {
        quint64 bits;
        std::memcpy(&bits, &v, sizeof bits);
        Raw(qToLittleEndian(bits));
    }
    void Bytes(const QByteArray& b)
    {
        U32(quint32(b.size()));
        Put(b.constData(), b.size());
    }
    void Text(const QString& s) { Bytes(s.toUtf8()); }
    void Choice(const StampChoice& c)
    {
        U8(quint8((c.creation ? 1 : 0) | (c.lastAccess ? 2 : 0) | (c.lastWrite ? 4 : 0) |
                  (c.recorded ? 8 : 0)));
    }
    void Stamp(const std::optional<StampTime>& t)
    {
        U8(t ? 1 : 0);
        I64(t ? t->seconds : 0);
        I32(t ? t->nanoseconds : 0);
    }
    void Stamps(const RawStamps& s)
    {
        U8(s.isDirectory ? 1 : 0);
        Stamp(s.lastWrite);
        Stamp(s.lastAccess);
        Stamp(s.creation);
    }

  private:
    template <typename T> void Raw(T v) { Put(&v, sizeof v); }
    void Put(const void* data, qsizetype n)
    {
        // Without a position nothing is copied and just the size grows.
        if (m_at)
            std::memcpy(m_at + m_size, data, size_t(n));
        m_size += n;
    }
    char* m_at;
    qsizetype m_size = 0;
};

// Reads fields from one record body; once a read runs past the end, every later read gives
// zero and Ok() turns false. Fields beyond those known are ignored, so a record may grow.
class Reader
{
  public:
    // Keeps the pointer without copying, so the buffer must outlive the reader.
    Reader(const char* data, qsizetype size) : m_data(data), m_size(size) {}

    bool Ok() const { return m_ok; }
    qsizetype Pos() const { return m_pos; }
    quint8 U8() { return Fixed<quint8>(); }
    quint32 U32() { return qFromLittleEndian(Fixed<quint32>()); }
    qint32 I32() { return qFromLittleEndian(Fixed<qint32>()); }
    qint64 I64() { return qFromLittleEndian(Fixed<qint64>()); }
    double F64()
    {
        const quint64 bits = qFromLittleEndian(Fixed<quint64>());
        double v;
        std::memcpy(&v, &bits, sizeof v);
        return v;
    }
    QByteArray Bytes()
    {
        const quint32 n = U32();
        if (!m_ok || n > quint64(m_size - m_pos)) {
            m_ok = false;
            return {};
        }
        QByteArray b(m_data + m_pos, qsizetype(n));
        m_pos += n;
        return b;
    }
    QString Text() { return QString::fromUtf8(Bytes()); }
    StampChoice Choice()
    {
        const quint8 bits = U8();
        return {bool(bits & 1), bool(bits & 2), bool(bits & 4), bool(bits & 8)};
    }
    std::optional<StampTime> Stamp()
    {
        const bool known = U8() != 0;
        StampTime t;
        t.seconds = I64();
        t.nanoseconds = I32();
        if (!known)
            return std::nullopt;
        if (t.nanoseconds < 0 || t.nanoseconds > 999'999'999)
            m_ok = false;
        return t;
    }
    RawStamps Stamps()
    {
        RawStamps s;
        s.isDirectory = U8() != 0;
        s.lastWrite = Stamp();
        s.lastAccess = Stamp();
        s.creation = Stamp();
        return s;
    }

  private:
    template <typename T> T Fixed()
    {
        T v{};
        if (!m_ok || qsizetype(sizeof v) > m_size - m_pos) {
            m_ok = false;
            return v;
        }
        std::memcpy(&v, m_data + m_pos, sizeof v);
        m_pos += sizeof v;
        return v;
    }
    const char* m_data;
    qsizetype m_size;
    qsizetype m_pos = 0;
    bool m_ok = true;
};

// Appends one record: length of the body, the body (kind and fields), checksum of the body.
template <typename Fields> void AppendRecord(QByteArray& out, RecordKind kind, const Fields& fields)
{
    // fields runs twice, first to measure and then to write, so it must put exactly the same
    // fields both times: the buffer has just the room measured here.
    Writer measure;
    fields(measure);
    const qsizetype body = 1 + measure.Size();
    const qsizetype at = out.size();
    const qsizetype end = at + 4 + body + 4;
    // Entries are appended to one buffer in long rows. Reserving at least double the capacity
    // saves copying the whole buffer for each record.
    if (out.capacity() < end)
        out.reserve(std::max(end, 2 * out.capacity()));
    out.resize(end);
    char* p = out.data() + at;
    const quint32 length = qToLittleEndian(quint32(body));
    std::memcpy(p, &length, 4);
    p[4] = char(kind);
    // The fields start after 4 bytes of length and 1 byte of kind.
    Writer w(p + 5);
    fields(w);
    // The checksum covers the kind and the fields, not the length in front of them.
    const quint32 crc = qToLittleEndian(Crc32(p + 4, body));
    std::memcpy(p + 4 + body, &crc, 4);
}

bool DecodeHeader(Reader& r, JournalHeader& h)
{
    const quint8 mode = r.U8();
    h.startMs = r.I64();
    h.value = r.F64();
    h.shift.years = r.I32();
    h.shift.months = r.I32();
    h.shift.weeks = r.I32();
    h.shift.days = r.I32();
    h.shift.hours = r.I32();
    h.shift.minutes = r.I32();
    h.shift.seconds = r.I32();
    h.sourceName = r.Text();
    h.undoOf = r.Text();
    h.chosen = r.Choice();
    h.folder = r.Bytes();
    h.programVersion = r.Text();
    h.total = r.I32();
    // Checked before the cast, so that h.mode never holds a value outside the enum.
    if (mode < JournalHeader::Absolute || mode > JournalHeader::Undo)
        return false;
    h.mode = JournalHeader::Mode(mode);
    return r.Ok();
}

bool DecodeEntry(Reader& r, JournalEntry& e)
{
    e.path = r.Bytes();
    e.chosen = r.Choice();
    e.before = r.Stamps();
    e.after = r.Stamps();
    // An entry without a path names no file, so it is refused like one that is cut short.
    return r.Ok() && !e.path.isEmpty();
}

void EncodeContent(Writer& w, const ContentChange& c)
{
    w.Bytes(c.hashBefore);
    w.Bytes(c.hashAfter);
    w.U32(quint32(c.patches.size()));
    for (const BytePatch& p : c.patches) {
        w.I64(p.offset);
        w.Bytes(p.before);
        w.Bytes(p.after);
    }
}

bool DecodeContent(Reader& r, ContentChange& c)
{
    c.hashBefore = r.Bytes();
    c.hashAfter = r.Bytes();
    const quint32 n = r.U32();
    qint64 end = 0;
    for (quint32 i = 0; i < n && r.Ok(); ++i) {
        BytePatch p;
        p.offset = r.I64();
        p.before = r.Bytes();
        p.after = r.Bytes();
        // In order and apart, as written: anything else would write bytes no run found there.
        if (p.offset < end || p.before.size() != p.after.size() || p.before.isEmpty())
            return false;
        end = p.offset + p.before.size();
        c.patches.append(std::move(p));
    }
    return r.Ok() && c.hashBefore.size() == 32 && c.hashAfter.size() == 32;
}

bool DecodeClosing(Reader& r, JournalClosing& c)
{
    c.changed = r.I32();
    c.failed = r.I32();
    c.notReached = r.I32();
    c.processed = r.I32();
    c.cancelled = r.U8() != 0;
    const quint32 failures = r.U32();
    // The count is not used to reserve memory, and the loop ends with the first read that fails,
    // so a huge count in a short body does no more than fail.
    for (quint32 i = 0; i < failures && r.Ok(); ++i) {
        ChangeFailure f;
        f.path = r.Bytes();
        const quint8 reason = r.U8();
        // A reason this program doesn't know is read as Other; the failure itself is still listed
        // with its path.
        f.reason = reason <= quint8(LastStampError) ? StampError(reason) : StampError::Other;
        if (r.Ok())
            c.failures.append(f);
    }
    return r.Ok();
}

// at: for each kept item, where its stamps start in the body (after the kind byte).
bool DecodeWritten(Reader& r, JournalWritten& w, qint64 entries, std::vector<qsizetype>* at = nullptr)
{
    w.journaled = r.I32();
    w.changed = r.I32();
    w.failed = r.I32();
    const quint32 n = r.U32();
    for (quint32 i = 0; i < n && r.Ok(); ++i) {
        const qint64 index = r.I64();
        // With at given, just the positions are collected and w.stored stays empty; the caller
        // then reads the stamps from the body one by one. The position is taken after the index,
        // so it points at the stamps.
        if (at)
            at->push_back(r.Pos());
        const RawStamps kept = r.Stamps();
        // Only an entry recorded before can have been written.
        if (index < 0 || index >= entries)
            return false;
        if (r.Ok() && !at)
            w.stored.append({index, kept});
    }
    return r.Ok() && w.journaled >= 0 && w.changed >= 0 && w.failed >= 0;
}

// The chosen stamps as the file system kept them.
void Keep(JournalEntry& e, const RawStamps& kept)
{
    // A stamp that was not chosen keeps the value from the entry record. A chosen one is replaced
    // even when kept has no value for it.
    if (e.chosen.lastWrite)
        e.after.lastWrite = kept.lastWrite;
    if (e.chosen.lastAccess)
        e.after.lastAccess = kept.lastAccess;
    if (e.chosen.creation)
        e.after.creation = kept.creation;
}

// Hands out the whole records of a journal one after the other, reading the file in blocks.
class RecordScanner
{
  public:
    explicit RecordScanner(QIODevice& in) : m_in(in) {}

    // The start: magic and a version this program reads.
    bool Start(JournalContents& j)
    {
        if (!Fill(StartSize) || std::memcmp(m_buf.constData(), Magic, sizeof Magic) != 0) {
            j.damaged = true;
            return false;
        }
        quint32 version;
        std::memcpy(&version, m_buf.constData() + sizeof Magic, 4);
        m_version = qFromLittleEndian(version);
        // Version 0 and versions above JournalFormatVersion set both flags, so a caller that looks
        // at damaged alone doesn't take the empty contents for a whole journal.
        if (m_version < OldestFormatVersion || m_version > JournalFormatVersion) {
            j.damaged = true;
            j.unknownVersion = true;
            return false;
        }
        m_pos = StartSize;
        return true;
    }
    quint32 Version() const { return m_version; }

    // The next whole record; false at the end of the file, with damaged set where bytes are left
    // that make no whole record.
    bool Next(quint8& kind, const char*& body, qsizetype& length, qint64& offset, bool& damaged)
    {
        // No byte left after a whole record is the regular end of the file, so damaged stays as it
        // is.
        if (!Fill(1))
            return false;
        quint32 n;
        if (!Fill(4)) {
            damaged = true;
            return false;
        }
        std::memcpy(&n, m_buf.constData() + m_pos, 4);
        n = qFromLittleEndian(n);
        // n counts the kind byte, so it is at least 1. The upper limit is tested before Fill,
        // which would otherwise try to buffer up to 4 GB for a garbage length. The 8 bytes are the
        // length and the checksum.
        if (n == 0 || n > MaxBody || !Fill(qsizetype(n) + 8)) {
            damaged = true;
            return false;
        }
        // Taken after Fill, which may move the buffer. For the same reason the body handed out is
        // valid only until the next call.
        const char* p = m_buf.constData() + m_pos + 4;
        quint32 crc;
        std::memcpy(&crc, p + n, 4);
        if (qFromLittleEndian(crc) != Crc32(p, n)) {
            damaged = true;
            return false;
        }
        // The offset in the file of the record's length field, not of its body.
        offset = m_bufStart + m_pos;
        kind = quint8(p[0]);
        body = p + 1;
        length = qsizetype(n) - 1;
        m_pos += qsizetype(n) + 8;
        return true;
    }

  private:
    // At least n bytes from m_pos on in the buffer; false where the file ends before.
    bool Fill(qsizetype n)
    {
        if (m_buf.size() - m_pos >= n)
            return true;
        // Drops the records already handed out, so the buffer doesn't grow with the file.
        // m_bufStart moves along, or the offsets that Next reports would be wrong.
        m_buf.remove(0, m_pos);
        m_bufStart += m_pos;
        m_pos = 0;
        while (m_buf.size() < n) {
            const qsizetype have = m_buf.size();
            // Reads at least 1 MiB at a time, and more when a single record needs it.
            const qsizetype want = std::max<qsizetype>(n - have, BlockSize);
            m_buf.resize(have + want);
            const qint64 got = m_in.read(m_buf.data() + have, want);
            // A read may give less than asked for, so the buffer is cut to what came and the loop
            // asks again; zero or an error ends it.
            m_buf.resize(have + std::max<qint64>(got, 0));
            if (got <= 0)
                return false;
        }
        return true;
    }

    static constexpr qsizetype BlockSize = 1 << 20;
    QIODevice& m_in;
    QByteArray m_buf;
    qsizetype m_pos = 0;
    qint64 m_bufStart = 0;
    quint32 m_version = 0;
};

// Reads every whole record of a journal in order into j. onEntry gets each entry (its number and the
// offset of its record), onKept each kept item (entry number, the offset of its stamps, the stamps).
template <typename OnEntry, typename OnKept, typename OnContent>
void ScanJournal(QIODevice& in, JournalContents& j, OnEntry onEntry, OnKept onKept, OnContent onContent)
{
    RecordScanner scanner(in);
    if (!scanner.Start(j))
        return;
    quint8 kind;
    const char* body;
    qsizetype length;
    qint64 offset;
    std::vector<qsizetype> at;
    bool ended = false;
    quint8 previous = 0;
    while (scanner.Next(kind, body, length, offset, j.damaged)) {
        // A whole record of a kind that can't stand at this place means the file was not
        // written by this program as it should be: stop trusting it here.
        Reader r(body, length);
        bool fits = false;
        if (kind == HeaderRecord && !j.hasHeader) {
            fits = DecodeHeader(r, j.header);
            j.hasHeader = fits;
        } else if (kind == EntryRecord && j.hasHeader && !j.hasClosing) {
            JournalEntry e;
            fits = DecodeEntry(r, e);
            if (fits)
                onEntry(std::move(e), j.entryCount++, offset);
        } else if (kind == WrittenRecord && scanner.Version() >= 2 && j.hasHeader && !j.hasClosing) {
            JournalWritten w;
            at.clear();
            fits = DecodeWritten(r, w, j.entryCount, &at);
            if (fits) {
                j.confirmedEntries += w.journaled;
                j.confirmedChanged += w.changed;
                j.confirmedFailed += w.failed;
                for (const qsizetype pos : at) {
                    Reader item(body + pos - 8, length - (pos - 8));
                    const qint64 index = item.I64();
                    onKept(index, offset + 5 + pos, item.Stamps());
                }
            }
        } else if (kind == ContentRecord && scanner.Version() >= 3 && previous == EntryRecord) {
            auto content = std::make_shared<ContentChange>();
            fits = DecodeContent(r, *content);
            if (fits)
                onContent(j.entryCount - 1, offset, std::move(content));
        } else if (kind == ClosingRecord && j.hasHeader && !j.hasClosing) {
            fits = DecodeClosing(r, j.closing);
            j.hasClosing = fits;
        } else if (kind == EndRecord && scanner.Version() >= 2 && j.hasClosing && !ended) {
            r.U32();
            fits = r.I64() == j.entryCount && r.Ok();
            ended = fits;
        }
        if (!fits) {
            j.damaged = true;
            break;
        }
        previous = kind;
    }
    if (!j.hasHeader)
        j.damaged = true;
}

} // namespace

QByteArray EncodeJournalStart(quint32 formatVersion)
{
    QByteArray out(Magic, sizeof Magic);
    const quint32 version = qToLittleEndian(formatVersion);
    out.append(reinterpret_cast<const char*>(&version), 4);
    return out;
}

QByteArray EncodeHeader(const JournalHeader& h)
{
    QByteArray out;
    // The order of the fields is the file format and must match DecodeHeader. Readers ignore what
    // follows the fields they know, so a new field can only go at the end.
    AppendRecord(out, HeaderRecord, [&h](Writer& w) {
        w.U8(h.mode);
        w.I64(h.startMs);
        w.F64(h.value);
        w.I32(h.shift.years);
        w.I32(h.shift.months);
        w.I32(h.shift.weeks);
        w.I32(h.shift.days);
        w.I32(h.shift.hours);
        w.I32(h.shift.minutes);
        w.I32(h.shift.seconds);
        w.Text(h.sourceName);
        w.Text(h.undoOf);
        w.Choice(h.chosen);
        w.Bytes(h.folder);
        w.Text(h.programVersion);
        w.I32(h.total);
    });
    return out;
}

void EncodeEntry(QByteArray& out, const QByteArray& path, const StampChoice& chosen, const RawStamps& before,
                 const RawStamps& after, const ContentChange* content)
{
    AppendRecord(out, EntryRecord, [&](Writer& w) {
        w.Bytes(path);
        w.Choice(chosen);
        w.Stamps(before);
        w.Stamps(after);
    });
    if (content)
        AppendRecord(out, ContentRecord, [content](Writer& w) { EncodeContent(w, *content); });
}

QByteArray EncodeClosing(const JournalClosing& c)
{
    QByteArray out;
    AppendRecord(out, ClosingRecord, [&c](Writer& w) {
        w.I32(c.changed);
        w.I32(c.failed);
        w.I32(c.notReached);
        w.I32(c.processed);
        w.U8(c.cancelled ? 1 : 0);
        w.U32(quint32(c.failures.size()));
        for (const ChangeFailure& f : c.failures) {
            w.Bytes(f.path);
            w.U8(quint8(f.reason));
        }
    });
    return out;
}

// closingSize is the size of the whole closing record with length and checksum. Without failures
// it is 22 + 8 = 30 bytes, so a reader finds it 30 + 21 = 51 bytes before the end of the file.
QByteArray EncodeEnd(qsizetype closingSize, qint64 entryCount)
{
    QByteArray out;
    AppendRecord(out, EndRecord, [&](Writer& w) {
        w.U32(quint32(closingSize));
        w.I64(entryCount);
    });
    return out;
}

// An index must name an entry recorded earlier in the file; otherwise the scan refuses the record
// and stops there.
void EncodeWritten(QByteArray& out, const JournalWritten& written)
{
    AppendRecord(out, WrittenRecord, [&written](Writer& w) {
        w.I32(written.journaled);
        w.I32(written.changed);
        w.I32(written.failed);
        w.U32(quint32(written.stored.size()));
        for (const auto& [index, kept] : written.stored) {
            w.I64(index);
            w.Stamps(kept);
        }
    });
}

namespace {

JournalContents ReadFrom(QIODevice& in, bool withEntries)
{
    JournalContents j;
    ScanJournal(
        in, j,
        [&](JournalEntry&& e, qint64, qint64) {
            if (withEntries)
                j.entries.append(std::move(e));
        },
        [&](qint64 index, qint64, const RawStamps& kept) {
            if (withEntries)
                Keep(j.entries[index], kept);
        },
        [&](qint64 index, qint64, std::shared_ptr<const ContentChange>&& content) {
            if (withEntries)
                j.entries[index].content = std::move(content);
        });
    return j;
}

} // namespace

JournalContents DecodeJournal(const QByteArray& bytes, bool withEntries)
{
    QBuffer in;
    in.setData(bytes);
    in.open(QIODevice::ReadOnly);
    return ReadFrom(in, withEntries);
}

JournalContents ReadJournal(const QString& path, bool withEntries)
{
    QFile f(path);
    // A file that can't be opened gives empty contents marked as damaged, so callers need no
    // separate error path.
    if (!f.open(QIODevice::ReadOnly)) {
        JournalContents j;
        j.damaged = true;
        return j;
    }
    return ReadFrom(f, withEntries);
}

namespace {

// One whole record of kind at offset, its body without the kind byte in body; false where there is none.
bool RecordAt(QFile& f, qint64 offset, qint64 size, quint8 kind, QByteArray& body)
{
    // size is where the record must end at the latest, not always the file size: for the closing
    // record the caller passes the start of the end record.
    quint32 length = 0;
    // 9 bytes is the smallest record: 4 of length, 1 of kind, 4 of checksum. The first test also
    // catches files so short that counting back from the end gives a negative offset.
    if (offset < StartSize || size - offset < 9 || !f.seek(offset) ||
        f.read(reinterpret_cast<char*>(&length), 4) != 4)
        return false;
    length = qFromLittleEndian(length);
    if (length < 1 || length > MaxBody || qint64(length) + 8 > size - offset)
        return false;
    const QByteArray bytes = f.read(qint64(length) + 4);
    if (bytes.size() != qsizetype(length) + 4)
        return false;
    quint32 crc;
    std::memcpy(&crc, bytes.constData() + length, 4);
    if (qFromLittleEndian(crc) != Crc32(bytes.constData(), length) || quint8(bytes.at(0)) != kind)
        return false;
    body = bytes.mid(1, qsizetype(length) - 1);
    return true;
}

} // namespace

bool HasWholeHeader(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return true; // not known: left as it is
    const QByteArray start = f.read(StartSize);
    if (start.size() != StartSize || std::memcmp(start.constData(), Magic, sizeof Magic) != 0)
        return false;
    quint32 version = 0;
    std::memcpy(&version, start.constData() + sizeof Magic, 4);
    QByteArray header;
    return qFromLittleEndian(version) > JournalFormatVersion ||
           RecordAt(f, StartSize, f.size(), HeaderRecord, header);
}

// Reads three records however many entries there are. Wherever one of them is missing or doesn't
// fit, it falls back to the full scan, which finds the right flags and counts.
JournalContents ReadJournalSummary(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return ReadJournal(path, false);
    const qint64 size = f.size();
    JournalContents j;
    QByteArray start = f.read(StartSize);
    quint32 version = 0;
    if (start.size() == StartSize && std::memcmp(start.constData(), Magic, sizeof Magic) == 0)
        std::memcpy(&version, start.constData() + sizeof Magic, 4);
    QByteArray header, end, closing;
    // version is still 0 when the magic didn't match. Version 1 has no end record, and a run that
    // is going on or has crashed has not written one, so these take the full scan.
    if (qFromLittleEndian(version) < 2 || qFromLittleEndian(version) > JournalFormatVersion ||
        !RecordAt(f, StartSize, size, HeaderRecord, header) ||
        !RecordAt(f, size - EndSize, size, EndRecord, end) || end.size() < EndBody - 1)
        return ReadJournal(path, false);
    Reader e(end.constData(), end.size());
    const quint32 closingSize = e.U32();
    const qint64 entries = e.I64();
    Reader h(header.constData(), header.size());
    if (!DecodeHeader(h, j.header) || entries < 0 ||
        !RecordAt(f, size - EndSize - qint64(closingSize), size - EndSize, ClosingRecord, closing))
        return ReadJournal(path, false);
    Reader c(closing.constData(), closing.size());
    if (!DecodeClosing(c, j.closing))
        return ReadJournal(path, false);
    // The confirmed counts stay 0 on this path. That does no harm, since CountsOf doesn't use them
    // once there is a closing record.
    j.hasHeader = true;
    j.hasClosing = true;
    j.entryCount = entries;
    return j;
}

RunCounts CountsOf(const JournalContents& j)
{
    RunCounts c;
    if (j.hasClosing) {
        c.changed = j.closing.changed;
        c.failed = j.closing.failed;
        c.notReached = j.closing.notReached;
    } else {
        // Entries not yet confirmed may have been written, so they count as changed. With 50
        // entries, 40 confirmed as 38 changed and 2 failed, this gives 38 + 10 = 48.
        c.changed = j.confirmedChanged + std::max<qint64>(0, j.entryCount - j.confirmedEntries);
        c.failed = j.confirmedFailed;
    }
    // Older journals' headers may give fewer entries than their records hold.
    c.entries = std::max<qint64>(j.header.total, c.changed + c.failed + (j.hasClosing ? c.notReached : 0));
    // Worked out again from the total, so that the three counts add up to entries. With a total of
    // 100, 48 changed and 2 failed, 50 are not reached.
    c.notReached = c.entries - c.changed - c.failed;
    return c;
}

bool JournalStream::Open(const QString& path)
{
    m_file.setFileName(path);
    m_contents = JournalContents();
    m_offsets.clear();
    m_storedAt.clear();
    m_contentAt.clear();
    if (!m_file.open(QIODevice::ReadOnly)) {
        m_contents.damaged = true;
        return false;
    }
    ScanJournal(
        m_file, m_contents, [&](JournalEntry&&, qint64, qint64 offset) { m_offsets.push_back(offset); },
        [&](qint64 index, qint64 at, const RawStamps&) {
            if (m_storedAt.empty())
                m_storedAt.assign(m_offsets.size(), -1);
            m_storedAt.resize(m_offsets.size(), -1);
            m_storedAt[size_t(index)] = at;
        },
        [&](qint64 index, qint64 at, std::shared_ptr<const ContentChange>&&) {
            m_contentAt.resize(m_offsets.size(), -1);
            m_contentAt[size_t(index)] = at;
        });
    m_storedAt.resize(m_storedAt.empty() ? 0 : m_offsets.size(), -1);
    m_contentAt.resize(m_contentAt.empty() ? 0 : m_offsets.size(), -1);
    return true;
}

bool JournalStream::Entries(qint64 first, qint64 count, QList<JournalEntry>& out)
{
    out.clear();
    if (first < 0 || count <= 0 || first + count > EntryCount())
        return count == 0;
    const qint64 begin = m_offsets[size_t(first)];
    const qint64 last = m_offsets[size_t(first + count - 1)];
    quint32 lastLength = 0;
    if (!m_file.seek(last) || m_file.read(reinterpret_cast<char*>(&lastLength), 4) != 4)
        return false;
    const qint64 end = last + 8 + qFromLittleEndian(lastLength);
    if (!m_file.seek(begin))
        return false;
    const QByteArray bytes = m_file.read(end - begin);
    if (bytes.size() != end - begin)
        return false;
    out.reserve(count);
    for (qint64 i = first; i < first + count; ++i) {
        const qint64 at = m_offsets[size_t(i)] - begin;
        quint32 length;
        std::memcpy(&length, bytes.constData() + at, 4);
        length = qFromLittleEndian(length);
        if (length < 1 || at + 8 + length > bytes.size())
            return false;
        Reader r(bytes.constData() + at + 5, qsizetype(length) - 1);
        JournalEntry& e = out.emplace_back();
        if (!DecodeEntry(r, e))
            return false;
        if (!m_storedAt.empty() && m_storedAt[size_t(i)] >= 0) {
            char kept[KeptStampsSize];
            if (!m_file.seek(m_storedAt[size_t(i)]) || m_file.read(kept, KeptStampsSize) != KeptStampsSize)
                return false;
            Reader k(kept, KeptStampsSize);
            Keep(e, k.Stamps());
        }
        if (!m_contentAt.empty() && m_contentAt[size_t(i)] >= 0) {
            QByteArray body;
            if (!RecordAt(m_file, m_contentAt[size_t(i)], m_file.size(), ContentRecord, body))
                return false;
            Reader c(body.constData(), body.size());
            auto content = std::make_shared<ContentChange>();
            if (!DecodeContent(c, *content))
                return false;
            e.content = std::move(content);
        }
    }
    return true;
}

} // namespace Kronel
