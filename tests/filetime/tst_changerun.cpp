// The change run over a list of entries: both modes, the stamp choice, failures and stopping.
#include "../StampFixture.h"
#include "filetime/ChangeRun.h"
#include "filetime/DateTime.h"
#include "filetime/FolderWalk.h"
#include "filetime/PathList.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Kronel;

// Lets QVariant hold the enum, as the reason column of the failure test needs. The macro
// specialises a Qt template and so has to stand outside any namespace.
Q_DECLARE_METATYPE(Kronel::StampError)

namespace {

// Builds the request's date from local clock fields. The tests expect 2023-12-24 18:30:00 to come
// out on disk as ChristmasEve, so those two have to name the same moment.
TDateTime localValue(int y, int mo, int d, int h, int mi, int s)
{
    SYSTEMTIME f;
    f.wYear = quint16(y);
    f.wMonth = quint16(mo);
    f.wDay = quint16(d);
    f.wHour = quint16(h);
    f.wMinute = quint16(mi);
    f.wSecond = quint16(s);
    return FieldsToDateTime(f);
}

// Has to return void, because QVERIFY2 leaves the function with a bare return when it fails. The
// outputs are set only after a successful read.
void readStamps(const QByteArray& path, Stamp& access, Stamp& write)
{
    DiskStamps raw;
    QVERIFY2(ReadDiskStamps(path, raw), path.constData());
    access = raw.access;
    write = raw.write;
}

// Three files and a folder, all with the original stamps.
struct Fixture
{
    QTemporaryDir dir;
    // Order matters to the tests: a.txt, b.txt, c.txt, then the folder at index 3. The expected
    // counts of 4 rest on it as well.
    QList<QByteArray> paths;

    Fixture()
    {
        const QByteArray base = QFile::encodeName(dir.path()) + '/';
        for (const char* name : {"a.txt", "b.txt", "c.txt"}) {
            QFile f(QString::fromUtf8(base + name));
            if (f.open(QIODevice::WriteOnly))
                f.write("x");
            paths << base + name;
        }
        MakeFolder(base + "sub");
        paths << base + "sub";
        // Stamps are set last, since creating and writing the entries gives them the current time.
        for (const QByteArray& p : paths)
            setStamps(p, OriginalAccess, OriginalWrite);
    }
};

// Drops the digits below a file time's resolution, so 123456789 ns becomes 123456700 ns.
Stamp to100ns(Stamp s)
{
    return {s.sec, s.nsec / 100 * 100};
}

} // namespace

class TestChangeRun : public QObject
{
    Q_OBJECT
  private slots:
    void run_data();
    void run();
    void failuresAreCountedAndTheRunGoesOn_data();
    void failuresAreCountedAndTheRunGoesOn();
    void progressCanStopTheRun_data();
    void progressCanStopTheRun();
    void readOnlyEntryIsChanged_data();
    void readOnlyEntryIsChanged();
    void journalSeesEveryBatchBeforeItIsWritten_data();
    void journalSeesEveryBatchBeforeItIsWritten();
    void fileNamedTwiceIsShiftedOnce_data();
    void fileNamedTwiceIsShiftedOnce();
    void entryReplacedAfterPlanning_data();
    void entryReplacedAfterPlanning();
    void walkedEntrySwappedForALink_data();
    void walkedEntrySwappedForALink();
    void pathListGivesBackEveryPath_data();
    void pathListGivesBackEveryPath();
};

