// The journal of change runs, the history and undo: real files, a temporary state folder.
#include "../MountedImage.h"
#include "../StampFixture.h"
#include "filetime/ChangeRun.h"
#include "filetime/StampText.h"
#include "journal/ChangeSession.h"
#include "journal/History.h"
#include "journal/JournalFormat.h"
#include "journal/JournalWriter.h"
#include "journal/Undo.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <csignal>
#include <cstdio>
#include <memory>
#include <vector>
#ifndef Q_OS_WIN
#include <sys/resource.h>
#endif

using namespace Kronel;

namespace {

ChangeRequest ChristmasRequest();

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
        closing.failures.append({"/tmp/f/d.jpg", StampError::NoRecordingDate});
        bytes += EncodeClosing(closing);
    }
    return bytes;
}

bool WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

QStringList Ids(const QList<RunSummary>& runs)
{
    QStringList ids;
    for (const RunSummary& run : runs)
        ids.append(run.id);
    return ids;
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
    void modeText_data();
    void modeText();
    void runTimeText_data();
    void runTimeText();
    void states_data();
    void states();
    void retention();
    void runsOfOneMillisecondKeepTheirOrder();
    void unwritableFolder();
    void undo_data();
    void undo();
    void undoLeavesWhatTheRunLeft_data();
    void undoLeavesWhatTheRunLeft();
    void undoStaysInItsFolder_data();
    void undoStaysInItsFolder();
    void undoOnCoarseFileSystems_data();
    void undoOnCoarseFileSystems();
    void undoNeedsItsJournal();
    void sessionWritesNothingWhenItMayNot_data();
    void sessionWritesNothingWhenItMayNot();
    void sessionRunStaysBelowTheWalkedFolder();
    void heldJournalsOutlastRetention_data();
    void heldJournalsOutlastRetention();
    void diskFullStopsTheRun();
    void failedWriteEndsOnAWholeRecord_data();
    void failedWriteEndsOnAWholeRecord();
    void crash();
    void entriesOfARun_data();
    void entriesOfARun();

  private:
    QTemporaryDir m_state;
    QString m_folder;
};

void TestJournal::init()
{
    QVERIFY(m_state.isValid());
    qputenv(HistoryBaseVariable(), m_state.path().toUtf8());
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
    QCOMPARE(j.closing.failures.size(), 2);
    QCOMPARE(j.closing.failures[0].reason, StampError::NoPermission);
    QCOMPARE(j.closing.failures[1].reason, StampError::NoRecordingDate);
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

    // A journal without a whole header holds no run (a run killed at its very start leaves one):
    // never listed, and gone at the next run's start.
    const bool run = hasHeader || unknownVersion;
    const QList<RunSummary> runs = ListRuns();
    QCOMPARE(runs.size(), run ? 1 : 0);
    // A newer program's journal is no damaged one: it may be whole, only not for this program.
    if (run)
        QCOMPARE(RunStateText(runs[0].state), unknownVersion
                                                  ? QStringLiteral("von einer neueren Programmversion")
                                                  : QStringLiteral("beschädigt"));
    JournalWriter next;
    QVERIFY2(next.Open(ShiftHeader(2)), qPrintable(next.ErrorText()));
    next.EndRun(JournalClosing{});
    QCOMPARE(QFile::exists(path), run);
    QCOMPARE(ListRuns().size(), run ? 2 : 1);
}

void TestJournal::historyFolder()
{
    QCOMPARE(HistoryFolder(), m_state.path() + "/Telvar/Kronel/Verlauf");
    const QString userFolder = DefaultHistoryBase() + "/Telvar/Kronel/Verlauf";
    qputenv(HistoryBaseVariable(), "relative/path");
    QCOMPARE(HistoryFolder(), userFolder);
    qunsetenv(HistoryBaseVariable());
    QCOMPARE(HistoryFolder(), userFolder);
}

void TestJournal::modeText_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QList<int>>("shift");
    QTest::addColumn<int>("source");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<int>>("fallbacks"); // the sources tried after the first

    const QList<int> none(7, 0);
    QTest::newRow("Datum+Zeit") << int(ChangeRequest::Absolute) << none << 0
                                << "Datum+Zeit: 24.12.2023 18:30:00" << QList<int>{};
    QTest::newRow("one hour") << int(ChangeRequest::Shift) << QList<int>{0, 0, 0, 0, 1, 0, 0} << 0
                              << "Timeshift: +1 Std." << QList<int>{};
    QTest::newRow("every amount") << int(ChangeRequest::Shift) << QList<int>{-1, 2, -3, 4, -5, 6, -7} << 0
                                  << "Timeshift: -1 J. +2 Mon. -3 Wo. +4 Tg. -5 Std. +6 Min. -7 Sek."
                                  << QList<int>{};
    QTest::newRow("shift by nothing")
        << int(ChangeRequest::Shift) << none << 0 << "Timeshift: 0" << QList<int>{};
    QTest::newRow("creation") << int(ChangeRequest::Take) << none << int(TakeSource::Creation)
                              << "Übernehmen: Erstelldatum" << QList<int>{};
    QTest::newRow("photo") << int(ChangeRequest::Take) << none << int(TakeSource::RecordingDate)
                           << "Übernehmen: Aufnahmedatum (Foto/Video)" << QList<int>{};
    // Named as the system's file manager shows it.
    QTest::newRow("reference file") << int(ChangeRequest::Take) << none << int(TakeSource::ReferenceFile)
                                    << "Übernehmen: Referenzdatei " +
                                           QDir::toNativeSeparators("/tmp/vorlage.jpg")
                                    << QList<int>{};
    // A chain in the order tried, each file or folder named.
    QTest::newRow("photo, else the name")
        << int(ChangeRequest::Take) << none << int(TakeSource::RecordingDate)
        << "Übernehmen: Aufnahmedatum (Foto/Video), sonst Datum im Dateinamen"
        << QList<int>{int(TakeSource::NameDate)};
    QTest::newRow("companion, else a folder, else the reference")
        << int(ChangeRequest::Take) << none << int(TakeSource::Sidecar)
        << "Übernehmen: Begleitdatei, sonst Gleichnamiger Eintrag in Ordner " +
               QDir::toNativeSeparators("/tmp/original") + ", sonst Referenzdatei " +
               QDir::toNativeSeparators("/tmp/vorlage.jpg")
        << QList<int>{int(TakeSource::SameNameInFolder), int(TakeSource::ReferenceFile)};
    QTest::newRow("folder's name") << int(ChangeRequest::Take) << none << int(TakeSource::FolderNameDate)
                                   << "Übernehmen: Datum im Ordnernamen" << QList<int>{};
    QTest::newRow("saved list") << int(ChangeRequest::Take) << none << int(TakeSource::SavedList)
                                << "Übernehmen: Gespeicherte Liste " +
                                       QDir::toNativeSeparators("/tmp/stempel.json")
                                << QList<int>{};
}

// What the history shows of a run, from the request the journal was started with.
void TestJournal::modeText()
{
    QFETCH(int, mode);
    QFETCH(QList<int>, shift);
    QFETCH(int, source);
    QFETCH(QString, text);
    QFETCH(QList<int>, fallbacks);

    ChangeRequest request = ChristmasRequest();
    request.mode = ChangeRequest::Mode(mode);
    request.shift = {shift[0], shift[1], shift[2], shift[3], shift[4], shift[5], shift[6]};
    request.source = TakeSource(source);
    request.reference = "/tmp/vorlage.jpg";
    request.sourceFolder = "/tmp/original";
    request.savedList = "/tmp/stempel.json";
    for (int f : fallbacks)
        request.fallbacks.append(TakeSource(f));
    const QByteArray bytes = EncodeJournalStart() + EncodeHeader(HeaderForChange(request, "/tmp/f/", 1));
    const JournalContents j = DecodeJournal(bytes);
    QVERIFY(j.hasHeader);
    QCOMPARE(RunModeText(j.header), text);
}

