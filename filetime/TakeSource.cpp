#include "filetime/TakeSource.h"

#include "filetime/DayMillis.h"
#include "filetime/LocalTime.h"
#include "filetime/RecordingDate.h"

namespace Kronel {

namespace {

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
    if (!StampToFileTime(*value, ft))
        return StampError::NoFileTime;
    out = *value;
    return StampError::None;
}

QString NameOf(const QByteArray& path)
{
    qsizetype cut = path.size();
    while (cut > 0 && path.at(cut - 1) != '/' && path.at(cut - 1) != '\\')
        --cut;
    return QString::fromUtf8(path.mid(cut));
}

// The value of the sources that give one value for all stamps.
StampError CommonValue(const QByteArray& path, const RawStamps& stamps, const ChangeRequest& request,
                       StampTime& out)
{
    switch (request.source) {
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
        return WallClockToStamp(date.clock, date.hasOffset ? &date.offsetSeconds : nullptr, out);
    }
    case TakeSource::NameDate: {
        WallClock w;
        if (!FindDateInName(NameOf(path), w))
            return StampError::NoNameDate;
        return WallClockToStamp(w, nullptr, out);
    }
    case TakeSource::ReferenceFile:
    case TakeSource::Sidecar:
    case TakeSource::SameNameInFolder:
    case TakeSource::SavedList:
        break;
    }
    return StampError::Other;
}

} // namespace

QString TakeSourceName(TakeSource source)
{
    switch (source) {
    case TakeSource::LastWrite:
        return QStringLiteral("Änderungsdatum");
    case TakeSource::Creation:
        return QStringLiteral("Erstelldatum");
    case TakeSource::LastAccess:
        return QStringLiteral("Letzter Zugriff");
    case TakeSource::RecordingDate:
        return QStringLiteral("Aufnahmedatum (Foto)");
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
    }
    return {};
}

bool IsValidWallClock(const WallClock& w)
{
    return w.year >= 1601 && w.year <= 9999 && w.month >= 1 && w.month <= 12 && w.day >= 1 &&
           w.day <= MonthLength(w.year, w.month) && w.hour >= 0 && w.hour <= 23 && w.minute >= 0 &&
           w.minute <= 59 && w.second >= 0 && w.second <= 59 && w.millisecond >= 0 && w.millisecond <= 999;
}

StampError WallClockToStamp(const WallClock& w, const int* offsetSeconds, StampTime& out)
{
    const qint64 wall =
        DaysFromCivil(w.year, w.month, w.day) * 86'400 + w.hour * 3600 + w.minute * 60 + w.second;
    qint64 utc = 0;
    if (offsetSeconds)
        utc = wall - *offsetSeconds;
    else if (!LocalToUtc(wall, utc))
        return StampError::NoFileTime;
    FILETIME ft;
    const quint32 nanoseconds = quint32(w.millisecond) * 1'000'000;
    if (!UnixToFileTime(utc, nanoseconds, ft))
        return StampError::NoFileTime;
    out = StampTime{utc, qint32(nanoseconds)};
    return StampError::None;
}

StampError TakeValue(const QByteArray& path, const RawStamps& stamps, const ChangeRequest& request,
                     int target, StampTime& out)
{
    if (request.source != TakeSource::ReferenceFile)
        return CommonValue(path, stamps, request, out);
    RawStamps reference;
    if (request.reference.isEmpty() || ReadRawStamps(request.reference, reference) != StampError::None)
        return StampError::ReferenceNotFound;
    return Checked(Slot(reference, target), out);
}

StampError PreviewTakeValue(const QByteArray& path, const ChangeRequest& request, StampTime& out,
                            TakeSource* gave)
{
    if (gave)
        *gave = request.source;
    RawStamps stamps;
    if (const StampError error = ReadRawStamps(path, stamps); error != StampError::None)
        return error;
    const int target = request.lastWrite ? 2 : request.creation ? 0 : request.lastAccess ? 1 : 2;
    return TakeValue(path, stamps, request, target, out);
}

// Used by PlanChange: the chosen stamps of plan.after from the source.
StampError TakeValues(const ChangeRequest& request, ChangePlan& plan)
{
    const bool targets[3] = {plan.chosen.creation, plan.chosen.lastAccess, plan.chosen.lastWrite};
    if (request.source == TakeSource::ReferenceFile) {
        RawStamps reference;
        if (request.reference.isEmpty() || ReadRawStamps(request.reference, reference) != StampError::None)
            return StampError::ReferenceNotFound;
        for (int t = 0; t < 3; ++t) {
            if (!targets[t])
                continue;
            StampTime value;
            if (const StampError error = Checked(Slot(reference, t), value); error != StampError::None)
                return error;
            Slot(plan.after, t) = value;
        }
        return StampError::None;
    }
    StampTime value;
    if (const StampError error = CommonValue(plan.path, plan.before, request, value);
        error != StampError::None)
        return error;
    for (int t = 0; t < 3; ++t) {
        if (targets[t])
            Slot(plan.after, t) = value;
    }
    return StampError::None;
}

} // namespace Kronel
