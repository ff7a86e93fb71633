/*
 * Exercises reading and writing program settings, and looking up version data, against a fresh
 * temporary home for each test row. Settings tests put text or obstacles under a private
 * configuration folder, call the registry-style functions, then inspect the file, the folder tree
 * or stderr for the effect. Where Windows keeps the values in the registry, the tests branch to
 * registry helpers or skip. Version tests compare lookups with hand-built resources, and the
 * compiled-in resource with the Windows resource script and manifest. The environment variable
 * must be set before any settings call, because the expected file path is derived from the same
 * folder.
 */
#include "../TestFiles.h"
#include "settings/Registry.h"
#include "settings/VersionInfo.h"
#include "settings/VersionResource.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTest>
#include <QXmlStreamReader>
#include <cstdio>
#include <limits>
#include <memory>
#include <unistd.h>

using Kronel::VersionResource;
using Kronel::VersionStringTable;
using Kronel::VersionTranslation;
using OptionalResource = std::optional<VersionResource>;
// Lets the alias travel through Qt Test's data table, which stores each column value by its
// metatype; addColumn and QFETCH need this for a custom type.
Q_DECLARE_METATYPE(OptionalResource)

namespace {

constexpr int IntMin = std::numeric_limits<int>::min();
constexpr int IntMax = std::numeric_limits<int>::max();

// Redirects file descriptor 2 into a temporary file for as long as it lives.
class StderrCapture
{
  public:
    // The pending stderr buffer is flushed before the switch, otherwise text printed earlier would
    // end up in the capture. The file has to be open first, since handle() has no descriptor to
    // give before that.
    StderrCapture()
    {
        m_file.open();
        std::fflush(stderr);
        m_saved = ::dup(STDERR_FILENO);
        ::dup2(m_file.handle(), STDERR_FILENO);
    }
    ~StderrCapture() { restore(); }

    // Ends the capture as well as returning it: anything written to stderr afterwards goes to the
    // real stream again. Restoring comes first because it flushes buffered text while descriptor 2
    // still points at the file.
    QString text()
    {
        restore();
        // The duplicated descriptor shares its file offset with m_file, so captured output has
        // moved the position to the end; without the rewind readAll() would find nothing.
        m_file.seek(0);
        return QString::fromLocal8Bit(m_file.readAll());
    }

  private:
    // Safe to repeat: text() calls it and the destructor calls it again, and the second call finds
    // -1 and returns.
    void restore()
    {
        if (m_saved < 0)
            return;
        std::fflush(stderr);
        ::dup2(m_saved, STDERR_FILENO);
        ::close(m_saved);
        m_saved = -1;
    }

    // Outlives the destructor body, so descriptor 2 is pointed back before this file closes and is
    // removed.
    QTemporaryFile m_file;
    // Duplicate of the original stderr, owned by this object; -1 means nothing is left to restore.
    int m_saved = -1;
};

// Lists every path below Root, hidden ones included, so that leftover dot files show up in a
// comparison. A missing Root gives an empty list.
QStringList TreeOf(const QString& Root)
{
    QStringList entries;
    QDirIterator it(Root, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        entries << it.next();
    // Directory iteration has no fixed order; sorting makes two snapshots comparable with ==. It
    // also puts a folder before its contents, which the literal lists in the tests rely on.
    entries.sort();
    return entries;
}

bool IsRoot()
{
    return RunningAsRoot();
}

// The cases that look into the Linux configuration file itself.
#define SKIP_ON_WINDOWS_FILE_STORE()                                                                         \
    do {                                                                                                     \
        if (IsWindows())                                                                                     \
            QSKIP("looks at the Linux configuration file; on Windows the values are REG_DWORDs in HKCU");    \
    } while (false)

// CompanyName is the same in each table built here, so ProductName is what tells a test which
// table was chosen.
VersionStringTable Table(const QString& Name, const QString& ProductName)
{
    return {Name,
            {{QStringLiteral("CompanyName"), QStringLiteral("Telvar")},
             {QStringLiteral("ProductName"), ProductName}}};
}

VersionResource Resource(QList<VersionTranslation> Translations, QList<VersionStringTable> Tables)
{
    VersionResource resource;
    // High word 2, low word 1, which reads as version 2.1.
    resource.FileVersionMS = 0x00020001;
    resource.Translations = std::move(Translations);
    resource.StringTables = std::move(Tables);
    return resource;
}

} // namespace

class TestSettings : public QObject
{
    Q_OBJECT

