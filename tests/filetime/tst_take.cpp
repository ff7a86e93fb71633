// The take mode on real files: each source, values that are missing, zones and offsets, and
// changes that include subfolders.
#include "../StampFixture.h"
#include "PhotoFixture.h"
#include "filetime/ChangeRun.h"
#include "filetime/FolderWalk.h"
#include "filetime/NativePath.h"
#include "filetime/RecordingDate.h"
#include "filetime/TakeSource.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cstdio>

using namespace Kronel;

Q_DECLARE_METATYPE(Kronel::StampError)
Q_DECLARE_METATYPE(Kronel::TakeSource)
Q_DECLARE_METATYPE(ExifTags)
Q_DECLARE_METATYPE(QList<Kronel::TakeSource>)

namespace {

QByteArray makeFile(const QString& dir, const QString& name, const QByteArray& content = "x")
{
    QFile f(dir + u'/' + name);
    if (f.open(QIODevice::WriteOnly))
        f.write(content);
    return NativePath(f.fileName());
}

// An instant written as "2023-07-01T15:30:12+02:00", as the kernel keeps it.
Stamp at(const char* iso, long nsec = 0)
{
    const QDateTime t = QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate);
    return {t.toSecsSinceEpoch(), nsec};
}

TDateTime christmasEve()
{
    return CombineDateTime(DateFromParts(2023, 12, 24), TimeFromParts(18, 30, 0, 0));
}

// Plans and writes one entry as the run does; the reason when it failed.
StampError take(const QByteArray& path, const ChangeRequest& request)
{
    ChangePlan plan;
    if (const StampError error = PlanChange(path, request, plan); error != StampError::None)
        return error;
    return ApplyChange(plan);
}

ChangeRequest takeRequest(TakeSource source, bool lastAccess, bool lastWrite)
{
    ChangeRequest request;
    request.mode = ChangeRequest::Take;
    request.source = source;
    request.creation = false; // ext4 and tmpfs keep the birth time to themselves
    request.lastAccess = lastAccess;
    request.lastWrite = lastWrite;
    return request;
}

std::optional<Stamp> birthOf(const QByteArray& path)
{
    DiskStamps stamps;
    if (!ReadDiskStamps(path, stamps) || !stamps.hasBirth)
        return std::nullopt;
    return stamps.birth;
}

QString tool(const char* name)
{
    for (const char* dir : {"/usr/bin", "/bin", "/usr/sbin", "/sbin"}) {
        const QString path = QString::fromLatin1(dir) + u'/' + QLatin1String(name);
        if (QFile::exists(path))
            return path;
    }
    return {};
}

} // namespace

class TestTake : public QObject
{
    Q_OBJECT
  private slots:
    void stampSources_data();
    void stampSources();
    void nameDates_data();
    void nameDates();
    void photoDates_data();
    void photoDates();
    void referenceFile_data();
    void referenceFile();
    void subfoldersWithoutFollowingLinks();
    void unreadableSubfolder();
    void companionFiles_data();
    void companionFiles();
    void chain_data();
    void chain();
    void counterparts_data();
    void counterparts();
};

void TestTake::stampSources_data()
{
    QTest::addColumn<TakeSource>("source");
    QTest::addColumn<bool>("lastAccess");
    QTest::addColumn<bool>("lastWrite");
    QTest::addColumn<Stamp>("access");
    QTest::addColumn<Stamp>("write");

    const Stamp w = OriginalWrite, a = OriginalAccess;
    // To the nanosecond, as touch -r does.
    QTest::newRow("Letzter Zugriff := Änderungsdatum") << TakeSource::LastWrite << true << false << w << w;
    QTest::newRow("Änderungsdatum := Letzter Zugriff") << TakeSource::LastAccess << false << true << a << a;
    QTest::newRow("source ticked as a target too") << TakeSource::LastWrite << true << true << w << w;
    QTest::newRow("only the source ticked") << TakeSource::LastAccess << true << false << a << w;
    // The birth time is the file's own: the expected write is read in the test.
    QTest::newRow("Änderungsdatum := Erstelldatum") << TakeSource::Creation << false << true << a << Stamp{};
}

void TestTake::stampSources()
{
    QFETCH(TakeSource, source);
    QFETCH(bool, lastAccess);
    QFETCH(bool, lastWrite);
    QFETCH(Stamp, access);
    QFETCH(Stamp, write);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QByteArray path = makeFile(dir.path(), "f.txt");
    QVERIFY(setStamps(path, OriginalAccess, OriginalWrite));
    StampError expected = StampError::None;
    if (source == TakeSource::Creation) {
        const std::optional<Stamp> birth = birthOf(path);
        if (birth) {
            write = *birth;
        } else {
            write = OriginalWrite; // a file system without birth times: the entry fails
            expected = StampError::SourceUnknown;
        }
    }

    const ChangeOutcome outcome = RunChange({path}, takeRequest(source, lastAccess, lastWrite));
    QCOMPARE(outcome.failed, expected == StampError::None ? 0 : 1);
    if (expected != StampError::None)
        QCOMPARE(outcome.failures.value(0).reason, expected);
    QCOMPARE(accessOf(path), access);
    QCOMPARE(writeOf(path), write);
}

