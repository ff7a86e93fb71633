#pragma once
// How kronel-cli writes paths and stamps: paths escaped where they are no clean UTF-8 text,
// stamps in the German form or as JSON.

#include "filetime/FileStamps.h"
#include "filetime/RecordingDate.h"
#include "filetime/StampText.h"

#include <QByteArray>
#include <QString>
#include <cstdio>

namespace Kronel::Cli {

// The path for a reader: valid UTF-8 as it is, control characters as \n, \t, \r or \xNN (those of
// U+0080..U+009F, and the direction controls such as U+202E, as all their bytes), bytes that are no
// UTF-8 as \xNN, and a backslash that can be part of a name (not on Windows, where it separates
// folders) as \\. Exact bytes are what -0 and the JSON field "path_base64" are for.
void AppendShownPath(QByteArray& out, const QByteArray& path);
QByteArray ShownPath(const QByteArray& path);

// A JSON string of valid UTF-8 text; control and direction characters as \u escapes.
void AppendJsonString(QByteArray& out, const QByteArray& utf8);
inline void AppendJsonString(QByteArray& out, const QString& text)
{
    AppendJsonString(out, text.toUtf8());
}
// "path":"…", and where the bytes are no valid UTF-8 also "path_base64":"…" with the exact bytes.
void AppendJsonPath(QByteArray& out, const QByteArray& path);
// "modified":"2023-12-24T18:30:00+01:00","modified_ns":1703439000000000000, the same for
// "created" and "accessed"; null where the stamp is unknown.
void AppendJsonStamps(QByteArray& out, const RawStamps& stamps);
// A stamp in the German form, "–" where it is unknown.
void AppendStampOrDash(QByteArray& out, const std::optional<StampTime>& stamp);
// A photo's or movie's recording date as it stands in the file: "04.07.2023 15:30:12 +02:00" (iso:
// "2023-07-04T15:30:12+02:00"), without the offset where the file has none; "–" (iso: null) for none.
void AppendRecordingDate(QByteArray& out, const RecordingDate* date, bool iso);

// The zone offsets of this one run of the program (which never changes its zone).
OffsetCache& ProgramOffsets();

// Buffered writes of UTF-8 text to standard output or error.
class Output
{
  public:
    explicit Output(std::FILE* stream) : m_stream(stream) { m_buffer.reserve(1 << 17); }
    ~Output() { Flush(); }
    QByteArray& Buffer() { return m_buffer; }
    // Writes the buffer's whole lines out once it is large.
    void Ready();
    void Flush();

  private:
    std::FILE* m_stream;
    QByteArray m_buffer;
};

// One message line on standard error, "kronel-cli: " in front.
void PrintError(const QString& text);
// A line on standard error as it is.
void PrintLine(const QByteArray& line);

} // namespace Kronel::Cli