  private slots:
    // Qt Test runs init() and cleanup() around every data row, not just around every test
    // function, so no row sees another row's files.
    void init();
    void cleanup();

    void readWithoutStoredValueGivesDefault_data();
    void readWithoutStoredValueGivesDefault();
    void storedTextReadsAsDword_data();
    void storedTextReadsAsDword();
    void writtenValuesLandInProgramGroups_data();
    void writtenValuesLandInProgramGroups();
    void booleanIsWrittenBackAsOneOrZero_data();
    void booleanIsWrittenBackAsOneOrZero();
    void deletedPositionGroupKeepsListSettings();
    void writeReplacesFileInsteadOfTruncating();
    void refusedWriteIsReportedOnce_data();
    void refusedWriteIsReportedOnce();

    void programVersion_data();
    void programVersion();
    void programVersionFromResource_data();
    void programVersionFromResource();
    void versionValue_data();
    void versionValue();
    void stringTableChoice_data();
    void stringTableChoice();
    void windowsResourcesCarryTheSameData();

  private:
    QString configHome() const { return m_home->path() + QStringLiteral("/config"); }
    // Has to match the path the settings code builds from XDG_CONFIG_HOME, which init() points at
    // configHome().
    QString settingsFile() const { return configHome() + QStringLiteral("/Telvar/Kronel.conf"); }
    void writeSettingsFile(const QByteArray& Text);
    QByteArray settingsFileText() const;

    // Replaced in init() rather than released in cleanup(), so a row's folder stays on disk until
    // the next row starts or the test object goes.
    std::unique_ptr<QTemporaryDir> m_home;
    std::unique_ptr<RegistrySandbox> m_registry;
};

void TestSettings::init()
{
    m_home = std::make_unique<QTemporaryDir>();
    QVERIFY(m_home->isValid());
    // Left missing on purpose: writes have to create it, reads must not.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(configHome()));
    // cleanup() has already emptied this pointer. Without that, make_unique would build the new
    // sandbox while the old one still existed, and the old one's destructor would run after the
    // new setup.
    m_registry = std::make_unique<RegistrySandbox>();
    QVERIFY2(m_registry->problem().isEmpty(), qPrintable(m_registry->problem()));
}

void TestSettings::cleanup()
{
    m_registry.reset();
}

// Creates the parent folders and replaces any earlier content. The local QFile closes on return,
// which flushes the text before the code under test reads it.
void TestSettings::writeSettingsFile(const QByteArray& Text)
{
    QVERIFY(QDir().mkpath(QFileInfo(settingsFile()).path()));
    QFile file(settingsFile());
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(Text), Text.size());
}

