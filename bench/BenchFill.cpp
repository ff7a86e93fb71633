/*
 * Builds a folder of made-up files and measures how fast and how small the file list model is on
 * such a folder. The two commands share no state: benchMkfixture writes the files to disk, and
 * benchFill can then be pointed at them or at another folder. The fill is timed first, then each
 * column's sort, then the texts, with ls on the same folder as the yardstick. Memory is read once
 * before the first real fill and once after all texts were asked for.
 */
#include "bench/Bench.h"
#include "bench/BenchFiles.h"
#include "filelist/FileListModel.h"
#include "filetime/NativePath.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocale>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <random>
#include <vector>

int benchMkfixture(QStringList args)
{
    bool ok = false;
    // A wrong number of arguments leaves ok false, so it ends in the usage text like a bad number
    // does. Zero is accepted and makes an empty folder.
    const int n = args.size() == 2 ? args[1].toInt(&ok) : 0;
    if (!ok || n < 0) {
        std::fprintf(stderr, "usage: kronel-bench mkfixture DIR N\n");
        return 2;
    }
    const QString dir = args[0];
    if (!QDir().mkpath(dir)) {
        std::fprintf(stderr, "cannot create %s\n", qPrintable(dir));
        return 1;
    }

    static const char* const stems[] = {"Bericht",  "foto",    "Änderung", "übersicht",  "Daten",  "notiz",
                                        "IMG",      "Straße",  "größe",    "Rechnung",   "log",    "Projekt",
                                        "ÖL-preis", "zeugnis", "Mädchen",  "ABRECHNUNG", "readme", "Äpfel"};
    static const char* const extensions[] = {"txt", "pdf",  "jpg", "PNG", "docx", "xlsx", "md",
                                             "cpp", "h",    "gz",  "zip", "mp3",  "csv",  "json",
                                             "xml", "html", "odt", "log", "dat",  ""};
    // The fixed seed gives the same names, sizes and stamps on every run with the same N. Each
    // pick uses up one draw, so adding, removing or reordering picks changes everything that
    // follows.
    std::mt19937_64 random(42);
    // A remainder, so the result lies in 0 to count - 1 and count must not be 0.
    auto pick = [&](quint64 count) { return random() % count; };
    // Stamps between 2000 and 2024, with fractions of a second.
    auto stamp = [&]() {
        BenchStamp t;
        t.sec = 946'684'800 + qint64(pick(788'918'400));
        t.nsec = long(pick(1'000'000'000));
        return t;
    };

    const QByteArray base = Kronel::NativePath(QDir(dir).absolutePath()) + '/';
    for (int i = 0; i < n; ++i) {
        QString name = QString::fromUtf8(stems[pick(std::size(stems))]);
        if (pick(3) == 0)
            name = name.toUpper();
        // The number is padded to a random width of 1 to 6, so 42 may become _42 or _00042. It is
        // never cut, and as its value differs for each file, no two names collide.
        name += QStringLiteral("_%1").arg(i, int(1 + pick(6)), 10, QLatin1Char('0'));
        if (pick(4) == 0)
            name += QStringLiteral(" Kopie");
        const char* ext = extensions[pick(std::size(extensions))];
        if (*ext)
            name += u'.' + QString::fromLatin1(ext);

        const QByteArray path = base + Kronel::NativePath(name);
        // Sparse sizes from empty to a few hundred megabytes, most of them small.
        static const qint64 scales[] = {0, 1, 1024, 1024 * 1024, 300 * 1024 * 1024};
        const qint64 scale = scales[pick(std::size(scales))];
        // A scale of 1024 gives 128 to 1151 bytes: a pick of 0 to 1023 plus an eighth of the
        // scale. Scales 0 and 1 both give empty files, and 0 must skip the pick, which would
        // divide by it.
        const qint64 size = scale ? qint64(pick(quint64(scale))) + (scale > 1 ? scale / 8 : 0) : 0;
        // Drawn in a statement of its own, because the order in which call arguments are evaluated
        // is not fixed: with both draws in the call, access and write could swap between
        // compilers.
        const BenchStamp access = stamp();
        if (!MakeBenchFile(path, size, access, stamp()))
            return 1;
    }
    // One folder per 200 files, so none below 200.
    for (int i = 0; i < n / 200; ++i) {
        const QString name =
            QStringLiteral("%1 %2").arg(QString::fromUtf8(i % 2 ? "Ordner" : "Übungen")).arg(i);
        const QByteArray path = base + Kronel::NativePath(name);
        const BenchStamp access = stamp();
        MakeBenchFolder(path, access, stamp());
    }
    std::printf("created %d files and %d folders in %s\n", n, n / 200, base.constData());
    return 0;
}

int benchFill(QStringList args)
{
    if (args.size() != 1) {
        std::fprintf(stderr, "usage: kronel-bench fill DIR\n");
        return 2;
    }
    // Set before the model exists, so that whatever uses the default locale does not depend on the
    // machine's settings.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const QString dir = QDir(args[0]).absolutePath();
    const QByteArray folder = Kronel::NativePath(dir) + '/';
    constexpr int Runs = 5;

    Kronel::FileListModel model;
    {
        // Loads the mime database, the collator and the zone rules, which every fill shares,
        // so that they do not count as memory per row.
        QTemporaryDir empty;
        // The temporary QFile closes at the end of the statement and leaves an empty file, which
        // gives the model a row for the index(0, 3) below.
        QFile(empty.filePath(QStringLiteral("a.txt"))).open(QIODevice::WriteOnly);
        model.populate(Kronel::NativePath(empty.path()) + '/', QStringLiteral("*"), true);
        for (int c = 0; c < Kronel::FileListModel::ColumnCount; ++c)
            model.sortRows(c, true);
        model.data(model.index(0, 3));
    }
    const qint64 rssBefore = statusKb("VmRSS:");

    QElapsedTimer t;
    timeLs(dir); // both read the folder from a warm cache
    std::vector<double> fills;
    // One round more than Runs: round 0 is printed on its own as the first fill and stays out of
    // the median.
    for (int i = 0; i <= Runs; ++i) {
        t.start();
        model.populate(folder, QStringLiteral("*"), true);
        model.sortRows(Kronel::FileListModel::ColName, true);
        if (i > 0)
            fills.push_back(msSince(t));
        else
            std::printf("fill_first_ms %.1f\n", msSince(t));
    }
    // The same fill without the sort, so that fill_ms can be split into its two parts.
    std::vector<double> populates;
    for (int i = 0; i < Runs; ++i) {
        t.start();
        model.populate(folder, QStringLiteral("*"), true);
        populates.push_back(msSince(t));
    }
    std::printf("populate_only_ms %.1f\n", medianOf(populates));
    // Puts the rows back in name order, which the populate rounds above did not do, before the
    // column sorts start.
    model.sortRows(Kronel::FileListModel::ColName, true);
    const int rows = model.rowCount();
    std::printf("rows %d\n", rows);
    std::printf("fill_ms %.1f\n", medianOf(fills));

    for (int c = 0; c < Kronel::FileListModel::ColumnCount; ++c) {
        // The first sort by a column builds its keys; after that it only reorders.
        t.start();
        model.sortRows(c, true);
        std::printf("sort_first_ms %d %.1f\n", c, msSince(t));
        std::vector<double> sorts;
        for (int i = 0; i < Runs; ++i) {
            t.start();
            // The flag runs false, true, false, true, false after the true above, so each timed
            // call asks for the reverse of the order before it.
            model.sortRows(c, i % 2 == 1);
            sorts.push_back(msSince(t));
        }
        std::printf("sort_ms %d %.1f\n", c, medianOf(sorts));
    }

    // Every text as a view would ask for it, to show formatting on demand costs no memory.
    t.start();
    qint64 chars = 0;
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < Kronel::FileListModel::ColumnCount; ++c)
            chars += model.data(model.index(r, c)).toString().size();
    }
    std::printf("all_texts_ms %.1f\n", msSince(t));

    // Read before the ls runs below, but after the texts, so that anything the model kept from
    // formatting them counts towards bytes_per_row.
    const qint64 rssAfter = statusKb("VmRSS:");
    std::vector<double> lists;
    for (int i = 0; i < Runs; ++i)
        lists.push_back(timeLs(dir));
    const double ls = medianOf(lists);
    std::printf("ls_ms %.1f\n", ls);
    std::printf("fill_vs_ls %.2f\n", medianOf(fills) / ls);
    std::printf("peak_rss_kb %lld\n", statusKb("VmHWM:"));
    // No rows would mean a division by zero. The status values are in kB: 20,000 kB more over
    // 100,000 rows prints 205.
    if (rows > 0)
        std::printf("bytes_per_row %.0f\n", double(rssAfter - rssBefore) * 1024.0 / rows);
    // Sizes are not negative, so this returns 0; it also gives the sum a use.
    return chars >= 0 ? 0 : 1;
}
