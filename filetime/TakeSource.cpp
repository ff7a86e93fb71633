#include "filetime/TakeSource.h"

#include "filetime/DayMillis.h"
#include "filetime/FolderWalk.h"
#include "filetime/LocalTime.h"
#include "filetime/NativePath.h"
#include "filetime/RecordingDate.h"
#include "filetime/SavedList.h"
#include "filetime/Sidecar.h"
#include "filetime/StampText.h"

#include <QDateTime>
#include <QDir>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>

namespace Kronel {

namespace {

// Returns a reference, so TakeValues can assign through it. A target other than 0 or 1 lands on
// lastWrite.
std::optional<StampTime>& Slot(RawStamps& stamps, int target)
{
    return target == 0 ? stamps.creation : target == 1 ? stamps.lastAccess : stamps.lastWrite;
}

// A stamp taken as it is, to the nanosecond, when the program can show it at all.
StampError Checked(const std::optional<StampTime>& value, StampTime& out)
{
    FILETIME ft;
    if (!value)
        return StampError::SourceUnknown;
    // The conversion is only a test and ft is dropped; out keeps the full value and stays
    // untouched on failure.
    if (!StampToFileTime(*value, ft))
        return StampError::NoFileTime;
    out = *value;
    return StampError::None;
}

// Cuts after the last slash of either kind; a path that ends in one gives an empty name.
QString NameOf(const QByteArray& path)
{
    qsizetype cut = path.size();
    while (cut > 0 && path.at(cut - 1) != '/' && path.at(cut - 1) != '\\')
        --cut;
    return QString::fromUtf8(path.mid(cut));
}

// The values of a date from a name or a folder for the chosen targets. With its time it is one
// instant. Without one, each stamp keeps its own time of day on that date ("Uhrzeit behalten"), so
// that a day's files keep their order; with request.sequence they get 00:00:00 plus one second
// per step of the name's number.
StampError DateValues(const NameDate& date, const RawStamps& stamps, const ChangeRequest& request,
                      const bool targets[3], StampTime values[3])
{
    if (date.hasTime || request.sequence) {
        WallClock w = date.clock;
        if (!date.hasTime) {
            const qint64 number = std::max<qint64>(date.number, 0);
            if (number >= 86'400)
                return StampError::NumberTooLarge;
            w.hour = int(number / 3600);
            w.minute = int(number / 60 % 60);
            w.second = int(number % 60);
        }
        const int utc = 0;
        StampTime value;
        if (const StampError error = WallClockToStamp(w, date.utc ? &utc : nullptr, value, request.zone);
            error != StampError::None)
            return error;
        for (int t = 0; t < 3; ++t)
            values[t] = value;
        return StampError::None;
    }
    for (int t = 0; t < 3; ++t) {
        if (!targets[t])
            continue;
        const std::optional<StampTime>& now = t == 0   ? stamps.creation
                                              : t == 1 ? stamps.lastAccess
                                                       : stamps.lastWrite;
        int offset = 0;
        if (!now)
            return StampError::SourceUnknown;
        if (!LocalOffsetAt(now->seconds, offset))
            return StampError::NoFileTime;
        const qint64 secondOfDay = FloorMod(now->seconds + offset, 86'400);
        WallClock w = date.clock;
        w.hour = int(secondOfDay / 3600);
        w.minute = int(secondOfDay / 60 % 60);
        w.second = int(secondOfDay % 60);
        if (const StampError error = WallClockToStamp(w, nullptr, values[t]); error != StampError::None)
            return error;
        values[t].nanoseconds = now->nanoseconds;
    }
    return StampError::None;
}

// The date a name or the folders above the entry give, or why there is none.
StampError FindDate(TakeSource source, const QByteArray& path, NameDate& date)
{
    if (source == TakeSource::NameDate) {
        switch (FindDateInName(NameOf(path), date)) {
        case NameDateFound::Date:
            return StampError::None;
        case NameDateFound::TimeUnreadable:
            return StampError::UnreadableTime;
        case NameDateFound::None:
            break;
        }
        return StampError::NoNameDate;
    }
    // The folders above a relative path are those of the working folder.
    QString text = PathText(path);
    if (QDir::isRelativePath(text))
        text = QDir::current().absoluteFilePath(text);
    return FindDateInFolders(text, date) == NameDateFound::Date ? StampError::None : StampError::NoFolderDate;
}

// The value of the sources that give one value for all stamps.
StampError CommonValue(TakeSource source, const QByteArray& path, const RawStamps& stamps,
                       const ChangeRequest& request, StampTime& out)
{
    switch (source) {
    case TakeSource::LastWrite:
        return Checked(stamps.lastWrite, out);
    case TakeSource::Creation:
        return Checked(stamps.creation, out);
    case TakeSource::LastAccess:
        return Checked(stamps.lastAccess, out);
    case TakeSource::RecordingDate: {
        if (!RecordingDateAvailable())
            return StampError::SourceNotOffered;
        RecordingDate date;
        if (!ReadRecordingDate(path, date))
            return StampError::NoRecordingDate;
        if (!IsValidWallClock(date.clock))
            return StampError::NoRecordingDate;
        return WallClockToStamp(date.clock, date.hasOffset ? &date.offsetSeconds : nullptr, out,
                                request.zone);
    }
    case TakeSource::Sidecar:
        return ReadSidecarDate(path, out, request.sidecarUploadTime, request.zone);
    case TakeSource::NameDate:
    case TakeSource::FolderNameDate:
    case TakeSource::ReferenceFile:
    case TakeSource::SameNameInFolder:
    case TakeSource::SavedList:
    case TakeSource::NewestContent:
        break;
    }
    return StampError::Other;
}

} // namespace

QString TakeSourceName(TakeSource source)
{
    switch (source) {
    case TakeSource::LastWrite:
        return QString::fromUtf8(LastWriteName);
    case TakeSource::Creation:
        return QString::fromUtf8(CreationName);
    case TakeSource::LastAccess:
        return QString::fromUtf8(LastAccessName);
    case TakeSource::RecordingDate:
        return QStringLiteral("Aufnahmedatum (Foto/Video)");
    case TakeSource::NameDate:
        return QStringLiteral("Datum im Dateinamen");
    case TakeSource::ReferenceFile:
        return QStringLiteral("Referenzdatei");
    case TakeSource::Sidecar:
        return QStringLiteral("Begleitdatei");
    case TakeSource::SameNameInFolder:
        return QStringLiteral("Gleichnamiger Eintrag in Ordner");
    case TakeSource::SavedList:
        return QStringLiteral("Gespeicherte Liste");
    case TakeSource::FolderNameDate:
        return QStringLiteral("Datum im Ordnernamen");
    case TakeSource::NewestContent:
        return QStringLiteral("Neuester Inhalt");
    }
    return {};
}

bool IsValidWallClock(const WallClock& w)
{
    // The month is checked before MonthLength is asked for it, so the order of the tests matters.
    // A leap second (60) is refused.
    return w.year >= 1601 && w.year <= 9999 && w.month >= 1 && w.month <= 12 && w.day >= 1 &&
           w.day <= MonthLength(w.year, w.month) && w.hour >= 0 && w.hour <= 23 && w.minute >= 0 &&
           w.minute <= 59 && w.second >= 0 && w.second <= 59 && w.millisecond >= 0 && w.millisecond <= 999;
}

StampError WallClockToStamp(const WallClock& w, const int* offsetSeconds, StampTime& out,
                            const QTimeZone& zone)
{
    const qint64 wall =
        DaysFromCivil(w.year, w.month, w.day) * 86'400 + w.hour * 3600 + w.minute * 60 + w.second;
    qint64 utc = 0;
    if (offsetSeconds) {
        utc = wall - *offsetSeconds;
    } else if (zone.isValid()) {
        const QDateTime at(QDate(w.year, w.month, w.day), QTime(w.hour, w.minute, w.second), zone);
        if (!at.isValid())
            return StampError::NoFileTime;
        utc = at.toSecsSinceEpoch();
    } else if (!LocalToUtc(wall, utc)) {
        return StampError::NoFileTime;
    }
    FILETIME ft;
    const quint32 nanoseconds = quint32(w.millisecond) * 1'000'000;
    if (!UnixToFileTime(utc, nanoseconds, ft))
        return StampError::NoFileTime;
    out = StampTime{utc, qint32(nanoseconds)};
    return StampError::None;
}

namespace {

// On Windows the walk writes '\\' where the user may have given '/': compared in one spelling.
QByteArray OneSpelling(QByteArray p)
{
    return IsPathSeparator('\\') ? p.replace('\\', '/') : p;
}

} // namespace

std::shared_ptr<const QSet<QByteArray>> NamedPathSet(const QList<QByteArray>& namedPaths)
{
    auto set = std::make_shared<QSet<QByteArray>>();
    for (QByteArray p : namedPaths) {
        p = OneSpelling(p);
        while (p.size() > 1 && IsPathSeparator(p.back()))
            p.chop(1);
        set->insert(p);
    }
    return set;
}

QTimeZone ZoneFromText(const QString& text)
{
    static const QRegularExpression offset(QStringLiteral(R"(\A([+-])(\d\d):?(\d\d)\z)"));
    if (const QRegularExpressionMatch m = offset.match(text); m.hasMatch()) {
        const int hours = m.captured(2).toInt(), minutes = m.captured(3).toInt();
        if (hours > 14 || minutes > 59)
            return {};
        const int seconds = (hours * 3600 + minutes * 60) * (m.captured(1) == u'-' ? -1 : 1);
        return QTimeZone(seconds);
    }
    if (text.isEmpty() || !QTimeZone::isTimeZoneIdAvailable(text.toLatin1()) ||
        text.toLatin1() != text.toUtf8())
        return {};
    return QTimeZone(text.toLatin1());
}

QByteArray CounterpartPath(const QByteArray& path, const ChangeRequest& request)
{
    if (request.sourceFolder.isEmpty())
        return {};
    // A run makes the set once for all its entries; a single lookup (the preview) makes its own.
    const std::shared_ptr<const QSet<QByteArray>> named =
        request.namedSet ? request.namedSet : NamedPathSet(request.namedPaths);
    QByteArray from = OneSpelling(path);
    while (from.size() > 1 && IsPathSeparator(from.back()))
        from.chop(1);
    qsizetype top = from.size(); // the named entry's end in `from`
    if (!named->isEmpty()) {
        for (qsizetype end = from.size(); end > 0;) {
            if (named->contains(QByteArrayView(from).first(end).toByteArray())) {
                top = end;
                break;
            }
            do
                --end;
            while (end > 0 && !IsPathSeparator(from.at(end - 1)));
            while (end > 1 && IsPathSeparator(from.at(end - 1)))
                --end;
        }
    }
    qsizetype nameStart = top;
    while (nameStart > 0 && !IsPathSeparator(from.at(nameStart - 1)))
        --nameStart;
    if (nameStart == top)
        return {};
    QByteArray folder = request.sourceFolder;
    if (!IsPathSeparator(folder.back()))
        folder += '/';
    return folder + from.mid(nameStart);
}

namespace {

void KeepNewer(std::optional<StampTime>& newest, const std::optional<StampTime>& value)
{
    if (value && (!newest || value->seconds > newest->seconds ||
                  (value->seconds == newest->seconds && value->nanoseconds > newest->nanoseconds)))
        newest = value;
}

// The stamps `folder` takes from its content, each the newest of that stamp among its entries, as a
// run from the deepest folder upward leaves them: a subfolder counts with what it takes from its own
// content, an empty one (and one another file system is mounted on) with its own stamps. Links are
// not followed, as the walk does not. FolderEmpty where nothing in it has a stamp.
StampError NewestOfContent(const QByteArray& folder, RawStamps& out)
{
    std::vector<FolderEntry> entries;
    if (!ListFolder(folder, entries))
        return StampError::FolderUnreadable;
    const QByteArray prefix = FolderPrefix(folder);
    RawStamps newest;
    bool any = false;
    for (const FolderEntry& entry : entries) {
        if (entry.kind == FolderEntry::FileLink)
            continue;
        const QByteArray path = prefix + entry.name;
        RawStamps stamps;
        if (ReadRawStamps(path, stamps) != StampError::None)
            continue; // gone since it was listed
        if (entry.kind == FolderEntry::Folder) {
            RawStamps inner;
            const StampError error = NewestOfContent(path, inner);
            if (error == StampError::None)
                stamps = inner;
            else if (error != StampError::FolderEmpty)
                return error;
        }
        for (int t = 0; t < 3; ++t)
            KeepNewer(Slot(newest, t), Slot(stamps, t));
        any = true;
    }
    if (!any)
        return StampError::FolderEmpty;
    out = newest;
    return StampError::None;
}

// The values of one source for the chosen targets, in StampChoice order; those that give one value
// per stamp read their entry once.
StampError SourceValues(TakeSource source, const QByteArray& path, const RawStamps& stamps,
                        const ChangeRequest& request, const bool targets[3], StampTime values[3])
{
    RawStamps from;
    switch (source) {
    case TakeSource::ReferenceFile:
        if (request.reference.isEmpty() || ReadRawStamps(request.reference, from) != StampError::None)
            return StampError::ReferenceNotFound;
        break;
    case TakeSource::SameNameInFolder: {
        const QByteArray counterpart = CounterpartPath(path, request);
        if (counterpart.isEmpty())
            return StampError::NoCounterpart;
        if (const StampError error = ReadRawStamps(counterpart, from); error != StampError::None)
            return error == StampError::NotFound ? StampError::NoCounterpart : error;
        break;
    }
    case TakeSource::NewestContent: {
        if (!stamps.isDirectory)
            return StampError::NotAFolder;
        if (const StampError error = NewestOfContent(path, from); error != StampError::None)
            return error;
        break;
    }
    case TakeSource::SavedList: {
        if (!request.savedStamps)
            return StampError::SourceNotOffered;
        if (!request.savedStamps->Find(SavedListKey(path), from))
            return StampError::NotInList;
        break;
    }
    case TakeSource::NameDate:
    case TakeSource::FolderNameDate: {
        NameDate date;
        if (const StampError error = FindDate(source, path, date); error != StampError::None)
            return error;
        return DateValues(date, stamps, request, targets, values);
    }
    default: {
        StampTime value;
        if (const StampError error = CommonValue(source, path, stamps, request, value);
            error != StampError::None)
            return error;
        for (int t = 0; t < 3; ++t)
            values[t] = value;
        return StampError::None;
    }
    }
    for (int t = 0; t < 3; ++t) {
        if (!targets[t])
            continue;
        if (const StampError error = Checked(Slot(from, t), values[t]); error != StampError::None)
            return error;
    }
    return StampError::None;
}

// Whether a source's failure only means it has nothing for this entry, so that a chain goes on to
// the next. A source that can't be read at all (an unreadable or damaged companion, a counterpart
// or reference that can't be read) stops it: its value is there and would be passed over.
bool NoValueHere(StampError error)
{
    switch (error) {
    case StampError::SourceUnknown:
    case StampError::NoFileTime:
    case StampError::NoRecordingDate:
    case StampError::NoNameDate:
    case StampError::UnreadableTime:
    case StampError::NoFolderDate:
    case StampError::NumberTooLarge:
    case StampError::SourceNotOffered:
    case StampError::NoSidecar:
    case StampError::SidecarNoDate:
    case StampError::NoCounterpart:
    case StampError::NotInList:
    case StampError::NotAFolder:
    case StampError::FolderEmpty:
        return true;
    default:
        return false;
    }
}

// The first source of the chain that has values for every chosen target.
StampError ChainValues(const QByteArray& path, const RawStamps& stamps, const ChangeRequest& request,
                       const bool targets[3], StampTime values[3], TakeSource* gave)
{
    const qsizetype count = 1 + request.fallbacks.size();
    for (qsizetype i = 0; i < count; ++i) {
        // Index 0 is the main source, so fallback number i sits at i - 1.
        const TakeSource source = i == 0 ? request.source : request.fallbacks.at(i - 1);
        const StampError error = SourceValues(source, path, stamps, request, targets, values);
        if (error == StampError::None) {
            if (gave)
                *gave = source;
            return error;
        }
        // A single source returns its own reason. With two, say a recording date and a name date
        // that both find nothing, the loop runs out and the result is NoSourceValue.
        if (count == 1 || !NoValueHere(error))
            return error;
    }
    return StampError::NoSourceValue;
}

} // namespace

// The target indexes both arrays and must be 0, 1 or 2. As only one stamp is asked for, the chain
// can end at a source that TakeValues passes over because another chosen stamp is missing there.
StampError TakeValue(const QByteArray& path, const RawStamps& stamps, const ChangeRequest& request,
                     int target, StampTime& out)
{
    bool targets[3] = {false, false, false};
    targets[target] = true;
    StampTime values[3];
    const StampError error = ChainValues(path, stamps, request, targets, values, nullptr);
    if (error == StampError::None)
        out = values[target];
    return error;
}

StampError PreviewTakeValue(const QByteArray& path, const ChangeRequest& request, StampTime& out,
                            TakeSource* gave)
{
    if (gave)
        *gave = request.source;
    RawStamps stamps;
    if (const StampError error = ReadRawStamps(path, stamps); error != StampError::None)
        return error;
    // As the run does: an entry that can't be changed is not read.
    if (const StampError error = CheckStampsWritable(path); error != StampError::None)
        return error;
    const int target = request.lastWrite ? 2 : request.creation ? 0 : request.lastAccess ? 1 : 2;
    bool targets[3] = {false, false, false};
    targets[target] = true;
    StampTime values[3];
    const StampError error = ChainValues(path, stamps, request, targets, values, gave);
    if (error == StampError::None)
        out = values[target];
    return error;
}

LeftOut LeftOutOfTake(const QByteArray& path, const ChangeRequest& request)
{
    if (request.mode != ChangeRequest::Take)
        return LeftOut::No;
    const QList<TakeSource> chain = QList<TakeSource>{request.source} + request.fallbacks;
    const bool fromCompanions = chain.contains(TakeSource::Sidecar);
    const bool contentOnly = std::all_of(chain.cbegin(), chain.cend(), [](TakeSource source) {
        return source == TakeSource::RecordingDate || source == TakeSource::NameDate ||
               source == TakeSource::FolderNameDate || source == TakeSource::Sidecar ||
               source == TakeSource::NewestContent;
    });
    // A folder's content alone gives no file a value: files keep theirs.
    const bool foldersOnly = chain == QList<TakeSource>{TakeSource::NewestContent};
    const QString name = NameOf(path);
    const bool companionName =
        fromCompanions && (name.endsWith(QLatin1String(".json"), Qt::CaseInsensitive) ||
                           name.endsWith(QLatin1String(".xmp"), Qt::CaseInsensitive));
    // Most runs are decided here, without a look at the entry.
    if (!companionName && !contentOnly)
        return LeftOut::No;
    RawStamps stamps;
    if (ReadRawStamps(path, stamps) != StampError::None)
        return LeftOut::No; // the run tells why
    if (!stamps.isDirectory)
        return companionName ? LeftOut::Companion : foldersOnly ? LeftOut::File : LeftOut::No;
    if (!contentOnly)
        return LeftOut::No;
    StampTime value;
    const StampError error = TakeValue(path, stamps, request, 2, value);
    return error == StampError::NoSourceValue || (error != StampError::None && NoValueHere(error))
               ? LeftOut::Folder
               : LeftOut::No;
}

// Used by PlanChange: the chosen stamps of plan.after from the first source of the chain that has
// them all.
StampError TakeValues(const ChangeRequest& request, ChangePlan& plan)
{
    // Must be in the same order as Slot, which reads and writes by these indexes.
    const bool targets[3] = {plan.chosen.creation, plan.chosen.lastAccess, plan.chosen.lastWrite};
    StampTime values[3];
    plan.source = request.source;
    // The entry's own stamps come from plan.before, so creation and last write can each take the
    // other's old value without one assignment affecting the next.
    if (const StampError error = ChainValues(plan.path, plan.before, request, targets, values, &plan.source);
        error != StampError::None)
        return error;
    // Reached only once every chosen value is there, so a failure leaves plan.after as it was.
    for (int t = 0; t < 3; ++t) {
        if (targets[t])
            Slot(plan.after, t) = values[t];
    }
    return StampError::None;
}

} // namespace Kronel