void TestTake::nameDates_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<Stamp>("write"); // sec 0: no date in the name

    const Stamp none{};
    const Stamp july = at("2023-07-01T15:30:12+02:00");
    QTest::newRow("camera IMG_") << "IMG_20230701_153012.jpg" << july;
    QTest::newRow("camera VID_") << "VID_20230701_153012.mp4" << july;
    QTest::newRow("Pixel, milliseconds")
        << "PXL_20230701_153012345.jpg" << at("2023-07-01T15:30:12+02:00", 345'000'000);
    QTest::newRow("messenger, date only") << "IMG-20230701-WA0001.jpg" << at("2023-07-01T00:00:00+02:00");
    QTest::newRow("phone screenshot") << "Screenshot_2023-07-01-15-30-12.png" << july;
    QTest::newRow("desktop screenshot") << "Screenshot 2023-07-01 at 15.30.12.png" << july;
    QTest::newRow("date and dotted time") << "2023-07-01 15.30.12.jpg" << july;
    QTest::newRow("bare digits") << "20230701_153012.jpg" << july;
    QTest::newRow("lower case") << "img_20230701_153012.jpg" << july;
    // Local wall-clock time, with the offset in force on that day.
    QTest::newRow("winter time") << "IMG_20230115_120000.jpg" << at("2023-01-15T12:00:00+01:00");
    QTest::newRow("gap of the spring change") << "IMG_20230326_023000.jpg" << at("2023-03-26T03:30:00+02:00");
    QTest::newRow("repeated hour of the autumn change")
        << "IMG_20231029_023000.jpg" << at("2023-10-29T02:30:00+02:00");
    QTest::newRow("first match in the name wins")
        << "20220101_101010 Kopie von IMG_20230701_153012.jpg" << at("2022-01-01T10:10:10+01:00");
    QTest::newRow("impossible date skipped, later one taken")
        << "IMG_20231301_120000 IMG_20230701_153012.jpg" << july;
    QTest::newRow("month 13") << "IMG_20231301_120000.jpg" << none;
    QTest::newRow("29 February of a common year") << "IMG_20230229_120000.jpg" << none;
    QTest::newRow("hour 24") << "20230701_240000.jpg" << none;
    QTest::newRow("more digits than the pattern") << "IMG_20230701_1530123.jpg" << none;
    QTest::newRow("no date") << "Urlaub.jpg" << none;
}

void TestTake::nameDates()
{
    QFETCH(QString, name);
    QFETCH(Stamp, write);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QByteArray path = makeFile(dir.path(), name);
    QVERIFY(setStamps(path, OriginalAccess, OriginalWrite));
    const StampError error = take(path, takeRequest(TakeSource::NameDate, false, true));
    if (write.sec == 0) {
        QCOMPARE(error, StampError::NoNameDate);
        QCOMPARE(StampErrorText(error), QStringLiteral("kein Datum im Dateinamen"));
        write = OriginalWrite;
    } else {
        QCOMPARE(error, StampError::None);
    }
    QCOMPARE(writeOf(path), write);
    QCOMPARE(accessOf(path), OriginalAccess);
}