// A file that can't be opened gives an empty array, the same as an empty file, so callers check
// for expected content rather than for emptiness.
QByteArray TestSettings::settingsFileText() const
{
    QFile file(settingsFile());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void TestSettings::readWithoutStoredValueGivesDefault_data()
{
    QTest::addColumn<QByteArray>("fileText"); // empty: no file at all
    QTest::addColumn<bool>("withFolder");

    QTest::newRow("no folder") << QByteArray() << false;
    QTest::newRow("folder without file") << QByteArray() << true;
    // The same value name in another group must not be picked up.
    QTest::newRow("other group only") << QByteArray("[Position]\nSortSpalte=3\n") << true;
    // The lower-case sortspalte differs from the requested SortSpalte only in case and still must
    // not count as a match in the file.
    QTest::newRow("other values only") << QByteArray("[Liste]\nSpalteTyp=3\nsortspalte=3\n") << true;
}

void TestSettings::readWithoutStoredValueGivesDefault()
{
    QFETCH(QByteArray, fileText);
    QFETCH(bool, withFolder);
    if (!fileText.isEmpty())
        writeSettingsFile(fileText);
    else if (withFolder)
        QVERIFY(QDir().mkpath(configHome() + QStringLiteral("/Telvar")));
    // Taken after the setup and before the first read, so the final comparison shows whether
    // reading alone created a folder or file.
    const QStringList before = TreeOf(m_home->path());

    QCOMPARE(RegReadInteger(KeyListe, QStringLiteral("SortSpalte"), 0), 0);
    // A second, different default rules out a reader that returns a constant 0 for missing values.
    QCOMPARE(RegReadInteger(KeyListe, QStringLiteral("SortSpalte"), -7), -7);
    QCOMPARE(RegReadBool(KeyListe, QStringLiteral("SortSpalte"), true), true);
    QCOMPARE(RegReadBool(KeyListe, QStringLiteral("SortSpalte"), false), false);

    QCOMPARE(TreeOf(m_home->path()), before);
}

// Accepted text runs from -2147483648 to 4294967295: the signed and unsigned 32-bit ranges joined.
// Values above the signed maximum wrap to the negative number with the same bits. Everything else
// counts as not stored.
void TestSettings::storedTextReadsAsDword_data()
{
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<bool>("isNumber");
    QTest::addColumn<int>("number");

    QTest::newRow("width") << QByteArray("120") << true << 120;
    QTest::newRow("zero") << QByteArray("0") << true << 0;
    QTest::newRow("five") << QByteArray("5") << true << 5;
    QTest::newRow("minus one") << QByteArray("-1") << true << -1;
    // 4294967295 is 0xFFFFFFFF, which is -1 as a signed 32-bit number.
    QTest::newRow("all bits set") << QByteArray("4294967295") << true << -1;
    // 2147483648 is 0x80000000, the lowest signed value; the row below reaches the same result
    // from its negative spelling.
    QTest::newRow("top bit only") << QByteArray("2147483648") << true << IntMin;
    QTest::newRow("lowest signed") << QByteArray("-2147483648") << true << IntMin;
    QTest::newRow("highest signed") << QByteArray("2147483647") << true << IntMax;

    QTest::newRow("text") << QByteArray("abc") << false << 0;
    QTest::newRow("fraction") << QByteArray("1.5") << false << 0;
    QTest::newRow("far too large") << QByteArray("99999999999") << false << 0;
    // 2 to the power of 32 needs a 33rd bit. It has to be refused, not cut down to 0.
    QTest::newRow("one beyond 32 bits") << QByteArray("4294967296") << false << 0;
    QTest::newRow("one below signed") << QByteArray("-2147483649") << false << 0;
    QTest::newRow("empty") << QByteArray("") << false << 0;
    // Only numbers count, even for booleans: with a default of false, the word true still reads as
    // false.
    QTest::newRow("word true") << QByteArray("true") << false << 0;
    QTest::newRow("list") << QByteArray("1, 2") << false << 0;
    // A leading number isn't enough; the whole text has to parse.
    QTest::newRow("number then text") << QByteArray("12px") << false << 0;
}

void TestSettings::storedTextReadsAsDword()
{
    QFETCH(QByteArray, stored);
    QFETCH(bool, isNumber);
    QFETCH(int, number);
    writeSettingsFile("[Position]\nLeft=" + stored + "\n");
    if (IsWindows()) {
        // Text in the registry is a value of the wrong type: the caller's default, whatever it says.
        QVERIFY(PutRegistryText(KeyPosition, QStringLiteral("Left"), QString::fromUtf8(stored)));
        // From here each row expects the fallback, even "120", which is a valid number in the file
        // variant.
        isNumber = false;
    }

    // Several fallbacks show that refused text follows the caller's default while a valid number
    // ignores it. For "5" each call gives 5 and true; for "12px" the calls give 77, 0 and -1, and
    // the boolean equals flag.
    for (const int fallback : {77, 0, -1}) {
        QCOMPARE(RegReadInteger(KeyPosition, QStringLiteral("Left"), fallback), isNumber ? number : fallback);
        for (const bool flag : {true, false})
            QCOMPARE(RegReadBool(KeyPosition, QStringLiteral("Left"), flag), isNumber ? number != 0 : flag);
    }
}

void TestSettings::writtenValuesLandInProgramGroups_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("iniKey");

    QTest::newRow("list width") << KeyListe << "SpalteName" << 200 << "Liste/SpalteName";
    QTest::newRow("negative left") << KeyPosition << "Left" << -1 << "Position/Left";
    QTest::newRow("lowest") << KeyPosition << "Top" << IntMin << "Position/Top";
    QTest::newRow("highest") << KeyPosition << "Width" << IntMax << "Position/Width";
    // The start of the key path is matched without regard to case, so this spelling must land in
    // the same Liste group as KeyListe.
    QTest::newRow("key in other case") << "software\\telvar\\kronel\\Liste"
                                       << "SortSpalte" << 4 << "Liste/SortSpalte";
}

