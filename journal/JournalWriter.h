#pragma once
// Writes the journal of one run ahead of the changes: each batch's records are on the disk before
// any entry of the batch is written.

#include "journal/DurableFile.h"
#include "journal/History.h"
#include "journal/HistoryFolder.h"
#include "journal/JournalFormat.h"
#include "journal/RunLock.h"

namespace Kronel {

class JournalWriter : public ChangeJournal
{
  public:
    explicit JournalWriter(QString folder = HistoryFolder());

    // One change run or undo at a time: the caller takes it before the run reads any stamp, also
    // for a run without journal; it goes with the writer.
    RunLock& Runs() { return m_runLock; }

    // Creates the run's journal and makes its header durable; older journals beyond the
    // retention are removed first, but of the runs that can still be undone only those in givenUp
    // (RunsGivenUpForNewRun, told to the user first); an undo gives up none. False: the run has no
    // journal, ErrorText says why.
    bool Open(const JournalHeader& header, const QStringList& givenUp = {});
    // The runs that can still be undone and that a change run's journal would take out of the
    // history now, oldest first.
    QList<RunSummary> RunsGivenUp() const { return RunsGivenUpForNewRun(m_folder); }
    bool IsOpen() const { return !m_runId.isEmpty(); }
    QString RunId() const { return m_runId; }
    QString ErrorText() const { return m_error; }
    // A batch could not be written; the run was told to stop.
    bool Failed() const { return m_failed; }

    // May run on the change run's journal thread; one call at a time.
    bool BeginBatch(const QList<ChangePlan>& batch) override;
    // Kept until the next batch or the closing record goes to disk with it.
    void BatchWritten(const QList<ChangePlan>& batch, const WrittenBatch& written) override;
    void EndRun(const ChangeOutcome& outcome) override;
    void EndRun(const JournalClosing& closing);

  private:
    QString m_folder;
    QString m_runId;
    QString m_error;
    QStringList m_givenUp;
    bool m_failed = false;
    RunLock m_runLock; // goes after the journal is closed: the next run finds it no longer held
    DurableFile m_file;
    QByteArray m_buffer;
    qint64 m_whole = 0;          // bytes on the disk up to the last whole record
    QByteArray m_written;        // records of written batches, not yet on disk
    QList<qint64> m_batchStarts; // number of the first entry of each batch handed over, not yet written
    qint64 m_entries = 0;
};

// The header of a change run over entries of folder.
JournalHeader HeaderForChange(const ChangeRequest& request, const QByteArray& folder, int total);

} // namespace Kronel