void TestTake::photoDates_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<ExifTags>("tags");
    QTest::addColumn<Stamp>("write"); // sec 0: no recording date

    const QByteArray original = "Exif.Photo.DateTimeOriginal";
    const QByteArray digitized = "Exif.Photo.DateTimeDigitized";
    const Stamp july = at("2023-07-01T15:30:12+02:00");
    QTest::newRow("DateTimeOriginal, local time")
        << "a.jpg" << ExifTags{{original, "2023:07:01 15:30:12"}} << july;
    QTest::newRow("local time in winter")
        << "a.jpg" << ExifTags{{original, "2023:01:15 08:00:00"}} << at("2023-01-15T08:00:00+01:00");
    QTest::newRow("offset east") << "a.jpg"
                                 << ExifTags{{original, "2023:07:01 15:30:12"},
                                             {"Exif.Photo.OffsetTimeOriginal", "+09:00"}}
                                 << at("2023-07-01T15:30:12+09:00");
    QTest::newRow("offset west") << "a.jpg"
                                 << ExifTags{{original, "2023:01:15 08:00:00"},
                                             {"Exif.Photo.OffsetTimeOriginal", "-05:00"}}
                                 << at("2023-01-15T08:00:00-05:00");
    QTest::newRow("sub-seconds") << "a.jpg"
                                 << ExifTags{{original, "2023:07:01 15:30:12"},
                                             {"Exif.Photo.SubSecTimeOriginal", "25"}}
                                 << at("2023-07-01T15:30:12+02:00", 250'000'000);
    QTest::newRow("DateTimeDigitized when there is no original")
        << "a.jpg" << ExifTags{{digitized, "2022:12:24 18:30:00"}} << at("2022-12-24T18:30:00+01:00");
    QTest::newRow("original before digitized")
        << "a.jpg" << ExifTags{{digitized, "2022:12:24 18:30:00"}, {original, "2023:07:01 15:30:12"}} << july;
    QTest::newRow("unset original, digitized taken")
        << "a.jpg" << ExifTags{{original, "0000:00:00 00:00:00"}, {digitized, "2022:12:24 18:30:00"}}
        << at("2022-12-24T18:30:00+01:00");
    QTest::newRow("PNG") << "a.png" << ExifTags{{original, "2023:07:01 15:30:12"}} << july;
    QTest::newRow("impossible date") << "a.jpg" << ExifTags{{original, "2023:02:30 12:00:00"}} << Stamp{};
    QTest::newRow("photo without a date") << "a.jpg" << ExifTags{{"Exif.Image.Make", "Kronel"}} << Stamp{};
    QTest::newRow("no picture at all") << "a.txt" << ExifTags{} << Stamp{};
    QTest::newRow("damaged JPEG") << "kaputt.jpg" << ExifTags{} << Stamp{};
    QTest::newRow("a pipe, never read") << "a.fifo" << ExifTags{} << Stamp{};
}

void TestTake::photoDates()
{
    QFETCH(QString, name);
    QFETCH(ExifTags, tags);
    QFETCH(Stamp, write);

    if (!RecordingDateAvailable()) {
        QTemporaryDir dir;
        const QByteArray path = makeFile(dir.path(), "a.jpg");
        QCOMPARE(take(path, takeRequest(TakeSource::RecordingDate, false, true)),
                 StampError::SourceNotOffered);
        QSKIP("built without exiv2 (KRONEL_WITH_EXIV2=OFF)");
    }
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QByteArray path;
    if (name.endsWith(u".txt")) {
        path = makeFile(dir.path(), name, "no picture");
    } else if (name.startsWith(u"kaputt")) {
        // A JPEG start and an EXIF block header, then bytes that make no sense.
        path =
            makeFile(dir.path(), name, QByteArray::fromHex("ffd8ffe10010457869660000") + QByteArray(64, 'x'));
    } else if (name.endsWith(u".fifo")) {
        path = NativePath(dir.path() + u'/' + name);
        if (!MakePipe(path)) {
            QVERIFY(IsWindows());
            QSKIP("Windows has no named pipes in folders");
        }
    } else {
        QVERIFY2(WritePhoto(dir.path() + u'/' + name, tags), "photo fixture not written");
        path = NativePath(dir.path() + u'/' + name);
    }
    // The access time lies after the write time and long ago: under relatime any read of the photo
    // would move it. It was not chosen, and it stays, whether the photo has a date or not.
    QVERIFY(setStamps(path, OriginalAccess, OriginalWrite));
    const StampError error = take(path, takeRequest(TakeSource::RecordingDate, false, true));
    if (write.sec == 0) {
        QCOMPARE(error, StampError::NoRecordingDate);
        QCOMPARE(StampErrorText(error), QStringLiteral("kein Aufnahmedatum"));
        QCOMPARE(writeOf(path), OriginalWrite);
    } else {
        QCOMPARE(error, StampError::None);
        QCOMPARE(writeOf(path), write);
    }
    QCOMPARE(accessOf(path), OriginalAccess);
}

void TestTake::referenceFile_data()
{
    QTest::addColumn<bool>("vanished");
    QTest::newRow("present") << false;
    QTest::newRow("vanished") << true;
}