void TestSettings::writtenValuesLandInProgramGroups()
{
    QFETCH(QString, key);
    QFETCH(QString, name);
    QFETCH(int, value);
    QFETCH(QString, iniKey);

    RegWriteInteger(key, name, value);

    // 12345 is none of the values in the table, so a write that was lost can't pass by returning
    // the default.
    QCOMPARE(RegReadInteger(key, name, 12345), value);
    if (IsWindows()) {
        // The registry shows a DWORD as unsigned, so the row with -1 expects "REG_DWORD
        // 4294967295". section() takes the part before the slash, for example Liste from
        // Liste/SpalteName.
        QCOMPARE(
            RegistryValue(QStringLiteral("Software\\Telvar\\Kronel\\") + iniKey.section(u'/', 0, 0), name),
            QStringLiteral("REG_DWORD %1").arg(quint32(value)));
        return;
    }
    const QSettings file(settingsFile(), QSettings::IniFormat);
    QCOMPARE(file.value(iniKey).toString(), QString::number(value));
    // Exactly one folder and one file may exist after the first write; a leftover lock or
    // temporary file would lengthen the list.
    QCOMPARE(TreeOf(configHome()), QStringList({configHome() + "/Telvar", settingsFile()}));
}

void TestSettings::booleanIsWrittenBackAsOneOrZero_data()
{
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<bool>("expected");
    QTest::addColumn<QByteArray>("writtenBack");

    QTest::newRow("five") << QByteArray("5") << true << QByteArray("1");
    QTest::newRow("all bits set") << QByteArray("4294967295") << true << QByteArray("1");
    QTest::newRow("zero") << QByteArray("0") << false << QByteArray("0");
}

void TestSettings::booleanIsWrittenBackAsOneOrZero()
{
    QFETCH(QByteArray, stored);
    QFETCH(bool, expected);
    QFETCH(QByteArray, writtenBack);
    SKIP_ON_WINDOWS_FILE_STORE();
    writeSettingsFile("[Liste]\nSortRichtung=" + stored + "\nOrdnerAnzeigen=1\n");

    // The default is the opposite of the expected result, so a reader that ignored the stored text
    // would fail the next check.
    const bool ascending = RegReadBool(KeyListe, QStringLiteral("SortRichtung"), !expected);
    QCOMPARE(ascending, expected);
    // A boolean round trip normalises the number: 5 reads as true and is written back as 1, so the
    // original 5 is gone.
    RegWriteBool(KeyListe, QStringLiteral("SortRichtung"), ascending);

    const QByteArray text = settingsFileText();
    // The surrounding line breaks make this match a whole line; otherwise "SortRichtung=1" would
    // also be found in "SortRichtung=10".
    QVERIFY2(text.contains("[Liste]\n") && text.contains("\nSortRichtung=" + writtenBack + "\n"), text);
    // The neighbouring value must survive the rewrite of the file.
    QVERIFY2(text.contains("\nOrdnerAnzeigen=1\n"), text);
}

