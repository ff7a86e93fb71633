#pragma once
// The journal of one change run, as it lies on disk.
//
// A file starts with the magic "KRONELVL" and the format version (u32, little endian). Then come
// records, each self-delimiting: u32 length of the body, the body (a kind byte and its fields),
// u32 CRC-32 of the body. A reader trusts a record only when its length and checksum hold, so a
// torn last record or trailing garbage ends the readable part without touching what came before.

#include "filetime/ChangeRun.h"
#include "filetime/FileStamps.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

namespace Kronel {

constexpr quint32 JournalFormatVersion = 1;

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
    RawStamps after;  // as the run was about to write them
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
};

// The start of a new journal file.
QByteArray EncodeJournalStart();
QByteArray EncodeHeader(const JournalHeader& header);
// Appends the record of one entry to out.
void EncodeEntry(QByteArray& out, const QByteArray& path, const StampChoice& chosen, const RawStamps& before,
                 const RawStamps& after);
QByteArray EncodeClosing(const JournalClosing& closing);

// Reads a journal's bytes up to the last whole record. withEntries false only counts the entries.
JournalContents DecodeJournal(const QByteArray& bytes, bool withEntries = true);
JournalContents ReadJournal(const QString& path, bool withEntries = true);

} // namespace Kronel
