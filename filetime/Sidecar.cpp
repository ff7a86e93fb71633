#include "filetime/Sidecar.h"

#include "filetime/NativePath.h"
#include "filetime/QuietRead.h"
#include "filetime/RecordingDate.h"
#include "filetime/TakeSource.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QXmlStreamReader>

namespace Kronel {

namespace {

// Exports cut the name of a companion file after this many characters, ".json" not counted.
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
};

QList<Candidate> Candidates(const QByteArray& name)
{
    QList<Candidate> out;
    const auto json = [&out](const QByteArray& base, const QByteArray& counter, const QByteArray& title) {
        out.append({base + counter + ".json", false, {}});
        const QByteArray supplemental = base + '.' + Supplemental;
        out.append({supplemental + counter + ".json", false, {}});
        // Cut anywhere in "supplemental-metadata", longest first; cut into the name itself, the
        // export left CutLength characters.
        for (qsizetype k = sizeof Supplemental - 2; k >= 1; --k)
            out.append({base + '.' + QByteArray(Supplemental, k) + counter + ".json", false, {}});
        if (base.size() > CutLength)
            out.append({base.left(CutLength) + counter + ".json", false, title});
    };
    json(name, {}, name);
    // A numbered copy, "IMG(1).jpg": the export numbers the companion after the whole name,
    // "IMG.jpg(1).json".
    static const QRegularExpression numbered(QStringLiteral(R"(\A(.+)(\(\d+\))(\.[^.()]*)?\z)"));
    if (const QRegularExpressionMatch m = numbered.match(QString::fromUtf8(name)); m.hasMatch()) {
        const QByteArray base = (m.captured(1) + m.captured(3)).toUtf8();
        json(base, m.captured(2).toUtf8(), base);
    }
    qsizetype dot = name.lastIndexOf('.');
    const QByteArray stem = dot > 0 ? name.left(dot) : name;
    for (const char* ext : {".xmp", ".XMP"}) {
        out.append({name + ext, true, {}});
        if (stem != name)
            out.append({stem + ext, true, {}});
    }
    return out;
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

StampError FromJson(const QByteArray& bytes, const QByteArray& title, StampTime& out, bool& notOurs)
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
    qint64 seconds = 0;
    if (!JsonSeconds(
            object.value(QLatin1String("photoTakenTime")).toObject().value(QLatin1String("timestamp")),
            seconds))
        return StampError::SidecarNoDate;
    const StampTime value{seconds, 0};
    FILETIME ft;
    if (!StampToFileTime(value, ft))
        return StampError::SidecarNoDate;
    out = value;
    return StampError::None;
}

StampError FromXmp(const QByteArray& path, const QByteArray& bytes, StampTime& out)
{
    QXmlStreamReader xml(bytes);
    while (!xml.atEnd())
        xml.readNext();
    if (xml.hasError())
        return StampError::SidecarDamaged;
    RecordingDate date;
    if (!ReadXmpSidecarDate(path, date) || !IsValidWallClock(date.clock))
        return StampError::SidecarNoDate;
    return WallClockToStamp(date.clock, date.hasOffset ? &date.offsetSeconds : nullptr, out) ==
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

StampError ReadSidecarDate(const QByteArray& path, StampTime& out)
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
            error = FromXmp(candidate, bytes, out);
        } else {
            bool notOurs = false;
            error = FromJson(bytes, c.title, out, notOurs);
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
