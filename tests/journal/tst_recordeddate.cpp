// The recording date inside photos and movies: changed in place by a run, journaled ahead, and given
// back byte for byte by the undo.
#include "../StampFixture.h"
#include "../filetime/PhotoFixture.h"
#include "filetime/ChangeRun.h"
#include "filetime/DateTime.h"
#include "filetime/RecordingDate.h"
#include "journal/History.h"
#include "journal/JournalWriter.h"
#include "journal/Undo.h"

#include <QCryptographicHash>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QtEndian>
#include <cstdio>

using namespace Kronel;

// The tables below carry the expected refusal reason as a column, and QTest passes column values
// through the meta-type system, so the enum has to be registered. The macro must stand at global
// scope, hence the fully qualified name.
Q_DECLARE_METATYPE(Kronel::StampError)

namespace {

// Wall-clock time without any zone. The offset for the day is worked out later: 24.12.2024 18:30
// counts as +01:00 in Berlin, so a movie header gets 17:30 UTC.
TDateTime localValue(int y, int mo, int d, int h, int mi, int s)
{
    return CombineDateTime(DateFromParts(y, mo, d), TimeFromParts(h, mi, s, 0));
}

// 1904 to 1970 in seconds: movie headers count from 1904.
constexpr quint32 MovieEpoch = 2'082'844'800;
// 04.07.2023 15:30:12 in Berlin (summer, +02:00).
constexpr quint32 JulyUtc = 1'688'477'412;

// Movie headers store their times big-endian, so the expected patterns are built in that order
// whatever the machine's own byte order. JulyUtc plus MovieEpoch is 3,771,322,212, which still
// fits unsigned 32 bits but would overflow a signed value.
QByteArray be32(quint32 v)
{
    QByteArray b(4, '\0');
    qToBigEndian(v, b.data());
    return b;
}

// A file that can't be opened reads as empty. Since the callers compare with non-empty originals,
// that shows up as a mismatch and not as a pass.
QByteArray readAll(const QByteArray& path)
{
    QFile f(QFile::decodeName(path));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Replaces the whole content, and a short write counts as failure. Writing moves the file's times,
// so the tests call setStamps after this and not before.
bool writeAll(const QByteArray& path, const QByteArray& bytes)
{
    QFile f(QFile::decodeName(path));
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Three dates, two offsets and one sub-second value. The jpeg rows rely on these numbers: they
// expect three changed dates and two offsets.
const ExifTags JulyExif = {{"Exif.Photo.DateTimeOriginal", "2023:07:04 15:30:12"},
                           {"Exif.Photo.DateTimeDigitized", "2023:07:04 15:30:12"},
                           {"Exif.Image.DateTime", "2023:07:04 15:30:12"},
                           {"Exif.Photo.OffsetTimeOriginal", "+02:00"},
                           {"Exif.Photo.OffsetTime", "+02:00"},
                           {"Exif.Photo.SubSecTimeOriginal", "25"}};

// The file of one kind: "jpeg" (EXIF with offsets and sub-seconds), "jpeg-plain" (EXIF without
// offset), "jpeg-xmp" (EXIF and XMP), "tiff", "mp4" (headers of movie and track, Apple's key), "mov"
// (64-bit movie header, no key), "no-date", "png", "text". Empty where this build can't make it.
QByteArray makeFile(const QString& kind, const QString& dir)
{
    // Kinds that go through WritePhoto are written to a scratch file and read back. When
    // WritePhoto fails, its condition is false, the later kinds don't match either, and the
    // function ends with an empty array, which the tests turn into a skip.
    const QString jpg = dir + QStringLiteral("/made.jpg");
    QByteArray bytes;
    if (kind == QLatin1String("jpeg") && WritePhoto(jpg, JulyExif))
        return readAll(QFile::encodeName(jpg));
    if (kind == QLatin1String("jpeg-plain") &&
        WritePhoto(jpg, {{"Exif.Photo.DateTimeOriginal", "2023:07:04 15:30:12"}}))
        return readAll(QFile::encodeName(jpg));
    if (kind == QLatin1String("jpeg-xmp") &&
        WritePhoto(jpg, {{"Exif.Photo.DateTimeOriginal", "2023:07:04 15:30:12"},
                         {"Xmp.xmp.CreateDate", "2023-07-04T15:30:12.25+02:00"},
                         {"Xmp.photoshop.DateCreated", "2023-07-04T15:30:12+02:00"}}))
        return readAll(QFile::encodeName(jpg));
    // The same with Adobe's older prefix for the XMP namespace, as Photoshop CS3 wrote it.
    if (kind == QLatin1String("jpeg-xap")) {
        // Old and new prefix are both three letters, so the swap keeps every length and offset
        // inside the JPEG valid. The namespace declaration changes together with the property, and
        // the final check returns empty if the XMP was not serialized in the expected form.
        bytes = makeFile(QStringLiteral("jpeg-xmp"), dir);
        bytes.replace("xmlns:xmp=", "xmlns:xap=").replace("xmp:CreateDate", "xap:CreateDate");
        return bytes.contains("xap:CreateDate") ? bytes : QByteArray();
    }
    if (kind == QLatin1String("jpeg-iptc") &&
        WritePhoto(jpg, {{"Exif.Photo.DateTimeOriginal", "2023:07:04 15:30:12"},
                         {"Iptc.Application2.DateCreated", "2023-07-04"},
                         {"Iptc.Application2.TimeCreated", "15:30:12+02:00"}}))
        return readAll(QFile::encodeName(jpg));
    // The time stops at the minutes. A shift that includes seconds therefore has no place to go
    // without making the text longer, which is what the refusal test needs.
    if (kind == QLatin1String("xmp-minutes") &&
        WritePhoto(jpg, {{"Xmp.xmp.CreateDate", "2023-07-04T15:30+02:00"}}))
        return readAll(QFile::encodeName(jpg));
    if (kind == QLatin1String("no-date") && WritePhoto(jpg, {}))
        return readAll(QFile::encodeName(jpg));
    if (kind == QLatin1String("png") && WritePhoto(dir + QStringLiteral("/made.png"), {}))
        return readAll(QFile::encodeName(dir + QStringLiteral("/made.png")));
    // Three dates and one offset, against two offsets in the jpeg; the tiff rows list their
    // expected values to match.
    if (kind == QLatin1String("tiff"))
        return TiffBytes(
            {{0x0132, "2023:07:04 15:30:12"}},
            {{0x9003, "2023:07:04 15:30:12"}, {0x9004, "2023:07:04 15:30:12"}, {0x9011, "+02:00"}});
    if (kind == QLatin1String("mp4")) {
        MovieFixture m;
        m.headerTime = JulyUtc + MovieEpoch;
        m.track = true;
        m.appleDate = "2023-07-04T15:30:12+0200";
        return MovieBytes(m);
    }
    // No Apple key is set, so the UTC header time is the only date a reader can find. That is why
    // the read-back check expects other hours for this kind.
    if (kind == QLatin1String("mov")) {
        MovieFixture m;
        m.brand = "qt  ";
        m.headerTime = JulyUtc + MovieEpoch;
        m.wideTimes = true;
        m.track = true;
        return MovieBytes(m);
    }
    if (kind == QLatin1String("text"))
        return "Kein Foto\n";
    return {};
}

// Counts overlapping matches too, because the search resumes one byte after the last hit and not
// behind it. An absent needle gives 0.
int count(const QByteArray& haystack, const QByteArray& needle)
{
    int n = 0;
    for (qsizetype at = haystack.indexOf(needle); at >= 0; at = haystack.indexOf(needle, at + 1))
        ++n;
    return n;
}

// Switches the three file stamps off, so a run with this request must leave them as they were.
// Shift moves 15:30:12 to 16:30:12; Absolute puts the same fixed moment into every date.
ChangeRequest recordedOnly(bool shift)
{
    ChangeRequest r;
    r.creation = r.lastAccess = r.lastWrite = false;
    r.recorded = true;
    if (shift) {
        r.mode = ChangeRequest::Shift;
        r.shift.hours = 1;
    } else {
        r.mode = ChangeRequest::Absolute;
        r.value = localValue(2024, 12, 24, 18, 30, 0); // +01:00 in Berlin
    }
    return r;
}

// A run over the paths with its journal in history; the run's id.
QString runJournaled(const QList<QByteArray>& paths, const ChangeRequest& request, const QString& history,
                     ChangeOutcome& outcome)
{
    // The writer lives only as long as this function, so it is already destroyed when a caller
    // starts the undo from the returned id.
    JournalWriter writer(history);
    // The run's folder is the paths' own: undo leaves alone what lies outside it, and on Windows
    // "/" holds no drive's paths.
    const QByteArray& first = paths.first();
    // Keeps the trailing slash: "/tmp/x/entry" gives "/tmp/x/". The list must not be empty, and
    // all paths should lie in the first one's folder for the undo to reach them.
    const QByteArray folder = first.left(first.lastIndexOf('/') + 1);
    // An empty id tells the caller that the journal could not be opened. Nothing has been changed
    // then, and outcome is left untouched.
    if (!writer.Open(HeaderForChange(request, folder, int(paths.size()))))
        return {};
    outcome = RunChange(paths, request, {}, &writer);
    return writer.RunId();
}

constexpr int CrashFiles = 40;
// Has to lie between 0 and CrashFiles, so that the kill leaves both kinds behind: 17 photos
// already shifted and 23 never reached.
constexpr int CrashKillAt = 17;

// Child: shifts the recording dates of the folder's photos and stops dead in the middle.
int CrashChild(const QByteArray& base, const QString& history)
{
    QList<QByteArray> paths;
    for (int i = 0; i < CrashFiles; ++i)
        paths << base + "p" + QByteArray::number(i) + ".jpg";
    const ChangeRequest request = recordedOnly(true);
    JournalWriter writer(history);
    if (!writer.Open(HeaderForChange(request, base, int(paths.size()))))
        return 3;
    RunChange(
        paths, request,
        [](int done, int) {
            // The run waits inside this callback, so the file just reported is finished and the
            // next one has not been started. The parent counts on exactly that when it expects 17
            // shifted files.
            if (done == CrashKillAt) {
                std::fputs("mitten\n", stdout);
                // Standard output is a pipe here and therefore buffered. Without the flush the
                // line would stay in this process during the sleep and the parent would not learn
                // that it may kill.
                std::fflush(stdout);
                // Only holds the run still until the kill arrives. If the parent took longer than
                // a minute, the run would go on and change more files.
                QThread::sleep(60);
            }
            return true;
        },
        &writer);
    return 4;
}

} // namespace

// Each test builds a file in a temporary folder, gives it known stamps, runs a journaled change
// and then checks bytes, stamps and the outcome's counters, mostly followed by an undo from the
// same journal folder. The journal has a temporary folder of its own, so it never mixes with the
// files under test. Slots ending in _data fill the table for the slot of the same name, which runs
// once per row. The expected offsets and UTC times are those of Berlin.
class TestRecordedDate : public QObject
{
    Q_OBJECT
  private slots:
    void changedInPlaceAndUndone_data();
    void changedInPlaceAndUndone();
    void refusedWithNothingWritten_data();
    void refusedWithNothingWritten();
    void undoLeavesContentChangedSince_data();
    void undoLeavesContentChangedSince();
    void stampsChosenTooChangeInTheSameRun();
    void killedRunIsUndoneByteExact();
};

// A row passes when each entry of want occurs in the changed file exactly as often as it is
// listed, and no entry of gone occurs at all. A date that was skipped thus fails twice: its new
// value is missing and its old one is still there.
void TestRecordedDate::changedInPlaceAndUndone_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("shift");
    QTest::addColumn<QByteArrayList>("want"); // each as often as it is listed
    QTest::addColumn<QByteArrayList>("gone");

    const QByteArray exifJuly = "2023:07:04 15:30:12";
    const QByteArray exifShifted = "2023:07:04 16:30:12";
    const QByteArray exifSet = "2024:12:24 18:30:00";
    QTest::newRow("jpeg shift: every EXIF date, offsets and sub-seconds kept")
        << "jpeg" << true << QByteArrayList{exifShifted, exifShifted, exifShifted, "+02:00", "+02:00"}
        << QByteArrayList{exifJuly, "+01:00"};
    QTest::newRow("jpeg set: the offsets follow the value's zone")
        << "jpeg" << false << QByteArrayList{exifSet, exifSet, exifSet, "+01:00", "+01:00"}
        << QByteArrayList{exifJuly, "+02:00"};
    QTest::newRow("jpeg without offset: set as local time")
        << "jpeg-plain" << false << QByteArrayList{exifSet} << QByteArrayList{exifJuly};
    QTest::newRow("jpeg with xmp: shift keeps the fraction and the offset")
        << "jpeg-xmp" << true
        << QByteArrayList{exifShifted, "2023-07-04T16:30:12.25+02:00", "2023-07-04T16:30:12+02:00"}
        << QByteArrayList{exifJuly, "2023-07-04T15:30:12"};
    QTest::newRow("jpeg with xmp: set")
        << "jpeg-xmp" << false
        << QByteArrayList{exifSet, "2024-12-24T18:30:00.25+01:00", "2024-12-24T18:30:00+01:00"}
        << QByteArrayList{exifJuly, "2023-07-04T15:30:12"};
    QTest::newRow("jpeg with xmp under another prefix")
        << "jpeg-xap" << true
        << QByteArrayList{exifShifted, "2023-07-04T16:30:12.25+02:00", "2023-07-04T16:30:12+02:00"}
        << QByteArrayList{exifJuly, "2023-07-04T15:30:12"};
    // IPTC keeps date and time as separate fields without separators. The shift stays within the
    // same day, so 20230704 is expected to remain and only the time goes from 153012 to 163012.
    QTest::newRow("jpeg with iptc: shift")
        << "jpeg-iptc" << true << QByteArrayList{exifShifted, "20230704", "163012+0200"}
        << QByteArrayList{exifJuly, "153012"};
    QTest::newRow("jpeg with iptc: set")
        << "jpeg-iptc" << false << QByteArrayList{exifSet, "20241224", "183000+0100"}
        << QByteArrayList{exifJuly, "20230704", "153012"};
    QTest::newRow("tiff shift") << "tiff" << true
                                << QByteArrayList{exifShifted, exifShifted, exifShifted, "+02:00"}
                                << QByteArrayList{exifJuly};
    QTest::newRow("tiff set") << "tiff" << false << QByteArrayList{exifSet, exifSet, exifSet, "+01:00"}
                              << QByteArrayList{exifJuly, "+02:00"};
    // The headers hold seconds since 1904 in UTC, so one hour is plus 3600. Six copies are
    // expected because the movie, track and media headers each carry a creation and a modification
    // time.
    const QByteArray july = be32(JulyUtc + MovieEpoch);
    const QByteArray hourLater = be32(JulyUtc + MovieEpoch + 3600);
    const QByteArray christmas = be32(1'735'061'400 + MovieEpoch); // 24.12.2024 17:30 UTC
    QTest::newRow("mp4 shift: movie, track and media headers, Apple's key")
        << "mp4" << true << QByteArrayList{hourLater,
                                           hourLater,
                                           hourLater,
                                           hourLater,
                                           hourLater,
                                           hourLater,
                                           "2023-07-04T16:30:12+0200"}
        << QByteArrayList{july, "2023-07-04T15:30:12"};
    QTest::newRow("mp4 set: headers in UTC, the key with its offset")
        << "mp4" << false << QByteArrayList{christmas,
                                            christmas,
                                            christmas,
                                            christmas,
                                            christmas,
                                            christmas,
                                            "2024-12-24T18:30:00+0100"}
        << QByteArrayList{july, "2023-07-04T15:30:12"};
    // A 64-bit time is big-endian with its upper four bytes zero here, so the 32-bit pattern still
    // matches its lower half and the same six hits are expected.
    QTest::newRow("mov with 64-bit times shift")
        << "mov" << true << QByteArrayList{hourLater, hourLater, hourLater, hourLater, hourLater, hourLater}
        << QByteArrayList{july};
}

void TestRecordedDate::changedInPlaceAndUndone()
{
    QFETCH(QString, kind);
    QFETCH(bool, shift);
    QFETCH(QByteArrayList, want);
    QFETCH(QByteArrayList, gone);
    QTemporaryDir dir, history;
    const QByteArray original = makeFile(kind, dir.path());
    if (original.isEmpty())
        QSKIP("this build makes no such file");
    // The name has no extension, so the kind can only be recognized from the content.
    const QByteArray path = QFile::encodeName(dir.path()) + "/entry";
    QVERIFY(writeAll(path, original));
    QVERIFY(setStamps(path, OriginalAccess, OriginalWrite));

    ChangeOutcome outcome;
    const QString run = runJournaled({path}, recordedOnly(shift), history.path(), outcome);
    QVERIFY(!run.isEmpty());
    QVERIFY2(outcome.failures.isEmpty(), qPrintable(ChangeFailureText(outcome.failures.value(0))));
    QCOMPARE(outcome.changed, 1);
    // Before the test reads the file itself, which moves the access time.
    QCOMPARE(writeOf(path), OriginalWrite);
    QCOMPARE(accessOf(path), OriginalAccess);

    const QByteArray changed = readAll(path);
    // The dates are overwritten where they stand, so the size must not change. The byte-by-byte
    // loop below also depends on equal sizes.
    QCOMPARE(changed.size(), original.size());
    for (const QByteArray& w : std::as_const(want))
        QVERIFY2(count(changed, w) == want.count(w), w.toHex().constData());
    for (const QByteArray& g : std::as_const(gone))
        QVERIFY2(!changed.contains(g), g.toHex().constData());
    // The digits "25" can turn up elsewhere in the file by chance, so the count is compared with
    // the original's and not with a fixed number.
    if (kind == QLatin1String("jpeg"))
        QCOMPARE(count(changed, "25"), count(original, "25")); // sub-seconds as they were
    // Only the dates moved.
    qsizetype differing = 0;
    // Adds 1 for each byte that differs. Setting the mp4 changes at most 6 × 4 header bytes plus 8
    // characters of the key, 32 in all, so a limit of 60 leaves room for every row and still
    // catches a rewritten file.
    for (qsizetype i = 0; i < changed.size(); ++i)
        differing += changed[i] != original[i];
    QVERIFY(differing > 0 && differing <= 60);
    RecordingDate read;
    // For tiff a failing read is accepted and the hour check is skipped; for the other kinds the
    // read has to succeed.
    if (kind != QLatin1String("tiff") || ReadRecordingDate(path, read)) {
        QVERIFY(ReadRecordingDate(path, read));
        // A movie without Apple's key has its header's UTC time only.
        const bool utc = kind == QLatin1String("mov");
        // Local kinds show 15 + 1 = 16 after the shift and 18 after the set. The mov shows UTC:
        // 13:30 becomes 14:30, and 18:30 at +01:00 is 17:30.
        QCOMPARE(read.clock.hour, utc ? (shift ? 14 : 17) : (shift ? 16 : 18));
    }

    const UndoOutcome o = UndoRun(run, UndoJournal::Required, {}, history.path());
    QVERIFY2(o.failures.isEmpty(), qPrintable(ChangeFailureText(o.failures.value(0))));
    QCOMPARE(o.restored, 1);
    // The stamps are compared before the content is read again, since reading may move the access
    // time.
    QCOMPARE(writeOf(path), OriginalWrite);
    QCOMPARE(accessOf(path), OriginalAccess);
    QCOMPARE(QCryptographicHash::hash(readAll(path), QCryptographicHash::Sha256),
             QCryptographicHash::hash(original, QCryptographicHash::Sha256));

    // The undo is a run of its own: undoing it writes the run's dates again.
    const UndoOutcome again = UndoRun(o.undoRunId, UndoJournal::Required, {}, history.path());
    QCOMPARE(again.restored, 1);
    QCOMPARE(readAll(path), changed);
}

// The damage column names a place that refusedWithNothingWritten breaks in an otherwise good file;
// an empty value leaves the file as made, and the refusal then comes from its kind or its dates.
void TestRecordedDate::refusedWithNothingWritten_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QByteArray>("damage"); // which bytes the test breaks
    QTest::addColumn<StampError>("reason");

    QTest::newRow("jpeg segment longer than the file")
        << "jpeg" << QByteArray("app1") << StampError::StructureUnreadable;
    QTest::newRow("jpeg EXIF directory outside its block")
        << "jpeg" << QByteArray("ifd") << StampError::StructureUnreadable;
    QTest::newRow("tiff directory outside the file")
        << "tiff" << QByteArray("ifd") << StampError::StructureUnreadable;
    QTest::newRow("movie box longer than its parent")
        << "mp4" << QByteArray("box") << StampError::StructureUnreadable;
    QTest::newRow("xmp date without seconds can't hold the shift")
        << "xmp-minutes" << QByteArray() << StampError::StructureUnreadable;
    QTest::newRow("jpeg without a date") << "no-date" << QByteArray() << StampError::NoRecordingDate;
    QTest::newRow("png") << "png" << QByteArray() << StampError::RecordingDateNotWritable;
    QTest::newRow("no photo") << "text" << QByteArray() << StampError::RecordingDateNotWritable;
}

void TestRecordedDate::refusedWithNothingWritten()
{
    QFETCH(QString, kind);
    QFETCH(QByteArray, damage);
    QFETCH(StampError, reason);
    QTemporaryDir dir, history;
    QByteArray bytes = makeFile(kind, dir.path());
    if (bytes.isEmpty())
        QSKIP("this build makes no such file");
    if (damage == "app1") {
        // The length 6 is given explicitly because the marker ends in two zero bytes, which a
        // plain string literal would cut off.
        const qsizetype exif = bytes.indexOf(QByteArray("Exif\0\0", 6));
        QVERIFY(exif > 4);
        // A JPEG segment stores its two-byte big-endian length right before its data. Raising the
        // high byte to 0x7f claims at least 32,512 bytes.
        bytes[exif - 2] = char(0x7f);
    } else if (damage == "ifd") {
        // The TIFF structure starts at the beginning of a tiff file, but behind the six marker
        // bytes in a JPEG. The offset of its first directory stands four bytes in.
        const qsizetype tiff =
            kind == QLatin1String("tiff") ? 0 : bytes.indexOf(QByteArray("Exif\0\0", 6)) + 6;
        QVERIFY(tiff >= 0);
        qToLittleEndian<quint32>(0x7ffffff0, bytes.data() + tiff + 4);
        // The first letter of the TIFF header tells the byte order, "M" for big-endian. The offset
        // is written little-endian first and then replaced if the file uses the other order, so it
        // is huge either way.
        if (bytes.at(tiff) == 'M')
            qToBigEndian<quint32>(0x7ffffff0, bytes.data() + tiff + 4);
    } else if (damage == "box") {
        const qsizetype mvhd = bytes.indexOf("mvhd");
        QVERIFY(mvhd > 4);
        // A box begins with its four-byte size, followed by its type, so the size stands just
        // before the name found. 0x100000 claims one mebibyte.
        qToBigEndian<quint32>(0x100000, bytes.data() + mvhd - 4);
    }
    const QByteArray path = QFile::encodeName(dir.path()) + "/entry";
    QVERIFY(writeAll(path, bytes));
    QVERIFY(setStamps(path, OriginalAccess, OriginalWrite));

    ChangeRequest request = recordedOnly(true);
    // The extra seconds matter for xmp-minutes: 15:30 plus 1:00:30 is 16:30:30, which a text
    // without seconds can't express. A plain hour would still fit.
    request.shift.seconds = 30;
    ChangeOutcome outcome;
    // The run itself starts and gets an id even though its only file is refused; the refusal is
    // reported per file in the outcome.
    QVERIFY(!runJournaled({path}, request, history.path(), outcome).isEmpty());
    QCOMPARE(outcome.failed, 1);
    QCOMPARE(outcome.failures.value(0).reason, reason);
    QCOMPARE(writeOf(path), OriginalWrite);
    QCOMPARE(accessOf(path), OriginalAccess);
    QCOMPARE(readAll(path), bytes);
}

void TestRecordedDate::undoLeavesContentChangedSince_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("backAlready"); // the old bytes came back another way
    QTest::newRow("photo changed since") << "jpeg" << false;
    QTest::newRow("movie changed since") << "mp4" << false;
    QTest::newRow("photo already as before") << "jpeg" << true;
}

