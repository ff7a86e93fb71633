// The take mode on real files: each source, values that are missing, zones and offsets, and
// changes that include subfolders.
#include "../MountedImage.h"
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

// QTest keeps each table cell as a QVariant, and addColumn and QFETCH name the cell's type through
// QMetaType. The types declared here are used as columns below. A new column type of this
// program's own needs the same treatment, at global scope and before its first use in a _data
// slot.
Q_DECLARE_METATYPE(Kronel::StampError)
Q_DECLARE_METATYPE(Kronel::TakeSource)
Q_DECLARE_METATYPE(ExifTags)
Q_DECLARE_METATYPE(MovieFixture)
Q_DECLARE_METATYPE(QList<Kronel::TakeSource>)

namespace {

// A path in the spelling the rows use, whichever separators the platform's walk wrote.
QByteArray OneSpelling(const QByteArray& path)
{
    // The path is turned into text, its separators become '/', and NativePath encodes the result
    // again, just as the rows build their own paths. Comparing raw bytes would fail on Windows,
    // where the walk writes "\\". On Unix fromNativeSeparators changes nothing, so a name holding
    // a backslash stays as it is.
    return NativePath(QDir::fromNativeSeparators(PathText(path)));
}

// Writes the content and returns the path in the encoding the tested functions take. A file of
// that name is truncated first, which the loop over cut movies and the rebuilt JPEG rely on.
QByteArray makeFile(const QString& dir, const QString& name, const QByteArray& content = "x")
{
    // The file closes when f goes out of scope, before the caller gets control. The buffered bytes
    // are therefore on disk before a test calls setStamps; a later flush would move the last write
    // time again.
    QFile f(dir + u'/' + name);
    // A failed open isn't reported here. It shows in the caller's setStamps or in the outcome it
    // compares, so a test that does neither with the file should check for it.
    if (f.open(QIODevice::WriteOnly))
        f.write(content);
    // fileName() is the text the QFile was built with, so the returned path has the '/' that was
    // put between folder and name.
    return NativePath(f.fileName());
}

// An instant written as "2023-07-01T15:30:12+02:00", as the kernel keeps it.
Stamp at(const char* iso, long nsec = 0)
{
    // The literals in this file carry an offset or Z, so the result doesn't depend on the zone the
    // test runs in. toSecsSinceEpoch drops fractions, which is why nanoseconds come as an
    // argument: 15:30:12.5 is written as 15:30:12 with 500'000'000.
    const QDateTime t = QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate);
    return {t.toSecsSinceEpoch(), nsec};
}

// The value for the Absolute mode in subfoldersWithoutFollowingLinks and in runChild. Both results
// are compared with the fixture's ChristmasEve, so the two have to name the same moment. It is a
// wall-clock value without a zone of its own.
TDateTime christmasEve()
{
    // TimeFromParts takes hour, minute, second and a fraction: 18:30 with nothing behind the
    // minute, so the expected stamp needs no rounding.
    return CombineDateTime(DateFromParts(2023, 12, 24), TimeFromParts(18, 30, 0, 0));
}

// Plans and writes one entry as the run does; the reason when it failed.
StampError take(const QByteArray& path, const ChangeRequest& request)
{
    // Starts out empty and is filled by PlanChange. Nothing is written until ApplyChange gets the
    // plan, so a planning error leaves the entry's stamps to be compared with the original ones.
    ChangePlan plan;
    if (const StampError error = PlanChange(path, request, plan); error != StampError::None)
        return error;
    return ApplyChange(plan);
}

// The base of the requests in the tests. Sequence, reference, fallbacks, source folder and named
// paths keep their defaults; a test that needs one sets it on the returned copy. The last link
// test also switches the mode and leaves the source without a say.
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

// Gives nullopt both when the stamps can't be read and when the file system has no birth time.
// stampSources treats the two alike and then expects the entry to fail.
std::optional<Stamp> birthOf(const QByteArray& path)
{
    DiskStamps stamps;
    if (!ReadDiskStamps(path, stamps) || !stamps.hasBirth)
        return std::nullopt;
    return stamps.birth;
}

// Looks in fixed folders instead of PATH, so the sbin folders are searched even when the calling
// user's PATH lacks them. The first hit wins, and an empty string means there is none.
QString tool(const char* name)
{
    for (const char* dir : {"/usr/bin", "/bin", "/usr/sbin", "/sbin"}) {
        const QString path = QString::fromLatin1(dir) + u'/' + QLatin1String(name);
        if (QFile::exists(path))
            return path;
    }
    return {};
}

// Seconds since 1904, as a movie header keeps an instant.
quint64 movieTime(const char* iso)
{
    // The constant is the distance from 1904 to 1970: 24,107 days of 86,400 seconds.
    // 2023-07-04T13:30:12Z is 1,688,477,412 in Unix time and becomes 3,771,322,212, which still
    // fits an unsigned 32-bit header field but not a signed one.
    return quint64(at(iso).sec + 2'082'844'800);
}

// The recording date the run writes as last write time: sec 0 when the entry failed for want of one.
// The access time, which is not chosen, must stay whatever the reader did.
Stamp takenRecordingDate(const QByteArray& path)
{
    // Negative seconds are codes for what went wrong: -1 when the stamps couldn't be set, -2 when
    // the access time moved, -3 for any other failure. A comparison with the expected stamp then
    // shows the code in its message. This works because the dates in the rows lie after 1970.
    if (!setStamps(path, OriginalAccess, OriginalWrite))
        return {-1, 0};
    const StampError error = take(path, takeRequest(TakeSource::RecordingDate, false, true));
    // Checked before the error is looked at, so a reader that moves the access time is caught on
    // files without a date as well.
    if (accessOf(path) != OriginalAccess)
        return {-2, 0};
    // "No date" counts only while the last write is untouched. NoRecordingDate together with a
    // changed last write falls through to the line below and comes out as -3.
    if (error == StampError::NoRecordingDate && writeOf(path) == OriginalWrite)
        return {};
    return error == StampError::None ? writeOf(path) : Stamp{-3, 0};
}

} // namespace

// QTest runs the private slots in the order of their declaration. A slot ending in _data isn't a
// test: it fills the table for the slot of the same name, which then runs once per row. Each test
// makes its own temporary folder, so rows share no files and can run alone by name.
class TestTake : public QObject
{
    Q_OBJECT
  private slots:
    void stampSources_data();
    void stampSources();
    void nameDates_data();
    void nameDates();
    void datesWithoutTime_data();
    void datesWithoutTime();
    void photoDates_data();
    void photoDates();
    void movieDates_data();
    void movieDates();
    void photoOtherDates_data();
    void photoOtherDates();
    void xmpCompanion_data();
    void xmpCompanion();
    void referenceFile_data();
    void referenceFile();
    void subfoldersWithoutFollowingLinks();
    void unreadableSubfolder();
    void walkKeepsFolderAccess_data();
    void walkKeepsFolderAccess();
    void companionFiles_data();
    void companionFiles();
    void chain_data();
    void chain();
    void counterparts_data();
    void counterparts();
};

