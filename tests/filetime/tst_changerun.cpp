// The change run over a list of entries: both modes, the stamp choice, failures and stopping.
#include "../StampFixture.h"
#include "filetime/ChangeRun.h"
#include "filetime/DateTime.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Kronel;

namespace {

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

void readStamps(const QByteArray& path, Stamp& access, Stamp& write)
{
    RawStamps raw;
    QVERIFY2(ReadRawStamps(path, raw), path.constData());
    access = raw.access;
    write = raw.write;
}

// Three files and a folder, all with the original stamps.
struct Fixture
{
    QTemporaryDir dir;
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
        for (const QByteArray& p : paths)
            setStamps(p, OriginalAccess, OriginalWrite);
    }
};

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
};

void TestChangeRun::run_data()
{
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
    QTest::newRow("zero shift cuts ticks")
        << shift << ShiftAmounts{} << true << true << cutToMs(OriginalAccess) << cutToMs(OriginalWrite);
    QTest::newRow("zero shift, last access only")
        << shift << ShiftAmounts{} << true << false << cutToMs(OriginalAccess) << OriginalWrite;
    QTest::newRow("zero shift, none ticked")
        << shift << ShiftAmounts{} << false << false << OriginalAccess << OriginalWrite;
    // 1 week 2 days 3 hours 4 minutes 5 seconds; no clock change near June.
    const qint64 duration = 9 * 86400 + 3 * 3600 + 4 * 60 + 5;
    QTest::newRow("shift by durations") << shift << ShiftAmounts{0, 0, 1, 2, 3, 4, 5} << false << true
                                        << OriginalAccess << Stamp{OriginalWrite.sec + duration, 123'000'000};
    // Years before months: 10.06.2021 -> 10.08.2022, 426 days, summer time at both ends.
    QTest::newRow("shift by a year and two months")
        << shift << ShiftAmounts{1, 2, 0, 0, 0, 0, 0} << false << true << OriginalAccess
        << Stamp{OriginalWrite.sec + 426 * 86400, 123'000'000};
    QTest::newRow("shift backwards") << shift << ShiftAmounts{0, 0, 0, -3, 0, 0, -1} << true << false
                                     << Stamp{OriginalAccess.sec - 3 * 86400 - 1, 987'000'000}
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
    request.value = localValue(2023, 12, 24, 18, 30, 0);
    request.shift = shift;
    request.creation = false; // ext4 and tmpfs keep the birth time to themselves
    request.lastAccess = lastAccess;
    request.lastWrite = lastWrite;

    const ChangeOutcome outcome = RunChange(fx.paths, request);
    QCOMPARE(outcome.failed, 0);
    QCOMPARE(outcome.processed, 4);
    QVERIFY(!outcome.cancelled);
    for (const QByteArray& p : fx.paths) {
        Stamp a, w;
        readStamps(p, a, w);
        QCOMPARE(a, access);
        QCOMPARE(w, write);
    }
}

void TestChangeRun::failuresAreCountedAndTheRunGoesOn_data()
{
    QTest::addColumn<bool>("removeSecond");
    QTest::addColumn<int>("year");
    QTest::addColumn<int>("failed");
    QTest::addColumn<QList<bool>>("changed");

    QTest::newRow("missing entry in the middle") << true << 2023 << 1 << QList<bool>{true, false, true, true};
    // 00:10 local on the first day of 1601 lies before the first file time in any zone east of UTC.
    QTest::newRow("date without a file time")
        << false << 1601 << 4 << QList<bool>{false, false, false, false};
    QTest::newRow("date the file system cannot hold")
        << false << 1700 << 4 << QList<bool>{false, false, false, false};
}

void TestChangeRun::failuresAreCountedAndTheRunGoesOn()
{
    QFETCH(bool, removeSecond);
    QFETCH(int, year);
    QFETCH(int, failed);
    QFETCH(QList<bool>, changed);

    Fixture fx;
    if (year == 1700) {
        // Only file systems that clamp old dates (ext4 does) can show this.
        const QByteArray probe = fx.paths.at(0);
        const Stamp old{-8'520'336'000, 0}; // 1700-01-01 00:00:00 UTC
        setStamps(probe, old, old);
        Stamp a, w;
        readStamps(probe, a, w);
        setStamps(probe, OriginalAccess, OriginalWrite);
        if (w == old)
            QSKIP("this file system stores 1700 exactly");
    }
    if (removeSecond)
        QVERIFY(QFile::remove(QString::fromUtf8(fx.paths.at(1))));

    ChangeRequest request;
    request.value = year == 1601 ? localValue(1601, 1, 1, 0, 10, 0) : localValue(year, 12, 24, 18, 30, 0);
    request.creation = false;
    const ChangeOutcome outcome = RunChange(fx.paths, request);
    QCOMPARE(outcome.failed, failed);
    QCOMPARE(outcome.processed, 4);
    QVERIFY(!outcome.cancelled);
    for (int i = 0; i < fx.paths.size(); ++i) {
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

void TestChangeRun::progressCanStopTheRun_data()
{
    QTest::addColumn<int>("stopAt");
    QTest::addColumn<int>("processed");
    QTest::addColumn<bool>("cancelled");

    QTest::newRow("never") << 0 << 4 << false;
    QTest::newRow("after the second") << 2 << 2 << true;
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
    const ChangeOutcome outcome = RunChange(fx.paths, request, [&](int done, int total) {
        calls.append({done, total});
        return done != stopAt;
    });
    QCOMPARE(outcome.processed, processed);
    QCOMPARE(outcome.cancelled, cancelled);
    QCOMPARE(outcome.failed, 0);
    QList<QPair<int, int>> expected;
    for (int i = 1; i <= processed; ++i)
        expected.append({i, 4});
    QCOMPARE(calls, expected);
    for (int i = 0; i < fx.paths.size(); ++i) {
        Stamp a, w;
        readStamps(fx.paths.at(i), a, w);
        QCOMPARE(w, (i < processed ? ChristmasEve : OriginalWrite));
    }
}

QTEST_GUILESS_MAIN(TestChangeRun)
#include "tst_changerun.moc"