void TestRecordedDate::undoLeavesContentChangedSince()
{
    QFETCH(QString, kind);
    QFETCH(bool, backAlready);
    QTemporaryDir dir, history;
    const QByteArray original = makeFile(kind, dir.path());
    if (original.isEmpty())
        QSKIP("this build makes no such file");
    const QByteArray path = QFile::encodeName(dir.path()) + "/entry";
    QVERIFY(writeAll(path, original));
    QVERIFY(setStamps(path, OriginalAccess, OriginalWrite));
    ChangeOutcome outcome;
    const QString run = runJournaled({path}, recordedOnly(true), history.path(), outcome);
    QCOMPARE(outcome.changed, 1);

    QByteArray since = readAll(path);
    if (backAlready) {
        since = original;
    } else {
        // Flips one bit and keeps the size, so the undo can't notice the change from the length
        // alone.
        since[since.size() - 3] = char(since[since.size() - 3] ^ 0x01); // in the media data
    }
    QVERIFY(writeAll(path, since));
    // The undo must leave both variants as they are, but report them differently: foreign content
    // is a failure with ChangedSince, while content that already equals the old bytes counts as
    // unchanged and not as an error.
    const UndoOutcome o = UndoRun(run, UndoJournal::Required, {}, history.path());
    QCOMPARE(readAll(path), since);
    if (backAlready) {
        QCOMPARE(o.unchanged, 1);
        QCOMPARE(o.failed, 0);
    } else {
        QCOMPARE(o.failed, 1);
        QCOMPARE(o.failures.value(0).reason, StampError::ChangedSince);
        QCOMPARE(ChangeFailureText(o.failures.value(0)), QStringLiteral("seit dem Lauf geändert"));
    }
}

