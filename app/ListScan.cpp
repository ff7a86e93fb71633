#include "ListScan.h"

#include <QEventLoop>
#include <QThread>

struct TListScan::Job
{
    QByteArray folder;
    QString mask;
    bool showFolders = true;
    std::atomic_bool cancelled{false};
    std::atomic_bool done{false};
    Kronel::FileListRows rows;
};

Kronel::FileListRows TListScanner::scan(const QByteArray& folder, const QString& mask, bool showFolders,
                                        const std::atomic_bool& cancelled) const
{
    return Kronel::ScanFileList(folder, mask, showFolders,
                                [&cancelled] { return !cancelled.load(std::memory_order_relaxed); });
}

TListScan::TListScan(std::shared_ptr<const TListScanner> scanner)
    : m_scanner(scanner ? std::move(scanner) : std::make_shared<const TListScanner>())
{
}

TListScan::~TListScan()
{
    cancel();
}

std::optional<Kronel::FileListRows> TListScan::run(const QByteArray& folder, const QString& mask,
                                                   bool showFolders)
{
    cancel();
    auto job = std::make_shared<Job>();
    job->folder = folder;
    job->mask = mask;
    job->showFolders = showFolders;

    // The job is shared with the thread: a dropped scan runs on to its next entry and is then
    // forgotten, without anybody waiting for it.
    QThread* worker = QThread::create([job, scanner = m_scanner] {
        job->rows = scanner->scan(job->folder, job->mask, job->showFolders, job->cancelled);
        job->done.store(true, std::memory_order_release);
    });
    QEventLoop wait;
    QObject::connect(worker, &QThread::finished, &wait, &QEventLoop::quit);
    QObject::connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    m_job = job;
    m_wait = &wait;
    worker->start();
    wait.exec();
    if (m_job == job) {
        m_job.reset();
        m_wait = nullptr;
    }

    if (job->cancelled.load() || !job->done.load(std::memory_order_acquire)) {
        job->cancelled.store(true); // the application quit meanwhile
        return std::nullopt;
    }
    return std::move(job->rows);
}

void TListScan::cancel()
{
    if (m_job)
        m_job->cancelled.store(true);
    if (m_wait)
        m_wait->quit();
    m_job.reset();
    m_wait = nullptr;
}

bool TListScan::isRunning(const QByteArray& folder, const QString& mask, bool showFolders) const
{
    return m_job && !m_job->cancelled.load() && m_job->folder == folder &&
           Kronel::MakeSearchPattern(m_job->mask) == Kronel::MakeSearchPattern(mask) &&
           m_job->showFolders == showFolders;
}
