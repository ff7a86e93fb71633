// kronel-cli as a process on real files: its commands, exit statuses, odd names on standard input,
// dry runs, JSON, and undo shared with the window's history.
#include "JournalFixture.h"
#include "MountedImage.h"
#include "StampFixture.h"
#include "filetime/ChangeRun.h"
#include "filetime/NativePath.h"
#include "filetime/PhotoFixture.h"
#include "journal/History.h"
#include "journal/JournalWriter.h"
#include "journal/RunLock.h"
#include "journal/Undo.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <optional>
#ifdef Q_OS_WIN
#include <windows.h>
#endif
#ifndef Q_OS_WIN
#include <csignal>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>
#endif

namespace {

// What one finished call of the tool left behind, as run() gathers it. A default Result is also
// what run() returns when the program could not be started, so a failed start shows up as a wrong
// exit status in the comparison that follows.
struct Result
{
    // The cases here expect statuses from 0 to 4, so -1 matches none of them. run() keeps it for a
    // tool that never started and sets it for one that crashed.
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// 2023-07-01 15:30:12 in Berlin (summer time).
const Stamp NameDate{1688218212, 0};
// 2021-06-01 08:00:00 UTC: the reference file's stamps.
const Stamp ReferenceWrite = AsKept({1622534400, 5});
// One hour after ReferenceWrite (1622538000 - 1622534400 = 3600), so that a run which mixed up
// last access and last write would be noticed. The ticks differ too, 5 and 7, where the platform
// keeps single nanoseconds.
const Stamp ReferenceAccess = AsKept({1622538000, 7});

// How the tool writes a stamp's ticks below the second: ",123456789", nothing for none.
QByteArray Ticks(Stamp s)
{
    // Padded on the left to nine digits, because the ticks are a decimal fraction: 5 ns has to
    // read ",000000005", while ",5" would be half a second.
    return s.nsec ? ',' + QByteArray::number(qlonglong(s.nsec)).rightJustified(9, '0') : QByteArray();
}

// Nothing a terminal would act on: no control character but tabs and line ends, none of
// U+007F..U+009F.
bool TerminalSafe(const QByteArray& out)
{
    // The check runs over decoded characters, not bytes: in UTF-8 the second byte of "Ü" is 0x9C,
    // which a byte check would take for a control character. A byte that is no UTF-8 decodes to
    // U+FFFD and passes here, so nullSeparated() looks for a raw 0xFF separately.
    for (const QChar c : QString::fromUtf8(out)) {
        // A carriage return is below U+0020 and not among the exceptions, so it counts as unsafe
        // as well: it would let a name overwrite the start of its own line.
        if ((c < u'\x20' && c != u'\t' && c != u'\n') || (c >= u'\x7f' && c <= u'\x9f'))
            return false;
        // The direction controls: a name could turn the rest of its line around.
        if (c == u'\u061c' || c == u'\u200e' || c == u'\u200f' || (c >= u'\u202a' && c <= u'\u202e') ||
            (c >= u'\u2066' && c <= u'\u2069'))
            return false;
    }
    return true;
}

// text as a Windows program without a console writes it: in the ANSI code page. Empty where that can't
// hold it or is UTF-8.
QByteArray InAnsiCodePage(const QString& text)
{
#ifdef Q_OS_WIN
    // With UTF-8 as the code page the bytes would be the same as name.toUtf8(), and the case would
    // prove nothing new. The empty result makes the caller skip.
    if (GetACP() == CP_UTF8)
        return {};
    const std::wstring wide = text.toStdWString();
    // WideCharToMultiByte sets this when it had to put a substitute character in place of one the
    // code page lacks. Such a text would name another file, so it is treated like a failed
    // conversion.
    BOOL lost = FALSE;
    char buffer[256];
    const int n = WideCharToMultiByte(GetACP(), 0, wide.c_str(), int(wide.size()), buffer, sizeof buffer,
                                      nullptr, &lost);
    // The length was handed over explicitly, so n counts the text without a terminating null. A
    // text longer than the buffer makes the call return 0 and comes back empty too, never cut
    // short.
    return n > 0 && !lost ? QByteArray(buffer, n) : QByteArray();
#else
    return text.toUtf8();
#endif
}

} // namespace

// Each case lays files with known stamps into m_dir, runs the tool there through run() or start(),
// and then compares exit status, messages, the stamps on disk and the journals in historyFolder().
// QtTest calls the _data function once, before the first init(), and then init() before each row.
// So a row can't refer to anything inside m_dir; placeholders such as {link} or {dir} are filled
// in by the test function.
class TestCli : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir; // the files, and the working folder of the tool
    // Lives as long as the test object, unlike m_dir, which init() replaces for each row. The
    // history inside it therefore has to be cleared by init().
    QTemporaryDir m_state;                // the state (journals) and config folders of the tool
    // Handed to the tool through HistoryBaseVariable() and used by historyFolder(), so that the
    // tool and the engine calls made in this process work on the same journals. It need not exist
    // when a case begins, and journalUnwritable() puts a plain file in its place.
    QString m_stateHome;
    // The first element is the program to start, the rest its arguments; start() appends the
    // tool's path and the tool's own arguments after them. init() clears the list, so a case that
    // sets it affects no later row.
    QStringList m_runAs;           // the tool is started through this, as another user, where set
    // init() doesn't reset this one. A case that sets it must put it back itself, as
    // namesFromWindowsPrograms() does with a scope guard.
    bool m_withoutConsole = false; // Windows: the tool gets no console, as when a program starts it

    // Joined as bytes, because a name such as "kaputt\xff\xfe.txt" has no exact form as a QString.
    // An empty name gives the test folder itself with a slash at the end, which otherUsersFiles()
    // uses to open that folder to another user.
    QByteArray path(const QByteArray& name) const { return QFile::encodeName(m_dir->path()) + '/' + name; }
    // The folder the tool derives from the variable set in start(). Both sides have to agree on
    // it: were they to differ, ListRuns() here would find no runs, and the checks that a refused
    // command left none would pass for nothing.
    QString historyFolder() const { return m_stateHome + QStringLiteral("/Telvar/Kronel/Verlauf"); }

    // Makes a file in the test folder and then gives it its stamps. Note the order of the
    // parameters, access before write. A failing QVERIFY leaves only this helper: the test is
    // marked as failed, but the calling function goes on.
    void makeFile(const QByteArray& name, Stamp access = OriginalAccess, Stamp write = OriginalWrite)
    {
        // By its bytes: a name that is no UTF-8 would not survive a QString.
        QVERIFY(MakeFile(path(name)));
        // Has to follow the creation, which gives the file the current time.
        QVERIFY(setStamps(path(name), access, write));
    }

