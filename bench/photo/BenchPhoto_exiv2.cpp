// take-photo DIR [N]: makes N (2000) small JPEGs with a recording date in the empty or missing DIR,
// then sets their last write time from it through the change run.
#include "bench/Bench.h"
#include "filetime/ChangeRun.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <cstdio>
#include <exiv2/exiv2.hpp>

int benchTakePhoto(QStringList args)
{
    bool ok = true;
    const int n = args.size() == 2 ? args[1].toInt(&ok) : 2000;
    if (args.isEmpty() || args.size() > 2 || !ok || n <= 0) {
        std::fprintf(stderr, "usage: kronel-bench take-photo DIR [N]\n");
        return 2;
    }
    const QString dir = QDir(args[0]).absolutePath();
    if (!QDir().mkpath(dir)) {
        std::fprintf(stderr, "cannot create %s\n", qPrintable(dir));
        return 1;
    }
    QList<QByteArray> paths;
    QElapsedTimer t;
    t.start();
    try {
        for (int i = 0; i < n; ++i) {
            const QByteArray path =
                QFile::encodeName(dir + QStringLiteral("/foto%1.jpg").arg(i, 5, 10, QChar(u'0')));
            if (!QFile::exists(QFile::decodeName(path))) {
                // exiv2's blank JPEG: a few hundred bytes, like a thumbnail.
                auto image = Exiv2::ImageFactory::create(Exiv2::ImageType::jpeg, path.toStdString());
                char date[20];
                std::snprintf(date, sizeof date, "20%02d:%02d:%02d %02d:%02d:%02d", i % 24, i % 12 + 1,
                              i % 28 + 1, i % 24, i % 60, (i * 7) % 60);
                image->exifData()["Exif.Photo.DateTimeOriginal"] = std::string(date);
                image->exifData()["Exif.Image.Make"] = std::string("Kronel");
                image->writeMetadata();
            }
            paths.append(path);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "fixture: %s\n", e.what());
        return 1;
    }
    std::printf("fixture_ms %.1f\n", t.nsecsElapsed() / 1e6);

    Kronel::ChangeRequest request;
    request.mode = Kronel::ChangeRequest::Take;
    request.source = Kronel::TakeSource::RecordingDate;
    request.creation = false;
    request.lastAccess = false;
    request.lastWrite = true;
    double best = 0;
    int failed = 0;
    for (int round = 0; round < 3; ++round) {
        t.restart();
        const Kronel::ChangeOutcome outcome = Kronel::RunChange(paths, request);
        const double ms = t.nsecsElapsed() / 1e6;
        best = round == 0 ? ms : std::min(best, ms);
        failed = std::max(failed, outcome.failed);
    }
    std::printf("files %lld\n", qlonglong(paths.size()));
    std::printf("failed %d\n", failed);
    std::printf("take_photo_ms %.1f\n", best);
    std::printf("per_file_us %.1f\n", best * 1000 / paths.size());
    return failed == 0 ? 0 : 1;
}
