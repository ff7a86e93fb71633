#include "journal/JournalFormat.h"

#include <QFile>
#include <QtEndian>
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

const std::array<quint32, 256>& CrcTable()
{
    static const std::array<quint32, 256> table = [] {
        std::array<quint32, 256> t{};
        for (quint32 i = 0; i < 256; ++i) {
            quint32 c = i;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    return table;
}

quint32 Crc32(const char* data, qsizetype size)
{
    const auto& table = CrcTable();
    quint32 c = 0xFFFFFFFFu;
    for (qsizetype i = 0; i < size; ++i)
        c = table[(c ^ quint8(data[i])) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

class Writer
{
  public:
    explicit Writer(QByteArray& out) : m_out(out) {}

    void U8(quint8 v) { m_out.append(char(v)); }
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
        m_out.append(b);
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
    template <typename T> void Raw(T v) { m_out.append(reinterpret_cast<const char*>(&v), sizeof v); }
    QByteArray& m_out;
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

// Wraps the body that was appended to out from bodyStart on: length in front, checksum behind.
void SealRecord(QByteArray& out, qsizetype lengthAt)
{
    const qsizetype bodyStart = lengthAt + 4;
    const quint32 length = quint32(out.size() - bodyStart);
    const quint32 le = qToLittleEndian(length);
    std::memcpy(out.data() + lengthAt, &le, 4);
    const quint32 crc = qToLittleEndian(Crc32(out.constData() + bodyStart, length));
    out.append(reinterpret_cast<const char*>(&crc), 4);
}

qsizetype OpenRecord(QByteArray& out, RecordKind kind)
{
    const qsizetype lengthAt = out.size();
    out.append(4, '\0');
    out.append(char(kind));
    return lengthAt;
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
    const qsizetype at = OpenRecord(out, HeaderRecord);
    Writer w(out);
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
    SealRecord(out, at);
    return out;
}

void EncodeEntry(QByteArray& out, const QByteArray& path, const StampChoice& chosen, const RawStamps& before,
                 const RawStamps& after)
{
    const qsizetype at = OpenRecord(out, EntryRecord);
    Writer w(out);
    w.Bytes(path);
    w.Choice(chosen);
    w.Stamps(before);
    w.Stamps(after);
    SealRecord(out, at);
}

QByteArray EncodeClosing(const JournalClosing& c)
{
    QByteArray out;
    const qsizetype at = OpenRecord(out, ClosingRecord);
    Writer w(out);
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
    SealRecord(out, at);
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