void TestTake::stampSources_data()
{
    // The flags say which stamps are ticked as targets. The access and write columns hold what the
    // file must show afterwards, so a stamp that isn't ticked is listed with its original value.
    QTest::addColumn<TakeSource>("source");
    QTest::addColumn<bool>("lastAccess");
    QTest::addColumn<bool>("lastWrite");
    QTest::addColumn<Stamp>("access");
    QTest::addColumn<Stamp>("write");

    // The two originals differ, so a stamp that went to the wrong target can't pass unnoticed.
    const Stamp w = OriginalWrite, a = OriginalAccess;
    // To the nanosecond, as touch -r does.
    QTest::newRow("Letzter Zugriff := Änderungsdatum") << TakeSource::LastWrite << true << false << w << w;
    QTest::newRow("Änderungsdatum := Letzter Zugriff") << TakeSource::LastAccess << false << true << a << a;
    // The source is a target as well: the last write is set to its own value and must come out
    // unchanged to the nanosecond, while the access time takes it over.
    QTest::newRow("source ticked as a target too") << TakeSource::LastWrite << true << true << w << w;
    // Source and target are the same stamp, so nothing changes on disk. That still counts as
    // success, not as a failed entry.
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
    // Stays None for rows whose source is the access or write time; these can be read on any file
    // system the test runs on.
    StampError expected = StampError::None;
    if (source == TakeSource::Creation) {
        // The birth time is whatever the disk says for the file just made, so the expectation
        // can't be a constant in the table. It is read before the run, and only for this source.
        const std::optional<Stamp> birth = birthOf(path);
        if (birth) {
            write = *birth;
        } else {
            write = OriginalWrite; // a file system without birth times: the entry fails
            expected = StampError::SourceUnknown;
        }
    }

    // Goes through RunChange instead of the take helper, so the counters and the failure list are
    // tested along with the stamps.
    const ChangeOutcome outcome = RunChange({path}, takeRequest(source, lastAccess, lastWrite));
    QCOMPARE(outcome.failed, expected == StampError::None ? 0 : 1);
    // value(0) gives a default entry when the list is empty, so a missing failure shows as a
    // failed comparison and not as an access outside the list.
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
    const Stamp unreadable{-1, 0}; // a time in the name, not read
    // A clock time in a name counts as local time, so these expectations hold in Europe/Berlin:
    // +02:00 in July, +01:00 in winter. In another zone the rows with a wall-clock time would
    // fail.
    const Stamp july = at("2023-07-01T15:30:12+02:00");
    // A date without time keeps the entry's time of day, 14:00 in Berlin.
    const auto kept = [](const char* iso) { return at(iso, OriginalWrite.nsec); };
    QTest::newRow("camera IMG_") << "IMG_20230701_153012.jpg" << july;
    QTest::newRow("camera VID_") << "VID_20230701_153012.mp4" << july;
    // The Pixel camera names its files in UTC.
    QTest::newRow("Pixel, milliseconds")
        << "PXL_20230701_153012345.jpg" << at("2023-07-01T15:30:12Z", 345'000'000);
    // The nine digits 063000139 are 06:30:00 and 139 milliseconds. Read as UTC that is 08:30 in
    // Berlin, the time the expected value spells out; read as local time it would be two hours
    // early.
    QTest::newRow("Pixel, UTC as its EXIF says")
        << "PXL_20231006_063000139.jpg" << at("2023-10-06T08:30:00+02:00", 139'000'000);
    // The digits after "WA" are a counter and not a clock time. The name has a date only, so the
    // file keeps its own 14:00, down to the nanoseconds.
    QTest::newRow("messenger, date only") << "IMG-20230701-WA0001.jpg" << kept("2023-07-01T14:00:00+02:00");
    // Hyphens separate the date's parts, the time's parts and the two halves alike, so the reader
    // can't rely on a different character between date and time.
    QTest::newRow("phone screenshot") << "Screenshot_2023-07-01-15-30-12.png" << july;
    QTest::newRow("desktop screenshot") << "Screenshot 2023-07-01 at 15.30.12.png" << july;
    QTest::newRow("date and dotted time") << "2023-07-01 15.30.12.jpg" << july;
    QTest::newRow("bare digits") << "20230701_153012.jpg" << july;
    QTest::newRow("lower case") << "img_20230701_153012.jpg" << july;
    // Local wall-clock time, with the offset in force on that day.
    QTest::newRow("winter time") << "IMG_20230115_120000.jpg" << at("2023-01-15T12:00:00+01:00");
    // On 26 March 2023 the clocks go from 02:00 to 03:00, so 02:30 doesn't exist. It is read with
    // the offset before the change: 02:30 at +01:00 is 01:30 UTC, which clocks then show as 03:30
    // at +02:00.
    QTest::newRow("gap of the spring change") << "IMG_20230326_023000.jpg" << at("2023-03-26T03:30:00+02:00");
    // On 29 October 2023 the hour from 02:00 to 03:00 comes twice. The first one is taken, still
    // in summer time: 00:30 UTC and not 01:30.
    QTest::newRow("repeated hour of the autumn change")
        << "IMG_20231029_023000.jpg" << at("2023-10-29T02:30:00+02:00");
    // The name holds two complete dates. The one further left is taken, though the other has the
    // well-known camera prefix.
    QTest::newRow("first match in the name wins")
        << "20220101_101010 Kopie von IMG_20230701_153012.jpg" << at("2022-01-01T10:10:10+01:00");
    // Month 13 fits the digit pattern but is no date. The search goes on behind it instead of
    // giving up, and finds 1 July.
    QTest::newRow("impossible date skipped, later one taken")
        << "IMG_20231301_120000 IMG_20230701_153012.jpg" << july;
    // The same bad date as in the row above, now without a second one to fall back on.
    QTest::newRow("month 13") << "IMG_20231301_120000.jpg" << none;
    QTest::newRow("29 February of a common year") << "IMG_20230229_120000.jpg" << none;
    // An impossible time makes the whole match invalid. The name isn't treated as a date without
    // time, which would quietly give 14:00 on 1 July.
    QTest::newRow("hour 24") << "20230701_240000.jpg" << none;
    // Seven digits follow the underscore. Taking the first six as 15:30:12 would be a guess, so
    // the digits have to end where the pattern ends.
    QTest::newRow("more digits than the pattern") << "IMG_20230701_1530123.jpg" << none;
    QTest::newRow("no date") << "Urlaub.jpg" << none;

    // The names cameras, phones, messengers and desktops write, one or more forms per family.
    const Stamp t = at("2023-07-04T15:30:12+02:00");
    // Marks rows in which the name gives the day alone. The time of day and the nanoseconds then
    // come from the file's own last write.
    const Stamp day = kept("2023-07-04T14:00:00+02:00");
    const Stamp ms = at("2023-07-04T15:30:12+02:00", 123'000'000);
    // The groups of zeros before "BURST" are no date, and the real one is fourteen digits in one
    // piece with letters directly before it.
    QTest::newRow("Android burst") << "00000IMG_00000_BURST20230704153012_COVER.jpg" << t;
    // Read as UTC, so it lies two hours after ms, which has the same digits read as local time.
    // Mixing up the two rules therefore shows in either direction.
    const Stamp pixel = at("2023-07-04T15:30:12Z", 123'000'000);
    QTest::newRow("Pixel motion photo") << "PXL_20230704_153012123.MP.jpg" << pixel;
    QTest::newRow("Pixel night sight") << "PXL_20230704_153012123.NIGHT.jpg" << pixel;
    // The UTC rule holds for names that begin with PXL_. With something in front the digits are
    // local time again: 13:30:12.123 UTC here, against 15:30:12.123 UTC in the rows above.
    QTest::newRow("Pixel-like name elsewhere, local") << "IMG_PXL_20230704_153012123.jpg" << ms;
    QTest::newRow("Samsung camera video") << "20230704_153012.mp4" << t;
    QTest::newRow("Samsung screenshot") << "Screenshot_20230704-153012_Chrome.jpg" << t;
    QTest::newRow("Android screenshot") << "Screenshot_20230704-153012.png" << t;
    // A third group after the seconds gives milliseconds, and the text following it with an
    // underscore doesn't disturb them: -123 becomes 123'000'000 nanoseconds.
    QTest::newRow("Android screenshot, milliseconds")
        << "Screenshot_2023-07-04-15-30-12-123_com.miui.home.jpg" << ms;
    QTest::newRow("WhatsApp phone video") << "VID-20230704-WA0001.mp4" << day;
    QTest::newRow("WhatsApp phone voice message") << "PTT-20230704-WA0001.opus" << day;
    QTest::newRow("WhatsApp phone document") << "DOC-20230704-WA0001.pdf" << day;
    QTest::newRow("WhatsApp desktop") << "WhatsApp Image 2023-07-04 at 15.30.12.jpeg" << t;
    // The number in brackets belongs to the copy. It must not end up in the seconds or in the
    // fraction.
    QTest::newRow("WhatsApp desktop, second copy") << "WhatsApp Image 2023-07-04 at 15.30.12 (1).jpeg" << t;
    // The hour has one digit on the 12-hour clock, and PM adds twelve: 3.30.12 PM is 15:30:12. If
    // the marker were missed, the result would be 03:30:12, a plausible but wrong time.
    QTest::newRow("WhatsApp desktop, 12-hour clock") << "WhatsApp Image 2023-07-04 at 3.30.12 PM.jpeg" << t;
    QTest::newRow("WhatsApp desktop, 12-hour clock, second copy")
        << "WhatsApp Video 2023-07-04 at 3.30.12 PM (1).mp4" << t;
    QTest::newRow("WhatsApp desktop, morning")
        << "WhatsApp Image 2023-07-04 at 9.05.01 AM.jpeg" << at("2023-07-04T09:05:01+02:00");
    QTest::newRow("Signal") << "signal-2023-07-04-153012.jpg" << t;
    // "_002" is a counter, so the fraction stays 0. Compare the next row, where "-123" follows a
    // time written with hyphens and is read as milliseconds.
    QTest::newRow("Signal, several in one message") << "signal-2023-07-04-153012_002.jpg" << t;
    QTest::newRow("Signal, milliseconds") << "signal-2023-07-04-15-30-12-123.jpg" << ms;
    QTest::newRow("Telegram photo") << "photo_2023-07-04_15-30-12.jpg" << t;
    QTest::newRow("Telegram video") << "video_2023-07-04_15-30-12.mp4" << t;
    QTest::newRow("macOS screenshot, 24-hour clock") << "Screenshot 2023-07-04 at 15.30.12.png" << t;
    QTest::newRow("macOS screenshot, 12-hour clock") << "Screenshot 2023-07-04 at 3.30.12 PM.png" << t;
    QTest::newRow("macOS screenshot, 12-hour clock, late evening")
        << "Screenshot 2023-07-04 at 11.30.12 PM.png" << at("2023-07-04T23:30:12+02:00");
    // U+202F, a narrow no-break space, stands between the time and PM. It isn't an ASCII space; a
    // pattern that allows just those would lose the PM and give 03:30:12.
    QTest::newRow("macOS screenshot, narrow space before PM")
        << QStringLiteral("Screenshot 2023-07-04 at 3.30.12\u202FPM.png") << t;
    QTest::newRow("macOS screenshot, older name") << "Screen Shot 2023-07-04 at 3.30.12 PM.png" << t;
    QTest::newRow("macOS screen recording") << "Screen Recording 2023-07-04 at 15.30.12.mov" << t;
    QTest::newRow("macOS screenshot, German") << "Bildschirmfoto 2023-07-04 um 15.30.12.png" << t;
    QTest::newRow("macOS screen recording, German") << "Bildschirmaufnahme 2023-07-04 um 15.30.12.mov" << t;
    QTest::newRow("GNOME screenshot") << "Screenshot from 2023-07-04 15-30-12.png" << t;
    QTest::newRow("GNOME screenshot, newer") << "Screenshot From 2023-07-04 15-30-12.png" << t;
    QTest::newRow("GNOME screencast") << "Screencast From 2023-07-04 15-30-12.webm" << t;
    QTest::newRow("KDE Spectacle") << "Screenshot_20230704_153012.png" << t;
    QTest::newRow("Windows Snipping Tool") << "Screenshot 2023-07-04 153012.png" << t;
    // Underscores separate hour, minute and second here, and another one leads on to a word that
    // isn't part of the time.
    QTest::newRow("Windows Camera app") << "WIN_20230704_15_30_12_Pro.jpg" << t;
    QTest::newRow("Dropbox camera upload") << "2023-07-04 15.30.12.jpg" << t;
    // A single digit after the hyphen is a copy number. The expected stamp has no nanoseconds, so
    // it must not be taken as a fraction of a second.
    QTest::newRow("Dropbox camera upload, second copy") << "2023-07-04 15.30.12-1.jpg" << t;
    QTest::newRow("OBS recording") << "2023-07-04 15-30-12.mkv" << t;
    QTest::newRow("drone photo") << "DJI_20230704153012_0001_D.JPG" << t;
    QTest::newRow("drone video") << "DJI_20230704153012_0002_V.MP4" << t;
    // Years before 2000 are accepted when date and time are written out. Compare the Unix times
    // further down, where a number that falls before 2000 gives nothing.
    QTest::newRow("scanner, last century") << "Scan_19991231_235959.jpg" << at("1999-12-31T23:59:59+01:00");
    QTest::newRow("colons in the time") << "2023-07-04 15:30:12.jpg" << t;

    // A date alone, and words that only look like a clock's half.
    QTest::newRow("date only, at the end") << "Rechnung 2023-07-04.pdf" << day;
    QTest::newRow("date only, at the start") << "2023-07-04 Urlaub.jpg" << day;
    QTest::newRow("date only, dotted") << "Protokoll 2023.07.04.txt" << day;
    // 29 February exists in 2024, unlike in the 2023 rows. The kept time is 14:00 on the wall
    // clock and not a fixed UTC time: 13:00 UTC in February, 12:00 UTC in July.
    QTest::newRow("leap day") << "2024-02-29 Schalttag.jpg" << kept("2024-02-29T14:00:00+01:00");
    QTest::newRow("date only, winter") << "Scan 2023-01-15.jpg" << kept("2023-01-15T14:00:00+01:00");
    // The German word "am" after a time isn't the AM marker. If it were read as one, 15 would be
    // an hour the 12-hour clock doesn't have and the name would give no date.
    QTest::newRow("German am after the time") << "2023-07-04 15.30.12 am Strand.jpg" << t;
    QTest::newRow("word starting with Am after the time")
        << "2023-07-04 11.30.12 Amsterdam.jpg" << at("2023-07-04T11:30:12+02:00");

    // The 12-hour clock at noon and midnight.
    QTest::newRow("noon, 12-hour clock")
        << "Screenshot 2023-07-04 at 12.05.01 PM.png" << at("2023-07-04T12:05:01+02:00");
    // Twelve is the special case of the 12-hour clock: 12 AM is hour 0, while 12 PM in the row
    // above stays 12. Adding twelve for PM without this exception would give hour 24.
    QTest::newRow("midnight, 12-hour clock")
        << "Screenshot 2023-07-04 at 12.05.01 AM.png" << at("2023-07-04T00:05:01+02:00");

    // Impossible values, and digits that belong to a longer number, give no date at all.
    QTest::newRow("31 April") << "2023-04-31 12.00.00.jpg" << none;
    // The same rule as for the date in one piece: 2023 has no 29 February, and the valid 12:00:00
    // behind it doesn't rescue the match.
    QTest::newRow("29 February of a common year, dashed") << "Screenshot_2023-02-29-12-00-00.png" << none;
    QTest::newRow("hour 25") << "Screenshot 2023-07-04 at 25.30.12.png" << none;
    QTest::newRow("minute 60") << "2023-07-04 15-60-12.mkv" << none;
    // With AM or PM the hour runs from 1 to 12. Zero is refused, and so is 13 in the next row,
    // although 13.30.12 without the marker would be a valid time.
    QTest::newRow("hour 0 on the 12-hour clock") << "Screenshot 2023-07-04 at 0.30.12 PM.png" << none;
    QTest::newRow("hour 13 on the 12-hour clock") << "Screenshot 2023-07-04 at 13.30.12 PM.png" << none;
    // This row and the next stand just outside the accepted years: 1899 is too early and 2100 too
    // late, though both dates exist in the calendar.
    QTest::newRow("year 1899") << "18991231_120000.jpg" << none;
    QTest::newRow("year 2100") << "21000101_120000.jpg" << none;
    // Unix times from 2000 to now.
    QTest::newRow("Unix seconds") << "1688477412.jpg" << t;
    // Thirteen digits are milliseconds: 1688477412 gives the seconds and the last 123 becomes
    // 123'000'000 nanoseconds, the same instant as in the row above plus that fraction.
    QTest::newRow("Unix milliseconds") << "1688477412123.jpg" << ms;
    QTest::newRow("Unix milliseconds after a word") << "received_1688477412123.jpeg" << ms;
    // 946,684,799 is 31 December 1999, 23:59:59 UTC, one second before the range begins.
    QTest::newRow("ten digits before 2000") << "0946684799.jpg" << none;
    // In range by its digits, but centuries ahead. The upper limit is the present, which keeps
    // many a long order or serial number from passing as a date.
    QTest::newRow("ten digits after now") << "9999999999.jpg" << none;
    // Neither ten digits for seconds nor thirteen for milliseconds, so it isn't cut down to a
    // length that would fit.
    QTest::newRow("eleven digits") << "16884774121.jpg" << none;
    // A year of two digits leaves open which part is the year, so these names give nothing, with a
    // separator or without.
    QTest::newRow("two-digit year") << "IMG_230704_153012.jpg" << none;
    QTest::newRow("two-digit year, glued") << "230704153012.jpg" << none;

    // A time in a form of its own is read, or the name gives no date: never midnight.
    QTest::newRow("ISO T, underscores, milliseconds")
        << "photo-2025-04-24T13_36_44.640.jpg" << at("2025-04-24T13:36:44+02:00", 640'000'000);
    QTest::newRow("ISO T, colons") << "2023-07-04T15:30:12.jpg" << t;
    // The word before the hour means afternoon, so 9_30 becomes 21:30. There are no seconds in the
    // name, and they are taken as 0, not from the file.
    QTest::newRow("afternoon before the hour")
        << QStringLiteral("2023_02_17 下午9_30.jpg") << at("2023-02-17T21:30:00+01:00");
    // The word for the morning, with a space behind it and seconds at the end. The hour stays 9.
    QTest::newRow("morning before the hour, Korean")
        << QStringLiteral("2023_02_17 오전 9_30_05.jpg") << at("2023-02-17T09:30:05+01:00");
    // Hour and minute are enough for a time. The seconds become 0, so the file's own 14:00 plays
    // no part.
    QTest::newRow("hour and minute") << "2023-07-04 15.30.jpg" << at("2023-07-04T15:30:00+02:00");
    // A time clearly follows the date, but this word isn't one the reader knows. The entry fails
    // with a reason of its own; taking 9:30 as morning or keeping the file's time would both store
    // a wrong time.
    QTest::newRow("evening word, not read") << QStringLiteral("2023_02_17 晚上9_30.jpg") << unreadable;
    // The same outcome for a letter between hour and minute, and in the next row for commas:
    // something like a time is there, so the date alone isn't used.
    QTest::newRow("hour with h") << "2023-07-04 15h30.jpg" << unreadable;
    QTest::newRow("commas in the time") << "2023-07-04 15,30,12.jpg" << unreadable;
    // The digits go on for two places behind the day. They are neither a complete time nor a
    // separate word, so the date isn't cut out of them.
    QTest::newRow("date glued to two more digits") << "IMG_2023070415.jpg" << none;
    // The digits from the second on would be a perfect date and time. The leading 1 makes them
    // part of a longer number, and so do the trailing digits in the next row.
    QTest::newRow("date and time inside a longer number") << "Bestellung 120230704153012.pdf" << none;
    QTest::newRow("date and time glued to more digits") << "20230704153012345678.jpg" << none;
}

