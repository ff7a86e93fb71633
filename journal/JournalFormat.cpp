#include "journal/JournalFormat.h"

#include <QFile>
#include <QtEndian>
#include <algorithm>
#include <array>
#include <cstring>

namespace Kronel {

namespace {

constexpr char Magic[8] = {'K', 'R', 'O', 'N', 'E', 'L', 'V', 'L'};
constexpr qsizetype StartSize = sizeof Magic + 4;
// Far above any real record; a larger length can only come from garbage.
constexpr quint32 MaxBody = 64u << 20;

enum RecordKind : quint8
{
    HeaderRecord = 1,
    EntryRecord = 2,
    ClosingRecord = 3
};

// Eight tables, so that the checksum takes eight bytes a step: a run writes a record per entry,
// and the byte-wise loop alone cost a tenth of the journal's time.
using CrcTables = std::array<std::array<quint32, 256>, 8>;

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
            for (int k = 1; k < 8; ++k)
                t[k][i] = (t[k - 1][i] >> 8) ^ t[0][t[k - 1][i] & 0xFF];
        }
        return t;
    }();
    return tables;
}

quint32 Crc32(const char* data, qsizetype size)
{
    const CrcTables& t = CrcTable();
    const auto* p = reinterpret_cast<const uchar*>(data);
    quint32 c = 0xFFFFFFFFu;
    for (; size >= 8; size -= 8, p += 8) {
        const quint32 lo =
            c ^ (quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24);
        c = t[7][lo & 0xFF] ^ t[6][(lo >> 8) & 0xFF] ^ t[5][(lo >> 16) & 0xFF] ^ t[4][lo >> 24] ^ t[3][p[4]] ^
            t[2][p[5]] ^ t[1][p[6]] ^ t[0][p[7]];
    }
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
        U8(quint8((c.creation ? 1 : 0) | (c.lastAccess ? 2 : 0) | (c.lastWrite ? 4 : 0)));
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
    Reader(const char* data, qsizetype size) : m_data(data), m_size(size) {}

    bool Ok() const { return m_ok; }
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
        return {bool(bits & 1), bool(bits & 2), bool(bits & 4)};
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
    Writer measure;
    fields(measure);
    const qsizetype body = 1 + measure.Size();
    const qsizetype at = out.size();
    const qsizetype end = at + 4 + body + 4;
    if (out.capacity() < end)
        out.reserve(std::max(end, 2 * out.capacity()));
    out.resize(end);
    char* p = out.data() + at;
    const quint32 length = qToLittleEndian(quint32(body));
    std::memcpy(p, &length, 4);
    p[4] = char(kind);
    Writer w(p + 5);
    fields(w);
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
    return r.Ok() && !e.path.isEmpty();
}

bool DecodeClosing(Reader& r, JournalClosing& c)
{
    c.changed = r.I32();
    c.failed = r.I32();
    c.notReached = r.I32();
    c.processed = r.I32();
    c.cancelled = r.U8() != 0;
    const quint32 failures = r.U32();
    for (quint32 i = 0; i < failures && r.Ok(); ++i) {
        ChangeFailure f;
        f.path = r.Bytes();
        const quint8 reason = r.U8();
        f.reason = reason <= quint8(StampError::Other) ? StampError(reason) : StampError::Other;
        if (r.Ok())
            c.failures.append(f);
    }
    return r.Ok();
}

} // namespace

QByteArray EncodeJournalStart()
{
    QByteArray out(Magic, sizeof Magic);
    const quint32 version = qToLittleEndian(JournalFormatVersion);
    out.append(reinterpret_cast<const char*>(&version), 4);
    return out;
}

QByteArray EncodeHeader(const JournalHeader& h)
{
    QByteArray out;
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
                 const RawStamps& after)
{
    AppendRecord(out, EntryRecord, [&](Writer& w) {
        w.Bytes(path);
        w.Choice(chosen);
        w.Stamps(before);
        w.Stamps(after);
    });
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

JournalContents DecodeJournal(const QByteArray& bytes, bool withEntries)
{
    JournalContents j;
    if (bytes.size() < StartSize || std::memcmp(bytes.constData(), Magic, sizeof Magic) != 0) {
        j.damaged = true;
        return j;
    }
    quint32 version;
    std::memcpy(&version, bytes.constData() + sizeof Magic, 4);
    if (qFromLittleEndian(version) != JournalFormatVersion) {
        j.damaged = true;
        j.unknownVersion = true;
        return j;
    }

    const char* data = bytes.constData();
    const qsizetype size = bytes.size();
    qsizetype pos = StartSize;
    while (pos < size) {
        quint32 length;
        if (size - pos < 4) {
            j.damaged = true;
            break;
        }
        std::memcpy(&length, data + pos, 4);
        length = qFromLittleEndian(length);
        if (length == 0 || length > MaxBody || qsizetype(length) + 8 > size - pos) {
            j.damaged = true;
            break;
        }
        const char* body = data + pos + 4;
        quint32 crc;
        std::memcpy(&crc, body + length, 4);
        if (qFromLittleEndian(crc) != Crc32(body, length)) {
            j.damaged = true;
            break;
        }
        pos += qsizetype(length) + 8;

        // A whole record of a kind that can't stand at this place means the file was not
        // written by this program as it should be: stop trusting it here.
        Reader r(body + 1, length - 1);
        const quint8 kind = quint8(body[0]);
        bool fits = false;
        if (kind == HeaderRecord && !j.hasHeader) {
            fits = DecodeHeader(r, j.header);
            j.hasHeader = fits;
        } else if (kind == EntryRecord && j.hasHeader && !j.hasClosing) {
            JournalEntry e;
            fits = DecodeEntry(r, e);
            if (fits) {
                ++j.entryCount;
                if (withEntries)
                    j.entries.append(std::move(e));
            }
        } else if (kind == ClosingRecord && j.hasHeader && !j.hasClosing) {
            fits = DecodeClosing(r, j.closing);
            j.hasClosing = fits;
        }
        if (!fits) {
            j.damaged = true;
            break;
        }
    }
    if (!j.hasHeader)
        j.damaged = true;
    return j;
}

JournalContents ReadJournal(const QString& path, bool withEntries)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        JournalContents j;
        j.damaged = true;
        return j;
    }
    return DecodeJournal(f.readAll(), withEntries);
}

} // namespace Kronel