void TestTake::referenceFile()
{
    QFETCH(bool, vanished);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QByteArray reference = makeFile(dir.path(), "vorlage.txt");
    const Stamp refAccess = AsKept(at("2020-02-02T10:00:00+01:00", 111));
    const Stamp refWrite = AsKept(at("2019-09-09T09:09:09+02:00", 999'999'999));
    QVERIFY(setStamps(reference, refAccess, refWrite));
    const QList<QByteArray> paths{makeFile(dir.path(), "a.txt"), makeFile(dir.path(), "b.txt")};
    for (const QByteArray& p : paths)
        QVERIFY(setStamps(p, OriginalAccess, OriginalWrite));
    if (vanished)
        QVERIFY(RemoveFile(reference));

    ChangeRequest request = takeRequest(TakeSource::ReferenceFile, true, true);
    request.reference = reference;
    const ChangeOutcome outcome = RunChange(paths, request);
    if (vanished) {
        QCOMPARE(outcome.failed, 2);
        QCOMPARE(outcome.failures.value(1).reason, StampError::ReferenceNotFound);
        QCOMPARE(StampErrorText(StampError::ReferenceNotFound),
                 QStringLiteral("Referenzdatei nicht vorhanden"));
    } else {
        QCOMPARE(outcome.changed, 2);
    }
    for (const QByteArray& p : paths) {
        QCOMPARE(accessOf(p), vanished ? OriginalAccess : refAccess);
        QCOMPARE(writeOf(p), vanished ? OriginalWrite : refWrite);
    }
}

// A folder tree with a link to a folder outside it, a link to a file and a dangling link.
void TestTake::subfoldersWithoutFollowingLinks()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString top = dir.path() + QStringLiteral("/top");
    const QString outside = dir.path() + QStringLiteral("/outside");
    QVERIFY(QDir().mkpath(top + QStringLiteral("/sub/tiefer")));
    QVERIFY(QDir().mkpath(outside + QStringLiteral("/drin")));
    makeFile(top, "a.txt");
    makeFile(top + QStringLiteral("/sub"), "b.txt");
    makeFile(top + QStringLiteral("/sub/tiefer"), "c.txt");
    const QByteArray outsideFile = makeFile(outside, "o.txt");
    const QByteArray outsideInner = makeFile(outside + QStringLiteral("/drin"), "i.txt");
    const QByteArray t = NativePath(top);
    if (const QString problem = SymlinkProblem(t); !problem.isEmpty())
        QSKIP(qPrintable(problem));
    QVERIFY(MakeSymlink("../outside", t + "/link"));
    QVERIFY(MakeSymlink("../outside/o.txt", t + "/dateilink"));
    QVERIFY(MakeSymlink("nirgends", t + "/kaputt"));
    const QByteArray o = NativePath(outside);
    for (const QByteArray& p : {o, o + "/drin", outsideInner, outsideFile})
        QVERIFY(setStamps(p, OriginalAccess, OriginalWrite));

    int lastFound = 0;
    const FolderWalk walk = ExpandFolders({t}, [&lastFound](int found) {
        lastFound = found;
        return true;
    });
    const QList<QByteArray> expected{
        t, t + "/a.txt", t + "/sub", t + "/sub/b.txt", t + "/sub/tiefer", t + "/sub/tiefer/c.txt"};
    QCOMPARE(walk.paths, expected);
    QCOMPARE(walk.failures.size(), 1);
    QCOMPARE(walk.failures.at(0).path, t + "/dateilink");
    QCOMPARE(walk.failures.at(0).reason, StampError::LinkNotFollowed);
    QCOMPARE(FailureLine(walk.failures.at(0), t), QStringLiteral("dateilink: Verknüpfung, nicht verfolgt"));
    QVERIFY(!walk.cancelled);
    QCOMPARE(lastFound, int(expected.size()));

    ChangeRequest request = takeRequest(TakeSource::LastWrite, true, false);
    request.mode = ChangeRequest::Absolute;
    request.value = christmasEve();
    const ChangeOutcome outcome = RunChange(walk.paths, request);
    QCOMPARE(outcome.changed, int(expected.size()));
    QCOMPARE(accessOf(t + "/sub/tiefer/c.txt"), ChristmasEve);
    // Nothing behind a link is changed: the folder, its content, the file.
    QCOMPARE(accessOf(o), OriginalAccess);
    QCOMPARE(accessOf(outsideInner), OriginalAccess);
    QCOMPARE(accessOf(outsideFile), OriginalAccess);

    // Stopping while the entries are counted ends the walk there.
    const FolderWalk stopped = ExpandFolders({t}, [](int found) { return found < 3; });
    QVERIFY(stopped.cancelled);
    QCOMPARE(stopped.paths, expected.mid(0, 3));
}