void TestTake::nameDates()
{
    QFETCH(QString, name);
    QFETCH(Stamp, write);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Such a file can't be made there, so the rows with a colon are skipped rather than failed.
    // The other rows still run on Windows.
    if (name.contains(u':') && IsWindows())
        QSKIP("Windows allows no colon in a name");
    const QByteArray path = makeFile(dir.path(), name);
    QVERIFY(setStamps(path, OriginalAccess, OriginalWrite));
    const StampError error = take(path, takeRequest(TakeSource::NameDate, false, true));
    // The table's marker values are turned into what must be on disk. After a failure the last
    // write is the original one, so the two comparisons at the end hold for success and failure
    // alike.
    if (write.sec == 0) {
        QCOMPARE(error, StampError::NoNameDate);
        // The German text is what the user reads. It is tested here because the reason alone
        // wouldn't show a message assigned to the wrong error.
        QCOMPARE(StampErrorText(error), QStringLiteral("kein Datum im Dateinamen"));
        write = OriginalWrite;
    } else if (write.sec == -1) {
        QCOMPARE(error, StampError::UnreadableTime);
        QCOMPARE(StampErrorText(error), QStringLiteral("Uhrzeit im Namen nicht lesbar"));
        write = OriginalWrite;
    } else {
        QCOMPARE(error, StampError::None);
    }
    QCOMPARE(writeOf(path), write);
    // Access wasn't ticked, so it stays in each case, whether the name gave a date or not.
    QCOMPARE(accessOf(path), OriginalAccess);
}

void TestTake::datesWithoutTime_data()
{
    QTest::addColumn<TakeSource>("source");
    QTest::addColumn<QString>("path"); // below the test's folder
    // With it set, a date without a time gets its time of day from a number in the entry's own
    // name, one second per step from midnight. Without it the file's own time is kept.
    QTest::addColumn<bool>("sequence");
    QTest::addColumn<StampError>("error");
    QTest::addColumn<Stamp>("write");

    // The instants given through this lambda carry the nanoseconds of the original last write.
    // Rows using plain at() expect 0 there, because a counted or written time has no fraction.
    const auto kept = [](const char* iso) { return at(iso, OriginalWrite.nsec); };
    const StampError none = StampError::None;
    const TakeSource name = TakeSource::NameDate, folder = TakeSource::FolderNameDate;
    // The entry's own time of day (14:00 in Berlin), on the date of the name.
    QTest::newRow("name, time kept") << name << "IMG-20230704-WA0001.jpg" << false << none
                                     << kept("2023-07-04T14:00:00+02:00");
    QTest::newRow("name, time kept in winter")
        << name << "IMG-20230115-WA0001.jpg" << false << none << kept("2023-01-15T14:00:00+01:00");
    // One second per step of the counter keeps a day's files in order.
    QTest::newRow("name, sequence") << name << "IMG-20230704-WA0137.jpg" << true << none
                                    << at("2023-07-04T00:02:17+02:00");
    // The number may stand before the date: 12 gives 00:00:12. The digits of the date itself don't
    // count as the number.
    QTest::newRow("name, sequence, number before the date")
        << name << "Scan 12 2023-07-04.jpg" << true << none << at("2023-07-04T00:00:12+02:00");
    // Without a number the entry lands on midnight. The 4 in ".mp4" belongs to the extension; if
    // it counted, the result would be 00:00:04.
    QTest::newRow("name, sequence, no number")
        << name << "Rechnung 2023-07-04.mp4" << true << none << at("2023-07-04T00:00:00+02:00");
    // A day has the seconds 0 to 86,399, so 86,400 is the first number that doesn't fit. The entry
    // fails, because wrapping or carrying over would put it on the wrong day or at the front of
    // the right one.
    QTest::newRow("name, sequence, number beyond the day")
        << name << "IMG-20230704-WA86400.jpg" << true << StampError::NumberTooLarge << OriginalWrite;
    // A time in the name is better than a counted one, so the option changes nothing here.
    QTest::newRow("name with a time, sequence has no say")
        << name << "IMG_20230704_153012.jpg" << true << none << at("2023-07-04T15:30:12+02:00");

    QTest::newRow("folder with date and words")
        << folder << "2019-05-03 Hochzeit/IMG_1234.jpg" << false << none << kept("2019-05-03T14:00:00+02:00");
    // Year, month and day are read from three nested folders, each a bare number. None of them is
    // a date on its own.
    QTest::newRow("folders for year, month and day")
        << folder << "2019/05/03/IMG_1234.jpg" << false << none << kept("2019-05-03T14:00:00+02:00");
    // Without a folder for the day the first of the month is taken. The entry keeps its 14:00 all
    // the same.
    QTest::newRow("folders for year and month")
        << folder << "2019/05/IMG_1234.jpg" << false << none << kept("2019-05-01T14:00:00+02:00");
    QTest::newRow("folder for year and month")
        << folder << "2019_05/IMG_1234.jpg" << false << none << kept("2019-05-01T14:00:00+02:00");
    // The search goes upwards from the entry: "Kirche" has no date, the folder above it has one,
    // and the 2018 folder further up is no longer asked.
    QTest::newRow("nearest folder with a date")
        << folder << "2018-01-01/2019-05-03 Hochzeit/Kirche/IMG_1234.jpg" << false << none
        << kept("2019-05-03T14:00:00+02:00");
    QTest::newRow("folder in winter")
        << folder << "2019-01-03/IMG_1234.jpg" << false << none << kept("2019-01-03T14:00:00+01:00");
    // Just the date comes from a folder. Its 15.30.12 is the same for all entries in it and so is
    // dropped in favour of the entry's own time.
    QTest::newRow("folder's time left out")
        << folder << "2019-05-03 15.30.12/IMG_1234.jpg" << false << none << kept("2019-05-03T14:00:00+02:00");
    // The day comes from the folder and the number from the entry: 0042 puts it at 42 seconds past
    // midnight.
    QTest::newRow("folder, sequence by the entry's number")
        << folder << "2019-05-03/IMG_0042.jpg" << true << none << at("2019-05-03T00:00:42+02:00");
    // A month is the least that is needed. A lone year isn't turned into 1 January.
    QTest::newRow("a year alone is no date")
        << folder << "2019/Urlaub/IMG_1234.jpg" << false << StampError::NoFolderDate << OriginalWrite;
    // The entry's name holds a full date and time, but this source looks at folders alone. The
    // name has a source of its own.
    QTest::newRow("the entry's own name is no folder")
        << folder << "Urlaub/IMG_20230704_153012.jpg" << false << StampError::NoFolderDate << OriginalWrite;
    // 30 February doesn't exist. The folders aren't shortened to February 2019 either, which the
    // year-and-month rule would otherwise allow.
    QTest::newRow("impossible folder date")
        << folder << "2019/02/30/IMG_1234.jpg" << false << StampError::NoFolderDate << OriginalWrite;
}

void TestTake::datesWithoutTime()
{
    QFETCH(TakeSource, source);
    QFETCH(QString, path);
    QFETCH(bool, sequence);
    QFETCH(StampError, error);
    QFETCH(Stamp, write);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // section(0, -2) is everything before the last '/', and empty for a bare name. mkpath then
    // gets the temporary folder itself and succeeds, since it already exists.
    const QString folder = dir.path() + u'/' + path.section(u'/', 0, -2);
    QVERIFY(QDir().mkpath(folder));
    // Made before setStamps and after its folders. The entry is one byte long; this source looks
    // at names and stamps, not at content.
    const QByteArray file = makeFile(folder, path.section(u'/', -1));
    QVERIFY(setStamps(file, OriginalAccess, OriginalWrite));
    ChangeRequest request = takeRequest(source, false, true);
    request.sequence = sequence;
    // Rows that fail list OriginalWrite as the expected write, so the same three comparisons serve
    // both outcomes.
    QCOMPARE(take(file, request), error);
    QCOMPARE(writeOf(file), write);
    QCOMPARE(accessOf(file), OriginalAccess);
}

void TestTake::photoDates_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<ExifTags>("tags");
    QTest::addColumn<Stamp>("write"); // sec 0: no recording date

    // The tag names are exiv2 keys, which WritePhoto stores in the fixture. The values use EXIF's
    // form, with colons in the date too.
    const QByteArray original = "Exif.Photo.DateTimeOriginal";
    const QByteArray digitized = "Exif.Photo.DateTimeDigitized";
    const Stamp july = at("2023-07-01T15:30:12+02:00");
    QTest::newRow("DateTimeOriginal, local time")
        << "a.jpg" << ExifTags{{original, "2023:07:01 15:30:12"}} << july;
    QTest::newRow("local time in winter")
        << "a.jpg" << ExifTags{{original, "2023:01:15 08:00:00"}} << at("2023-01-15T08:00:00+01:00");
    // With an offset the instant no longer depends on the local zone: 15:30:12 at +09:00 is
    // 06:30:12 UTC, against 13:30:12 UTC when the same value is taken as Berlin time.
    QTest::newRow("offset east") << "a.jpg"
                                 << ExifTags{{original, "2023:07:01 15:30:12"},
                                             {"Exif.Photo.OffsetTimeOriginal", "+09:00"}}
                                 << at("2023-07-01T15:30:12+09:00");
    QTest::newRow("offset west") << "a.jpg"
                                 << ExifTags{{original, "2023:01:15 08:00:00"},
                                             {"Exif.Photo.OffsetTimeOriginal", "-05:00"}}
                                 << at("2023-01-15T08:00:00-05:00");
    // The sub-second digits are a decimal fraction, not a count: "25" is 0.25 seconds, so 250
    // milliseconds and not 25.
    QTest::newRow("sub-seconds") << "a.jpg"
                                 << ExifTags{{original, "2023:07:01 15:30:12"},
                                             {"Exif.Photo.SubSecTimeOriginal", "25"}}
                                 << at("2023-07-01T15:30:12+02:00", 250'000'000);
    QTest::newRow("DateTimeDigitized when there is no original")
        << "a.jpg" << ExifTags{{digitized, "2022:12:24 18:30:00"}} << at("2022-12-24T18:30:00+01:00");
    // The digitized date is listed first on purpose. The rank of the tags decides and not the
    // order they were given in.
    QTest::newRow("original before digitized")
        << "a.jpg" << ExifTags{{digitized, "2022:12:24 18:30:00"}, {original, "2023:07:01 15:30:12"}} << july;
    // Zeros are the way a camera without a set clock fills the tag. That counts as absent, so the
    // next tag is asked instead of the entry failing.
    QTest::newRow("unset original, digitized taken")
        << "a.jpg" << ExifTags{{original, "0000:00:00 00:00:00"}, {digitized, "2022:12:24 18:30:00"}}
        << at("2022-12-24T18:30:00+01:00");
    QTest::newRow("PNG") << "a.png" << ExifTags{{original, "2023:07:01 15:30:12"}} << july;
    // The tag is there, but its day isn't in the calendar. It isn't moved on to 2 March; the photo
    // counts as undated.
    QTest::newRow("impossible date") << "a.jpg" << ExifTags{{original, "2023:02:30 12:00:00"}} << Stamp{};
    QTest::newRow("photo without a date") << "a.jpg" << ExifTags{{"Exif.Image.Make", "Kronel"}} << Stamp{};
    QTest::newRow("no picture at all") << "a.txt" << ExifTags{} << Stamp{};
    QTest::newRow("damaged JPEG") << "kaputt.jpg" << ExifTags{} << Stamp{};
    // Opening a pipe that has no writer blocks. If the reader opened anything but regular files,
    // the test would hang here and not fail.
    QTest::newRow("a pipe, never read") << "a.fifo" << ExifTags{} << Stamp{};
}

void TestTake::photoDates()
{
    QFETCH(QString, name);
    QFETCH(ExifTags, tags);
    QFETCH(Stamp, write);

    // A build without the library still offers a checkable answer: the source is refused as a
    // whole, with a reason different from a photo that has no date. After that check the rest is
    // skipped.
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
        // The pipe is made through MakePipe because QFile can't create one. Failure is accepted on
        // Windows alone; elsewhere the QVERIFY below fails the row.
        path = NativePath(dir.path() + u'/' + name);
        if (!MakePipe(path)) {
            QVERIFY(IsWindows());
            QSKIP("Windows has no named pipes in folders");
        }
    } else {
        // WritePhoto builds a real picture in the format of the extension and adds the tags. A
        // failure there is a broken fixture, hence a message of its own.
        QVERIFY2(WritePhoto(dir.path() + u'/' + name, tags), "photo fixture not written");
        path = NativePath(dir.path() + u'/' + name);
    }
    // The access time lies after the write time and long ago: under relatime any read of the photo
    // would move it. It was not chosen, and it stays, whether the photo has a date or not.
    QVERIFY(setStamps(path, OriginalAccess, OriginalWrite));
    const StampError error = take(path, takeRequest(TakeSource::RecordingDate, false, true));
    // Seconds of 0 mark a row without a date. The last write then has to be the original one, so a
    // reader can't pass by writing 1970.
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

