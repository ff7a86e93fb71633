#include "journal/JournalWriter.h"

#include "filetime/TakeSource.h"
#include "journal/History.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>

namespace Kronel {

namespace {

// Sorts by name as by start time; the process id and a counter keep two runs of one millisecond apart.
// The counter has a fixed width ("-01" sorts after "-00") and goes with one reading of the clock:
// a later attempt may not move to the next millisecond, or a newer run could sort before it.
QString NewRunId(const QString& started, int attempt)
{
    return started + u'-' + QString::number(QCoreApplication::applicationPid()) + u'-' +
           QStringLiteral("%1").arg(attempt, 2, 10, QLatin1Char('0'));
}

} // namespace

JournalWriter::JournalWriter(QString folder) : m_folder(std::move(folder)), m_runLock(m_folder) {}

bool JournalWriter::Open(const JournalHeader& header, const QStringList& givenUp)
{
    if (!MakeHistoryFolder(m_folder, m_error))
        return false;
    RemoveEmptyJournals(m_folder);
    // An undo's journal never takes a run that can still be undone out of the history.
    const bool changeRun = header.mode != JournalHeader::Undo;
    m_givenUp = changeRun ? givenUp : QStringList();
    PruneForNewJournal(m_folder, changeRun, m_givenUp);

    QString path;
    const QString started = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss-zzz"));
    for (int attempt = 0; attempt < 100 && !m_file.IsOpen(); ++attempt) {
        m_runId = NewRunId(started, attempt);
        path = m_folder + u'/' + m_runId + QLatin1String(JournalSuffix);
        if (!m_file.Create(path) && QFile::exists(path))
            continue;
        break;
    }
    if (!m_file.IsOpen()) {
        m_error = m_file.ErrorText();
        m_runId.clear();
        return false;
    }
    const QByteArray start =
        EncodeJournalStart(header.chosen.recorded ? JournalFormatVersion : StampsFormatVersion) +
        EncodeHeader(header);
    if (!m_file.Append(start) || !m_file.Flush()) {
        m_error = m_file.ErrorText();
        m_file.Close();
        QFile::remove(path);
        m_runId.clear();
        return false;
    }
    m_whole = start.size();
    return true;
}

bool JournalWriter::BeginBatch(const QList<ChangePlan>& batch)
{
    if (!m_file.IsOpen() || m_failed)
        return false;
    m_buffer.resize(0); // keeps the capacity for the next batch
    m_buffer.append(m_written);
    qint64 entries = 0;
    for (const ChangePlan& plan : batch) {
        if (plan.error == StampError::None) {
            EncodeEntry(m_buffer, plan.path, plan.chosen, plan.before, plan.after, plan.content.get());
            ++entries;
        }
    }
    // A batch counts only once it is on the disk: a failed one is cut off again before the
    // closing record, and the journal's counts must match what stays.
    if (!m_buffer.isEmpty() && (!m_file.Append(m_buffer) || !m_file.Flush())) {
        m_failed = true;
        m_error = m_file.ErrorText();
        return false;
    }
    m_written.clear();
    m_batchStarts.append(m_entries);
    m_entries += entries;
    m_whole += m_buffer.size();
    return true;
}

void JournalWriter::BatchWritten(const QList<ChangePlan>& batch, const WrittenBatch& written)
{
    if (m_batchStarts.isEmpty())
        return;
    const qint64 start = m_batchStarts.takeFirst();
    JournalWritten record;
    record.changed = written.changed;
    record.failed = written.failed;
    // Entries are numbered as they stand in the journal, which holds only those whose plan held.
    qsizetype at = 0;
    qint64 number = start;
    for (qsizetype i = 0; i < batch.size(); ++i) {
        const bool journaled = batch[i].error == StampError::None;
        while (at < written.stored.size() && written.stored[at].first == i) {
            if (journaled)
                record.stored.append({number, written.stored[at].second});
            ++at;
        }
        if (journaled)
            ++number;
    }
    record.journaled = qint32(number - start);
    EncodeWritten(m_written, record);
}

void JournalWriter::EndRun(const ChangeOutcome& outcome)
{
    JournalClosing closing;
    closing.changed = outcome.changed;
    closing.failed = outcome.failed;
    closing.notReached = outcome.notReached;
    closing.processed = outcome.processed;
    closing.cancelled = outcome.cancelled || outcome.stoppedByJournal;
    closing.failures = outcome.failures;
    EndRun(closing);
}

void JournalWriter::EndRun(const JournalClosing& closing)
{
    if (!m_file.IsOpen())
        return;
    // A failed write may have left part of a record; the closing record must follow a whole one, or
    // the run would read as damaged. Without its closing record the run shows as crashed, which
    // still undoes correctly.
    if (m_failed)
        m_file.Truncate(m_whole);
    const QByteArray closingRecord = EncodeClosing(closing);
    if (!m_file.Append(m_written + closingRecord + EncodeEnd(closingRecord.size(), m_entries)) ||
        !m_file.Flush())
        m_file.Truncate(m_whole);
    m_file.Close();
    PruneHistory(m_folder, HistoryMaxRuns, HistoryMaxBytes, m_runId, m_givenUp);
}

JournalHeader HeaderForChange(const ChangeRequest& request, const QByteArray& folder, int total)
{
    JournalHeader h;
    switch (request.mode) {
    case ChangeRequest::Absolute:
        h.mode = JournalHeader::Absolute;
        break;
    case ChangeRequest::Shift:
        h.mode = JournalHeader::Shift;
        break;
    case ChangeRequest::Take:
        h.mode = JournalHeader::Source;
        // "Aufnahmedatum (Foto/Video), sonst Datum im Dateinamen": the chain in the order tried.
        for (qsizetype i = 0; i <= request.fallbacks.size(); ++i) {
            const TakeSource source = i == 0 ? request.source : request.fallbacks.at(i - 1);
            if (i > 0)
                h.sourceName += QStringLiteral(", sonst ");
            h.sourceName += TakeSourceName(source);
            // A file or folder is named as the user's file manager shows it.
            const QByteArray* where = source == TakeSource::ReferenceFile      ? &request.reference
                                      : source == TakeSource::SameNameInFolder ? &request.sourceFolder
                                      : source == TakeSource::SavedList        ? &request.savedList
                                                                               : nullptr;
            if (where && !where->isEmpty())
                h.sourceName += u' ' + QDir::toNativeSeparators(QFile::decodeName(*where));
            if (source == TakeSource::Sidecar && request.sidecarUploadTime)
                h.sourceName += QStringLiteral(" (auch Hochladedatum)");
        }
        if (request.zone.isValid())
            h.sourceName +=
                QStringLiteral("; Zeitzone der Quelle: ") + QString::fromLatin1(request.zone.id());
        break;
    }
    h.startMs = QDateTime::currentMSecsSinceEpoch();
    h.value = request.value;
    h.shift = request.shift;
    h.chosen = request.chosen();
    h.folder = folder;
    h.programVersion = QStringLiteral(KRONEL_PROGRAM_VERSION);
    h.total = total;
    return h;
}

} // namespace Kronel
