// Stamps as text (German form, ISO 8601 with the offset, nanoseconds since 1970) and shift amounts
// of any size fitted to the engine's. ctest runs this in Europe/Berlin.

#include "../TestFiles.h"
#include "filetime/StampText.h"
#include "filetime/TimestampWriter.h"

#include <QTest>

using namespace Kronel;

// Checks the stamp formatters and the shift fitting against tables of exact expected values. Qt
// Test pairs each slot with the one of the same name ending in _data, which fills the table, and
// runs the test once per row. QFETCH finds a column by its name, so the names and types in both
// slots must agree. The expected local times hold for Berlin's zone rules alone, so the process
// has to run in that zone.
Q_DECLARE_METATYPE(Kronel::WideShiftAmounts)

class TestStampText : public QObject
{
    Q_OBJECT

  private slots:
    void forms_data()
    {
        // An empty text or iso means that the formatter must append nothing. The ns column is text
        // because some rows exceed a 64-bit integer.
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<int>("nanoseconds");
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArray>("iso");
        QTest::addColumn<QByteArray>("ns");

        QTest::newRow("winter") << qint64(1703439000) << 0 << QByteArray("24.12.2023 18:30:00")
                                << QByteArray("2023-12-24T18:30:00+01:00")
                                << QByteArray("1703439000000000000");
        // The fraction appears only when it isn't zero, and then with all nine digits: 5 becomes
        // 000000005, after a comma in the German form and a point in ISO.
        QTest::newRow("nanoseconds") << qint64(1703439000) << 5 << QByteArray("24.12.2023 18:30:00,000000005")
                                     << QByteArray("2023-12-24T18:30:00.000000005+01:00")
                                     << QByteArray("1703439000000000005");
        // The last second before the spring change and the first after it.
        QTest::newRow("before summer time")
            << qint64(1711846799) << 0 << QByteArray("31.03.2024 01:59:59")
            << QByteArray("2024-03-31T01:59:59+01:00") << QByteArray("1711846799000000000");
        QTest::newRow("summer time") << qint64(1711846800) << 0 << QByteArray("31.03.2024 03:00:00")
                                     << QByteArray("2024-03-31T03:00:00+02:00")
                                     << QByteArray("1711846800000000000");
        // Berlin's mean time ended in the middle of an hour, at an offset with seconds.
        QTest::newRow("mean time") << qint64(-2422054409) << 0 << QByteArray("31.03.1893 23:59:59")
                                   << QByteArray("1893-03-31T23:59:59+00:53:28")
                                   << QByteArray("-2422054409000000000");
        // The offset grows from 53:28 to a full hour, 392 seconds more, so one second after
        // 23:59:59 the clock shows 00:06:32.
        QTest::newRow("after mean time")
            << qint64(-2422054408) << 0 << QByteArray("01.04.1893 00:06:32")
            << QByteArray("1893-04-01T00:06:32+01:00") << QByteArray("-2422054408000000000");
        // Before 1970 the nanoseconds count forward from the earlier second.
        QTest::newRow("before 1970") << qint64(-3601) << 250'000'000
                                     << QByteArray("31.12.1969 23:59:59,250000000")
                                     << QByteArray("1969-12-31T23:59:59.250000000+01:00")
                                     << QByteArray("-3600750000000");
        // -1 second plus 999,999,999 ns is -1 ns in total: the sum has to borrow across the sign,
        // not just join the digits.
        QTest::newRow("just before 1970")
            << qint64(-1) << 999'999'999 << QByteArray("01.01.1970 00:59:59,999999999")
            << QByteArray("1970-01-01T00:59:59.999999999+01:00") << QByteArray("-1");
        // Beyond what 64 bits of nanoseconds hold (2262).
        QTest::newRow("year 9999") << qint64(253402297199) << 0 << QByteArray("31.12.9999 23:59:59")
                                   << QByteArray("9999-12-31T23:59:59+01:00")
                                   << QByteArray("253402297199000000000");
        // tmpfs keeps any 64-bit second; no calendar reaches the ends of that range.
        QTest::newRow("first 64-bit second") << std::numeric_limits<qint64>::min() << 0 << QByteArray()
                                             << QByteArray() << QByteArray("-9223372036854775808000000000");
        QTest::newRow("last 64-bit second")
            << std::numeric_limits<qint64>::max() << 999'999'999 << QByteArray() << QByteArray()
            << QByteArray("9223372036854775807999999999");
    }