void TestTake::movieDates_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<Stamp>("write"); // sec 0: no recording date

    // 13:30:12 UTC is 15:30:12 in Berlin. A header wrongly read as local time would come out two
    // hours early.
    const quint64 header = movieTime("2023-07-04T13:30:12Z");
    const Stamp headerStamp = at("2023-07-04T13:30:12Z");
    // The plain movie that many rows copy and change in one point. A failing row therefore names
    // the one property that made the difference.
    MovieFixture mp4;
    mp4.headerTime = header;
    // Its header time is 28 seconds after the date in its key. The two sources thus give different
    // stamps, and the result shows which one was used.
    MovieFixture iphone;
    iphone.brand = "qt";
    iphone.headerTime = movieTime("2023-07-04T13:30:40Z"); // the header closes when the recording ends
    // The offset is written without a colon here. A later row has it with one, so both spellings
    // are covered.
    iphone.appleDate = "2023-07-04T15:30:12+0200";

    // The header's time is UTC whatever the zone.
    QTest::newRow("MP4 with only the movie header") << "v.mp4" << MovieBytes(mp4) << headerStamp;
    // The header's times take 64 bits instead of 32, which shifts the fields after them. The value
    // is the same, so reading at the wrong width gives another stamp.
    MovieFixture wide = mp4;
    wide.wideTimes = true;
    QTest::newRow("64-bit header times") << "v.mp4" << MovieBytes(wide) << headerStamp;
    // The movie box stands behind the media data, so the reader has to step over a whole box by
    // its size to get there.
    MovieFixture late = mp4;
    late.mediaFirst = true;
    QTest::newRow("movie box after the media") << "v.mp4" << MovieBytes(late) << headerStamp;
    MovieFixture threeGp = mp4;
    threeGp.brand = "3gp5";
    QTest::newRow("3GP") << "v.3gp" << MovieBytes(threeGp) << headerStamp;
    MovieFixture m4v = mp4;
    m4v.brand = "M4V ";
    QTest::newRow("M4V") << "v.m4v" << MovieBytes(m4v) << headerStamp;
    // No brand means no ftyp box at the start. The reader can't insist on that box to recognise a
    // movie.
    MovieFixture old = mp4;
    old.brand.clear();
    QTest::newRow("QuickTime without ftyp") << "v.mov" << MovieBytes(old) << headerStamp;

    // Apple's key wins over the header, with its own offset.
    const Stamp recorded = at("2023-07-04T15:30:12+02:00");
    QTest::newRow("MOV with the Apple key") << "v.mov" << MovieBytes(iphone) << recorded;
    // In ISO files the meta box has four bytes of version and flags before its children;
    // QuickTime's has none. Taking one form for the other would start reading the children four
    // bytes off.
    MovieFixture isoMeta = iphone;
    isoMeta.brand = "mp42";
    isoMeta.fullMetaBox = true;
    QTest::newRow("Apple key in an ISO meta box") << "v.mp4" << MovieBytes(isoMeta) << recorded;
    MovieFixture west = iphone;
    west.appleDate = "2023-01-15T08:00:00-05:00";
    QTest::newRow("Apple key, offset west, with colon")
        << "v.mov" << MovieBytes(west) << at("2023-01-15T08:00:00-05:00");
    // The metadata may hang below different parents. This row puts it into the user data and the
    // next into a track, each with the same expected date.
    MovieFixture userData = isoMeta;
    userData.metaHolder = "udta";
    QTest::newRow("Apple key in the user data, as ffmpeg writes it")
        << "v.mp4" << MovieBytes(userData) << recorded;
    MovieFixture track = iphone;
    track.metaHolder = "trak";
    QTest::newRow("Apple key in a track's meta") << "v.mov" << MovieBytes(track) << recorded;
    // The key is enough on its own. An unset header must not turn the movie into one without a
    // date.
    MovieFixture unsetHeader = iphone;
    unsetHeader.headerTime = 0;
    QTest::newRow("Apple key, header time unset") << "v.mov" << MovieBytes(unsetHeader) << recorded;
    // A key that isn't a date is passed over and the header steps in, recognisable by its 40
    // seconds.
    MovieFixture badKey = iphone;
    badKey.appleDate = "gestern";
    QTest::newRow("unreadable Apple key, header taken")
        << "v.mov" << MovieBytes(badKey) << at("2023-07-04T13:30:40Z");

    MovieFixture unset = mp4;
    // Zero would be 1 January 1904. It means that nothing was set, so the entry fails instead of
    // getting that date.
    unset.headerTime = 0;
    QTest::newRow("header time 0") << "v.mp4" << MovieBytes(unset) << Stamp{};

    // Damaged movies: no crash, no read outside the file, and what can be read is.
    const QByteArray good = MovieBytes(iphone);
    // A box starts with four bytes of size followed by its four-letter name. Going back four from
    // the name therefore gives the place of the size.
    const qsizetype moov = good.indexOf("moov") - 4;
    // Each damaged movie starts from a fresh copy of intact bytes, so one row's damage doesn't
    // leak into the next.
    QByteArray longMoov = good;
    // The size now claims about 2 GB. The reader has to stop at the end of the file, and the
    // children, which are intact, still give the date.
    longMoov.replace(moov, 4, QByteArray::fromHex("7fffffff"));
    QTest::newRow("movie box longer than the file") << "v.mov" << longMoov << recorded;
    QByteArray cutMedia = MovieBytes(mp4);
    // In this movie the media comes last, so the missing 100 bytes are taken from it. The movie
    // box in front is complete and its header still counts.
    cutMedia.chop(100);
    QTest::newRow("cut inside the media") << "v.mp4" << cutMedia << headerStamp;
    QByteArray manyKeys = good;
    const qsizetype keys = manyKeys.indexOf("keys");
    // Behind the name come four bytes of version and flags and then the count. It now claims over
    // four billion keys; the walk has to end with the box and not with the count, and the real key
    // is still found.
    manyKeys.replace(keys + 8, 4, QByteArray::fromHex("ffffffff"));
    QTest::newRow("key count beyond the box") << "v.mov" << manyKeys << recorded;
    QByteArray longKey = good;
    // Twelve bytes behind the name the first key's own size begins. A length that runs past the
    // box makes the key unusable, so the header's 13:30:40 is taken.
    longKey.replace(keys + 12, 4, QByteArray::fromHex("fffffff0"));
    QTest::newRow("key longer than the box, header taken")
        << "v.mov" << longKey << at("2023-07-04T13:30:40Z");
    QByteArray tinyHeader = MovieBytes(mp4);
    // Four is less than the eight bytes a box header needs. A reader that steps forward by such a
    // size would end up inside the header again, so the box is given up, and the date with it.
    tinyHeader.replace(tinyHeader.indexOf("mvhd") - 4, 4, QByteArray::fromHex("00000004"));
    QTest::newRow("box shorter than its header") << "v.mp4" << tinyHeader << Stamp{};
    QByteArray huge = MovieBytes(mp4);
    // A size of 1 says that the real size follows the name in eight bytes, which the next line
    // inserts. The value is the largest signed 64-bit number, so adding it to a position without a
    // check would overflow.
    huge.replace(huge.indexOf("moov") - 4, 4, QByteArray::fromHex("00000001"));
    huge.insert(huge.indexOf("moov") + 4, QByteArray::fromHex("7fffffffffffffff"));
    QTest::newRow("64-bit box size beyond the file") << "v.mp4" << huge << headerStamp;
    // The prefix "cuts" makes movieDates try each shorter length of these bytes instead of one
    // file. The stamp in this column isn't compared for such rows.
    QTest::newRow("every cut of a movie") << "cuts.mov" << good << Stamp{};

    // Matroska and WebM keep the date in UTC, an AVI's IDIT chunk the camera's local time.
    const qint64 sinceMatroskaEpoch = (headerStamp.sec - 978'307'200) * 1'000'000'000LL + 250'000'000;
    // The quarter second shows that the nanosecond count keeps its fraction: the value above is
    // 710,170,212.25 seconds, counted from 2001.
    const Stamp quarter = {headerStamp.sec, 250'000'000};
    QTest::newRow("MKV DateUTC") << "v.mkv" << MatroskaBytes(sinceMatroskaEpoch) << quarter;
    QTest::newRow("WebM DateUTC") << "v.webm" << MatroskaBytes(sinceMatroskaEpoch, "webm") << quarter;
    // A segment that was written as a stream doesn't know its length. The reader has to take the
    // children up to the end of the file.
    QTest::newRow("MKV, segment of unknown size")
        << "v.mkv" << MatroskaBytes(sinceMatroskaEpoch, "matroska", true) << quarter;
    // A negative count: 366 days before 2001 is 1 January 2000, and half a second is added. The
    // seconds must be rounded down so the nanoseconds stay positive; cutting towards zero would
    // give 00:00:01 with -500'000'000.
    QTest::newRow("MKV before 2001") << "v.mkv"
                                     << MatroskaBytes(-1'000'000'000LL * 86'400 * 366 + 500'000'000)
                                     << Stamp{at("2000-01-01T00:00:00Z").sec, 500'000'000};
    // The fixture gets 0 for the date, and the row expects that no date is found; 1 January 2001
    // would be the wrong answer.
    QTest::newRow("MKV without DateUTC") << "v.mkv" << MatroskaBytes(0) << Stamp{};
    QTest::newRow("every cut of an MKV") << "cuts.mkv" << MatroskaBytes(sinceMatroskaEpoch) << Stamp{};
    const Stamp local = at("2006-10-26T16:46:04+02:00");
    // Weekday and month are in capitals and a newline ends the text. The chunk has no zone, so the
    // time is local, and late October 2006 is still summer time.
    QTest::newRow("AVI IDIT as ctime") << "v.avi" << AviBytes("THU OCT 26 16:46:04 2006\n") << local;
    // A day below ten is padded with a second space, as ctime does it. Splitting at single spaces
    // would find an empty field there.
    QTest::newRow("AVI IDIT, single-digit day")
        << "v.avi" << AviBytes("Mon Jul  3 09:44:56 2023\n") << at("2023-07-03T09:44:56+02:00");
    QTest::newRow("AVI IDIT with colons") << "v.avi" << AviBytes("2006:10:26 16:46:04") << local;
    QTest::newRow("AVI IDIT unreadable") << "v.avi" << AviBytes("gestern") << Stamp{};
    QTest::newRow("AVI without IDIT") << "v.avi" << AviBytes({}) << Stamp{};
    // Intact input for the cut rows below. Photo containers are cut in the same loop as the
    // movies, because they too are built from nested sizes that a cut leaves pointing outside the
    // file.
    const QByteArray heicTiff = TiffBytes({}, {{0x9003, "2023:07:01 15:30:12"}});
    QTest::newRow("every cut of a HEIC") << "cuts.heic" << HeifBytes(heicTiff, false, true) << Stamp{};
    QTest::newRow("every cut of a CR3") << "cuts.cr3" << Cr3Bytes(TiffBytes({}), heicTiff) << Stamp{};
    QTest::newRow("every cut of an AVI") << "cuts.avi" << AviBytes("THU OCT 26 16:46:04 2006\n") << Stamp{};
}

void TestTake::movieDates()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(Stamp, write);

    if (!RecordingDateAvailable())
        QSKIP("built without exiv2 (KRONEL_WITH_EXIV2=OFF)");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // mid(4) drops "cuts" and keeps the extension: "cuts.mov" becomes "v.mov". The same file is
    // overwritten in each pass, and takenRecordingDate sets its stamps again.
    if (name.startsWith(u"cuts")) {
        // Whatever is left of a movie cut anywhere reads without harm, to a date or to none.
        for (qsizetype n = 1; n < bytes.size(); ++n) {
            const QByteArray path = makeFile(dir.path(), u'v' + name.mid(4), bytes.left(n));
            const Stamp taken = takenRecordingDate(path);
            // Any of the helper's negative codes fails the test, with the length of the cut in the
            // message. A date and the 0 for "no date" are both accepted, since it depends on the
            // place of the cut.
            QVERIFY2(taken.sec >= 0, qPrintable(QStringLiteral("cut at %1").arg(n)));
        }
        return;
    }
    const QByteArray path = makeFile(dir.path(), name, bytes);
    QCOMPARE(takenRecordingDate(path), write);
}