// Root reads every folder, so the walk runs in a child as nobody over a tree that nobody owns.
void TestTake::unreadableSubfolder()
{
    if (const QString problem = OtherUserProblem(); !problem.isEmpty())
        QSKIP(qPrintable(problem));
    const QString setpriv = tool("setpriv");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(SetPermissions(NativePath(dir.path()), 0755));
    const QString top = dir.path() + QStringLiteral("/top");
    QVERIFY(QDir().mkpath(top + QStringLiteral("/gesperrt")));
    QVERIFY(QDir().mkpath(top + QStringLiteral("/z")));
    const QByteArray t = NativePath(top);
    const QList<QByteArray> all{t,
                                makeFile(top, "a.txt"),
                                t + "/gesperrt",
                                makeFile(top + QStringLiteral("/gesperrt"), "innen.txt"),
                                t + "/z",
                                makeFile(top + QStringLiteral("/z"), "b.txt")};
    for (const QByteArray& p : all) {
        QVERIFY(ChangeOwner(p, 65534));
        QVERIFY(setStamps(p, OriginalAccess, OriginalWrite));
    }
    QVERIFY(SetPermissions(t + "/gesperrt", 0));

    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("KRONEL_TST_TAKE_CHILD", "1");
    child.setProcessEnvironment(env);
    child.start(setpriv, {"--reuid=65534", "--regid=65534", "--clear-groups",
                          QCoreApplication::applicationFilePath(), top});
    QVERIFY(child.waitForFinished(60'000));
    QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0,
             child.readAllStandardError().constData());
    // The locked folder is reported by its path below the listed folder; everything else is done,
    // the locked folder's own stamps too.
    const QByteArray report = child.readAllStandardOutput();
    QCOMPARE(report, QByteArray("changed 5\nfailed 1\ngesperrt: Ordnerinhalt nicht lesbar\n"));
    for (const QByteArray& p : all)
        QCOMPARE(writeOf(p), p.endsWith("innen.txt") ? OriginalWrite : ChristmasEve);
}

namespace {

QByteArray takenJson(const char* seconds, const char* title = nullptr)
{
    QByteArray json = "{";
    if (title)
        json += "\"title\": \"" + QByteArray(title) + "\", ";
    return json + "\"photoTakenTime\": {\"timestamp\": " + seconds + ", \"formatted\": \"13.09.2020\"}}";
}

QByteArray xmpPacket(const char* properties)
{
    return "<?xpacket begin=\"\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
           "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
           "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"><rdf:Description rdf:about=\"\" "
           "xmlns:exif=\"http://ns.adobe.com/exif/1.0/\" xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\" " +
           QByteArray(properties) + "/></rdf:RDF></x:xmpmeta>\n<?xpacket end=\"w\"?>\n";
}

// 13.09.2020 12:26:40 UTC, as an export writes it.
const Stamp Taken{1600000000, 0};

} // namespace

// The companion file beside an entry: which names are found, and a reason for each that gives nothing.
void TestTake::companionFiles_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("companion"); // ends in '/': a folder of that name
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<StampError>("error");
    QTest::addColumn<Stamp>("write"); // the entry's last write afterwards

    const QByteArray taken = takenJson("\"1600000000\"");
    const StampError none = StampError::None;
    const Stamp kept = OriginalWrite;
    // A name of 50 characters: the export cuts its companion's name to 46 and ".json".
    const QString longName = QStringLiteral("Screenshot_20200913-142640_Sehr langer Name.jpg");
    QVERIFY(longName.size() > 46);

    QTest::newRow("NAME.json") << "IMG_0001.jpg"
                               << "IMG_0001.jpg.json" << taken << none << Taken;
    QTest::newRow("NAME.supplemental-metadata.json")
        << "IMG_0001.jpg"
        << "IMG_0001.jpg.supplemental-metadata.json" << taken << none << Taken;
    QTest::newRow("cut: supplemental-metad")
        << "IMG_0001.jpg"
        << "IMG_0001.jpg.supplemental-metad.json" << taken << none << Taken;
    QTest::newRow("cut: suppl") << "IMG_0001.jpg"
                                << "IMG_0001.jpg.suppl.json" << taken << none << Taken;
    QTest::newRow("cut: s") << "IMG_0001.jpg"
                            << "IMG_0001.jpg.s.json" << taken << none << Taken;
    QTest::newRow("cut into the name, title names the entry")
        << longName << longName.left(46) + QStringLiteral(".json")
        << takenJson("\"1600000000\"", "Screenshot_20200913-142640_Sehr langer Name.jpg") << none << Taken;
    QTest::newRow("cut into the name, title names another file")
        << longName << longName.left(46) + QStringLiteral(".json")
        << takenJson("\"1600000000\"", "Screenshot_20200913-142640_Sehr langer Name.jpeg")
        << StampError::NoSidecar << kept;
    QTest::newRow("numbered copy: IMG(1).jpg, IMG.jpg(1).json")
        << "IMG(1).jpg"
        << "IMG.jpg(1).json" << taken << none << Taken;
    QTest::newRow("numbered copy: supplemental-metadata(2)")
        << "IMG(2).jpg"
        << "IMG.jpg.supplemental-metadata(2).json" << taken << none << Taken;
    QTest::newRow("timestamp as a number") << "IMG_0001.jpg"
                                           << "IMG_0001.jpg.json" << takenJson("1600000000") << none << Taken;
    QTest::newRow("another word than supplemental-metadata")
        << "IMG_0001.jpg"
        << "IMG_0001.jpg.supplementary.json" << taken << StampError::NoSidecar << kept;
    QTest::newRow("another file's companion")
        << "IMG_0001.jpg"
        << "IMG_0002.jpg.json" << taken << StampError::NoSidecar << kept;
    QTest::newRow("damaged JSON") << "IMG_0001.jpg"
                                  << "IMG_0001.jpg.json"
                                  << QByteArray("{\"photoTakenTime\": {\"timestamp\": \"16000")
                                  << StampError::SidecarDamaged << kept;
    QTest::newRow("empty JSON file") << "IMG_0001.jpg"
                                     << "IMG_0001.jpg.json" << QByteArray() << StampError::SidecarDamaged
                                     << kept;
    QTest::newRow("JSON without photoTakenTime")
        << "IMG_0001.jpg"
        << "IMG_0001.jpg.json"
        << QByteArray("{\"title\": \"IMG_0001.jpg\", \"creationTime\": {\"timestamp\": \"1600000000\"}}")
        << StampError::SidecarNoDate << kept;
    QTest::newRow("timestamp no number")
        << "IMG_0001.jpg"
        << "IMG_0001.jpg.json" << takenJson("\"gestern\"") << StampError::SidecarNoDate << kept;
    QTest::newRow("a folder named like the companion")
        << "IMG_0001.jpg"
        << "IMG_0001.jpg.json/" << QByteArray() << StampError::SidecarNotFile << kept;
    // 04.03.2022 05:06:07 at +01:00.
    const Stamp xmpDate{1646366767, 0};
    QTest::newRow("XMP: NAME.EXT.xmp")
        << "IMG_0001.jpg"
        << "IMG_0001.jpg.xmp" << xmpPacket("exif:DateTimeOriginal=\"2022-03-04T05:06:07+01:00\"") << none
        << xmpDate;
    QTest::newRow("XMP: NAME.xmp") << "IMG_0001.jpg"
                                   << "IMG_0001.xmp"
                                   << xmpPacket("xmp:CreateDate=\"2022-03-04T05:06:07+01:00\"") << none
                                   << xmpDate;
    QTest::newRow("XMP without a date")
        << "IMG_0001.jpg"
        << "IMG_0001.xmp" << xmpPacket("xmp:Rating=\"3\"") << StampError::SidecarNoDate << kept;
    QTest::newRow("damaged XMP") << "IMG_0001.jpg"
                                 << "IMG_0001.jpg.xmp"
                                 << QByteArray("<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF")
                                 << StampError::SidecarDamaged << kept;
    QTest::newRow("no companion") << "IMG_0001.jpg" << QString() << QByteArray() << StampError::NoSidecar
                                  << kept;
}