void TestJournal::runTimeText_data()
{
    QTest::addColumn<qint64>("startMs");
    QTest::addColumn<QString>("undoOf"); // the id of the run an undo takes back, else empty
    QTest::addColumn<QString>("time");   // when the run started, local time
    QTest::addColumn<QString>("mode");   // empty: not checked
    QTest::newRow("winter") << Q_INT64_C(1703439000123) << QString() << "24.12.2023 18:30:00" << QString();
    QTest::newRow("summer") << Q_INT64_C(1719828000999) << QString() << "01.07.2024 12:00:00" << QString();
    QTest::newRow("an undo names the run's local time") << Q_INT64_C(1719828000000) << "20231224-173000-123-1"
                                                        << "01.07.2024 12:00:00"
                                                        << "Rückgängig: Lauf vom 24.12.2023 18:30:00";
}

// The history shows a run's time as the list shows stamps, in the program's local time (Berlin here).
void TestJournal::runTimeText()
{
    QFETCH(qint64, startMs);
    QFETCH(QString, undoOf);
    QFETCH(QString, time);
    QFETCH(QString, mode);
    JournalHeader header = HeaderForChange(ChristmasRequest(), "/tmp/f/", 1);
    header.startMs = startMs;
    if (!undoOf.isEmpty()) {
        header.mode = JournalHeader::Undo;
        header.undoOf = undoOf;
    }
    QCOMPARE(RunTimeText(header), time);
    if (!mode.isEmpty())
        QCOMPARE(RunModeText(header), mode);
}

void TestJournal::states_data()
{
    // Each row: runs oldest first, as "kind:target" (target = index of the run an undo undoes);
    // kinds: f finished, c cancelled, x crashed, d damaged; uf/uc/ux an undo finished/cancelled/crashed;
    // r a run still writing its journal, rd one whose last record is only half there yet; n a journal
    // of a newer format version.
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
    // Undo takes the newest run and refuses it while it goes, or when it can't read it; it never
    // takes an older one in its place.
    QTest::newRow("running") << QStringList{"f", "r"} << QStringList{"läuft", "abgeschlossen"} << 1;
    QTest::newRow("running, last record half written") << QStringList{"rd"} << QStringList{"läuft"} << 0;
    QTest::newRow("newer format version")
        << QStringList{"f", "n"} << QStringList{"von einer neueren Programmversion", "abgeschlossen"} << 1;
}

void TestJournal::states()
{
    QFETCH(QStringList, runs);
    QFETCH(QStringList, states);
    QFETCH(int, undoable);

    QStringList ids;
    std::vector<std::unique_ptr<DurableFile>> writing; // the journals of the runs still going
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
        if (!kind.endsWith(u'x') && !kind.startsWith(u'r'))
            bytes += EncodeClosing(closing);
        if (kind.endsWith(u'd'))
            bytes += "kaputt";
        if (kind == "n")
            bytes[8] = char(JournalFormatVersion + 1);
        const QString path = m_folder + u'/' + ids[i] + JournalSuffix;
        if (kind.startsWith(u'r')) {
            writing.push_back(std::make_unique<DurableFile>());
            QVERIFY(writing.back()->Create(path));
            QVERIFY(writing.back()->Append(bytes) && writing.back()->Flush());
        } else {
            QVERIFY(WriteFile(path, bytes));
        }
    }

    const QList<RunSummary> listed = ListRuns();
    QStringList got;
    for (const RunSummary& run : listed)
        got.append(RunStateText(run.state));
    QCOMPARE(got, states);
    QCOMPARE(listed.first().id, ids.last());
    QCOMPARE(LatestUndoableRun(listed), undoable < 0 ? QString() : ids[undoable]);

    // What undo does with that run: refuse one still going, and one it can't read.
    if (undoable < 0)
        return;
    const QString kind = runs[undoable].section(u':', 0, 0);
    const UndoOutcome o = UndoRun(ids[undoable], UndoJournal::Without);
    QCOMPARE(o.targetRunning, kind.startsWith(u'r'));
    QCOMPARE(o.unknownVersion, kind == "n");
    QCOMPARE(ListRuns().size(), runs.size());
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

    // Each of them can still be undone: the new run names the five it takes out before it writes,
    // and takes them out only when told to.
    JournalWriter writer;
    const QList<RunSummary> givenUp = writer.RunsGivenUp();
    QCOMPARE(Ids(givenUp),
             (QStringList{"20240101-100000-000-9", "20240101-100001-000-9", "20240101-100002-000-9",
                          "20240101-100003-000-9", "20240101-100004-000-9"}));
    QCOMPARE(
        RunsGivenUpText(givenUp),
        QStringLiteral("Die 5 Läufe vom 14.11.2023 23:13:20 bis 14.11.2023 23:13:20 lassen sich danach "
                       "nicht mehr rückgängig machen (der Verlauf behält die letzten 100 Läufe, zusammen "
                       "höchstens 200 MB)."));
    QVERIFY2(writer.Open(ShiftHeader(2), Ids(givenUp)), qPrintable(writer.ErrorText()));
    writer.EndRun(JournalClosing{});
    const QList<RunSummary> runs = ListRuns();
    QCOMPARE(runs.size(), HistoryMaxRuns);
    QCOMPARE(runs.first().id, writer.RunId());
    QCOMPARE(runs.last().id, QStringLiteral("20240101-100005-000-9"));
    QVERIFY(QFile::exists(m_folder + "/notiz.txt"));

    // The size limit: the newest run that can still be undone does not count against it; of the
    // others, the newest that fit beside it stay.
    const QStringList all = Ids(runs);
    PruneHistory(m_folder, HistoryMaxRuns, runs[1].bytes + runs[2].bytes + runs[3].bytes + runs[4].bytes - 1,
                 {}, all);
    QCOMPARE(ListRuns().size(), 4);
    // No run that can still be undone goes unless the caller says so.
    PruneHistory(m_folder, HistoryMaxRuns, 1);
    QCOMPARE(ListRuns().size(), 4);
    PruneHistory(m_folder, HistoryMaxRuns, 1, writer.RunId(), all);
    QCOMPARE(ListRuns().size(), 1);
    QCOMPARE(ListRuns().first().id, writer.RunId());
}

// Runs started within one millisecond: the newest still lists first, so that an undo made at once
// counts for its run.
void TestJournal::runsOfOneMillisecondKeepTheirOrder()
{
    QStringList opened;
    for (int i = 0; i < 30; ++i) {
        JournalWriter writer;
        QVERIFY2(writer.Open(ShiftHeader(1)), qPrintable(writer.ErrorText()));
        writer.EndRun(JournalClosing{});
        opened.prepend(writer.RunId());
    }
    QStringList listed;
    for (const RunSummary& run : ListRuns())
        listed.append(run.id);
    QCOMPARE(listed, opened);
}

// A history folder that can't be made: the writer says so and leaves nothing behind.
void TestJournal::unwritableFolder()
{
    QVERIFY(WriteFile(m_state.path() + "/blocked", "a file where a folder should be"));
    qputenv(HistoryBaseVariable(), (m_state.path() + "/blocked").toUtf8());
    JournalWriter writer;
    QVERIFY(!writer.Open(ShiftHeader(1)));
    QVERIFY(!writer.ErrorText().isEmpty());
    QVERIFY(writer.RunId().isEmpty());
    QVERIFY(!writer.BeginBatch({}));
}

// ---- undo cases (need the engine) ----
namespace {

TDateTime ChristmasEveValue()
{
    SYSTEMTIME f;
    f.wYear = 2023;
    f.wMonth = 12;
    f.wDay = 24;
    f.wHour = 18;
    f.wMinute = 30;
    return FieldsToDateTime(f);
}

ChangeRequest ChristmasRequest()
{
    ChangeRequest request;
    request.mode = ChangeRequest::Absolute;
    request.value = ChristmasEveValue();
    request.creation = false;
    request.lastAccess = true;
    request.lastWrite = true;
    return request;
}

// Forwards the batches but never closes the journal, as a run killed before its end leaves it.
class UnclosedJournal : public ChangeJournal
{
  public:
    explicit UnclosedJournal(JournalWriter& writer) : m_writer(writer) {}
    bool BeginBatch(const QList<ChangePlan>& batch) override { return m_writer.BeginBatch(batch); }
    void EndRun(const ChangeOutcome&) override {}