void TestTake::photoOtherDates_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<ExifTags>("tags");
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<Stamp>("write"); // sec 0: no recording date

    // The zone column tells two kinds of value apart: one with an offset gives the same instant in
    // both zones, while one without follows the zone of the computer.
    const QByteArray berlin = "Europe/Berlin", utc = "UTC";
    const QByteArray xmpOriginal = "Xmp.exif.DateTimeOriginal";
    const Stamp july = at("2023-07-01T15:30:12+02:00");
    QTest::newRow("XMP DateTimeOriginal with offset")
        << "a.jpg" << ExifTags{{xmpOriginal, "2023-07-01T15:30:12+09:00"}} << berlin
        << at("2023-07-01T15:30:12+09:00");
    QTest::newRow("XMP with offset, other zone")
        << "a.jpg" << ExifTags{{xmpOriginal, "2023-07-01T15:30:12+09:00"}} << utc
        << at("2023-07-01T15:30:12+09:00");
    // XMP allows a fraction behind the seconds: ".5" becomes 500'000'000 nanoseconds. Z fixes the
    // instant without an offset in digits.
    QTest::newRow("XMP in UTC, other zone") << "a.jpg" << ExifTags{{xmpOriginal, "2023-07-01T06:30:12.5Z"}}
                                            << utc << at("2023-07-01T06:30:12Z", 500'000'000);
    QTest::newRow("XMP without offset is local")
        << "a.jpg" << ExifTags{{xmpOriginal, "2023-07-01T15:30:12"}} << berlin << july;
    // The value of the row above in another zone: now 15:30:12 UTC and so two hours later. If a
    // fixed zone were used inside the reader, one of the two rows would fail.
    QTest::newRow("XMP without offset, other zone")
        << "a.jpg" << ExifTags{{xmpOriginal, "2023-07-01T15:30:12"}} << utc << at("2023-07-01T15:30:12Z");
    QTest::newRow("XMP CreateDate") << "a.jpg"
                                    << ExifTags{{"Xmp.xmp.CreateDate", "2023-07-01T15:30:12+02:00"}} << berlin
                                    << july;
    // A day alone becomes local midnight here. That differs from a date in a name, which leaves
    // the file its own time of day.
    QTest::newRow("XMP photoshop DateCreated, day only")
        << "a.jpg" << ExifTags{{"Xmp.photoshop.DateCreated", "2023-07-01"}} << berlin
        << at("2023-07-01T00:00:00+02:00");
    // The three values are listed from the lowest rank to the highest, and each has a year of its
    // own. The result shows which was taken.
    QTest::newRow("XMP order: DateTimeOriginal first")
        << "a.jpg"
        << ExifTags{{"Xmp.photoshop.DateCreated", "2020-01-01"},
                    {"Xmp.xmp.CreateDate", "2021-01-01T10:00:00"},
                    {xmpOriginal, "2023-07-01T15:30:12+02:00"}}
        << berlin << july;
    // EXIF's second choice still goes before XMP's first: the digitized date beats the original
    // date in the packet.
    QTest::newRow("EXIF before XMP") << "a.jpg"
                                     << ExifTags{{xmpOriginal, "2020-01-01T10:00:00+02:00"},
                                                 {"Exif.Photo.DateTimeDigitized", "2023:07:01 15:30:12"}}
                                     << berlin << july;
    QTest::newRow("PNG with only XMP")
        << "a.png" << ExifTags{{"Xmp.xmp.CreateDate", "2023-07-01T15:30:12+02:00"}} << berlin << july;
    QTest::newRow("DateTimeOriginal in IFD0")
        << "a.jpg" << ExifTags{{"Exif.Image.DateTimeOriginal", "2023:07:01 15:30:12"}} << berlin << july;
    // The date in IFD0 ranks below XMP, unlike the one in the EXIF part proper, even though both
    // are EXIF tags.
    QTest::newRow("XMP before IFD0") << "a.jpg"
                                     << ExifTags{{"Exif.Image.DateTimeOriginal", "2020:01:01 10:00:00"},
                                                 {"Xmp.xmp.CreateDate", "2023-07-01T15:30:12"}}
                                     << berlin << july;
    // IPTC splits the moment over two fields, and the offset belongs to the time. Both have to be
    // joined before the instant is known.
    QTest::newRow("IPTC date and time with offset")
        << "a.jpg"
        << ExifTags{{"Iptc.Application2.DateCreated", "2023-07-01"},
                    {"Iptc.Application2.TimeCreated", "15:30:12+09:00"}}
        << berlin << at("2023-07-01T15:30:12+09:00");
    QTest::newRow("IPTC with offset, other zone")
        << "a.jpg"
        << ExifTags{{"Iptc.Application2.DateCreated", "2023-07-01"},
                    {"Iptc.Application2.TimeCreated", "15:30:12+09:00"}}
        << utc << at("2023-07-01T15:30:12+09:00");
    // With no time field the day starts at local midnight, as for XMP.
    QTest::newRow("IPTC date alone") << "a.jpg" << ExifTags{{"Iptc.Application2.DateCreated", "2023-07-01"}}
                                     << berlin << at("2023-07-01T00:00:00+02:00");
    // A value with a time of day wins over a date alone, whichever place holds it.
    QTest::newRow("IPTC with time before XMP day alone")
        << "a.jpg"
        << ExifTags{{"Xmp.photoshop.DateCreated", "2006-10-29"},
                    {"Iptc.Application2.DateCreated", "2006-10-29"},
                    {"Iptc.Application2.TimeCreated", "06:27:51-05:00"}}
        << berlin << at("2006-10-29T06:27:51-05:00");
    // The higher-ranked value has no time of day, so the lower-ranked one goes first. Rank decides
    // only between values that are equally complete.
    QTest::newRow("XMP CreateDate with time before DateTimeOriginal day alone")
        << "a.jpg" << ExifTags{{xmpOriginal, "2023-07-01"}, {"Xmp.xmp.CreateDate", "2023-07-01T15:30:12"}}
        << berlin << july;
    // Only a zone the file stores counts; exiv2 shows a time without one as UTC.
    QTest::newRow("IPTC time stored without zone is local")
        << "a.jpg"
        << ExifTags{{"Iptc.Application2.DateCreated", "2023-07-01"},
                    {"Iptc.Application2.TimeCreated", "raw:165100"}}
        << berlin << at("2023-07-01T16:51:00+02:00");
    // The same digits as in the row above, now with a zone stored: 16:51 UTC against 14:51 UTC.
    // exiv2 prints the two alike, so the stored bytes have to be looked at.
    QTest::newRow("IPTC time stored in UTC") << "a.jpg"
                                             << ExifTags{{"Iptc.Application2.DateCreated", "2023-07-01"},
                                                         {"Iptc.Application2.TimeCreated", "raw:165100+0000"}}
                                             << berlin << at("2023-07-01T16:51:00Z");
    // With the rows above this settles the order among values with a time: the EXIF part, XMP,
    // IFD0, then IPTC.
    QTest::newRow("IFD0 before IPTC") << "a.jpg"
                                      << ExifTags{{"Iptc.Application2.DateCreated", "2020-01-01"},
                                                  {"Exif.Image.DateTimeOriginal", "2023:07:01 15:30:12"}}
                                      << berlin << july;
    QTest::newRow("impossible XMP date, IFD0 taken")
        << "a.jpg"
        << ExifTags{{xmpOriginal, "2023-02-30T12:00:00"},
                    {"Exif.Image.DateTimeOriginal", "2023:07:01 15:30:12"}}
        << berlin << july;
    // A CR3's EXIF sits in CMT2, as IFD0 of its own TIFF block.
    QTest::newRow("Canon CR3") << "a.cr3" << ExifTags{} << berlin << at("2023-07-01T15:30:12+02:00");
    // The file name selects the bytes that the test builds: "cut", "b" and "c." each ask for a
    // variant, and the tags column stays empty because WritePhoto isn't used.
    QTest::newRow("Canon CR3, preview cut short")
        << "cut.cr3" << ExifTags{} << berlin << at("2023-07-01T15:30:12+02:00");
    QTest::newRow("Canon CR3 with offset") << "b.cr3" << ExifTags{} << utc << at("2023-07-01T15:30:12+09:00");
    // The first block still has a date, one day later than the others. It isn't the time of the
    // shot, so the right answer is none and not 2 July.
    QTest::newRow("Canon CR3 without CMT2") << "c.cr3" << ExifTags{} << berlin << Stamp{};
    // A HEIC's EXIF item is found through its item list, whatever is wrong with the other items.
    QTest::newRow("HEIC") << "a.heic" << ExifTags{} << berlin << at("2023-07-01T15:30:12+09:00");
    QTest::newRow("HEIC with a damaged colour profile")
        << "damaged.heic" << ExifTags{} << berlin << at("2023-07-01T15:30:12+09:00");
    QTest::newRow("HEIC, EXIF item in idat")
        << "idat.heic" << ExifTags{} << berlin << at("2023-07-01T15:30:12+09:00");
    // A maker's own record (FLIR's) may keep an offset that exiv2 doesn't give: the EXIF date stays local.
    QTest::newRow("EXIF date beside a FLIR record")
        << "flir.jpg" << ExifTags{{"Exif.Photo.DateTimeOriginal", "2023:07:01 15:30:12"}} << berlin << july;
    // The camera's clock, the same whatever the computer's zone.
    QTest::newRow("Canon CRW") << "a.crw" << ExifTags{} << berlin << at("2004-08-20T17:39:26+02:00");
    // The file stores plain seconds that count the camera's wall clock. In both zones the result
    // reads 17:39:26, so the instants are two hours apart.
    QTest::newRow("Canon CRW, other zone") << "a.crw" << ExifTags{} << utc << at("2004-08-20T17:39:26Z");
}

void TestTake::photoOtherDates()
{
    QFETCH(QString, name);
    QFETCH(ExifTags, tags);
    QFETCH(QByteArray, zone);
    QFETCH(Stamp, write);

    if (!RecordingDateAvailable())
        QSKIP("built without exiv2 (KRONEL_WITH_EXIV2=OFF)");
    // A named object, so the zone stays in force until the test returns. A temporary would be gone
    // by the next statement, and the row would run in the old zone.
    const ZoneScope scope(zone);
    if (!scope.problem().isEmpty())
        QSKIP(qPrintable(scope.problem()));
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QByteArray path;
    if (name.endsWith(u".cr3")) {
        // A decoy date: the rows expect 1 July, or none, so 2 July in a result means that the
        // wrong block was read.
        const QByteArray ifd0 = TiffBytes({{0x010f, "Canon"}, {0x0132, "2023:07:02 10:00:00"}});
        TiffTags exif = {{0x9003, "2023:07:01 15:30:12"}, {0x9004, "2023:07:01 15:30:12"}};
        // The offsets are added for the variant "b" alone. Its row runs in UTC and expects +09:00,
        // so the offset can have come from nowhere but the file.
        if (name.startsWith(u'b'))
            exif += {{0x9011, "+09:00"}, {0x9012, "+09:00"}};
        // "c." is tested with its dot because "cut.cr3" begins with the same letter and must keep
        // its EXIF block. An empty array asks the fixture for a file without one.
        path = makeFile(
            dir.path(), name,
            Cr3Bytes(ifd0, name.startsWith(u"c.") ? QByteArray() : TiffBytes(exif), name.startsWith(u"cut")));
    } else if (name.endsWith(u".heic")) {
        const QByteArray tiff =
            TiffBytes({{0x010f, "Kronel"}}, {{0x9003, "2023:07:01 15:30:12"}, {0x9011, "+09:00"}});
        path = makeFile(dir.path(), name,
                        HeifBytes(tiff, name.startsWith(u"damaged"), name.startsWith(u"idat")));
    } else if (name.endsWith(u".crw")) {
        // The instant is written with Z, so its seconds are the wall-clock reading itself. The
        // fixture stores that number as it is, without any offset.
        path = makeFile(dir.path(), name, CrwBytes(quint32(at("2004-08-20T17:39:26Z").sec)));
    } else {
        QVERIFY2(WritePhoto(dir.path() + u'/' + name, tags), "photo fixture not written");
        path = NativePath(dir.path() + u'/' + name);
    }
    if (name.startsWith(u"flir")) {
        // FLIR's APP1 segment ("FLIR", then its FFF record with a zone of its own) right after the start.
        QFile file(PathText(path));
        // Read completely and closed before makeFile writes the same path again. The photo that
        // WritePhoto made is the base, so the EXIF date is a genuine one.
        QVERIFY(file.open(QIODevice::ReadOnly));
        QByteArray bytes = file.readAll();
        file.close();
        // The length 12 is given because the text contains zero bytes; without it the array would
        // end at the first one.
        const QByteArray record = QByteArray("FLIR\0\1\1\0FFF\0", 12) + QByteArray(100, '\x3c');
        // Position 2 is right behind the two bytes that start a JPEG. A segment's length counts
        // its own two bytes but not the marker: 12 + 100 + 2 = 114, stored with the high byte
        // first.
        bytes.insert(2, QByteArray::fromHex("ffe1") + char((record.size() + 2) >> 8) +
                            char((record.size() + 2) & 0xff) + record);
        path = makeFile(dir.path(), name, bytes);
    }
    QCOMPARE(takenRecordingDate(path), write);
}

void TestTake::xmpCompanion_data()
{
    // The content of the companion alone; there is no photo beside it in this test. The file is
    // given straight to the reader for XMP companions.
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<Stamp>("date"); // sec 0: none

    // Wraps properties, written as XML attributes, into a complete packet. The namespaces used by
    // the rows are declared here, so a row with another prefix needs its declaration added.
    auto packet = [](const QByteArray& properties) {
        return "<?xpacket begin=\"\xef\xbb\xbf\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
               "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
               "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
               "<rdf:Description rdf:about=\"\" xmlns:exif=\"http://ns.adobe.com/exif/1.0/\" "
               "xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\" "
               "xmlns:photoshop=\"http://ns.adobe.com/photoshop/1.0/\" " +
               properties + "/></rdf:RDF></x:xmpmeta>\n<?xpacket end=\"w\"?>";
    };
    QTest::newRow("DateTimeOriginal with offset")
        << packet("exif:DateTimeOriginal=\"2023-07-01T15:30:12+09:00\"") << at("2023-07-01T15:30:12+09:00");
    QTest::newRow("CreateDate, local time")
        << packet("xmp:CreateDate=\"2023-07-01T15:30:12\"") << at("2023-07-01T15:30:12+02:00");
    // The order in the text is the reverse of the rank. The original date is last and still wins,
    // as it does for XMP inside a photo.
    QTest::newRow("order of the dates")
        << packet("photoshop:DateCreated=\"2020-01-01\" xmp:CreateDate=\"2021-01-01T10:00:00\" "
                  "exif:DateTimeOriginal=\"2023-07-01T15:30:12+02:00\"")
        << at("2023-07-01T15:30:12+02:00");
    // A valid packet that has other things to say. That is no error of the file, but there is no
    // date in it.
    QTest::newRow("without dates") << packet("xmp:Rating=\"3\"") << Stamp{};
    // Cut to 300 bytes, so the elements are never closed. A parser error has to end as "not found"
    // and must not escape as an exception.
    QTest::newRow("damaged XML") << packet("xmp:CreateDate=\"2023-07-01T15:30:12").left(300) << Stamp{};
    // JSON under an XMP name. The timestamp inside must not be picked up, since the extension
    // decides which reader is used.
    QTest::newRow("no XMP") << QByteArray("{\"photoTakenTime\": {\"timestamp\": \"1688218212\"}}") << Stamp{};
}