void TestChangeRun::run_data()
{
    // The mode travels as int and is cast back in run(). Values streamed into a row must match the
    // column types exactly, which is why the enum values are first copied into int constants.
    QTest::addColumn<int>("mode");
    QTest::addColumn<ShiftAmounts>("shift");
    QTest::addColumn<bool>("lastAccess");
    QTest::addColumn<bool>("lastWrite");
    QTest::addColumn<Stamp>("access");
    QTest::addColumn<Stamp>("write");

    const int abs = ChangeRequest::Absolute;
    const int shift = ChangeRequest::Shift;
    const Stamp eve = ChristmasEve;
    QTest::newRow("absolute, both") << abs << ShiftAmounts{} << true << true << eve << eve;
    QTest::newRow("absolute, last write only")
        << abs << ShiftAmounts{} << false << true << OriginalAccess << eve;
    QTest::newRow("absolute, last access only")
        << abs << ShiftAmounts{} << true << false << eve << OriginalWrite;
    QTest::newRow("absolute, none ticked")
        << abs << ShiftAmounts{} << false << false << OriginalAccess << OriginalWrite;
    QTest::newRow("zero shift keeps every digit")
        << shift << ShiftAmounts{} << true << true << OriginalAccess << OriginalWrite;
    // The amounts run from years, months, weeks and days down to hours, minutes and seconds, so
    // the last place is one second.
    QTest::newRow("one second, last access only")
        << shift << ShiftAmounts{0, 0, 0, 0, 0, 0, 1} << true << false
        << Stamp{OriginalAccess.sec + 1, OriginalAccess.nsec} << OriginalWrite;
    QTest::newRow("zero shift, none ticked")
        << shift << ShiftAmounts{} << false << false << OriginalAccess << OriginalWrite;
    // 1 week 2 days 3 hours 4 minutes 5 seconds; no clock change near June.
    const qint64 duration = 9 * 86400 + 3 * 3600 + 4 * 60 + 5;
    // The duration adds up to 777600 + 10800 + 240 + 5 = 788645 seconds. The nanoseconds have to
    // come through unchanged.
    QTest::newRow("shift by durations")
        << shift << ShiftAmounts{0, 0, 1, 2, 3, 4, 5} << false << true << OriginalAccess
        << Stamp{OriginalWrite.sec + duration, OriginalWrite.nsec};
    // Years before months: 10.06.2021 -> 10.08.2022, 426 days, summer time at both ends.
    QTest::newRow("shift by a year and two months")
        << shift << ShiftAmounts{1, 2, 0, 0, 0, 0, 0} << false << true << OriginalAccess
        << Stamp{OriginalWrite.sec + 426 * 86400, OriginalWrite.nsec};
    // Negative amounts add up like positive ones: three days and one second back is 259201
    // seconds.
    QTest::newRow("shift backwards") << shift << ShiftAmounts{0, 0, 0, -3, 0, 0, -1} << true << false
                                     << Stamp{OriginalAccess.sec - 3 * 86400 - 1, OriginalAccess.nsec}
                                     << OriginalWrite;
}

void TestChangeRun::run()
{
    QFETCH(int, mode);
    QFETCH(ShiftAmounts, shift);
    QFETCH(bool, lastAccess);
    QFETCH(bool, lastWrite);
    QFETCH(Stamp, access);
    QFETCH(Stamp, write);

    Fixture fx;
    QVERIFY(fx.dir.isValid());
    ChangeRequest request;
    request.mode = ChangeRequest::Mode(mode);
    // Set in shift rows as well, where the expected stamps leave no room for it: a zero shift has
    // to end on the original stamps, not on this date.
    request.value = localValue(2023, 12, 24, 18, 30, 0);
    request.shift = shift;
    request.creation = false; // ext4 and tmpfs keep the birth time to themselves
    request.lastAccess = lastAccess;
    request.lastWrite = lastWrite;

    const ChangeOutcome outcome = RunChange(fx.paths, request);
    QCOMPARE(outcome.failed, 0);
    QCOMPARE(outcome.processed, 4);
    QVERIFY(!outcome.cancelled);
    // All four entries started with the same stamps, so one expected pair fits the files and the
    // folder alike.
    for (const QByteArray& p : fx.paths) {
        Stamp a, w;
        readStamps(p, a, w);
        QCOMPARE(a, access);
        QCOMPARE(w, write);
    }
}