void TestSettings::deletedPositionGroupKeepsListSettings()
{
    // Stored differs from Default in each entry below, which is what lets the final loop tell a
    // kept value from a deleted one. A new entry has to keep to that.
    struct Setting
    {
        const QString& Key;
        const char* Name;
        int Default;
        int Stored;
    };
    const Setting settings[] = {
        {KeyListe, "SpalteName", 200, 310},
        {KeyListe, "SpalteGroesse", 80, 91},
        {KeyListe, "SpalteTyp", 120, 140},
        {KeyListe, "SpalteAenderungsdatum", 120, 133},
        {KeyListe, "SpalteErstelldatum", 120, 134},
        {KeyListe, "SpalteLetzterZugriff", 120, 135},
        {KeyListe, "SortSpalte", 0, 4},
        {KeyListe, "SortRichtung", 1, 0},
        {KeyListe, "OrdnerAnzeigen", 1, 0},
        {KeyPosition, "Left", 460, -1},
        {KeyPosition, "Top", 240, 30},
        {KeyPosition, "Width", 1000, 1400},
        {KeyPosition, "Height", 600, 900},
        {KeyPosition, "WindowState", 0, 2},
        {KeyPosition, "Splitter", 250, 333},
    };
    for (const Setting& s : settings)
        RegWriteInteger(s.Key, QString::fromLatin1(s.Name), s.Stored);
    if (IsWindows()) {
        QVERIFY(DeleteRegistryKey(KeyPosition));
    } else {
        // The block scope matters: QSettings writes the removal out at the latest in its
        // destructor, at the closing brace, before the reads below start.
        QSettings file(settingsFile(), QSettings::IniFormat);
        QCOMPARE(file.childGroups(), QStringList({"Liste", "Position"}));
        file.remove(QStringLiteral("Position"));
    }

    for (const Setting& s : settings) {
        // Left was written as -1 and must come back as its default 460, while SpalteName must
        // still be 310.
        const int expected = s.Key == KeyListe ? s.Stored : s.Default;
        QCOMPARE(RegReadInteger(s.Key, QString::fromLatin1(s.Name), s.Default), expected);
    }
    // The stored 0 has to win over the default true, so the list group is also intact when read as
    // a boolean.
    QCOMPARE(RegReadBool(KeyListe, QStringLiteral("SortRichtung"), true), false);
}

void TestSettings::writeReplacesFileInsteadOfTruncating()
{
    SKIP_ON_WINDOWS_FILE_STORE();
    RegWriteInteger(KeyListe, QStringLiteral("SpalteName"), 200);
    const QByteArray before = settingsFileText();
    const quint64 first = FileIdentity(QFile::encodeName(settingsFile()));
    QVERIFY(first != 0);
    // Keeping the old file open also keeps its inode in use. Otherwise the file system could give
    // the same number to the replacement, and the two identities would match although the file was
    // replaced.
    QFile oldFile(settingsFile());
    QVERIFY(oldFile.open(QIODevice::ReadOnly));

    RegWriteInteger(KeyListe, QStringLiteral("SpalteName"), 250);

    // A file written in place would keep its inode and show the new text through the old handle.
    const quint64 second = FileIdentity(QFile::encodeName(settingsFile()));
    QVERIFY(second != 0);
    QVERIFY(first != second);
    // Nothing has been read through this handle yet, so the content comes from the old inode now
    // and not from a buffer filled before the second write.
    QCOMPARE(oldFile.readAll(), before);
    QVERIFY(settingsFileText().contains("SpalteName=250"));
    // Neither temporary nor lock files stay behind.
    QCOMPARE(TreeOf(configHome()), QStringList({configHome() + "/Telvar", settingsFile()}));
}