  private:
    JournalWriter& m_writer;
};

// Files f0.txt .. with stamps of their own, each with ticks below the second as fine as the platform
// keeps them, and a folder.
struct Entries
{
    QTemporaryDir dir;
    QByteArray base;
    QList<QByteArray> paths;
    QList<Stamp> access, write;

    explicit Entries(int files)
    {
        base = QFile::encodeName(dir.path()) + '/';
        for (int i = 0; i < files; ++i) {
            const QByteArray path = base + "f" + QByteArray::number(i) + ".txt";
            QFile f(QFile::decodeName(path));
            if (f.open(QIODevice::WriteOnly))
                f.write("x");
            paths << path;
        }
        MakeFolder(base + "sub");
        paths << base + "sub";
        for (int i = 0; i < paths.size(); ++i) {
            access << Stamp{OriginalAccess.sec + i, OriginalAccess.nsec - i * StampResolutionNs()};
            write << Stamp{OriginalWrite.sec - i, OriginalWrite.nsec + i * StampResolutionNs()};
            setStamps(paths[i], access[i], write[i]);
        }
    }
};

} // namespace

void TestJournal::undo_data()
{
    QTest::addColumn<QString>("end");   // finished, cancelled, crashed
    QTest::addColumn<int>("stopAfter"); // entries done before a cancel; 0: none
    QTest::addColumn<int>("tear");      // bytes cut off the journal's end
    QTest::addColumn<QString>("since"); // what happens to entry 1 after the run: "", "touch", "delete"
    QTest::addColumn<QString>("state");
    QTest::addColumn<int>("restored");
    QTest::addColumn<int>("unchanged");
    QTest::addColumn<StampError>("failure"); // of entry 1
    QTest::addColumn<QString>("afterUndo");  // the run's state after its undo

    const QString whole = QStringLiteral("rückgängig gemacht");
    const QString partly = QStringLiteral("teilweise rückgängig gemacht");
    QTest::newRow("finished") << "finished" << 0 << 0 << ""
                              << "abgeschlossen" << 4 << 0 << StampError::None << whole;
    // The entries the run never reached are none of the undo's: it neither touches nor counts them.
    QTest::newRow("cancelled") << "cancelled" << 2 << 0 << ""
                               << "abgebrochen" << 2 << 0 << StampError::None << whole;
    QTest::newRow("crashed") << "crashed" << 0 << 0 << ""
                             << "abgestürzt" << 4 << 0 << StampError::None << whole;
    QTest::newRow("changed since") << "finished" << 0 << 0 << "touch"
                                   << "abgeschlossen" << 3 << 0 << StampError::ChangedSince << partly;
    QTest::newRow("deleted since") << "finished" << 0 << 0 << "delete"
                                   << "abgeschlossen" << 3 << 0 << StampError::NotFound << partly;
    // The last entry's record is torn: that entry keeps the run's stamps.
    QTest::newRow("torn last record") << "crashed" << 0 << 5 << ""
                                      << "beschädigt" << 3 << 0 << StampError::None << whole;
    // Listing the folder moved the access time: the entry is no less the run's, and all of it goes back.
    QTest::newRow("read since") << "finished" << 0 << 0 << "read"
                                << "abgeschlossen" << 4 << 0 << StampError::None << whole;
    // The undo can't write one entry: the run is undone only in part, and the next undo does the rest.
    QTest::newRow("immutable since") << "finished" << 0 << 0 << "immutable"
                                     << "abgeschlossen" << 3 << 0 << StampError::NoPermission << partly;
}