    // Takes a full path, as path() builds it, not a name in the test folder like makeFile(). A
    // file that can't be opened reads as empty.
    QByteArray readAll(const QByteArray& name) const
    {
        QFile f(QFile::decodeName(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // Runs the tool to its end and returns everything it gave back. Whatever the tool reads from
    // standard input has to be known beforehand; cases that act while the tool is running use
    // start() and keep the QProcess themselves.
    Result run(const QStringList& args, const QByteArray& input = {})
    {
        QProcess p;
        start(p, args);
        if (!p.waitForStarted())
            return {};
        p.write(input);
        // Gives the tool the end of its input. With "-" it reads names until then, and without
        // this call it would still be waiting when the 60 seconds are over. QProcess sends what
        // was written before it closes the channel.
        p.closeWriteChannel();
        // While it waits, QProcess also passes on the input and collects both output channels, so
        // a tool that prints more than a pipe holds does not block.
        p.waitForFinished(60'000);
        Result r;
        // After a crash the exit code has no meaning, so -1 takes its place and can't be mistaken
        // for a status the tool chose.
        r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        r.out = p.readAllStandardOutput();
        r.err = p.readAllStandardError();
        return r;
    }

    // Starts the tool with the environment, folder and user of the case, but doesn't wait for it.
    // Anything set on p beforehand, such as the child process modifier in
    // progressFitsTheTerminal(), stays in force.
    void start(QProcess& p, const QStringList& args)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The history and the configuration both go below the temporary state folder, so the runs
        // made here neither show up in the journals of the user who runs the tests nor depend on
        // that user's settings.
        env.insert(QString::fromLatin1(HistoryBaseVariable()), m_stateHome);
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_state.path() + QStringLiteral("/config"));
        // The expected texts hold local times, for example 12:00 UTC in June as 14:00:00. They are
        // right only when the tool runs in the same zone as the test.
        PinZone(env);
        // With both variables gone the tool sees no X11 or Wayland session, so a need for one
        // would make the cases fail even on a developer's desktop.
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        p.setProcessEnvironment(env);
        // The rows name their files relative to this folder ("a.txt", "baum"), and the expected
        // messages repeat the names in that form.
        p.setWorkingDirectory(m_dir->path());
#ifdef Q_OS_WIN
        // DETACHED_PROCESS keeps the child from inheriting the console of the test. The flag is
        // added to those QProcess has already chosen, not put in their place.
        if (m_withoutConsole)
            p.setCreateProcessArgumentsModifier(
                [](QProcess::CreateProcessArguments* a) { a->flags |= DETACHED_PROCESS; });
#endif
        // KRONEL_CLI_PATH is appended to the folder of this test program, so the result is
        // absolute and doesn't depend on the working folder set above. cleanPath() resolves the
        // ".." it may contain.
        const QString tool =
            QDir::cleanPath(QCoreApplication::applicationDirPath() + u'/' + QStringLiteral(KRONEL_CLI_PATH));
        // With m_runAs set, the program started is the wrapper, and the tool becomes one of its
        // arguments. Environment and working folder then reach the tool through the wrapper.
        if (m_runAs.isEmpty())
            p.start(tool, args);
        else
            p.start(m_runAs.first(), m_runAs.mid(1) + QStringList{tool} + args);
    }

    // A journal in the history, newer than any the tool writes now, that no one has closed.
    void addNewestJournal(const QByteArray& bytes, Kronel::DurableFile& holder)
    {
        // The name is built like the names of real journals, from date, time, milliseconds and a
        // number, with the latest date four digits allow. Without the suffix it is the run's id,
        // which the message expected by undoRefusesTheNewestRun() quotes.
        const QString path =
            historyFolder() + QStringLiteral("/99991231-235959-999-1") + Kronel::JournalSuffix;
        // The file belongs to the caller's holder and stays open after this function. That
        // matters: with the holder open the run counts as still going, with it closed it doesn't.
        // The flush makes the bytes readable for the tool, which is another process.
        QVERIFY(holder.Create(path));
        QVERIFY(holder.Append(bytes) && holder.Flush());
    }

    // Parses output with one JSON object per line. A single bad line makes the whole result empty,
    // so the callers' comparison of the number of objects fails, and the warning shows which line
    // it was.
    QList<QJsonObject> jsonLines(const QByteArray& out)
    {
        QList<QJsonObject> objects;
        for (const QByteArray& line : out.split('\n')) {
            // The output ends in a line break, so split() gives an empty piece after the last
            // object.
            if (line.isEmpty())
                continue;
            QJsonParseError error;
            const QJsonDocument doc = QJsonDocument::fromJson(line, &error);
            if (error.error != QJsonParseError::NoError || !doc.isObject()) {
                qWarning() << "not a JSON object:" << line << error.errorString();
                // Objects gathered so far are given up on purpose: a partial list could by chance
                // have the size a caller expects.
                return {};
            }
            objects.append(doc.object());
        }
        return objects;
    }

  private slots:
    // Gives each row a new folder with the same four files and an empty history. The number of
    // files matters: the row "show -r" of json_data() counts them and the folder itself as five
    // objects. A file added here changes that number.
    void init()
    {
        // The new folder is made before the old one is deleted, so two rows in a row never share a
        // path.
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        QVERIFY(m_state.isValid());
        m_stateHome = m_state.path() + QStringLiteral("/state");
        m_runAs.clear();
        // The state path may be a folder left by an earlier run or the plain file that
        // journalUnwritable() puts there. The first call clears the one, the second the other;
        // whichever finds nothing of its kind does no harm.
        QDir(m_stateHome).removeRecursively();
        QFile::remove(m_stateHome);
        makeFile("a.txt");
        makeFile("b.txt");
        // Its two stamps differ from each other and from those of the other files, so a test can
        // tell from a value alone which stamp of which file was taken.
        makeFile("ref.txt", ReferenceAccess, ReferenceWrite);
        makeFile("IMG_20230701_153012.jpg");
    }

    // Every command on a.txt (and b.txt), with the stamps a.txt has afterwards.
    void commands_data()
    {
        // Each row is one command line. "file" is the entry whose stamps are compared with "write"
        // and "access" afterwards, and "message" has to occur in the error output; an empty one
        // asks for nothing. Rows that fail or are refused list the original stamps, which proves
        // that nothing was written.
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<Stamp>("write");
        QTest::addColumn<Stamp>("access");
        QTest::addColumn<QByteArray>("message");

        const Stamp w = OriginalWrite;
        const Stamp a = OriginalAccess;
        // Splits at each single blank and keeps empty parts. The row "an empty path" relies on
        // that: the two blanks after -m become an empty argument. Other rows must therefore use
        // exactly one blank between words.
        const auto l = [](const char* args) { return QString::fromUtf8(args).split(u' '); };
        // Checks b.txt, the second path, so the run has to go on after the first. Without -m or -a
        // both stamps are set.
        QTest::newRow("set, German date, -m -a by default")
            << l("set 24.12.2023 18:30:00 a.txt b.txt") << 0 << QByteArray("b.txt") << ChristmasEve
            << ChristmasEve << QByteArray("2 Einträge geändert.");
        // Date and time joined by "T" are one argument, while the other rows give them as two. The
        // access time has to stay, because -m names the last write alone.
        QTest::newRow("set, ISO in one, -m only") << l("set 2023-12-24T18:30:00 -m a.txt") << 0
                                                  << QByteArray("a.txt") << ChristmasEve << a << QByteArray();
        QTest::newRow("set, ISO date, --accessed")
            << l("set 2023-12-24 18:30:00 --accessed a.txt") << 0 << QByteArray("a.txt") << w << ChristmasEve
            << QByteArray();
        QTest::newRow("shift by an hour keeps every digit")
            << l("shift --hours 1 a.txt") << 0 << QByteArray("a.txt") << Stamp{w.sec + 3600, w.nsec}
            << Stamp{a.sec + 3600, a.nsec} << QByteArray();
        // A day is a calendar day in the pinned zone. Both 9 and 10 June 2021 lie in summer time,
        // so here it is exactly 86400 seconds; across a change of the clocks the number would
        // differ.
        QTest::newRow("shift back a day, option=value")
            << l("shift --days=-1 -m a.txt") << 0 << QByteArray("a.txt") << Stamp{w.sec - 86400, w.nsec} << a
            << QByteArray();
        // More seconds than an int holds, and still a date the file can have (2116).
        QTest::newRow("shift by 3e9 seconds")
            << l("shift --seconds 3000000000 -m a.txt") << 0 << QByteArray("a.txt")
            << Stamp{w.sec + 3'000'000'000LL, w.nsec} << a << QByteArray();
        QTest::newRow("take access from write")
            << l("take --from-stamp m -a a.txt") << 0 << QByteArray("a.txt") << w << w << QByteArray();
        // Each stamp comes from its counterpart in ref.txt: last write from last write, last
        // access from last access.
        QTest::newRow("take from a reference")
            << l("take --reference ref.txt a.txt") << 0 << QByteArray("a.txt") << ReferenceWrite
            << ReferenceAccess << QByteArray();
        QTest::newRow("take from the name")
            << l("take --from-name -m IMG_20230701_153012.jpg") << 0 << QByteArray("IMG_20230701_153012.jpg")
            << NameDate << a << QByteArray();
        // A date without time: the stamp keeps its time of day (14:00 in Berlin), or counts seconds.
        const QByteArray dated("2019-05-03_Hochzeit/IMG-20190503-WA0042.jpg");
        // 1556884800 is 3 May 2019, 12:00 UTC. The date comes from the folder
        // "2019-05-03_Hochzeit", and the time of day is the 14:00 in Berlin that the file's last
        // write had, down to its nanoseconds.
        QTest::newRow("take from the folder's name, time kept")
            << l("take --from-folder-name -m 2019-05-03_Hochzeit/IMG-20190503-WA0042.jpg") << 0 << dated
            << Stamp{1556884800, w.nsec} << a << QByteArray();
        // Midnight of 3 May 2019 in Berlin is 1556834400, and the number 0042 in the name adds 42
        // seconds, which gives 1556834442. Pictures of one day thus keep the order of their
        // numbers. The fraction of the old stamp is dropped.
        QTest::newRow("take from the name, a second per number")
            << l("take --from-name --sequence -m 2019-05-03_Hochzeit/IMG-20190503-WA0042.jpg") << 0 << dated
            << Stamp{1556834442, 0} << a << QByteArray();
        QTest::newRow("no folder with a date")
            << l("take --from-folder-name -m a.txt") << 1 << QByteArray("a.txt") << w << a
            << QByteArray("a.txt: kein Datum im Ordnernamen\n");
        // 15:30:12 in New York (-04:00 in July) and at +05:30, not in Berlin (+02:00).
        QTest::newRow("take from the name, in the source's zone")
            << l("take --from-name --zone America/New_York -m IMG_20230701_153012.jpg") << 0
            << QByteArray("IMG_20230701_153012.jpg") << Stamp{NameDate.sec + 6 * 3600, NameDate.nsec} << a
            << QByteArray();
        // 15:30:12 at +05:30 is 10:00:12 UTC, while the same clock time in Berlin in July is
        // 13:30:12 UTC. The difference is 3.5 hours, the 12600 seconds subtracted here.
        QTest::newRow("take from the name, at the source's offset")
            << l("take --from-name --zone=+05:30 -m IMG_20230701_153012.jpg") << 0
            << QByteArray("IMG_20230701_153012.jpg") << Stamp{NameDate.sec - 12600, NameDate.nsec} << a
            << QByteArray();

        // Status 1: each failed entry on a line of its own, the rest changed.
        // Never there: a typo is no entry that vanished.
        QTest::newRow("a missing entry")
            << l("set 24.12.2023 18:30:00 fehlt.txt a.txt") << 1 << QByteArray("a.txt") << ChristmasEve
            << ChristmasEve << QByteArray("fehlt.txt: nicht vorhanden\n");
        // The summary counts entries, folders among them, in the window's words.
        QTest::newRow("one entry fails, summed up")
            << l("set 24.12.2023 18:30:00 fehlt.txt a.txt") << 1 << QByteArray("a.txt") << ChristmasEve
            << ChristmasEve << QByteArray("1 Eintrag konnte nicht geändert werden.");
        // The plural has its own wording ("konnten" for "konnte"), and the entry between the two
        // missing ones must still be changed.
        QTest::newRow("two entries fail, summed up")
            << l("set 24.12.2023 18:30:00 fehlt.txt a.txt weg.txt") << 1 << QByteArray("a.txt")
            << ChristmasEve << ChristmasEve << QByteArray("2 Einträge konnten nicht geändert werden.");
        QTest::newRow("a dangling link") // {link}: a link to nothing, made by the case
            << l("set 24.12.2023 18:30:00 {link} a.txt") << 1 << QByteArray("a.txt") << ChristmasEve
            << ChristmasEve << QByteArray("kaputt: Verknüpfung ohne Ziel\n");
        // Files from 1601 would still have a date: the entry fails, the amount is no usage error.
        QTest::newRow("a shift beyond 9999")
            << l("shift --years 8000 a.txt") << 1 << QByteArray("a.txt") << w << a
            << QByteArray("a.txt: Ergebnis hat keine Dateizeit (vor 1601 oder nach 9999)\n");
        QTest::newRow("show, a missing entry") << l("show fehlt.txt a.txt") << 1 << QByteArray("a.txt") << w
                                               << a << QByteArray("fehlt.txt: nicht vorhanden\n");
        QTest::newRow("the name holds no date") << l("take --from-name a.txt") << 1 << QByteArray("a.txt")
                                                << w << a << QByteArray("a.txt: kein Datum im Dateinamen\n");
        // Sources tried in the order given: the first with a value gives it.
        QTest::newRow("a chain: no date in the name, the last write")
            << l("take --from-name --from-stamp m a.txt") << 0 << QByteArray("a.txt") << w << w
            << QByteArray();
        // A file without a companion is no failure as long as a later source has a value, so the
        // status stays 0.
        QTest::newRow("a chain: no companion, the name")
            << l("take --from-sidecar --from-name -m IMG_20230701_153012.jpg") << 0
            << QByteArray("IMG_20230701_153012.jpg") << NameDate << a << QByteArray();
        // When no source has a value, the message speaks of the sources together and not of the
        // one tried last.
        QTest::newRow("a chain without a value")
            << l("take --from-name --from-sidecar a.txt") << 1 << QByteArray("a.txt") << w << a
            << QByteArray("a.txt: keine der Quellen hat einen Wert\n");

        // Status 2: refused before anything is touched, with the window's messages.
        QTest::newRow("unknown command") << l("tauschen a.txt") << 2 << QByteArray("a.txt") << w << a
                                         << QByteArray("Unbekannter Befehl „tauschen“.");
        // What the user typed is shown escaped like a path: it can turn no line around.
        QTest::newRow("unknown command with a direction control")
            << l("set\xe2\x80\xae a.txt") << 2 << QByteArray("a.txt") << w << a
            << QByteArray("Unbekannter Befehl „set\\xe2\\x80\\xae“.");
        // The zone is checked with the arguments, before a file is looked at: status 2, and not a
        // failure for each entry.
        QTest::newRow("an unknown zone")
            << l("take --from-name --zone Mond/Basis a.txt") << 2 << QByteArray("a.txt") << w << a
            << QByteArray("--zone „Mond/Basis“: unbekannte Zeitzone");
        QTest::newRow("a folder's newest content in a chain")
            << l("take --from-newest --from-name a.txt") << 2 << QByteArray("a.txt") << w << a
            << QByteArray("--from-newest lässt sich mit keiner anderen Quelle verbinden.");
        QTest::newRow("the upload time without companion files")
            << l("take --from-name --sidecar-creation-time a.txt") << 2 << QByteArray("a.txt") << w << a
            << QByteArray("--sidecar-creation-time gilt nur mit --from-sidecar.");
        // 2023 is no leap year, hence 28. The message has to name the length of that month in that
        // year.
        QTest::newRow("31 February") << l("set 31.02.2023 10:00:00 a.txt") << 2 << QByteArray("a.txt") << w
                                     << a << QByteArray("Dieser Monat hat nur 28 Tage.");
        // One day before the first date that is accepted, 1 January 1601.
        QTest::newRow("before 1601") << l("set 1600-12-31 10:00:00 a.txt") << 2 << QByteArray("a.txt") << w
                                     << a
                                     << QByteArray(
                                            "Ein Datum vor dem 01.01.1601 kann nicht verarbeitet werden.");
        QTest::newRow("24 o'clock") << l("set 24.12.2023 24:00:00 a.txt") << 2 << QByteArray("a.txt") << w
                                    << a << QByteArray("Unzulässige Uhrzeit.");
        QTest::newRow("date in another form")
            << l("set 24/12/2023 10:00:00 a.txt") << 2 << QByteArray("a.txt") << w << a
            << QByteArray("TT.MM.JJJJ oder JJJJ-MM-TT");
        QTest::newRow("no path") << l("set 24.12.2023 10:00:00") << 2 << QByteArray("a.txt") << w << a
                                 << QByteArray("Es fehlt der Pfad.");
        // An empty argument would name the working folder.
        QTest::newRow("an empty path") << l("set 24.12.2023 10:00:00 -m  a.txt") << 2 << QByteArray("a.txt")
                                       << w << a << QByteArray("Leerer Pfad");
        // The two spellings, value as the next argument and value after "=", count as the same
        // option. The second one is refused, not taken as a correction of the first.
        QTest::newRow("an amount given twice")
            << l("shift --days 1 -m --days=2 a.txt") << 2 << QByteArray("a.txt") << w << a
            << QByteArray("Die Option „--days“ ist mehrfach angegeben.");
        // "-am" stands for -a and -m, so --modified names the last write a second time.
        QTest::newRow("a stamp given twice")
            << l("shift --hours 1 -am --modified a.txt") << 2 << QByteArray("a.txt") << w << a
            << QByteArray("Die Option „--modified“ ist mehrfach angegeben.");
        QTest::newRow("shift without an amount") << l("shift a.txt") << 2 << QByteArray("a.txt") << w << a
                                                 << QByteArray("Es fehlt die Verschiebung");
        // Options are there, but their sum moves nothing. "-0" has to count as 0 too, so the
        // message is the same as without an amount.
        QTest::newRow("shift by amounts of 0")
            << l("shift --hours 0 --days=-0 -m a.txt") << 2 << QByteArray("a.txt") << w << a
            << QByteArray("Es fehlt die Verschiebung");
        QTest::newRow("no number") << l("shift --hours eins a.txt") << 2 << QByteArray("a.txt") << w << a
                                   << QByteArray("„eins“ ist keine ganze Zahl");
        // Never wrapped into an int: refused.
        QTest::newRow("years beyond an int")
            << l("shift --years 4294967297 a.txt") << 2 << QByteArray("a.txt") << w << a
            << QByteArray("Die Verschiebung ist zu groß");
        // Held by an int, but no stamp from 1601 to 9999 would keep a date.
        QTest::newRow("years no stamp survives")
            << l("shift --years 2147483647 a.txt") << 2 << QByteArray("a.txt") << w << a
            << QByteArray("Die Verschiebung ist zu groß");
        // The largest shift back that no stamp can survive by one year: 9999 - 8399 = 1600, just
        // below the lower limit. With -8398 a file from 9999 would still land in 1601.
        QTest::newRow("back from 9999 to before 1601")
            << l("shift --years -8399 a.txt") << 2 << QByteArray("a.txt") << w << a
            << QByteArray("Die Verschiebung ist zu groß");
        // The number doesn't fit into 64 bits, so it can't be read as an integer at all. The user
        // is still told that the amount is too large, not that it is no number. A value that
        // begins with "-" has to be taken as the option's value, not as an option.
        QTest::newRow("beyond 64 bits")
            << l("shift --seconds -99999999999999999999999 a.txt") << 2 << QByteArray("a.txt") << w << a
            << QByteArray("Die Verschiebung ist zu groß");
        QTest::newRow("take without a source")
            << l("take -m a.txt") << 2 << QByteArray("a.txt") << w << a << QByteArray("Es fehlt die Quelle");
        QTest::newRow("a sequence without a date from a name")
            << l("take --from-stamp m --sequence -a a.txt") << 2 << QByteArray("a.txt") << w << a
            << QByteArray("--sequence gilt für Daten ohne Uhrzeit");
        QTest::newRow("a source given twice")
            << l("take --from-name -m --from-name a.txt") << 2 << QByteArray("a.txt") << w << a
            << QByteArray("Die Option „--from-name“ ist mehrfach angegeben.");
        // The values differ, m and c, and it is refused all the same: a chain may hold each kind
        // of source once.
        QTest::newRow("two stamps as sources")
            << l("take --from-stamp m --from-stamp=c -a a.txt") << 2 << QByteArray("a.txt") << w << a
            << QByteArray("Die Option „--from-stamp“ ist mehrfach angegeben.");
        QTest::newRow("a folder of counterparts given twice")
            << l("take --from-folder . --from-folder=. a.txt") << 2 << QByteArray("a.txt") << w << a
            << QByteArray("Die Option „--from-folder“ ist mehrfach angegeben.");
        // A source that is missing as a whole is a mistake in the command, status 2. An entry that
        // merely has no counterpart in an existing folder fails on its own with status 1, see
        // takeSources_data().
        QTest::newRow("a folder of counterparts that is not there")
            << l("take --from-folder nirgends a.txt") << 2 << QByteArray("a.txt") << w << a
            << QByteArray("Der Ordner „nirgends“ ist nicht vorhanden.");
        QTest::newRow("a list that is not there")
            << l("take --from-list nirgends.json a.txt") << 2 << QByteArray("a.txt") << w << a
            << QByteArray("Die Liste „nirgends.json“ lässt sich nicht lesen.");
        // "--hours" exists, but for shift. The message says so and names the command instead of
        // calling the option unknown.
        QTest::newRow("option of another command")
            << l("set 24.12.2023 10:00:00 --hours 1 a.txt") << 2 << QByteArray("a.txt") << w << a
            << QByteArray("Die Option „--hours“ gibt es bei „set“ nicht.");
        QTest::newRow("--keep-undo is for changes")
            << l("undo --keep-undo") << 2 << QByteArray("a.txt") << w << a
            << QByteArray("Die Option „--keep-undo“ gibt es bei „undo“ nicht.");
    }

    // Runs one row: it prepares what init() does not make, calls the tool, and compares status,
    // message and stamps. The stamps are checked for failures and refusals as well.
    void commands()
    {
        QFETCH(QStringList, args);
        QFETCH(int, exitCode);
        QFETCH(QByteArray, file);
        QFETCH(Stamp, write);
        QFETCH(Stamp, access);
        QFETCH(QByteArray, message);
        // The link can only be made now, because the row was written before m_dir existed. The
        // placeholder is then replaced by the link's name; a folder where links can't be made
        // skips the row.
        if (const qsizetype at = args.indexOf(QStringLiteral("{link}")); at >= 0) {
            if (const QString problem = SymlinkProblem(QFile::encodeName(m_dir->path())); !problem.isEmpty())
                QSKIP(qPrintable(problem));
            QVERIFY(MakeSymlink("nirgends", path("kaputt")));
            args[at] = QStringLiteral("kaputt");
        }
        // Rows about dates in folder names use a file one level down. Its folder is made first,
        // since makeFile() creates only the file.
        if (file.contains('/')) {
            QVERIFY(QDir().mkpath(Kronel::PathText(path(file.left(file.lastIndexOf('/'))))));
            makeFile(file);
        }

        const Result r = run(args);
        QCOMPARE(r.exitCode, exitCode);
        QVERIFY2(r.err.contains(message), r.err.constData());
        // A refusal is the reason on one line, ended by a stop, and where to read on.
        if (exitCode == 2)
            QVERIFY2(
                QRegularExpression(QStringLiteral("\\Akronel-cli: [^\n]+\\.\nHilfe: kronel-cli --help\n\\z"))
                    .match(QString::fromUtf8(r.err))
                    .hasMatch(),
                r.err.constData());
        QCOMPARE(writeOf(path(file)), write);
        QCOMPARE(accessOf(path(file)), access);
        // A refused command leaves no run behind.
        if (exitCode == 2)
            QVERIFY(Kronel::ListRuns(historyFolder()).isEmpty());
    }

    // Status 3: without a journal nothing is written, unless --no-journal says so. Status 4: a run
    // that would cost a run that can still be undone its undo says so first, and goes on unless
    // --keep-undo says no.
    void journalUnwritable_data()
    {
        // The obstacle decides what stands in the way of the journal, the option how the tool
        // should deal with it. Statuses 3 and 4 both mean that a.txt was left as it was.
        QTest::addColumn<QString>("obstacle"); // "folder blocked", or "big run": one over the size limit
        QTest::addColumn<QString>("option");
        QTest::addColumn<int>("exitCode");
        QTest::newRow("refused") << "folder blocked"
                                 << "" << 3;
        QTest::newRow("--no-journal") << "folder blocked"
                                      << "--no-journal" << 0;
        QTest::newRow("a big run given up, told") << "big run"
                                                  << "" << 0;
        QTest::newRow("a big run given up, --keep-undo refuses") << "big run"
                                                                 << "--keep-undo" << 4;
    }

    void journalUnwritable()
    {
        QFETCH(QString, obstacle);
        QFETCH(QString, option);
        QFETCH(int, exitCode);
        QString big;
        if (obstacle == "big run") {
            // The journal is one byte over HistoryMaxBytes. It is kept as long as it is the newest
            // run; the run the tool is about to make would push it out, and that is the loss to be
            // announced.
            big = AddBigRun(historyFolder(), QFile::encodeName(m_dir->path()));
            QVERIFY(!big.isEmpty());
        } else {
            // A file where the state folder should go: no folder can be made below it, also as root.
            QFile blocker(m_stateHome);
            QVERIFY(blocker.open(QIODevice::WriteOnly));
            blocker.close();
        }

        QStringList args{QStringLiteral("set"), QStringLiteral("24.12.2023"), QStringLiteral("18:30:00"),
                         QStringLiteral("a.txt")};
        if (!option.isEmpty())
            args.append(option);
        const Result r = run(args);
        QCOMPARE(r.exitCode, exitCode);
        // Success is the only outcome with a write: the statuses 3 and 4 must both leave the
        // original stamp.
        const bool written = exitCode == 0;
        QCOMPARE(writeOf(path("a.txt")), written ? ChristmasEve : OriginalWrite);
        if (exitCode == 3)
            QVERIFY2(r.err.contains("Das Protokoll für „Rückgängig“ kann nicht geschrieben werden"),
                     r.err.constData());
        if (obstacle == "big run") {
            const QByteArray told =
                "kronel-cli: Der Lauf vom 24.12.2023 18:30:00 lässt sich danach nicht mehr "
                "rückgängig machen (der Verlauf behält die letzten 100 Läufe, zusammen "
                "höchstens 200 MB).";
            // startsWith() demands that the warning comes before anything else in the error
            // output. What follows differs: a line break when the run goes on, or the reason for
            // stopping on the same line when --keep-undo forbids it.
            QVERIFY2(
                r.err.startsWith(told + (written ? "\n" : " Wegen --keep-undo wurde nichts geändert.\n")),
                r.err.constData());
            // Either way one run is left, but not the same one. A run that went ahead has replaced
            // the big journal with its own, a refused one has left the big journal in place and
            // written none.
            QCOMPARE(QFile::exists(big), !written);
            QCOMPARE(Kronel::ListRuns(historyFolder()).size(), 1);
        }
    }

    // Paths from find -print0 arrive as exact bytes, whatever they hold.
    void nullSeparated_data()
    {
        // "name" holds the exact bytes of a file name, "display" how the tool shows it to people.
        // The display form has to be unambiguous, so that two different names can't look the same.
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QByteArray>("display"); // in the lines of show and -n
        QTest::newRow("newline") << QByteArray("zeile\nzwei.txt") << QByteArray("zeile\\nzwei.txt");
        // 0xFF and 0xFE occur nowhere in UTF-8. Such bytes are shown one by one as \xNN.
        QTest::newRow("invalid UTF-8")
            << QByteArray("kaputt\xff\xfe.txt") << QByteArray("kaputt\\xff\\xfe.txt");
        QTest::newRow("blanks at the ends") << QByteArray(" rand .txt ") << QByteArray(" rand .txt ");
        QTest::newRow("umlaut") << QByteArray("Grüße.txt") << QByteArray("Grüße.txt");
        // The backslash itself escaped, or this name would read like the one with a newline.
        QTest::newRow("backslash") << QByteArray("halb\\halb.txt") << QByteArray("halb\\\\halb.txt");
        // This name really contains a backslash and an "n". Doubling the backslash keeps it apart
        // from the row "newline", whose line break is shown as a single "\n".
        QTest::newRow("backslash and n")
            << QByteArray("zeile\\nzwei.txt") << QByteArray("zeile\\\\nzwei.txt");
        // U+009B, which a terminal takes as ESC [: a name could clear the screen.
        QTest::newRow("C1 control character") << QByteArray("csi\xc2\x9b"
                                                            "2J.txt")
                                              << QByteArray("csi\\xc2\\x9b2J.txt");
        // U+202E turns what follows around: "rechnung\u202Efdp.exe" would read as "rechnungexe.pdf".
        QTest::newRow("right-to-left override") << QByteArray("rechnung\xe2\x80\xae"
                                                              "fdp.exe")
                                                << QByteArray("rechnung\\xe2\\x80\\xaefdp.exe");
        // Here U+2067, U+2069, U+200F and U+061C are escaped byte by byte, which is why the first
        // three give three groups each and the last one two. The letters between them stay
        // readable.
        QTest::newRow("isolates and marks")
            << QByteArray("\xe2\x81\xa7links\xe2\x81\xa9\xe2\x80\x8f\xd8\x9c.txt")
            << QByteArray("\\xe2\\x81\\xa7links\\xe2\\x81\\xa9\\xe2\\x80\\x8f\\xd8\\x9c.txt");
    }

    // Sends one difficult name through set, shift, show and a dry run. In each of them the name
    // goes in over standard input with -0, and both the effect on the right file and the form in
    // the output are checked.
    void nullSeparated()
    {
        QFETCH(QByteArray, name);
        QFETCH(QByteArray, display);
        if (const QString problem = NameProblem(name); !problem.isEmpty())
            QSKIP(qPrintable(problem));
        makeFile(name);
        // A null after the last name as well, the way find -print0 writes it. That one ends the
        // name and doesn't begin an empty one, see emptyNamesOnInput().
        const QByteArray input = name + '\0' + "b.txt" + '\0';
        const Result r = run({QStringLiteral("set"), QStringLiteral("24.12.2023"), QStringLiteral("18:30:00"),
                              QStringLiteral("-0"), QStringLiteral("-")},
                             input);
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(writeOf(path(name)), ChristmasEve);
        QCOMPARE(writeOf(path("b.txt")), ChristmasEve);
        // Was not in the input and must be untouched: a name cut at its line break, for instance,
        // may not spill over onto other files.
        QCOMPARE(writeOf(path("a.txt")), OriginalWrite);
        // The history names the folder the entry is in, whatever its name holds.
        QCOMPARE(run({QStringLiteral("shift"), QStringLiteral("--seconds"), QStringLiteral("1"),
                      QStringLiteral("-0"), QStringLiteral("-")},
                     name + '\0')
                     .exitCode,
                 0);
        // The set and the shift, newest first, so first() is the shift. That one had the odd name
        // as its sole entry, and its folder must still come out as the working folder.
        const QList<Kronel::RunSummary> runs = Kronel::ListRuns(historyFolder());
        QCOMPARE(runs.size(), 2);
        QCOMPARE(QDir::toNativeSeparators(Kronel::PathText(runs.first().journal.header.folder)),
                 QDir::toNativeSeparators(m_dir->path()));

        // show gives the name escaped for people and exactly in JSON.
        const Result shown =
            run({QStringLiteral("show"), QStringLiteral("--json"), QStringLiteral("-0"), QStringLiteral("-")},
                name + '\0');
        QCOMPARE(shown.exitCode, 0);
        const QList<QJsonObject> objects = jsonLines(shown.out);
        QCOMPARE(objects.size(), 1);
        const QJsonObject o = objects.first();
        // A JSON string holds Unicode text, so a name that is no UTF-8 can't be given exactly as
        // "path". For such a name the bytes stand in "path_base64", and decoded they have to equal
        // the original.
        const QByteArray exact =
            o.contains(QStringLiteral("path_base64"))
                ? QByteArray::fromBase64(o.value(QStringLiteral("path_base64")).toString().toLatin1())
                : o.value(QStringLiteral("path")).toString().toUtf8();
        QCOMPARE(exact, name);
        // The name compared equal above and still the text may hold no control character, so
        // characters like U+009B have to be written as JSON escapes.
        QVERIFY2(TerminalSafe(shown.out), shown.out.constData());
        const Result text =
            run({QStringLiteral("show"), QStringLiteral("-0"), QStringLiteral("-")}, name + '\0');
        QCOMPARE(text.out.count('\n'), 1); // one line per entry, also for a name with a newline
        // TerminalSafe() can't see this byte, because decoding turns it into U+FFFD before the
        // check.
        QVERIFY(!text.out.contains('\xff'));
        // A tab separates the name from the dates. With a name that itself ends in a blank, as "
        // rand .txt " does, the tab still shows where it stops.
        QVERIFY2(text.out.startsWith(display + '\t'), text.out.constData());
        const Result planned = run({QStringLiteral("set"), QStringLiteral("-n"), QStringLiteral("24.12.2023"),
                                    QStringLiteral("18:30:00"), QStringLiteral("-0"), QStringLiteral("-")},
                                   name + '\0');
        QVERIFY2(planned.out.startsWith(display + ": "), planned.out.constData());
        QVERIFY(TerminalSafe(text.out));
        QVERIFY(TerminalSafe(planned.out));
        RemoveFile(path(name)); // QTemporaryDir can't remove a name that is no UTF-8
    }

    // An empty name on standard input names nothing: it is skipped and the summary says so.
    void emptyNamesOnInput_data()
    {
        QTest::addColumn<QString>("separator");
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QByteArray>("summary");
        // The line break after b.txt ends that line and opens no further one, so there is one
        // empty line and not two.
        QTest::newRow("an empty line") << QString() << QByteArray("a.txt\n\nb.txt\n")
                                       << QByteArray("2 Einträge geändert, 1 leere Zeile übersprungen.");
        // The length has to be given, as a constructor that reads up to the first null would stop
        // after "a.txt". Counted out: 5 + 2 + 5 + 2 = 14. Each pair of nulls ends one name and
        // then one empty name, which makes two skipped.
        QTest::newRow("empty names with -0")
            << QStringLiteral("-0") << QByteArray("a.txt\0\0b.txt\0\0", 14)
            << QByteArray("2 Einträge geändert, 2 leere Namen übersprungen.");
    }

    // Skipping is no failure: the status stays 0, the two real names are changed, and they end up
    // together in one run of the history.
    void emptyNamesOnInput()
    {
        QFETCH(QString, separator);
        QFETCH(QByteArray, input);
        QFETCH(QByteArray, summary);
        QStringList args{QStringLiteral("set"), QStringLiteral("24.12.2023"), QStringLiteral("18:30:00"),
                         QStringLiteral("-m")};
        if (!separator.isEmpty())
            args.append(separator);
        const Result r = run(args + QStringList{QStringLiteral("-")}, input);
        QCOMPARE(r.exitCode, 0);
        QVERIFY2(r.err.contains(summary), r.err.constData());
        QCOMPARE(writeOf(path("a.txt")), ChristmasEve);
        QCOMPARE(writeOf(path("b.txt")), ChristmasEve);
        QCOMPARE(Kronel::ListRuns(historyFolder()).size(), 1);
    }

    // Names as Windows programs write them: every line ends in CR LF, and "dir /b" writes the
    // console's code page (the ANSI one where there is no console), not UTF-8.
    void namesFromWindowsPrograms_data()
    {
        QTest::addColumn<QString>("name");
        // The name in the ANSI code page, written by a program without a console; else in UTF-8.
        QTest::addColumn<bool>("codePage");
        QTest::newRow("CR LF") << "a.txt" << false;
        QTest::newRow("CR LF, umlaut") << "Jörg.txt" << false;
        QTest::newRow("ANSI code page, no console") << "Jörg.txt" << true;
    }

    void namesFromWindowsPrograms()
    {
        QFETCH(QString, name);
        QFETCH(bool, codePage);
        if (codePage && !IsWindows())
            QSKIP("a Linux name is its bytes: no code page stands between them and the name");
        // The bytes the tool reads. They replace the UTF-8 form below when the row asks for the
        // code page, while the file itself is made from the UTF-8 name in both cases.
        QByteArray given = name.toUtf8();
        if (codePage) {
            given = InAnsiCodePage(name);
            // If the converted bytes are valid UTF-8 as well, the tool could read them without
            // knowing the code page. In Windows-1252 the "ö" is the single byte 0xF6, which is no
            // UTF-8 and comes back changed from the round trip.
            if (given.isEmpty() || QString::fromUtf8(given).toUtf8() == given)
                QSKIP("the ANSI code page here is UTF-8 or can't hold the name");
            m_withoutConsole = true;
        }
        // Declared after the flag may have been set and before anything else can leave the
        // function, so that later cases get their console back even when a check fails or skips.
        const auto withConsole = qScopeGuard([this] { m_withoutConsole = false; });
        makeFile(name.toUtf8());
        // The last line ends in CR LF too. A tool that cut off only the LF would look for "a.txt"
        // followed by a carriage return and report it as missing.
        const Result r = run({QStringLiteral("show"), QStringLiteral("-")}, given + "\r\nb.txt\r\n");
        QVERIFY2(r.exitCode == 0, r.err.constData());
        const QList<QByteArray> lines = r.out.split('\n');
        // Two lines and the empty piece after the last line break.
        QCOMPARE(lines.size(), 3);
        // Whatever encoding the name came in, the output is UTF-8.
        QVERIFY2(lines.at(0).startsWith(name.toUtf8() + '\t'), r.out.constData());
        QVERIFY2(lines.at(1).startsWith("b.txt\t"), r.out.constData());
        QVERIFY(!r.out.contains('\r'));
    }

    // However a path names the entry, the run changes that entry, and its journal names it so that
    // the undo finds it again.
    void pathForms_data()
    {
        // Rows for the ways to write the path of a.txt. The marker windowsOnly skips forms that
        // would be ordinary, and missing, file names on Linux.
        QTest::addColumn<QString>(
            "form"); // {dir}: the working folder, {rooted}: it without its drive, {drive}: "C:"
        QTest::addColumn<bool>("windowsOnly");
        QTest::newRow("relative") << "a.txt" << false;
        QTest::newRow("from here") << "./a.txt" << false;
        QTest::newRow("absolute") << "{dir}/a.txt" << false;
        QTest::newRow("on the working folder's drive") << "{rooted}\\a.txt" << true;
        // "C:a.txt" is relative to the current folder of drive C:, which is the tool's working
        // folder here. A journal that stored it like that would point somewhere else once the undo
        // started from another folder.
        QTest::newRow("a drive and a relative path") << "{drive}a.txt" << true;
    }

    void pathForms()
    {
        QFETCH(QString, form);
        QFETCH(bool, windowsOnly);
        if (windowsOnly && !IsWindows())
            QSKIP("paths without a drive letter, or with one and no separator after it, are Windows' own");
        const QString dir = m_dir->path();
        // A copy is edited, as replace() changes the string it is called on. dir.mid(2) drops "C:"
        // and dir.left(2) is exactly that; both placeholders occur only in rows that were skipped
        // above on other systems.
        const QString given = QString(form)
                                  .replace(QStringLiteral("{dir}"), dir)
                                  .replace(QStringLiteral("{rooted}"), QDir::toNativeSeparators(dir.mid(2)))
                                  .replace(QStringLiteral("{drive}"), dir.left(2));
        const Result r =
            run({QStringLiteral("set"), QStringLiteral("24.12.2023"), QStringLiteral("18:30:00"), given});
        QVERIFY2(r.exitCode == 0, r.err.constData());
        QCOMPARE(writeOf(path("a.txt")), ChristmasEve);
        QCOMPARE(writeOf(path("b.txt")), OriginalWrite);
        // A separate call of the tool, which knows nothing of the form used before except what the
        // journal says.
        const Result undone = run({QStringLiteral("undo")});
        QVERIFY2(undone.exitCode == 0, undone.err.constData());
        QCOMPARE(writeOf(path("a.txt")), OriginalWrite);
        QCOMPARE(accessOf(path("a.txt")), OriginalAccess);
    }

    // The recording date inside a photo: shown as a fourth column, planned with -n, changed with -e
    // while the file's stamps stay, and given back byte for byte by undo.
    void recordedDate_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QByteArray>("shows"); // in the output, or the message
        QTest::newRow("show") << QStringList{"show", "foto.jpg"} << 0
                              << QByteArray("\t01.07.2023 15:30:12 +02:00\n");
        // A file without a recording date still has the fourth column, filled with a dash, so that
        // scripts can rely on the number of columns.
        QTest::newRow("show, a file without one") << QStringList{"show", "a.txt"} << 0 << QByteArray("\t–\n");
        QTest::newRow("show --json") << QStringList{"show", "--json", "foto.jpg", "a.txt"} << 0
                                     << QByteArray("\"recorded\":\"2023-07-01T15:30:12+02:00\"}");
        QTest::newRow("shift -n") << QStringList{"shift", "-n", "--hours", "1", "-e", "foto.jpg"} << 0
                                  << QByteArray(
                                         "foto.jpg: Aufnahmedatum 01.07.2023 15:30:12 +02:00 → 01.07.2023 "
                                         "16:30:12 +02:00\n");
        // The offset is not carried over from the old value but worked out for the new date: 24
        // December is winter time in Berlin, so +02:00 becomes +01:00.
        QTest::newRow("set -n, in the value's zone")
            << QStringList{"set", "-n", "--recorded", "24.12.2023", "18:30:00", "foto.jpg"} << 0
            << QByteArray(
                   "foto.jpg: Aufnahmedatum 01.07.2023 15:30:12 +02:00 → 24.12.2023 18:30:00 +01:00\n");
        // A text file has no place for a recording date, so the entry fails with status 1 and
        // stays as it is.
        QTest::newRow("no photo")
            << QStringList{"shift", "--hours", "1", "-e", "a.txt"} << 1
            << QByteArray("a.txt: Aufnahmedatum lässt sich in dieses Format nicht schreiben\n");
        // Old and new value are the same here, because the name and the photo agree. The dry run
        // still shows the line.
        QTest::newRow("take -n, from the name")
            << QStringList{"take", "-n", "--from-name", "-e", "IMG_20230701_153012.jpg"} << 0
            << QByteArray("IMG_20230701_153012.jpg: Aufnahmedatum 01.07.2023 15:30:12 +02:00 → 01.07.2023 "
                          "15:30:12 +02:00\n");
        QTest::newRow("take, a photo whose name has no date")
            << QStringList{"take", "--from-name", "-e", "foto.jpg"} << 1
            << QByteArray("foto.jpg: kein Datum im Dateinamen\n");
        // Taking the recording date from the recording date would change nothing. That is a
        // mistake in the command, so it is refused with status 2.
        QTest::newRow("not from itself") << QStringList{"take", "--from-exif", "-e", "foto.jpg"} << 2
                                         << QByteArray("nicht aus sich selbst");
    }

    // The rows only show, plan, fail or are refused, so the photo must have the same bytes at the
    // end. The change that is really written is the subject of recordedDateUndone().
    void recordedDate()
    {
        QFETCH(QStringList, args);
        QFETCH(int, exitCode);
        QFETCH(QByteArray, shows);
        if (!WritePhoto(m_dir->path() + QStringLiteral("/foto.jpg"),
                        {{"Exif.Photo.DateTimeOriginal", "2023:07:01 15:30:12"},
                         {"Exif.Photo.OffsetTimeOriginal", "+02:00"}}))
            QSKIP("this build reads no photos");
        // init() has made a text file under this name. QFile::copy() doesn't overwrite, so it has
        // to go before the photo can take its place.
        QVERIFY(QFile::remove(QFile::decodeName(path("IMG_20230701_153012.jpg"))));
        QVERIFY(QFile::copy(QFile::decodeName(path("foto.jpg")),
                            QFile::decodeName(path("IMG_20230701_153012.jpg"))));
        const QByteArray original = readAll(path("foto.jpg"));
        const Result r = run(args);
        QCOMPARE(r.exitCode, exitCode);
        QVERIFY2(r.out.contains(shows) || r.err.contains(shows), (r.out + r.err).constData());
        QCOMPARE(readAll(path("foto.jpg")), original);
    }

    void recordedDateUndone()
    {
        // The same date stands in two tags, and the shift has to move both: one left behind would
        // make programs disagree about when the photo was taken.
        if (!WritePhoto(m_dir->path() + QStringLiteral("/foto.jpg"),
                        {{"Exif.Photo.DateTimeOriginal", "2023:07:01 15:30:12"},
                         {"Exif.Image.DateTime", "2023:07:01 15:30:12"}}))
            QSKIP("this build reads no photos");
        const QByteArray original = readAll(path("foto.jpg"));
        // WritePhoto() has just written the file, so its stamps are from now. With known ones the
        // checks below can tell whether writing into the photo moved them.
        QVERIFY(setStamps(path("foto.jpg"), OriginalAccess, OriginalWrite));
        const Result shifted = run({QStringLiteral("shift"), QStringLiteral("--days"), QStringLiteral("-2"),
                                    QStringLiteral("-e"), QStringLiteral("foto.jpg")});
        QVERIFY2(shifted.exitCode == 0, shifted.err.constData());
        // Writing into a file moves its last write. As -e asks for the recording date alone, the
        // tool has to put both stamps back.
        QCOMPARE(writeOf(path("foto.jpg")), OriginalWrite);
        QCOMPARE(accessOf(path("foto.jpg")), OriginalAccess);
        const QByteArray changed = readAll(path("foto.jpg"));
        // Two days before 1 July is 29 June, and it must occur twice, once for each tag. The new
        // text is as long as the old one, so the size of the file stays the same.
        QCOMPARE(changed.count("2023:06:29 15:30:12"), 2);
        QCOMPARE(changed.size(), original.size());
        const Result undone = run({QStringLiteral("undo")});
        QVERIFY2(undone.exitCode == 0, undone.err.constData());
        QCOMPARE(readAll(path("foto.jpg")), original);
    }

    // -n shows old -> new and writes neither the entries nor a journal.
    void dryRun_data()
    {
        // Each row is a dry run and the line it has to print. The texts are put together from the
        // same constants as the files, with Ticks() for the part below the second, so they hold on
        // platforms with coarser stamps too.
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QByteArray>("shows");
        const QByteArray w = "10.06.2021 14:00:00" + Ticks(OriginalWrite);
        const QByteArray a = "11.06.2021 14:00:00" + Ticks(OriginalAccess);
        QTest::newRow("set") << QStringList{"set", "24.12.2023", "18:30:00", "-n", "a.txt"}
                             << "a.txt: Änderungsdatum " + w + " → 24.12.2023 18:30:00, Letzter Zugriff " +
                                    a + " → 24.12.2023 18:30:00\n";
        // The amount is an argument of its own and begins with a minus sign. 14:00 less 30 minutes
        // is 13:30, and the digits below the second stay.
        QTest::newRow("shift") << QStringList{"shift", "--dry-run", "--minutes", "-30", "-m", "a.txt"}
                               << "a.txt: Änderungsdatum " + w + " → 10.06.2021 13:30:00" +
                                      Ticks(OriginalWrite) + "\n";
        // The tool joins a folder given and the names in it as the system writes paths.
        QTest::newRow("take") << QStringList{"take", "-n", "--reference", "ref.txt", "-m", "-r", "."}
                              << QDir::toNativeSeparators("./a.txt").toUtf8() + ": Änderungsdatum " + w +
                                     " → 01.06.2021 10:00:00" + Ticks(ReferenceWrite) + "\n";
        // The walk lists the folder before it is planned: the old value is still the folder's own.
        // (Not the working folder: under Wine the loader reads that one while it looks for DLLs.)
        QTest::newRow("last access of a walked folder")
            << QStringList{"set", "-n", "-a", "-r", "24.12.2023", "18:30:00", "walked"}
            << "walked: Letzter Zugriff " + a + " → 24.12.2023 18:30:00\n";
        // The photo has no companion file, so the second source supplies the value. With more than
        // one source the line names the one that was used.
        QTest::newRow("take, a chain names the source of each entry")
            << QStringList{"take", "-n", "--from-sidecar", "--from-name", "-m", "IMG_20230701_153012.jpg"}
            << "IMG_20230701_153012.jpg: Änderungsdatum " + w +
                   " → 01.07.2023 15:30:12 (Quelle: Datum im Dateinamen)\n";
    }

    void dryRun()
    {
        QFETCH(QStringList, args);
        QFETCH(QByteArray, shows);
        // One row needs this folder, but it is made for all of them. It does not disturb the
        // others: they look for their own line somewhere in the output.
        QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("walked")));
        QVERIFY(setStamps(path("walked"), OriginalAccess, OriginalWrite));
        const Result r = run(args);
        QCOMPARE(r.exitCode, 0);
        QVERIFY2(r.out.contains(shows), r.out.constData());
        QCOMPARE(writeOf(path("a.txt")), OriginalWrite);
        QCOMPARE(accessOf(path("a.txt")), OriginalAccess);
        QVERIFY(Kronel::ListRuns(historyFolder()).isEmpty());
    }