// needsPermissions marks the obstacles made of permission bits alone, which don't stop root. The
// other two block a write for any user.
void TestSettings::refusedWriteIsReportedOnce_data()
{
    QTest::addColumn<QString>("obstacle");
    QTest::addColumn<bool>("needsPermissions");

    QTest::newRow("folder where the file belongs") << "folder in place of file" << false;
    QTest::newRow("file where the folder belongs") << "file in place of folder" << false;
    QTest::newRow("read-only file") << "read-only file" << true;
    QTest::newRow("read-only folder") << "read-only folder" << true;
}

void TestSettings::refusedWriteIsReportedOnce()
{
    QFETCH(QString, obstacle);
    QFETCH(bool, needsPermissions);
    if (IsWindows())
        QSKIP("the obstacles are in the Linux configuration folder; the current user's own registry key "
              "refuses no write that a test could arrange");
    if (needsPermissions && IsRoot())
        QSKIP("root ignores file permissions; tst_settings_unprivileged runs this case as nobody");

    const QString folder = configHome() + QStringLiteral("/Telvar");
    QByteArray kept;
    if (obstacle == "folder in place of file") {
        // Makes a directory bearing the settings file's own name, so no file can be opened or
        // renamed onto that path.
        QVERIFY(QDir().mkpath(settingsFile()));
    } else if (obstacle == "file in place of folder") {
        QVERIFY(QDir().mkpath(configHome()));
        QFile file(folder);
        QVERIFY(file.open(QIODevice::WriteOnly));
    } else {
        // Stays empty for the first two obstacles. A non-empty value later means there is old
        // content to compare and a permission to put back.
        kept = "[Liste]\nSpalteName=310\n";
        writeSettingsFile(kept);
        // Replacing a file by renaming needs write permission on the folder only, so a read-only
        // file wouldn't stop it by itself. The test demands that the file's own permission is
        // respected as well.
        if (obstacle == "read-only file")
            QVERIFY(SetPermissions(QFile::encodeName(settingsFile()), 0444));
        else
            QVERIFY(SetPermissions(QFile::encodeName(folder), 0555));
    }
    // Taken once the obstacle is in place, so the later comparison covers only what the refused
    // write did.
    const QStringList before = TreeOf(m_home->path());

    // Starts right before the write and ends with text(), so the line count isn't disturbed by the
    // setup or by later checks.
    StderrCapture capture;
    RegWriteInteger(KeyListe, QStringLiteral("SpalteName"), 250);
    const QString message = capture.text();

    // One line break means one message: a failure noticed at several steps, such as locking and
    // saving, must not be reported twice. The message also has to name the settings file.
    QCOMPARE(message.count(u'\n'), 1);
    QVERIFY2(message.endsWith(u'\n') && message.contains(settingsFile()), qPrintable(message));
    QCOMPARE(TreeOf(m_home->path()), before);
    if (!kept.isEmpty()) {
        QCOMPARE(settingsFileText(), kept);
        QVERIFY(SetPermissions(QFile::encodeName(folder), 0755)); // lets QTemporaryDir clean up
    }
}

// The number of parts is limited to 0 through 4: -1 gives an empty text like 0, and 7 gives the
// same as 4. The expected texts follow the program's real version and change with it.
void TestSettings::programVersion_data()
{
    QTest::addColumn<int>("parts");
    QTest::addColumn<QString>("expected");

    QTest::newRow("none") << 0 << "";
    QTest::newRow("negative") << -1 << "";
    QTest::newRow("major") << 1 << "2";
    QTest::newRow("caption") << 2 << "2.1";
    QTest::newRow("release") << 3 << "2.1.0";
    QTest::newRow("full") << 4 << "2.1.0.0";
    QTest::newRow("more than four") << 7 << "2.1.0.0";
}

