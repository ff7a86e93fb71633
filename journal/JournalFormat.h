#pragma once
// The journal of one change run, as it lies on disk.
//
// A file starts with the magic "KRONELVL" and the format version (u32, little endian). Then come
// records, each self-delimiting: u32 length of the body, the body (a kind byte and its fields),
// u32 CRC-32 of the body. A reader trusts a record only when its length and checksum hold, so a
// torn last record or trailing garbage ends the readable part without touching what came before.
// Version 2 adds the record that follows each written batch: its counts, and the stamps the file
// system kept where they differ from those planned, and a last record of fixed size after the
// closing one that says how long the closing record is and how many entries there are, so that the
// history reads a journal's start and end only. Version 3 adds the record that follows an entry whose
// recording date is changed inside the file: the bytes before and after at their offsets and the hash of
// the whole file before and after. A run that changes no file's content writes version 2, which older
// programs read. Version 1 and 2 files are read as before.

#include "filetime/ChangeRun.h"
#include "filetime/FileStamps.h"

#include <QByteArray>
#include <QDateTime>
#include <QFile>
#include <QList>
#include <QString>
#include <vector>

namespace Kronel {

constexpr quint32 JournalFormatVersion = 3;
// The newest format a run that changes no file's content needs.
constexpr quint32 StampsFormatVersion = 2;

struct JournalHeader
{
    enum Mode : quint8
    {
        Absolute = 1,
        Shift = 2,
        Source = 3, // stamps taken from a named source ("Übernehmen"); only its name is kept
        Undo = 4    // puts back the stamps of the run named in undoOf
    };
    Mode mode = Absolute;
    qint64 startMs = 0;  // UTC, ms since 1970
    TDateTime value = 0; // Absolute: local date and time
    ShiftAmounts shift;  // Shift
    QString sourceName;  // Source
    QString undoOf;      // Undo: id of the run it undoes
    StampChoice chosen;
    QByteArray folder; // exact bytes
    QString programVersion;
    qint32 total = 0; // entries the run was given
};

struct JournalEntry
{
    QByteArray path;
    StampChoice chosen;
    RawStamps before; // as read just before the change
    RawStamps after;  // as the run wrote them: planned, or as the file system kept them where known
    std::shared_ptr<const ContentChange> content; // the recording date's bytes, where the run changed them
};

// The record after a written batch. Entries are numbered in file order from 0.
struct JournalWritten
{
    qint32 journaled = 0; // entry records of the batch
    qint32 changed = 0;
    qint32 failed = 0;
    QList<std::pair<qint64, RawStamps>> stored; // entry number, the stamps the file system kept
};

struct JournalClosing
{
    qint32 changed = 0;
    qint32 failed = 0;
    qint32 notReached = 0;
    qint32 processed = 0;
    bool cancelled = false;
    QList<ChangeFailure> failures;
};

struct JournalContents
{
    bool damaged = false;        // something after the last whole record, or unreadable
    bool unknownVersion = false; // written by a newer program; nothing is read
    bool hasHeader = false;
    bool hasClosing = false;
    JournalHeader header;
    QList<JournalEntry> entries; // every whole entry record, in file order
    qint64 entryCount = 0;       // also counted when the entries themselves are not kept
    JournalClosing closing;
    // Sums of the records after the written batches; a run without its closing record has only these.
    qint64 confirmedEntries = 0;
    qint64 confirmedChanged = 0;
    qint64 confirmedFailed = 0;
};

// The counts the history shows: entries the run was given, and how they ended. They add up to the
// entries; for a run without its closing record, entries journaled but not confirmed count as changed
// (they may have been written), those never journaled as not reached.
struct RunCounts
{
    qint64 entries = 0;
    qint64 changed = 0;
    qint64 failed = 0;
    qint64 notReached = 0;
};
RunCounts CountsOf(const JournalContents& j);

// The start of a new journal file.
QByteArray EncodeJournalStart(quint32 version = JournalFormatVersion);
QByteArray EncodeHeader(const JournalHeader& header);
// Appends the record of one entry to out.
// With content, the record of its bytes follows at once.
void EncodeEntry(QByteArray& out, const QByteArray& path, const StampChoice& chosen, const RawStamps& before,
                 const RawStamps& after, const ContentChange* content = nullptr);
QByteArray EncodeClosing(const JournalClosing& closing);
// The last record of a closed journal: follows the closing record, whose size it gives.
QByteArray EncodeEnd(qsizetype closingSize, qint64 entryCount);
void EncodeWritten(QByteArray& out, const JournalWritten& written);

// Reads a journal's bytes up to the last whole record. withEntries false only counts the entries.
JournalContents DecodeJournal(const QByteArray& bytes, bool withEntries = true);
JournalContents ReadJournal(const QString& path, bool withEntries = true);
// Without the entries: the header and the closing record only, where the journal ends with the record
// that points at its closing one; else the whole file is read as ReadJournal does.
JournalContents ReadJournalSummary(const QString& path);

// Whether the journal begins with its start and a whole header record, or is of a newer format
// (whose header this program can't judge); reads those only.
bool HasWholeHeader(const QString& path);

// A journal read a part at a time, so that one of millions of entries never sits in memory whole:
// Open reads it through once and keeps where each entry lies; Entries reads a run of them.
class JournalStream
{
  public:
    bool Open(const QString& path);                                // false: the file can't be opened
    const JournalContents& Contents() const { return m_contents; } // without the entries
    qint64 EntryCount() const { return qint64(m_offsets.size()); }
    // Entries first .. first + count - 1, in file order, with the stamps kept where known.
    bool Entries(qint64 first, qint64 count, QList<JournalEntry>& out);

  private:
    QFile m_file;
    JournalContents m_contents;
    std::vector<qint64> m_offsets;  // of each entry record
    std::vector<qint64> m_storedAt; // of each entry's kept stamps, -1 where none; empty while none
    std::vector<qint64> m_contentAt; // of each entry's content record, -1 where none; empty while none
};

} // namespace Kronel
