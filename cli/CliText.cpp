#include "cli/CliText.h"

#include "cli/Terminal.h"
#include "filetime/NativePath.h"
#include "filetime/StampText.h"

#include <cstdlib>

namespace Kronel::Cli {

namespace {

constexpr char HexDigits[] = "0123456789abcdef";

void AppendHexByte(QByteArray& out, unsigned char c)
{
    out.append("\\x");
    out.append(HexDigits[c >> 4]);
    out.append(HexDigits[c & 15]);
}

// \uNNNN, for a code point below 0x10000.
void AppendUnicodeEscape(QByteArray& out, quint32 code)
{
    out.append("\\u");
    for (int shift = 12; shift >= 0; shift -= 4)
        out.append(HexDigits[(code >> shift) & 15]);
}

// Length of the UTF-8 sequence at p (at most `left` bytes), or 0 when it is none. Qt only checks
// a whole text or decodes it with U+FFFD in place of bad bytes; the shown path escapes each byte
// that is no UTF-8 and must find where every sequence ends.
int SequenceLength(const unsigned char* p, qsizetype left)
{
    const unsigned char c = p[0];
    if (c < 0x80)
        return 1;
    int length = 0;
    quint32 min = 0;
    quint32 code = 0;
    if ((c & 0xe0) == 0xc0) {
        length = 2;
        min = 0x80;
        code = c & 0x1f;
    } else if ((c & 0xf0) == 0xe0) {
        length = 3;
        min = 0x800;
        code = c & 0x0f;
    } else if ((c & 0xf8) == 0xf0) {
        length = 4;
        min = 0x10000;
        code = c & 0x07;
    } else {
        return 0;
    }
    if (left < length)
        return 0;
    for (int i = 1; i < length; ++i) {
        if ((p[i] & 0xc0) != 0x80)
            return 0;
        code = (code << 6) | (p[i] & 0x3f);
    }
    if (code < min || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff))
        return 0;
    return length;
}

// A character that changes the direction of the text after it, in UTF-8 at p (at most `left` bytes):
// U+061C, U+200E, U+200F, U+202A..U+202E or U+2066..U+2069. Shown raw, a name with U+202E would
// turn the rest of its line around. The code point, or 0.
quint32 BidiControl(const unsigned char* p, qsizetype left)
{
    if (left >= 2 && p[0] == 0xd8 && p[1] == 0x9c)
        return 0x061c;
    if (left < 3 || p[0] != 0xe2)
        return 0;
    if (p[1] == 0x80 && (p[2] == 0x8e || p[2] == 0x8f || (p[2] >= 0xaa && p[2] <= 0xae)))
        return 0x2000 + (p[2] & 0x3f);
    if (p[1] == 0x81 && p[2] >= 0xa6 && p[2] <= 0xa9)
        return 0x2040 + (p[2] & 0x3f);
    return 0;
}

bool IsPlain(const QByteArray& bytes)
{
    for (const char c : bytes) {
        if (uchar(c) < 0x20 || uchar(c) >= 0x7f || c == '"' || c == '\\')
            return false;
    }
    return true;
}

} // namespace

void AppendShownPath(QByteArray& out, const QByteArray& path)
{
    const auto* p = reinterpret_cast<const unsigned char*>(path.constData());
    const qsizetype size = path.size();
    for (qsizetype i = 0; i < size;) {
        const unsigned char c = p[i];
        // A backslash of a name is doubled, so that \n always stands for a newline.
        if (c == '\\' && !IsPathSeparator('\\')) {
            out.append("\\\\");
            ++i;
            continue;
        }
        if (c >= 0x20 && c < 0x7f) {
            out.append(char(c));
            ++i;
            continue;
        }
        if (c == '\n' || c == '\t' || c == '\r') {
            out.append(c == '\n' ? "\\n" : c == '\t' ? "\\t" : "\\r");
            ++i;
            continue;
        }
        const int n = c < 0x20 || c == 0x7f ? 0 : SequenceLength(p + i, size - i);
        // U+0080..U+009F are control characters too (0x9b starts a terminal command like ESC [):
        // each of their bytes is escaped, and so are those of the direction controls.
        if ((n == 2 && c == 0xc2 && p[i + 1] < 0xa0) || (n > 1 && BidiControl(p + i, n) != 0)) {
            for (const qsizetype end = i + n; i < end; ++i)
                AppendHexByte(out, p[i]);
            continue;
        }
        if (n == 0) {
            AppendHexByte(out, c);
            ++i;
            continue;
        }
        out.append(path.constData() + i, n);
        i += n;
    }
}