void TestSettings::programVersion()
{
    QFETCH(int, parts);
    QFETCH(QString, expected);
    QCOMPARE(GetProgramVersion(parts), expected);
}

void TestSettings::programVersionFromResource_data()
{
    QTest::addColumn<OptionalResource>("resource");
    QTest::addColumn<int>("parts");
    QTest::addColumn<QString>("expected");

    VersionResource wide;
    // Each 32-bit field holds two 16-bit parts, high word first: 0x0003000A is 3 and 10,
    // 0xFFFF0007 is 65535 and 7. The 0xFFFF part would come out as -1 if it were treated as
    // signed, and 10 would show as "a" if printed in hex.
    wide.FileVersionMS = 0x0003000A;
    wide.FileVersionLS = 0xFFFF0007;
    QTest::newRow("words in order, unsigned") << OptionalResource(wide) << 4 << "3.10.65535.7";
    QTest::newRow("cut after release") << OptionalResource(wide) << 3 << "3.10.65535";
    QTest::newRow("no resource") << OptionalResource() << 4 << "";
}

void TestSettings::programVersionFromResource()
{
    QFETCH(OptionalResource, resource);
    QFETCH(int, parts);
    QFETCH(QString, expected);
    QCOMPARE(Kronel::ProgramVersionFrom(resource, parts), expected);
}

// Names match without regard to case. A missing key, an empty name and a key with an empty value
// all give an empty text, so callers can't tell them apart.
void TestSettings::versionValue_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");

    QTest::newRow("lower case key") << "productname"
                                    << "Kronel";
    QTest::newRow("upper case key") << "COMPANYNAME"
                                    << "Telvar";
    QTest::newRow("empty value") << "Comments"
                                 << "";
    QTest::newRow("missing key") << "Nichtvorhanden"
                                 << "";
    QTest::newRow("empty name") << ""
                                << "";
    QTest::newRow("file version text") << "FileVersion"
                                       << "2.1.0.0";
    QTest::newRow("product version text") << "ProductVersion"
                                          << "2.1";
    QTest::newRow("non-ASCII text") << "LegalCopyright"
                                    << "Copyright © 2026 Telvar";
}

void TestSettings::versionValue()
{
    QFETCH(QString, name);
    QFETCH(QString, expected);
    QCOMPARE(GetVersionValue(name), expected);
}

void TestSettings::stringTableChoice_data()
{
    QTest::addColumn<OptionalResource>("resource");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");

    // A translation selects the table named by its language and code page as four hex digits each:
    // 0x0407 and 0x04E4 give "040704E4", the name of the second table.
    const VersionTranslation german{0x0407, 0x04E4};
    const VersionTranslation english{0x0409, 0x04B0};
    const VersionStringTable first = Table(QStringLiteral("041104B0"), QStringLiteral("Erste"));
    const VersionStringTable second = Table(QStringLiteral("040704E4"), QStringLiteral("Zweite"));
    // The same name as the second table except for the lower-case e, so it tests both
    // case-insensitive table names and the rule for duplicates.
    const VersionStringTable third = Table(QStringLiteral("040704e4"), QStringLiteral("Dritte"));
    const QString product = QStringLiteral("ProductName");

    QTest::newRow("translation names a later table")
        << OptionalResource(Resource({german}, {first, second})) << product << "Zweite";
    QTest::newRow("last table of that name wins")
        << OptionalResource(Resource({german}, {first, second, third})) << product << "Dritte";
    QTest::newRow("no translation entry")
        << OptionalResource(Resource({}, {first, second})) << product << "Erste";
    // 0x0409 and 0x04B0 give "040904B0", which no table bears, so the lookup falls back to the
    // first table.
    QTest::newRow("translation names no table")
        << OptionalResource(Resource({english}, {first, second})) << product << "Erste";
    // The second translation would find "Zweite", but it isn't tried; the fallback to the first
    // table comes straight after the first translation fails.
    QTest::newRow("only the first translation counts")
        << OptionalResource(Resource({english, german}, {first, second})) << product << "Erste";
    QTest::newRow("no string table") << OptionalResource(Resource({german}, {})) << product << "";
    QTest::newRow("no resource") << OptionalResource() << product << "";

    // Duplicate keys inside a table follow the opposite rule to duplicate tables: the earliest
    // entry wins. The two spellings differ in case to show that an exact match gets no preference.
    VersionStringTable twice{QStringLiteral("040704E4"),
                             {{QStringLiteral("productname"), QStringLiteral("eins")},
                              {QStringLiteral("ProductName"), QStringLiteral("zwei")}}};
    QTest::newRow("first matching key wins")
        << OptionalResource(Resource({german}, {twice})) << product << "eins";
}

