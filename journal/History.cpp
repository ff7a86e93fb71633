#include "journal/History.h"

#include "filetime/ChangeError.h"
#include "filetime/DateTime.h"
#include "filetime/NativePath.h"
#include "filetime/StampText.h"
#include "journal/RunLock.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QTimeZone>
#include <algorithm>
#include <functional>
#include <vector>

namespace Kronel {

namespace {

// ListRuns stops at the first id that is too old and PruneHistory fills its limits from the front,
// so both need the newest file first.
QFileInfoList JournalFiles(const QString& folder)
{
    // Names start with the UTC start time, so name order is age order.
    QFileInfoList files = QDir(folder).entryInfoList({u'*' + QLatin1String(JournalSuffix)}, QDir::Files,
                                                     QDir::Name | QDir::Reversed);
    return files;
}

QString IdOf(const QFileInfo& file)
{
    const QString name = file.fileName();
    // sizeof counts the terminating zero of the suffix, hence the - 1. The result is the same id
    // that an undo run keeps in undoOf.
    return name.left(name.size() - qsizetype(sizeof JournalSuffix - 1));
}

// The conversion the list uses: Qt's own reads another zone than the program's under Wine.
QString LocalText(qint64 utcMs)
{
    // Integer division cuts toward zero, so times before 1970 are rounded down by hand: -1 ms
    // gives -1 s, -1000 ms gives -1 s, -1001 ms gives -2 s.
    const qint64 seconds = utcMs >= 0 ? utcMs / 1000 : -((-utcMs + 999) / 1000);
    return StampLocalText({seconds, 0});
}

QString SignedAmount(int value, const char* unit)
{
    // A negative number brings its own sign, so a plus is added for positive ones alone: "+1
    // Std.", "-2 Tg.".
    return (value > 0 ? QStringLiteral("+") : QString()) + QString::number(value) + u' ' +
           QLatin1String(unit);
}

} // namespace

QList<RunSummary> ListRuns(const QString& folder, const QString& newerThan)
{
    QList<RunSummary> runs;
    for (const QFileInfo& file : JournalFiles(folder)) {
        RunSummary run;
        run.id = IdOf(file);
        if (!newerThan.isEmpty() && run.id <= newerThan)
            break;
        run.path = file.filePath();
        run.bytes = file.size();
        run.journal = ReadJournalSummary(run.path);
        // A journal being written may end in a record only half there yet: not damaged.
        if (run.journal.unknownVersion)
            run.state = RunSummary::NewerVersion;
        else if (!run.journal.hasClosing && JournalBeingWritten(run.path))
            run.state = RunSummary::Running;
        else if (!run.journal.hasHeader)
            continue; // no run: nothing can have been changed before its header was on the disk
        else if (run.journal.damaged)
            run.state = RunSummary::Damaged;
        else if (!run.journal.hasClosing)
            run.state = RunSummary::Crashed;
        else if (run.journal.closing.cancelled)
            run.state = RunSummary::Cancelled;
        runs.append(run);
    }

    // An undo always comes after the run it undoes, so walking newest first settles whether an
    // undo is itself undone before it counts for its own run. A run is undone only when an undo
    // went through all its entries without a failure; one that put back some is partly undone.
    QHash<QString, qsizetype> index;
    for (qsizetype i = 0; i < runs.size(); ++i)
        index.insert(runs[i].id, i);
    for (const RunSummary& run : std::as_const(runs)) {
        const JournalContents& j = run.journal;
        if (run.state == RunSummary::Undone || !j.hasHeader || j.header.mode != JournalHeader::Undo)
            continue;
        const auto target = index.constFind(j.header.undoOf);
        if (target == index.cend())
            continue;
        RunSummary::State& state = runs[*target].state;
        const bool whole =
            j.hasClosing && !j.closing.cancelled && j.closing.failed == 0 && j.closing.notReached == 0;
        if (whole)
            state = RunSummary::Undone;
        else if (state != RunSummary::Undone && CountsOf(j).changed > 0 &&
                 (j.hasClosing || j.confirmedChanged > 0))
            state = RunSummary::PartlyUndone;
    }
    return runs;
}

QString LatestUndoableRun(const QList<RunSummary>& runs)
{
    for (const RunSummary& run : runs) {
        // Nothing of such a journal was decoded, so hasHeader is false and the test below would
        // pass over it to an older run.
        if (run.state == RunSummary::NewerVersion)
            return run.id;
        if (run.journal.hasHeader && run.journal.header.mode != JournalHeader::Undo &&
            run.state != RunSummary::Undone)
            return run.id;
    }
    return {};
}

QString JournalPath(const QString& folder, const QString& runId)
{
    // An id with a separator could lead out of the folder, as "../x" would; it is treated like an
    // id without a journal.
    if (runId.isEmpty() || runId.contains(u'/') || runId.contains(u'\\'))
        return {};
    const QString path = folder + u'/' + runId + QLatin1String(JournalSuffix);
    return QFileInfo::exists(path) ? path : QString();
}

bool CanStillBeUndone(const RunSummary& run)
{
    if (run.state == RunSummary::NewerVersion)
        return true;
    return run.journal.hasHeader && run.journal.header.mode != JournalHeader::Undo &&
           run.state != RunSummary::Undone;
}

namespace {

// Whether the journals there now, with room for `room` more, are within the limits as they are: then
// retention needs to know nothing of their runs.
bool WithinLimits(const QString& folder, int maxRuns, qint64 maxBytes, int room)
{
    const QFileInfoList files = JournalFiles(folder);
    qint64 bytes = 0;
    for (const QFileInfo& file : files)
        bytes += file.size();
    return files.size() + room <= maxRuns && bytes <= maxBytes;
}

// Retention over runs (newest first, as ListRuns gives them); remove(i) takes the journal of run i
// out and says whether it went. newChangeRun: a change run is about to join, so none of these is
// the newest run that can be undone. The runs that can still be undone that went, oldest first.
QList<RunSummary> Retain(const QList<RunSummary>& runs, int maxRuns, qint64 maxBytes, const QString& keep,
                         bool newChangeRun, const std::function<bool(qsizetype)>& remove)
{
    const qsizetype n = runs.size();
    QHash<QString, qsizetype> index;
    std::vector<bool> undoable(static_cast<size_t>(n)), gone(static_cast<size_t>(n), false);
    for (qsizetype i = 0; i < n; ++i) {
        index.insert(runs[i].id, i);
        undoable[size_t(i)] = CanStillBeUndone(runs[i]);
    }
    // An undo that put back part of a run that can still be undone belongs to it: the run's state
    // and its next undo read it.
    std::vector<qsizetype> owner(size_t(n), -1);
    for (qsizetype i = 0; i < n; ++i) {
        const JournalContents& j = runs[i].journal;
        if (!j.hasHeader || j.header.mode != JournalHeader::Undo || runs[i].state == RunSummary::Undone)
            continue;
        const qsizetype target = index.value(j.header.undoOf, -1);
        if (target >= 0 && undoable[size_t(target)])
            owner[size_t(i)] = target;
    }
    qsizetype exempt = -1;
    for (qsizetype i = 0; i < n && !newChangeRun && exempt < 0; ++i) {
        if (undoable[size_t(i)])
            exempt = i;
    }
    const auto counted = [&](qsizetype i) { return i == exempt ? 0 : runs[i].bytes; };
    qsizetype count = n;
    qint64 bytes = 0;
    for (qsizetype i = 0; i < n; ++i)
        bytes += counted(i);
    const auto over = [&] { return count > maxRuns || bytes > maxBytes; };
    const auto take = [&](qsizetype i) {
        if (runs[i].id == keep || !remove(i))
            return false;
        gone[size_t(i)] = true;
        --count;
        bytes -= counted(i);
        return true;
    };
    const auto settled = [&](qsizetype i) { return !undoable[size_t(i)] && owner[size_t(i)] < 0; };

    // An undo is newer than the run it undid: oldest first, a run goes before its undo, and no run
    // left behind reads as undone when it is not.
    for (qsizetype i = n - 1; i >= 0 && over(); --i) {
        if (settled(i))
            take(i);
    }
    QList<RunSummary> givenUp;
    if (!over())
        return givenUp;

    int roomRuns = maxRuns;
    qint64 roomBytes = maxBytes;
    for (qsizetype i = 0; i < n; ++i) {
        if (settled(i) && !gone[size_t(i)]) {
            --roomRuns;
            roomBytes -= counted(i);
        }
    }
    for (qsizetype i = 0; i < n; ++i) {
        if (!undoable[size_t(i)])
            continue;
        QList<qsizetype> group{i};
        for (qsizetype j = 0; j < i; ++j) {
            if (owner[size_t(j)] == i)
                group.append(j);
        }
        int groupRuns = 0;
        qint64 groupBytes = 0;
        bool kept = i == exempt;
        for (const qsizetype j : std::as_const(group)) {
            ++groupRuns;
            groupBytes += counted(j);
            kept = kept || runs[j].id == keep;
        }
        if (kept || (groupRuns <= roomRuns && groupBytes <= roomBytes) || !take(i)) {
            roomRuns -= groupRuns;
            roomBytes -= groupBytes;
            continue;
        }
        givenUp.prepend(runs[i]);
        for (const qsizetype j : group.mid(1)) {
            if (!take(j)) {
                --roomRuns;
                roomBytes -= counted(j);
            }
        }
    }
    return givenUp;
}

void Prune(const QString& folder, int maxRuns, qint64 maxBytes, const QString& keep,
           const QStringList& givenUp, bool newChangeRun)
{
    if (WithinLimits(folder, maxRuns, maxBytes, 0))
        return;
    const QList<RunSummary> runs = ListRuns(folder);
    Retain(runs, maxRuns, maxBytes, keep, newChangeRun, [&](qsizetype i) {
        if (CanStillBeUndone(runs[i]) && !givenUp.contains(runs[i].id))
            return false;
        return RemoveUnheldJournal(runs[i].path);
    });
}

} // namespace

void PruneHistory(const QString& folder, int maxRuns, qint64 maxBytes, const QString& keep,
                  const QStringList& givenUp)
{
    Prune(folder, maxRuns, maxBytes, keep, givenUp, false);
}

void PruneForNewJournal(const QString& folder, bool changeRun, const QStringList& givenUp)
{
    Prune(folder, HistoryMaxRuns - 1, HistoryMaxBytes, {}, changeRun ? givenUp : QStringList(), changeRun);
}

QList<RunSummary> RunsGivenUpForNewRun(const QString& folder, int maxRuns, qint64 maxBytes)
{
    if (WithinLimits(folder, maxRuns, maxBytes, 1))
        return {};
    const QList<RunSummary> runs = ListRuns(folder);
    // A journal someone holds stays whatever retention says.
    return Retain(runs, maxRuns - 1, maxBytes, {}, true,
                  [&](qsizetype i) { return runs[i].state != RunSummary::Running; });
}

QString RunsGivenUpText(const QList<RunSummary>& runs)
{
    if (runs.isEmpty())
        return {};
    const auto timeOf = [](const RunSummary& run) {
        if (run.journal.hasHeader)
            return RunTimeText(run.journal.header);
        // A newer program's journal: its id starts with its start in UTC.
        QDateTime utc = QDateTime::fromString(run.id.left(19), QStringLiteral("yyyyMMdd-HHmmss-zzz"));
        utc.setTimeZone(QTimeZone::utc());
        return utc.isValid() ? LocalText(utc.toMSecsSinceEpoch()) : run.id;
    };
    const QString limits =
        QStringLiteral(" (der Verlauf behält die letzten %1 Läufe, zusammen höchstens %2 MB)")
            .arg(HistoryMaxRuns)
            .arg(HistoryMaxBytes >> 20);
    if (runs.size() == 1)
        return QStringLiteral("Der Lauf vom %1 lässt sich danach nicht mehr rückgängig machen")
                   .arg(timeOf(runs[0])) +
               limits + u'.';
    return QStringLiteral("Die %1 Läufe vom %2 bis %3 lassen sich danach nicht mehr rückgängig machen")
               .arg(runs.size())
               .arg(timeOf(runs.first()), timeOf(runs.last())) +
           limits + u'.';
}

void RemoveEmptyJournals(const QString& folder)
{
    for (const QFileInfo& file : JournalFiles(folder)) {
        if (!HasWholeHeader(file.filePath()))
            RemoveUnheldJournal(file.filePath());
    }
}

QString RunStateText(RunSummary::State state)
{
    switch (state) {
    case RunSummary::Finished:
        return QStringLiteral("abgeschlossen");
    case RunSummary::Undone:
        return QStringLiteral("rückgängig gemacht");
    case RunSummary::Cancelled:
        return QStringLiteral("abgebrochen");
    case RunSummary::Crashed:
        return QStringLiteral("abgestürzt");
    case RunSummary::Damaged:
        return QStringLiteral("beschädigt");
    case RunSummary::Running:
        return QStringLiteral("läuft");
    case RunSummary::NewerVersion:
        return QStringLiteral("von einer neueren Programmversion");
    case RunSummary::PartlyUndone:
        return QStringLiteral("teilweise rückgängig gemacht");
    }
    // Reached only with a value outside the enum. The switch has no default, so the compiler can
    // warn when a new state has no text.
    return {};
}

QByteArray WithoutEndSeparator(QByteArray folder)
{
    while (folder.size() > 1 && IsPathSeparator(folder.back()) &&
           !(folder.size() == 3 && folder.at(1) == ':'))
        folder.chop(1);
    return folder;
}

QString RunFolderText(const QByteArray& folder)
{
    return QDir::toNativeSeparators(PathText(WithoutEndSeparator(folder)));
}

QString EntriesText(qint64 entries)
{
    return entries == 1 ? QStringLiteral("1 Eintrag")
                        : QString::number(entries) + QStringLiteral(" Einträge");
}

QString EntriesNotDoneText(qint64 entries, const QString& done)
{
    return EntriesText(entries) + (entries == 1 ? QStringLiteral(" konnte") : QStringLiteral(" konnten")) +
           QStringLiteral(" nicht ") + done + QStringLiteral(" werden");
}

QString RunModeText(const JournalHeader& h, const QString& joiner)
{
    switch (h.mode) {
    case JournalHeader::Absolute: {
        return QStringLiteral("Datum+Zeit") + joiner + DateTimeText(DateTimeToFields(h.value));
    }
    case JournalHeader::Shift: {
        const ShiftAmounts& s = h.shift;
        QStringList parts;
        const std::pair<int, const char*> amounts[] = {
            {s.years, "J."},   {s.months, "Mon."},  {s.weeks, "Wo."},   {s.days, "Tg."},
            {s.hours, "Std."}, {s.minutes, "Min."}, {s.seconds, "Sek."}};
        for (const auto& [value, unit] : amounts) {
            // Units left at zero are not shown: 1 hour and -30 minutes read "+1 Std. -30 Min.". A
            // shift with no amounts at all reads "0".
            if (value != 0)
                parts.append(SignedAmount(value, unit));
        }
        return QStringLiteral("Timeshift") + joiner +
               (parts.isEmpty() ? QStringLiteral("0") : parts.join(u' '));
    }
    case JournalHeader::Source:
        return QStringLiteral("Übernehmen") + joiner + h.sourceName;
    case JournalHeader::Undo: {
        // An id starts with the UTC start time in 19 characters, milliseconds included; whatever
        // follows is cut off, since fromString wants the whole text to match the format.
        QDateTime utc = QDateTime::fromString(h.undoOf.left(19), QStringLiteral("yyyyMMdd-HHmmss-zzz"));
        // fromString took the digits as local time. This keeps the digits and declares them UTC;
        // without it the start shown would be off by the local offset.
        utc.setTimeZone(QTimeZone::utc());
        return utc.isValid() ? QStringLiteral("Rückgängig") + joiner +
                                   QStringLiteral("Lauf vom %1").arg(LocalText(utc.toMSecsSinceEpoch()))
                             : QStringLiteral("Rückgängig");
    }
    }
    return {};
}

QString RunTimeText(const JournalHeader& header)
{
    return LocalText(header.startMs);
}

QString RunStillGoingText(const JournalHeader& header)
{
    return QStringLiteral("Der Lauf vom %1 läuft noch; rückgängig machen lässt er sich erst, wenn er "
                          "beendet ist.")
        .arg(RunTimeText(header));
}

QString UndoRefusalText(const RunSummary& run)
{
    switch (run.state) {
    case RunSummary::Running:
        return RunStillGoingText(run.journal.header);
    // No header could be read from a newer journal, so there is no start time to name and the id
    // stands in for it.
    case RunSummary::NewerVersion:
        return QStringLiteral("Der Lauf „%1“ stammt von einer neueren Programmversion und kann hier nicht "
                              "gelesen werden; es wurde nichts zurückgenommen.")
            .arg(run.id);
    default:
        return {};
    }
}

namespace {

// What EntriesOf lists, in its order: the failures (those named, then a row for the rest), the
// records not reached, a row for those not reached that the journal does not name, the records
// changed. forEachPath(fn) hands fn each record's number and path in file order while fn says
// to go on.
struct EntryOrder
{
    QList<RunEntry> failed;
    std::vector<qint64> notReached;
    RunEntry notReachedUnnamed; // a row where unnamed > 0
    std::vector<qint64> changed;
    QString notReachedReason;
};

template <typename ForEachPath>
EntryOrder OrderEntries(const JournalContents& j, qint64 records, bool running, ForEachPath forEachPath)
{
    EntryOrder order;
    const RunCounts counts = CountsOf(j);
    order.notReachedReason = j.hasClosing ? QStringLiteral("Lauf abgebrochen")
                             : running    ? QStringLiteral("Lauf läuft noch")
                                          : QStringLiteral("Lauf nicht beendet");
    QList<RunEntry>& failed = order.failed;
    const QList<ChangeFailure>& failures = j.hasClosing ? j.closing.failures : QList<ChangeFailure>();
    QHash<QByteArray, QList<qsizetype>> failedAt; // path -> its failures not yet matched to a record
    for (const ChangeFailure& f : failures) {
        failedAt[f.path].append(failed.size());
        failed.append({f.path, RunEntry::Failed, StampErrorText(f.reason)});
    }
    // A failure with a record failed when it was written; one without, before (it had no plan).
    std::vector<bool> recordFailed;
    if (!failedAt.isEmpty()) {
        recordFailed.assign(size_t(records), false);
        forEachPath([&](qint64 i, const QByteArray& path) {
            const auto at = failedAt.find(path);
            if (at != failedAt.end()) {
                failed[at->takeFirst()].record = i;
                recordFailed[size_t(i)] = true;
                if (at->isEmpty())
                    failedAt.erase(at);
            }
            return !failedAt.isEmpty();
        });
    }
    qint64 withoutRecord = 0;
    for (const RunEntry& e : std::as_const(failed))
        withoutRecord += e.record < 0;
    const qint64 tried = j.hasClosing ? j.closing.processed - withoutRecord : records;

    for (qint64 i = 0; i < records; ++i) {
        if (!recordFailed.empty() && recordFailed[size_t(i)])
            continue;
        (i < tried ? order.changed : order.notReached).push_back(i);
    }
    // A run without its closing record names none of its failures; no run names the entries it
    // never planned.
    if (const qint64 rest = counts.failed - failed.size(); rest > 0) {
        const QString reason = j.hasClosing ? QStringLiteral("nicht verzeichnet") : order.notReachedReason;
        failed.append({{}, RunEntry::Failed, reason, -1, rest});
    }
    if (const qint64 rest = counts.notReached - qint64(order.notReached.size()); rest > 0)
        order.notReachedUnnamed = {{}, RunEntry::NotReached, order.notReachedReason, -1, rest};
    return order;
}

// Read a part at a time for the list of a run's entries.
constexpr qint64 PartEntries = 256;

} // namespace

QList<RunEntry> EntriesOf(const JournalContents& j, bool running)
{
    const EntryOrder order = OrderEntries(j, j.entries.size(), running, [&j](const auto& fn) {
        for (qsizetype i = 0; i < j.entries.size(); ++i) {
            if (!fn(i, j.entries[i].path))
                return;
        }
    });
    QList<RunEntry> all = order.failed;
    for (const qint64 i : order.notReached)
        all.append({j.entries[i].path, RunEntry::NotReached, order.notReachedReason, i});
    if (order.notReachedUnnamed.unnamed > 0)
        all.append(order.notReachedUnnamed);
    for (const qint64 i : order.changed)
        all.append({j.entries[i].path, RunEntry::Changed, {}, i});
    return all;
}

bool RunEntryList::Open(const QString& journalPath, bool running)
{
    m_parts.clear();
    const bool opened = m_stream.Open(journalPath);
    EntryOrder order =
        OrderEntries(m_stream.Contents(), m_stream.EntryCount(), running, [this](const auto& fn) {
            QList<JournalEntry> part;
            for (qint64 first = 0; first < m_stream.EntryCount(); first += PartEntries) {
                if (!m_stream.Entries(first, std::min(PartEntries, m_stream.EntryCount() - first), part))
                    return;
                for (qsizetype k = 0; k < part.size(); ++k) {
                    if (!fn(first + k, part[k].path))
                        return;
                }
            }
        });
    m_failed = std::move(order.failed);
    m_notReached = std::move(order.notReached);
    m_notReachedUnnamed = std::move(order.notReachedUnnamed);
    m_changed = std::move(order.changed);
    m_notReachedReason = std::move(order.notReachedReason);
    return opened;
}

qint64 RunEntryList::Size() const
{
    return m_failed.size() + qint64(m_notReached.size()) + (m_notReachedUnnamed.unnamed > 0 ? 1 : 0) +
           qint64(m_changed.size());
}

bool RunEntryList::At(qint64 row, RunEntry& entry, JournalEntry& record)
{
    if (row < 0 || row >= Size())
        return false;
    const qint64 notReached = qint64(m_notReached.size());
    const qint64 unnamed = m_notReachedUnnamed.unnamed > 0 ? 1 : 0;
    const qint64 after = row - m_failed.size(); // rows after the failures
    if (after < 0)
        entry = m_failed[row];
    else if (after < notReached)
        entry = {{}, RunEntry::NotReached, m_notReachedReason, m_notReached[size_t(after)]};
    else if (after < notReached + unnamed)
        entry = m_notReachedUnnamed;
    else
        entry = {{}, RunEntry::Changed, {}, m_changed[size_t(after - notReached - unnamed)]};
    if (entry.record < 0)
        return true;
    const JournalEntry* kept = Record(entry.record);
    if (!kept)
        return false;
    record = *kept;
    entry.path = kept->path;
    return true;
}

const JournalEntry* RunEntryList::Record(qint64 index)
{
    const qint64 part = index / PartEntries;
    const QList<JournalEntry>* entries = m_parts.object(part);
    if (!entries) {
        auto* read = new QList<JournalEntry>;
        const qint64 first = part * PartEntries;
        if (!m_stream.Entries(first, std::min(PartEntries, m_stream.EntryCount() - first), *read)) {
            delete read;
            return nullptr;
        }
        m_parts.insert(part, read);
        entries = read;
    }
    return &entries->at(index - part * PartEntries);
}

QString RunEntryResultText(RunEntry::Result result)
{
    switch (result) {
    case RunEntry::Changed:
        return QStringLiteral("geändert");
    case RunEntry::Failed:
        return QStringLiteral("fehlgeschlagen");
    case RunEntry::NotReached:
        return QStringLiteral("nicht erreicht");
    }
    return {};
}

QString StampText(const std::optional<StampTime>& stamp)
{
    return stamp ? StampLocalText(*stamp) : QString();
}

} // namespace Kronel
