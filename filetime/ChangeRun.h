#pragma once
// One run of the change command over a list of entries, without any window.

#include "filetime/ChangeError.h"
#include "filetime/DateTime.h"
#include "filetime/FileStamps.h"

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QTimeZone>
#include <functional>
#include <memory>

namespace Kronel {

struct SavedStamps;
struct ContentChange;

struct ShiftAmounts
{
    int years = 0;
    int months = 0;
    int weeks = 0;
    int days = 0;
    int hours = 0;
    int minutes = 0;
    int seconds = 0;
};

// Where the take mode gets its value from, in the order the window offers them.
enum class TakeSource
{
    LastWrite, // another stamp of the same entry
    Creation,
    LastAccess,
    RecordingDate,    // EXIF of a photo, the movie header of a video
    NameDate,         // a date in the entry's name
    ReferenceFile,    // each chosen stamp from the same stamp of one other file
    Sidecar,          // a companion file beside the entry: a photo export's JSON, an XMP file
    SameNameInFolder, // each chosen stamp from the same stamp of the entry's counterpart in a folder
    SavedList,        // each chosen stamp from a list the command line saved before
    FolderNameDate,   // a date in the name of a folder above the entry
    NewestContent     // a folder: each chosen stamp the newest of the same stamp of its content
};

struct ChangeRequest
{
    enum Mode
    {
        Absolute,
        Shift,
        Take
    };
    Mode mode = Absolute;
    TDateTime value = 0;                       // Absolute: local date and time
    ShiftAmounts shift;                        // Shift
    TakeSource source = TakeSource::LastWrite; // Take
    QByteArray reference;                      // Take from ReferenceFile: its path
    QList<TakeSource> fallbacks;               // Take: tried in order when `source` gives no value
    QByteArray sourceFolder;                   // Take from SameNameInFolder: the folder
    // Take from SameNameInFolder: the entries the user named, as the run's paths. An entry below one
    // of them has its counterpart at the same place below sourceFolder/<that one's name>; any other
    // at sourceFolder/<its own name>.
    QList<QByteArray> namedPaths;
    // ... the same in one spelling, for the lookups of a whole run; made by RunChange (NamedPathSet).
    std::shared_ptr<const QSet<QByteArray>> namedSet;
    QByteArray savedList;                      // Take from SavedList: the list file
    std::shared_ptr<const SavedStamps> savedStamps; // ... as read (LoadSavedList) before the run
    // Take from a date without time (a name's, a folder's): false keeps each stamp's time of day,
    // true gives 00:00:00 plus one second per step of the number in the entry's name.
    bool sequence = false;
    // Take from Sidecar: the JSON's creationTime (the upload) where photoTakenTime is missing.
    bool sidecarUploadTime = false;
    // Take: the zone of a date the source gives without one (a photo, a name, an XMP file); not
    // valid: the local zone's rules.
    QTimeZone zone;
    bool creation = true;
    bool lastAccess = true;
    bool lastWrite = true;
    bool recorded = false; // the recording date inside a photo or movie, changed in place
    // The paths as the user typed them (the command line), not entries listed before the run: one
    // the plan does not find was never there (Missing), rather than gone since (NotFound).
    bool pathsAsGiven = false;

