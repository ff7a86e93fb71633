#include "filetime/SavedList.h"

#include "filetime/DayMillis.h"
#include "filetime/NativePath.h"

#include <QCryptographicHash>
#include <QIODevice>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <algorithm>
#include <cstring>

namespace Kronel {

namespace {

// "2023-12-24T18:30:00.123456789+01:00" (or "Z") to the instant, to the nanosecond.
bool ParseIso(const QString& text, StampTime& out)
{
    // \z rather than $ refuses a trailing line break, and at most nine fraction digits keep the
    // number within an int.
    static const QRegularExpression iso(QStringLiteral(
        R"(\A(\d{4})-(\d\d)-(\d\d)T(\d\d):(\d\d):(\d\d)(?:[.,](\d{1,9}))?(?:(Z)|([+-])(\d\d):(\d\d))\z)"));
    const QRegularExpressionMatch m = iso.match(text);
    if (!m.hasMatch())
        return false;
    const auto n = [&m](int i) { return m.capturedView(i).toInt(); };
    const int year = n(1), month = n(2), day = n(3);
    if (month < 1 || month > 12 || day < 1 || day > MonthLength(year, month) || n(4) > 23 || n(5) > 59 ||
        n(6) > 59)
        return false;
    qint64 seconds = DaysFromCivil(year, month, day) * 86'400 + n(4) * 3600 + n(5) * 60 + n(6);
    // Group 9 is empty for "Z". Local time less its offset is UTC: 18:30 at +01:00 becomes 17:30.
    if (!m.capturedView(9).isEmpty()) {
        const qint64 offset = n(10) * 3600 + n(11) * 60;
        seconds -= m.capturedView(9) == u'+' ? offset : -offset;
    }
    // Padding on the right keeps the place value: "5" becomes 500000000 nanoseconds.
    const QString fraction = m.captured(7).leftJustified(9, u'0');
    out = StampTime{seconds, fraction.toInt()};
    return true;
}

// One stamp of a line: the ISO text, or where the listing had none for it, the nanoseconds.
bool ParseStamp(const QJsonObject& object, const char* key, std::optional<StampTime>& out)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (value.isNull()) {
        out.reset();
        return true;
    }
    // A missing key yields an undefined value, not null, so it fails here.
    if (!value.isString())
        return false;
    StampTime stamp;
    if (ParseIso(value.toString(), stamp)) {
        out = stamp;
        return true;
    }
    const QJsonValue ns = object.value(QLatin1String(key) + QLatin1String("_ns"));
    if (!value.toString().isEmpty() || !ns.isDouble())
        return false;
    const qint64 total = ns.toInteger();
    qint64 seconds = total / 1'000'000'000;
    qint64 rest = total % 1'000'000'000;
    // Division truncates toward zero, but the nanoseconds must not be negative: a total of -1
    // gives 0 and -1, which becomes second -1 with 999999999.
    if (rest < 0) {
        --seconds;
        rest += 1'000'000'000;
    }
    out = StampTime{seconds, qint32(rest)};
    return true;
}

} // namespace

// Reduces a path to one spelling: "a//./b" becomes "a/b", while ".." stays as it is.
QByteArray SavedListKey(const QByteArray& path)
{
    QByteArray out;
    out.reserve(path.size());
    qsizetype i = 0;
    while (i < path.size()) {
        if (IsPathSeparator(path.at(i))) {
            if (out.isEmpty() || !IsPathSeparator(out.back()))
                out.append(path.at(i));
            ++i;
            continue;
        }
        qsizetype end = i;
        while (end < path.size() && !IsPathSeparator(path.at(end)))
            ++end;
        // A "." step is left out with its separator, unless it is the whole path.
        if (end - i == 1 && path.at(i) == '.' && !(i == 0 && end == path.size())) {
            i = end + (end < path.size() ? 1 : 0);
            continue;
        }
        out.append(path.constData() + i, end - i);
        i = end;
    }
    // "a/." has become "a/" by now and loses the slash; a slash that ended the path itself stays,
    // as does a lone "/".
    if (out.size() > 1 && IsPathSeparator(out.back()) && !IsPathSeparator(path.back()))
        out.chop(1);
    return out;
}

void SavedStamps::Insert(const QByteArray& key, const RawStamps& stamps, qint32 line)
{
    Item& item = m_items.emplace_back();
    item.digest = DigestOf(key);
    item.line = line;
    int t = 0;
    for (const std::optional<StampTime>& stamp : {stamps.lastWrite, stamps.creation, stamps.lastAccess}) {
        item.seconds[t] = stamp ? stamp->seconds : 0;
        item.nanoseconds[t] = stamp ? stamp->nanoseconds : -1;
        ++t;
    }
}