void TestJournal::undo()
{
    QFETCH(QString, end);
    QFETCH(int, stopAfter);
    QFETCH(int, tear);
    QFETCH(QString, since);
    QFETCH(QString, state);
    QFETCH(int, restored);
    QFETCH(int, unchanged);
    QFETCH(StampError, failure);
    QFETCH(QString, afterUndo);

    if (since == "immutable" && IsWindows())
        QSKIP("chattr is Linux only");
    Entries e(3);
    const ChangeRequest request = ChristmasRequest();
    auto writer = std::make_unique<JournalWriter>();
    QVERIFY2(writer->Open(HeaderForChange(request, e.base, int(e.paths.size()))),
             qPrintable(writer->ErrorText()));
    const QString runId = writer->RunId();
    UnclosedJournal unclosed(*writer);
    ChangeJournal* journal = end == "crashed" ? static_cast<ChangeJournal*>(&unclosed) : writer.get();
    const ChangeOutcome outcome = RunChange(
        e.paths, request, [&](int done, int) { return stopAfter == 0 || done < stopAfter; }, journal);
    QCOMPARE(outcome.failed, 0);
    QCOMPARE(outcome.cancelled, end == "cancelled");
    QCOMPARE(writeOf(e.paths[0]), ChristmasEve);
    // The run is over; a crashed one's process is gone, and the journal's handle with it.
    writer.reset();
    if (tear > 0) {
        QFile f(JournalPath(m_folder, runId));
        QVERIFY(f.resize(f.size() - tear));
    }
    const Stamp touched = AsKept({1'000'000'000, 5});
    if (since == "touch")
        QVERIFY(setStamps(e.paths[1], OriginalAccess, touched));
    else if (since == "delete")
        QVERIFY(QFile::remove(QFile::decodeName(e.paths[1])));
    else if (since == "read")
        QVERIFY(setStamps(e.paths[1], AsKept({1'800'000'000, 7}), ChristmasEve));
    const QString chattr = QStandardPaths::findExecutable(QStringLiteral("chattr"));
    if (since == "immutable" &&
        (chattr.isEmpty() ||
         QProcess::execute(chattr, {QStringLiteral("+i"), QFile::decodeName(e.paths[1])}) != 0))
        QSKIP("chattr +i is not available here");
    auto mutableAgain = qScopeGuard([&] {
        if (since == "immutable")
            QProcess::execute(chattr, {QStringLiteral("-i"), QFile::decodeName(e.paths[1])});
    });

    QList<RunSummary> runs = ListRuns();
    QCOMPARE(runs.size(), 1);
    QCOMPARE(RunStateText(runs[0].state), state);
    QCOMPARE(LatestUndoableRun(runs), runId);

    const UndoOutcome undone = UndoRun(runId);
    QVERIFY(!undone.noUndoJournal);
    QCOMPARE(undone.journalDamaged, tear > 0);
    QCOMPARE(undone.restored, restored);
    QCOMPARE(undone.unchanged, unchanged);
    QCOMPARE(undone.failed, failure == StampError::None ? 0 : 1);
    if (failure != StampError::None) {
        QCOMPARE(undone.failures.size(), 1);
        QCOMPARE(undone.failures[0].path, e.paths[1]);
        QCOMPARE(undone.failures[0].reason, failure);
    }

    for (int i = 0; i < e.paths.size(); ++i) {
        if (i == 1 && since == "delete")
            QVERIFY(!QFile::exists(QFile::decodeName(e.paths[i])));
        else if (i == 1 && since == "touch")
            QCOMPARE(writeOf(e.paths[i]), touched);
        else if (i == 1 && since == "immutable")
            QCOMPARE(writeOf(e.paths[i]), ChristmasEve);
        else if (i == e.paths.size() - 1 && tear > 0)
            QCOMPARE(writeOf(e.paths[i]), ChristmasEve);
        else {
            QCOMPARE(writeOf(e.paths[i]), e.write[i]);
            QCOMPARE(accessOf(e.paths[i]), e.access[i]);
        }
    }

    // The undo has a journal of its own: the run is undone, and undoing the undo brings the
    // run's stamps back. A run undone in part is still offered.
    runs = ListRuns();
    QCOMPARE(runs.size(), 2);
    QCOMPARE(runs[0].id, undone.undoRunId);
    QCOMPARE(RunStateText(runs[1].state), afterUndo);
    QCOMPARE(LatestUndoableRun(runs), afterUndo == "rückgängig gemacht" ? QString() : runId);
    if (since == "immutable") {
        mutableAgain.dismiss();
        QCOMPARE(QProcess::execute(chattr, {QStringLiteral("-i"), QFile::decodeName(e.paths[1])}), 0);
        // An entry the first undo put back and that changed after it is none of the run's business.
        QVERIFY(setStamps(e.paths[0], e.access[0], touched));
        const UndoOutcome rest = UndoRun(runId);
        QCOMPARE(rest.restored, 1);
        QCOMPARE(rest.unchanged, 3);
        QCOMPARE(rest.failed, 0);
        QCOMPARE(writeOf(e.paths[1]), e.write[1]);
        QCOMPARE(writeOf(e.paths[0]), touched);
        runs = ListRuns();
        QCOMPARE(RunStateText(runs[2].state), QStringLiteral("rückgängig gemacht"));
        QVERIFY(LatestUndoableRun(runs).isEmpty());
        return;
    }
    const UndoOutcome redone = UndoRun(undone.undoRunId);
    QCOMPARE(redone.restored, restored);
    QCOMPARE(writeOf(e.paths[0]), ChristmasEve);
    QCOMPARE(RunStateText(ListRuns()[2].state), state);
}

void TestJournal::undoLeavesWhatTheRunLeft_data()
{
    QTest::addColumn<bool>("touchedSince"); // the entry the run failed on, by somebody else
    QTest::newRow("failed in the run") << false;
    QTest::newRow("failed in the run, changed since") << true;
}

// An entry the run could not change holds nothing of the run: its undo leaves it alone, reports no
// failure for it and counts only what the run changed.
void TestJournal::undoLeavesWhatTheRunLeft()
{
    QFETCH(bool, touchedSince);
    const QString chattr = QStandardPaths::findExecutable(QStringLiteral("chattr"));
    if (IsWindows() || chattr.isEmpty())
        QSKIP("needs chattr +i to make the run fail on an entry");
    Entries e(3);
    const QString failing = QFile::decodeName(e.paths[1]);
    if (QProcess::execute(chattr, {QStringLiteral("+i"), failing}) != 0)
        QSKIP("chattr +i is not available here");
    auto mutableAgain = qScopeGuard([&] { QProcess::execute(chattr, {QStringLiteral("-i"), failing}); });

    const ChangeRequest request = ChristmasRequest();
    JournalWriter writer;
    QVERIFY2(writer.Open(HeaderForChange(request, e.base, int(e.paths.size()))),
             qPrintable(writer.ErrorText()));
    const QString runId = writer.RunId();
    const ChangeOutcome outcome = RunChange(e.paths, request, {}, &writer);
    QCOMPARE(outcome.failed, 1);
    mutableAgain.dismiss();
    QCOMPARE(QProcess::execute(chattr, {QStringLiteral("-i"), failing}), 0);
    const Stamp touched = AsKept({1'000'000'000, 5});
    if (touchedSince)
        QVERIFY(setStamps(e.paths[1], OriginalAccess, touched));

    const UndoOutcome undone = UndoRun(runId);
    QCOMPARE(undone.restored, 3);
    QCOMPARE(undone.unchanged, 0);
    QCOMPARE(undone.failed, 0);
    QCOMPARE(undone.notReached, 0);
    QCOMPARE(writeOf(e.paths[1]), touchedSince ? touched : e.write[1]);
    for (int i : {0, 2, 3})
        QCOMPARE(writeOf(e.paths[i]), e.write[i]);

    const QList<RunSummary> runs = ListRuns();
    QCOMPARE(runs[0].id, undone.undoRunId);
    const RunCounts counts = CountsOf(runs[0].journal);
    QCOMPARE(counts.entries, 3);
    QCOMPARE(counts.changed, 3);
    QCOMPARE(RunStateText(runs[1].state), QStringLiteral("rückgängig gemacht"));
}

// A journal that names an entry outside its run's folder gets nothing written there, whoever wrote
// the journal; the entries inside are undone as ever.
void TestJournal::undoStaysInItsFolder_data()
{
    QTest::addColumn<QByteArray>("folder"); // the run's folder as the header gives it, below the base;
                                            // "-": none, as for a run over several drives
    QTest::addColumn<QByteArray>("entry");  // the foreign entry, below the base

    QTest::newRow("up and out") << QByteArray("run/") << QByteArray("run/../victim.txt");
    QTest::newRow("up from a subfolder") << QByteArray("run") << QByteArray("run/sub/../../victim.txt");
    QTest::newRow("another absolute path") << QByteArray("run/") << QByteArray("victim.txt");
    QTest::newRow("a neighbour whose name starts alike")
        << QByteArray("run") << QByteArray("run-2/victim.txt");
    QTest::newRow("no folder in common, up and out") << QByteArray("-") << QByteArray("run/../victim.txt");
}

void TestJournal::undoStaysInItsFolder()
{
    QFETCH(QByteArray, folder);
    QFETCH(QByteArray, entry);

    QTemporaryDir dir;
    const QByteArray base = QFile::encodeName(dir.path()) + '/';
    QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("run/sub"))));
    QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("run-2"))));
    const QByteArray inside = base + "run/inside.txt";
    for (const QByteArray& path : {inside, base + "victim.txt", base + "run-2/victim.txt"}) {
        QFile f(QFile::decodeName(path));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        QVERIFY(setStamps(path, ChristmasEve, ChristmasEve));
    }

    JournalHeader h = ShiftHeader(1);
    h.folder = folder == "-" ? QByteArray() : base + folder;
    h.chosen = {false, false, true};
    h.total = 2;
    RawStamps before, after;
    before.lastWrite = StampTime{OriginalWrite.sec, qint32(OriginalWrite.nsec)};
    after.lastWrite = StampTime{ChristmasEve.sec, 0};
    QByteArray bytes = EncodeJournalStart() + EncodeHeader(h);
    EncodeEntry(bytes, base + entry, h.chosen, before, after);
    EncodeEntry(bytes, inside, h.chosen, before, after);
    JournalClosing closing;
    closing.changed = 2;
    closing.processed = 2;
    bytes += EncodeClosing(closing);
    const QString runId = QStringLiteral("20240101-120000-000-7");
    QVERIFY(WriteFile(m_folder + u'/' + runId + JournalSuffix, bytes));

    const UndoOutcome o = UndoRun(runId);
    QCOMPARE(o.restored, 1);
    QCOMPARE(o.failed, 1);
    QCOMPARE(o.failures.size(), 1);
    QCOMPARE(o.failures[0].path, base + entry);
    QCOMPARE(o.failures[0].reason, StampError::OutsideRun);
    QCOMPARE(writeOf(base + "victim.txt"), ChristmasEve);
    QCOMPARE(writeOf(base + "run-2/victim.txt"), ChristmasEve);
    QCOMPARE(writeOf(inside), OriginalWrite);
}

// Where the file system keeps stamps coarser than asked (ntfs-3g to 100 ns, ext4 with small inodes
// to the second, FAT to two seconds), the run is accepted within that resolution; the journal then
// holds what was kept, and undo finds the entries as the run left them. USB sticks are often FAT or
// exFAT through FUSE, whose daemons ignore UTIME_OMIT: a time written alone still lands.
void TestJournal::undoOnCoarseFileSystems_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("stamps");     // chosen: c(reation), m(odified), a(ccessed)
    QTest::addColumn<bool>("mountAgain");    // between the undo and the last look
    QTest::addColumn<StampError>("failure"); // of every entry of the run
    QTest::newRow("ntfs-3g") << "ntfs"
                             << "ma" << false << StampError::None;
    QTest::newRow("ext4 with 128-byte inodes") << "ext4-128"
                                               << "ma" << false << StampError::None;
    // ntfs-3g drops a last-write change that a write of the creation attribute follows; it reads back
    // fine until the stick is plugged in again.
    QTest::newRow("ntfs-3g, all three, mounted again") << "ntfs"
                                                       << "cma" << true << StampError::None;
    QTest::newRow("FAT through fusefat") << "fat-fuse"
                                         << "ma" << false << StampError::None;
    QTest::newRow("fusefat, last write alone") << "fat-fuse"
                                               << "m" << false << StampError::None;
    QTest::newRow("exfat-fuse, last access alone") << "exfat-fuse"
                                                   << "a" << false << StampError::None;
    // fusefat shows the last write as the last access: that one alone can't be set there.
    QTest::newRow("fusefat, last access alone") << "fat-fuse"
                                                << "a" << false << StampError::LastAccessNotKept;
    // Every time reads back an hour early there, the put-back too: the entry holds other stamps now.
    QTest::newRow("fusefat in Europe/Berlin") << "fat-fuse-berlin"
                                              << "ma" << false << StampError::NotRestored;
}

void TestJournal::undoOnCoarseFileSystems()
{
    QFETCH(QString, kind);
    QFETCH(QString, stamps);
    QFETCH(bool, mountAgain);
    QFETCH(StampError, failure);

    MountedImage image;
    QString reason;
    if (!image.Mount(kind, reason))
        QSKIP(qPrintable(reason));
    QTemporaryDir fine;
    const QByteArray reference = QFile::encodeName(fine.path()) + "/ref.txt";
    {
        QFile f(QFile::decodeName(reference));
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    // An odd second: FAT keeps two.
    const Stamp referenceStamp{1'700'000'001, 123'456'789};
    if (!setStamps(reference, referenceStamp, referenceStamp) || writeOf(reference) != referenceStamp)
        QSKIP("the temporary folder keeps no nanoseconds");

    const QByteArray base = QFile::encodeName(image.Path()) + '/';
    QList<QByteArray> paths;
    QList<RawStamps> before;
    for (int i = 0; i < 3; ++i) {
        paths << base + "f" + QByteArray::number(i) + ".txt";
        QFile f(QFile::decodeName(paths.last()));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        QVERIFY(setStamps(paths.last(), {1'600'000'000 + 2 * i, 0}, {1'500'000'000 - 2 * i, 0}));
        QCOMPARE(ReadRawStamps(paths.last(), before.emplace_back()), StampError::None);
    }

    // The creation time is set to a date, as `set -c -m -a` does; the others are taken from a file
    // whose nanoseconds the file system can't keep.
    ChangeRequest request = ChristmasRequest();
    if (!stamps.contains('c')) {
        request.mode = ChangeRequest::Take;
        request.source = TakeSource::ReferenceFile;
        request.reference = reference;
    }
    request.creation = stamps.contains('c');
    request.lastAccess = stamps.contains('a');
    request.lastWrite = stamps.contains('m');
    JournalWriter writer;
    QVERIFY(writer.Open(HeaderForChange(request, base, int(paths.size()))));
    const ChangeOutcome outcome = RunChange(paths, request, {}, &writer);
    const JournalContents j = ReadJournal(JournalPath(m_folder, writer.RunId()));
    QCOMPARE(j.entries.size(), 3);
    QCOMPARE(outcome.changed, failure == StampError::None ? 3 : 0);
    for (int i = 0; i < 3; ++i) {
        RawStamps now;
        QCOMPARE(ReadRawStamps(paths[i], now), StampError::None);
        if (failure == StampError::None || failure == StampError::NotRestored) {
            // The journal holds what the entry holds now, written or left behind by a put-back.
            if (request.lastWrite)
                QCOMPARE(j.entries[i].after.lastWrite, now.lastWrite);
            if (request.lastAccess)
                QCOMPARE(j.entries[i].after.lastAccess, now.lastAccess);
            if (request.creation)
                QCOMPARE(j.entries[i].after.creation, now.creation);
        }
        if (failure == StampError::None && !request.creation) {
            // Kept coarser: else this case shows nothing.
            const std::optional<StampTime> kept = request.lastWrite ? now.lastWrite : now.lastAccess;
            QVERIFY(kept !=
                    std::optional<StampTime>(StampTime{referenceStamp.sec, qint32(referenceStamp.nsec)}));
        }
        if (failure == StampError::None)
            continue;
        QCOMPARE(outcome.failures.size(), 3);
        QCOMPARE(outcome.failures[i].reason, failure);
        if (failure == StampError::NotRestored) {
            // "…: Änderungsdatum jetzt 21.12.2020 14:05:26 statt 21.12.2020 15:05:26, …"
            QVERIFY(now.lastWrite != before[i].lastWrite);
            const QString text = ChangeFailureText(outcome.failures[i]);
            QVERIFY2(text.contains(QStringLiteral("Änderungsdatum jetzt ") + StampLocalText(*now.lastWrite) +
                                   QStringLiteral(" statt ") + StampLocalText(*before[i].lastWrite)),
                     qPrintable(text));
        } else {
            QCOMPARE(now.lastWrite, before[i].lastWrite);
            QCOMPARE(now.lastAccess, before[i].lastAccess);
        }
    }

    const UndoOutcome undone = UndoRun(writer.RunId());
    if (failure == StampError::LastAccessNotKept) {
        // Nothing of the run is on the entries.
        QCOMPARE(undone.restored + undone.failed, 0);
        return;
    }
    if (failure == StampError::NotRestored) {
        // Each entry is still the run's: the undo writes it, and that daemon moves it once more.
        QCOMPARE(undone.failed, 3);
        for (const ChangeFailure& f : undone.failures)
            QCOMPARE(f.reason, StampError::NotRestored);
        return;
    }
    QCOMPARE(undone.failed, 0);
    QCOMPARE(undone.restored, 3);
    if (mountAgain)
        QVERIFY2(image.MountAgain(reason), qPrintable(reason));
    for (int i = 0; i < 3; ++i) {
        RawStamps now;
        QCOMPARE(ReadRawStamps(paths[i], now), StampError::None);
        QCOMPARE(now.lastWrite, before[i].lastWrite);
        QCOMPARE(now.lastAccess, before[i].lastAccess);
        QCOMPARE(now.creation, before[i].creation);
    }
    QCOMPARE(RunStateText(ListRuns()[1].state), QStringLiteral("rückgängig gemacht"));
}

// No journal, no undo: when the undo's own journal can't be started nothing is written, until the
// caller says to go on without one.
void TestJournal::undoNeedsItsJournal()
{
    Entries e(1);
    JournalWriter writer;
    QVERIFY(writer.Open(HeaderForChange(ChristmasRequest(), e.base, int(e.paths.size()))));
    RunChange(e.paths, ChristmasRequest(), {}, &writer);
    const QString run = writer.RunId();
    QVERIFY(UndoRun(QStringLiteral("20000101-000000-000-1")).journalMissing);

    // Root writes everywhere, but not into an immutable folder.
    if (QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("+i"), m_folder}) != 0)
        QSKIP("chattr +i is not available: no folder here refuses a new journal");
    auto mutableAgain = qScopeGuard([&] {
        QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), m_folder});
    });
    const UndoOutcome refused = UndoRun(run);
    QVERIFY(refused.noUndoJournal);
    QVERIFY(!refused.journalError.isEmpty());
    QCOMPARE(refused.processed, 0);
    QCOMPARE(writeOf(e.paths[0]), ChristmasEve);

    const UndoOutcome without = UndoRun(run, UndoJournal::Without);
    QVERIFY(!without.noUndoJournal);
    QVERIFY(without.undoRunId.isEmpty());
    QCOMPARE(without.restored, 2);
    QCOMPARE(writeOf(e.paths[0]), e.write[0]);
    QCOMPARE(accessOf(e.paths[1]), e.access[1]);
    QCOMPARE(ListRuns().size(), 1);
}