    // Run by another user than the files' owner: an entry that user may not change is not read at all
    // (the read would move its access time, and only the owner may put it back); a companion file
    // that isn't the user's is read. foto.jpg: a photo taken 01.07.2023 15:30:12, not the user's own;
    // eigen.jpg is, beside a companion file that isn't.
    void otherUsersFiles_data()
    {
        // Rows for a user who neither owns foto.jpg nor is root. "file" is the entry checked for
        // its last write; the access time is checked for both photos and must not have moved.
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<Stamp>("write");
        QTest::addColumn<QByteArray>("message");

        const auto l = [](const char* args) { return QString::fromUtf8(args).split(u' '); };
        const QByteArray refused = "foto.jpg: keine Berechtigung\n";
        // Without a journal, because the state folder lies in a QTemporaryDir, which admits its
        // owner alone. The dry run in the next row writes no journal anyway.
        QTest::newRow("take from a photo") << l("take --no-journal --from-exif -m foto.jpg") << 1
                                           << QByteArray("foto.jpg") << OriginalWrite << refused;
        QTest::newRow("take from a photo, dry run") << l("take -n --from-exif -m foto.jpg") << 1
                                                    << QByteArray("foto.jpg") << OriginalWrite << refused;
        // 1600000000 is the timestamp in eigen.jpg.json. That file belongs to the user who runs
        // the test, and reading it is allowed, since it is not the entry to be changed.
        QTest::newRow("the user's entry, another's companion")
            << l("take --no-journal --from-sidecar -m eigen.jpg") << 0 << QByteArray("eigen.jpg")
            << Stamp{1600000000, 0} << QByteArray("1 Eintrag geändert.");
    }

