#pragma once
// The values of the take mode: from another stamp, a photo's recording date, a date in the name or
// a folder's name, or a reference file. PlanChange uses them; the window shows them for the
// current row.

#include "filetime/ChangeRun.h"
#include "filetime/NameDate.h"
#include "filetime/RecordingDate.h"

#include <QStringView>

namespace Kronel {

// The source as the window's list and the history name it: "Änderungsdatum", ..., "Referenzdatei".
// Each of the request's sources is tried in turn (source, then fallbacks): the first with a value
// wins. One without a value for the entry (no date, no companion, no counterpart, not in the list)
// passes on to the next; one that can't be read stops the chain with its reason. A chain where no
// source has a value fails with NoSourceValue; a single source keeps its own reason.
QString TakeSourceName(TakeSource source);

// A real date and time of 1601..9999 (no 31.04., no 25:00).
bool IsValidWallClock(const WallClock& w);

// The instant of a wall-clock value: with an offset (seconds east of UTC) exactly, without one by
// the rules of `zone`, or where that is not valid those in use (LocalToUtc). NoFileTime when it has
// no file time.
StampError WallClockToStamp(const WallClock& w, const int* offsetSeconds, StampTime& out,
                            const QTimeZone& zone = QTimeZone());

// "Europe/Berlin", "UTC", "+02:00", "-0530": the zone; not valid where the text names none.
QTimeZone ZoneFromText(const QString& text);

// Where the entry at `path` has its counterpart for SameNameInFolder: below request.sourceFolder,
// at the entry's place below the named path it lies in (request.namedPaths), else by its own name.
QByteArray CounterpartPath(const QByteArray& path, const ChangeRequest& request);
// request.namedPaths in the spelling CounterpartPath compares them in.
std::shared_ptr<const QSet<QByteArray>> NamedPathSet(const QList<QByteArray>& namedPaths);

// The value the request takes for one stamp of the entry whose stamps are `stamps`. `target` is the
// stamp it goes to, in StampChoice order: 0 creation, 1 last access, 2 last write; only the reference
// file gives different values per target.
StampError TakeValue(const QByteArray& path, const RawStamps& stamps, const ChangeRequest& request,
                     int target, StampTime& out);

// The chosen stamps of plan.after (plan.before read) from the request's source.
StampError TakeValues(const ChangeRequest& request, ChangePlan& plan);

// For the window's preview: the value for the first chosen stamp (last write, creation, last access;
// last write when none is chosen), read from disk.
// `gave`, when given, is set to the source of the chain that gave the value.
StampError PreviewTakeValue(const QByteArray& path, const ChangeRequest& request, StampTime& out,
                            TakeSource* gave = nullptr);

// What a take run leaves alone rather than failing it. Where the chain takes from companion files,
// the companions themselves (NAME.json, NAME.xmp): they have none of their own. Where every source
// of the chain reads a photo, a name, a companion or a folder's content, a folder for which none
// has a value. Where the only source is a folder's content, every file.
enum class LeftOut
{
    No,
    Companion,
    Folder,
    File
};
LeftOut LeftOutOfTake(const QByteArray& path, const ChangeRequest& request);

} // namespace Kronel