void TestJournal::sessionWritesNothingWhenItMayNot_data()
{
    QTest::addColumn<QString>("obstacle"); // "", "walk cancelled", "lock held", "journal unwritable"
    QTest::addColumn<bool>("goOn");        // the caller's answer to a change without undo
    QTest::addColumn<int>("start");        // ChangeSession::Start; -1: not begun
    QTest::addColumn<bool>("written");
    QTest::addColumn<int>("journals");

    QTest::newRow("nothing in the way") << "" << false << int(ChangeSession::Started) << true << 1;
    QTest::newRow("walk into the folders cancelled") << "walk cancelled" << true << -1 << false << 0;
    QTest::newRow("another run holds the lock")
        << "lock held" << true << int(ChangeSession::OtherRun) << false << 0;
    QTest::newRow("journal unwritable, caller declines")
        << "journal unwritable" << false << int(ChangeSession::WithoutUndo) << false << 0;
    QTest::newRow("journal unwritable, caller goes on")
        << "journal unwritable" << true << int(ChangeSession::Started) << true << 0;
}

// Driven as the window and kronel-cli drive it: the run goes only when Begin says so.
void TestJournal::sessionWritesNothingWhenItMayNot()
{
    QFETCH(QString, obstacle);
    QFETCH(bool, goOn);
    QFETCH(int, start);
    QFETCH(bool, written);
    QFETCH(int, journals);

    Entries e(1);
    RunLock other;
    if (obstacle == QLatin1String("lock held"))
        QCOMPARE(other.TryLock(), RunLock::Taken);
    // A file where the journals' folder should be; the lock file can't be made there either.
    QString folder = m_folder;
    if (obstacle == QLatin1String("journal unwritable")) {
        folder = m_state.path() + "/blocked";
        QVERIFY(WriteFile(folder, "a file where a folder should be"));
    }

    QStringList asked;
    QList<ChangeSession::Told> told;
    ChangeSession::Hooks hooks;
    hooks.walkProgress = [&](int) { return obstacle != QLatin1String("walk cancelled"); };
    hooks.changeWithoutUndo = [&](const QString& reason) {
        asked << reason;
        return goOn;
    };
    hooks.told = [&](ChangeSession::Told what, const QString&) { told << what; };
    ChangeSession session(std::move(hooks), folder);

    // With "Unterordner einbeziehen"; the folder of the entries is empty.
    QList<QByteArray> paths = e.paths;
    const bool walked = session.IncludeSubfolders(paths);
    QCOMPARE(paths, e.paths);
    const int started = walked ? session.Begin(ChristmasRequest(), e.base, int(paths.size())) : -1;
    QCOMPARE(started, start);
    QCOMPARE(asked.size(), obstacle == QLatin1String("journal unwritable") ? 1 : 0);
    QVERIFY(asked.isEmpty() || !asked.first().isEmpty());
    QCOMPARE(told.size(), obstacle == QLatin1String("lock held") ? 1 : 0);
    if (started == ChangeSession::Started) {
        const ChangeOutcome outcome = session.Run(paths, ChristmasRequest());
        QCOMPARE(outcome.failed, 0);
    }

    QCOMPARE(writeOf(e.paths[0]) == ChristmasEve, written);
    QCOMPARE(writeOf(e.paths[1]) == e.write[1], !written);
    QCOMPARE(ListRuns(m_folder).size(), journals);
}