    void otherUsersFiles()
    {
        QFETCH(QStringList, args);
        QFETCH(int, exitCode);
        QFETCH(QByteArray, file);
        QFETCH(Stamp, write);
        QFETCH(QByteArray, message);
        // The case needs root to give files away and setpriv to change the user; elsewhere it is
        // skipped.
        if (const QString problem = OtherUserProblem(); !problem.isEmpty())
            QSKIP(qPrintable(problem));
        if (!WritePhoto(m_dir->path() + QStringLiteral("/foto.jpg"),
                        {{"Exif.Photo.DateTimeOriginal", "2023:07:01 15:30:12"}}))
            QSKIP("this build reads no photos");
        makeFile("eigen.jpg");
        // From here on the user the tool runs as owns eigen.jpg and may set its stamps. foto.jpg
        // stays with the user who runs the test.
        QVERIFY(ChangeOwner(path("eigen.jpg"), 65534));
        {
            // The block closes the file, and so writes out its content, before the tool reads it.
            QFile json(QFile::decodeName(path("eigen.jpg.json")));
            QVERIFY(json.open(QIODevice::WriteOnly));
            json.write(R"({"photoTakenTime": {"timestamp": "1600000000"}})");
        }
        // Long ago, after the last write: under relatime a read by that user moves it.
        for (const char* name : {"foto.jpg", "eigen.jpg"})
            QVERIFY(setStamps(path(name), OriginalAccess, OriginalWrite));
        // The temporary folder is closed to others when it is made. The other user has to be able
        // to enter it, or each row would fail on the folder and not on the file it is about.
        QVERIFY(SetPermissions(path(""), 0755));
        // Groups are cleared as well, so that no membership of the calling root user opens a file
        // to the tool. The next init() takes the setting back.
        m_runAs = QStringList{Tool("setpriv"), "--reuid=65534", "--regid=65534", "--clear-groups"};

        const Result r = run(args);
        QCOMPARE(r.exitCode, exitCode);
        QVERIFY2(r.err.contains(message), r.err.constData());
        QCOMPARE(writeOf(path(file)), write);
        QCOMPARE(accessOf(path(file)), OriginalAccess);
        QCOMPARE(writeOf(path("foto.jpg")), OriginalWrite);
        QCOMPARE(accessOf(path("foto.jpg")), OriginalAccess);
    }