void TestTake::companionFiles()
{
    QFETCH(QString, entry);
    QFETCH(QString, companion);
    QFETCH(QByteArray, content);
    QFETCH(StampError, error);
    QFETCH(Stamp, write);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QByteArray path = makeFile(dir.path(), entry);
    QVERIFY(setStamps(path, OriginalAccess, OriginalWrite));
    QByteArray companionPath;
    if (companion.endsWith(u'/')) {
        QVERIFY(QDir(dir.path()).mkdir(companion.chopped(1)));
    } else if (!companion.isEmpty()) {
        companionPath = makeFile(dir.path(), companion, content);
        // Read long after its last write: where reading moved the access time, it would show.
        QVERIFY(setStamps(companionPath, OriginalWrite, OriginalAccess));
    }

    const ChangeOutcome outcome = RunChange({path}, takeRequest(TakeSource::Sidecar, false, true));
    QCOMPARE(outcome.failed, error == StampError::None ? 0 : 1);
    if (error != StampError::None)
        QCOMPARE(outcome.failures.value(0).reason, error);
    QCOMPARE(writeOf(path), write);
    QCOMPARE(accessOf(path), OriginalAccess);
    if (!companionPath.isEmpty()) {
        QCOMPARE(accessOf(companionPath), OriginalWrite);
        QCOMPARE(writeOf(companionPath), OriginalAccess);
    }
}

