#include "ListScan.h"

#include <QThread>
#include <utility>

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

TListScan::TListScan(std::shared_ptr<const TListScanner> scanner, QObject* parent)
    : QObject(parent), m_scanner(scanner ? std::move(scanner) : std::make_shared<const TListScanner>())
{
}

TListScan::~TListScan()
{
    cancel();
}

void TListScan::start(const QByteArray& folder, const QString& mask, bool showFolders)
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
    // The thread ends on its own: the report comes queued to this object's thread.
    connect(worker, &QThread::finished, this, [this, job] { report(job); });
    connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    m_job = job;
    worker->start();
}

void TListScan::report(const std::shared_ptr<Job>& job)
{
    if (m_job != job || job->cancelled.load() || !job->done.load(std::memory_order_acquire))
        return;
    m_job.reset();
    m_rows = std::move(job->rows);
    emit finished();
}

void TListScan::cancel()
{
    if (m_job)
        m_job->cancelled.store(true);
    m_job.reset();
}

bool TListScan::isRunning(const QByteArray& folder, const QString& mask, bool showFolders) const
{
    return m_job && !m_job->cancelled.load() && m_job->folder == folder &&
           Kronel::MakeSearchPattern(m_job->mask) == Kronel::MakeSearchPattern(mask) &&
           m_job->showFolders == showFolders;
}

Kronel::FileListRows TListScan::takeRows()
{
    return std::exchange(m_rows, {});
}
