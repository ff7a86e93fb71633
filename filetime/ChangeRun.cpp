#include "filetime/ChangeRun.h"

#include "filetime/FileStamps.h"
#include "filetime/StampText.h"
#include "filetime/TakeSource.h"
#include "filetime/TimestampWriter.h"
#include "filetime/exif/RecordingDateWrite.h"

#include <QElapsedTimer>
#include <algorithm>
#include <array>
#include <future>
#include <unordered_map>

namespace Kronel {

namespace {

constexpr int MaxBatch = 4096;
constexpr qint64 BatchNanoseconds = 100'000'000;

// The files a run has planned, by device and inode: one bit per inode, in blocks of 512 inodes.
// Files made together have near inode numbers, so a folder's worth takes a few blocks that stay in
// the cache, where a table entry per file would miss it for every file.
class PlannedFiles
{
  public:
    // False when the file was planned before.
    bool Insert(quint64 device, quint64 fileId)
    {
        Block& block = m_blocks[{device, fileId / Block::Inodes}];
        const quint64 index = fileId % Block::Inodes;
        quint64& word = block.bits[index / 64];
        const quint64 bit = quint64(1) << (index % 64);
        if (word & bit)
            return false;
        word |= bit;
        return true;
    }

  private:
    struct Block
    {
        static constexpr quint64 Inodes = 512;
        std::array<quint64, Inodes / 64> bits{};
    };
    struct KeyHash
    {
        size_t operator()(const std::pair<quint64, quint64>& key) const
        {
            return size_t((key.second ^ (key.first << 40)) * 0x9E3779B97F4A7C15ULL >> 16);
        }
    };
    std::unordered_map<std::pair<quint64, quint64>, Block, KeyHash> m_blocks;
};

// The shifted value of one chosen stamp, or why there is none.
StampError ShiftStamp(const std::optional<StampTime>& source, const ShiftAmounts& amounts,
                      std::optional<StampTime>& result)
{
    FILETIME ft;
    if (!source || !StampToFileTime(*source, ft))
        return StampError::SourceUnknown;
    const StampError error = ShiftFileTime(ft, amounts);
    if (error != StampError::None)
        return error;
    // A file time keeps 100 ns; the nanoseconds below them come back as they were.
    StampTime shifted = FileTimeToStamp(ft);
    shifted.nanoseconds += source->nanoseconds % 100;
    result = shifted;
    return StampError::None;
}

// The absolute value's file time, made once per run: the zone lookups cost more than the entry's
// own file calls. Empty when the value has none.
std::optional<StampTime> AbsoluteStamp(const ChangeRequest& request)
{
    FILETIME ft;
    if (request.mode != ChangeRequest::Absolute || !LocalDateTimeToFileTime(request.value, ft))
        return std::nullopt;
    return FileTimeToStamp(ft);
}

// How the run reaches one entry: by its path as named, or from the selected folder a walk found it
// below (`tree`). `listed`: the entry is a selected folder the walk went into.
struct EntryWay
{
    TreeFolder* tree = nullptr;
    const WalkedFolder* listed = nullptr;
};

// Which entries of the run a walk found, and from where they are reached. For one thread and one
// batch: the folders it holds open are opened again for the next, so that one swapped since is seen.
class WalkedEntries
{
  public:
    explicit WalkedEntries(const QList<WalkedFolder>& walked) : m_walked(walked) {}

    // For the entries in the order of the paths.
    EntryWay For(int index)
    {
        if (m_at < m_walked.size() && m_walked.at(m_at).end <= index)
            m_at = std::partition_point(m_walked.begin() + m_at, m_walked.end(),
                                        [index](const WalkedFolder& f) { return f.end <= index; }) -
                   m_walked.begin();
        if (m_at == m_walked.size())
            return {};
        const WalkedFolder& folder = m_walked.at(m_at);
        if (index == folder.self)
            return EntryWay{nullptr, &folder};
        if (index < folder.first)
            return {};
        if (m_heldFor != m_at) {
            m_tree.emplace(folder.path, folder.device, folder.fileId);
            m_heldFor = m_at;
        }
        return EntryWay{&*m_tree, nullptr};
    }

