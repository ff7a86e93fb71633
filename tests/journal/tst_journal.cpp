#include "journal/History.h"
#include "journal/JournalFormat.h"
#include "journal/JournalWriter.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Kronel;

namespace {

StampTime T(qint64 s, qint32 ns = 0)
{
    return {s, ns};
}

JournalHeader ShiftHeader(int hours)
{
    JournalHeader h;
    h.mode = JournalHeader::Shift;
    h.startMs = 1'700'000'000'000;
    h.shift.hours = hours;
    h.chosen = {false, true, true};
    h.folder = QByteArray("/tmp/f\xff\xfe/");
    h.programVersion = QStringLiteral("2.1.0");
    h.total = 3;
    return h;
}

// Three entries: a plain one, one with a stamp before 1970 and nanoseconds at their top, and one
// whose creation is unknown; the path of the second is not valid UTF-8.
QByteArray ThreeEntryJournal(bool closed)
{
    QByteArray bytes = EncodeJournalStart() + EncodeHeader(ShiftHeader(1));
    RawStamps a;
    a.lastWrite = T(1'623'326'400, 123'456'789);
    a.lastAccess = T(1'623'412'800, 987'654'321);
    a.creation = T(1'600'000'000, 1);
    RawStamps b;
    b.lastWrite = T(-12'219'292'800, 999'999'999);
    b.lastAccess = T(0);
    b.creation = T(5);
    b.isDirectory = true;
    RawStamps c;
    c.lastWrite = T(42);
    c.lastAccess = T(43);
    RawStamps later = a;
    later.lastWrite->seconds += 3600;
    later.lastAccess->seconds += 3600;
    EncodeEntry(bytes, "/tmp/f/a.txt", {false, true, true}, a, later);
    EncodeEntry(bytes, QByteArray("/tmp/f/\xe4\x00x", 9), {true, false, true}, b, b);
    EncodeEntry(bytes, "/tmp/f/c", {false, true, false}, c, c);
    if (closed) {
        JournalClosing closing;
        closing.changed = 2;
        closing.failed = 1;
        closing.processed = 3;
        closing.failures.append({"/tmp/f/c", StampError::NoPermission});
        bytes += EncodeClosing(closing);
    }
    return bytes;
}

bool WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

} // namespace

class TestJournal : public QObject
{
    Q_OBJECT

  private slots:
    void init();
    void roundTrip();
    void damaged_data();
    void damaged();
    void historyFolder();
    void states_data();
    void states();
    void retention();
    void unwritableFolder();

  private:
    QTemporaryDir m_state;
    QString m_folder;
};

void TestJournal::init()
{
    QVERIFY(m_state.isValid());
    qputenv("XDG_STATE_HOME", m_state.path().toUtf8());
    m_folder = HistoryFolder();
    QDir(m_folder).removeRecursively();
    QVERIFY(QDir().mkpath(m_folder));
}

void TestJournal::roundTrip()
{
    const JournalContents j = DecodeJournal(ThreeEntryJournal(true));
    QVERIFY(!j.damaged);
    QVERIFY(j.hasHeader && j.hasClosing);
    QCOMPARE(j.header.mode, JournalHeader::Shift);
    QCOMPARE(j.header.shift.hours, 1);
    QCOMPARE(j.header.folder, QByteArray("/tmp/f\xff\xfe/"));
    QCOMPARE(j.header.startMs, 1'700'000'000'000);
    QCOMPARE(j.entries.size(), 3);
    QCOMPARE(j.entries[1].path, QByteArray("/tmp/f/\xe4\x00x", 9));
    QCOMPARE(j.entries[1].before.lastWrite->seconds, -12'219'292'800);
    QCOMPARE(j.entries[1].before.lastWrite->nanoseconds, 999'999'999);
    QVERIFY(j.entries[1].before.isDirectory);
    QVERIFY(j.entries[1].chosen.creation && !j.entries[1].chosen.lastAccess);
    QVERIFY(!j.entries[2].before.creation);
    QCOMPARE(j.entries[0].after.lastWrite->seconds, 1'623'326'400 + 3600);
    QCOMPARE(j.closing.changed, 2);
    QCOMPARE(j.closing.failures.size(), 1);
    QCOMPARE(j.closing.failures[0].reason, StampError::NoPermission);
}

void TestJournal::damaged_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("entries");
    QTest::addColumn<bool>("hasHeader");
    QTest::addColumn<bool>("unknownVersion");

    const QByteArray whole = ThreeEntryJournal(false);
    QTest::newRow("torn last record") << whole.left(whole.size() - 7) << 2 << true << false;
    QByteArray next;
    EncodeEntry(next, "/tmp/f/d", {true, true, true}, {}, {});
    QTest::newRow("only the length of a next record") << whole + next.left(4) << 3 << true << false;
    QTest::newRow("next record without its checksum") << whole + next.chopped(4) << 3 << true << false;
    QTest::newRow("garbage after the last record") << whole + QByteArray(37, '\x5a') << 3 << true << false;
    QTest::newRow("zeros after the last record") << whole + QByteArray(4096, '\0') << 3 << true << false;

    QByteArray flipped = whole;
    flipped[flipped.size() - 30] = char(flipped[flipped.size() - 30] ^ 0x10);
    QTest::newRow("a bit flipped in the last record") << flipped << 2 << true << false;

    QByteArray future = whole;
    future[8] = char(JournalFormatVersion + 1);
    QTest::newRow("future format version") << future << 0 << false << true;
    QTest::newRow("not a journal") << QByteArray("Hallo Welt, kein Verlauf.") << 0 << false << false;
    QTest::newRow("empty file") << QByteArray() << 0 << false << false;
    QTest::newRow("torn header") << whole.left(30) << 0 << false << false;

    // A huge length from garbage must not make the reader allocate or run past the end.
    QByteArray hugeLength = EncodeJournalStart() + EncodeHeader(ShiftHeader(1));
    hugeLength += QByteArray("\xff\xff\xff\x7f", 4) + QByteArray(16, 'x');
    QTest::newRow("huge length") << hugeLength << 0 << true << false;
}

// Whole records before the damage are read; nothing after it.
void TestJournal::damaged()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, entries);
    QFETCH(bool, hasHeader);
    QFETCH(bool, unknownVersion);

    const QString path = m_folder + "/20240101-120000-000-1" + JournalSuffix;
    QVERIFY(WriteFile(path, bytes));
    const JournalContents j = ReadJournal(path);
    QVERIFY(j.damaged);
    QCOMPARE(j.hasHeader, hasHeader);
    QCOMPARE(j.unknownVersion, unknownVersion);
    QCOMPARE(j.entries.size(), entries);
    QVERIFY(!j.hasClosing);
    for (const JournalEntry& e : j.entries)
        QVERIFY(e.path.startsWith("/tmp/f/"));

    const QList<RunSummary> runs = ListRuns();
    QCOMPARE(runs.size(), 1);
    QCOMPARE(runs[0].state, RunSummary::Damaged);
    QCOMPARE(RunStateText(runs[0].state), QStringLiteral("beschädigt"));
}

void TestJournal::historyFolder()
{
    QCOMPARE(HistoryFolder(), m_state.path() + "/Telvar/Kronel/Verlauf");
    qputenv("XDG_STATE_HOME", "relative/path");
    QCOMPARE(HistoryFolder(), QDir::homePath() + "/.local/state/Telvar/Kronel/Verlauf");
    qunsetenv("XDG_STATE_HOME");
    QCOMPARE(HistoryFolder(), QDir::homePath() + "/.local/state/Telvar/Kronel/Verlauf");
}

void TestJournal::states_data()
{
    // Each row: runs oldest first, as "kind:target" (target = index of the run an undo undoes);
    // kinds: f finished, c cancelled, x crashed, d damaged; uf/uc/ux an undo finished/cancelled/crashed.
    QTest::addColumn<QStringList>("runs");
    QTest::addColumn<QStringList>("states"); // newest first
    QTest::addColumn<int>("undoable");       // index, oldest first, of the run Ctrl+Z takes; -1 none

    QTest::newRow("finished") << QStringList{"f"} << QStringList{"abgeschlossen"} << 0;
    QTest::newRow("cancelled") << QStringList{"c"} << QStringList{"abgebrochen"} << 0;
    QTest::newRow("crashed") << QStringList{"x"} << QStringList{"abgestürzt"} << 0;
    QTest::newRow("damaged") << QStringList{"d"} << QStringList{"beschädigt"} << 0;
    QTest::newRow("undone") << QStringList{"f", "f", "uf:1"}
                            << QStringList{"abgeschlossen", "rückgängig gemacht", "abgeschlossen"} << 0;
    QTest::newRow("undo cancelled: not undone")
        << QStringList{"f", "uc:0"} << QStringList{"abgebrochen", "abgeschlossen"} << 0;
    QTest::newRow("undo crashed: not undone")
        << QStringList{"c", "ux:0"} << QStringList{"abgestürzt", "abgebrochen"} << 0;
    QTest::newRow("undo undone again")
        << QStringList{"f", "uf:0", "uf:1"}
        << QStringList{"abgeschlossen", "rückgängig gemacht", "abgeschlossen"} << 0;
    QTest::newRow("everything undone")
        << QStringList{"x", "uf:0"} << QStringList{"abgeschlossen", "rückgängig gemacht"} << -1;
}

void TestJournal::states()
{
    QFETCH(QStringList, runs);
    QFETCH(QStringList, states);
    QFETCH(int, undoable);

    QStringList ids;
    for (int i = 0; i < runs.size(); ++i) {
        const QString kind = runs[i].section(u':', 0, 0);
        ids.append(QStringLiteral("20240101-1200%1-000-7").arg(i, 2, 10, QLatin1Char('0')));
        JournalHeader h = ShiftHeader(1);
        if (kind.startsWith(u'u')) {
            h.mode = JournalHeader::Undo;
            h.undoOf = ids[runs[i].section(u':', 1).toInt()];
        }
        QByteArray bytes = EncodeJournalStart() + EncodeHeader(h);
        RawStamps s;
        s.lastWrite = T(1000);
        EncodeEntry(bytes, "/tmp/f/a", h.chosen, s, s);
        JournalClosing closing;
        closing.cancelled = kind.endsWith(u'c');
        if (!kind.endsWith(u'x'))
            bytes += EncodeClosing(closing);
        if (kind == "d")
            bytes += "kaputt";
        QVERIFY(WriteFile(m_folder + u'/' + ids[i] + JournalSuffix, bytes));
    }

    const QList<RunSummary> listed = ListRuns();
    QStringList got;
    for (const RunSummary& run : listed)
        got.append(RunStateText(run.state));
    QCOMPARE(got, states);
    QCOMPARE(listed.first().id, ids.last());
    QCOMPARE(LatestUndoableRun(listed), undoable < 0 ? QString() : ids[undoable]);
}

void TestJournal::retention()
{
    // 104 old runs, of which the oldest sit between the newer ones by name only: age is the name.
    for (int i = 0; i < 104; ++i) {
        const QString id = QStringLiteral("20240101-%1-000-9").arg(100000 + i);
        QVERIFY(WriteFile(m_folder + u'/' + id + JournalSuffix,
                          EncodeJournalStart() + EncodeHeader(ShiftHeader(1))));
    }
    QVERIFY(WriteFile(m_folder + "/notiz.txt", "bleibt"));

    JournalWriter writer;
    QVERIFY2(writer.Open(ShiftHeader(2)), qPrintable(writer.ErrorText()));
    writer.EndRun({});
    const QList<RunSummary> runs = ListRuns();
    QCOMPARE(runs.size(), HistoryMaxRuns);
    QCOMPARE(runs.first().id, writer.RunId());
    QCOMPARE(runs.last().id, QStringLiteral("20240101-100005-000-9"));
    QVERIFY(QFile::exists(m_folder + "/notiz.txt"));

    // The size limit: with room for three journals, the three newest stay; the run being
    // written stays even when it alone is over the limit.
    PruneHistory(m_folder, HistoryMaxRuns, runs[0].bytes + runs[1].bytes + runs[2].bytes + runs[3].bytes - 1);
    QCOMPARE(ListRuns().size(), 3);
    PruneHistory(m_folder, HistoryMaxRuns, 1, writer.RunId());
    QCOMPARE(ListRuns().size(), 1);
    QCOMPARE(ListRuns().first().id, writer.RunId());
}

// A history folder that can't be made: the writer says so and leaves nothing behind.
void TestJournal::unwritableFolder()
{
    QVERIFY(WriteFile(m_state.path() + "/blocked", "a file where a folder should be"));
    qputenv("XDG_STATE_HOME", (m_state.path() + "/blocked").toUtf8());
    JournalWriter writer;
    QVERIFY(!writer.Open(ShiftHeader(1)));
    QVERIFY(!writer.ErrorText().isEmpty());
    QVERIFY(writer.RunId().isEmpty());
    QVERIFY(!writer.BeginBatch({}));
}

QTEST_GUILESS_MAIN(TestJournal)
#include "tst_journal.moc"