    // With and without the offset cache, also when the cache has seen the neighbouring hours.
    void forms()
    {
        QFETCH(qint64, seconds);
        QFETCH(int, nanoseconds);
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, iso);
        QFETCH(QByteArray, ns);
        // 1900-01-01 UTC.
        if (IsWindows() && seconds < -2208988800 && !text.isEmpty())
            QSKIP("Windows' zone rules have no history before 1900: there 1893 follows today's rules, "
                  "with summer time and without local mean time");
        const StampTime stamp{seconds, nanoseconds};
        OffsetCache cache;
        // The last step leaves the cache on the second after the stamp. For "before summer time"
        // that is already +02:00, so an offset reused without checking its range would fail there.
        for (const qint64 step : std::initializer_list<qint64>{-3600, 3600, -1, 1}) {
            qint64 warm = 0;
            // At the ends of the 64-bit range some neighbours don't exist: from the minimum, only
            // the positive steps are taken.
            if (qAddOverflow(seconds, step, &warm))
                continue;
            QByteArray ignored;
            AppendStampIso(ignored, StampTime{warm, 0}, &cache);
        }
        for (OffsetCache* c : {static_cast<OffsetCache*>(nullptr), &cache}) {
            QByteArray t, i;
            AppendStampText(t, stamp, c);
            AppendStampIso(i, stamp, c);
            QCOMPARE(t, text);
            QCOMPARE(i, iso);
        }
        QByteArray n;
        AppendStampNanoseconds(n, stamp);
        QCOMPARE(n, ns);
        QCOMPARE(StampLocalText(stamp), QString::fromLatin1(text));
    }

    void fitShift_data()
    {
        QTest::addColumn<WideShiftAmounts>("wide");
        QTest::addColumn<bool>("fits");
        QTest::addColumn<QList<int>>("amounts"); // years .. seconds

        QTest::newRow("as given") << WideShiftAmounts{1, -2, 3, -4, 5, -6, 7} << true
                                  << QList<int>{1, -2, 3, -4, 5, -6, 7};
        // Weeks are folded in as 7 days each: 2,500,000,000 - 700,000,000 = 1,800,000,000, which
        // fits an int although the given days don't.
        QTest::newRow("weeks into days") << WideShiftAmounts{0, 0, -100'000'000, 2'500'000'000, 0, 0, 0}
                                         << true << QList<int>{0, 0, 0, 1'800'000'000, 0, 0, 0};
        QTest::newRow("seconds into hours") << WideShiftAmounts{0, 0, 0, 0, 0, 0, 3'000'000'001} << true
                                            << QList<int>{0, 0, 0, 0, 833'333, 20, 1};
        // The hour is added before splitting: 3,600 - 3,000,000,001 = -2,999,996,401 seconds, or
        // -833,332 hours, -20 minutes and -1 second, all with the same sign.
        QTest::newRow("negative seconds") << WideShiftAmounts{0, 0, 0, 0, 1, 0, -3'000'000'001} << true
                                          << QList<int>{0, 0, 0, 0, -833'332, -20, -1};
        QTest::newRow("years beyond an int")
            << WideShiftAmounts{3'000'000'000, 0, 0, 0, 0, 0, 0} << false << QList<int>{};
        // Days aren't carried up into weeks, though 428,571,428 weeks and 4 days would fit.
        QTest::newRow("days beyond an int")
            << WideShiftAmounts{0, 0, 0, 3'000'000'000, 0, 0, 0} << false << QList<int>{};
        QTest::newRow("hours beyond an int even so")
            << WideShiftAmounts{0, 0, 0, 0, 3'000'000'000, 0, 0} << false << QList<int>{};
        QTest::newRow("beyond any sum")
            << WideShiftAmounts{0, 0, 0, 0, 0, 0, -9'000'000'000'000'000'000} << false << QList<int>{};
    }

    void fitShift()
    {
        QFETCH(WideShiftAmounts, wide);
        QFETCH(bool, fits);
        QFETCH(QList<int>, amounts);
        ShiftAmounts s;
        QCOMPARE(FitShiftAmounts(wide, s), fits);
        // After a refusal the amounts are left unchecked, so callers can't rely on them.
        if (!fits)
            return;
        // The extra parentheses keep the macro from splitting the list at its commas.
        QCOMPARE((QList<int>{s.years, s.months, s.weeks, s.days, s.hours, s.minutes, s.seconds}), amounts);
    }
};

QTEST_GUILESS_MAIN(TestStampText)
#include "tst_stamptext.moc"