void TestTake::xmpCompanion()
{
    QFETCH(QByteArray, content);
    QFETCH(Stamp, date);

    if (!RecordingDateAvailable())
        QSKIP("built without exiv2 (KRONEL_WITH_EXIV2=OFF)");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QByteArray path = makeFile(dir.path(), "a.jpg.xmp", content);
    QVERIFY(setStamps(path, OriginalAccess, OriginalWrite));
    RecordingDate read;
    // Called directly rather than through a run, so this shows what the reader itself does: it
    // restores or spares the access time without help from the run.
    const bool found = ReadXmpSidecarDate(path, read);
    QCOMPARE(accessOf(path), OriginalAccess);
    QCOMPARE(found, date.sec != 0);
    if (!found)
        return;
    // The reader gives a wall clock and perhaps an offset. Passing nullptr makes WallClockToStamp
    // use the local zone, which is how the row without an offset becomes +02:00.
    StampTime taken;
    QCOMPARE(WallClockToStamp(read.clock, read.hasOffset ? &read.offsetSeconds : nullptr, taken),
             StampError::None);
    QCOMPARE((Stamp{taken.seconds, taken.nanoseconds}), date);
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
    // Passed through AsKept, and the result is used both for setting and for comparing, so the two
    // sides agree on what the file system can hold.
    const Stamp refAccess = AsKept(at("2020-02-02T10:00:00+01:00", 111));
    // The largest nanosecond value there is. If something on the way rounded up, the second would
    // change and the comparison would show it.
    const Stamp refWrite = AsKept(at("2019-09-09T09:09:09+02:00", 999'999'999));
    QVERIFY(setStamps(reference, refAccess, refWrite));
    // Two entries, so it shows whether the reference is applied to each of them and not used up by
    // the first.
    const QList<QByteArray> paths{makeFile(dir.path(), "a.txt"), makeFile(dir.path(), "b.txt")};
    for (const QByteArray& p : paths)
        QVERIFY(setStamps(p, OriginalAccess, OriginalWrite));
    // Removed when everything else is in place: the request names a path that did exist, as when
    // the file disappears between choosing and running.
    if (vanished)
        QVERIFY(RemoveFile(reference));

    ChangeRequest request = takeRequest(TakeSource::ReferenceFile, true, true);
    request.reference = reference;
    const ChangeOutcome outcome = RunChange(paths, request);
    if (vanished) {
        // A missing reference fails each entry separately and doesn't end the run. The second
        // failure is looked at, because the first one alone wouldn't prove that.
        QCOMPARE(outcome.failed, 2);
        QCOMPARE(outcome.failures.value(1).reason, StampError::ReferenceNotFound);
        QCOMPARE(StampErrorText(StampError::ReferenceNotFound),
                 QStringLiteral("Referenzdatei nicht vorhanden"));
    } else {
        QCOMPARE(outcome.changed, 2);
    }
    // After a failure both stamps are still the originals. The vanished reference must not leave
    // an entry with one stamp changed and the other not.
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
    // The two folders are siblings. What lies in "outside" can be reached from "top" through the
    // links alone.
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
    // Relative targets are resolved from the folder the link stands in, so ../outside leads out of
    // "top".
    QVERIFY(MakeSymlink("../outside", t + "/link"));
    QVERIFY(MakeSymlink("../outside/o.txt", t + "/dateilink"));
    QVERIFY(MakeSymlink("nirgends", t + "/kaputt"));
    const QByteArray o = NativePath(outside);
    // Set last, because creating a file moves the last write time of its folder. These four are
    // the proof that nothing behind a link was touched.
    for (const QByteArray& p : {o, o + "/drin", outsideInner, outsideFile})
        QVERIFY(setStamps(p, OriginalAccess, OriginalWrite));

    int lastFound = 0;
    // The callback gets the number of entries found so far, and its answer says whether to go on.
    // The last number has to equal the size of the list, so none is skipped in the count.
    const FolderWalk walk = ExpandFolders({t}, [&lastFound](int found) {
        lastFound = found;
        return true;
    });
    // A folder comes before its content and a subfolder is finished before the walk leaves it.
    // None of the three links is in the list.
    const QList<QByteArray> expected{
        t, t + "/a.txt", t + "/sub", t + "/sub/b.txt", t + "/sub/tiefer", t + "/sub/tiefer/c.txt"};
    QCOMPARE(walk.paths, expected);
    // Of the three links just the one to a file is reported. The links to a folder and to nowhere
    // are left out without a failure.
    QCOMPARE(walk.failures.size(), 1);
    QCOMPARE(walk.failures.at(0).path, t + "/dateilink");
    QCOMPARE(walk.failures.at(0).reason, StampError::LinkNotFollowed);
    // FailureLine gets the listed folder and shortens the path to what lies below it. That is why
    // the line begins with the plain name.
    QCOMPARE(FailureLine(walk.failures.at(0), t), QStringLiteral("dateilink: Verknüpfung, nicht verfolgt"));
    QVERIFY(!walk.cancelled);
    QCOMPARE(lastFound, int(expected.size()));

    // Only mode and value are changed on the base request. The source in it doesn't count for the
    // Absolute mode.
    ChangeRequest request = takeRequest(TakeSource::LastWrite, true, false);
    request.mode = ChangeRequest::Absolute;
    request.value = christmasEve();
    const ChangeOutcome outcome = RunChange(walk.paths, request);
    // Folders are entries as well: the six are three folders and three files.
    QCOMPARE(outcome.changed, int(expected.size()));
    QCOMPARE(accessOf(t + "/sub/tiefer/c.txt"), ChristmasEve);
    // Nothing behind a link is changed: the folder, its content, the file.
    QCOMPARE(accessOf(o), OriginalAccess);
    QCOMPARE(accessOf(outsideInner), OriginalAccess);
    QCOMPARE(accessOf(outsideFile), OriginalAccess);

    // Stopping while the entries are counted ends the walk there.
    const FolderWalk stopped = ExpandFolders({t}, [](int found) { return found < 3; });
    // The callback refuses at the third entry. That entry is still in the list, so a cancelled
    // walk holds what was found up to then and is marked as incomplete.
    QVERIFY(stopped.cancelled);
    QCOMPARE(stopped.paths, expected.mid(0, 3));
}