// Several sources, tried in order: the first with a value gives it, one that has none passes on, one
// that can't be read stops the entry.
void TestTake::chain_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QByteArray>("companion"); // content of ENTRY.json; empty: none
    QTest::addColumn<QList<TakeSource>>("sources");
    QTest::addColumn<StampError>("error");
    QTest::addColumn<TakeSource>("gave");
    QTest::addColumn<Stamp>("write");

    using T = TakeSource;
    const QByteArray taken = takenJson("\"1600000000\"");
    const QString named = QStringLiteral("IMG_20230701_153012.jpg");
    const Stamp nameDate = at("2023-07-01T15:30:12+02:00");
    const StampError none = StampError::None;

    QTest::newRow("first has no value, second has")
        << named << QByteArray() << QList<T>{T::Sidecar, T::NameDate} << none << T::NameDate << nameDate;
    QTest::newRow("both have one: the first wins, name first")
        << named << taken << QList<T>{T::NameDate, T::Sidecar} << none << T::NameDate << nameDate;
    QTest::newRow("both have one: the first wins, companion first")
        << named << taken << QList<T>{T::Sidecar, T::NameDate} << none << T::Sidecar << Taken;
    QTest::newRow("a companion without a date passes on")
        << named << QByteArray("{}") << QList<T>{T::Sidecar, T::NameDate} << none << T::NameDate << nameDate;
    QTest::newRow("another stamp as the last resort")
        << "ohne.txt" << QByteArray() << QList<T>{T::NameDate, T::Sidecar, T::LastAccess} << none
        << T::LastAccess << OriginalAccess;
    QTest::newRow("a damaged companion stops the chain")
        << named << QByteArray("{kaputt") << QList<T>{T::Sidecar, T::NameDate} << StampError::SidecarDamaged
        << T::Sidecar << OriginalWrite;
    QTest::newRow("no source has a value") << "ohne.txt" << QByteArray() << QList<T>{T::NameDate, T::Sidecar}
                                           << StampError::NoSourceValue << T::NameDate << OriginalWrite;
    QTest::newRow("a folder without the entry passes on")
        << named << QByteArray() << QList<T>{T::SameNameInFolder, T::NameDate} << none << T::NameDate
        << nameDate;
}

void TestTake::chain()
{
    QFETCH(QString, entry);
    QFETCH(QByteArray, companion);
    QFETCH(QList<TakeSource>, sources);
    QFETCH(StampError, error);
    QFETCH(TakeSource, gave);
    QFETCH(Stamp, write);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("leer")));
    const QByteArray path = makeFile(dir.path(), entry);
    QVERIFY(setStamps(path, OriginalAccess, OriginalWrite));
    if (!companion.isEmpty())
        makeFile(dir.path(), entry + QStringLiteral(".json"), companion);

    ChangeRequest request = takeRequest(sources.first(), false, true);
    request.fallbacks = sources.mid(1);
    request.sourceFolder = NativePath(dir.path() + QStringLiteral("/leer"));

    ChangePlan plan;
    QCOMPARE(PlanChange(path, request, plan), error);
    if (error == StampError::None)
        QCOMPARE(plan.source, gave);
    StampTime preview;
    TakeSource previewGave = TakeSource::Creation;
    QCOMPARE(PreviewTakeValue(path, request, preview, &previewGave), error);
    if (error == StampError::None) {
        QCOMPARE(previewGave, gave);
        QCOMPARE((Stamp{preview.seconds, preview.nanoseconds}), write);
    }
    const ChangeOutcome outcome = RunChange({path}, request);
    QCOMPARE(outcome.failed, error == StampError::None ? 0 : 1);
    QCOMPARE(writeOf(path), write);
}

// Each entry takes the stamps of its counterpart: by its own name, or below a named folder at the
// same place below ORDNER/<that folder's name>.
void TestTake::counterparts_data()
{
    QTest::addColumn<QStringList>("named"); // below copy/
    QTest::addColumn<bool>("recursive");
    QTest::addColumn<QString>("entry");       // below copy/
    QTest::addColumn<QString>("counterpart"); // below orig/; empty: none, the entry fails

    QTest::newRow("a file by its name") << QStringList{"tree/sub/b.txt"} << false << "tree/sub/b.txt"
                                        << "b.txt";
    QTest::newRow("below a named folder") << QStringList{"tree"} << true << "tree/sub/b.txt"
                                          << "tree/sub/b.txt";
    QTest::newRow("the named folder itself") << QStringList{"tree"} << true << "tree"
                                             << "tree";
    QTest::newRow("a named folder's subfolder") << QStringList{"tree"} << true << "tree/sub"
                                                << "tree/sub";
    QTest::newRow("named with a trailing separator") << QStringList{"tree/"} << true << "tree/sub/b.txt"
                                                     << "tree/sub/b.txt";
    QTest::newRow("the closest named entry counts")
        << QStringList{"tree", "tree/sub"} << true << "tree/sub/b.txt"
        << "sub/b.txt";
    QTest::newRow("no counterpart") << QStringList{"tree"} << true << "tree/sub/nur-hier.txt" << QString();
    QTest::newRow("no counterpart by name")
        << QStringList{"tree/sub/nur-hier.txt"} << false << "tree/sub/nur-hier.txt" << QString();
}