void TestChangeRun::failuresAreCountedAndTheRunGoesOn_data()
{
    // What became of the second entry before the run: "removed" from a list the run was given,
    // "never there" among the paths the user typed, or a "dangling link" in its place.
    QTest::addColumn<QByteArray>("second");
    QTest::addColumn<int>("year");
    QTest::addColumn<int>("failed");
    // One flag for each fixture path in list order. The number of false flags has to equal the
    // failed column.
    QTest::addColumn<QList<bool>>("changed");
    QTest::addColumn<StampError>("reason");

    QTest::newRow("missing entry in the middle")
        << QByteArray("removed") << 2023 << 1 << QList<bool>{true, false, true, true} << StampError::NotFound;
    QTest::newRow("typed path that was never there")
        << QByteArray("never there") << 2023 << 1 << QList<bool>{true, false, true, true}
        << StampError::Missing;
    QTest::newRow("dangling link in the middle")
        << QByteArray("dangling link") << 2023 << 1 << QList<bool>{true, false, true, true}
        << StampError::DanglingLink;
    // 00:10 local on the first day of 1601 lies before the first file time in any zone east of UTC.
    QTest::newRow("date without a file time")
        << QByteArray() << 1601 << 4 << QList<bool>{false, false, false, false} << StampError::NoFileTime;
    QTest::newRow("date the file system cannot hold")
        << QByteArray() << 1700 << 4 << QList<bool>{false, false, false, false}
        << StampError::OutOfFileSystemRange;
}

