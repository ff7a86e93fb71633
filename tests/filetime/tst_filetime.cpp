// Calendar operations, local/UTC conversions and the timestamp writer on real files.
// ctest runs this in Europe/Berlin; the expected instants below are written for that zone.

#include "../MountedImage.h"
#include "../StampFixture.h"
#include "filetime/ChangeRun.h"
#include "filetime/DateTime.h"
#include "filetime/FileStamps.h"
#include "filetime/LocalTime.h"
#include "filetime/NativePath.h"
#include "filetime/TimestampWriter.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>
#include <cmath>

using namespace Kronel;

// Checks calendar arithmetic on day-count values, conversion between local time and 100 ns file
// times, date shifts, and the writing of time stamps to files. The calendar and zone tests work on
// plain numbers, mostly table rows of input and expected result. The file tests set known stamps
// with helpers outside the code under test, make a call and read the stamps back the same way.
// initTestCase must run first: it picks the folders the file tests share. The permission tests
// start this same program again as another user, and main then makes a single change and returns
// its error as the exit code.
Q_DECLARE_METATYPE(Kronel::FILETIME)
Q_DECLARE_METATYPE(Kronel::StampError)

namespace {

// File times count 100 ns ticks from 1601-01-01 UTC, Unix times count from 1970-01-01. The gap is
// 11,644,473,600 seconds, and at 10,000,000 ticks a second this constant is what turns one count
// into the other.
constexpr qint64 EpochTicks = 11'644'473'600LL * 10'000'000LL;

// Renders a day-count value to the millisecond, so that comparisons are made on readable text
// instead of on doubles. No zone is applied: the value is taken as the wall-clock time it already
// holds.
QString Text(TDateTime value)
{
    const SYSTEMTIME f = DateTimeToFields(value);
    return QString::asprintf("%04d-%02d-%02d %02d:%02d:%02d.%03d", f.wYear, f.wMonth, f.wDay, f.wHour,
                             f.wMinute, f.wSecond, f.wMilliseconds);
}

// Goes through CombineDateTime instead of adding date and time, because before day 0 (1899-12-30)
// the time counts away from zero: 1899-12-29 06:00 is -1 - 0.25 = -1.25, where a plain sum would
// give -0.75.
TDateTime Value(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0)
{
    return CombineDateTime(DateFromParts(y, mo, d), TimeFromParts(h, mi, s, ms));
}

// ISO text with a zone suffix (Z, +01:00) -> file time; Qt's own calendar and zone code is the
// independent reference.
FILETIME Ticks(const QString& iso, int subMsTicks = 0)
{
    // The text carries its own offset, so the result does not depend on the zone the process runs
    // in. One millisecond is 10,000 ticks; subMsTicks adds the digits that ISO text with
    // milliseconds can't express, for example 4567 for 0.4567 ms.
    const QDateTime dt = QDateTime::fromString(iso, Qt::ISODateWithMs);
    Q_ASSERT(dt.isValid());
    return FILETIME{quint64(dt.toMSecsSinceEpoch() * 10'000 + EpochTicks + subMsTicks)};
}

// Stamps as the file system holds them, read without the code under test (the inode change time is
// the last write on Windows).
DiskStamps Raw(const QByteArray& path, bool follow = true)
{
    // A failed read ends the whole program through qFatal, so callers use the result without a
    // check. With follow set to false a symbolic link's own stamps are read instead of its
    // target's.
    DiskStamps r;
    if (!ReadDiskStamps(path, r, follow))
        qFatal("can't read the stamps of %s", path.constData());
    return r;
}

// Exact to the nanosecond, which is stricter than comparing file times. writeBesideBadStamp hides
// this function with a lambda of the same name that compares by ticks on ntfs.
bool Same(const Stamp& a, const Stamp& b)
{
    return a == b;
}

// Cuts to whole ticks: 123,456,789 ns becomes 1,234,567 ticks and the last 89 ns are lost. A stamp
// before 1601 gives a negative sum that wraps to a huge unsigned number, so such a result serves
// for comparing two equal stamps but is no file time.
FILETIME AsFileTime(const Stamp& s)
{
    return FILETIME{quint64((s.sec * 10'000'000LL) + EpochTicks + s.nsec / 100)};
}

// Odd nanoseconds (as many as the platform keeps), so that an unchosen stamp rewritten through
// milliseconds shows.
constexpr long OddAccessNs = 987'654'321, OddWriteNs = 123'456'789;
// The access time comes first, then the write time. AsKept reduces the nanoseconds to what the
// platform stores, so a later comparison does not fail over digits that were never kept. The two
// stamps have different nanoseconds, which makes a mix-up of them visible.
void SetRaw(const QByteArray& path, qint64 atimeSec, qint64 mtimeSec)
{
    if (!WriteDiskStamps(path, AsKept({atimeSec, OddAccessNs}), AsKept({mtimeSec, OddWriteNs})))
        qFatal("can't set the stamps of %s", path.constData());
}

// A stamp before 1601 on a file: what no Windows file time holds.
QString Before1601Problem()
{
    // Follows the convention of the other checks ending in Problem: an empty text means the test
    // can run, anything else is the reason handed to QSKIP.
    if (IsWindows())
        return QStringLiteral("a Windows file time can't hold a stamp before 1601, so none can be made");
    return {};
}

// 1500-01-01 and 10500-01-01 00:00 UTC: times tmpfs keeps, that no file time holds.
constexpr qint64 Year1500 = -14'831'769'600LL;
constexpr qint64 Year10500 = 269'170'214'400LL;

} // namespace

// Declared ahead of the class because nothingTickedFailsLikeAWrite calls it directly for a missing
// entry, while the definition stands beside main.
static int RunChild(const char* path, bool none);

// QTest finds the private slots through the meta-object, runs them in the order of declaration and
// calls a test once for each row of its _data slot. The file tests share the folders held below,
// so they use different file names and set the stamps anew before they check anything.
class TestFileTime : public QObject
{
    Q_OBJECT

  private slots:
    void initTestCase();

    void splitValue_data();
    void splitValue();
    void buildValue_data();
    void buildValue();
    void monthLength_data();
    void monthLength();
    void calendarAgreesWithQDate();

    void shiftSteps_data();
    void shiftSteps();

    void toLocal_data();
    void toLocal();
    void fromLocal_data();
    void fromLocal();
    void roundTripEveryInstant_data();
    void roundTripEveryInstant();
    void zoneWithoutDaylightSaving();

    void setAbsolute_data();
    void setAbsolute();
    void shiftFile_data();
    void shiftFile();
    void refusedWithoutTouching_data();
    void refusedWithoutTouching();
    void clampedDateIsUndone();
    void ownerWithoutWritePermission();
    void creationTimeOnNtfs();

    void badStampIsReadAlone_data();
    void badStampIsReadAlone();
    void writeBesideBadStamp_data();
    void writeBesideBadStamp();
    void shiftRule_data();
    void shiftRule();
    void lowerLimitIsLocal_data();
    void lowerLimitIsLocal();
    void nothingTickedFailsLikeAWrite_data();
    void nothingTickedFailsLikeAWrite();

  private:
    // Lies in the system's temporary directory, on whatever file system that has. Tests that
    // depend on a certain one must check first, as clampedDateIsUndone does with ClampsLikeExt4.
    // The folder is deleted together with this object.
    QTemporaryDir m_disk;
    QString m_tmpfs;   // folder on tmpfs, empty where there is none
    QString m_noTmpfs; // why there is none
    QString m_noLinks; // why no symbolic links can be made on the disk
    // Where /dev/shm does not exist the folder can't be created and isValid() is false, which
    // sends initTestCase on to mounting a tmpfs of its own.
    QTemporaryDir m_tmpfsDir{"/dev/shm/kronel-tst-XXXXXX"};
    MountedImage m_tmpfsMount; // where /dev/shm is no tmpfs

    // Any name but "tmpfs" gives the disk folder. For "tmpfs" the result is empty when none was
    // found, so a caller has to skip on an empty m_tmpfs before it builds a path from this.
    QString Folder(const QString& fs) const { return fs == "tmpfs" ? m_tmpfs : m_disk.path(); }
    // The name is raw bytes, not a QString, so that setAbsolute can create a name that is not
    // valid UTF-8.
    QByteArray MakeFile(const QString& folder, const QByteArray& name)
    {
        const QByteArray path = NativePath(folder) + '/' + name;
        // The leading :: is needed: inside the class the plain name finds this two-argument
        // member, which hides the global function.
        if (!::MakeFile(path))
            qFatal("can't create %s", path.constData());
        return path;
    }
};

void TestFileTime::initTestCase()
{
    // The expected instants hold for one zone, so a wrong one would make correct conversions look
    // broken. When initTestCase fails, QTest runs none of the test functions.
    QVERIFY2(ZoneProblem().isEmpty(), qPrintable(ZoneProblem()));
    QVERIFY(m_disk.isValid());
    m_noLinks = SymlinkProblem(NativePath(m_disk.path()));
    // Tries /dev/shm first and accepts it just if it keeps the wide range of times the tests need.
    // Otherwise a tmpfs is mounted, and if that fails too, m_tmpfs stays empty and m_noTmpfs
    // becomes the skip reason, with the mount's own message at its end.
    if (m_tmpfsDir.isValid() && WideRangeProblem(m_tmpfsDir.path()).isEmpty())
        m_tmpfs = m_tmpfsDir.path();
    else if (m_tmpfsMount.Mount("tmpfs", m_noTmpfs))
        m_tmpfs = m_tmpfsMount.Path();
    else
        m_noTmpfs = "/dev/shm is no tmpfs and none could be mounted: " + m_noTmpfs;
}

// ---- calendar ----

void TestFileTime::splitValue_data()
{
    // Values are days since 1899-12-30, a Saturday, with the time of day as the fraction. Weekdays
    // count from Sunday as 0, so day 0 has weekday 6.
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("fields");
    QTest::addColumn<int>("dayOfWeek");

    QTest::newRow("quarter day") << 0.25 << "1899-12-30 06:00:00.000" << 6;
    // The fraction is read without its sign: -1.25 is day -1 plus a quarter day forward, thus 29
    // December at 06:00 and not 28 December at 18:00.
    QTest::newRow("negative keeps positive time") << -1.25 << "1899-12-29 06:00:00.000" << 5;
    // The whole part of -0.25 is 0, so this value and 0.25 name the same moment. Values between -1
    // and 0 are a second spelling of times on day 0.
    QTest::newRow("small negative is day 0") << -0.25 << "1899-12-30 06:00:00.000" << 6;
    QTest::newRow("1601") << -109205.0 << "1601-01-01 00:00:00.000" << 1;
    QTest::newRow("last day") << 2958465.0 << "9999-12-31 00:00:00.000" << 5;
    // Beyond the last day the date stays at 9999-12-31, while the time still follows the fraction,
    // here 0.5 for 12:00.
    QTest::newRow("past the end keeps last date") << 2958466.5 << "9999-12-31 12:00:00.000" << 5;
    QTest::newRow("first day") << -693593.0 << "0001-01-01 00:00:00.000" << 1;
    // Below the first day there is no date to fall back on: year, month, day and weekday all come
    // out as 0.
    QTest::newRow("before the first day") << -693594.0 << "0000-00-00 00:00:00.000" << 0;
    // Time is rounded to the nearest millisecond before the date is fixed. At 0.4 ms before
    // midnight it rounds to a full 86,400,000 ms, which has to carry into the next day at 00:00
    // and must not show as 24:00; at 0.6 ms it stays at 23:59:59.999.
    QTest::newRow("0.4 ms before midnight") << 1.0 - 0.4 / 86400000.0 << "1899-12-31 00:00:00.000" << 0;
    QTest::newRow("0.6 ms before midnight") << 1.0 - 0.6 / 86400000.0 << "1899-12-30 23:59:59.999" << 6;
    // On a negative value the carry still goes forward in time: day -1 with a fraction that rounds
    // to 24 hours becomes day 0, 1899-12-30, and not day -2.
    QTest::newRow("0.4 ms before midnight, negative day")
        << -(1.0 + (1.0 - 0.4 / 86400000.0)) << "1899-12-30 00:00:00.000" << 6;
    // The whole part is 0 here, so despite the minus sign the carry leads from day 0 to day 1,
    // 1899-12-31.
    QTest::newRow("0.4 ms before midnight on day 0, negative sign")
        << -(1.0 - 0.4 / 86400000.0) << "1899-12-31 00:00:00.000" << 0;
    QTest::newRow("millisecond rounds up") << 45292.5 + 0.6 / 86400000.0 << "2024-01-01 12:00:00.001" << 1;
    QTest::newRow("leap day 2000") << 36585.75 << "2000-02-29 18:00:00.000" << 2;
    // Counting from 1899-12-30 as 0, 31 January 1900 is day 32 and 28 February is day 60. As 1900
    // had no leap day, day 61 is 1 March.
    QTest::newRow("no leap day 1900") << 60.0 << "1900-02-28 00:00:00.000" << 3;
    QTest::newRow("last millisecond of a negative day")
        << -(2.0 + 86399999.0 / 86400000.0) << "1899-12-28 23:59:59.999" << 4;
}

void TestFileTime::splitValue()
{
    QFETCH(double, value);
    QFETCH(QString, fields);
    QFETCH(int, dayOfWeek);
    QCOMPARE(Text(value), fields);
    QCOMPARE(int(DateTimeToFields(value).wDayOfWeek), dayOfWeek);
    // The separate splitters must give the same fields as DateTimeToFields, including the carry at
    // midnight and the zero date below the first day, so the same expected text serves both.
    int y, m, d, h, mi, s, ms;
    SplitDate(value, y, m, d);
    SplitTime(value, h, mi, s, ms);
    QCOMPARE(QString::asprintf("%04d-%02d-%02d %02d:%02d:%02d.%03d", y, m, d, h, mi, s, ms), fields);
}

void TestFileTime::buildValue_data()
{
    // Date and time are judged apart: an invalid one counts as 0 and the other is kept. 2021-02-29
    // 10:00 gives 10/24, the bare time, and 2021-02-28 at hour 24 gives 44255.0, the bare date.
    QTest::addColumn<QList<int>>("fields"); // y, m, d, h, mi, s, ms
    QTest::addColumn<double>("value");

    QTest::newRow("invalid date keeps time") << QList<int>{2021, 2, 29, 10, 0, 0, 0} << 10.0 / 24;
    QTest::newRow("invalid time keeps date") << QList<int>{2021, 2, 28, 24, 0, 0, 0} << 44255.0;
    QTest::newRow("negative day, time subtracted") << QList<int>{1899, 12, 29, 6, 0, 0, 0} << -1.25;
    QTest::newRow("1601") << QList<int>{1601, 1, 1, 0, 0, 0, 0} << -109205.0;
    // Even on the very first day the time is subtracted: noon on 0001-01-01 is -693593 - 0.5 =
    // -693593.5.
    QTest::newRow("year 1") << QList<int>{1, 1, 1, 12, 0, 0, 0} << -693593.5;
    QTest::newRow("last millisecond")
        << QList<int>{9999, 12, 31, 23, 59, 59, 999} << 2958465.0 + 86399999.0 / 86400000.0;
    QTest::newRow("year 0") << QList<int>{0, 1, 1, 6, 0, 0, 0} << 0.25;
    QTest::newRow("year 10000") << QList<int>{10000, 1, 1, 0, 0, 0, 0} << 0.0;
    QTest::newRow("month 13") << QList<int>{2020, 13, 1, 0, 0, 0, 0} << 0.0;
    QTest::newRow("day 31 of April") << QList<int>{2023, 4, 31, 0, 0, 0, 0} << 0.0;
    // Fields past their range are not carried over: 1000 ms or minute 60 makes the whole time
    // invalid, and the bare day 36526 remains.
    QTest::newRow("1000 ms") << QList<int>{2000, 1, 1, 0, 0, 0, 1000} << 36526.0;
    QTest::newRow("minute 60") << QList<int>{2000, 1, 1, 0, 60, 0, 0} << 36526.0;
    QTest::newRow("leap day 2000") << QList<int>{2000, 2, 29, 0, 0, 0, 0} << 36585.0;
}

void TestFileTime::buildValue()
{
    QFETCH(QList<int>, fields);
    QFETCH(double, value);
    SYSTEMTIME st;
    // The fields are unsigned 16-bit numbers, so rows must hold values from 0 to 65535; a negative
    // one would turn into a large number here.
    st.wYear = quint16(fields[0]);
    st.wMonth = quint16(fields[1]);
    st.wDayOfWeek = 3; // ignored
    st.wDay = quint16(fields[2]);
    st.wHour = quint16(fields[3]);
    st.wMinute = quint16(fields[4]);
    st.wSecond = quint16(fields[5]);
    st.wMilliseconds = quint16(fields[6]);
    QCOMPARE(FieldsToDateTime(st), value);
}

void TestFileTime::monthLength_data()
{
    QTest::addColumn<int>("year");
    QTest::addColumn<int>("month");
    QTest::addColumn<int>("length");
    QTest::newRow("leap February") << 2024 << 2 << 29;
    QTest::newRow("common February") << 2023 << 2 << 28;
    // The three February rules in turn: 2024 divides by 4, 1900 divides by 100 and loses the day,
    // 2000 divides by 400 and gets it back.
    QTest::newRow("century February") << 1900 << 2 << 28;
    QTest::newRow("400-year February") << 2000 << 2 << 29;
    QTest::newRow("April") << 2023 << 4 << 30;
    QTest::newRow("July") << 2023 << 7 << 31;
    QTest::newRow("December") << 9999 << 12 << 31;
}

void TestFileTime::monthLength()
{
    QFETCH(int, year);
    QFETCH(int, month);
    QFETCH(int, length);
    QCOMPARE(MonthLength(year, month), length);
}

// Every day of years 1..9999 against Qt's calendar: builds, splits and weekdays agree.
void TestFileTime::calendarAgreesWithQDate()
{
    // Qt numbers days by Julian day. Taking the number of 1899-12-30 once makes each day count
    // below a QDate by one addition, independent of the code under test.
    const qint64 julianOfDay0 = QDate(1899, 12, 30).toJulianDay();
    // These bounds are 0001-01-01 and 9999-12-31, so the loop visits 3,652,059 days. A plain
    // condition with one QFAIL also lets the message name the day and its wrong split.
    for (qint64 day = -693593; day <= 2958465; ++day) {
        const QDate date = QDate::fromJulianDay(julianOfDay0 + day);
        int y, m, d;
        // Noon of the day, away from zero on both sides: day -1 becomes -1.5. Adding 0.5 to -1
        // would give -0.5, whose whole part is 0, and so the wrong day.
        const double value = double(day) + (day >= 0 ? 0.5 : -0.5);
        SplitDate(value, y, m, d);
        // Qt counts Monday as 1 to Sunday as 7; the remainder by 7 turns Sunday into 0 and leaves
        // the others, which is the numbering of wDayOfWeek.
        if (y != date.year() || m != date.month() || d != date.day() ||
            DateFromParts(y, m, d) != double(day) ||
            DateTimeToFields(value).wDayOfWeek != date.dayOfWeek() % 7)
            QFAIL(qPrintable(QString("day %1 (%2) splits into %3-%4-%5")
                                 .arg(day)
                                 .arg(date.toString(Qt::ISODate))
                                 .arg(y)
                                 .arg(m)
                                 .arg(d)));
    }
}

// ---- shift steps ----

void TestFileTime::shiftSteps_data()
{
    QTest::addColumn<double>("start");
    // The steps are applied in the order of this list. A year or month step that lands on a day
    // the month lacks takes the month's last day, and later steps go on from there.
    QTest::addColumn<QList<int>>("amounts"); // years, months, weeks, days, hours, minutes, seconds
    QTest::addColumn<QString>("result");     // empty: no valid result

    const double leapDay = Value(2024, 2, 29, 10);
    QTest::newRow("leap day + 1 year")
        << leapDay << QList<int>{1, 0, 0, 0, 0, 0, 0} << "2025-02-28 10:00:00.000";
    QTest::newRow("leap day + 4 years")
        << leapDay << QList<int>{4, 0, 0, 0, 0, 0, 0} << "2028-02-29 10:00:00.000";
    QTest::newRow("leap day - 1 year")
        << leapDay << QList<int>{-1, 0, 0, 0, 0, 0, 0} << "2023-02-28 10:00:00.000";
    QTest::newRow("Jan 31 + 1 month, leap")
        << Value(2024, 1, 31) << QList<int>{0, 1, 0, 0, 0, 0, 0} << "2024-02-29 00:00:00.000";
    QTest::newRow("Jan 31 + 1 month")
        << Value(2023, 1, 31) << QList<int>{0, 1, 0, 0, 0, 0, 0} << "2023-02-28 00:00:00.000";
    QTest::newRow("Mar 31 - 1 month")
        << Value(2024, 3, 31) << QList<int>{0, -1, 0, 0, 0, 0, 0} << "2024-02-29 00:00:00.000";
    QTest::newRow("- 1 month over year")
        << Value(2024, 1, 15) << QList<int>{0, -1, 0, 0, 0, 0, 0} << "2023-12-15 00:00:00.000";
    QTest::newRow("- 13 months") << Value(2024, 1, 15) << QList<int>{0, -13, 0, 0, 0, 0, 0}
                                 << "2022-12-15 00:00:00.000";
    QTest::newRow("+ 12 months") << Value(2024, 1, 15) << QList<int>{0, 12, 0, 0, 0, 0, 0}
                                 << "2025-01-15 00:00:00.000";
    QTest::newRow("+ 11 months over year")
        << Value(2024, 3, 15, 7, 8, 9, 10) << QList<int>{0, 11, 0, 0, 0, 0, 0} << "2025-02-15 07:08:09.010";
    QTest::newRow("year before month")
        << Value(2024, 1, 31) << QList<int>{1, 1, 0, 0, 0, 0, 0} << "2025-02-28 00:00:00.000";
    QTest::newRow("month before day")
        << Value(2024, 1, 31) << QList<int>{0, 1, 0, 1, 0, 0, 0} << "2024-03-01 00:00:00.000";
    // This row fixes the order: the year step gives 2025-02-28 and the month step 2025-03-28. With
    // the month first it would be 2024-03-29 and then 2025-03-29.
    QTest::newRow("leap day, year then month")
        << Value(2024, 2, 29) << QList<int>{1, 1, 0, 0, 0, 0, 0} << "2025-03-28 00:00:00.000";
    // The sign of the stored value changes on the way: 0.25 is 06:00 on day 0, and twelve hours
    // earlier is 18:00 on day -1, stored as -1.75. Adding -0.5 to the double would give -0.25,
    // which reads as 06:00 on day 0 again.
    QTest::newRow("hours back across day 0")
        << 0.25 << QList<int>{0, 0, 0, 0, -12, 0, 0} << "1899-12-29 18:00:00.000";
    QTest::newRow("day forward onto day 0")
        << -1.25 << QList<int>{0, 0, 0, 1, 0, 0, 0} << "1899-12-30 06:00:00.000";
    QTest::newRow("seconds across day 0") << Value(1899, 12, 29, 23, 59, 58, 500)
                                          << QList<int>{0, 0, 0, 0, 0, 0, 2} << "1899-12-30 00:00:00.500";
    QTest::newRow("weeks back before day 0")
        << Value(1900, 1, 10, 12) << QList<int>{0, 0, -3, 0, 0, 0, 0} << "1899-12-20 12:00:00.000";
    // Traced step by step: 2021-01-01, 2021-03-01, three weeks to 2021-03-22, four days to
    // 2021-03-26, then 05:06:07.
    QTest::newRow("every step") << Value(2020, 1, 1) << QList<int>{1, 2, 3, 4, 5, 6, 7}
                                << "2021-03-26 05:06:07.000";
    QTest::newRow("minutes keep milliseconds")
        << Value(1800, 6, 1, 0, 0, 0, 999) << QList<int>{0, 0, 0, 0, 0, -1, 0} << "1800-05-31 23:59:00.999";
    QTest::newRow("year past 9999") << Value(9999, 6, 1) << QList<int>{1, 0, 0, 0, 0, 0, 0} << "";
    QTest::newRow("year before 1601") << Value(1601, 6, 1) << QList<int>{-1, 0, 0, 0, 0, 0, 0} << "";
    QTest::newRow("month past 9999") << Value(9999, 12, 1) << QList<int>{0, 1, 0, 0, 0, 0, 0} << "";
    QTest::newRow("month before 1601") << Value(1601, 1, 15) << QList<int>{0, -1, 0, 0, 0, 0, 0} << "";
    QTest::newRow("second past 9999")
        << Value(9999, 12, 31, 23, 59, 59) << QList<int>{0, 0, 0, 0, 0, 0, 1} << "";
    // The extreme counts must end in an error like any other result out of range; year or day
    // arithmetic done in plain int would overflow on them.
    QTest::newRow("huge year count") << Value(2000, 1, 1) << QList<int>{INT_MIN, 0, 0, 0, 0, 0, 0} << "";
    QTest::newRow("huge week count") << Value(2000, 1, 1) << QList<int>{0, 0, INT_MAX, 0, 0, 0, 0} << "";
}

void TestFileTime::shiftSteps()
{
    QFETCH(double, start);
    QFETCH(QList<int>, amounts);
    QFETCH(QString, result);
    FILETIME ft;
    // Each start value has to be a valid local time in Berlin, because the shift works on a file
    // time. The result is turned back to local time for the comparison, so the row tests both
    // conversions as well.
    QVERIFY(LocalDateTimeToFileTime(start, ft));
    const ShiftAmounts s{amounts[0], amounts[1], amounts[2], amounts[3], amounts[4], amounts[5], amounts[6]};
    const StampError error = ShiftFileTime(ft, s);
    // An empty expected text stands for the one error this table knows: the end of the shift has
    // no valid file time.
    QCOMPARE(error, result.isEmpty() ? StampError::NoFileTime : StampError::None);
    if (error == StampError::None) {
        TDateTime t = 0;
        QVERIFY(FileTimeToLocalDateTime(ft, t));
        QCOMPARE(Text(t), result);
    }
}

// ---- zone conversions ----

void TestFileTime::toLocal_data()
{
    QTest::addColumn<FILETIME>("utc");
    QTest::addColumn<QString>("local"); // empty: no local date-time value

    QTest::newRow("summer, converted in any season")
        << Ticks("2020-07-01T10:00:00Z") << "2020-07-01 12:00:00.000";
    QTest::newRow("winter") << Ticks("2020-01-01T10:00:00Z") << "2020-01-01 11:00:00.000";
    QTest::newRow("sub-millisecond ticks dropped")
        << Ticks("2020-01-01T10:00:05.123Z", 4567) << "2020-01-01 11:00:05.123";
    // Berlin moves its clocks at 01:00 UTC. One millisecond earlier the offset is one hour and
    // gives 01:59:59.999, at the change it is two hours and gives 03:00, so no instant maps to a
    // local time between them.
    QTest::newRow("just before the spring change")
        << Ticks("2023-03-26T00:59:59.999Z") << "2023-03-26 01:59:59.999";
    QTest::newRow("just after the spring change")
        << Ticks("2023-03-26T01:00:00Z") << "2023-03-26 03:00:00.000";
    // Two instants an hour apart give the same local 02:30, with offsets of two hours and one. The
    // local value can't tell them apart, which is why the way back has to choose one.
    QTest::newRow("repeated hour, first") << Ticks("2023-10-29T00:30:00Z") << "2023-10-29 02:30:00.000";
    QTest::newRow("repeated hour, second") << Ticks("2023-10-29T01:30:00Z") << "2023-10-29 02:30:00.000";
    QTest::newRow("1916, first summer time") << Ticks("1916-06-01T12:00:00Z") << "1916-06-01 14:00:00.000";
    // The upper limit is judged on the local date: 22:59:59.999Z is the last millisecond of 9999
    // in Berlin, and the next one belongs to local year 10000 though its UTC year is still 9999.
    QTest::newRow("last local millisecond") << Ticks("9999-12-31T22:59:59.999Z") << "9999-12-31 23:59:59.999";
    QTest::newRow("local date past 9999") << Ticks("9999-12-31T23:00:00Z") << "";
    // All 64 bits set is more than a signed 64-bit count can hold, so it must be refused and not
    // be read as a negative time.
    QTest::newRow("beyond 63 bits") << FILETIME{~quint64(0)} << "";
}

void TestFileTime::toLocal()
{
    QFETCH(FILETIME, utc);
    QFETCH(QString, local);
    // Summer time in 1916 comes from the zone's history. Where the platform doesn't know that
    // history the expected text can't be met, so the row is skipped.
    if (QByteArray(QTest::currentDataTag()).startsWith("1916") && !ZoneHistoryProblem().isEmpty())
        QSKIP(qPrintable(ZoneHistoryProblem()));
    // An arbitrary start value that no row expects: a failed conversion has to leave the output as
    // it was, and the last comparison checks for just this value.
    TDateTime value = 12345.5;
    QCOMPARE(FileTimeToLocalDateTime(utc, value), !local.isEmpty());
    QCOMPARE(Text(value), local.isEmpty() ? Text(12345.5) : local);
}

void TestFileTime::fromLocal_data()
{
    QTest::addColumn<double>("local");
    QTest::addColumn<FILETIME>("utc");
    QTest::addColumn<bool>("ok");

    QTest::newRow("summer") << Value(2020, 7, 1, 12) << Ticks("2020-07-01T10:00:00Z") << true;
    QTest::newRow("winter, milliseconds")
        << Value(2020, 1, 1, 11, 0, 5, 123) << Ticks("2020-01-01T10:00:05.123Z") << true;
    // The wall-clock time 02:30 does not exist that night; it is read with the winter offset.
    QTest::newRow("spring gap") << Value(2023, 3, 26, 2, 30) << Ticks("2023-03-26T01:30:00Z") << true;
    // 02:30 happens twice that night; the earlier instant (still summer time) is taken.
    QTest::newRow("autumn overlap") << Value(2023, 10, 29, 2, 30) << Ticks("2023-10-29T00:30:00Z") << true;
    QTest::newRow("before the overlap")
        << Value(2023, 10, 29, 1, 59, 59, 999) << Ticks("2023-10-28T23:59:59.999Z") << true;
    QTest::newRow("after the overlap") << Value(2023, 10, 29, 3, 0) << Ticks("2023-10-29T02:00:00Z") << true;
    // Before standard time Berlin ran on local mean time, 0:53:28 ahead of UTC: 12:00:00 - 0:53:28
    // = 11:06:32.
    QTest::newRow("before 1899-12-30")
        << Value(1850, 8, 1, 12) << Ticks("1850-08-01T11:06:32Z") << true; // local mean time
    QTest::newRow("last millisecond")
        << Value(9999, 12, 31, 23, 59, 59, 999) << Ticks("9999-12-31T22:59:59.999Z") << true;
    // Local years before 1601 have no file time. This and the rows below, among them a value that
    // is no number and an infinite one, must all be refused.
    QTest::newRow("1600-12-31") << Value(1600, 12, 31, 12) << FILETIME{} << false;
    QTest::newRow("past 9999") << 2958466.5 << FILETIME{} << false;
    QTest::newRow("before year 1") << -693594.5 << FILETIME{} << false;
    QTest::newRow("not a number") << std::nan("") << FILETIME{} << false;
    QTest::newRow("infinite") << HUGE_VAL << FILETIME{} << false;
}

void TestFileTime::fromLocal()
{
    QFETCH(double, local);
    QFETCH(FILETIME, utc);
    QFETCH(bool, ok);
    if (QByteArray(QTest::currentDataTag()) == "before 1899-12-30" && !ZoneHistoryProblem().isEmpty())
        QSKIP(qPrintable(ZoneHistoryProblem()));
    // The 42 is a marker: it has to survive a refused conversion, so that callers never find half
    // a result in the output.
    FILETIME ft{42};
    QCOMPARE(LocalDateTimeToFileTime(local, ft), ok);
    QCOMPARE(ft.ticks, ok ? utc.ticks : 42u);
}

// Instants with odd milliseconds and sub-millisecond ticks: the way back gives the instant cut to
// the millisecond. Only an instant in a repeated hour may come back as its earlier twin; and
// where Qt knows the zone's history as well, the local times agree.
void TestFileTime::roundTripEveryInstant_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<qint64>("stepSeconds");
    // A step of nine days and 4,000 seconds also moves the time of day, so the roughly 339,000
    // instants spread over all hours and seasons.
    QTest::newRow("1601 to 9999") << "1601-01-02T00:00:00Z"
                                  << "9999-12-30T00:00:00Z" << qint64(9 * 86'400 + 4'000);
    // 421 seconds do not divide an hour evenly. The two days around the change get about 410
    // instants at shifting minutes on both sides of it.
    QTest::newRow("spring change 2023") << "2023-03-25T00:00:00Z"
                                        << "2023-03-27T00:00:00Z" << qint64(421);
    QTest::newRow("autumn change 2023") << "2023-10-28T00:00:00Z"
                                        << "2023-10-30T00:00:00Z" << qint64(421);
    QTest::newRow("autumn change 1980") << "1980-09-27T00:00:00Z"
                                        << "1980-09-29T00:00:00Z" << qint64(421);
}

void TestFileTime::roundTripEveryInstant()
{
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(qint64, stepSeconds);
    const qint64 first = qint64(Ticks(from).ticks), last = qint64(Ticks(to).ticks);
    // The extra 1,234,567 ticks, about 0.12 s, make the milliseconds and the digits below them
    // differ from one instant to the next.
    const qint64 step = stepSeconds * 10'000'000 + 1'234'567;
    const QTimeZone berlin("Europe/Berlin");
    for (qint64 ticks = first; ticks < last; ticks += step) {
        const FILETIME ft{quint64(ticks)};
        // A local value carries milliseconds at best, so the expected way back is the instant with
        // its last four tick digits cleared.
        const FILETIME cut{quint64(ticks - ticks % 10'000)};
        TDateTime local = 0;
        FILETIME back;
        QVERIFY(FileTimeToLocalDateTime(ft, local));
        QVERIFY(LocalDateTimeToFileTime(local, back));
        // A difference is allowed just for the later instant of a repeated hour. For 01:30Z in
        // October 2023 the offset is 3,600 s, the way back gives 00:30Z with 7,200 s, and the gap
        // of 3,600 s equals the difference of the offsets. Requiring the twin's offset to be the
        // larger one makes sure that it is the earlier instant.
        if (back != cut) {
            int offset = 0, twinOffset = 0;
            // LocalOffsetAt takes seconds since 1970, so the ticks are reduced to seconds and
            // moved by the gap between the two epochs.
            QVERIFY(LocalOffsetAt(ticks / 10'000'000 - 11'644'473'600LL, offset));
            QVERIFY(LocalOffsetAt(qint64(back.ticks) / 10'000'000 - 11'644'473'600LL, twinOffset));
            if (qint64(cut.ticks) - qint64(back.ticks) != qint64(twinOffset - offset) * 10'000'000 ||
                twinOffset <= offset)
                QFAIL(qPrintable("round trip of " + Text(local) + " is off"));
        }
        const qint64 ms = ticks / 10'000 - 11'644'473'600'000LL;
        // The upper bound is 2038-01-01 00:00 UTC and is excluded. Outside these years the round
        // trip above is still checked, but not the local text.
        if (ms >= 0 && ms < 2'145'916'800'000LL) { // 1970..2037
            const QDateTime qt = QDateTime::fromMSecsSinceEpoch(ms, berlin);
            QCOMPARE(Text(local), qt.toString("yyyy-MM-dd hh:mm:ss.zzz"));
        }
    }
}

// A zone one hour east of UTC without daylight saving: summer dates get the same hour.
void TestFileTime::zoneWithoutDaylightSaving()
{
    // In a POSIX zone string the sign counts westward, so "UTC-1" lies one hour east of Greenwich.
    if (const QString problem = SwitchZone("UTC-1"); !problem.isEmpty())
        QSKIP(qPrintable(problem));
    TDateTime local = 0;
    FILETIME back;
    // The results are collected first and checked after the zone is back. A failing QVERIFY
    // returns at once, and one placed before the switch back would leave the later tests in the
    // wrong zone.
    const bool toLocal = FileTimeToLocalDateTime(Ticks("2020-07-01T10:00:00Z"), local);
    const bool toUtc = LocalDateTimeToFileTime(local, back);
    const bool from1601 = LocalDateTimeToFileTime(Value(1601, 1, 1, 0, 30), back) == false;
    SwitchZone("Europe/Berlin");
    QVERIFY(toLocal && toUtc);
    QCOMPARE(Text(local), "2020-07-01 11:00:00.000");
    QVERIFY(from1601); // 00:30 local is still 1600 in UTC
    // Noon in July is 10:00 UTC in Berlin but 11:00 UTC in the zone just left, so this shows that
    // no offset from the other zone is still in use.
    FILETIME again;
    QVERIFY(LocalDateTimeToFileTime(Value(2020, 7, 1, 12), again));
    QCOMPARE(again.ticks, Ticks("2020-07-01T10:00:00Z").ticks); // Berlin again
}

// ---- real files ----

void TestFileTime::setAbsolute_data()
{
    QTest::addColumn<QString>("fs");
    QTest::addColumn<QString>("kind"); // file, folder, link, bytes
    QTest::addColumn<bool>("creation");
    QTest::addColumn<bool>("lastAccess");
    QTest::addColumn<bool>("lastWrite");
    QTest::addColumn<bool>("ok");

    for (const QString fs : {"disk", "tmpfs"}) {
        const QByteArray p = fs.toLatin1() + ": ";
        QTest::newRow(p + "last write") << fs << "file" << false << false << true << true;
        QTest::newRow(p + "last access") << fs << "file" << false << true << false << true;
        QTest::newRow(p + "both") << fs << "file" << false << true << true << true;
        QTest::newRow(p + "none") << fs << "file" << false << false << false << true;
        QTest::newRow(p + "folder") << fs << "folder" << false << true << true << true;
        QTest::newRow(p + "link changes its target") << fs << "link" << false << false << true << true;
        QTest::newRow(p + "name not UTF-8") << fs << "bytes" << false << true << true << true;
        // One ticked stamp that can't be set refuses the whole call: the last write is ticked too,
        // yet it must stay as it was.
        QTest::newRow(p + "creation can't be set") << fs << "file" << true << false << true << false;
    }
}

// Sets known stamps, makes one absolute change and compares the stamps on disk before and after. A
// ticked stamp must hold the wanted time, an unticked one must be the same to the nanosecond. Then
// both readers, for a single entry and for a folder scan, must report what the disk holds.
void TestFileTime::setAbsolute()
{
    QFETCH(QString, fs);
    QFETCH(QString, kind);
    QFETCH(bool, creation);
    QFETCH(bool, lastAccess);
    QFETCH(bool, lastWrite);
    QFETCH(bool, ok);
    if (fs == "tmpfs" && m_tmpfs.isEmpty())
        QSKIP(qPrintable(m_noTmpfs));
    if (kind == "bytes" && IsWindows())
        QSKIP("Windows names are UTF-16 text; a name that is no valid text can't be made");
    if (kind == "link" && !m_noLinks.isEmpty())
        QSKIP(qPrintable(m_noLinks));
    if (creation && PlatformHasCreationTime())
        QSKIP("Windows sets creation times (creationTimeOnNtfs writes them)");
    const QString folder = Folder(fs);
    QByteArray path;
    if (kind == "folder") {
        path = NativePath(folder) + "/sub";
        QDir().mkpath(PathText(path));
    } else if (kind == "bytes") {
        path = MakeFile(folder, "n\xff\xfe-\xe4.txt");
    } else {
        path = MakeFile(folder, "plain.txt");
    }
    // From here on target is the entry whose stamps should change and path is the name given to
    // the call. They differ just for a link, where path is replaced below.
    QByteArray target = path;
    // QTemporaryDir can't remove a name that isn't UTF-8.
    const auto removeBytesName = qScopeGuard([&] {
        if (kind == "bytes")
            RemoveFile(target);
    });
    if (kind == "link") {
        const QByteArray link = NativePath(folder) + "/link";
        RemoveFile(link);
        QVERIFY(MakeSymlink(path, link));
        path = link;
    }
    SetRaw(target, 1'500'000'000, 1'600'000'000);
    const DiskStamps before = Raw(target);
    // The link's own stamps, read without following it, so that a write that hit the link instead
    // of its target shows at the end.
    const DiskStamps linkBefore = Raw(path, false);

    // July is summer time in Berlin, two hours ahead, so the local value passed below means
    // exactly this instant.
    const FILETIME wanted = Ticks("2023-07-14T15:16:17.891+02:00");
    QCOMPARE(SetFileTimesAbsolute(path, Value(2023, 7, 14, 15, 16, 17, 891), creation, lastAccess, lastWrite),
             ok);

    const DiskStamps after = Raw(target);
    // A ticked stamp is compared as a file time, since 100 ns is the finest unit the value can
    // carry. An untouched one is compared in full, so a rewrite with rounded digits would fail.
    if (ok && lastWrite)
        QCOMPARE(AsFileTime(after.write).ticks, wanted.ticks);
    else
        QVERIFY(Same(after.write, before.write));
    if (ok && lastAccess)
        QCOMPARE(AsFileTime(after.access).ticks, wanted.ticks);
    else
        QVERIFY(Same(after.access, before.access));
    // Wine on a Linux file system shows the last write as the creation time.
    if (!PlatformHasCreationTime() || CreationTimeProblem(folder).isEmpty()) {
        QCOMPARE(after.hasBirth, before.hasBirth);
        QVERIFY(Same(after.birth, before.birth));
    }
    // The system moves the change time on any change of the entry, so an equal one proves that
    // nothing was written, not even the old values again.
    if (!ok)
        QVERIFY(Same(after.change, before.change)); // nothing at all was written
    if (kind == "link")
        QVERIFY(Same(Raw(path, false).write, linkBefore.write));

    FileStamps read;
    QVERIFY(ReadFileStamps(path, read));
    QCOMPARE(read.lastWrite.ticks, AsFileTime(after.write).ticks);
    QCOMPARE(read.lastAccess.ticks, AsFileTime(after.access).ticks);
    QCOMPARE(read.isDirectory, kind == "folder");
    QCOMPARE(read.hasCreation, after.hasBirth);
    if (after.hasBirth)
        QCOMPARE(read.creation.ticks, AsFileTime(after.birth).ticks);
    QCOMPARE(CanSetCreationTime(NativePath(folder)), PlatformHasCreationTime());

    // The folder scan's reader gives the same.
    FileStamps scanned;
    // The scan takes the folder and the bare name separately, so the name is cut off after the
    // last slash, still as raw bytes.
    QVERIFY(ScannedStamps(NativePath(folder), path.mid(path.lastIndexOf('/') + 1), scanned));
    QCOMPARE(scanned.lastWrite.ticks, read.lastWrite.ticks);
    QCOMPARE(scanned.lastAccess.ticks, read.lastAccess.ticks);
    QCOMPARE(scanned.creation.ticks, read.creation.ticks);
    QCOMPARE(scanned.isDirectory, read.isDirectory);
}

void TestFileTime::shiftFile_data()
{
    QTest::addColumn<QString>("start");      // last write before, ISO with zone
    QTest::addColumn<int>("startNanos");     // below the millisecond
    QTest::addColumn<QList<int>>("amounts"); // years .. seconds
    QTest::addColumn<QString>("result");     // last write after, the same below the millisecond;
                                             // empty: refused

    QTest::newRow("all zero keeps every digit")
        << "2021-05-05T10:20:30.123Z" << 456'789 << QList<int>{0, 0, 0, 0, 0, 0, 0}
        << "2021-05-05T10:20:30.123Z";
    // Both ends are noon on the wall clock although just 23 hours lie between them; an exact 24
    // hours would give 13:00.
    QTest::newRow("one day across the spring change keeps the wall clock")
        << "2023-03-25T12:00:00+01:00" << 0 << QList<int>{0, 0, 0, 1, 0, 0, 0} << "2023-03-26T12:00:00+02:00";
    QTest::newRow("one month across the spring change keeps the wall clock and every digit")
        << "2023-03-15T12:00:00.999+01:00" << 999'999 << QList<int>{0, 1, 0, 0, 0, 0, 0}
        << "2023-04-15T12:00:00.999+02:00";
    // Hours are elapsed time: 01:30+02:00 is 23:30Z, two hours later is 01:30Z, and that is the
    // second 02:30 of the night.
    QTest::newRow("hours across the autumn change")
        << "2023-10-29T01:30:00+02:00" << 0 << QList<int>{0, 0, 0, 0, 2, 0, 0} << "2023-10-29T02:30:00+01:00";
    QTest::newRow("an hour to the last nanosecond of 9999")
        << "9999-12-31T22:59:59.999+01:00" << 999'999 << QList<int>{0, 0, 0, 0, 1, 0, 0}
        << "9999-12-31T23:59:59.999+01:00";
    // The start is the later of the two 02:30. A trip through local time would bring back the
    // earlier one, so a shift of zero must leave the instant alone.
    QTest::newRow("zero shift in the repeated hour stays")
        << "2023-10-29T02:30:00.500+01:00" << 0 << QList<int>{0, 0, 0, 0, 0, 0, 0}
        << "2023-10-29T02:30:00.500+01:00";
    QTest::newRow("years with leap day")
        << "2024-02-29T10:00:00+01:00" << 0 << QList<int>{1, 0, 0, 0, 0, 0, 0} << "2025-02-28T10:00:00+01:00";
    QTest::newRow("back before 1899-12-30")
        << "1900-01-01T06:00:00+01:00" << 250'001 << QList<int>{0, 0, 0, -3, 0, 0, 0}
        << "1899-12-29T06:00:00+01:00";
    // One week before 5 January 1601 is 29 December 1600, which has no file time.
    QTest::newRow("before 1601") << "1601-01-05T00:00:00Z" << 0 << QList<int>{0, 0, -1, 0, 0, 0, 0} << "";
    QTest::newRow("year step before year 1")
        << "1601-01-05T00:00:00Z" << 0 << QList<int>{-1601, 0, 0, 0, 0, 0, 0} << "";
    QTest::newRow("source beyond 9999") << "10000-06-01" << 0 << QList<int>{-1, 0, 0, 0, 0, 0, 0} << "";
}

// On tmpfs, which keeps every time from 1601 to 10000 to the nanosecond.
void TestFileTime::shiftFile()
{
    QFETCH(QString, start);
    QFETCH(int, startNanos);
    QFETCH(QList<int>, amounts);
    QFETCH(QString, result);
    if (m_tmpfs.isEmpty())
        QSKIP(qPrintable(m_noTmpfs));
    const QByteArray path = MakeFile(m_tmpfs, "shift.txt");
    // ISO text has four-digit years, so the start in year 10000 is built from numbers instead.
    const QDateTime startTime = start == "10000-06-01" ? QDateTime(QDate(10000, 6, 1), QTime(0, 0), Qt::UTC)
                                                       : QDateTime::fromString(start, Qt::ISODateWithMs);
    QVERIFY(startTime.isValid());
    const qint64 ms = startTime.toMSecsSinceEpoch();
    // Splitting with / and % cuts towards zero, so a row that starts before 1970 needs whole
    // seconds, as the present ones have. The access time gets an odd 111 ns that must survive,
    // because only the last write is shifted.
    QVERIFY(WriteDiskStamps(path, AsKept({1'000'000'000, 111}),
                            AsKept({ms / 1000, long(ms % 1000) * 1'000'000 + startNanos})));
    const DiskStamps before = Raw(path);

    const bool ok = ShiftFileTimes(path, amounts[0], amounts[1], amounts[2], amounts[3], amounts[4],
                                   amounts[5], amounts[6], false, false, true);
    QCOMPARE(ok, !result.isEmpty());
    const DiskStamps after = Raw(path);
    QVERIFY(Same(after.access, before.access));
    if (ok) {
        const qint64 resultMs = QDateTime::fromString(result, Qt::ISODateWithMs).toMSecsSinceEpoch();
        // Rounds the seconds down also before 1970: -1 ms becomes second -1 with 999 ms left over,
        // as the nanoseconds of a stamp always count forward.
        const qint64 resultSec = resultMs / 1000 - (resultMs % 1000 < 0 ? 1 : 0);
        // The nanoseconds below the millisecond come from the start, so a shift that went through
        // a millisecond value would lose them and fail here.
        QCOMPARE(after.write,
                 AsKept({resultSec, long(resultMs - resultSec * 1000) * 1'000'000 + startNanos}));
    } else {
        QVERIFY(Same(after.change, before.change));
    }
}

void TestFileTime::refusedWithoutTouching_data()
{
    QTest::addColumn<QString>("fs");
    QTest::addColumn<QString>("call");
    for (const QString fs : {"disk", "tmpfs"}) {
        QTest::newRow(qPrintable(fs + ": 1600-12-31")) << fs << "absolute 1600";
        QTest::newRow(qPrintable(fs + ": past 9999")) << fs << "absolute 10000";
        QTest::newRow(qPrintable(fs + ": shift with creation")) << fs << "shift creation";
        QTest::newRow(qPrintable(fs + ": shift past 9999")) << fs << "shift 8000 years";
    }
}

// Each refusal must come before the first write, which the unchanged change time shows. The result
// starts as true, so a call that was never made can't pass as a refusal.
void TestFileTime::refusedWithoutTouching()
{
    QFETCH(QString, fs);
    QFETCH(QString, call);
    if (fs == "tmpfs" && m_tmpfs.isEmpty())
        QSKIP(qPrintable(m_noTmpfs));
    if (call == "shift creation" && PlatformHasCreationTime())
        QSKIP("Windows sets creation times: a shift of one is no refusal there");
    const QByteArray path = MakeFile(Folder(fs), "refused.txt");
    SetRaw(path, 1'500'000'000, 1'600'000'000);
    const DiskStamps before = Raw(path);
    bool result = true;
    if (call == "absolute 1600")
        result = SetFileTimesAbsolute(path, Value(1600, 12, 31, 12), true, true, true);
    else if (call == "absolute 10000")
        result = SetFileTimesAbsolute(path, 2958466.25, false, true, true);
    else if (call == "shift creation")
        result = ShiftFileTimes(path, 0, 0, 0, 1, 0, 0, 0, true, true, true);
    else
        result = ShiftFileTimes(path, 8000, 0, 0, 0, 0, 0, 0, false, true, true);
    QVERIFY(!result);
    const DiskStamps after = Raw(path);
    QVERIFY(Same(after.write, before.write));
    QVERIFY(Same(after.access, before.access));
    QVERIFY(Same(after.change, before.change));

    // For a name that isn't there each entry point must report failure, even for a shift of zero.
    const QByteArray missing = NativePath(Folder(fs)) + "/missing";
    QVERIFY(!SetFileTimesAbsolute(missing, Value(2020, 1, 1), false, false, true));
    QVERIFY(!ShiftFileTimes(missing, 0, 0, 0, 0, 0, 0, 0, false, true, false));
    FileStamps none;
    QVERIFY(!ReadFileStamps(missing, none));
}

// ext4 keeps 1901-12-13 .. 2446-05-10 and silently clamps other times.
void TestFileTime::clampedDateIsUndone()
{
    MountedImage image;
    QString folder = m_disk.path();
    // Uses the test folder if it already clamps, and otherwise a mounted ext4 image. Without
    // either there would be no clamping to detect, so the test is skipped.
    if (!ClampsLikeExt4(folder)) {
        QString reason;
        if (!image.Mount("ext4", reason))
            QSKIP(qPrintable("the test folder is not on ext4 and no ext4 image could be mounted: " + reason));
        folder = image.Path();
    }
    const QByteArray path = MakeFile(folder, "clamped.txt");
    struct Case
    {
        TDateTime value;
        bool lastAccess, lastWrite;
    };
    // Dates below and above the range, with each stamp alone and both together. The change time is
    // not compared here, because undoing a write moves it as well.
    for (const Case& c : {Case{Value(1850, 6, 1, 12), false, true}, Case{Value(2500, 1, 1), true, false},
                          Case{Value(1700, 1, 1), true, true}}) {
        SetRaw(path, 1'500'000'000, 1'600'000'000);
        const DiskStamps before = Raw(path);
        QVERIFY(!SetFileTimesAbsolute(path, c.value, false, c.lastAccess, c.lastWrite));
        const DiskStamps after = Raw(path);
        QVERIFY(Same(after.write, before.write));
        QVERIFY(Same(after.access, before.access));
    }
    // Inside the range the same file takes the date.
    QVERIFY(SetFileTimesAbsolute(path, Value(1902, 1, 1), false, true, true));
    QCOMPARE(AsFileTime(Raw(path).write).ticks, Ticks("1902-01-01T00:00:00+01:00").ticks);
    // A shift that leaves the range is undone as well.
    const DiskStamps before = Raw(path);
    // One month before 1902-01-01 is 1901-12-01, twelve days short of the first time ext4 keeps.
    QVERIFY(!ShiftFileTimes(path, 0, -1, 0, 0, 0, 0, 0, false, false, true));
    QVERIFY(Same(Raw(path).write, before.write));
}

// Setting times needs ownership, not write permission: the owner of a read-only file may, another
// user with write permission may not. Root passes every check, so a child runs as nobody.
void TestFileTime::ownerWithoutWritePermission()
{
    if (const QString problem = OtherUserProblem(); !problem.isEmpty())
        QSKIP(qPrintable(problem));
    const QString setpriv = Tool("setpriv");
    const QString program = QCoreApplication::applicationFilePath();
    // A folder of its own, because QTemporaryDir creates folders that just their owner may enter.
    // The other user needs 0755 to reach the file at all; without it both cases would fail for the
    // wrong reason.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(SetPermissions(NativePath(dir.path()), 0755));

    struct Case
    {
        const char* name;
        int owner;
        int mode;
        bool ok;
    };
    // The two cases cross ownership with write permission: user 65534 owns a file nobody may
    // write, and root owns one everybody may write. Only the first may have its times set.
    for (const Case& c :
         {Case{"own-readonly", 65534, 0444, true}, Case{"foreign-writable", 0, 0666, false}}) {
        const QByteArray path = MakeFile(dir.path(), c.name);
        QVERIFY(ChangeOwner(path, c.owner));
        QVERIFY(SetPermissions(path, c.mode));
        SetRaw(path, 1'500'000'000, 1'600'000'000);
        const DiskStamps before = Raw(path);

        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // This variable puts main into child mode; without it the path would be taken as an
        // argument for QTest.
        env.insert("KRONEL_TST_CHILD", "1");
        child.setProcessEnvironment(env);
        // setpriv drops user, group and all extra groups before it starts this program, so nothing
        // of root's rights is left in the child.
        child.start(setpriv, {"--reuid=65534", "--regid=65534", "--clear-groups", program, PathText(path)});
        QVERIFY(child.waitForFinished(60'000));
        QVERIFY2(child.exitStatus() == QProcess::NormalExit, child.readAllStandardError().constData());
        QCOMPARE(StampError(child.exitCode()), c.ok ? StampError::None : StampError::NoPermission);

        // Mode and owner must be as before, so the change may not be achieved by making the file
        // writable for a moment and leaving it that way.
        QCOMPARE(PermissionsOf(path), c.mode);
        QCOMPARE(OwnerOf(path), c.owner);
        const DiskStamps after = Raw(path);
        if (c.ok) {
            // The instant matches the fixed value in RunChild; the two must be changed together.
            QCOMPARE(AsFileTime(after.write).ticks, Ticks("2022-02-02T12:00:00+01:00").ticks);
            QVERIFY(Same(after.access, before.access));
        } else {
            QVERIFY(Same(after.write, before.write));
        }
    }
}

// On an ntfs-3g image on Linux; on Windows in the test folder, where every entry has one.
void TestFileTime::creationTimeOnNtfs()
{
    MountedImage image;
    QString place = m_disk.path() + QStringLiteral("/crtime");
    if (PlatformHasCreationTime()) {
        QVERIFY(QDir().mkpath(place));
        if (const QString problem = CreationTimeProblem(place); !problem.isEmpty())
            QSKIP(qPrintable(problem));
    } else {
        QString reason;
        if (!image.Mount("ntfs", reason))
            QSKIP(qPrintable("no ntfs-3g image: " + reason));
        place = image.Path();
    }
    const QByteArray folder = NativePath(place);
    QVERIFY(CanSetCreationTime(folder));
    const QByteArray path = MakeFile(place, "crtime.txt");
    QDir().mkpath(place + "/sub");
    const QByteArray sub = folder + "/sub";

    FileStamps first;
    QVERIFY(ReadFileStamps(path, first));
    QVERIFY(first.hasCreation);

    // Chosen creation alone: written, the other two unchanged to the 100 ns ntfs keeps.
    SetRaw(path, 1'500'000'000, 1'600'000'000);
    const DiskStamps before = Raw(path);
    QVERIFY(SetFileTimesAbsolute(path, Value(1700, 3, 4, 5, 6, 7, 890), true, false, false));
    FileStamps read;
    QVERIFY(ReadFileStamps(path, read));
    // Local mean time, +0:53:28; Windows knows only today's +1:00.
    QCOMPARE(read.creation.ticks,
             Ticks(ZoneHistoryProblem().isEmpty() ? "1700-03-04T04:12:39.890Z" : "1700-03-04T04:06:07.890Z")
                 .ticks);
    QVERIFY(Same(Raw(path).write, before.write));
    QVERIFY(Same(Raw(path).access, before.access));

    // Shift of all three; creation moves with the others.
    QVERIFY(SetFileTimesAbsolute(path, Value(2023, 3, 25, 12), true, true, true));
    QVERIFY(ShiftFileTimes(path, 0, 0, 0, 1, 0, 0, 0, true, true, true));
    QVERIFY(ReadFileStamps(path, read));
    const quint64 expected = Ticks("2023-03-26T12:00:00+02:00").ticks;
    QCOMPARE(read.creation.ticks, expected);
    QCOMPARE(read.lastAccess.ticks, expected);
    QCOMPARE(read.lastWrite.ticks, expected);

    // The folder scan's reader sees the same creation time.
    FileStamps scanned;
    QVERIFY(ScannedStamps(folder, "crtime.txt", scanned));
    QCOMPARE(scanned.creation.ticks, expected);

    // A folder.
    QVERIFY(SetFileTimesAbsolute(sub, Value(2001, 1, 1), true, false, false));
    QVERIFY(ReadFileStamps(sub, read));
    QVERIFY(read.isDirectory);
    QCOMPARE(read.creation.ticks, Ticks("2001-01-01T00:00:00+01:00").ticks);
}

// ---- point by point: stamps without a file time, the shift rule, limits, permissions ----

// tmpfs keeps any time; a stamp outside 1601..9999 must not take the entry's other values with it.
void TestFileTime::badStampIsReadAlone_data()
{
    QTest::addColumn<bool>("badWrite"); // else the access time is the bad one
    QTest::addColumn<qint64>("badSeconds");

    QTest::newRow("last write 1500") << true << Year1500;
    QTest::newRow("last access 1500") << false << Year1500;
    QTest::newRow("last write 10500") << true << Year10500;
    // The nearest whole second that has no file time. Its nanoseconds are positive, so the stamp
    // still lies within the last second of 1600.
    QTest::newRow("last write one second before 1601") << true << -11'644'473'601LL;
}

void TestFileTime::badStampIsReadAlone()
{
    QFETCH(bool, badWrite);
    QFETCH(qint64, badSeconds);
    if (m_tmpfs.isEmpty())
        QSKIP(qPrintable(m_noTmpfs));
    if (badSeconds < -11'644'473'600LL && !Before1601Problem().isEmpty())
        QSKIP(qPrintable(Before1601Problem()));
    const QByteArray path = MakeFile(m_tmpfs, "bad.txt");
    // The size has to be set before the stamps, since resizing moves the last write time. It is
    // checked below to show that a bad stamp does not cost the entry its other values.
    QVERIFY(QFile::resize(PathText(path), 5000));
    const qint64 good = 1'600'000'000;
    SetRaw(path, badWrite ? good : badSeconds, badWrite ? badSeconds : good);

    // The raw reader works in seconds and nanoseconds and has no 1601 limit, so it must return the
    // bad stamp as it is. The FileStamps below can't express it and must clear its flag instead.
    RawStamps raw;
    QCOMPARE(ReadRawStamps(path, raw), StampError::None);
    QVERIFY(raw.lastWrite && raw.lastAccess);
    QCOMPARE(raw.lastWrite->seconds, badWrite ? badSeconds : good);
    QCOMPARE(raw.lastWrite->nanoseconds, AsKept({0, OddWriteNs}).nsec);
    QCOMPARE(raw.lastAccess->seconds, badWrite ? good : badSeconds);
    QCOMPARE(raw.lastAccess->nanoseconds, AsKept({0, OddAccessNs}).nsec);

    FileStamps read;
    QVERIFY(ReadFileStamps(path, read));
    QCOMPARE(read.size, 5000);
    QVERIFY(!read.isDirectory);
    // Exactly one of the two flags is set: the bad stamp is marked as absent, and the read as a
    // whole still succeeds.
    QCOMPARE(read.hasLastWrite, !badWrite);
    QCOMPARE(read.hasLastAccess, badWrite);
    const FILETIME goodTime = AsFileTime(badWrite ? Raw(path).access : Raw(path).write);
    QCOMPARE((badWrite ? read.lastAccess : read.lastWrite).ticks, goodTime.ticks);

    // The folder scan's reader gives the same.
    FileStamps scanned;
    QVERIFY(ScannedStamps(NativePath(m_tmpfs), "bad.txt", scanned));
    QCOMPARE(scanned.size, 5000);
    QCOMPARE(scanned.hasLastWrite, read.hasLastWrite);
    QCOMPARE(scanned.hasLastAccess, read.hasLastAccess);
}

// A tmpfs file with last write 1500-01-01 and a valid last access time.
void TestFileTime::writeBesideBadStamp_data()
{
    QTest::addColumn<QString>("fs");   // "tmpfs" or "ntfs" (ntfs-3g keeps times before 1601 as well)
    QTest::addColumn<QString>("call"); // "set", "shift" by one day, "none"
    QTest::addColumn<bool>("lastAccess");
    QTest::addColumn<bool>("lastWrite");
    QTest::addColumn<StampError>("error");

    QTest::newRow("repair the bad stamp") << "tmpfs"
                                          << "set" << false << true << StampError::None;
    QTest::newRow("set the good stamp alone") << "tmpfs"
                                              << "set" << true << false << StampError::None;
    QTest::newRow("set both") << "tmpfs"
                              << "set" << true << true << StampError::None;
    QTest::newRow("shift the good stamp alone") << "tmpfs"
                                                << "shift" << true << false << StampError::None;
    // A shift starts from the old stamp, so one without a file time can't be shifted. An absolute
    // date needs no old value and can repair it, as the first row shows.
    QTest::newRow("shift the bad stamp") << "tmpfs"
                                         << "shift" << false << true << StampError::SourceUnknown;
    QTest::newRow("shift both: nothing written") << "tmpfs"
                                                 << "shift" << true << true << StampError::SourceUnknown;
    QTest::newRow("none ticked") << "tmpfs"
                                 << "none" << false << false << StampError::None;
    QTest::newRow("ntfs: repair the bad stamp") << "ntfs"
                                                << "set" << false << true << StampError::None;
    QTest::newRow("ntfs: shift the good stamp alone") << "ntfs"
                                                      << "shift" << true << false << StampError::None;
    QTest::newRow("ntfs: shift both: nothing written")
        << "ntfs"
        << "shift" << true << true << StampError::SourceUnknown;
}

void TestFileTime::writeBesideBadStamp()
{
    QFETCH(QString, fs);
    QFETCH(QString, call);
    QFETCH(bool, lastAccess);
    QFETCH(bool, lastWrite);
    QFETCH(StampError, error);
    if (!Before1601Problem().isEmpty())
        QSKIP(qPrintable(Before1601Problem()));
    MountedImage image;
    QString folder = m_tmpfs, reason;
    if (fs == "tmpfs" && folder.isEmpty())
        QSKIP(qPrintable(m_noTmpfs));
    if (fs == "ntfs") {
        if (!image.Mount(fs, reason))
            QSKIP(qPrintable("no ntfs-3g image: " + reason));
        folder = image.Path();
    }
    const QByteArray path = MakeFile(folder, "repair.txt");
    SetRaw(path, 1'600'000'000, Year1500);
    const DiskStamps before = Raw(path);

    ChangeRequest request;
    // "none" runs as an absolute change with no stamp ticked. Value and shift are both filled in,
    // so the mode alone has to decide which of them is used.
    request.mode = call == "shift" ? ChangeRequest::Shift : ChangeRequest::Absolute;
    request.value = Value(2023, 12, 24, 18, 30);
    request.shift.days = 1;
    request.creation = false;
    request.lastAccess = lastAccess;
    request.lastWrite = lastWrite;
    ChangePlan plan;
    const StampError planned = PlanChange(path, request, plan);
    // A change is applied only if planning succeeded; otherwise the planning error is the outcome.
    // With both stamps ticked for a shift, the bad one must stop the good one from being written
    // too.
    QCOMPARE(planned == StampError::None ? ApplyChange(plan) : planned, error);

    // ntfs-3g keeps 100 ns.
    const auto Same = [&fs](const Stamp& a, const Stamp& b) {
        return fs == "ntfs" ? AsFileTime(a).ticks == AsFileTime(b).ticks : a == b;
    };
    const DiskStamps after = Raw(path);
    const bool written = error == StampError::None;
    if (written && lastWrite)
        QCOMPARE(AsFileTime(after.write).ticks, Ticks("2023-12-24T18:30:00+01:00").ticks);
    else
        QVERIFY(Same(after.write, before.write)); // to the nanosecond, 1500 as it was
    if (written && lastAccess && call == "shift") {
        // No clock change lies between the two days, so one day is 86,400 seconds, and the odd
        // nanoseconds must come through unchanged.
        QVERIFY(Same(after.access, Stamp{1'600'000'000 + 86'400, OddAccessNs})); // every digit kept
    } else if (written && lastAccess) {
        QCOMPARE(AsFileTime(after.access).ticks, Ticks("2023-12-24T18:30:00+01:00").ticks);
    } else {
        QVERIFY(Same(after.access, before.access));
    }
    if (!written || call == "none")
        QVERIFY(Same(after.change, before.change));

    // The wrappers agree.
    SetRaw(path, 1'600'000'000, Year1500);
    const bool wrapped = call == "shift"
                             ? ShiftFileTimes(path, 0, 0, 0, 1, 0, 0, 0, false, lastAccess, lastWrite)
                             : SetFileTimesAbsolute(path, request.value, false, lastAccess, lastWrite);
    QCOMPARE(wrapped, error == StampError::None);
}

// The rule behind the rows: years, months, weeks and days move the wall clock, while hours,
// minutes and seconds are elapsed time added after that. The limits apply to where the shift ends,
// not to dates passed on the way.
void TestFileTime::shiftRule_data()
{
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<QString>("start");
    QTest::addColumn<QList<int>>("amounts"); // years .. seconds
    QTest::addColumn<QString>("result");     // empty: refused

    const QByteArray berlin = "Europe/Berlin", york = "America/New_York";
    const QList<int> day{0, 0, 0, 1, 0, 0, 0}, week{0, 0, 1, 0, 0, 0, 0}, hour{0, 0, 0, 0, 1, 0, 0};
    const QList<int> backMonth{0, -1, 0, 0, 0, 0, 0}, yearBack365{-1, 0, 0, 365, 0, 0, 0};
    // Berlin 2023: clocks forward on 26 March at 02:00, back on 29 October at 03:00.
    QTest::newRow("Berlin: day across spring")
        << berlin << "2023-03-25T12:00:00+01:00" << day << "2023-03-26T12:00:00+02:00";
    QTest::newRow("Berlin: day across autumn")
        << berlin << "2023-10-28T12:00:00+02:00" << day << "2023-10-29T12:00:00+01:00";
    QTest::newRow("Berlin: week across spring")
        << berlin << "2023-03-20T12:00:00+01:00" << week << "2023-03-27T12:00:00+02:00";
    QTest::newRow("Berlin: week across autumn")
        << berlin << "2023-10-25T12:00:00+02:00" << week << "2023-11-01T12:00:00+01:00";
    // 01:30+01:00 is 00:30Z; one elapsed hour later is 01:30Z, when clocks already show 03:30.
    QTest::newRow("Berlin: hour across spring")
        << berlin << "2023-03-26T01:30:00+01:00" << hour << "2023-03-26T03:30:00+02:00";
    QTest::newRow("Berlin: hour across autumn")
        << berlin << "2023-10-29T02:30:00+02:00" << hour << "2023-10-29T02:30:00+01:00";
    QTest::newRow("Berlin: month back across spring")
        << berlin << "2023-04-15T12:00:00+02:00" << backMonth << "2023-03-15T12:00:00+01:00";
    // The wall clock would land on 02:30, which that night lacks. Read with the winter offset it
    // is 01:30Z, shown as 03:30 in summer time.
    QTest::newRow("Berlin: day into the spring gap")
        << berlin << "2023-03-25T02:30:00+01:00" << day << "2023-03-26T03:30:00+02:00";
    QTest::newRow("Berlin: day into the repeated hour, the first")
        << berlin << "2023-10-28T02:30:00+02:00" << day << "2023-10-29T02:30:00+02:00";
    QTest::newRow("Berlin: day and hour, hour exact after the day")
        << berlin << "2023-03-25T01:30:00+01:00" << QList<int>{0, 0, 0, 1, 1, 0, 0}
        << "2023-03-26T03:30:00+02:00";
    // 1600 lies on the way only; 1600-06-01 + 365 days is 1601-06-01.
    QTest::newRow("Berlin: through 1600 and back")
        << berlin << "1601-06-01T12:00:00Z" << yearBack365 << "1601-06-01T12:00:00Z";
    QTest::newRow("Berlin: through 1600 to 31 May")
        << berlin << "1601-06-01T12:00:00Z" << QList<int>{-1, 0, 0, 364, 0, 0, 0} << "1601-05-31T12:00:00Z";
    QTest::newRow("Berlin: ends before 1601")
        << berlin << "1601-06-01T12:00:00Z" << QList<int>{-1, 0, 0, 1, 0, 0, 0} << "";
    // An hour earlier is 1600-12-31T23:30Z, before tick 0. In Berlin's local mean time that is
    // 00:23:28 on 1 January 1601, so here it is the file time that sets the limit and not the
    // local year.
    QTest::newRow("Berlin: hour back before the first file time")
        << berlin << "1601-01-01T00:30:00Z" << QList<int>{0, 0, 0, 0, -1, 0, 0} << "";
    QTest::newRow("Berlin: through 10000 and back")
        << berlin << "9999-06-01T12:00:00+01:00" << QList<int>{1, -12, 0, 0, 0, 0, 0}
        << "9999-06-01T12:00:00+01:00";

    // New York 2023: clocks forward on 12 March at 02:00, back on 5 November at 02:00.
    QTest::newRow("New York: day across spring")
        << york << "2023-03-11T12:00:00-05:00" << day << "2023-03-12T12:00:00-04:00";
    QTest::newRow("New York: day across autumn")
        << york << "2023-11-04T12:00:00-04:00" << day << "2023-11-05T12:00:00-05:00";
    QTest::newRow("New York: week across spring")
        << york << "2023-03-08T12:00:00-05:00" << week << "2023-03-15T12:00:00-04:00";
    QTest::newRow("New York: week across autumn")
        << york << "2023-11-01T12:00:00-04:00" << week << "2023-11-08T12:00:00-05:00";
    QTest::newRow("New York: hour across spring")
        << york << "2023-03-12T01:30:00-05:00" << hour << "2023-03-12T03:30:00-04:00";
    QTest::newRow("New York: hour across autumn")
        << york << "2023-11-05T01:30:00-04:00" << hour << "2023-11-05T01:30:00-05:00";
    QTest::newRow("New York: month back across spring")
        << york << "2023-03-20T12:00:00-04:00" << backMonth << "2023-02-20T12:00:00-05:00";
    QTest::newRow("New York: day into the spring gap")
        << york << "2023-03-11T02:30:00-05:00" << day << "2023-03-12T03:30:00-04:00";
    QTest::newRow("New York: through 1600 and back")
        << york << "1601-06-01T12:00:00Z" << yearBack365 << "1601-06-01T12:00:00Z";
    // Local 00:30 on the first day of 1601 (UTC-4:56:02) an hour back is 1600 there, though it
    // has a file time.
    QTest::newRow("New York: hour back before the local 1601")
        << york << "1601-01-01T05:26:02Z" << QList<int>{0, 0, 0, 0, -1, 0, 0} << "";
}

// On tmpfs, which keeps every time from 1601 to 10000 to the nanosecond.
void TestFileTime::shiftRule()
{
    QFETCH(QByteArray, zone);
    QFETCH(QString, start);
    QFETCH(QList<int>, amounts);
    QFETCH(QString, result);
    if (m_tmpfs.isEmpty())
        QSKIP(qPrintable(m_noTmpfs));
    // The zone is switched before the first conversion. The rows' own texts carry offsets, so the
    // expected instants do not move with it.
    const ZoneScope scope(zone);
    if (!scope.problem().isEmpty())
        QSKIP(qPrintable(scope.problem()));
    const QByteArray path = MakeFile(m_tmpfs, "rule.txt");
    const QDateTime startTime = QDateTime::fromString(start, Qt::ISODateWithMs);
    QVERIFY(startTime.isValid());
    const qint64 ms = startTime.toMSecsSinceEpoch();
    // The stamp is written below as whole seconds with zero nanoseconds, so a row with a fraction
    // would silently lose it; this check stops such a row.
    QCOMPARE(ms % 1000, 0);
    QVERIFY(WriteDiskStamps(path, {1'000'000'000, 0}, {ms / 1000, 0}));
    const DiskStamps before = Raw(path);

    ShiftAmounts s{amounts[0], amounts[1], amounts[2], amounts[3], amounts[4], amounts[5], amounts[6]};
    // The same shift is made once on a number in memory and once on the file, and both must agree
    // with the row.
    FILETIME ft = AsFileTime(before.write);
    const StampError error = ShiftFileTime(ft, s);
    QCOMPARE(error, result.isEmpty() ? StampError::NoFileTime : StampError::None);
    const bool ok = ShiftFileTimes(path, s.years, s.months, s.weeks, s.days, s.hours, s.minutes, s.seconds,
                                   false, false, true);
    QCOMPARE(ok, !result.isEmpty());
    const DiskStamps after = Raw(path);
    if (ok) {
        QCOMPARE(AsFileTime(after.write).ticks, Ticks(result).ticks);
        QCOMPARE(ft.ticks, Ticks(result).ticks);
    } else {
        QVERIFY(Same(after.write, before.write));
        QVERIFY(Same(after.change, before.change));
    }
}

void TestFileTime::lowerLimitIsLocal_data()
{
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<double>("local");
    QTest::addColumn<QString>("utc"); // empty: refused

    QTest::newRow("UTC: last second of 1600") << QByteArray("UTC") << Value(1600, 12, 31, 23, 59, 59) << "";
    QTest::newRow("UTC: first second of 1601")
        << QByteArray("UTC") << Value(1601, 1, 1) << "1601-01-01T00:00:00Z";
    // This instant would have a file time, 1601-01-01T03:56:02Z, but the local year is 1600. A
    // local date before 1601 is refused in every zone.
    QTest::newRow("New York: 31.12.1600 23:00")
        << QByteArray("America/New_York") << Value(1600, 12, 31, 23) << "";
    QTest::newRow("New York: 01.01.1601 00:00")
        << QByteArray("America/New_York") << Value(1601, 1, 1) << "1601-01-01T04:56:02Z";
    // East of Greenwich the first local minutes of 1601 still lie in 1600 UTC.
    QTest::newRow("Berlin: 01.01.1601 00:30")
        << QByteArray("Europe/Berlin") << Value(1601, 1, 1, 0, 30) << "";
    // The result is tick 0, the smallest file time. It is a valid one and must not be mistaken for
    // a missing value.
    QTest::newRow("Berlin: 01.01.1601 00:53:28")
        << QByteArray("Europe/Berlin") << Value(1601, 1, 1, 0, 53, 28) << "1601-01-01T00:00:00Z";
}

void TestFileTime::lowerLimitIsLocal()
{
    QFETCH(QByteArray, zone);
    QFETCH(double, local);
    QFETCH(QString, utc);
    if (m_tmpfs.isEmpty())
        QSKIP(qPrintable(m_noTmpfs));
    const ZoneScope scope(zone);
    if (!scope.problem().isEmpty())
        QSKIP(qPrintable(scope.problem()));
    // Local mean time: 00:53:28 is 1601's first instant.
    if (QByteArray(QTest::currentDataTag()).endsWith("00:53:28") && !ZoneHistoryProblem().isEmpty())
        QSKIP(qPrintable(ZoneHistoryProblem()));
    FILETIME ft;
    QCOMPARE(LocalDateTimeToFileTime(local, ft), !utc.isEmpty());
    const QByteArray path = MakeFile(m_tmpfs, "limit.txt");
    SetRaw(path, 1'500'000'000, 1'600'000'000);
    const DiskStamps before = Raw(path);
    QCOMPARE(SetFileTimesAbsolute(path, local, false, true, true), !utc.isEmpty());
    const DiskStamps after = Raw(path);
    if (utc.isEmpty()) {
        QVERIFY(Same(after.write, before.write));
        QVERIFY(Same(after.change, before.change));
    } else {
        QCOMPARE(ft.ticks, Ticks(utc).ticks);
        QCOMPARE(AsFileTime(after.write).ticks, Ticks(utc).ticks);
    }
}

// With no stamp ticked an entry fails exactly where a ticked write fails for permission or a
// read-only file system, and nothing is written, not even the change time.
void TestFileTime::nothingTickedFailsLikeAWrite_data()
{
    QTest::addColumn<QString>("entry"); // "own", "foreign", "read-only file system", "immutable", "missing"
    QTest::addColumn<StampError>("error");

    QTest::newRow("own read-only file") << "own" << StampError::None;
    QTest::newRow("another user's writable file") << "foreign" << StampError::NoPermission;
    QTest::newRow("read-only file system") << "read-only file system" << StampError::ReadOnlyFileSystem;
    // Not even the owner may change the times of an immutable file.
    QTest::newRow("own immutable file") << "immutable" << StampError::NoPermission;
    QTest::newRow("missing") << "missing" << StampError::NotFound;
}

void TestFileTime::nothingTickedFailsLikeAWrite()
{
    QFETCH(QString, entry);
    QFETCH(StampError, error);
    // A missing entry gives the same error to any user, so without root or setpriv the child's
    // code is simply called in this process, with and without a ticked stamp.
    if (entry == "missing" && !OtherUserProblem().isEmpty()) {
        // Whose rights the run has does not matter for a missing entry.
        const QByteArray gone = NativePath(m_disk.path()) + "/entry.gone";
        QCOMPARE(StampError(RunChild(gone.constData(), true)), error);
        QCOMPARE(StampError(RunChild(gone.constData(), false)), error);
        return;
    }
    if (const QString problem = OtherUserProblem(); !problem.isEmpty())
        QSKIP(qPrintable(problem + " (and a tmpfs to mount)"));
    const QString setpriv = Tool("setpriv");
    MountedImage image;
    QString reason;
    if (!image.Mount("tmpfs", reason))
        QSKIP(qPrintable("no tmpfs could be mounted: " + reason));
    QVERIFY(SetPermissions(NativePath(image.Path()), 0755));
    QByteArray path = MakeFile(image.Path(), "entry");
    // All entries but the foreign one belong to user 65534 and are read-only, so where the owner
    // is refused, the cause is the file system or the immutable flag and not the mode.
    QVERIFY(ChangeOwner(path, entry == "foreign" ? 0 : 65534));
    QVERIFY(SetPermissions(path, entry == "foreign" ? 0666 : 0444));
    SetRaw(path, 1'500'000'000, 1'600'000'000);
    // The remount has to wait until file, owner, mode and stamps are in place, since none of them
    // could be set afterwards.
    if (entry == "read-only file system")
        QVERIFY2(image.Remount(true, &reason), qPrintable(reason));
    // Declared after the image and so run before the image is torn down, while the path still
    // exists. The flag is also removed when a check fails and returns early.
    const auto mutableAgain = qScopeGuard([&] {
        if (entry == "immutable")
            Run(Tool("chattr"), {"-i", PathText(path)});
    });
    if (entry == "immutable" && !Run(Tool("chattr"), {"+i", PathText(path)}, &reason))
        QSKIP(qPrintable("can't make the file immutable: " + reason));
    if (entry == "missing")
        path += ".gone";
    // Raw ends the program on a path it can't read, so a missing entry gets empty stamps that are
    // never compared.
    const DiskStamps before = entry == "missing" ? DiskStamps() : Raw(path);

    const auto run = [&](bool none) {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("KRONEL_TST_CHILD", "1");
        child.setProcessEnvironment(env);
        QStringList args{"--reuid=65534", "--regid=65534", "--clear-groups",
                         QCoreApplication::applicationFilePath(), PathText(path)};
        if (none)
            args << "none";
        child.start(setpriv, args);
        // A child that hangs or crashes gives -1, which is no possible exit code here and so can't
        // match an expected error.
        if (!child.waitForFinished(60'000) || child.exitStatus() != QProcess::NormalExit)
            return StampError(-1);
        return StampError(child.exitCode());
    };
    // The run without a ticked stamp must come first: for the user's own file the ticked run
    // succeeds and changes the last write, after which the comparison with the earlier stamps
    // would fail.
    QCOMPARE(run(true), error);
    if (entry != "missing") {
        const DiskStamps after = Raw(path);
        QVERIFY(Same(after.change, before.change));
        QVERIFY(Same(after.write, before.write));
        QVERIFY(Same(after.access, before.access));
    }
    // A ticked write meets the same.
    QCOMPARE(run(false), error);
}

// Child mode for the permission tests: one absolute change of the last write time (or of no stamp
// with "none") as the user it runs as; exits with the StampError.
static int RunChild(const char* path, bool none)
{
    ChangeRequest request;
    request.value = Value(2022, 2, 2, 12);
    request.creation = false;
    request.lastAccess = false;
    request.lastWrite = !none;
    ChangePlan plan;
    // The planning result is not looked at; the exit code comes from ApplyChange alone. The test
    // of a missing entry therefore expects NotFound from applying the plan.
    PlanChange(path, request, plan);
    return int(ApplyChange(plan));
}

int main(int argc, char** argv)
{
    // Child mode needs both the variable and one or two arguments, a path and perhaps "none". It
    // returns before any QTest code runs, so the exit code is purely the StampError.
    if (qEnvironmentVariableIsSet("KRONEL_TST_CHILD") && (argc == 2 || argc == 3))
        return RunChild(argv[1], argc == 3 && qstrcmp(argv[2], "none") == 0);
    QCoreApplication app(argc, argv);
    TestFileTime test;
    // qExec returns the number of failed tests, so the exit code is 0 just when nothing failed,
    // which is what ctest looks at.
    return QTest::qExec(&test, argc, argv);
}

#include "tst_filetime.moc"