qint32 SavedStamps::Finish()
{
    // Sorted in place: a stable sort would take a second list of the same size.
    std::sort(m_items.begin(), m_items.end(), [](const Item& a, const Item& b) {
        return a.digest != b.digest ? a.digest < b.digest : a.line < b.line;
    });
    qint32 twice = 0;
    for (qsizetype i = 1; i < m_items.size(); ++i) {
        if (m_items[i].digest == m_items[i - 1].digest && (twice == 0 || m_items[i].line < twice))
            twice = m_items[i].line;
    }
    return twice;
}

bool SavedStamps::Find(const QByteArray& key, RawStamps& stamps) const
{
    Item wanted;
    wanted.digest = DigestOf(key);
    const auto at = std::lower_bound(m_items.cbegin(), m_items.cend(), wanted,
                                     [](const Item& a, const Item& b) { return a.digest < b.digest; });
    if (at == m_items.cend() || at->digest != wanted.digest)
        return false;
    stamps = RawStamps();
    std::optional<StampTime>* targets[] = {&stamps.lastWrite, &stamps.creation, &stamps.lastAccess};
    for (int t = 0; t < 3; ++t) {
        if (at->nanoseconds[t] >= 0)
            *targets[t] = StampTime{at->seconds[t], at->nanoseconds[t]};
    }
    return true;
}

SavedStamps::Digest SavedStamps::DigestOf(const QByteArray& key)
{
    const QByteArray hash = QCryptographicHash::hash(key, QCryptographicHash::Sha256);
    Digest digest;
    std::memcpy(digest.data(), hash.constData(), digest.size());
    return digest;
}

namespace {

using ListEntryFn = std::function<bool(qint32 line, const QByteArray& path, const RawStamps& stamps)>;

// Hands each entry of the list on in order, until `take` returns false. Empty: the list was read.
QString ReadListLines(QIODevice& in, const ListEntryFn& take)
{
    int lineNumber = 0;
    while (!in.atEnd()) {
        const QByteArray line = in.readLine();
        ++lineNumber;
        if (line.isEmpty())
            return QStringLiteral("Zeile %1 lässt sich nicht lesen").arg(lineNumber);
        if (line.trimmed().isEmpty())
            continue;
        const QString damaged = QStringLiteral("Zeile %1 ist kein Eintrag der Liste").arg(lineNumber);
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(line, &error);
        if (error.error != QJsonParseError::NoError || !doc.isObject())
            return damaged;
        const QJsonObject object = doc.object();
        QByteArray path;
        if (const QJsonValue exact = object.value(QLatin1String("path_base64")); exact.isString()) {
            const auto decoded = QByteArray::fromBase64Encoding(exact.toString().toLatin1(),
                                                                QByteArray::AbortOnBase64DecodingErrors);
            if (!decoded)
                return damaged;
            path = *decoded;
        } else if (const QJsonValue text = object.value(QLatin1String("path")); text.isString()) {
            path = text.toString().toUtf8();
        }
        if (path.isEmpty())
            return damaged;
        RawStamps stamps;
        if (!ParseStamp(object, "modified", stamps.lastWrite) ||
            !ParseStamp(object, "created", stamps.creation) ||
            !ParseStamp(object, "accessed", stamps.lastAccess))
            return damaged;
        if (!take(lineNumber, path, stamps))
            break;
    }
    return {};
}

} // namespace

QString LoadSavedList(QIODevice& in, const std::function<QByteArray(const QByteArray&)>& place,
                      const std::function<QString(const QByteArray&)>& shown, SavedStamps& out)
{
    out = SavedStamps();
    const qint64 start = in.pos();
    const QString problem =
        ReadListLines(in, [&](qint32 line, const QByteArray& path, const RawStamps& stamps) {
            out.Insert(SavedListKey(place(path)), stamps, line);
            return true;
        });
    if (!problem.isEmpty())
        return problem;
    // Two values for one entry: which one was meant, only the user knows. Only the lines' numbers
    // were kept, so the entry's path is read again from its line.
    const qint32 twice = out.Finish();
    if (twice == 0)
        return {};
    out = SavedStamps();
    QByteArray path;
    if (in.seek(start)) {
        ReadListLines(in, [&](qint32 line, const QByteArray& p, const RawStamps&) {
            if (line == twice)
                path = p;
            return line < twice;
        });
    }
    if (path.isEmpty())
        return QStringLiteral("Zeile %1 nennt einen Eintrag ein zweites Mal").arg(twice);
    return QStringLiteral("Zeile %1 nennt „%2“ ein zweites Mal").arg(QString::number(twice), shown(path));
}

} // namespace Kronel