// The session hands the walk's folders to the run: a subfolder swapped for a link to a folder outside
// after the walk sends no write there.
void TestJournal::sessionRunStaysBelowTheWalkedFolder()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QByteArray base = QFile::encodeName(dir.path()) + '/';
    if (const QString problem = SymlinkProblem(base); !problem.isEmpty())
        QSKIP(qPrintable(problem));
    const QByteArray outside = base + "outside";
    for (const QByteArray& folder : {base + "tree", base + "tree/sub", outside})
        QVERIFY(MakeFolder(folder));
    for (const QByteArray& file : {base + "tree/sub/victim", outside + "/victim"})
        QVERIFY(MakeFile(file));
    for (const QByteArray& path : {outside, outside + "/victim"})
        QVERIFY(setStamps(path, OriginalAccess, OriginalWrite));

    ChangeSession session(ChangeSession::Hooks{}, m_folder);
    QList<QByteArray> paths{base + "tree"};
    QVERIFY(session.IncludeSubfolders(paths));
    QCOMPARE(paths.size(), 3);
    QVERIFY(QFile::rename(QString::fromUtf8(base + "tree/sub"), QString::fromUtf8(base + "moved")));
    QVERIFY(MakeSymlink(outside, base + "tree/sub"));
    QCOMPARE(session.Begin(ChristmasRequest(), base + "tree", int(paths.size())), ChangeSession::Started);
    const ChangeOutcome outcome = session.Run(paths, ChristmasRequest());

    QCOMPARE(outcome.changed, 1);
    QCOMPARE(outcome.failed, 2);
    for (const QByteArray& path : {outside, outside + "/victim"}) {
        DiskStamps stamps;
        QVERIFY(ReadDiskStamps(path, stamps));
        QCOMPARE(stamps.write, OriginalWrite);
        QCOMPARE(stamps.access, OriginalAccess);
    }
}

void TestJournal::heldJournalsOutlastRetention_data()
{
    QTest::addColumn<QString>("holder"); // run, undo target, undo
    QTest::addColumn<QString>("others"); // what happens meanwhile: "100 runs", or "size limit" (1 byte)

    QTest::newRow("run in progress, 100 runs after it") << "run"
                                                        << "100 runs";
    QTest::newRow("run in progress, over the size limit") << "run"
                                                          << "size limit";
    QTest::newRow("oldest of 100 runs, its undo cancelled") << "undo target"
                                                            << "100 runs";
    QTest::newRow("undo in progress, over the size limit") << "undo"
                                                           << "size limit";
    // Each undo writes a journal of its own; none of them may push out a run still to be undone.
    QTest::newRow("oldest of 100 runs, the 99 after it undone first") << "undone last"
                                                                      << "100 runs";
}

// Retention removes no journal someone holds: not that of a run in progress, of the run an undo
// is undoing, or of the undo itself. Each run here can still be undone in full afterwards.
void TestJournal::heldJournalsOutlastRetention()
{
    QFETCH(QString, holder);
    QFETCH(QString, others);

    // As hard as retention gets: every run it names may go, as after a "Ja".
    auto meanwhile = [&] {
        if (others == "size limit") {
            PruneHistory(m_folder, HistoryMaxRuns, 1, {}, Ids(ListRuns()));
            return;
        }
        // The run being undone is to be the oldest of the history, the one retention takes next.
        for (int i = holder == "run" ? 0 : 1; i < HistoryMaxRuns; ++i) {
            JournalWriter writer;
            writer.Open(ShiftHeader(1), Ids(writer.RunsGivenUp()));
            writer.EndRun(JournalClosing{});
        }
    };

    Entries e(3);
    JournalWriter writer;
    QVERIFY2(writer.Open(HeaderForChange(ChristmasRequest(), e.base, int(e.paths.size()))),
             qPrintable(writer.ErrorText()));
    const QString run = writer.RunId();
    RunChange(
        e.paths, ChristmasRequest(),
        [&](int done, int) {
            if (holder == "run" && done == 1)
                meanwhile();
            return true;
        },
        &writer);
    QVERIFY2(!JournalPath(m_folder, run).isEmpty(), "the run's journal is gone");
    QCOMPARE(writeOf(e.paths[0]), ChristmasEve);

    if (holder == "undo target") {
        // The undo is stopped after its first entry; the rest is undone by a second one.
        meanwhile();
        QVERIFY(!JournalPath(m_folder, run).isEmpty());
        const UndoOutcome stopped = UndoRun(run, UndoJournal::Required, [](int, int) { return false; });
        QVERIFY(stopped.cancelled);
        QCOMPARE(stopped.restored, 1);
        QVERIFY2(!JournalPath(m_folder, run).isEmpty(), "the journal of the run being undone is gone");
    }
    if (holder == "undone last") {
        meanwhile();
        for (int i = 1; i < HistoryMaxRuns; ++i) {
            const QString newest = LatestUndoableRun(ListRuns());
            QVERIFY2(!newest.isEmpty() && newest != run, "a run still to be undone is gone");
            QVERIFY(!UndoRun(newest).noUndoJournal);
        }
        QCOMPARE(LatestUndoableRun(ListRuns()), run);
    }
    int journals = -1;
    const UndoOutcome undone = UndoRun(run, UndoJournal::Required, [&](int done, int) {
        if (holder == "undo" && done == 1) {
            meanwhile();
            journals = int(ListRuns().size());
        }
        return true;
    });
    QVERIFY(undone.failed == 0 && !undone.noUndoJournal && !undone.undoJournalFailed);
    if (holder == "undo") {
        QCOMPARE(journals, 2); // the run and its undo
        QVERIFY2(!JournalPath(m_folder, undone.undoRunId).isEmpty(), "the undo's journal is gone");
    }
    for (int i = 0; i < e.paths.size(); ++i) {
        QCOMPARE(writeOf(e.paths[i]), e.write[i]);
        QCOMPARE(accessOf(e.paths[i]), e.access[i]);
    }
    const QList<RunSummary> runs = ListRuns();
    bool listedUndone = false;
    for (const RunSummary& r : runs)
        listedUndone = listedUndone || (r.id == run && r.state == RunSummary::Undone);
    QVERIFY(listedUndone);
}