  private:
    const QList<WalkedFolder>& m_walked;
    qsizetype m_at = 0;
    qsizetype m_heldFor = -1;
    std::optional<TreeFolder> m_tree;
};

// The recording date's change, planned with the stamps: the journal holds its bytes before any is written.
StampError PlanRecorded(const QByteArray& path, const ChangeRequest& request, ChangePlan& plan)
{
    if (!plan.chosen.recorded)
        return StampError::None;
    const auto fail = [&plan](StampError error) {
        plan.after = plan.before;
        plan.error = error;
        return error;
    };
    if (plan.before.isDirectory)
        return fail(StampError::RecordingDateNotWritable);
    ChangeRequest value = request;
    if (request.mode == ChangeRequest::Take) {
        // Taken as the last write time would be; the date itself is no source for itself.
        StampTime taken;
        TakeSource gave = request.source;
        FILETIME ft;
        if (const StampError error = PreviewTakeValue(path, request, taken, &gave); error != StampError::None)
            return fail(error);
        if (gave == TakeSource::RecordingDate)
            return fail(StampError::SourceNotOffered);
        if (!StampToFileTime(taken, ft) || !FileTimeToLocalDateTime(ft, value.value))
            return fail(StampError::NoFileTime);
        value.mode = ChangeRequest::Absolute;
    }
    RecordingDateEdit edit;
    if (!EditFor(value, edit))
        return fail(StampError::NoFileTime);
    auto change = std::make_shared<ContentChange>();
    if (const StampError error = PlanContentChange(path, edit, *change); error != StampError::None)
        return fail(error);
    plan.content = std::move(change);
    return StampError::None;
}

StampError PlanStamps(const QByteArray& path, const ChangeRequest& request,
                      const std::optional<StampTime>& absolute, ChangePlan& plan, EntryWay way);

StampError Plan(const QByteArray& path, const ChangeRequest& request,
                const std::optional<StampTime>& absolute, ChangePlan& plan, EntryWay way = {})
{
    const StampError error = PlanStamps(path, request, absolute, plan, way);
    return error != StampError::None ? error : PlanRecorded(path, request, plan);
}

StampError PlanStamps(const QByteArray& path, const ChangeRequest& request,
                      const std::optional<StampTime>& absolute, ChangePlan& plan, EntryWay way)
{
    plan = ChangePlan();
    plan.path = path;
    plan.chosen = request.chosen();
    const auto fail = [&plan](StampError error) {
        plan.error = error;
        return error;
    };
    if (way.tree) {
        // Found by the walk, so it was there: no "never there", and a link in its place is gone.
        if (const StampError error = way.tree->ReadRawStamps(path, plan.before); error != StampError::None)
            return fail(error);
    } else if (const StampError error = ReadRawStamps(path, plan.before); error != StampError::None) {
        if (error == StampError::NotFound && IsDanglingLink(path))
            return fail(StampError::DanglingLink);
        return fail(error == StampError::NotFound && request.pathsAsGiven ? StampError::Missing : error);
    }
    // Another folder in the place of the one the walk listed: its content was not walked.
    if (way.listed && way.listed->fileId != 0 && plan.before.fileId != 0 &&
        (plan.before.fileId != way.listed->fileId || plan.before.device != way.listed->device))
        return fail(StampError::NotFound);
    // Read as the link's own stamps; a write would follow the link into nothing.
    if (plan.before.isLink && IsDanglingLink(path))
        return fail(StampError::DanglingLink);
    plan.after = plan.before;
    if (request.mode == ChangeRequest::Take) {
        // A stamp that is its own source keeps its value: nothing to write, nothing to refuse.
        if (request.source == TakeSource::Creation)
            plan.chosen.creation = false;
        else if (request.source == TakeSource::LastAccess)
            plan.chosen.lastAccess = false;
        else if (request.source == TakeSource::LastWrite)
            plan.chosen.lastWrite = false;
    }
    const StampChoice& chosen = plan.chosen;
    if (!chosen.any() && chosen.recorded)
        return StampError::None;
    if (!chosen.any())
        return fail(way.tree ? way.tree->CheckStampsWritable(path) : CheckStampsWritable(path));
    if (chosen.creation && (!plan.before.creation ||
                            !(way.tree ? way.tree->CanSetCreationTime(path) : CanSetCreationTime(path))))
        return fail(StampError::CreationNotSettable);

    if (request.mode == ChangeRequest::Absolute) {
        if (!absolute)
            return fail(StampError::NoFileTime);
        if (chosen.lastWrite)
            plan.after.lastWrite = absolute;
        if (chosen.creation)
            plan.after.creation = absolute;
        if (chosen.lastAccess)
            plan.after.lastAccess = absolute;
        return StampError::None;
    }
    if (request.mode == ChangeRequest::Take) {
        // Asked before any source is read: a file one may not change is one whose access time a
        // read moves for good (O_NOATIME and the put-back are the owner's only).
        if (const StampError error = CheckStampsWritable(path); error != StampError::None)
            return fail(error);
        const StampError error = TakeValues(request, plan);
        if (error != StampError::None) {
            plan.after = plan.before;
            return fail(error);
        }
        return StampError::None;
    }
    // Every chosen stamp is computed before anything is written: one without a result fails the
    // whole entry.
    StampError error = StampError::None;
    if (chosen.lastWrite)
        error = ShiftStamp(plan.before.lastWrite, request.shift, plan.after.lastWrite);
    if (error == StampError::None && chosen.creation)
        error = ShiftStamp(plan.before.creation, request.shift, plan.after.creation);
    if (error == StampError::None && chosen.lastAccess)
        error = ShiftStamp(plan.before.lastAccess, request.shift, plan.after.lastAccess);
    if (error != StampError::None) {
        plan.after = plan.before;
        return fail(error);
    }
    return StampError::None;
}

StampError Apply(const ChangePlan& plan, RawStamps* stored, TreeFolder* tree = nullptr)
{
    // Before the stamps are tried, and it stays cleared whatever they do (Windows only).
    if (tree)
        tree->ClearReadOnlyAttribute(plan.path);
    else
        ClearReadOnlyAttribute(plan.path);
    if (stored)
        *stored = plan.after;
    if (plan.error != StampError::None)
        return plan.error;
    if (plan.content) {
        // Writing the content moves the last write time: it goes back unless it is chosen too, and
        // after a failed write in any case.
        const StampChoice moved{false, true, true};
        if (const StampError error = WriteContentChange(plan.path, *plan.content);
            error != StampError::None) {
            if (error != StampError::ChangedSince)
                WriteRawStamps(plan.path, plan.before, plan.before, moved);
            return error;
        }
        StampChoice stamps = plan.chosen;
        stamps.lastWrite = stamps.lastAccess = true;
        const StampError error =
            tree ? tree->WriteRawStamps(plan.path, plan.before, plan.after, stamps, stored)
                 : WriteRawStamps(plan.path, plan.before, plan.after, stamps, stored);
        if (error != StampError::None) {
            RestoreContent(plan.path, *plan.content);
            WriteRawStamps(plan.path, plan.before, plan.before, moved);
        }
        return error;
    }
    if (tree)
        return tree->WriteRawStamps(plan.path, plan.before, plan.after, plan.chosen, stored);
    return WriteRawStamps(plan.path, plan.before, plan.after, plan.chosen, stored);
}

} // namespace

QString ChangeFailureText(const ChangeFailure& failure, const QString& fileSystemRange)
{
    QString text = StampErrorText(failure.reason, fileSystemRange);
    if (!failure.left)
        return text;
    const LeftStamps& l = *failure.left;
    QStringList values;
    const auto add = [&](bool differs, const char* name, const std::optional<StampTime>& now,
                         const std::optional<StampTime>& before) {
        if (differs && now && before)
            values << QString::fromUtf8(name) + QStringLiteral(" jetzt ") + StampLocalText(*now) +
                          QStringLiteral(" statt ") + StampLocalText(*before);
    };
    add(l.differing.lastWrite, LastWriteName, l.now.lastWrite, l.before.lastWrite);
    add(l.differing.creation, CreationName, l.now.creation, l.before.creation);
    add(l.differing.lastAccess, LastAccessName, l.now.lastAccess, l.before.lastAccess);
    if (!values.isEmpty())
        text += QStringLiteral(": ") + values.join(QStringLiteral(", "));
    return text;
}

std::shared_ptr<const LeftStamps> LeftStampsOf(const ChangePlan& plan, const RawStamps& now)
{
    auto left = std::make_shared<LeftStamps>();
    left->differing = {plan.chosen.creation && now.creation != plan.before.creation,
                       plan.chosen.lastAccess && now.lastAccess != plan.before.lastAccess,
                       plan.chosen.lastWrite && now.lastWrite != plan.before.lastWrite};
    left->before = plan.before;
    left->now = now;
    return left;
}

StampError PlanChange(const QByteArray& path, const ChangeRequest& request, ChangePlan& plan)
{
    return Plan(path, request, AbsoluteStamp(request), plan);
}

StampError ApplyChange(const ChangePlan& plan, RawStamps* stored)
{
    return Apply(plan, stored);
}

ChangeOutcome RunChange(const QList<QByteArray>& paths, const ChangeRequest& given,
                        const ChangeProgressFn& progress, ChangeJournal* journal,
                        const QList<WalkedFolder>& walked)
{
    return RunChange(
        paths.size(), [&paths](qsizetype index) { return paths.at(index); }, given, progress, journal,
        walked);
}

ChangeOutcome RunChange(qsizetype count, const PathAtFn& pathAt, const ChangeRequest& given,
                        const ChangeProgressFn& progress, ChangeJournal* journal,
                        const QList<WalkedFolder>& walked)
{
    ChangeRequest request = given;
    if (!request.namedSet && !request.sourceFolder.isEmpty())
        request.namedSet = NamedPathSet(request.namedPaths);
    ChangeOutcome outcome;
    const int total = int(count);
    const std::optional<StampTime> absolute = AbsoluteStamp(request);
    // Applies one planned entry and counts it; false when the progress callback stops the run.
    WrittenBatch written;
    RawStamps stored;
    const auto apply = [&](const ChangePlan& plan, WalkedEntries& entries) {
        const StampError error =
            Apply(plan, &stored, entries.For(outcome.processed).tree);
        ++written.tried;
        if (error == StampError::None) {
            ++outcome.changed;
            ++written.changed;
            const StampChoice& c = plan.chosen;
            if (journal && ((c.lastWrite && stored.lastWrite != plan.after.lastWrite) ||
                            (c.lastAccess && stored.lastAccess != plan.after.lastAccess) ||
                            (c.creation && stored.creation != plan.after.creation)))
                written.stored.append({written.tried - 1, stored});
        } else {
            ++outcome.failed;
            ++written.failed;
            ChangeFailure& failure = outcome.failures.emplace_back(ChangeFailure{plan.path, error});
            // The journal keeps what the entry holds now, so that undo still puts the old stamps back.
            if (error == StampError::NotRestored) {
                failure.left = LeftStampsOf(plan, stored);
                if (journal)
                    written.stored.append({written.tried - 1, stored});
            }
        }
        ++outcome.processed;
        return !progress || progress(outcome.processed, total);
    };

    bool stopped = false;
    // Plans come from one thread at a time: the caller's for the first batch, then one of its
    // own that plans and journals the next batch while this one is written, as a find | xargs
    // pipeline would. With a journal, a batch is written only once its own records are on disk.
    int next = 0;
    // A file the list names again (the same path, another way there, a hard link) keeps what its
    // first name planned: a shift would move it twice.
    PlannedFiles planned;
    const auto planBatch = [&](QList<ChangePlan>& batch, int limit) {
        QElapsedTimer timer;
        timer.start();
        batch.clear();
        WalkedEntries entries(walked);
        while (next < total && batch.size() < limit) {
            ChangePlan& plan = batch.emplace_back();
            Plan(pathAt(next), request, absolute, plan, entries.For(next));
            ++next;
            if (plan.error == StampError::None && plan.before.fileId != 0 &&
                !planned.Insert(plan.before.device, plan.before.fileId)) {
                plan.chosen = StampChoice();
                plan.after = plan.before;
                plan.content.reset();
            }
            if (timer.nsecsElapsed() >= BatchNanoseconds)
                break;
        }
    };
    int batchLimit = 64;
    QList<ChangePlan> batch, following;
    planBatch(batch, batchLimit);
    if (!batch.isEmpty() && journal && !journal->BeginBatch(batch)) {
        outcome.stoppedByJournal = true;
        stopped = true;
    }
    while (!batch.isEmpty() && !stopped) {
        std::future<bool> followingJournaled;
        if (next < total)
            followingJournaled = std::async(std::launch::async, [&, limit = batchLimit] {
                planBatch(following, limit);
                return following.isEmpty() || !journal || journal->BeginBatch(following);
            });
        QElapsedTimer timer;
        timer.start();
        written = WrittenBatch();
        WalkedEntries entries(walked);
        for (const ChangePlan& plan : std::as_const(batch)) {
            if (!apply(plan, entries)) {
                stopped = true;
                break;
            }
        }
        // Sized so that writing one batch takes about 100 ms on this folder; planning stops
        // at 100 ms on its own.
        const qint64 perEntry = std::max<qint64>(1, timer.nsecsElapsed() / qMax(1, int(batch.size())));
        batchLimit = int(std::clamp<qint64>(BatchNanoseconds / perEntry, 16, MaxBatch));
        const bool journaled = !followingJournaled.valid() || followingJournaled.get();
        if (journal)
            journal->BatchWritten(batch, written);
        if (!journaled && !stopped) {
            outcome.stoppedByJournal = true;
            stopped = true;
        }
        batch.swap(following);
        following.clear();
    }
    outcome.notReached = total - outcome.processed;
    outcome.cancelled = stopped && !outcome.stoppedByJournal && outcome.processed < total;
    if (journal)
        journal->EndRun(outcome);
    return outcome;
}

} // namespace Kronel