void TestChangeRun::failuresAreCountedAndTheRunGoesOn()
{
    QFETCH(QByteArray, second);
    QFETCH(int, year);
    // Every named variant starts by deleting b.txt, the dangling link too, since the link needs
    // the name to be free.
    const bool removeSecond = !second.isEmpty();
    QFETCH(int, failed);
    QFETCH(QList<bool>, changed);
    QFETCH(StampError, reason);

    Fixture fx;
    if (year == 1700) {
        // Only file systems that clamp old dates (ext4 does) can show this.
        const QByteArray probe = fx.paths.at(0);
        const Stamp old{-8'520'336'000, 0}; // 1700-01-01 00:00:00 UTC
        // Writes the old date and reads it back: a file system that returns it exactly has no
        // limit to test here. The original stamps are put back before the decision, so the run
        // starts from the usual state.
        setStamps(probe, old, old);
        Stamp a, w;
        readStamps(probe, a, w);
        setStamps(probe, OriginalAccess, OriginalWrite);
        if (w == old)
            QSKIP("this file system stores 1700 exactly");
    }
    if (removeSecond)
        QVERIFY(QFile::remove(QString::fromUtf8(fx.paths.at(1))));
    if (second == "dangling link") {
        if (const QString problem = SymlinkProblem(QFile::encodeName(fx.dir.path())); !problem.isEmpty())
            QSKIP(qPrintable(problem));
        // Nothing called "nirgends" is created in the folder, so the link leads nowhere.
        QVERIFY(MakeSymlink("nirgends", fx.paths.at(1)));
    }

    // Mode and the two remaining ticks stay at their defaults. The checks below count on those
    // meaning an absolute date that is written to the last write stamp.
    ChangeRequest request;
    // The only difference between the "removed" and "never there" rows. The file is deleted in
    // both, but a path taken as given is reported as Missing instead of NotFound.
    request.pathsAsGiven = second == "never there";
    // In a zone at UTC+1, for example, 00:10 on 1 January 1601 is 23:10 UTC on the day before,
    // which is too early for a file time.
    request.value = year == 1601 ? localValue(1601, 1, 1, 0, 10, 0) : localValue(year, 12, 24, 18, 30, 0);
    request.creation = false;
    const ChangeOutcome outcome = RunChange(fx.paths, request);
    // Failed entries count as processed, so changed and failed together make up 4 and nothing is
    // left unreached.
    QCOMPARE(outcome.failed, failed);
    QCOMPARE(outcome.changed, 4 - failed);
    QCOMPARE(outcome.processed, 4);
    QCOMPARE(outcome.notReached, 0);
    QVERIFY(!outcome.cancelled);
    QList<QByteArray> failedPaths;
    // Collects the expected failures in list order, because the run has to report them in that
    // order, each with its own path.
    for (int i = 0; i < fx.paths.size(); ++i) {
        if (!changed.at(i))
            failedPaths.append(fx.paths.at(i));
    }
    QCOMPARE(outcome.failures.size(), failedPaths.size());
    for (int i = 0; i < outcome.failures.size(); ++i) {
        QCOMPARE(outcome.failures.at(i).path, failedPaths.at(i));
        QCOMPARE(outcome.failures.at(i).reason, reason);
    }
    for (int i = 0; i < fx.paths.size(); ++i) {
        // The second entry is gone or a dangling link here, so it has no stamps to read.
        if (removeSecond && i == 1)
            continue;
        Stamp a, w;
        readStamps(fx.paths.at(i), a, w);
        if (changed.at(i)) {
            QCOMPARE(w, ChristmasEve);
        } else {
            // A refused entry keeps what it had (to the file time's 100 ns), never a clamped or
            // substituted date.
            QCOMPARE(to100ns(w), to100ns(OriginalWrite));
            QCOMPARE(to100ns(a), to100ns(OriginalAccess));
        }
    }
}

void TestChangeRun::readOnlyEntryIsChanged_data()
{
    QTest::addColumn<bool>("lastWrite");
    QTest::newRow("last write ticked") << true;
    // Nothing to write, yet the attribute goes as it always did.
    QTest::newRow("nothing ticked") << false;
}

// Windows clears the read-only attribute before it tries the stamps, and it stays cleared; Linux has
// no such attribute and leaves the owner's mode bits alone (the owner may set the times regardless).
void TestChangeRun::readOnlyEntryIsChanged()
{
    QFETCH(bool, lastWrite);
    Fixture fx;
    const QByteArray file = fx.paths.at(0);
    // Without any write bit the file counts as read-only on both platforms, which the next check
    // confirms before the run.
    QVERIFY(SetPermissions(file, 0444));
    QVERIFY(IsReadOnly(file));
    ChangeRequest request;
    request.value = localValue(2023, 12, 24, 18, 30, 0);
    request.creation = false;
    request.lastAccess = false;
    request.lastWrite = lastWrite;
    const ChangeOutcome outcome = RunChange({file}, request);
    QCOMPARE(outcome.failed, 0);
    QCOMPARE(writeOf(file), lastWrite ? ChristmasEve : OriginalWrite);
    // Holds for both rows: on Windows the attribute goes even when no stamp is ticked.
    QCOMPARE(IsReadOnly(file), !IsWindows());
    // Makes the file writable again before the fixture removes its folder.
    QVERIFY(SetPermissions(file, 0644));
}

void TestChangeRun::progressCanStopTheRun_data()
{
    QTest::addColumn<int>("stopAt");
    QTest::addColumn<int>("processed");
    QTest::addColumn<bool>("cancelled");

    // The callback first sees 1, so a stop value of 0 never matches.
    QTest::newRow("never") << 0 << 4 << false;
    QTest::newRow("after the second") << 2 << 2 << true;
    // Asking to stop after the last entry cancels nothing, as no entry is left to skip.
    QTest::newRow("after the last") << 4 << 4 << false;
}

void TestChangeRun::progressCanStopTheRun()
{
    QFETCH(int, stopAt);
    QFETCH(int, processed);
    QFETCH(bool, cancelled);

    Fixture fx;
    ChangeRequest request;
    request.value = localValue(2023, 12, 24, 18, 30, 0);
    request.creation = false;
    QList<QPair<int, int>> calls;
    // Returning false asks the run to stop. The entry just reported is already done, so stopping
    // at 2 leaves two entries changed and two not reached.
    const ChangeOutcome outcome = RunChange(fx.paths, request, [&](int done, int total) {
        calls.append({done, total});
        return done != stopAt;
    });
    QCOMPARE(outcome.processed, processed);
    QCOMPARE(outcome.changed, processed);
    QCOMPARE(outcome.notReached, 4 - processed);
    QCOMPARE(outcome.cancelled, cancelled);
    QCOMPARE(outcome.failed, 0);
    QList<QPair<int, int>> expected;
    // One call per processed entry, counted from 1, with the full total of 4 even when the run
    // stops early.
    for (int i = 1; i <= processed; ++i)
        expected.append({i, 4});
    QCOMPARE(calls, expected);
    for (int i = 0; i < fx.paths.size(); ++i) {
        Stamp a, w;
        readStamps(fx.paths.at(i), a, w);
        QCOMPARE(w, (i < processed ? ChristmasEve : OriginalWrite));
    }
}

namespace {

// Keeps what it is handed, checks that nothing of a batch is on disk yet, and refuses on request.
class RecordingJournal : public ChangeJournal
{
  public:
    // The default of -1 matches no index, so every batch is accepted.
    int refuseBatch = -1; // index of the batch to refuse
    QList<QList<ChangePlan>> batches;
    QList<ChangeOutcome> ends;
    bool writtenEarly = false;

    // Runs before the batch is written, so each entry planned without error must still have its
    // original last write stamp. A different one means that the run wrote ahead of the journal.
    bool BeginBatch(const QList<ChangePlan>& batch) override
    {
        for (const ChangePlan& plan : batch) {
            // A plan with an error may name an entry that isn't there, so its stamps are not read.
            if (plan.error != StampError::None)
                continue;
            Stamp a, w;
            readStamps(plan.path, a, w);
            if (w != OriginalWrite)
                writtenEarly = true;
        }
        // Appending first makes size() - 1 the index of this batch. A refused batch is therefore
        // recorded too.
        batches.append(batch);
        return batches.size() - 1 != refuseBatch;
    }
    void EndRun(const ChangeOutcome& outcome) override { ends.append(outcome); }
};

} // namespace

void TestChangeRun::journalSeesEveryBatchBeforeItIsWritten_data()
{
    QTest::addColumn<int>("files");
    QTest::addColumn<int>("refuseBatch");

    QTest::newRow("a few") << 3 << -1;
    // With the missing entry this makes 5001 plans, more than the 4096 that one batch may hold, so
    // there are at least two batches. The row that refuses batch 1 depends on that.
    QTest::newRow("more than one full batch") << 5000 << -1;
    QTest::newRow("first batch refused") << 3 << 0;
    QTest::newRow("second batch refused") << 5000 << 1;
}

void TestChangeRun::journalSeesEveryBatchBeforeItIsWritten()
{
    QFETCH(int, files);
    QFETCH(int, refuseBatch);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QList<QByteArray> paths;
    for (int i = 0; i < files; ++i) {
        const QByteArray path = QFile::encodeName(dir.path()) + "/f" + QByteArray::number(i);
        QVERIFY(MakeFile(path));
        QVERIFY(setStamps(path, OriginalAccess, OriginalWrite));
        paths.append(path);
    }
    // One entry that is gone: its plan is handed over with its reason and never written.
    paths.insert(1, QFile::encodeName(dir.path()) + "/missing");

    ChangeRequest request;
    request.value = localValue(2023, 12, 24, 18, 30, 0);
    request.creation = false;
    // Only last write is ticked, which lets the checks below tell a chosen stamp from one that has
    // to stay as it was.
    request.lastAccess = false;
    RecordingJournal journal;
    journal.refuseBatch = refuseBatch;
    const ChangeOutcome outcome = RunChange(paths, request, {}, &journal);

    QVERIFY(!journal.writtenEarly);
    QList<QByteArray> planned;
    for (const QList<ChangePlan>& batch : std::as_const(journal.batches)) {
        QVERIFY(!batch.isEmpty());
        QVERIFY(batch.size() <= 4096);
        for (const ChangePlan& plan : batch) {
            planned.append(plan.path);
            // The plan carries the request's ticks, even for the entry that failed.
            QVERIFY(!plan.chosen.creation && !plan.chosen.lastAccess && plan.chosen.lastWrite);
            if (plan.path.endsWith("/missing")) {
                QCOMPARE(plan.error, StampError::NotFound);
                continue;
            }
            QCOMPARE(plan.error, StampError::None);
            QCOMPARE(plan.before.lastWrite->seconds, OriginalWrite.sec);
            QCOMPARE(plan.before.lastWrite->nanoseconds, OriginalWrite.nsec);
            QCOMPARE(plan.after.lastWrite->seconds, ChristmasEve.sec);
            // A stamp that isn't ticked is still in the plan, with the same value before and
            // after.
            QCOMPARE(*plan.after.lastAccess, *plan.before.lastAccess);
        }
    }
    // The batches joined together have to be the start of the list, in order and with no gap, and
    // the missing entry included.
    QCOMPARE(planned, paths.mid(0, planned.size()));
    // The end is reported exactly once, also when a batch was refused.
    QCOMPARE(journal.ends.size(), 1);
    QCOMPARE(journal.ends.first().processed, outcome.processed);

    // Entries of a refused batch and everything after it are not reached and keep their stamps.
    int written = 0;
    if (refuseBatch < 0) {
        QCOMPARE(planned.size(), paths.size());
        written = files;
    } else {
        // The refused batch is the last one offered; the run asks for no further batch after it.
        QCOMPARE(journal.batches.size(), refuseBatch + 1);
        for (int i = 0; i < refuseBatch; ++i)
            written += int(journal.batches.at(i).size());
        // If batch 0 holds 4096 plans and batch 1 is refused, 4095 files are written. With batch 0
        // refused the sum is already 0 and the missing entry was never counted.
        written -= refuseBatch > 0 ? 1 : 0; // the missing entry lies in the first batch
    }
    QCOMPARE(outcome.stoppedByJournal, refuseBatch >= 0);
    QCOMPARE(outcome.changed, written);
    // With the first batch refused even the missing entry is not reached, so it doesn't count as a
    // failure.
    QCOMPARE(outcome.failed, refuseBatch == 0 ? 0 : 1);
    QCOMPARE(outcome.notReached, int(paths.size()) - outcome.processed);
    int onDisk = 0;
    for (const QByteArray& path : std::as_const(paths)) {
        if (path.endsWith("/missing"))
            continue;
        Stamp a, w;
        readStamps(path, a, w);
        if (w == ChristmasEve)
            ++onDisk;
        else
            QCOMPARE(w, OriginalWrite);
    }
    // Counts the files themselves, so the outcome's numbers are checked against what was really
    // written.
    QCOMPARE(onDisk, written);
}

// Starts a QCoreApplication, so the test needs no display. The tests defined further down run as
// well, because moc takes the slots from the class declaration.
QTEST_GUILESS_MAIN(TestChangeRun)
#include "tst_changerun.moc"

void TestChangeRun::fileNamedTwiceIsShiftedOnce_data()
{
    QTest::addColumn<QByteArray>("again"); // how the file is named the second time
    QTest::addColumn<int>("between");      // other entries between the two names
    QTest::addColumn<bool>("journaled");

    for (const bool journaled : {false, true}) {
        const char* j = journaled ? ", journaled" : "";
        QTest::addRow("same path next to it%s", j) << QByteArray("a.txt") << 0 << journaled;
        // Far enough apart that the second name is planned in a later batch.
        QTest::addRow("same path in a later batch%s", j) << QByteArray("a.txt") << 200 << journaled;
        // Another spelling of the same path, which comparing the path strings would not catch.
        QTest::addRow("through another folder%s", j) << QByteArray("sub/../a.txt") << 200 << journaled;
        // Both names are equal directory entries of one file, so even resolved paths differ. Only
        // the identity of the file shows that they belong together.
        QTest::addRow("hard link%s", j) << QByteArray("link.txt") << 200 << journaled;
    }
}

// The stamps belong to the file, not to its name: however often the list names one file, a shift
// moves it once.
void TestChangeRun::fileNamedTwiceIsShiftedOnce()
{
    QFETCH(QByteArray, again);
    QFETCH(int, between);
    QFETCH(bool, journaled);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QByteArray base = QFile::encodeName(dir.path()) + '/';
    QVERIFY(MakeFile(base + "a.txt"));
    // The path "sub/../a.txt" can be resolved only if this folder exists.
    QVERIFY(MakeFolder(base + "sub"));
    if (again == "link.txt" && !MakeHardLink(base + "a.txt", base + again))
        QSKIP("no hard link can be made here");
    QVERIFY(setStamps(base + "a.txt", OriginalAccess, OriginalWrite));
    QList<QByteArray> paths{base + "a.txt"};
    for (int i = 0; i < between; ++i) {
        const QByteArray path = base + "f" + QByteArray::number(i);
        QVERIFY(MakeFile(path));
        paths.append(path);
    }
    paths.append(base + again);

    ChangeRequest request;
    request.mode = ChangeRequest::Shift;
    request.shift.hours = 1;
    request.creation = false;
    request.lastAccess = false;
    // writtenEarly is not checked in this test: when the second name comes in a later batch, the
    // file may already have been shifted under its first name.
    RecordingJournal journal;
    const ChangeOutcome outcome = RunChange(paths, request, {}, journaled ? &journal : nullptr);
    QCOMPARE(outcome.failed, 0);
    // The repeated name counts as processed and not as failed, although it must not move the stamp
    // again.
    QCOMPARE(outcome.processed, int(paths.size()));
    Stamp a, w;
    readStamps(base + "a.txt", a, w);
    // One hour on, not the 7200 seconds of a double shift. The extra parentheses keep the comma
    // inside the braces from splitting the macro's arguments.
    QCOMPARE(w, (Stamp{OriginalWrite.sec + 3600, OriginalWrite.nsec}));
}

void TestChangeRun::entryReplacedAfterPlanning_data()
{
    QTest::addColumn<bool>("folder");      // the planned entry, and what the link leads to
    QTest::addColumn<bool>("namedByLink"); // the list names a link; it is pointed outside

    QTest::newRow("file swapped for a link to a file outside") << false << false;
    QTest::newRow("folder swapped for a link to a folder outside") << true << false;
    QTest::newRow("link in the list pointed outside") << false << true;
}

// The run plans a batch ahead of writing it: an entry swapped for a link, or a link pointed
// elsewhere, in between sends no write out of the tree, and the entry is reported.
void TestChangeRun::entryReplacedAfterPlanning()
{
    QFETCH(bool, folder);
    QFETCH(bool, namedByLink);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QByteArray base = QFile::encodeName(dir.path()) + '/';
    if (const QString problem = SymlinkProblem(base); !problem.isEmpty())
        QSKIP(qPrintable(problem));
    QVERIFY(MakeFolder(base + "tree"));
    const QByteArray planned = base + "tree/a";
    // Lies beside the tree and is of the same kind as the planned entry, so that a write sent
    // through the link would succeed and show up in its stamps.
    const QByteArray outside = base + "outside";
    for (const QByteArray& path : {planned, outside})
        QVERIFY(folder ? MakeFolder(path) : MakeFile(path));
    QVERIFY(setStamps(planned, OriginalAccess, OriginalWrite));
    QVERIFY(setStamps(outside, OriginalAccess, OriginalWrite));
    const QByteArray named = namedByLink ? base + "tree/link" : planned;
    if (namedByLink)
        QVERIFY(MakeSymlink("a", named));

    ChangeRequest request;
    request.value = localValue(2023, 12, 24, 18, 30, 0);
    request.creation = false;
    ChangePlan plan;
    // Planning and writing are called separately here, which leaves room to swap the entry between
    // the two steps as another program could during a run.
    QCOMPARE(PlanChange(named, request, plan), StampError::None);
    // In the link case only the link goes and tree/a stays. Otherwise the planned entry itself is
    // removed, so that its name is free for the new link.
    if (namedByLink)
        QVERIFY(RemoveFile(named));
    else
        QVERIFY(folder ? QDir(QString::fromUtf8(planned)).removeRecursively() : RemoveFile(planned));
    QVERIFY(MakeSymlink(outside, named));

    // The name exists again but leads to a different entry, so the plan must not be applied to it.
    // The planned entry is reported as no longer found.
    QCOMPARE(ApplyChange(plan), StampError::NotFound);
    Stamp a, w;
    readStamps(outside, a, w);
    // Both stamps outside have to be untouched; the error code alone would not prove that nothing
    // was written.
    QCOMPARE(w, OriginalWrite);
    QCOMPARE(a, OriginalAccess);
}

namespace {

// Calls `swap` as the first batch is handed over: after it was planned, before it is written.
class SwappingJournal : public ChangeJournal
{
  public:
    std::function<void()> swap;
    bool BeginBatch(const QList<ChangePlan>&) override
    {
        if (swap)
            std::exchange(swap, nullptr)();
        return true;
    }
    void EndRun(const ChangeOutcome&) override {}
};

} // namespace

void TestChangeRun::walkedEntrySwappedForALink_data()
{
    QTest::addColumn<QByteArray>("swapped"); // below the selected folder "tree"; empty: tree itself
    QTest::addColumn<bool>("afterPlan");     // else after the walk, before the run

    for (const bool afterPlan : {false, true}) {
        const char* when = afterPlan ? "after its entries were planned" : "after the walk";
        QTest::addRow("subfolder swapped %s", when) << QByteArray("sub") << afterPlan;
        QTest::addRow("file swapped %s", when) << QByteArray("sub/victim") << afterPlan;
        QTest::addRow("selected folder swapped %s", when) << QByteArray() << afterPlan;
    }
}

// An entry the walk found, or a folder on its way, moved away and a link to a like tree outside put
// in its place: nothing outside is read or written, and the entries fail.
void TestChangeRun::walkedEntrySwappedForALink()
{
    QFETCH(QByteArray, swapped);
    QFETCH(bool, afterPlan);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QByteArray base = QFile::encodeName(dir.path()) + '/';
    if (const QString problem = SymlinkProblem(base); !problem.isEmpty())
        QSKIP(qPrintable(problem));
    const QByteArray tree = base + "tree";
    const QList<QByteArray> inTree{tree, tree + "/sub", tree + "/sub/victim"};
    const QByteArray original = swapped.isEmpty() ? tree : tree + '/' + swapped;
    const QByteArray outside = base + "outside", moved = base + "moved";
    QList<QByteArray> all = inTree;
    // The same names below outside as below the swapped entry.
    for (const QByteArray& path : inTree) {
        if (path.startsWith(original))
            all << outside + path.mid(original.size());
    }
    for (const QByteArray& path : std::as_const(all))
        QVERIFY(path.endsWith("victim") || (path == outside && swapped.endsWith("victim"))
                    ? MakeFile(path)
                    : MakeFolder(path));
    for (const QByteArray& path : std::as_const(all))
        QVERIFY(setStamps(path, OriginalAccess, OriginalWrite));

    const FolderWalk walk = ExpandFolders({tree});
    QCOMPARE(walk.paths, inTree);
    const auto swap = [&] {
        QVERIFY(QFile::rename(QString::fromUtf8(original), QString::fromUtf8(moved)));
        QVERIFY(MakeSymlink(outside, original));
    };
    SwappingJournal journal;
    if (afterPlan)
        journal.swap = swap;
    else
        swap();

    ChangeRequest request;
    request.value = localValue(2023, 12, 24, 18, 30, 0);
    request.creation = false;
    const ChangeOutcome outcome = RunChange(walk.paths, request, {}, &journal, walk.folders);

    QList<QByteArray> failed;
    for (const QByteArray& path : inTree) {
        if (path.startsWith(original))
            failed << path;
    }
    QCOMPARE(outcome.changed, int(inTree.size() - failed.size()));
    QCOMPARE(outcome.failed, int(failed.size()));
    for (int i = 0; i < outcome.failures.size(); ++i) {
        QCOMPARE(outcome.failures.at(i).path, failed.at(i));
        QCOMPARE(outcome.failures.at(i).reason, StampError::NotFound);
    }
    // Outside and the moved entries as they were, to the nanosecond.
    for (const QByteArray& path : std::as_const(all)) {
        if (!path.startsWith(outside) && !path.startsWith(original))
            continue;
        const QByteArray now = path.startsWith(original) ? moved + path.mid(original.size()) : path;
        DiskStamps stamps;
        QVERIFY(ReadDiskStamps(now, stamps, false));
        QCOMPARE(stamps.write, OriginalWrite);
        QCOMPARE(stamps.access, OriginalAccess);
    }
}

void TestChangeRun::pathListGivesBackEveryPath_data()
{
    QTest::addColumn<QList<QByteArray>>("paths");
    QTest::newRow("a walk's order") << QList<QByteArray>{"/t/a",   "/t/a/x", "/t/a/sub", "/t/a/sub/y",
                                                         "/t/a/z", "/t/b",   "/t/a/x"};
    QTest::newRow("without a folder, or without a name")
        << QList<QByteArray>{"x", "dir/", "/", "", "./a//b", "x"};
    // Names of more than the part they are kept in: each entry keeps its own.
    QList<QByteArray> many;
    for (int i = 0; i < 100'000; ++i)
        many << "/t/d" + QByteArray::number(i % 7) + '/' + QByteArray(1 + i % 50, char('a' + i % 26));
    many << "/t/" + QByteArray(3 << 20, 'n') << "/t/e";
    QTest::newRow("more names than a part holds") << many;
}

// The run's entries, kept compactly, come back byte for byte.
void TestChangeRun::pathListGivesBackEveryPath()
{
    QFETCH(QList<QByteArray>, paths);
    const PathList list(paths);
    QCOMPARE(list.Size(), paths.size());
    for (qsizetype i = 0; i < paths.size(); ++i) {
        if (list.At(i) != paths[i])
            QFAIL(qPrintable(QStringLiteral("entry %1").arg(i)));
    }
}