QByteArray ShownPath(const QByteArray& path)
{
    QByteArray out;
    out.reserve(path.size());
    AppendShownPath(out, path);
    return out;
}

void AppendJsonString(QByteArray& out, const QByteArray& utf8)
{
    out.append('"');
    if (IsPlain(utf8)) {
        out.append(utf8);
        out.append('"');
        return;
    }
    const auto* p = reinterpret_cast<const unsigned char*>(utf8.constData());
    for (qsizetype i = 0; i < utf8.size(); ++i) {
        const char ch = utf8.at(i);
        const auto c = uchar(ch);
        // The direction controls as \u escapes too: the same text for a reader of JSON, and no
        // turned-around line where the JSON is shown.
        if (const quint32 bidi = c == 0xd8 || c == 0xe2 ? BidiControl(p + i, utf8.size() - i) : 0) {
            AppendUnicodeEscape(out, bidi);
            i += bidi < 0x800 ? 1 : 2;
            continue;
        }
        // U+0080..U+009F (C2 80..C2 9F) as \u0080..\u009f, like the control characters below 0x20:
        // a terminal that shows the JSON would take U+009B for ESC [.
        if (c == 0xc2 && i + 1 < utf8.size() && uchar(utf8.at(i + 1)) >= 0x80 &&
            uchar(utf8.at(i + 1)) < 0xa0) {
            AppendUnicodeEscape(out, uchar(utf8.at(++i)));
            continue;
        }
        switch (c) {
        case '"':
            out.append("\\\"");
            break;
        case '\\':
            out.append("\\\\");
            break;
        case '\n':
            out.append("\\n");
            break;
        case '\t':
            out.append("\\t");
            break;
        case '\r':
            out.append("\\r");
            break;
        default:
            if (c < 0x20) {
                AppendUnicodeEscape(out, c);
            } else {
                out.append(ch);
            }
        }
    }
    out.append('"');
}

void AppendJsonPath(QByteArray& out, const QByteArray& path)
{
    out.append("\"path\":");
    if (IsPlain(path) || path.isValidUtf8()) {
        AppendJsonString(out, path);
        return;
    }
    AppendJsonString(out, ShownPath(path));
    out.append(",\"path_base64\":\"");
    out.append(path.toBase64());
    out.append('"');
}

namespace {

// The ISO text of one stamp. Neighbouring entries of a listing often share the second of a stamp
// (copied or unpacked together), so the text of the last second seen per field is kept and only
// the fraction is written anew.
class IsoMemo
{
  public:
    void Append(QByteArray& out, const StampTime& stamp)
    {
        if (!m_valid || stamp.seconds != m_seconds) {
            m_text.resize(0);
            AppendStampIso(m_text, StampTime{stamp.seconds, 0}, &ProgramOffsets());
            m_seconds = stamp.seconds;
            m_valid = true;
            // The offset is the last '+' or '-': the time part has neither.
            m_offsetAt = qMax(m_text.lastIndexOf('+'), m_text.lastIndexOf('-'));
        }
        if (stamp.nanoseconds == 0 || m_offsetAt < 0) {
            out.append(m_text);
            return;
        }
        char fraction[10] = {'.'};
        qint32 n = stamp.nanoseconds;
        for (int i = 9; i >= 1; --i, n /= 10)
            fraction[i] = char('0' + n % 10);
        out.append(QByteArrayView(m_text).first(m_offsetAt));
        out.append(fraction, 10);
        out.append(QByteArrayView(m_text).sliced(m_offsetAt));
    }