void TestRecordedDate::stampsChosenTooChangeInTheSameRun()
{
    QTemporaryDir dir, history;
    const QByteArray original = makeFile(QStringLiteral("jpeg"), dir.path());
    if (original.isEmpty())
        QSKIP("this build makes no photos");
    const QByteArray path = QFile::encodeName(dir.path()) + "/entry";
    QVERIFY(writeAll(path, original));
    QVERIFY(setStamps(path, OriginalAccess, OriginalWrite));
    ChangeRequest request = recordedOnly(true);
    // The shift applies to each chosen date, so the write time moves by the same 3600 seconds as
    // the date inside the photo. The access time is not chosen and must stay, although the run has
    // to read the file.
    request.lastWrite = true;
    ChangeOutcome outcome;
    const QString run = runJournaled({path}, request, history.path(), outcome);
    QCOMPARE(outcome.changed, 1);
    QCOMPARE(writeOf(path), (Stamp{OriginalWrite.sec + 3600, OriginalWrite.nsec}));
    QCOMPARE(accessOf(path), OriginalAccess);
    QVERIFY(readAll(path).contains("2023:07:04 16:30:12"));
    const UndoOutcome o = UndoRun(run, UndoJournal::Required, {}, history.path());
    QCOMPARE(o.restored, 1);
    QCOMPARE(readAll(path), original);
    QCOMPARE(writeOf(path), OriginalWrite);
}

