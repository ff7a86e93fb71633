#include "journal/Undo.h"

#include "journal/JournalWriter.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>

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

// Each chosen stamp must still hold either what the run found or what it wrote; a stamp that holds
// something else was changed since, and then the entry is left alone as a whole.
UndoStep Decide(const JournalEntry& e, const RawStamps& now, StampChoice& restore)
{
    restore = {};
    bool changedSince = false;
    auto check = [&](bool chosen, const std::optional<StampTime>& old,
                     const std::optional<StampTime>& written, const std::optional<StampTime>& current,
                     bool& put) {
        if (!chosen)
            return;
        if (current == old)
            return;
        if (current == written && old)
            put = true;
        else
            changedSince = true;
    };
    check(e.chosen.creation, e.before.creation, e.after.creation, now.creation, restore.creation);
    check(e.chosen.lastAccess, e.before.lastAccess, e.after.lastAccess, now.lastAccess, restore.lastAccess);
    check(e.chosen.lastWrite, e.before.lastWrite, e.after.lastWrite, now.lastWrite, restore.lastWrite);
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

JournalHeader UndoHeader(const QString& runId, const JournalContents& j)
{
    JournalHeader h;
    h.mode = JournalHeader::Undo;
    h.undoOf = runId;
    h.startMs = QDateTime::currentMSecsSinceEpoch();
    h.chosen = j.header.chosen;
    h.folder = j.header.folder;
    h.programVersion = QStringLiteral(KRONEL_PROGRAM_VERSION);
    h.total = qint32(j.entries.size());
    return h;
}

Item Plan(const JournalEntry& e)
{
    Item item;
    item.plan.path = e.path;
    const StampError read = ReadRawStamps(e.path, item.plan.before);
    if (read != StampError::None) {
        item.error = read;
        return item;
    }
    StampChoice restore;
    item.step = Decide(e, item.plan.before, restore);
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
    return item;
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
    const JournalContents j = ReadJournal(path);
    o.journalDamaged = j.damaged;
    o.unknownVersion = j.unknownVersion;
    if (!j.hasHeader)
        return o;

    JournalWriter writer(folder);
    const bool journaled = journal == UndoJournal::Required;
    if (journaled) {
        if (!writer.Open(UndoHeader(runId, j))) {
            o.noUndoJournal = true;
            o.journalError = writer.ErrorText();
            return o;
        }
        o.undoRunId = writer.RunId();
    }

    // The reverse of the run, last entry first.
    const int total = int(j.entries.size());
    qsizetype next = j.entries.size() - 1;
    QList<Item> items;
    QList<ChangePlan> plans;
    while (next >= 0 && !o.cancelled && !o.undoJournalFailed) {
        items.clear();
        plans.clear();
        QElapsedTimer timer;
        timer.start();
        while (next >= 0 && items.size() < BatchEntries && timer.nsecsElapsed() < BatchNanoseconds) {
            items.append(Plan(j.entries[next--]));
            if (items.last().step == UndoStep::Restore)
                plans.append(items.last().plan);
        }
        if (journaled && !writer.BeginBatch(plans)) {
            o.undoJournalFailed = true;
            o.journalError = writer.ErrorText();
            break;
        }
        for (const Item& item : std::as_const(items)) {
            StampError error = item.error;
            if (item.step == UndoStep::Restore)
                error = ApplyChange(item.plan);
            if (error != StampError::None) {
                ++o.failed;
                o.failures.append({item.plan.path, error});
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
    }
    o.notReached = total - o.processed;

    if (journaled) {
        JournalClosing closing;
        closing.changed = o.restored;
        closing.failed = o.failed;
        closing.notReached = o.notReached;
        closing.processed = o.processed;
        closing.cancelled = o.cancelled || o.undoJournalFailed;
        closing.failures = o.failures;
        writer.EndRun(closing);
    }
    return o;
}

} // namespace Kronel