  private:
    bool m_valid = false;
    qint64 m_seconds = 0;
    QByteArray m_text;
    qsizetype m_offsetAt = -1;
};

} // namespace

void AppendJsonStamps(QByteArray& out, const RawStamps& stamps)
{
    // Keys with their punctuation as whole pieces: a listing writes six of them per entry.
    struct Field
    {
        QByteArrayView open;   // "modified":
        QByteArrayView middle; // ,"modified_ns":
        const std::optional<StampTime>* stamp;
    };
    const Field fields[] = {
        {"\"modified\":", ",\"modified_ns\":", &stamps.lastWrite},
        {",\"created\":", ",\"created_ns\":", &stamps.creation},
        {",\"accessed\":", ",\"accessed_ns\":", &stamps.lastAccess},
    };
    static IsoMemo memos[3];
    for (int k = 0; k < 3; ++k) {
        const Field& f = fields[k];
        out.append(f.open);
        if (!*f.stamp) {
            out.append("null");
            out.append(f.middle);
            out.append("null");
            continue;
        }
        out.append('"');
        memos[k].Append(out, **f.stamp);
        out.append('"');
        out.append(f.middle);
        AppendStampNanoseconds(out, **f.stamp);
    }
}

void AppendStampOrDash(QByteArray& out, const std::optional<StampTime>& stamp)
{
    if (stamp)
        AppendStampText(out, *stamp, &ProgramOffsets());
    else
        out.append("–");
}

void AppendRecordingDate(QByteArray& out, const RecordingDate* date, bool iso)
{
    if (!date) {
        out.append(iso ? "null" : "–");
        return;
    }
    const WallClock& c = date->clock;
    const auto two = [](int v) { return QByteArray::number(v).rightJustified(2, '0'); };
    const QByteArray time = two(c.hour) + ':' + two(c.minute) + ':' + two(c.second);
    if (iso)
        out.append('"' + QByteArray::number(c.year).rightJustified(4, '0') + '-' + two(c.month) + '-' +
                   two(c.day) + 'T' + time);
    else
        out.append(two(c.day) + '.' + two(c.month) + '.' + QByteArray::number(c.year).rightJustified(4, '0') +
                   ' ' + time);
    if (date->hasOffset) {
        const int minutes = std::abs(date->offsetSeconds) / 60;
        out.append((iso ? "" : " ") + QByteArray(1, date->offsetSeconds < 0 ? '-' : '+') + two(minutes / 60) +
                   ':' + two(minutes % 60));
    }
    if (iso)
        out.append('"');
}

OffsetCache& ProgramOffsets()
{
    static OffsetCache cache;
    return cache;
}

void Output::Ready()
{
    if (m_buffer.size() < 1 << 16)
        return;
    // Whole lines: a reader of the pipe, or the console, never gets part of a character.
    const qsizetype end = m_buffer.lastIndexOf('\n') + 1;
    if (end == 0)
        return;
    WriteText(m_stream, m_buffer.left(end));
    m_buffer.remove(0, end);
}

void Output::Flush()
{
    if (!m_buffer.isEmpty())
        WriteText(m_stream, m_buffer);
    m_buffer.resize(0); // keeps the capacity
}

void PrintError(const QString& text)
{
    PrintLine("kronel-cli: " + text.toUtf8());
}

void PrintLine(const QByteArray& line)
{
    QByteArray bytes = line;
    bytes.replace("\r\n", "\n");
    bytes.append('\n');
    WriteText(stderr, bytes);
}

} // namespace Kronel::Cli