// Root reads every folder, so the walk runs in a child as nobody over a tree that nobody owns.
void TestTake::unreadableSubfolder()
{
    // Skipped with the reason when the test can't act for another user, for instance when it
    // doesn't run as root.
    if (const QString problem = OtherUserProblem(); !problem.isEmpty())
        QSKIP(qPrintable(problem));
    const QString setpriv = tool("setpriv");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // QTemporaryDir makes its folder accessible to the owner alone. Without this the child
    // couldn't even reach "top", and the wrong folder would be reported.
    QVERIFY(SetPermissions(NativePath(dir.path()), 0755));
    const QString top = dir.path() + QStringLiteral("/top");
    QVERIFY(QDir().mkpath(top + QStringLiteral("/gesperrt")));
    QVERIFY(QDir().mkpath(top + QStringLiteral("/z")));
    const QByteArray t = NativePath(top);
    // The files are made while the list is built, so the tree is complete before the loop sets
    // stamps. A file added later would move its folder's last write.
    const QList<QByteArray> all{t,
                                makeFile(top, "a.txt"),
                                t + "/gesperrt",
                                makeFile(top + QStringLiteral("/gesperrt"), "innen.txt"),
                                t + "/z",
                                makeFile(top + QStringLiteral("/z"), "b.txt")};
    for (const QByteArray& p : all) {
        // Only the owner may set a file's times to chosen values, so the child has to own what it
        // changes. The owner is given first and the stamps after it.
        QVERIFY(ChangeOwner(p, 65534));
        QVERIFY(setStamps(p, OriginalAccess, OriginalWrite));
    }
    // Locked last. Without read permission the content can't be listed, but the owner can still
    // set the folder's own stamps, for which the way leads through "top".
    QVERIFY(SetPermissions(t + "/gesperrt", 0));

    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Tells main to act as the child. The same program is started, so the child uses the very code
    // under test.
    env.insert("KRONEL_TST_TAKE_CHILD", "1");
    child.setProcessEnvironment(env);
    // Groups are cleared too; rights left over from root's groups could let the child read what it
    // shouldn't. One argument follows the program's path, which gives the argc of 2 that main
    // looks for.
    child.start(setpriv, {"--reuid=65534", "--regid=65534", "--clear-groups",
                          QCoreApplication::applicationFilePath(), top});
    // A child that hangs fails the test after a minute instead of blocking the whole run.
    QVERIFY(child.waitForFinished(60'000));
    QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0,
             child.readAllStandardError().constData());
    // The locked folder is reported by its path below the listed folder; everything else is done,
    // the locked folder's own stamps too.
    const QByteArray report = child.readAllStandardOutput();
    // The five are "top", a.txt, "gesperrt", "z" and b.txt. innen.txt was never listed, so it is
    // neither changed nor counted as failed; the one failure is the listing of its folder.
    QCOMPARE(report, QByteArray("changed 5\nfailed 1\ngesperrt: Ordnerinhalt nicht lesbar\n"));
    for (const QByteArray& p : all)
        QCOMPARE(writeOf(p), p.endsWith("innen.txt") ? OriginalWrite : ChristmasEve);
}

// Listing a folder leaves its last access time as it was, also where the file system moves it in
// spite of O_NOATIME (ntfs-3g).
void TestTake::walkKeepsFolderAccess_data()
{
    QTest::addColumn<QString>("fileSystem"); // empty: the temporary folder's own

    QTest::newRow("temporary folder") << QString();
    QTest::newRow("ntfs-3g") << QStringLiteral("ntfs");
}

void TestTake::walkKeepsFolderAccess()
{
    // The empty string stands for the temporary folder; any other value is the file system to be
    // mounted from an image.
    QFETCH(QString, fileSystem);
    QTemporaryDir dir;
    MountedImage image;
    QString root = dir.path();
    if (!fileSystem.isEmpty()) {
        QString reason;
        // Mounting needs things a machine may lack. The reason goes into the skip message, so a
        // row that didn't run can be told from one that passed.
        if (!image.Mount(fileSystem, reason))
            QSKIP(qPrintable("no " + fileSystem + " image: " + reason));
        root = image.Path();
    }
    const QString top = root + QStringLiteral("/top");
    QVERIFY(QDir().mkpath(top + QStringLiteral("/unten")));
    makeFile(top + QStringLiteral("/unten"), "a.txt");
    // The folders are stamped after the file is in place, since creating it moves the write time
    // of "unten".
    const QByteArray t = NativePath(top);
    // Long ago: relatime moves it at the first read.
    for (const QByteArray& p : {t, t + "/unten"})
        QVERIFY(setStamps(p, OriginalAccess, OriginalWrite));
    // Read back from the disk and not taken from the constants: a file system with coarser stamps
    // keeps a rounded value, and the walk has to preserve that one.
    const Stamp access = accessOf(t), write = writeOf(t);

    const FolderWalk walk = ExpandFolders({t});
    // FolderPrefix adds the separator as the walk writes it, so the expected paths match on each
    // platform without being rewritten.
    const QByteArray unten = FolderPrefix(t) + "unten";
    QCOMPARE(walk.paths, (QList<QByteArray>{t, unten, FolderPrefix(unten) + "a.txt"}));
    for (const QByteArray& p : {t, unten}) {
        QCOMPARE(accessOf(p), access);
        QCOMPARE(writeOf(p), write);
    }
}

namespace {

// The seconds go into the JSON as they are, so the caller decides on the type: with quotes inside
// it is a string, without them a number. The "formatted" text has a date in each case, which shows
// that a bad timestamp isn't replaced by it.
QByteArray takenJson(const char* seconds, const char* title = nullptr)
{
    QByteArray json = "{";
    if (title)
        json += "\"title\": \"" + QByteArray(title) + "\", ";
    return json + "\"photoTakenTime\": {\"timestamp\": " + seconds + ", \"formatted\": \"13.09.2020\"}}";
}

// The properties are XML attributes of the one description element. Just the exif and xmp prefixes
// are declared here.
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
    // Ends in '/': a folder of that name; in '@': a link to itself. "NAME|OTHER": OTHER is made
    // beside it too.
    QTest::addColumn<QString>("companion");
    // Empty for rows without a companion and for those whose companion is a folder or a link,
    // where there is nothing to write.
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<StampError>("error");
    QTest::addColumn<Stamp>("write"); // the entry's last write afterwards

    // The common, intact content. Rows that use it test the finding of the file by its name and
    // nothing about the JSON.
    const QByteArray taken = takenJson("\"1600000000\"");
    const StampError none = StampError::None;
    const Stamp kept = OriginalWrite;
    // A name of 50 characters: the export cuts its companion's name to 46 and ".json".
    const QString longName = QStringLiteral("Screenshot_20200913-142640_Sehr langer Name.jpg");
    // Guards the fixture: with 46 characters or fewer nothing would be cut, and the rows would
    // test the plain name without anybody noticing.
    QVERIFY(longName.size() > 46);

    QTest::newRow("NAME.json") << "IMG_0001.jpg"
                               << "IMG_0001.jpg.json" << taken << none << Taken;
    QTest::newRow("NAME.supplemental-metadata.json")
        << "IMG_0001.jpg"
        << "IMG_0001.jpg.supplemental-metadata.json" << taken << none << Taken;
    // The export shortens "supplemental-metadata" as far as the name's length demands. Any
    // beginning of the word has to be recognised, down to the single "s" two rows below.
    QTest::newRow("cut: supplemental-metad")
        << "IMG_0001.jpg"
        << "IMG_0001.jpg.supplemental-metad.json" << taken << none << Taken;
    QTest::newRow("cut: suppl") << "IMG_0001.jpg"
                                << "IMG_0001.jpg.suppl.json" << taken << none << Taken;
    QTest::newRow("cut: s") << "IMG_0001.jpg"
                            << "IMG_0001.jpg.s.json" << taken << none << Taken;
    // Here even the entry's name is cut, so the companion's name no longer identifies it. The
    // title inside has to give the full name before the date is used.
    QTest::newRow("cut into the name, title names the entry")
        << longName << longName.left(46) + QStringLiteral(".json")
        << takenJson("\"1600000000\"", "Screenshot_20200913-142640_Sehr langer Name.jpg") << none << Taken;
    // Both names share their first 46 characters, so this companion would be named the same. The
    // title says .jpeg while the entry is .jpg, and that is enough to refuse it.
    QTest::newRow("cut into the name, title names another file")
        << longName << longName.left(46) + QStringLiteral(".json")
        << takenJson("\"1600000000\"", "Screenshot_20200913-142640_Sehr langer Name.jpeg")
        << StampError::NoSidecar << kept;
    // Cut at 46 UTF-16 units, not bytes: the umlauts take two bytes each.
    const QString umlauts = QStringLiteral("Übersicht über die Größe der Äpfel im Jahr 2020.jpg");
    // The second condition makes sure that cutting by bytes and by UTF-16 units gives different
    // names. Otherwise the row would pass with either method.
    QVERIFY(umlauts.size() > 46 && umlauts.toUtf8().left(46) != umlauts.left(46).toUtf8());
    QTest::newRow("cut into the name by UTF-16 units: umlauts")
        << umlauts << umlauts.left(46) + QStringLiteral(".json")
        << takenJson("\"1600000000\"", umlauts.toUtf8().constData()) << none << Taken;
    // Each emoji is two UTF-16 units and four bytes in UTF-8, but one character. Counting
    // characters or bytes would put the cut in another place than the export does.
    const QString emoji = QStringLiteral("Geburtstag 🎂🎈 mit der ganzen Familie und Freunden.jpg");
    QVERIFY(emoji.size() > 46);
    QTest::newRow("cut into the name by UTF-16 units: emoji")
        << emoji << emoji.left(46) + QStringLiteral(".json")
        << takenJson("\"1600000000\"", emoji.toUtf8().constData()) << none << Taken;
    // 45 characters and the dot: "supplemental-metadata" cut off entirely.
    const QString name45 = QStringLiteral("Screenshot_20200913-142640_Fünfundvierzig.jpg");
    // The length is what makes the row: 45 and the dot are 46, so no letter of the added word is
    // left, and ".json" follows the dot directly.
    QCOMPARE(name45.size(), 45);
    QTest::newRow("NAME..json") << name45 << name45 + QStringLiteral("..json") << taken << none << Taken;
    // An edited copy has no companion of its own. The ending is taken off and the original's name
    // is tried with its extension.
    QTest::newRow("edited copy: -edited") << "IMG_1234-edited.jpg"
                                          << "IMG_1234.jpg.json" << taken << none << Taken;
    // The ending is translated with the language of the account. The words are UTF-8 in the
    // source, hence fromUtf8; read as Latin-1 the é would become two characters.
    for (const char* word : {"bearbeitet", "modifié", "editado", "modificato", "bewerkt", "edytowane"})
        QTest::addRow("edited copy: -%s", word)
            << QStringLiteral("IMG_1234-%1.jpg").arg(QString::fromUtf8(word))
            << "IMG_1234.jpg.supplemental-metadata.json" << taken << none << Taken;
    QTest::newRow("companion without the media extension") << "IMG_1234.jpg"
                                                           << "IMG_1234.json" << taken << none << Taken;
    // The other file with that base name is the original the copy was made from. It doesn't make
    // the companion ambiguous, unlike the .mp4 two rows below.
    QTest::newRow("without the media extension, for the original of an edited copy")
        << "IMG_1234-edited.jpg"
        << "IMG_1234.json|IMG_1234.jpg" << taken << none << Taken;
    // With the extension dropped, the entry's own name would be the companion's name. An entry
    // must not take its date from itself.
    QTest::newRow("a companion is no companion of its own")
        << "IMG_1234.json" << QString() << QByteArray() << StampError::NoSidecar << kept;
    // The .json could belong to the picture or to the video. As that can't be told from the name,
    // neither gets the date.
    QTest::newRow("without the media extension, another file has that name")
        << "IMG_1234.jpg"
        << "IMG_1234.json|IMG_1234.mp4" << taken << StampError::NoSidecar << kept;
    // The number moves: it stands before the extension in the copy's name but behind the complete
    // name in the companion's. With the longer form in the next row it stands behind the added
    // word.
    QTest::newRow("numbered copy: IMG(1).jpg, IMG.jpg(1).json")
        << "IMG(1).jpg"
        << "IMG.jpg(1).json" << taken << none << Taken;
    QTest::newRow("numbered copy: supplemental-metadata(2)")
        << "IMG(2).jpg"
        << "IMG.jpg.supplemental-metadata(2).json" << taken << none << Taken;
    QTest::newRow("timestamp as a number") << "IMG_0001.jpg"
                                           << "IMG_0001.jpg.json" << takenJson("1600000000") << none << Taken;
    // The two words part after "supplementa". This one isn't a beginning of
    // "supplemental-metadata", so it isn't a cut form of it.
    QTest::newRow("another word than supplemental-metadata")
        << "IMG_0001.jpg"
        << "IMG_0001.jpg.supplementary.json" << taken << StampError::NoSidecar << kept;
    // A companion in the same folder isn't enough; the name has to fit. Without this row a search
    // that takes any .json would pass.
    QTest::newRow("another file's companion")
        << "IMG_0001.jpg"
        << "IMG_0002.jpg.json" << taken << StampError::NoSidecar << kept;
    // The date's digits are partly there, but the text ends within them. A half number must not be
    // used, and the reason says that the file is damaged, not that it is missing.
    QTest::newRow("damaged JSON") << "IMG_0001.jpg"
                                  << "IMG_0001.jpg.json"
                                  << QByteArray("{\"photoTakenTime\": {\"timestamp\": \"16000")
                                  << StampError::SidecarDamaged << kept;
    // An empty file is no valid JSON, so it counts as damaged. That is different from a valid one
    // that has no date.
    QTest::newRow("empty JSON file") << "IMG_0001.jpg"
                                     << "IMG_0001.jpg.json" << QByteArray() << StampError::SidecarDamaged
                                     << kept;
    // creationTime has a timestamp in the same form, but it isn't when the photo was taken. It
    // doesn't serve as a replacement.
    QTest::newRow("JSON without photoTakenTime")
        << "IMG_0001.jpg"
        << "IMG_0001.jpg.json"
        << QByteArray("{\"title\": \"IMG_0001.jpg\", \"creationTime\": {\"timestamp\": \"1600000000\"}}")
        << StampError::SidecarNoDate << kept;
    QTest::newRow("timestamp no number")
        << "IMG_0001.jpg"
        << "IMG_0001.jpg.json" << takenJson("\"gestern\"") << StampError::SidecarNoDate << kept;
    // Far beyond what a 64-bit number holds: no date, and no conversion that overflows.
    QTest::newRow("timestamp 1e300") << "IMG_0001.jpg"
                                     << "IMG_0001.jpg.json" << takenJson("1e300") << StampError::SidecarNoDate
                                     << kept;
    // One more than the largest signed 64-bit number, so the narrowest case of a value that
    // doesn't fit. As a double it is exact, and a comparison with a rounded limit could let it
    // through.
    QTest::newRow("timestamp 2^63") << "IMG_0001.jpg"
                                    << "IMG_0001.jpg.json" << takenJson("9223372036854775808")
                                    << StampError::SidecarNoDate << kept;
    // A date at its start, and more than 16 MB behind it: not read at all.
    QTest::newRow("companion larger than 16 MB")
        << "IMG_0001.jpg"
        << "IMG_0001.jpg.json" << taken + QByteArray(16 * 1024 * 1024, ' ') << StampError::SidecarTooLarge
        << kept;
    // The name exists but opening it fails, because the link leads back to itself. The reason is
    // "unreadable" and not "none", so the user learns that there is something to look at.
    QTest::newRow("a companion that is a link to itself")
        << "IMG_0001.jpg"
        << "IMG_0001.jpg.json@" << QByteArray() << StampError::SidecarUnreadable << kept;
    // The name fits, but it is a folder. This has its own reason as well and isn't tried as a
    // file.
    QTest::newRow("a folder named like the companion")
        << "IMG_0001.jpg"
        << "IMG_0001.jpg.json/" << QByteArray() << StampError::SidecarNotFile << kept;
    // 04.03.2022 05:06:07 at +01:00.
    const Stamp xmpDate{1646366767, 0};
    QTest::newRow("XMP: NAME.EXT.xmp")
        << "IMG_0001.jpg"
        << "IMG_0001.jpg.xmp" << xmpPacket("exif:DateTimeOriginal=\"2022-03-04T05:06:07+01:00\"") << none
        << xmpDate;
    // XMP companions come in two forms of name: behind the full name, or in place of the extension
    // as here.
    QTest::newRow("XMP: NAME.xmp") << "IMG_0001.jpg"
                                   << "IMG_0001.xmp"
                                   << xmpPacket("xmp:CreateDate=\"2022-03-04T05:06:07+01:00\"") << none
                                   << xmpDate;
    // As darktable writes it: EXIF's colons in the date, no offset (local time, Europe/Berlin).
    QTest::newRow("XMP: date with colons")
        << "IMG_0001.jpg"
        << "IMG_0001.jpg.xmp" << xmpPacket("exif:DateTimeOriginal=\"2022:03:04 05:06:07\"") << none
        << xmpDate;
    // The same distinction as for JSON: this packet is intact and just has no date, while the next
    // row's breaks off.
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
    // Filled only when the companion is a regular file. It stays empty for a folder, a link or
    // none, and the stamp checks at the end are then left out.
    QByteArray companionPath;
    if (companion.endsWith(u'/')) {
        QVERIFY(QDir(dir.path()).mkdir(companion.chopped(1)));
    } else if (companion.endsWith(u'@')) {
        const QByteArray link = NativePath(dir.path() + u'/' + companion.chopped(1));
        if (const QString problem = SymlinkProblem(NativePath(dir.path())); !problem.isEmpty())
            QSKIP(qPrintable(problem));
        // The link has its own path as its target. Resolving it never arrives anywhere, so the
        // system refuses to open it, even for root.
        QVERIFY(MakeSymlink(link, link));
    } else if (!companion.isEmpty()) {
        // The part behind the bar is made first, and then the name is cut at the bar. What is left
        // is the companion itself.
        if (const qsizetype bar = companion.indexOf(u'|'); bar >= 0) {
            makeFile(dir.path(), companion.mid(bar + 1), content);
            companion.truncate(bar);
        }
        companionPath = makeFile(dir.path(), companion, content);
        // Read long after its last write: where reading moved the access time, it would show.
        QVERIFY(setStamps(companionPath, OriginalWrite, OriginalAccess));
    }

    // Run as a whole, because finding the companion, reading it and writing the entry all have to
    // work together.
    const ChangeOutcome outcome = RunChange({path}, takeRequest(TakeSource::Sidecar, false, true));
    QCOMPARE(outcome.failed, error == StampError::None ? 0 : 1);
    if (error != StampError::None)
        QCOMPARE(outcome.failures.value(0).reason, error);
    QCOMPARE(writeOf(path), write);
    QCOMPARE(accessOf(path), OriginalAccess);
    if (!companionPath.isEmpty()) {
        // The two constants are swapped here on purpose, as they were when the stamps were set:
        // the companion's access time is the older one. It must still be so after it was read.
        QCOMPARE(accessOf(companionPath), OriginalWrite);
        QCOMPARE(writeOf(companionPath), OriginalAccess);
    }
}

// Several sources, tried in order: the first with a value gives it, one that has none passes on, one
// that can't be read stops the entry.
void TestTake::chain_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QByteArray>("companion"); // content of ENTRY.json; empty: none; "@": a link to itself
    QTest::addColumn<QList<TakeSource>>("sources");
    QTest::addColumn<StampError>("error");
    // The source that supplied the value. It is compared in successful rows only; in the others
    // the column just fills the table.
    QTest::addColumn<TakeSource>("gave");
    QTest::addColumn<Stamp>("write");

    using T = TakeSource;
    const QByteArray taken = takenJson("\"1600000000\"");
    // A name with a full date and time, so the name source can give a value wherever it is asked.
    const QString named = QStringLiteral("IMG_20230701_153012.jpg");
    const Stamp nameDate = at("2023-07-01T15:30:12+02:00");
    const StampError none = StampError::None;

    // No companion is made for this row. For a single source that is the failure NoSidecar, but
    // here it just leads to the next one.
    QTest::newRow("first has no value, second has")
        << named << QByteArray() << QList<T>{T::Sidecar, T::NameDate} << none << T::NameDate << nameDate;
    QTest::newRow("both have one: the first wins, name first")
        << named << taken << QList<T>{T::NameDate, T::Sidecar} << none << T::NameDate << nameDate;
    // The same file, companion and sources as in the row above with the order turned round, and
    // the other date wins. The order in the request decides, not a fixed rank.
    QTest::newRow("both have one: the first wins, companion first")
        << named << taken << QList<T>{T::Sidecar, T::NameDate} << none << T::Sidecar << Taken;
    // The companion is there and valid but has no date. That counts as having no value, so the
    // name is asked next.
    QTest::newRow("a companion without a date passes on")
        << named << QByteArray("{}") << QList<T>{T::Sidecar, T::NameDate} << none << T::NameDate << nameDate;
    // The last source is a stamp of the entry itself, which is there in any case. Put at the end
    // it catches what the others couldn't date.
    QTest::newRow("another stamp as the last resort")
        << "ohne.txt" << QByteArray() << QList<T>{T::NameDate, T::Sidecar, T::LastAccess} << none
        << T::LastAccess << OriginalAccess;
    // The name has a date, but it isn't used. A companion that exists and can't be read may hold a
    // better one, so the entry fails and the user can decide.
    QTest::newRow("a damaged companion stops the chain")
        << named << QByteArray("{kaputt") << QList<T>{T::Sidecar, T::NameDate} << StampError::SidecarDamaged
        << T::Sidecar << OriginalWrite;
    QTest::newRow("a companion that is a link to itself stops the chain")
        << named << QByteArray("@") << QList<T>{T::Sidecar, T::NameDate} << StampError::SidecarUnreadable
        << T::Sidecar << OriginalWrite;
    // With several sources the reason is a general one. A single source would give its own, such
    // as NoNameDate.
    QTest::newRow("no source has a value") << "ohne.txt" << QByteArray() << QList<T>{T::NameDate, T::Sidecar}
                                           << StampError::NoSourceValue << T::NameDate << OriginalWrite;
    // Having no entry of that name in the source folder counts as having no value, like a missing
    // companion.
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
    // An empty folder for SameNameInFolder, so that source never finds a counterpart. The other
    // sources don't look at it.
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("leer")));
    const QByteArray path = makeFile(dir.path(), entry);
    QVERIFY(setStamps(path, OriginalAccess, OriginalWrite));
    if (companion == "@") {
        const QByteArray link = NativePath(dir.path() + u'/' + entry + QStringLiteral(".json"));
        if (const QString problem = SymlinkProblem(NativePath(dir.path())); !problem.isEmpty())
            QSKIP(qPrintable(problem));
        QVERIFY(MakeSymlink(link, link));
    } else if (!companion.isEmpty()) {
        makeFile(dir.path(), entry + QStringLiteral(".json"), companion);
    }

    // The request keeps the first source apart from the rest, so the list is split: the head goes
    // into source and the tail into fallbacks, in the same order.
    ChangeRequest request = takeRequest(sources.first(), false, true);
    request.fallbacks = sources.mid(1);
    request.sourceFolder = NativePath(dir.path() + QStringLiteral("/leer"));

    // Plan, preview and run are asked in turn with the same request. They have to agree, because
    // what the preview shows is what the user expects to be written.
    ChangePlan plan;
    QCOMPARE(PlanChange(path, request, plan), error);
    if (error == StampError::None)
        QCOMPARE(plan.source, gave);
    StampTime preview;
    // Starts with a source that no row uses. If the preview didn't fill it in, the comparison
    // would fail.
    TakeSource previewGave = TakeSource::Creation;
    QCOMPARE(PreviewTakeValue(path, request, preview, &previewGave), error);
    if (error == StampError::None) {
        QCOMPARE(previewGave, gave);
        QCOMPARE((Stamp{preview.seconds, preview.nanoseconds}), write);
    }
    const ChangeOutcome outcome = RunChange({path}, request);
    QCOMPARE(outcome.failed, error == StampError::None ? 0 : 1);
    // The run comes last, so plan and preview both saw the original stamps. In failing rows the
    // original write is expected here.
    QCOMPARE(writeOf(path), write);
}