    // -r stays in the tree it was given: a link found there is named, not followed, and a file system
    // mounted in the tree is not entered unless --cross-mounts asks.
    void walkStaysInTree_data()
    {
        // The two obstacles end differently: a link is reported and gives status 1, a mount point
        // is passed over with status 0. "reached" says whether the file behind it gets the new
        // date.
        QTest::addColumn<QByteArray>("inside"); // what lies in the tree: "link" or "mount"
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<bool>("reached"); // the file behind the link or in the mount is changed
        QTest::addColumn<QByteArray>("message");

        QTest::newRow("link to a file outside") << QByteArray("link") << QStringList() << 1 << false
                                                << QByteArray("link.txt: Verknüpfung, nicht verfolgt\n");
        QTest::newRow("mounted file system")
            << QByteArray("mount") << QStringList() << 0 << false << QByteArray("Einträge geändert.");
        QTest::newRow("mounted file system, --cross-mounts")
            << QByteArray("mount") << QStringList{"--cross-mounts"} << 0 << true
            << QByteArray("Einträge geändert.");
    }

    void walkStaysInTree()
    {
        QFETCH(QByteArray, inside);
        QFETCH(QStringList, options);
        QFETCH(int, exitCode);
        QFETCH(bool, reached);
        QFETCH(QByteArray, message);

        QVERIFY(MakeFolder(path("baum")));
        makeFile("baum/innen.txt");
        QByteArray behind;
        // Empty until a mount has succeeded, so the guard below never tries to unmount a plain
        // folder. The guard also has to run before m_dir is deleted, which could not remove a
        // folder with something mounted on it.
        std::optional<QString> mountPoint; // unmounted whichever way the case ends
        const auto unmount = qScopeGuard([&] {
            if (mountPoint)
                Run(Tool("umount"), {*mountPoint});
        });
        if (inside == "link") {
            if (const QString problem = SymlinkProblem(path("baum")); !problem.isEmpty())
                QSKIP(qPrintable(problem));
            // The target lies beside the tree, not in it, so it can only be changed by following
            // the link.
            behind = path("draussen.txt");
            makeFile("draussen.txt");
            QVERIFY(MakeSymlink(behind, path("baum/link.txt")));
        } else {
            if (IsWindows() || !RunningAsRoot())
                QSKIP("mounting a file system in the tree needs root on Linux");
            // Order matters here: the folder is made, the tmpfs mounted on it, and only then
            // drin.txt created. Made earlier, the file would be hidden under the mount.
            QVERIFY(MakeFolder(path("baum/mnt")));
            QString reason;
            QVERIFY2(Run(Tool("mount"),
                         {"-t", "tmpfs", "-o", "size=1m", "kronel-test", QString::fromUtf8(path("baum/mnt"))},
                         &reason),
                     qPrintable(reason));
            mountPoint = QString::fromUtf8(path("baum/mnt"));
            behind = path("baum/mnt/drin.txt");
            makeFile("baum/mnt/drin.txt");
        }

        const Result r =
            run(QStringList{"set", "24.12.2023", "18:30:00", "-m", "-r"} + options + QStringList{"baum"});
        QCOMPARE(r.exitCode, exitCode);
        QVERIFY2(r.err.contains(message), r.err.constData());
        // Whatever stands in the way, the ordinary file of the tree has to be changed: the walk
        // goes on past the link or the mount point.
        QCOMPARE(writeOf(path("baum/innen.txt")), ChristmasEve);
        QCOMPARE(writeOf(behind), reached ? ChristmasEve : OriginalWrite);
        if (inside == "mount") // the mount point itself is an entry of the tree
            QCOMPARE(writeOf(path("baum/mnt")), ChristmasEve);
    }

    // Every --json output is one object per line, with the exact stamps.
    void json_data()
    {
        // "stampKey" is empty where the stamps lie directly in the object and "after" for a dry
        // run, whose objects nest the planned values.
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("objects");
        QTest::addColumn<QString>("stampKey"); // where a.txt's last write lies in its object
        QTest::addColumn<qint64>("writeNs");
        const qint64 original = OriginalWrite.sec * 1'000'000'000 + OriginalWrite.nsec;
        const qint64 christmas = ChristmasEve.sec * 1'000'000'000;
        QTest::newRow("show") << QStringList{"show", "--json", "a.txt"} << 1 << QString() << original;
        // Five objects: the folder itself and the four files init() makes.
        QTest::newRow("show -r") << QStringList{"show", "-r", "--json", "."} << 5 << QString() << original;
        QTest::newRow("dry run") << QStringList{"set", "-n", "--json", "24.12.2023", "18:30:00", "a.txt"} << 1
                                 << QStringLiteral("after") << christmas;
        QTest::newRow("result") << QStringList{"set", "--json", "24.12.2023", "18:30:00", "a.txt", "b.txt"}
                                << 2 << QString() << christmas;
    }

    void json()
    {
        QFETCH(QStringList, args);
        QFETCH(int, objects);
        QFETCH(QString, stampKey);
        QFETCH(qint64, writeNs);
        const Result r = run(args);
        QCOMPARE(r.exitCode, 0);
        const QList<QJsonObject> lines = jsonLines(r.out);
        QCOMPARE(lines.size(), objects);
        for (const QJsonObject& o : lines) {
            const QString p = o.value(QStringLiteral("path")).toString();
            // Rows with several entries give several objects, and only a.txt has the expected
            // value.
            if (!p.endsWith(QStringLiteral("a.txt")))
                continue;
            const QJsonObject stamps = stampKey.isEmpty() ? o : o.value(stampKey).toObject();
            // Compared as a 64-bit integer. A value like 1623326400123456789 is far above 2^53, so
            // going through a double would lose the last digits.
            QCOMPARE(stamps.value(QStringLiteral("modified_ns")).toInteger(), writeNs);
            const QString iso = stamps.value(QStringLiteral("modified")).toString();
            // June has +02:00 and December +01:00 in Berlin. Another ending would mean that the
            // tool ran in some other zone.
            QVERIFY2(iso.endsWith(QStringLiteral("+01:00")) || iso.endsWith(QStringLiteral("+02:00")),
                     qPrintable(iso));
            // Ends the test with success once a.txt was found and checked. Running out of objects
            // leads to the failure below.
            return;
        }
        QFAIL("a.txt not in the output");
    }