// A journal folder that fills up in the middle of a run: the run stops before the batch whose
// records did not fit, and every entry it wrote can be undone.
void TestJournal::diskFullStopsTheRun()
{
    if (QProcess::execute(QStringLiteral("mount"),
                          {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                           QStringLiteral("size=48k"), QStringLiteral("kronel-full"), m_state.path()}) != 0)
        QSKIP("no small tmpfs can be mounted here (needs root)");
    auto unmount = qScopeGuard([&] { QProcess::execute(QStringLiteral("umount"), {m_state.path()}); });
    m_folder = HistoryFolder();

    Entries e(3000);
    JournalWriter writer;
    QVERIFY2(writer.Open(HeaderForChange(ChristmasRequest(), e.base, int(e.paths.size()))),
             qPrintable(writer.ErrorText()));
    const ChangeOutcome outcome = RunChange(e.paths, ChristmasRequest(), {}, &writer);
    QVERIFY(outcome.stoppedByJournal);
    QVERIFY(!outcome.cancelled);
    QVERIFY(writer.Failed());
    QVERIFY(!writer.ErrorText().isEmpty());
    QVERIFY(outcome.changed > 0);
    QCOMPARE(outcome.notReached, int(e.paths.size()) - outcome.changed);
    int written = 0;
    for (const QByteArray& path : std::as_const(e.paths))
        written += writeOf(path) == ChristmasEve;
    QCOMPARE(written, outcome.changed);

    // The undo's own journal may find no room either: it puts back only what its records hold,
    // and an undo without journal, once the caller says so, the rest.
    const UndoOutcome journaled = UndoRun(writer.RunId());
    const UndoOutcome undone = UndoRun(writer.RunId(), UndoJournal::Without);
    QCOMPARE(journaled.restored + undone.restored, outcome.changed);
    QCOMPARE(undone.failed, 0);
    for (int i = 0; i < e.paths.size(); ++i) {
        QCOMPARE(writeOf(e.paths[i]), e.write[i]);
        QCOMPARE(accessOf(e.paths[i]), e.access[i]);
    }
}

void TestJournal::failedWriteEndsOnAWholeRecord_data()
{
    QTest::addColumn<QString>("fault");
    QTest::newRow("disk full") << "disk full";
    QTest::newRow("file size limit") << "file size limit";
}

// A write that fails part way leaves part of a record; the run's end cuts it off before its closing
// record, so the run is listed as stopped, not as damaged, and its journal reads whole.
void TestJournal::failedWriteEndsOnAWholeRecord()
{
    QFETCH(QString, fault);
#ifdef Q_OS_WIN
    Q_UNUSED(fault);
    QSKIP("needs a small tmpfs or a file size limit (RLIMIT_FSIZE), which Windows has not");
#else
    if (fault == "disk full") {
        if (QProcess::execute(QStringLiteral("mount"), {QStringLiteral("-t"), QStringLiteral("tmpfs"),
                                                        QStringLiteral("-o"), QStringLiteral("size=48k"),
                                                        QStringLiteral("kronel-full"), m_state.path()}) != 0)
            QSKIP("no small tmpfs can be mounted here (needs root)");
    }
    auto unmount = qScopeGuard([&] {
        if (fault == "disk full")
            QProcess::execute(QStringLiteral("umount"), {m_state.path()});
    });
    m_folder = HistoryFolder();

    Entries e(3000);
    JournalWriter writer;
    QVERIFY2(writer.Open(HeaderForChange(ChristmasRequest(), e.base, int(e.paths.size()))),
             qPrintable(writer.ErrorText()));
    // Room for the header and a little more: the first batch is cut off part way.
    struct rlimit unlimited = {};
    QCOMPARE(getrlimit(RLIMIT_FSIZE, &unlimited), 0);
    const auto oldSignal = std::signal(SIGXFSZ, SIG_IGN);
    if (fault == "file size limit") {
        struct rlimit small = unlimited;
        small.rlim_cur = rlim_t(QFileInfo(JournalPath(m_folder, writer.RunId())).size() + 2000);
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
    }
    const ChangeOutcome outcome = RunChange(e.paths, ChristmasRequest(), {}, &writer);
    setrlimit(RLIMIT_FSIZE, &unlimited);
    std::signal(SIGXFSZ, oldSignal);
    QVERIFY(outcome.stoppedByJournal);

    const QList<RunSummary> runs = ListRuns();
    QCOMPARE(runs.size(), 1);
    QCOMPARE(RunStateText(runs[0].state), QStringLiteral("abgebrochen"));
    QVERIFY(!runs[0].journal.damaged);
    QCOMPARE(runs[0].journal.closing.changed, outcome.changed);
    QCOMPARE(runs[0].journal.entryCount, qint64(outcome.changed));
#endif
}

// ---- the crash case ----
namespace {

constexpr int CrashFiles = 6000;
constexpr int CrashKillAt = 5000; // in the second batch

// Child: runs the change over the folder's files and stops dead in the middle, waiting to be killed.
int CrashChild(const QByteArray& base)
{
    QList<QByteArray> paths;
    for (int i = 0; i < CrashFiles; ++i)
        paths << base + "f" + QByteArray::number(i);
    JournalWriter writer;
    if (!writer.Open(HeaderForChange(ChristmasRequest(), base, int(paths.size()))))
        return 3;
    RunChange(
        paths, ChristmasRequest(),
        [](int done, int) {
            if (done == CrashKillAt) {
                std::fputs("mitten\n", stdout);
                std::fflush(stdout);
                QThread::sleep(60);
            }
            return true;
        },
        &writer);
    return 4;
}

// Child: undoes the newest run, as a program started after the crash would.
int UndoChild()
{
    const QString run = LatestUndoableRun(ListRuns());
    if (run.isEmpty())
        return 3;
    const UndoOutcome o = UndoRun(run);
    std::printf("%d %d %d\n", o.restored, o.unchanged, o.failed);
    return o.failed == 0 && !o.noUndoJournal ? 0 : 5;
}

} // namespace