void TestTake::counterparts()
{
    QFETCH(QStringList, named);
    QFETCH(bool, recursive);
    QFETCH(QString, entry);
    QFETCH(QString, counterpart);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString copy = dir.path() + QStringLiteral("/copy");
    const QString orig = dir.path() + QStringLiteral("/orig");
    for (const QString& folder : {copy + QStringLiteral("/tree/sub"), orig + QStringLiteral("/tree/sub"),
                                  orig + QStringLiteral("/sub")})
        QVERIFY(QDir().mkpath(folder));
    makeFile(copy + QStringLiteral("/tree/sub"), "b.txt");
    makeFile(copy + QStringLiteral("/tree/sub"), "nur-hier.txt");
    // Every candidate a stamp of its own, to the nanosecond: the one taken shows which was found.
    int n = 0;
    for (const QString& p :
         {QStringLiteral("tree/sub/b.txt"), QStringLiteral("b.txt"), QStringLiteral("sub/b.txt"),
          QStringLiteral("tree"), QStringLiteral("tree/sub"), QStringLiteral("sub")}) {
        const QByteArray native = NativePath(orig + u'/' + p);
        if (!p.contains(u'/') && p != QStringLiteral("tree") && p != QStringLiteral("sub"))
            makeFile(orig, p);
        else if (p.endsWith(QStringLiteral(".txt")))
            makeFile(orig + u'/' + p.section(u'/', 0, -2), p.section(u'/', -1));
        ++n;
        QVERIFY(setStamps(native, AsKept({1500000000 + n * 86400, 100 + n}),
                          AsKept({1400000000 + n * 86400, 200 + n})));
    }
    for (const QString& p : {QStringLiteral("tree"), QStringLiteral("tree/sub"),
                             QStringLiteral("tree/sub/b.txt"), QStringLiteral("tree/sub/nur-hier.txt")})
        QVERIFY(setStamps(NativePath(copy + u'/' + p), OriginalAccess, OriginalWrite));

    ChangeRequest request = takeRequest(TakeSource::SameNameInFolder, true, true);
    request.sourceFolder = NativePath(orig);
    for (const QString& p : named)
        request.namedPaths.append(NativePath(copy + u'/' + p));
    QList<QByteArray> paths{NativePath(copy + u'/' + entry)};
    if (recursive) {
        QList<QByteArray> roots;
        for (const QString& p : named)
            roots.append(NativePath(copy + u'/' + p));
        paths = ExpandFolders(roots).paths;
        QVERIFY(paths.contains(NativePath(copy + u'/' + entry)));
    }
    DiskStamps before;
    if (!counterpart.isEmpty())
        QVERIFY(ReadDiskStamps(NativePath(orig + u'/' + counterpart), before));

    const ChangeOutcome outcome = RunChange(paths, request);
    const QByteArray path = NativePath(copy + u'/' + entry);
    const auto failure = std::find_if(outcome.failures.cbegin(), outcome.failures.cend(),
                                      [&path](const ChangeFailure& f) { return f.path == path; });
    if (counterpart.isEmpty()) {
        QVERIFY(failure != outcome.failures.cend());
        QCOMPARE(failure->reason, StampError::NoCounterpart);
        QCOMPARE(StampErrorText(failure->reason), QStringLiteral("kein gleichnamiger Eintrag im Ordner"));
        QCOMPARE(writeOf(path), OriginalWrite);
        QCOMPARE(accessOf(path), OriginalAccess);
        return;
    }
    QVERIFY(failure == outcome.failures.cend());
    QCOMPARE(writeOf(path), before.write);
    QCOMPARE(accessOf(path), before.access);
    // Reading the counterpart moved none of its stamps.
    QCOMPARE(writeOf(NativePath(orig + u'/' + counterpart)), before.write);
    QCOMPARE(accessOf(NativePath(orig + u'/' + counterpart)), before.access);
}

// Child as nobody: walks the folder, sets 24.12.2023 18:30 as last write, and reports.
static int runChild(const char* folder)
{
    const QByteArray top(folder);
    const FolderWalk walk = ExpandFolders({top});
    ChangeRequest request;
    request.mode = ChangeRequest::Absolute;
    request.value = christmasEve();
    request.creation = false;
    request.lastAccess = false;
    request.lastWrite = true;
    const ChangeOutcome outcome = RunChange(walk.paths, request);
    std::printf("changed %d\nfailed %d\n", outcome.changed, outcome.failed + int(walk.failures.size()));
    for (const ChangeFailure& f : walk.failures + outcome.failures)
        std::printf("%s\n", FailureLine(f, top).toUtf8().constData());
    return 0;
}

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsSet("KRONEL_TST_TAKE_CHILD") && argc == 2)
        return runChild(argv[1]);
    QCoreApplication app(argc, argv);
    TestTake test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_take.moc"
