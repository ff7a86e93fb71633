#include "journal/Undo.h"

#include "filetime/NativePath.h"
#include "filetime/exif/RecordingDateWrite.h"
#include "journal/JournalWriter.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QHash>
#include <algorithm>
#include <vector>

namespace Kronel {

namespace {

constexpr int BatchEntries = 4096;
constexpr qint64 BatchNanoseconds = 100'000'000;

enum class UndoStep
{
    Restore,
    Nothing,
    ChangedSince
};

// Each chosen last write and creation time must still hold either what the run found or what it
// wrote (as the file system kept it); one that holds something else was changed since, and then the
// entry is left alone as a whole. Reading moves the last access time: that alone changes nothing,
// and the access time is put back whatever it holds now.
UndoStep Decide(const JournalEntry& e, const RawStamps& now, StampChoice& restore)
{
    restore = {};
    bool changedSince = false;
    auto check = [&](bool chosen, const std::optional<StampTime>& old,
                     const std::optional<StampTime>& written, const std::optional<StampTime>& current,
                     bool& put, bool movedByReading) {
        if (!chosen)
            return;
        if (current == old)
            return;
        if ((current == written || movedByReading) && old)
            put = true;
        else
            changedSince = true;
    };
    check(e.chosen.creation, e.before.creation, e.after.creation, now.creation, restore.creation, false);
    check(e.chosen.lastAccess, e.before.lastAccess, e.after.lastAccess, now.lastAccess, restore.lastAccess,
          true);
    check(e.chosen.lastWrite, e.before.lastWrite, e.after.lastWrite, now.lastWrite, restore.lastWrite, false);
    if (changedSince)
        return UndoStep::ChangedSince;
    return restore.creation || restore.lastAccess || restore.lastWrite ? UndoStep::Restore
                                                                       : UndoStep::Nothing;
}

struct Item
{
    UndoStep step = UndoStep::Nothing;
    StampError error = StampError::None;
    ChangePlan plan;
};

// A path from a drive's or the file system's root: "/x", "C:\\x", "\\\\server\\x".
bool IsAbsolute(const QByteArray& path)
{
    if (!path.isEmpty() && IsPathSeparator(path.at(0)))
        return true;
    return QDir::separator() == u'\\' && path.size() > 2 && path.at(1) == ':' && IsPathSeparator(path.at(2));
}

// Whether path names an entry below folder: the journal's paths are absolute and start with the
// run's folder; a ".." would lead out of it. An empty folder belongs to a run over entries on
// several drives, which have no folder in common: its paths need only be absolute.
bool LiesBelow(const QByteArray& path, QByteArray folder)
{
    while (folder.size() > 1 && IsPathSeparator(folder.back()))
        folder.chop(1);
    if (path.contains('\0'))
        return false;
    if (folder.isEmpty()) {
        if (!IsAbsolute(path))
            return false;
    } else {
        const bool root = IsPathSeparator(folder.back());
        if (!path.startsWith(folder) || path.size() <= folder.size() + (root ? 0 : 1) ||
            (!root && !IsPathSeparator(path.at(folder.size()))))
            return false;
    }
    qsizetype start = folder.size();
    while (start < path.size()) {
        while (start < path.size() && IsPathSeparator(path.at(start)))
            ++start;
        qsizetype end = start;
        while (end < path.size() && !IsPathSeparator(path.at(end)))
            ++end;
        if (end - start == 2 && path.at(start) == '.' && path.at(start + 1) == '.')
            return false;
        start = end;
    }
    return true;
}

JournalHeader UndoHeader(const QString& runId, const JournalContents& j, qint64 entries)
{
    JournalHeader h;
    h.mode = JournalHeader::Undo;
    h.undoOf = runId;
    h.startMs = QDateTime::currentMSecsSinceEpoch();
    h.chosen = j.header.chosen;
    h.folder = j.header.folder;
    h.programVersion = QStringLiteral(KRONEL_PROGRAM_VERSION);
    h.total = qint32(entries);
    return h;
}

quint64 PathKey(const QByteArray& path)
{
    quint64 h = 0xcbf29ce484222325ULL; // FNV-1a
    for (const char c : path)
        h = (h ^ quint8(c)) * 0x100000001b3ULL;
    return h;
}

// The entries that earlier undos of the run put back, as sorted keys of their paths: eight bytes an
// entry, however long the run. An undo that is undone again put them back to the run's stamps.
std::vector<quint64> RestoredBefore(const QString& folder, const QString& runId)
{
    std::vector<quint64> keys;
    // An undo comes after its run: the older journals need no reading.
    for (const RunSummary& run : ListRuns(folder, runId)) {
        const JournalContents& u = run.journal;
        if (!u.hasHeader || u.header.mode != JournalHeader::Undo || u.header.undoOf != runId ||
            run.state == RunSummary::Undone)
            continue;
        std::vector<quint64> failed;
        JournalStream stream;
        if (!stream.Open(run.path))
            continue;
        for (const ChangeFailure& f : stream.Contents().closing.failures)
            failed.push_back(PathKey(f.path));
        std::sort(failed.begin(), failed.end());
        QList<JournalEntry> entries;
        for (qint64 first = 0; first < stream.EntryCount(); first += BatchEntries) {
            if (!stream.Entries(first, std::min<qint64>(BatchEntries, stream.EntryCount() - first), entries))
                break;
            for (const JournalEntry& e : std::as_const(entries)) {
                const quint64 key = PathKey(e.path);
                if (!std::binary_search(failed.begin(), failed.end(), key))
                    keys.push_back(key);
            }
        }
    }
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    return keys;
}

// restoredBefore: an entry an earlier undo put back and that changed after that is no longer the
// run's to undo; it counts as done.
Item Plan(const JournalEntry& e, const QByteArray& folder, const std::vector<quint64>& restoredBefore)
{
    Item item;
    item.plan.path = e.path;
    if (!LiesBelow(e.path, folder)) {
        item.error = StampError::OutsideRun;
        return item;
    }
    const StampError read = ReadRawStamps(e.path, item.plan.before);
    if (read != StampError::None) {
        item.error = read;
        return item;
    }
    StampChoice restore;
    item.step = Decide(e, item.plan.before, restore);
    // The content holds what the run wrote (it goes back), what it found (nothing to do), or neither.
    bool contentBack = false;
    if (e.content && item.step != UndoStep::ChangedSince) {
        const QByteArray hash = ContentHash(e.path);
        if (hash == e.content->hashAfter && hash != e.content->hashBefore)
            contentBack = true;
        else if (hash != e.content->hashBefore)
            item.step = UndoStep::ChangedSince;
    }
    if (contentBack && item.step == UndoStep::Nothing)
        item.step = UndoStep::Restore;
    if (item.step == UndoStep::ChangedSince &&
        std::binary_search(restoredBefore.begin(), restoredBefore.end(), PathKey(e.path)))
        item.step = UndoStep::Nothing;
    if (item.step == UndoStep::ChangedSince)
        item.error = StampError::ChangedSince;
    if (item.step != UndoStep::Restore)
        return item;
    item.plan.chosen = restore;
    item.plan.after = item.plan.before;
    if (restore.creation)
        item.plan.after.creation = e.before.creation;
    if (restore.lastAccess)
        item.plan.after.lastAccess = e.before.lastAccess;
    if (restore.lastWrite)
        item.plan.after.lastWrite = e.before.lastWrite;
    if (contentBack) {
        item.plan.content = std::make_shared<ContentChange>(Reversed(*e.content));
        item.plan.chosen.recorded = true;
        // The run left them as it found them (or was stopped before it could): so they end.
        if (!restore.lastWrite && e.before.lastWrite) {
            item.plan.chosen.lastWrite = true;
            item.plan.after.lastWrite = e.before.lastWrite;
        }
        if (!restore.lastAccess && e.before.lastAccess) {
            item.plan.chosen.lastAccess = true;
            item.plan.after.lastAccess = e.before.lastAccess;
        }
    }
    return item;
}

// The entries of a closed run that it never changed: those it failed on, and, in a run stopped
// part way, those after the last one it tried (it tried them in the journal's order). They hold
// nothing of the run to put back, so the undo neither touches nor counts them. An undo's own
// journal holds only what it put back, so its records are never "not reached".
std::vector<bool> LeftAloneByRun(JournalStream& stream)
{
    const JournalContents& j = stream.Contents();
    std::vector<bool> left;
    if (!j.hasClosing || (j.closing.failures.isEmpty() && !j.closing.cancelled))
        return left;
    QHash<QByteArray, int> failures; // path -> failures not yet matched to a record
    // An entry that holds other stamps now than before the run holds something of it to put back.
    for (const ChangeFailure& f : j.closing.failures) {
        if (f.reason != StampError::NotRestored)
            ++failures[f.path];
    }
    left.assign(size_t(stream.EntryCount()), false);
    qint64 matched = 0;
    QList<JournalEntry> entries;
    for (qint64 first = 0; first < stream.EntryCount() && !failures.isEmpty(); first += BatchEntries) {
        if (!stream.Entries(first, std::min<qint64>(BatchEntries, stream.EntryCount() - first), entries))
            return {}; // unreadable: every entry is looked at, as for a run without its closing
        for (qsizetype i = 0; i < entries.size(); ++i) {
            const auto at = failures.find(entries[i].path);
            if (at == failures.end())
                continue;
            left[size_t(first + i)] = true;
            ++matched;
            if (--*at == 0)
                failures.erase(at);
        }
    }
    if (j.closing.cancelled && j.header.mode != JournalHeader::Undo) {
        // A failure without a record failed before it had a plan, and was tried all the same.
        const qint64 leftFailures =
            std::count_if(j.closing.failures.begin(), j.closing.failures.end(),
                          [](const ChangeFailure& f) { return f.reason != StampError::NotRestored; });
        const qint64 tried = j.closing.processed - (leftFailures - matched);
        for (qint64 i = std::max<qint64>(tried, 0); i < stream.EntryCount(); ++i)
            left[size_t(i)] = true;
    }
    return left;
}

} // namespace

UndoOutcome UndoRun(const QString& runId, UndoJournal journal, const ChangeProgressFn& progress,
                    const QString& folder)
{
    UndoOutcome o;
    const QString path = JournalPath(folder, runId);
    // Held to the end: no retention, the undo's own included, may remove it, and a run still
    // writing it is not undone behind its back.
    JournalHold hold;
    const JournalHold::Result held = path.isEmpty() ? JournalHold::Missing : hold.Hold(path);
    o.targetRunning = held == JournalHold::Written;
    if (held != JournalHold::Held) {
        o.journalMissing = held == JournalHold::Missing;
        return o;
    }
    // Only whole records come back from the reader, so nothing of a torn record is ever written.
    JournalStream stream;
    stream.Open(path);
    const JournalContents& j = stream.Contents();
    o.journalDamaged = j.damaged;
    o.unknownVersion = j.unknownVersion;
    if (!j.hasHeader)
        return o;

    const std::vector<quint64> restoredBefore = RestoredBefore(folder, runId);
    const std::vector<bool> leftAlone = LeftAloneByRun(stream);
    const qint64 toUndo = stream.EntryCount() - std::count(leftAlone.begin(), leftAlone.end(), true);
    JournalWriter writer(folder);
    const bool journaled = journal == UndoJournal::Required;
    if (journaled) {
        if (!writer.Open(UndoHeader(runId, j, toUndo))) {
            o.noUndoJournal = true;
            o.journalError = writer.ErrorText();
            return o;
        }
        o.undoRunId = writer.RunId();
    }

    // The reverse of the run, last entry first, a part of the journal at a time.
    const int total = int(toUndo);
    qint64 end = stream.EntryCount(); // entries before it are still to be read
    QList<JournalEntry> entries;
    qsizetype next = -1; // in entries, which start at the journal's entry end
    QList<Item> items;
    QList<ChangePlan> plans;
    bool unreadable = false;
    while ((next >= 0 || end > 0) && !unreadable && !o.cancelled && !o.undoJournalFailed) {
        items.clear();
        plans.clear();
        QElapsedTimer timer;
        timer.start();
        while (items.size() < BatchEntries && timer.nsecsElapsed() < BatchNanoseconds) {
            if (next < 0) {
                const qint64 first = std::max<qint64>(0, end - BatchEntries);
                if (end == 0)
                    break;
                if (!stream.Entries(first, end - first, entries)) {
                    unreadable = true;
                    break;
                }
                end = first;
                next = entries.size() - 1;
            }
            const qint64 index = end + next;
            const JournalEntry& entry = entries[next--];
            if (!leftAlone.empty() && leftAlone[size_t(index)])
                continue;
            items.append(Plan(entry, j.header.folder, restoredBefore));
            if (items.last().step == UndoStep::Restore)
                plans.append(items.last().plan);
        }
        if (items.isEmpty())
            continue; // the end, or a part the run left alone
        if (journaled && !writer.BeginBatch(plans)) {
            o.undoJournalFailed = true;
            o.journalError = writer.ErrorText();
            break;
        }
        WrittenBatch written;
        int planned = 0; // the item's place among plans
        RawStamps now;
        for (const Item& item : std::as_const(items)) {
            StampError error = item.error;
            if (item.step == UndoStep::Restore) {
                error = ApplyChange(item.plan, &now);
                ++planned;
            }
            ++written.tried;
            ++(error == StampError::None ? written.changed : written.failed);
            if (error != StampError::None) {
                ++o.failed;
                ChangeFailure& failure = o.failures.emplace_back(ChangeFailure{item.plan.path, error});
                // Held in the undo's journal as it is now, so that the undo itself can be undone.
                if (error == StampError::NotRestored) {
                    failure.left = LeftStampsOf(item.plan, now);
                    written.stored.append({planned - 1, now});
                }
            } else if (item.step == UndoStep::Restore) {
                ++o.restored;
            } else {
                ++o.unchanged;
            }
            ++o.processed;
            if (progress && !progress(o.processed, total)) {
                o.cancelled = o.processed < total;
                break;
            }
        }
        if (journaled)
            writer.BatchWritten(plans, written);
    }
    o.notReached = total - o.processed;

    if (journaled) {
        JournalClosing closing;
        // An entry that already held its old stamps is done as well: the counts add up to the entries.
        closing.changed = o.restored + o.unchanged;
        closing.failed = o.failed;
        closing.notReached = o.notReached;
        closing.processed = o.processed;
        closing.cancelled = o.cancelled || o.undoJournalFailed;
        closing.failures = o.failures;
        writer.EndRun(closing);
    }
    return o;
}

QString UndoJournalMissingText()
{
    return QStringLiteral("Das Protokoll dieser Änderung gibt es nicht mehr.");
}

QString UndoNewerVersionText()
{
    return QStringLiteral("Das Protokoll dieser Änderung stammt von einer neueren Programmversion; es wurde "
                          "nichts zurückgenommen.");
}

QString UndoJournalDamagedText()
{
    return QStringLiteral("Das Protokoll war beschädigt; zurückgenommen wurde alles bis zur letzten "
                          "vollständigen Angabe.");
}

QString UndoJournalStoppedText(const QString& reason, int notReached)
{
    return QStringLiteral("Das Protokoll für „Rückgängig“ konnte nicht weitergeschrieben werden (%1); "
                          "%2 Einträge wurden nicht zurückgesetzt.")
        .arg(reason)
        .arg(notReached);
}

} // namespace Kronel