void TestJournal::crash()
{
    QTemporaryDir dir;
    const QByteArray base = QFile::encodeName(dir.path()) + '/';
    QList<Stamp> access, write;
    for (int i = 0; i < CrashFiles; ++i) {
        const QByteArray path = base + "f" + QByteArray::number(i);
        QFile f(QFile::decodeName(path));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        access << AsKept({OriginalAccess.sec + i, (OriginalAccess.nsec + 7919 * i) % 1'000'000'000});
        write << AsKept({OriginalWrite.sec - i, (OriginalWrite.nsec + 104729 * i) % 1'000'000'000});
        QVERIFY(setStamps(path, access[i], write[i]));
    }

    QProcess child;
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--crash-child"), QFile::decodeName(base)});
    QVERIFY(child.waitForStarted());
    while (!child.canReadLine()) {
        QVERIFY2(child.state() == QProcess::Running, child.readAllStandardError().constData());
        child.waitForReadyRead(10'000);
    }
    QCOMPARE(child.readLine().trimmed(), QByteArray("mitten")); // Windows ends the line with CR LF
    // Still going: shown so, and no undo may start behind it.
    QList<RunSummary> running = ListRuns();
    QCOMPARE(running.size(), 1);
    QCOMPARE(RunStateText(running[0].state), QStringLiteral("läuft"));
    QVERIFY(UndoRun(running[0].id).targetRunning);
    QCOMPARE(ListRuns().size(), 1);
    child.kill();
    QVERIFY(child.waitForFinished());
    QCOMPARE(child.exitStatus(), QProcess::CrashExit);

    // Killed in the middle: what was written is written, and its journal has no end.
    int changed = 0;
    for (int i = 0; i < CrashFiles; ++i)
        changed += writeOf(base + "f" + QByteArray::number(i)) == ChristmasEve;
    QCOMPARE(changed, CrashKillAt);
    const QList<RunSummary> runs = ListRuns();
    QCOMPARE(runs.size(), 1);
    // The kill may land while the next batch's records are being written on the journal's
    // thread: then the journal also ends in a torn record.
    const QString state = RunStateText(runs[0].state);
    QVERIFY2(state == QStringLiteral("abgestürzt") || state == QStringLiteral("beschädigt"),
             qPrintable(state));
    QVERIFY(runs[0].journal.entryCount >= CrashKillAt);

    QProcess undo;
    undo.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--undo-child")});
    QVERIFY(undo.waitForFinished(60'000));
    QCOMPARE(undo.exitStatus(), QProcess::NormalExit);
    QVERIFY2(undo.exitCode() == 0, undo.readAllStandardError().constData());
    const QList<QByteArray> counts = undo.readAllStandardOutput().trimmed().split(' ');
    QCOMPARE(counts.value(0).toInt(), CrashKillAt);

    for (int i = 0; i < CrashFiles; ++i) {
        const QByteArray path = base + "f" + QByteArray::number(i);
        QCOMPARE(writeOf(path), write[i]);
        QCOMPARE(accessOf(path), access[i]);
    }
}

void TestJournal::entriesOfARun_data()
{
    QTest::addColumn<QStringList>("journaled");    // entry records, in the run's order
    QTest::addColumn<QStringList>("failedPaths");  // the closing record's failures, in the run's order
    QTest::addColumn<QList<int>>("failedReasons"); // their StampError
    QTest::addColumn<int>("processed");            // the closing record's; -1: the run has none
    QTest::addColumn<int>("total");                // entries the run was given
    QTest::addColumn<bool>("running");             // its run still writes the journal
    QTest::addColumn<QStringList>("shown");        // path|result|reason|record; *n: n entries unnamed

    const int noTime = int(StampError::NoFileTime);
    const int denied = int(StampError::NoPermission);
    // Run order a, e, b, c: e had no plan (no record), b failed when written.
    QTest::newRow("finished with failures before and in the write")
        << QStringList{"a", "b", "c"} << QStringList{"e", "b"} << QList<int>{noTime, denied} << 4 << 4
        << false
        << QStringList{"e|fehlgeschlagen|Ergebnis hat keine Dateizeit (vor 1601 oder nach 9999)|-1",
                       "b|fehlgeschlagen|keine Berechtigung|1", "a|geändert||0", "c|geändert||2"};
    // Stopped after b: c and d were journaled with their batch but never written, two more never read.
    QTest::newRow("cancelled within a batch")
        << QStringList{"a", "b", "c", "d"} << QStringList{"b"} << QList<int>{denied} << 2 << 6 << false
        << QStringList{"b|fehlgeschlagen|keine Berechtigung|1", "c|nicht erreicht|Lauf abgebrochen|2",
                       "d|nicht erreicht|Lauf abgebrochen|3", "*2|nicht erreicht|Lauf abgebrochen|-1",
                       "a|geändert||0"};
    QTest::newRow("crashed") << QStringList{"a", "b"} << QStringList{} << QList<int>{} << -1 << 5 << false
                             << QStringList{"*3|nicht erreicht|Lauf nicht beendet|-1", "a|geändert||0",
                                            "b|geändert||1"};
    QTest::newRow("still going") << QStringList{"a"} << QStringList{} << QList<int>{} << -1 << 2 << true
                                 << QStringList{"*1|nicht erreicht|Lauf läuft noch|-1", "a|geändert||0"};
    // More entries than the window keeps read at a time, the failure far down the journal.
    QStringList many, manyShown{"f4500|fehlgeschlagen|keine Berechtigung|4500"};
    for (int i = 0; i < 5000; ++i) {
        many << QStringLiteral("f%1").arg(i);
        if (i != 4500)
            manyShown << QStringLiteral("f%1|geändert||%1").arg(i);
    }
    QTest::newRow("big run") << many << QStringList{"f4500"} << QList<int>{denied} << 5000 << 5000 << false
                             << manyShown;
}

// Every entry of a run, with how it ended and why, from what the journal holds of it.
void TestJournal::entriesOfARun()
{
    QFETCH(QStringList, journaled);
    QFETCH(QStringList, failedPaths);
    QFETCH(QList<int>, failedReasons);
    QFETCH(int, processed);
    QFETCH(int, total);
    QFETCH(bool, running);
    QFETCH(QStringList, shown);

    JournalHeader h = ShiftHeader(1);
    h.total = total;
    QByteArray bytes = EncodeJournalStart() + EncodeHeader(h);
    RawStamps s;
    s.lastWrite = T(1000);
    for (const QString& name : std::as_const(journaled))
        EncodeEntry(bytes, name.toUtf8(), h.chosen, s, s);
    if (processed >= 0) {
        JournalClosing closing;
        closing.failed = int(failedPaths.size());
        closing.processed = processed;
        closing.changed = processed - closing.failed;
        closing.notReached = total - processed;
        closing.cancelled = processed < total;
        for (qsizetype i = 0; i < failedPaths.size(); ++i)
            closing.failures.append({failedPaths[i].toUtf8(), StampError(failedReasons[i])});
        bytes += EncodeClosing(closing);
    }
    const auto text = [](const RunEntry& e) {
        const QString path = e.unnamed > 0 ? u'*' + QString::number(e.unnamed) : QString::fromUtf8(e.path);
        return QStringList{path, RunEntryResultText(e.result), e.reason, QString::number(e.record)}.join(u'|');
    };
    QStringList got;
    for (const RunEntry& e : EntriesOf(DecodeJournal(bytes), running))
        got << text(e);
    QCOMPARE(got, shown);

    // The history window reads the same from the journal's file, a part at a time.
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("lauf") + QLatin1String(JournalSuffix)));
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
    file.close();
    RunEntryList list;
    QVERIFY(list.Open(file.fileName(), running));
    QStringList streamed;
    for (qint64 row = 0; row < list.Size(); ++row) {
        RunEntry e;
        JournalEntry record;
        QVERIFY(list.At(row, e, record));
        if (e.record >= 0) {
            QCOMPARE(record.path, e.path);
            QCOMPARE(record.before.lastWrite, s.lastWrite);
        }
        streamed << text(e);
    }
    QCOMPARE(streamed, shown);
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // The crash case runs this program again as its child; the folder as Qt reads the command line,
    // since argv holds the ANSI code page's bytes on Windows.
    if (argc == 3 && qstrcmp(argv[1], "--crash-child") == 0)
        return CrashChild(QFile::encodeName(QCoreApplication::arguments().at(2)));
    if (argc == 2 && qstrcmp(argv[1], "--undo-child") == 0)
        return UndoChild();
    TestJournal test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_journal.moc"