void TestSettings::stringTableChoice()
{
    QFETCH(OptionalResource, resource);
    QFETCH(QString, name);
    QFETCH(QString, expected);
    QCOMPARE(Kronel::VersionValueFrom(resource, name), expected);
}

// Keeps the version data compiled into the program in step with the Windows resource script, so a
// change to one without the other fails here.
void TestSettings::windowsResourcesCarryTheSameData()
{
    const OptionalResource compiled = Kronel::LoadProgramVersionResource();
    // Also guards the first() calls below, which must not be used on an empty list.
    QVERIFY(compiled && compiled->StringTables.size() == 1 && compiled->Translations.size() == 1);

    QFile rcFile(QStringLiteral(KRONEL_WINDOWS_RC));
    // Text mode turns CRLF into LF, so the checks that end in a line break work with either line
    // ending in the script.
    QVERIFY(rcFile.open(QIODevice::ReadOnly | QIODevice::Text));
    const QString rc = QString::fromUtf8(rcFile.readAll());

    QList<std::pair<QString, QString>> values;
    // Matches only lines with a quoted value, which leaves out the numeric Translation line.
    // Inside the quotes a doubled quote stands for one, so the pattern accepts pairs and the loop
    // below reduces them.
    static const QRegularExpression valueLine(
        QString::fromLatin1(R"re(^\s*VALUE "(\w+)", "((?:[^"]|"")*)"\s*$)re"),
        QRegularExpression::MultilineOption);
    for (const QRegularExpressionMatch& m : valueLine.globalMatch(rc))
        values.append({m.captured(1), m.captured(2).replace(QStringLiteral("\"\""), QStringLiteral("\""))});
    // Compares the lists as a whole: names, texts, order and number of entries must all agree.
    QCOMPARE(values, compiled->StringTables.first().Entries);

    const QString version = GetProgramVersion(4).replace(u'.', u',');
    QVERIFY(rc.contains(QStringLiteral("FILEVERSION ") + version + u'\n'));
    QVERIFY(rc.contains(QStringLiteral("PRODUCTVERSION ") + version + u'\n'));
    QVERIFY(rc.contains(QStringLiteral("BLOCK \"") + compiled->StringTables.first().Name + u'"'));
    const VersionTranslation translation = compiled->Translations.first();
    // The language is written as four hex digits but the code page in decimal, so 0x0409 and
    // 0x04B0 would appear as "0x0409, 1200".
    QVERIFY(rc.contains(QStringLiteral("VALUE \"Translation\", 0x%1, %2")
                            .arg(translation.Language, 4, 16, QLatin1Char('0'))
                            .arg(translation.CodePage)));

    QFile manifest(QStringLiteral(KRONEL_WINDOWS_MANIFEST));
    QVERIFY(manifest.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&manifest);
    QString description;
    // atEnd() also turns true after a parse error, so a malformed manifest ends the loop and is
    // reported by the hasError() check. name() leaves out any namespace prefix.
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == u"description")
            description = xml.readElementText();
    }
    QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
    QCOMPARE(description, QStringLiteral("Datum und Zeit korrigieren."));
}

// Runs with a QCoreApplication, so the tests need no display.
QTEST_GUILESS_MAIN(TestSettings)
#include "tst_settings.moc"