    // A tree larger than the hand-over chunks between finding, reading and printing: every entry
    // once, in the walk's order, each with its own stamps.
    void showWholeTree()
    {
        // The tree has 1702 entries: the folder, 1300 files in it, a subfolder, and 400 files in
        // that.
        QVERIFY(MakeFolder(path("baum")));
        QVERIFY(MakeFolder(path("baum/unten")));
        QList<QByteArray> expected{"baum"};
        // Counting from 10000 gives all names the same length, so the order of the numbers is also
        // the order of the text. "d..." sorts before "unten", which is why the files come first in
        // the expected list.
        for (int i = 0; i < 1300; ++i)
            expected << "baum/d" + QByteArray::number(10000 + i);
        expected << "baum/unten";
        for (int i = 0; i < 400; ++i)
            expected << "baum/unten/d" + QByteArray::number(10000 + i);
        for (const QByteArray& name : std::as_const(expected)) {
            if (!name.endsWith("baum") && !name.endsWith("unten"))
                QVERIFY(MakeFile(path(name)));
        }
        // Stamped once everything is made: a new entry moves its folder's last write.
        QHash<QByteArray, qint64> writeNs;
        for (int i = 0; i < expected.size(); ++i) {
            // A different second for each entry and different ticks as well, so a stamp printed
            // with the wrong path is noticed. The ticks are multiples of the platform's step. With
            // a step of 100 the largest product is 1701 * 7919 * 100 = 1347021900, which still
            // fits into the 32-bit long of Windows.
            const Stamp write =
                AsKept({OriginalWrite.sec - i, (i * 7919L * StampResolutionNs()) % 1'000'000'000});
            QVERIFY(setStamps(path(expected[i]), OriginalAccess, write));
            writeNs.insert(expected[i], write.sec * 1'000'000'000 + write.nsec);
        }

        const Result r = run(
            {QStringLiteral("show"), QStringLiteral("-r"), QStringLiteral("--json"), QStringLiteral("baum")});
        QCOMPARE(r.exitCode, 0);
        const QList<QJsonObject> lines = jsonLines(r.out);
        QCOMPARE(lines.size(), expected.size());
        // Comparing position by position checks three things together: that no entry is missing or
        // doubled, that the order is right, and that each object has the stamps of its own path.
        for (int i = 0; i < lines.size(); ++i) {
            const QByteArray shown =
                QDir::fromNativeSeparators(lines[i].value(QStringLiteral("path")).toString()).toUtf8();
            QCOMPARE(shown, expected[i]);
            QCOMPARE(lines[i].value(QStringLiteral("modified_ns")).toInteger(), writeNs.value(expected[i]));
        }
    }

    // A run of the tool is a run of the window's history, and the window's undo takes it back.
    void toolRunUndoneByWindow()
    {
        const Result r = run({QStringLiteral("shift"), QStringLiteral("--hours"), QStringLiteral("2"),
                              QStringLiteral("a.txt"), QStringLiteral("b.txt")});
        QCOMPARE(r.exitCode, 0);
        // The list is read in this process with the functions of the engine, from the folder that
        // the tool was told to use.
        const QList<Kronel::RunSummary> runs = Kronel::ListRuns(historyFolder());
        QCOMPARE(runs.size(), 1);
        QCOMPARE(runs.first().state, Kronel::RunSummary::Finished);
        QCOMPARE(Kronel::RunModeText(runs.first().journal.header), QStringLiteral("Timeshift: +2 Std."));
        // As the system writes paths: the tool's working folder on Windows has backslashes.
        QCOMPARE(QDir::toNativeSeparators(QFile::decodeName(runs.first().journal.header.folder)),
                 QDir::toNativeSeparators(m_dir->path()));
        // The run of the tool has to be offered for undo like one made by the window.
        QCOMPARE(Kronel::LatestUndoableRun(runs), runs.first().id);

        const Kronel::UndoOutcome outcome =
            Kronel::UndoRun(runs.first().id, Kronel::UndoJournal::Required, {}, historyFolder());
        // Both files go back. The undo compares each with the state the run left, and nothing has
        // touched them in between.
        QCOMPARE(outcome.restored, 2);
        QCOMPARE(writeOf(path("a.txt")), OriginalWrite);
        QCOMPARE(accessOf(path("b.txt")), OriginalAccess);
        // last() is the oldest run, the shift. The undo has written a journal of its own, which
        // now stands before it in the list.
        QCOMPARE(Kronel::ListRuns(historyFolder()).last().state, Kronel::RunSummary::Undone);
    }

    // And the other way: the window's run (the engine with its journal) undone by the tool, which
    // skips and names an entry changed since.
    void windowRunUndoneByTool()
    {
        // The same request the engine gets for a shift by three days. The creation time is left
        // out, because not every platform can set it.
        Kronel::ChangeRequest request;
        request.mode = Kronel::ChangeRequest::Shift;
        request.shift.days = 3;
        request.creation = false;
        const QList<QByteArray> paths{path("a.txt"), path("b.txt")};
        Kronel::JournalWriter journal(historyFolder());
        // The journal is opened before the change, with the number of entries to come; RunChange()
        // then writes to it as it goes. The tool reads what results.
        QVERIFY(journal.Open(Kronel::HeaderForChange(request, QFile::encodeName(m_dir->path()), 2)));
        QCOMPARE(Kronel::RunChange(paths, request, {}, &journal).changed, 2);
        // The file no longer has the stamps the run gave it. An undo that put back the old ones
        // regardless would destroy this later change.
        QVERIFY(setStamps(path("b.txt"), ChristmasEve, ChristmasEve)); // changed since

        const Result history = run({QStringLiteral("history")});
        QCOMPARE(history.exitCode, 0);
        QVERIFY2(history.out.startsWith("  1  ") && history.out.contains("Timeshift: +3 Tg.") &&
                     history.out.contains("abgeschlossen"),
                 history.out.constData());

        // The number is the one history has shown in front of the run.
        const Result r = run({QStringLiteral("undo"), QStringLiteral("1")});
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.err.contains(path("b.txt") + ": seit dem Lauf geändert\n"), r.err.constData());
        // a.txt is set back, b.txt skipped, and because something was skipped the status is 1.
        QVERIFY2(r.err.contains("1 zurückgesetzt, 0 unverändert, 1 übersprungen."), r.err.constData());
        QCOMPARE(writeOf(path("a.txt")), OriginalWrite);
        QCOMPARE(accessOf(path("a.txt")), OriginalAccess);
        QCOMPARE(writeOf(path("b.txt")), ChristmasEve);

        const QList<Kronel::RunSummary> runs = Kronel::ListRuns(historyFolder());
        QCOMPARE(runs.size(), 2);
        QCOMPARE(runs.first().journal.header.mode, Kronel::JournalHeader::Undo);
        // b.txt is left: the run is undone in part, and the next undo takes it again for the rest.
        QCOMPARE(runs.last().state, Kronel::RunSummary::PartlyUndone);
        // Without a number, undo looks for the newest run it can still take back. That is the
        // partly undone shift, not the undo listed above it. a.txt already has its old stamps and
        // counts as unchanged, b.txt is skipped again.
        const Result again = run({QStringLiteral("undo")});
        QCOMPARE(again.exitCode, 1);
        QVERIFY2(again.err.contains("0 zurückgesetzt, 1 unverändert, 1 übersprungen."),
                 again.err.constData());
        QCOMPARE(writeOf(path("b.txt")), ChristmasEve);
    }

    // The history's counts add up to the run's entries, however it ended: "tool" is a run of
    // kronel-cli, the others the engine's run with its journal, stopped after the first entry
    // ("cancelled") or left without its closing record ("crashed").
    void historyJson_data()
    {
        // "counts" are entries, changed, failed and not reached; the last three add up to the
        // first in each row, for example 3 = 1 + 0 + 2 for the cancelled run. "line" is the end of
        // what history prints for people about the same run.
        QTest::addColumn<QString>("end");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QString>("state");     // for scripts
        QTest::addColumn<QString>("stateText"); // for people
        QTest::addColumn<QList<int>>("counts"); // entries, changed, failed, not reached
        QTest::addColumn<QByteArray>("line");

        const QStringList three{"a.txt", "fehlt.txt", "b.txt"};
        QTest::newRow("one entry")
            << "tool" << QStringList{"a.txt"} << "finished"
            << "abgeschlossen" << QList<int>{1, 1, 0, 0}
            << QByteArray("  1 Eintrag: 1 geändert, 0 fehlgeschlagen, 0 nicht erreicht  abgeschlossen\n");
        QTest::newRow("a missing entry")
            << "tool" << QStringList{"a.txt", "fehlt.txt"} << "finished"
            << "abgeschlossen" << QList<int>{2, 1, 1, 0}
            << QByteArray("  2 Einträge: 1 geändert, 1 fehlgeschlagen, 0 nicht erreicht  abgeschlossen\n");
        QTest::newRow("cancelled")
            << "cancelled" << three << "cancelled"
            << "abgebrochen" << QList<int>{3, 1, 0, 2}
            << QByteArray("  3 Einträge: 1 geändert, 0 fehlgeschlagen, 2 nicht erreicht  abgebrochen\n");
        // Both entries journaled may have been written; the one never journaled was not reached.
        QTest::newRow("crashed")
            << "crashed" << three << "crashed"
            << "abgestürzt" << QList<int>{3, 2, 0, 1}
            << QByteArray("  3 Einträge: 2 geändert, 0 fehlgeschlagen, 1 nicht erreicht  abgestürzt\n");
    }

    void otherRunIsWaitedFor_data()
    {
        // "before" is run to its end first, where an undo needs something to take back. "end" says
        // how the waiting is brought to an end.
        QTest::addColumn<QStringList>("before"); // a run made first
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("end"); // the other run ends, undoes the run made first, or Ctrl+C
        QTest::addColumn<Stamp>("write"); // of a.txt at the end

        // Leaves out empty parts, so that l("") is an empty list, meaning that no run is made
        // first. The helper of the same name in commands_data() keeps them.
        const auto l = [](const char* args) {
            return QString::fromUtf8(args).split(u' ', Qt::SkipEmptyParts);
        };
        QTest::newRow("set") << l("") << l("set 24.12.2023 18:30:00 a.txt") << "ends" << ChristmasEve;
        // Waiting is not tied to the journal: a run without one changes files too and must not
        // overlap with another.
        QTest::newRow("set --no-journal")
            << l("") << l("set 24.12.2023 18:30:00 --no-journal a.txt") << "ends" << ChristmasEve;
        QTest::newRow("undo") << l("set 24.12.2023 18:30:00 a.txt") << l("undo") << "ends" << OriginalWrite;
        // The tool may not decide what to undo before it has the lock. Here the run is undone
        // while it waits, and it has to notice that afterwards.
        QTest::newRow("undo of a run undone meanwhile")
            << l("set 24.12.2023 18:30:00 a.txt") << l("undo") << "undoes" << OriginalWrite;
        QTest::newRow("Ctrl+C while waiting")
            << l("") << l("set 24.12.2023 18:30:00 a.txt") << "Ctrl+C" << OriginalWrite;
    }

    // One change run or undo at a time: a second one waits until the first has ended, says so,
    // and reads or writes nothing before.
    void otherRunIsWaitedFor()
    {
        QFETCH(QStringList, before);
        QFETCH(QStringList, args);
        QFETCH(QString, end);
        QFETCH(Stamp, write);
#ifdef Q_OS_WIN
        if (end == "Ctrl+C")
            QSKIP("a console program under Wine gets no Ctrl+C from the test");
#endif
        if (!before.isEmpty())
            QCOMPARE(run(before).exitCode, 0);
        // Taken after the run made first, so these are the values that must not change as long as
        // the tool is waiting.
        const Stamp written = writeOf(path("a.txt"));
        const qsizetype journals = Kronel::ListRuns(historyFolder()).size();

        // The test itself plays the other run by holding the lock in the same history folder. As
        // the lock is taken before the tool starts, the tool is certain to find it held.
        Kronel::RunLock other(historyFolder());
        QCOMPARE(other.TryLock(), Kronel::RunLock::Taken);
        QProcess p;
        start(p, args);
        QVERIFY(p.waitForStarted());
        p.closeWriteChannel();
        // waitForReadyRead() watches the current channel, which is standard output unless set
        // otherwise, while the message about waiting comes on standard error.
        p.setReadChannel(QProcess::StandardError);
        QByteArray err;
        // Reads until the message is there. A tool that ends without having waited ends the loop
        // as well, and the check after it then fails with what it printed.
        while (!err.contains("wartet") && p.state() == QProcess::Running) {
            p.waitForReadyRead(1000);
            err += p.readAllStandardError();
        }
        QVERIFY2(err.contains("Eine andere Änderung oder ein Rückgängig läuft gerade; kronel-cli wartet"),
                 err.constData());
        QCOMPARE(writeOf(path("a.txt")), written);
        QCOMPARE(Kronel::ListRuns(historyFolder()).size(), journals);

        if (end == "Ctrl+C") {
#ifndef Q_OS_WIN
            ::kill(pid_t(p.processId()), SIGINT);
#endif
        } else {
            // The undo is made while the test still holds the lock, so the tool can't get in
            // between. Only after it, Unlock() lets the tool go on.
            if (end == "undoes") {
                const QString first = Kronel::ListRuns(historyFolder()).first().id;
                QCOMPARE(Kronel::UndoRun(first, Kronel::UndoJournal::Required, {}, historyFolder()).restored,
                         1);
            }
            other.Unlock();
        }
        QVERIFY(p.waitForFinished(60'000));
        err += p.readAllStandardError();
        // 0 only where the tool got its turn and had something to do. Being interrupted and
        // finding the run already undone both give 1.
        QCOMPARE(p.exitCode(), end == "ends" ? 0 : 1);
        QCOMPARE(writeOf(path("a.txt")), write);
        if (end == "Ctrl+C") {
            QVERIFY2(err.contains("Abgebrochen; es wurde nichts geändert."), err.constData());
            QCOMPARE(Kronel::ListRuns(historyFolder()).size(), journals);
        }
        if (end == "undoes") {
            QVERIFY2(err.contains("Dieser Lauf ist schon rückgängig gemacht."), err.constData());
            QCOMPARE(Kronel::ListRuns(historyFolder()).size(), journals + 1); // the test's undo only
        }
    }

    void undoRefusesTheNewestRun_data()
    {
        // Both newest runs are refused, but for different reasons, and the message has to give the
        // right one.
        QTest::addColumn<QString>("newest");
        QTest::addColumn<QByteArray>("state"); // as history shows it
        QTest::addColumn<QByteArray>("message");
        QTest::newRow("still going") << "running" << QByteArray("läuft")
                                     << QByteArray("läuft noch; rückgängig machen lässt er sich erst");
        QTest::newRow("from a newer program")
            << "newer" << QByteArray("von einer neueren Programmversion")
            << QByteArray("Der Lauf „99991231-235959-999-1“ stammt von einer neueren Programmversion");
    }

    // undo takes the newest run; one it can't undo now is named and refused, not passed over for
    // an older one.
    void undoRefusesTheNewestRun()
    {
        QFETCH(QString, newest);
        QFETCH(QByteArray, state);
        QFETCH(QByteArray, message);
        // A real run that could be undone. It is the one a wrong implementation would fall back on
        // when the newest is refused.
        QCOMPARE(run({QStringLiteral("set"), QStringLiteral("24.12.2023"), QStringLiteral("18:30:00"),
                      QStringLiteral("a.txt")})
                     .exitCode,
                 0);
        Kronel::JournalHeader h;
        h.mode = Kronel::JournalHeader::Shift;
        h.startMs = QDateTime::currentMSecsSinceEpoch();
        h.shift.hours = 1;
        h.folder = QFile::encodeName(m_dir->path());
        QByteArray bytes = Kronel::EncodeJournalStart() + Kronel::EncodeHeader(h);
        // Byte 8 of the journal holds the version of the format. One more than this program knows
        // makes it a journal from the future, although the rest of the file is readable.
        if (newest == "newer")
            bytes[8] = char(Kronel::JournalFormatVersion + 1);
        Kronel::DurableFile holder;
        addNewestJournal(bytes, holder);
        // With the holder open the journal would count as that of a run still going. For the row
        // "running" that is just what is wanted, so there it stays open until the end of the test.
        if (newest == "newer")
            holder.Close();

        const Result history = run({QStringLiteral("history")});
        // The journal laid in by hand is number 1, the newest, and its line ends with its state.
        QVERIFY2(history.out.startsWith("  1  ") && history.out.split('\n').first().endsWith(state),
                 history.out.constData());
        const Result r = run({QStringLiteral("undo")});
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.err.contains(message), r.err.constData());
        // Still the date of the first run: undo did not pass over the newest run to take that one
        // back.
        QCOMPARE(writeOf(path("a.txt")), ChristmasEve);
        QCOMPARE(Kronel::ListRuns(historyFolder()).size(), 2);
    }

    void historyJson()
    {
        QFETCH(QString, end);
        QFETCH(QStringList, names);
        QFETCH(QString, state);
        QFETCH(QString, stateText);
        QFETCH(QList<int>, counts);
        QFETCH(QByteArray, line);

        if (end == "tool") {
            // The names include one that doesn't exist in each row with more than one, so those
            // end with status 1. The change is the same as the one built below, last access from
            // last write, so that both kinds of run have the same title in the history.
            const Result r = run(QStringList{"take", "--from-stamp", "m", "-a"} + names);
            QCOMPARE(r.exitCode, names.size() == 1 ? 0 : 1);
        } else {
            Kronel::ChangeRequest request;
            request.mode = Kronel::ChangeRequest::Take;
            request.source = Kronel::TakeSource::LastWrite;
            request.creation = false;
            // With creation and last write switched off, the last access is what is left to be
            // changed.
            request.lastWrite = false;
            QList<QByteArray> paths;
            for (const QString& name : names)
                paths << path(name.toUtf8());
            auto journal = std::make_unique<Kronel::JournalWriter>(historyFolder());
            // The number of entries goes into the header at the start. That is how history can
            // later tell how many were not reached, even for a run that never wrote its end.
            QVERIFY(journal->Open(
                Kronel::HeaderForChange(request, QFile::encodeName(m_dir->path()), int(paths.size()))));
            // Passes the batches on and never closes the journal, as a run killed before its end.
            struct Unclosed : Kronel::ChangeJournal
            {
                // Not owned: the writer belongs to "journal", which outlives the call of
                // RunChange().
                Kronel::JournalWriter* writer;
                // Passed on unchanged, so the entries really are in the journal, as they would be
                // for a run that was killed.
                bool BeginBatch(const QList<Kronel::ChangePlan>& batch) override
                {
                    return writer->BeginBatch(batch);
                }
                // Leaves out what a finished run does here. Without the closing record the journal
                // ends in the middle.
                void EndRun(const Kronel::ChangeOutcome&) override {}
            } unclosed;
            unclosed.writer = journal.get();
            // RunChange() asks this callback whether to go on. For the cancelled run it says yes
            // at done = 0 and no from done = 1, so one entry is changed and two are not reached.
            // The other kinds always go on.
            Kronel::RunChange(
                paths, request, [&](int done, int) { return end != "cancelled" || done < 1; },
                end == "crashed" ? static_cast<Kronel::ChangeJournal*>(&unclosed) : journal.get());
            // Lets go of the file before the tool looks at it. A journal that is still held
            // belongs to a run that is going on, and the tool would show that state instead.
            journal.reset();
        }

        const Result r = run({QStringLiteral("history"), QStringLiteral("--json")});
        QCOMPARE(r.exitCode, 0);
        const QList<QJsonObject> lines = jsonLines(r.out);
        QCOMPARE(lines.size(), 1);
        const QJsonObject& o = lines.first();
        QCOMPARE(o.value(QStringLiteral("number")).toInt(), 1);
        QCOMPARE(o.value(QStringLiteral("change")).toString(), QStringLiteral("Übernehmen: Änderungsdatum"));
        QCOMPARE(o.value(QStringLiteral("entries")).toInt(), counts[0]);
        QCOMPARE(o.value(QStringLiteral("changed")).toInt(), counts[1]);
        QCOMPARE(o.value(QStringLiteral("failed")).toInt(), counts[2]);
        QCOMPARE(o.value(QStringLiteral("not_reached")).toInt(), counts[3]);
        QCOMPARE(o.value(QStringLiteral("state")).toString(), state);
        QCOMPARE(o.value(QStringLiteral("state_text")).toString(), stateText);
        // The start as the stamps are written: local time with its offset, the same moment as the run's.
        const QString time = o.value(QStringLiteral("time")).toString();
        // Checked for its form first, since QDateTime would also accept a text without an offset
        // and read it as local time.
        QVERIFY2(QRegularExpression(
                     QStringLiteral("\\A\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d[+-]\\d\\d:\\d\\d\\z"))
                     .match(time)
                     .hasMatch(),
                 qPrintable(time));
        const qint64 startMs = Kronel::ListRuns(historyFolder()).first().journal.header.startMs;
        // The text has whole seconds, while the header counts milliseconds, hence the division.
        QCOMPARE(QDateTime::fromString(time, Qt::ISODate).toSecsSinceEpoch(), startMs / 1000);

        const Result text = run({QStringLiteral("history")});
        QCOMPARE(text.exitCode, 0);
        // There is one run, so its line is the last one, and it has to end with the counts and the
        // state for people.
        QVERIFY2(text.out.endsWith(line), text.out.constData());
    }

    // The completion bash offers: a name as one word whatever it holds, and the options of the
    // command given. "(filenames)" marks a reply that bash quotes and completes as file names.
    void completion_data()
    {
        // The last word is the one the cursor stands at, exactly as typed, including quotes and
        // backslashes. An empty last word means that a new one is just being started.
        QTest::addColumn<QStringList>("words"); // after kronel-cli; the last one is being completed
        QTest::addColumn<QStringList>("offered");

        const QString screenshot = QStringLiteral("Screenshot 2023-01-01 at 12.00.00.png");
        QTest::newRow("a name with spaces")
            << QStringList{"show", "Scr"} << QStringList{"(filenames)", screenshot};
        // bash hands over the word with its backslash. The completion has to remove it before it
        // looks for files, and still offer the plain name.
        QTest::newRow("a name with spaces, typed escaped")
            << QStringList{"set", "-m", "Screenshot\\ 2023"} << QStringList{"(filenames)", screenshot};
        // The quote is open, as it is while typing. It counts neither as part of the name nor as a
        // reason to offer nothing.
        QTest::newRow("a name with spaces, typed quoted")
            << QStringList{"take", "--reference", "'Scr"} << QStringList{"(filenames)", screenshot};
        QTest::newRow("the options of show") << QStringList{"show", "--q"} << QStringList{"--quiet"};
        QTest::newRow("the options of undo")
            << QStringList{"undo", "-"} << QStringList{"--no-journal", "--quiet", "-q"};
        // Nothing at all is expected here, not even the files in the folder.
        QTest::newRow("history takes no paths") << QStringList{"history", ""} << QStringList();
        QTest::newRow("the options of a change") << QStringList{"shift", "--k"} << QStringList{"--keep-undo"};
        // A complete list: a source added to the tool has to be added to the completion and here.
        // --reference is not in it, because it doesn't begin with what was typed.
        QTest::newRow("the sources of take")
            << QStringList{"take", "--from-"}
            << QStringList{"--from-stamp",   "--from-exif",   "--from-name", "--from-folder-name",
                           "--from-sidecar", "--from-folder", "--from-list", "--from-newest"};
        QTest::newRow("the upload time of companions")
            << QStringList{"take", "--from-sidecar", "--si"} << QStringList{"--sidecar-creation-time"};
        QTest::newRow("the zone of the source")
            << QStringList{"take", "--from-name", "--z"} << QStringList{"--zone"};
        // Only the folder may be offered, although the test folder holds files as well.
        QTest::newRow("a folder of counterparts")
            << QStringList{"take", "-m", "--from-folder", ""} << QStringList{"(filenames)", "Originale"};
    }

    void completion()
    {
        QFETCH(QStringList, words);
        QFETCH(QStringList, offered);
        if (IsWindows())
            QSKIP("the completion is for bash on Linux");
        const QString bash = QStandardPaths::findExecutable(QStringLiteral("bash"));
        if (bash.isEmpty())
            QSKIP("no bash here");
        makeFile("Screenshot 2023-01-01 at 12.00.00.png");
        QVERIFY(MakeFolder(path("Originale")));

        // Outside an interactive completion compopt has nothing to set: a stand-in notes the call.
        const QString script =
            QStringLiteral(R"sh(compopt() { [[ "$*" == "-o filenames" ]] && echo "(filenames)"; }
source "$1"; shift
COMP_WORDS=(kronel-cli "$@"); COMP_CWORD=$(( ${#COMP_WORDS[@]} - 1 ))
_kronel_cli
printf '%s\n' "${COMPREPLY[@]}")sh");
        // After -c and the script, bash takes the next argument as $0 and the following ones as
        // $1, $2 and so on. $1 is the completion file, and after the script's "shift" the words to
        // complete remain.
        QProcess p;
        p.setWorkingDirectory(m_dir->path());
        p.start(bash, QStringList{"-c", script, "bash", QStringLiteral(KRONEL_COMPLETION_FILE)} + words);
        QVERIFY(p.waitForFinished(60'000));
        QCOMPARE(p.exitCode(), 0);
        QStringList replies = QString::fromUtf8(p.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
        // Sorted on both sides, as the order of the replies is of no interest. The line
        // "(filenames)" is sorted along with them.
        replies.sort();
        offered.sort();
        QCOMPARE(replies, offered);
    }

    // The progress bar on a terminal stays within its width, also when the terminal is made
    // narrower during the run: a line that wraps would leave a line behind on every redraw.
    void progressFitsTheTerminal_data()
    {
        // Each row starts on a terminal of "columns" width. The last one makes it narrower while
        // the tool is held up in the middle of its work.
        QTest::addColumn<int>("columns");    // of the terminal as the run starts
        QTest::addColumn<int>("narrowedTo"); // while the run is held; 0: left as it is
        QTest::newRow("24 columns") << 24 << 0;
        // Narrower than the count the bar shows, so there is no room for a bar at all and the text
        // itself has to be cut.
        QTest::newRow("narrower than the count") << 12 << 0;
        QTest::newRow("narrowed during the run") << 80 << 24;
    }

    void progressFitsTheTerminal()
    {
        QFETCH(int, columns);
        QFETCH(int, narrowedTo);
#ifdef Q_OS_WIN
        Q_UNUSED(columns);
        Q_UNUSED(narrowedTo);
        QSKIP("the terminal here is a Unix pseudo terminal");
#else
        // Standard error on a pseudo terminal of that size; standard output into a pipe read only
        // once the run waits on it, so that the run is still going when the bar is due.
        const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
        QVERIFY(master >= 0);
        const auto closeMaster = qScopeGuard([master] { ::close(master); });
        // Both calls are required before the other end of a pseudo terminal can be opened.
        QVERIFY(::grantpt(master) == 0 && ::unlockpt(master) == 0);
        // O_NOCTTY keeps the terminal from becoming the controlling one of the test, and O_CLOEXEC
        // keeps this descriptor out of the child, which gets its own copy through dup2().
        const int terminal = ::open(::ptsname(master), O_RDWR | O_NOCTTY | O_CLOEXEC);
        QVERIFY(terminal >= 0);
        // Held open by the test until the end, so that the terminal doesn't hang up on the master
        // side when the tool exits and its last output can still be read.
        const auto closeTerminal = qScopeGuard([terminal] { ::close(terminal); });
        // Raw mode passes the bytes through as the tool wrote them. Otherwise the terminal would
        // turn each line break into CR LF and could echo input.
        termios mode;
        QVERIFY(::tcgetattr(terminal, &mode) == 0);
        ::cfmakeraw(&mode);
        QVERIFY(::tcsetattr(terminal, TCSANOW, &mode) == 0);
        // Sets the width the tool will find when it asks the terminal. The number of rows is
        // fixed, since the bar takes a single line.
        const auto resize = [terminal](int width) {
            winsize size = {};
            size.ws_row = 24;
            size.ws_col = ushort(width);
            return ::ioctl(terminal, TIOCSWINSZ, &size) == 0;
        };
        QVERIFY(resize(columns));
        int held[2];
        // Close-on-exec for both ends: the child keeps just the copy that becomes its standard
        // output. The test closes its own write end after the start, because reading up to the end
        // of the pipe would otherwise never finish.
        QVERIFY(::pipe2(held, O_CLOEXEC) == 0);
        const auto closeHeld = qScopeGuard([&held] { ::close(held[0]); });

        QProcess p;
        // Runs in the child between fork and exec, where only async-signal-safe calls such as
        // dup2() are allowed. It replaces the pipes QProcess has set up, so p itself receives no
        // output.
        p.setChildProcessModifier([terminal, out = held[1]] {
            ::dup2(terminal, STDERR_FILENO);
            ::dup2(out, STDOUT_FILENO);
        });
        // The same file 2000 times. As a dry run changes nothing, that does no harm, and it yields
        // more JSON than the pipe holds, so the tool has to stop in the middle.
        QByteArray input;
        for (int i = 0; i < 2000; ++i)
            input += QByteArray("a.txt") + '\0';
        start(p, {"set", "-n", "--json", "24.12.2023", "18:30:00", "-0", "-"});
        QVERIFY(p.waitForStarted());
        ::close(held[1]);
        p.write(input);
        p.closeWriteChannel();

        // Held once the pipe is full; the bar shows after half a second.
        const int capacity = ::fcntl(held[0], F_GETPIPE_SZ);
        QVERIFY(capacity > 0);
        int queued = 0;
        // Waits until as many bytes lie in the pipe as fit into it. waitForFinished(20) is the
        // pause between two looks and at the same time lets QProcess pass the input on to the
        // tool.
        while (queued < capacity && p.state() == QProcess::Running) {
            p.waitForFinished(20);
            QVERIFY(::ioctl(held[0], FIONREAD, &queued) == 0);
        }
        // The tool must now be stuck writing to the full pipe. If it had finished, there would be
        // no running bar to look at.
        QCOMPARE(p.state(), QProcess::Running);
        QTest::qWait(600);
        // Reads until read() gives no more. On the pipe that means until the tool has closed its
        // end; on the master, which is set to non-blocking below, until nothing is waiting at the
        // moment.
        const auto drain = [](int fd) {
            QByteArray bytes;
            char buffer[65536];
            ssize_t n;
            while ((n = ::read(fd, buffer, sizeof buffer)) > 0)
                bytes.append(buffer, n);
            return bytes;
        };
        ::fcntl(master, F_SETFL, O_NONBLOCK);
        drain(master); // nothing yet, or a bar at the width before
        if (narrowedTo > 0) {
            QVERIFY(resize(narrowedTo));
            ::kill(pid_t(p.processId()), SIGWINCH);
            // The terminal is not the controlling terminal of the tool, so the kernel doesn't tell
            // it about the new size; the signal above stands in for that. From here on the lines
            // are measured against the new width.
            columns = narrowedTo;
        }
        // Empties the pipe and with it sets the tool going again. The call returns when the tool
        // has written everything, and the bars drawn in the meantime collect on the master.
        drain(held[0]);
        QVERIFY(p.waitForFinished(60'000));
        QCOMPARE(p.exitCode(), 0);

        const QByteArray shown = drain(master);
        bool drawn = false;
        // The bar is redrawn by going back to the start of the line with a carriage return, so
        // each piece is one state of the line.
        for (const QByteArray& line : shown.split('\r')) {
            QVERIFY2(!line.contains('\n'), shown.constData());
            // Strictly less: at 24 columns 23 characters are the most, as some terminals already
            // wrap when the last column is filled.
            QVERIFY2(QString::fromUtf8(line).size() < columns, shown.constData());
            drawn = drawn || !line.trimmed().isEmpty();
        }
        // Without this the test would also pass if nothing had been drawn.
        QVERIFY2(drawn, shown.constData());
#endif
    }

    // Companion files and a folder of counterparts, alone and in a chain.
    void takeSources_data()
    {
        // All rows run on the same tree, built in takeSources(). Several rows repeat a command and
        // look at another file, because a row checks the stamps of one entry.
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<Stamp>("write");
        QTest::addColumn<Stamp>("access");
        QTest::addColumn<QByteArray>("message");

        const Stamp taken{1600000000, 0}; // in foto.jpg.supplemental-metadata.json
        const auto l = [](const char* args) { return QString::fromUtf8(args).split(u' '); };
        QTest::newRow("companion file") << l("take --from-sidecar -m foto.jpg") << 0 << QByteArray("foto.jpg")
                                        << taken << OriginalAccess << QByteArray("1 Eintrag geändert.");
        QTest::newRow("no companion file")
            << l("take --from-sidecar -m a.txt") << 1 << QByteArray("a.txt") << OriginalWrite
            << OriginalAccess << QByteArray("a.txt: keine Begleitdatei\n");
        // Neither -m nor -a is given, so both stamps are taken, each from its counterpart
        // original/a.txt.
        QTest::newRow("counterpart by name, each stamp its own")
            << l("take --from-folder original a.txt") << 0 << QByteArray("a.txt") << ReferenceWrite
            << ReferenceAccess << QByteArray();
        QTest::newRow("no counterpart: named, stamps kept")
            << l("take --from-folder original a.txt foto.jpg") << 1 << QByteArray("foto.jpg") << OriginalWrite
            << OriginalAccess << QByteArray("foto.jpg: kein gleichnamiger Eintrag im Ordner\n");
        // The folder kopie is looked up by its name below original. The right source is
        // original/kopie/unten/c.txt with the reference stamps. original/c.txt has the original
        // ones, so taking it by its bare name would show.
        QTest::newRow("counterpart below the named folder's name")
            << l("take --from-folder original -r kopie") << 0 << QByteArray("kopie/unten/c.txt")
            << ReferenceWrite << ReferenceAccess << QByteArray();
        // {link}: original/verknuepft.txt, a link to original/a.txt; followed as the reference file is.
        QTest::newRow("a counterpart that is a link gives its target's stamps")
            << l("take --from-folder original {link}") << 0 << QByteArray("verknuepft.txt") << ReferenceWrite
            << ReferenceAccess << QByteArray();
        // a.txt finds its counterpart, foto.jpg does not and falls back on its companion. Each
        // entry goes through the chain for itself, so the status is 0.
        QTest::newRow("counterpart, else the companion")
            << l("take --from-folder original --from-sidecar -m a.txt foto.jpg") << 0
            << QByteArray("foto.jpg") << taken << OriginalAccess << QByteArray();
        // export/album/IMG_1.jpg with its companions and the album's metadata.json.
        QTest::newRow("an export folder: companions and folders left out")
            << l("take --from-sidecar -m -r export") << 0 << QByteArray("export/album/IMG_1.jpg") << taken
            << OriginalAccess
            << QByteArray("1 Eintrag geändert, 3 Begleitdateien und 2 Ordner übersprungen.");
        QTest::newRow("an export folder: the companion left alone")
            << l("take --from-sidecar -m -r export") << 0 << QByteArray("export/album/IMG_1.jpg.json")
            << OriginalWrite << OriginalAccess << QByteArray();
        // hochgeladen.jpg.json has the upload time alone.
        QTest::newRow("the upload time, where asked")
            << l("take --from-sidecar --sidecar-creation-time -m hochgeladen.jpg") << 0
            << QByteArray("hochgeladen.jpg") << Stamp{1500000000, 0} << OriginalAccess << QByteArray();
        // The same file as in the row before, without the option: an upload time is not silently
        // taken for the time of the picture.
        QTest::newRow("no upload time unasked")
            << l("take --from-sidecar -m hochgeladen.jpg") << 1 << QByteArray("hochgeladen.jpg")
            << OriginalWrite << OriginalAccess << QByteArray("hochgeladen.jpg: Begleitdatei ohne Datum\n");
        // baum/alt.txt (10.06.2021), baum/unten/neu.txt (Christmas Eve), baum/leer/ (01.06.2021).
        QTest::newRow("newest content: from the deepest folder upward")
            << l("take --from-newest -m -r baum") << 0 << QByteArray("baum") << ChristmasEve << OriginalAccess
            << QByteArray("2 Einträge geändert, 1 Ordner und 2 Dateien übersprungen.");
        // baum/unten holds neu.txt from Christmas Eve and takes its date. The parent baum has the
        // same value, and the empty folder baum/leer has no content to take one from.
        QTest::newRow("newest content: a subfolder")
            << l("take --from-newest -m -r baum") << 0 << QByteArray("baum/unten") << ChristmasEve
            << OriginalAccess << QByteArray();
        QTest::newRow("newest content: files keep theirs")
            << l("take --from-newest -m -r baum") << 0 << QByteArray("baum/alt.txt") << OriginalWrite
            << OriginalAccess << QByteArray();
        // A companion given by itself is not an entry to be changed. It is counted as skipped, and
        // the status stays 0.
        QTest::newRow("only companions named")
            << l("take --from-sidecar -m foto.jpg.supplemental-metadata.json") << 0
            << QByteArray("foto.jpg.supplemental-metadata.json") << OriginalWrite << OriginalAccess
            << QByteArray("0 Einträge geändert, 1 Begleitdatei übersprungen.");
    }

    void takeSources()
    {
        QFETCH(QStringList, args);
        QFETCH(int, exitCode);
        QFETCH(QByteArray, file);
        QFETCH(Stamp, write);
        QFETCH(Stamp, access);
        QFETCH(QByteArray, message);
        // The whole tree is built for each row, including parts the row doesn't use, so that the
        // expected counts can be read off in one place.
        makeFile("foto.jpg");
        for (const char* folder : {"kopie", "kopie/unten", "original", "original/kopie",
                                   "original/kopie/unten", "export", "export/album"})
            QVERIFY(MakeFolder(path(folder)));
        for (const char* name : {"foto.jpg.supplemental-metadata.json", "export/album/IMG_1.jpg.json"}) {
            QFile json(QFile::decodeName(path(name)));
            QVERIFY(json.open(QIODevice::WriteOnly));
            json.write(R"({"title": "foto.jpg", "photoTakenTime": {"timestamp": "1600000000"}})");
            json.close();
            // Set after close(), since the writing itself moves the last write.
            QVERIFY(setStamps(path(name), OriginalAccess, OriginalWrite));
        }
        for (const char* folder : {"baum", "baum/unten", "baum/leer"})
            QVERIFY(MakeFolder(path(folder)));
        makeFile("baum/alt.txt");
        makeFile("baum/unten/neu.txt", ChristmasEve, ChristmasEve);
        // The stamps of the folders come after everything inside them has been made, because a new
        // entry moves the last write of its folder. Setting the stamps of a subfolder doesn't
        // touch its parent.
        QVERIFY(setStamps(path("baum/leer"), ReferenceAccess, ReferenceWrite));
        QVERIFY(setStamps(path("baum/unten"), OriginalAccess, OriginalWrite));
        QVERIFY(setStamps(path("baum"), OriginalAccess, OriginalWrite));
        makeFile("hochgeladen.jpg");
        {
            QFile json(QFile::decodeName(path("hochgeladen.jpg.json")));
            QVERIFY(json.open(QIODevice::WriteOnly));
            json.write(R"({"title": "hochgeladen.jpg", "creationTime": {"timestamp": "1500000000"}})");
        }
        makeFile("export/album/IMG_1.jpg");
        // Together with IMG_1.jpg.json and metadata.json this gives the three companions the
        // summary counts. The two folders in it are export and export/album.
        makeFile("export/album/IMG_1.jpg.xmp");
        makeFile("export/album/metadata.json");
        makeFile("kopie/unten/c.txt");
        makeFile("original/a.txt", ReferenceAccess, ReferenceWrite);
        makeFile("original/c.txt"); // by its name only: -r finds the one below original/kopie
        makeFile("original/kopie/unten/c.txt", ReferenceAccess, ReferenceWrite);
        if (const qsizetype at = args.indexOf(QStringLiteral("{link}")); at >= 0) {
            if (const QString problem = SymlinkProblem(path("original")); !problem.isEmpty())
                QSKIP(qPrintable(problem));
            // The target is relative to the folder of the link and so means original/a.txt. The
            // entry to be changed is an ordinary file of the same name in the test folder.
            QVERIFY(MakeSymlink("a.txt", path("original/verknuepft.txt")));
            makeFile("verknuepft.txt");
            args[at] = QStringLiteral("verknuepft.txt");
        }

        const Result r = run(args);
        QCOMPARE(r.exitCode, exitCode);
        QVERIFY2(r.err.contains(message), r.err.constData());
        QCOMPARE(writeOf(path(file)), write);
        QCOMPARE(accessOf(path(file)), access);
        // The counterpart is read, not moved.
        QCOMPARE(writeOf(path("original/a.txt")), ReferenceWrite);
        QCOMPARE(accessOf(path("original/a.txt")), ReferenceAccess);
    }

    // What show -r --json saved puts every stamp back, to the nanosecond.
    void savedList_data()
    {
        // "change" says what is done to the list or the tree between saving and taking back.
        // "sources" always begins with the list; one row puts a second source after it.
        QTest::addColumn<QStringList>("sources");
        QTest::addColumn<QByteArray>("change"); // what happens to the list or the tree after it was saved
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QByteArray>("message");

        const QStringList list{"--from-list", "stempel.json"};
        QTest::newRow("round trip") << list << QByteArray() << 0 << QByteArray("Einträge geändert.");
        QTest::newRow("a name that is no UTF-8, by path_base64")
            << list << QByteArray("odd name") << 0 << QByteArray("Einträge geändert.");
        QTest::newRow("an entry made afterwards")
            << list << QByteArray("new entry") << 1
            << QDir::toNativeSeparators("baum/neu.txt").toUtf8() + ": nicht in der Liste\n";
        // neu.txt is missing from the list, and the chain then gives its own last write. As -a is
        // asked for too, its last access becomes that value.
        QTest::newRow("not in the list, else the last write")
            << list + QStringList{"--from-stamp", "m"} << QByteArray("new entry") << 0 << QByteArray();
        // The list made of ./baum, the run given baum: the same entries.
        QTest::newRow("paths written another way")
            << list << QByteArray("shown as ./baum") << 0 << QByteArray("Einträge geändert.");
        // A line that can't be read spoils the whole list: status 2, and no entry is changed, not
        // even those whose lines are in order.
        QTest::newRow("a damaged list")
            << list << QByteArray("damaged") << 2 << QByteArray("Die Liste „stempel.json“ ist beschädigt");
        // Two values for baum/a.txt, written another way the second time: neither may win unseen.
        QTest::newRow("an entry on two lines")
            << list << QByteArray("twice") << 2
            << QByteArray("Die Liste „stempel.json“ ist beschädigt: Zeile 6 nennt „./baum") +
                   (IsWindows() ? "\\" : "/") + QByteArray("a.txt“ ein zweites Mal.");
    }

    void savedList()
    {
        QFETCH(QStringList, sources);
        QFETCH(QByteArray, change);
        QFETCH(int, exitCode);
        QFETCH(QByteArray, message);

        QList<QByteArray> names{"baum/a.txt", "baum/b.txt", "baum/unten/c.txt"};
        if (change == "odd name") {
            const QByteArray odd = "\xff-bild.txt";
            if (const QString problem = NameProblem(odd); !problem.isEmpty())
                QSKIP(qPrintable(problem));
            // Goes in with its exact bytes. In the saved list it can only appear as path_base64,
            // which is checked after the list was made.
            names.append("baum/" + odd);
        }
        QVERIFY(MakeFolder(path("baum")));
        QVERIFY(MakeFolder(path("baum/unten")));
        QHash<QByteArray, std::pair<Stamp, Stamp>> saved;
        for (int i = 0; i < names.size(); ++i) {
            // Each file gets its own values, both in the seconds and below them, so that neither
            // mixed-up lines nor lost digits go unnoticed. For i = 1 the access time is 3607
            // seconds and the last write 86413 seconds away from the original.
            const Stamp access = AsKept({OriginalAccess.sec + i * 3607, 123456789 - i * 1111});
            const Stamp write = AsKept({OriginalWrite.sec - i * 86413, 987654321 - i * 2222});
            makeFile(names[i], access, write);
            saved.insert(names[i], {access, write});
        }
        const Result shown =
            run({"show", "-r", "--json", change == "shown as ./baum" ? QStringLiteral("./baum") : "baum"});
        QCOMPARE(shown.exitCode, 0);
        if (change == "odd name")
            QVERIFY(shown.out.contains("\"path_base64\""));
        {
            // The list lies beside the folder baum, not in it, so the walk over baum doesn't come
            // across it.
            QFile list(QFile::decodeName(path("stempel.json")));
            QVERIFY(list.open(QIODevice::WriteOnly));
            list.write(shown.out);
            if (change == "damaged")
                list.write("{\"path\":\"baum/a.txt\",\"modified\":\"gestern\"}\n");
            // show has printed five lines, for baum, a.txt, b.txt, unten and c.txt. The line added
            // here is the sixth, the number the expected message names.
            if (change == "twice") {
                // JSON writes a Windows separator as "\\".
                const QByteArray a =
                    QByteArray("{\"path\":\"baum") + (IsWindows() ? "\\\\" : "/") + "a.txt\"";
                const qsizetype at = shown.out.indexOf(a);
                QVERIFY(at >= 0);
                // Copies the whole line of a.txt including its line break, and writes its path
                // with "./" in front. The tool has to see that both spellings mean the same entry.
                list.write(shown.out.mid(at, shown.out.indexOf('\n', at) + 1 - at)
                               .replace("\"path\":\"baum", "\"path\":\"./baum"));
            }
        }
        // A tool rewrites the dates.
        for (const QByteArray& name : std::as_const(names))
            QVERIFY(setStamps(path(name), ChristmasEve, ChristmasEve));
        // Made after the list was saved, so the list can't know it.
        if (change == "new entry")
            makeFile("baum/neu.txt");

        const Result r = run(QStringList{"take"} + sources + QStringList{"-m", "-a", "-r", "baum"});
        QCOMPARE(r.exitCode, exitCode);
        QVERIFY2(r.err.contains(message), r.err.constData());
        for (const QByteArray& name : std::as_const(names)) {
            // After status 2 each file still has the date the other tool gave it. Otherwise the
            // saved stamps are back, also in the row with status 1, where only the new file fails.
            QCOMPARE(writeOf(path(name)), exitCode == 2 ? ChristmasEve : saved.value(name).second);
            QCOMPARE(accessOf(path(name)), exitCode == 2 ? ChristmasEve : saved.value(name).first);
        }
        // The second source of the chain at work: the last access now equals the last write the
        // file was made with.
        if (change == "new entry" && exitCode == 0)
            QCOMPARE(accessOf(path("baum/neu.txt")), OriginalWrite);
        if (exitCode == 2)
            QVERIFY(Kronel::ListRuns(historyFolder()).isEmpty());
    }

    // --help names every source of take and how a chain of them is tried.
    void helpNamesSources_data()
    {
        // Each row is a piece of text that has to occur in the output of --help, exact to the
        // character. Whoever rewords the help has to change it here as well.
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("usage") << QByteArray("kronel-cli take QUELLE [QUELLE...]");
        QTest::newRow("chain") << QByteArray("in der angegebenen Reihenfolge versucht");
        for (const char* option :
             {"--from-stamp m|c|a", "--from-exif", "--from-name", "--from-folder-name", "--from-sidecar",
              "--from-folder ORDNER", "--from-list DATEI", "--reference DATEI", "--sequence", "--from-newest",
              "--sidecar-creation-time", "--zone ZONE"})
            QTest::newRow(option) << QByteArray(option);
        QTest::newRow("names in UTC") << QByteArray("PXL_… (Pixel) gilt als UTC");
        QTest::newRow("years read") << QByteArray("Jahre 1900–2099");
        QTest::newRow("photo and video") << QByteArray("Aufnahmedatum (Foto/Video)");
        QTest::newRow("--keep-undo") << QByteArray("--keep-undo");
        QTest::newRow("how long runs are kept") << QByteArray("Der Verlauf behält die letzten 100 Läufe");
    }

    void helpNamesSources()
    {
        QFETCH(QByteArray, text);
        const Result help = run({QStringLiteral("--help")});
        // Help that was asked for is a success and goes to standard output, unlike the hint after
        // a refusal, which commands() expects on standard error.
        QCOMPARE(help.exitCode, 0);
        QVERIFY2(help.out.contains(text), help.out.constData());
    }

    void helpAndVersion()
    {
        const Result help = run({QStringLiteral("--help")});
        QCOMPARE(help.exitCode, 0);
        QVERIFY(help.out.contains("kronel-cli shift [--years N]"));
        const Result version = run({QStringLiteral("--version")});
        QCOMPARE(version.exitCode, 0);
        // Only the major version is fixed, so a new minor version needs no change here.
        QVERIFY(version.out.startsWith("kronel-cli 2."));
    }
};

// Supplies main() with a QCoreApplication and no GUI, which is enough for QProcess and
// applicationDirPath(). The include after it brings in the code moc generates for a Q_OBJECT class
// that is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestCli)
#include "tst_cli.moc"