void TestRecordedDate::killedRunIsUndoneByteExact()
{
    QTemporaryDir dir, history;
    const QByteArray base = QFile::encodeName(dir.path()) + '/';
    const QByteArray original = makeFile(QStringLiteral("jpeg"), dir.path());
    if (original.isEmpty())
        QSKIP("this build makes no photos");
    for (int i = 0; i < CrashFiles; ++i) {
        const QByteArray path = base + "p" + QByteArray::number(i) + ".jpg";
        QVERIFY(writeAll(path, original));
        // Each file gets a write time one second earlier than the one before, so stamps given back
        // to the wrong file would be noticed.
        QVERIFY(setStamps(path, OriginalAccess, {OriginalWrite.sec - i, OriginalWrite.nsec}));
    }
    QProcess child;
    // Starts this same executable again; main recognizes the flag and runs CrashChild instead of
    // the tests.
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--crash-child"), QFile::decodeName(base), history.path()});
    QVERIFY(child.waitForStarted());
    while (!child.canReadLine()) {
        // A child that ended early would never send the line, so the loop stops with its error
        // output. The ten seconds limit one wait and not the whole loop.
        QVERIFY2(child.state() == QProcess::Running, child.readAllStandardError().constData());
        child.waitForReadyRead(10'000);
    }
    QCOMPARE(child.readLine().trimmed(), QByteArray("mitten"));
    // Ends the child without running destructors, so its journal writer gets no chance to finish.
    // The undo has only what had reached the disk by then.
    child.kill();
    QVERIFY(child.waitForFinished());

    int shifted = 0;
    for (int i = 0; i < CrashFiles; ++i)
        shifted += readAll(base + "p" + QByteArray::number(i) + ".jpg") != original;
    QCOMPARE(shifted, CrashKillAt);

    // The child's run id never reaches this process, so the run has to be found through the
    // history folder, as one that broke off but can still be undone.
    const QString run = LatestUndoableRun(ListRuns(history.path()));
    QVERIFY(!run.isEmpty());
    const UndoOutcome o = UndoRun(run, UndoJournal::Required, {}, history.path());
    QVERIFY2(o.failures.isEmpty(), qPrintable(ChangeFailureText(o.failures.value(0))));
    // Only the 17 shifted files count as restored. The loop afterwards goes over all 40, so files
    // the run never reached are checked for being left alone too.
    QCOMPARE(o.restored, CrashKillAt);
    for (int i = 0; i < CrashFiles; ++i) {
        const QByteArray path = base + "p" + QByteArray::number(i) + ".jpg";
        QCOMPARE(readAll(path), original);
        QCOMPARE(writeOf(path), (Stamp{OriginalWrite.sec - i, OriginalWrite.nsec}));
    }
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Checked before QTest sees the arguments, since it would reject the unknown flag. Four
    // arguments are the program, the flag, the photo folder and the history folder. The
    // application object must already exist because arguments() depends on it.
    if (argc == 4 && qstrcmp(argv[1], "--crash-child") == 0)
        return CrashChild(QFile::encodeName(QCoreApplication::arguments().at(2)),
                          QCoreApplication::arguments().at(3));
    TestRecordedDate test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_recordeddate.moc"