    StampChoice chosen() const { return StampChoice{creation, lastAccess, lastWrite, recorded}; }
};

// One entry, computed before anything is written.
struct ChangePlan
{
    QByteArray path;
    RawStamps before; // as read from disk
    RawStamps after;  // before, with the chosen stamps replaced by what will be written
    StampChoice chosen;
    StampError error = StampError::None; // the plan could not be made; the entry is then not written
    TakeSource source = TakeSource::LastWrite; // Take: the source of the chain that gave the values
    std::shared_ptr<const ContentChange> content; // the recording date's bytes, where chosen
};

// Reads the entry and computes its new stamps. A chosen stamp without a result fails the whole
// entry. With no stamp chosen, an entry the user may not change fails as a write would.
// Taking from a stamp of the entry itself leaves that stamp out of the chosen ones: it would not change.
StampError PlanChange(const QByteArray& path, const ChangeRequest& request, ChangePlan& plan);
// Writes the chosen stamps of plan.after only, checks them, and puts plan.before back exactly
// where the write did not take. Returns plan.error without touching the entry when it is set.
// `stored` (where given) gets the stamps as the file system kept them, plan.after where nothing was read;
// after NotRestored, what the entry holds now.
StampError ApplyChange(const ChangePlan& plan, RawStamps* stored = nullptr);

// The stamps of an entry that holds others now than before its change (NotRestored).
struct LeftStamps
{
    StampChoice differing; // the stamps that differ
    RawStamps before;
    RawStamps now;
};

struct ChangeFailure
{
    ChangeFailure() = default;
    ChangeFailure(QByteArray path, StampError reason, std::shared_ptr<const LeftStamps> left = {})
        : path(std::move(path)), reason(reason), left(std::move(left))
    {
    }
    QByteArray path;
    StampError reason = StampError::Other;
    std::shared_ptr<const LeftStamps> left; // NotRestored, as the run saw it; else empty
};
// The reason for the user, out-of-range dates with the file system's range where it is known; for an
// entry that holds other stamps now, each with its value now and before.
QString ChangeFailureText(const ChangeFailure& failure, const QString& fileSystemRange = {});
// The chosen stamps of the planned entry that `now` holds otherwise than before.
std::shared_ptr<const LeftStamps> LeftStampsOf(const ChangePlan& plan, const RawStamps& now);

struct ChangeOutcome
{
    int changed = 0;               // entries written and checked (or allowed, with no stamp chosen)
    int failed = 0;                // entries the engine could not change
    int notReached = 0;            // entries after a stop
    int processed = 0;             // changed + failed
    bool cancelled = false;        // stopped by the progress callback before the end
    bool stoppedByJournal = false; // the journal could not take a batch; nothing of it was written
    QList<ChangeFailure> failures; // in the order of the paths
};

// What became of one written batch, or of its part before a stop.
struct WrittenBatch
{
    int tried = 0;
    int changed = 0;
    int failed = 0;
    // Position in the batch and the stamps kept, for each entry whose file system kept a chosen stamp
    // other than planned (within its resolution).
    QList<std::pair<int, RawStamps>> stored;
};

// Told after each entry how many are done out of how many; returning false stops the run there.
using ChangeProgressFn = std::function<bool(int done, int total)>;

// Watches a run for undo. The run plans a batch (at most 4096 entries or about 100 ms of work),
// hands it over, and writes the batch only when BeginBatch returned true. A batch holds every
// planned entry, also those whose plan failed (error set; they are not written). Entries are tried
// in the order of the paths: after a stop, the first outcome.processed planned entries were tried
// and the rest was not.
// The next batch is planned and handed to BeginBatch on a thread of its own while the current
// batch is written; the calls never overlap one another, and EndRun comes on the caller's thread
// after the last. BatchWritten follows each written batch on the caller's thread, once the next
// batch's BeginBatch has returned and before the one after it is handed over.
class ChangeJournal
{
  public:
    virtual ~ChangeJournal() = default;
    virtual bool BeginBatch(const QList<ChangePlan>& batch) = 0; // records written and flushed; false stops
    virtual void BatchWritten(const QList<ChangePlan>& batch, const WrittenBatch& written)
    {
        Q_UNUSED(batch);
        Q_UNUSED(written);
    }
    virtual void EndRun(const ChangeOutcome& outcome) = 0; // the closing counts, however the run ended
};

// The entries a folder walk found below one selected folder: paths[first, end) of a run, below the
// selected folder `path`, which the walk listed as device and fileId (0 where unknown). The folder
// itself is paths[self], -1 where the run leaves it out.
struct WalkedFolder
{
    QByteArray path;
    int self = -1;
    int first = 0;
    int end = 0;
    quint64 device = 0;
    quint64 fileId = 0;
};

// Applies the request to every path in order. A failing entry is counted and the run goes on.
// The entries in `walked` are read and written from their selected folder, never through a link
// that came since the walk (TreeFolder); the selected folder must still be the one the walk listed.
ChangeOutcome RunChange(const QList<QByteArray>& paths, const ChangeRequest& request,
                        const ChangeProgressFn& progress = {}, ChangeJournal* journal = nullptr,
                        const QList<WalkedFolder>& walked = {});
// The same over `count` entries, each asked for by its place, once and in order (on the thread
// that plans the batch): a run of millions of entries keeps them in a PathList rather than as a
// list of whole paths.
using PathAtFn = std::function<QByteArray(qsizetype index)>;
ChangeOutcome RunChange(qsizetype count, const PathAtFn& pathAt, const ChangeRequest& request,
                        const ChangeProgressFn& progress = {}, ChangeJournal* journal = nullptr,
                        const QList<WalkedFolder>& walked = {});

} // namespace Kronel