// Each entry takes the stamps of its counterpart: by its own name, or below a named folder at the
// same place below ORDNER/<that folder's name>.
void TestTake::counterparts_data()
{
    // The entries the user named. They decide where the path below the source folder begins, so
    // the same file can have different counterparts.
    QTest::addColumn<QStringList>("named"); // below copy/
    QTest::addColumn<bool>("recursive");
    QTest::addColumn<QString>("entry");       // below copy/
    QTest::addColumn<QString>("counterpart"); // below orig/; empty: none, the entry fails

    // A file named directly is looked up by its bare name at the top of the source folder. Its
    // folders tree/sub play no part.
    QTest::newRow("a file by its name") << QStringList{"tree/sub/b.txt"} << false << "tree/sub/b.txt"
                                        << "b.txt";
    // The named folder's own name is kept in the path, so the counterpart is orig/tree/sub/b.txt
    // and not orig/sub/b.txt.
    QTest::newRow("below a named folder") << QStringList{"tree"} << true << "tree/sub/b.txt"
                                          << "tree/sub/b.txt";
    QTest::newRow("the named folder itself") << QStringList{"tree"} << true << "tree"
                                             << "tree";
    QTest::newRow("a named folder's subfolder") << QStringList{"tree"} << true << "tree/sub"
                                                << "tree/sub";
    // Without care for the separator at the end the last part of the name would be empty, and the
    // lookup would go one level wrong.
    QTest::newRow("named with a trailing separator") << QStringList{"tree/"} << true << "tree/sub/b.txt"
                                                     << "tree/sub/b.txt";
    // Both named folders contain the entry. The inner one counts, which makes the path sub/b.txt,
    // although orig/tree/sub/b.txt exists too and has other stamps.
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
    // orig has "sub" twice, at the top and below "tree". The rows can then tell a path that starts
    // at the wrong level from the right one.
    for (const QString& folder : {copy + QStringLiteral("/tree/sub"), orig + QStringLiteral("/tree/sub"),
                                  orig + QStringLiteral("/sub")})
        QVERIFY(QDir().mkpath(folder));
    makeFile(copy + QStringLiteral("/tree/sub"), "b.txt");
    makeFile(copy + QStringLiteral("/tree/sub"), "nur-hier.txt");
    // Every candidate a stamp of its own, to the nanosecond: the one taken shows which was found.
    int n = 0;
    // Files come before folders in this list, since making a file moves the last write of its
    // folder. By the time a folder is stamped nothing more is added to it.
    for (const QString& p :
         {QStringLiteral("tree/sub/b.txt"), QStringLiteral("b.txt"), QStringLiteral("sub/b.txt"),
          QStringLiteral("tree"), QStringLiteral("tree/sub"), QStringLiteral("sub")}) {
        const QByteArray native = NativePath(orig + u'/' + p);
        // True for b.txt alone, which goes directly into orig. The other names are folders that
        // exist already, or files below one, made in the next branch.
        if (!p.contains(u'/') && p != QStringLiteral("tree") && p != QStringLiteral("sub"))
            makeFile(orig, p);
        else if (p.endsWith(QStringLiteral(".txt")))
            makeFile(orig + u'/' + p.section(u'/', 0, -2), p.section(u'/', -1));
        ++n;
        // The number makes each pair unique. The first path gets access 1,500,086,400 s with 101
        // ns and write 1,400,086,400 s with 201 ns, and each further one lies a day and a
        // nanosecond later.
        QVERIFY(setStamps(native, AsKept({1500000000 + n * 86400, 100 + n}),
                          AsKept({1400000000 + n * 86400, 200 + n})));
    }
    for (const QString& p : {QStringLiteral("tree"), QStringLiteral("tree/sub"),
                             QStringLiteral("tree/sub/b.txt"), QStringLiteral("tree/sub/nur-hier.txt")})
        QVERIFY(setStamps(NativePath(copy + u'/' + p), OriginalAccess, OriginalWrite));

    ChangeRequest request = takeRequest(TakeSource::SameNameInFolder, true, true);
    request.sourceFolder = NativePath(orig);
    // Taken over as written, with a trailing '/' where the row has one. That is the form the row
    // about the separator is meant to test.
    for (const QString& p : named)
        request.namedPaths.append(NativePath(copy + u'/' + p));
    QList<QByteArray> paths{NativePath(copy + u'/' + entry)};
    if (recursive) {
        QList<QByteArray> roots;
        for (const QString& p : named)
            roots.append(NativePath(copy + u'/' + p));
        // The walk spells its paths the platform's way ("\\" on Windows), the named ones have '/'.
        paths = ExpandFolders(roots).paths;
        // Makes sure the walk really listed the entry. If it were missing, no failure would be
        // found for it later, and a row could be misread.
        QVERIFY(std::any_of(paths.cbegin(), paths.cend(), [&](const QByteArray& p) {
            return OneSpelling(p) == NativePath(copy + u'/' + entry);
        }));
    }
    // Read before the run and from the disk, so the values are the ones the file system kept. Rows
    // without a counterpart leave it empty and return before it is used.
    DiskStamps before;
    if (!counterpart.isEmpty())
        QVERIFY(ReadDiskStamps(NativePath(orig + u'/' + counterpart), before));

    const ChangeOutcome outcome = RunChange(paths, request);
    const QByteArray path = NativePath(copy + u'/' + entry);
    // The failures are searched for this entry instead of being counted. A run over the whole tree
    // also meets nur-hier.txt, which has no counterpart and fails in each such row.
    const auto failure =
        std::find_if(outcome.failures.cbegin(), outcome.failures.cend(),
                     [&path](const ChangeFailure& f) { return OneSpelling(f.path) == path; });
    if (counterpart.isEmpty()) {
        QVERIFY(failure != outcome.failures.cend());
        QCOMPARE(failure->reason, StampError::NoCounterpart);
        QCOMPARE(StampErrorText(failure->reason), QStringLiteral("kein gleichnamiger Eintrag im Ordner"));
        // An entry without a counterpart keeps both of its stamps; it doesn't inherit those of the
        // folder that was searched.
        QCOMPARE(writeOf(path), OriginalWrite);
        QCOMPARE(accessOf(path), OriginalAccess);
        return;
    }
    QVERIFY(failure == outcome.failures.cend());
    QCOMPARE(writeOf(path), before.write);
    QCOMPARE(accessOf(path), before.access);
    // Reading the counterpart moved none of its stamps. Not a folder's last access under Wine: looking
    // for a name that isn't there (nur-hier.txt) lists the folder on the host to match its case.
    QCOMPARE(writeOf(NativePath(orig + u'/' + counterpart)), before.write);
    if (!IsWindows() || !QFileInfo(orig + u'/' + counterpart).isDir())
        QCOMPARE(accessOf(NativePath(orig + u'/' + counterpart)), before.access);
}

// Child as nobody: walks the folder, sets 24.12.2023 18:30 as last write, and reports.
static int runChild(const char* folder)
{
    // The folder comes as an argument in the platform's own bytes and goes to the walk unchanged.
    // The reported paths are shortened by it.
    const QByteArray top(folder);
    const FolderWalk walk = ExpandFolders({top});
    ChangeRequest request;
    request.mode = ChangeRequest::Absolute;
    request.value = christmasEve();
    // Creation and access are switched off explicitly, because this request isn't built by
    // takeRequest. The parent compares last write times only.
    request.creation = false;
    request.lastAccess = false;
    request.lastWrite = true;
    const ChangeOutcome outcome = RunChange(walk.paths, request);
    // The walk's failures are added to the run's, so the locked folder counts although it was
    // changed itself. The parent compares this text byte for byte, so any change here has to be
    // made there too.
    std::printf("changed %d\nfailed %d\n", outcome.changed, outcome.failed + int(walk.failures.size()));
    for (const ChangeFailure& f : walk.failures + outcome.failures)
        std::printf("%s\n", FailureLine(f, top).toUtf8().constData());
    // Entries that fail don't change the exit code. They are in the text, and a code other than 0
    // means that the child itself broke down.
    return 0;
}

int main(int argc, char** argv)
{
    // Checked before QTest gets the arguments: otherwise the folder would be taken for the name of
    // a test, and QTest's own output would mix with the report. The argument count keeps a plain
    // start with the variable set from ending up here.
    if (qEnvironmentVariableIsSet("KRONEL_TST_TAKE_CHILD") && argc == 2)
        return runChild(argv[1]);
    QCoreApplication app(argc, argv);
    TestTake test;
    // qExec returns the number of failed tests, which becomes the exit code, so 0 stands for a run
    // without failures.
    return QTest::qExec(&test, argc, argv);
}

#include "tst_take.moc"
