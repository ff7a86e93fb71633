// take-photo DIR [N]: makes N (2000) small JPEGs with a recording date in the empty or missing DIR,
// then sets their last write time from it through the change run, and with jhead -ft over the same
// files (bench/photo/setup.sh installs jhead). Then the same for N/4 movies in DIR/video, which carry
// Apple's creation-date key behind their media data.
#include "bench/Bench.h"
#include "filetime/ChangeRun.h"
#include "tests/filetime/PhotoFixture.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <cstdio>
#include <exiv2/exiv2.hpp>

namespace {

// One run of the recording-date source over the files, in milliseconds; -1 when an entry failed.
double takeMs(const QList<QByteArray>& paths)
{
    Kronel::ChangeRequest request;
    request.mode = Kronel::ChangeRequest::Take;
    request.source = Kronel::TakeSource::RecordingDate;
    request.creation = false;
    request.lastAccess = false;
    request.lastWrite = true;
    QElapsedTimer t;
    t.start();
    const Kronel::ChangeOutcome outcome = Kronel::RunChange(paths, request);
    return outcome.failed > 0 ? -1 : t.nsecsElapsed() / 1e6;
}

// One `jhead -ft` over the same files, in one process as one would call it; 0 when it can't run.
double jheadMs(const QString& jhead, const QList<QByteArray>& paths)
{
    QStringList args{QStringLiteral("-q"), QStringLiteral("-ft")};
    for (const QByteArray& p : paths)
        args.append(QFile::decodeName(p));
    QProcess p;
    p.setStandardOutputFile(QProcess::nullDevice());
    p.setStandardErrorFile(QProcess::nullDevice());
    QElapsedTimer t;
    t.start();
    p.start(jhead, args);
    if (!p.waitForFinished(600'000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return 0;
    return t.nsecsElapsed() / 1e6;
}

} // namespace

int benchTakePhoto(QStringList args)
{
    bool ok = true;
    const int n = args.size() == 2 ? args[1].toInt(&ok) : 2000;
    if (args.isEmpty() || args.size() > 2 || !ok || n <= 0) {
        std::fprintf(stderr, "usage: kronel-bench take-photo DIR [N]\n");
        return 2;
    }
    const QString dir = QDir(args[0]).absolutePath();
    const QString videoDir = dir + QStringLiteral("/video");
    if (!QDir().mkpath(videoDir)) {
        std::fprintf(stderr, "cannot create %s\n", qPrintable(videoDir));
        return 1;
    }
    QList<QByteArray> paths;
    QList<QByteArray> videos;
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
    for (int i = 0; i < std::max(1, n / 4); ++i) {
        const QString name = videoDir + QStringLiteral("/clip%1.mov").arg(i, 5, 10, QChar(u'0'));
        if (!QFile::exists(name)) {
            MovieFixture movie;
            movie.brand = "qt";
            movie.mediaFirst = true;
            movie.headerTime = 3'771'322'212ULL + quint64(i) * 60;
            movie.appleDate = QByteArray("2023-07-04T15:30:12+0200");
            QFile f(name);
            if (!f.open(QIODevice::WriteOnly) || f.write(MovieBytes(movie)) < 0) {
                std::fprintf(stderr, "cannot write %s\n", qPrintable(name));
                return 1;
            }
        }
        videos.append(QFile::encodeName(name));
    }
    std::printf("fixture_ms %.1f\n", t.nsecsElapsed() / 1e6);

    // Rounds of both in turn, the best of each: a busy machine slows both alike.
    const QString jhead = QStandardPaths::findExecutable(QStringLiteral("jhead"));
    double best = 0, bestJhead = 0, video = 0;
    for (int round = 0; round < 5; ++round) {
        const double ms = takeMs(paths);
        const double jheadRound = jhead.isEmpty() ? 0 : jheadMs(jhead, paths);
        const double videoRound = takeMs(videos);
        if (ms < 0 || videoRound < 0) {
            best = video = -1;
            break;
        }
        best = round == 0 ? ms : std::min(best, ms);
        bestJhead = round == 0 ? jheadRound : std::min(bestJhead, jheadRound);
        video = round == 0 ? videoRound : std::min(video, videoRound);
    }
    const double jheadBest = bestJhead;
    std::printf("files %lld\n", qlonglong(paths.size()));
    std::printf("failed %d\n", best < 0 || video < 0 ? 1 : 0);
    std::printf("take_photo_ms %.1f\n", best);
    std::printf("per_file_us %.1f\n", best * 1000 / paths.size());
    if (jheadBest > 0) {
        std::printf("jhead_ft_ms %.1f\n", jheadBest);
        std::printf("take_photo/jhead_ft %.2f\n", best / jheadBest);
    } else {
        std::printf("jhead_ft_ms - (no jhead: bench/photo/setup.sh installs it)\n");
    }
    std::printf("videos %lld\n", qlonglong(videos.size()));
    std::printf("take_video_ms %.1f\n", video);
    std::printf("video_per_file_us %.1f\n", video * 1000 / videos.size());
    return best >= 0 && video >= 0 ? 0 : 1;
}
