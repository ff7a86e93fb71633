#include "filetime/Sidecar.h"

#include "filetime/FolderWalk.h"
#include "filetime/NativePath.h"
#include "filetime/QuietRead.h"
#include "filetime/RecordingDate.h"
#include "filetime/TakeSource.h"

#include <QFileInfo>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QXmlStreamReader>

namespace Kronel {

namespace {

// Exports cut the name of a companion file after this many UTF-16 units, ".json" not counted.
constexpr qsizetype CutLength = 46;

// Real companion files are a few kilobytes; one far larger is not read, whatever it holds.
constexpr qint64 LargestSidecar = 16 * 1024 * 1024;

constexpr char Supplemental[] = "supplemental-metadata";

struct Candidate
{
    QByteArray name;
    bool xmp = false;
    // The entry's own name is cut in it: the JSON's "title", where it has one, must name the entry.
    QByteArray title;
    // Named after the stem only, "IMG_1234.json": taken where no file but these claims that stem.
    QList<QByteArray> stemOf;
};

// The first `length` UTF-16 units of a name, as the export counts them; by bytes where the name is
// no UTF-8.
QByteArray CutName(const QByteArray& name, qsizetype length)
{
    const QString text = QString::fromUtf8(name);
    if (text.toUtf8() != name)
        return name.left(length);
    QString cut = text.left(length);
    // Half a character can't stand in a name.
    if (!cut.isEmpty() && cut.back().isHighSurrogate())
        cut.chop(1);
    return cut.toUtf8();
}

qsizetype Utf16Length(const QByteArray& name)
{
    const QString text = QString::fromUtf8(name);
    return text.toUtf8() == name ? text.size() : name.size();
}

// "IMG_1234-edited.jpg" and the export's words for it in other languages: the original's name.
QByteArray OriginalOfEdited(const QByteArray& name)
{
    static const QRegularExpression edited(
        QStringLiteral(
            R"(\A(.+)-(edited|bearbeitet|modifié|editado|modificato|bewerkt|edytowane)(\.[^.]*)?\z)"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m =
        edited.match(QString::fromUtf8(name).normalized(QString::NormalizationForm_C));
    return m.hasMatch() ? (m.captured(1) + m.captured(3)).toUtf8() : QByteArray();
}

// The JSON an export writes for the file `name`, in its full, shortened and numbered forms.
void JsonCandidates(const QByteArray& name, QList<Candidate>& out)
{
    const auto json = [&out](const QByteArray& base, const QByteArray& counter, const QByteArray& title) {
        out.append({base + counter + ".json", false, {}, {}});
        const QByteArray supplemental = base + '.' + Supplemental;
        out.append({supplemental + counter + ".json", false, {}, {}});
        // Cut anywhere in "supplemental-metadata", longest first, down to the dot alone
        // ("NAME..json"); cut into the name itself, the export left CutLength characters.
        for (qsizetype k = sizeof Supplemental - 2; k >= 0; --k)
            out.append({base + '.' + QByteArray(Supplemental, k) + counter + ".json", false, {}, {}});
        if (Utf16Length(base) > CutLength)
            out.append({CutName(base, CutLength) + counter + ".json", false, title, {}});
    };
    json(name, {}, name);
    // A numbered copy, "IMG(1).jpg": the export numbers the companion after the whole name,
    // "IMG.jpg(1).json".
    static const QRegularExpression numbered(QStringLiteral(R"(\A(.+)(\(\d+\))(\.[^.()]*)?\z)"));
    if (const QRegularExpressionMatch m = numbered.match(QString::fromUtf8(name)); m.hasMatch()) {
        const QByteArray base = (m.captured(1) + m.captured(3)).toUtf8();
        json(base, m.captured(2).toUtf8(), base);
    }
}

QByteArray StemOf(const QByteArray& name)
{
    const qsizetype dot = name.lastIndexOf('.');
    return dot > 0 ? name.left(dot) : name;
}

QList<Candidate> Candidates(const QByteArray& name)
{
    QList<Candidate> out;
    JsonCandidates(name, out);
    // An edited copy has no companion of its own: it takes the original's.
    const QByteArray original = OriginalOfEdited(name);
    if (!original.isEmpty())
        JsonCandidates(original, out);
    const QByteArray stem = StemOf(name);
    for (const char* ext : {".xmp", ".XMP"}) {
        out.append({name + ext, true, {}, {}});
        if (stem != name)
            out.append({stem + ext, true, {}, {}});
    }
    const QList<QByteArray> claimants =
        original.isEmpty() ? QList<QByteArray>{name} : QList<QByteArray>{name, original};
    for (const QByteArray& n : claimants) {
        // Never the entry itself: a companion is no companion of its own.
        if (const QByteArray s = StemOf(n); s != n && s + ".json" != name)
            out.append({s + ".json", false, {}, claimants});
    }
    return out;
}

bool IsCompanionName(const QByteArray& name)
{
    const QByteArray lower = name.toLower();
    return lower.endsWith(".json") || lower.endsWith(".xmp");
}

// Whether a file other than `allowed` in `folder` has `stem` as its name or its name's stem, and so
// may own "STEM.json". Listed once per folder and run of entries; a folder that can't be listed
// claims it for an unknown file.
bool ClaimedByOthers(const QByteArray& folder, const QByteArray& stem, const QList<QByteArray>& allowed)
{
    struct Listing
    {
        QByteArray folder;
        std::optional<StampTime> lastWrite;
        bool listed = false;
        QHash<QByteArray, QList<QByteArray>> byStem;
    };
    thread_local Listing cache;
    QByteArray place = folder;
    while (place.size() > 1 && IsPathSeparator(place.back()))
        place.chop(1);
    if (place.isEmpty())
        place = ".";
    RawStamps stamps;
    if (ReadRawStamps(place, stamps) != StampError::None)
        return true;
    if (cache.folder != place || cache.lastWrite != stamps.lastWrite) {
        cache = Listing{place, stamps.lastWrite, false, {}};
        std::vector<FolderEntry> entries;
        cache.listed = ListFolder(place, entries);
        for (const FolderEntry& e : entries) {
            if (IsCompanionName(e.name))
                continue;
            cache.byStem[e.name].append(e.name);
            if (const QByteArray s = StemOf(e.name); s != e.name)
                cache.byStem[s].append(e.name);
        }
    }
    if (!cache.listed)
        return true;
    for (const QByteArray& n : cache.byStem.value(stem)) {
        if (!allowed.contains(n))
            return true;
    }
    return false;
}

// Seconds since 1970 in UTC, as the export writes them: a string of digits (or a number).
bool JsonSeconds(const QJsonValue& value, qint64& seconds)
{
    if (value.isString()) {
        bool ok = false;
        seconds = value.toString().trimmed().toLongLong(&ok);
        return ok;
    }
    if (value.isDouble()) {
        // Checked before the conversion: a number beyond 2^63 has no qint64 to be converted to.
        constexpr double limit = 9'223'372'036'854'775'808.0; // 2^63
        const double d = value.toDouble();
        if (!(d >= -limit && d < limit) || d != double(qint64(d)))
            return false;
        seconds = qint64(d);
        return true;
    }
    return false;
}

StampError FromJson(const QByteArray& bytes, const QByteArray& title, bool uploadTimeToo, StampTime& out,
                    bool& notOurs)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return StampError::SidecarDamaged;
    const QJsonObject object = doc.object();
    if (!title.isEmpty() && object.value(QLatin1String("title")).isString() &&
        object.value(QLatin1String("title")).toString().toUtf8() != title) {
        notOurs = true;
        return StampError::NoSidecar;
    }
    const auto timestamp = [&object](const char* key, qint64& seconds) {
        return JsonSeconds(object.value(QLatin1String(key)).toObject().value(QLatin1String("timestamp")),
                           seconds);
    };
    qint64 seconds = 0;
    // The upload time only where asked: it is no recording date.
    if (!timestamp("photoTakenTime", seconds) && !(uploadTimeToo && timestamp("creationTime", seconds)))
        return StampError::SidecarNoDate;
    const StampTime value{seconds, 0};
    FILETIME ft;
    if (!StampToFileTime(value, ft))
        return StampError::SidecarNoDate;
    out = value;
    return StampError::None;
}

StampError FromXmp(const QByteArray& path, const QByteArray& bytes, const QTimeZone& zone, StampTime& out)
{
    QXmlStreamReader xml(bytes);
    while (!xml.atEnd())
        xml.readNext();
    if (xml.hasError())
        return StampError::SidecarDamaged;
    RecordingDate date;
    if (!ReadXmpSidecarDate(path, date) || !IsValidWallClock(date.clock))
        return StampError::SidecarNoDate;
    return WallClockToStamp(date.clock, date.hasOffset ? &date.offsetSeconds : nullptr, out, zone) ==
                   StampError::None
               ? StampError::None
               : StampError::SidecarNoDate;
}

} // namespace

QList<QByteArray> SidecarCandidates(const QByteArray& path)
{
    qsizetype cut = path.size();
    while (cut > 0 && !IsPathSeparator(path.at(cut - 1)))
        --cut;
    const QByteArray folder = path.left(cut);
    QList<QByteArray> out;
    for (const Candidate& c : Candidates(path.mid(cut)))
        out.append(folder + c.name);
    return out;
}

StampError ReadSidecarDate(const QByteArray& path, StampTime& out, bool uploadTimeToo, const QTimeZone& zone)
{
    qsizetype cut = path.size();
    while (cut > 0 && !IsPathSeparator(path.at(cut - 1)))
        --cut;
    const QByteArray folder = path.left(cut);
    const QByteArray name = path.mid(cut);
    if (name.isEmpty())
        return StampError::NoSidecar;
    // A companion there without a date lets the others be tried; the first problem is the reason
    // when none of them has one.
    StampError found = StampError::NoSidecar;
    const auto keep = [&found](StampError error) {
        if (found == StampError::NoSidecar || found == StampError::SidecarNoDate)
            found = error;
    };
    for (const Candidate& c : Candidates(name)) {
        const QByteArray candidate = folder + c.name;
        // A stat only: it moves no stamp of the companion.
        const QFileInfo info(PathText(candidate));
        if (info.exists() && !c.stemOf.isEmpty() && ClaimedByOthers(folder, StemOf(c.name), c.stemOf))
            continue;
        if (!info.exists()) {
            // A link that leads nowhere is no companion; one that loops or can't be followed is
            // one that can't be read.
            if (info.isSymLink() && !IsDanglingLink(candidate))
                keep(StampError::SidecarUnreadable);
            continue;
        }
        if (!info.isFile()) {
            keep(StampError::SidecarNotFile);
            continue;
        }
        QuietFile file(candidate);
        if (file.isOpen() && file.size() > LargestSidecar) {
            keep(StampError::SidecarTooLarge);
            continue;
        }
        const uchar* data = file.isOpen() ? file.data() : nullptr;
        if (!file.isOpen() || (!data && file.size() > 0)) {
            keep(StampError::SidecarUnreadable);
            continue;
        }
        const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), file.size());
        StampError error;
        if (c.xmp) {
            error = FromXmp(candidate, bytes, zone, out);
        } else {
            bool notOurs = false;
            error = FromJson(bytes, c.title, uploadTimeToo, out, notOurs);
            if (notOurs)
                continue;
        }
        if (error == StampError::None)
            return error;
        keep(error);
    }
    return found;
}

} // namespace Kronel
