#include "ListScan.h"

#include "filelist/EntryStamps.h"

#include <QThread>
#include <algorithm>
#include <atomic>
#include <limits>
#include <mutex>
#include <thread>
#include <utility>

namespace {

// After the rows in view, the stamps come in batches of this many: each batch repaints the list once.
constexpr size_t StampBatch = 2048;
// From this many entries on, two threads read the stamps.
constexpr size_t SharedReadingFrom = 20'000;

} // namespace

struct TListScan::Job
{
    QByteArray folder;
    QString mask;
    bool showFolders = true;
    bool withStamps = true;
    std::atomic_bool cancelled{false};
    std::atomic_bool done{false};
    Kronel::FileListRows rows;

    // The reading of the stamps. The worker reports under the lock only while not cancelled, so
    // that nothing reaches the scan object once cancel() has returned.
    bool readingStamps = false;
    Kronel::PendingStamps pending;
    size_t firstBatch = 1;
    std::mutex lock;
    std::vector<quint32> preferred;
    std::vector<Kronel::ReadStamps> read;
    bool posted = false;
    int readers = 0; // still reading; none left once every stamp is read

    // Not cancelled, and reading the same entries of the same folder.
    bool lists(const QByteArray& otherFolder, const QString& otherMask, bool otherShowFolders) const;
};

Kronel::FileListRows TListScanner::scan(const QByteArray& folder, const QString& mask, bool showFolders,
                                        bool withStamps, const std::atomic_bool& cancelled) const
{
    // The callback answers "go on?", hence the negation. Relaxed order is enough because the flag
    // only stops the work and hands over no data.
    return Kronel::ScanFileList(
        folder, mask, showFolders, [&cancelled] { return !cancelled.load(std::memory_order_relaxed); },
        withStamps);
}

// Appends one result per entry, whatever the read returned. After a cancel, out holds only the
// entries reached so far.
void TListScanner::readStamps(const Kronel::PendingStamps& pending, const std::vector<size_t>& which,
                              std::vector<Kronel::ReadStamps>& out, const std::atomic_bool& cancelled) const
{
    Kronel::EntryStamps reader(pending.folder);
    for (size_t i : which) {
        if (cancelled.load(std::memory_order_relaxed))
            return;
        const Kronel::PendingStamps::Entry& entry = pending.entries[i];
        Kronel::ReadStamps r;
        r.row = entry.row;
        r.read = reader.read(pending.name(entry), r.stamps);
        out.push_back(r);
    }
}

TListScan::TListScan(std::shared_ptr<const TListScanner> scanner, QObject* parent)
    : QObject(parent), m_scanner(scanner ? std::move(scanner) : std::make_shared<const TListScanner>())
{
}

TListScan::~TListScan()
{
    // Once this returns, no worker will use the object again, though one may still be running.
    cancel();
}

void TListScan::start(const QByteArray& folder, const QString& mask, bool showFolders, bool withStamps)
{
    cancel();
    // Otherwise a later readStamps() could take over the folder of the previous listing.
    m_listed.reset();
    auto job = std::make_shared<Job>();
    job->folder = folder;
    job->mask = mask;
    job->showFolders = showFolders;
    job->withStamps = withStamps;

    // The job is shared with the thread: a dropped scan runs on to its next entry and is then
    // forgotten, without anybody waiting for it.
    QThread* worker = QThread::create([job, scanner = m_scanner] {
        // Uses only the job and the scanner, never the scan object, which may be gone by then.
        job->rows = scanner->scan(job->folder, job->mask, job->showFolders, job->withStamps, job->cancelled);
        job->done.store(true, std::memory_order_release);
    });
    // The thread ends on its own: the report comes queued to this object's thread.
    connect(worker, &QThread::finished, this, [this, job] { report(job); });
    // The receiver is the thread object itself, so it is freed even if the scan object no longer
    // exists.
    connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    m_job = job;
    worker->start();
}

void TListScan::report(const std::shared_ptr<Job>& job)
{
    // The acquire pairs with the worker's release, so the rows are complete when they are moved
    // out.
    if (m_job != job || job->cancelled.load() || !job->done.load(std::memory_order_acquire))
        return;
    m_job.reset();
    m_listed = job;
    m_rows = std::move(job->rows);
    emit finished();
}

void TListScan::readStamps(Kronel::PendingStamps pending, size_t firstBatch)
{
    const std::shared_ptr<Job> listed = std::exchange(m_listed, {});
    cancel();
    auto job = std::make_shared<Job>();
    // The same listing goes on: a fill asked for the same waits for it.
    if (listed) {
        job->folder = listed->folder;
        job->mask = listed->mask;
        job->showFolders = listed->showFolders;
    }
    job->readingStamps = true;
    job->pending = std::move(pending);
    job->firstBatch = std::max<size_t>(firstBatch, 1);
    m_stamps.clear();
    m_stampsDone = false;

    QThread* worker = QThread::create([job, scanner = m_scanner, self = this] {
        const std::vector<Kronel::PendingStamps::Entry>& entries = job->pending.entries;
        constexpr size_t None = std::numeric_limits<size_t>::max();
        std::vector<size_t> at; // source row -> position in entries
        for (size_t i = 0; i < entries.size(); ++i) {
            if (entries[i].row >= at.size())
                at.resize(size_t(entries[i].row) + 1, None);
            at[entries[i].row] = i;
        }
        // Each entry is read once, by whichever reader claims it first.
        std::vector<std::atomic_bool> claimed(entries.size());
        const auto claim = [&](size_t i) { return !claimed[i].exchange(true, std::memory_order_relaxed); };

        // Reads from position next on in batches, the preferred rows first where it takes them, until
        // every entry from there on is claimed; the last reader to end says that all are read.
        const auto readOn = [&](size_t next, size_t batch, bool takesPreferred) {
            for (;;) {
                std::vector<size_t> which;
                if (takesPreferred) {
                    std::vector<quint32> preferred;
                    {
                        std::lock_guard guard(job->lock);
                        preferred.swap(job->preferred);
                    }
                    for (quint32 row : preferred) {
                        if (row < at.size() && at[row] != None && claim(at[row]))
                            which.push_back(at[row]);
                    }
                }
                while (which.size() < batch && next < entries.size()) {
                    if (claim(next))
                        which.push_back(next);
                    ++next;
                }
                batch = StampBatch;
                std::vector<Kronel::ReadStamps> read;
                read.reserve(which.size());
                scanner->readStamps(job->pending, which, read, job->cancelled);
                const bool last = next >= entries.size();
                std::lock_guard guard(job->lock);
                if (job->cancelled.load())
                    return;
                job->read.insert(job->read.end(), read.begin(), read.end());
                if (last)
                    --job->readers;
                if (!job->posted && (!read.empty() || job->readers == 0)) {
                    job->posted = true;
                    QMetaObject::invokeMethod(
                        self, [self, job] { self->deliverStamps(job); }, Qt::QueuedConnection);
                }
                if (last)
                    return;
            }
        };

        // Reading stamps is mostly the file system's lookups, which two threads do side by side: from
        // a size on a second reader starts at the middle, and the first one, past the rows in view,
        // goes on where it has left anything.
        const size_t middle = std::max(job->firstBatch, entries.size() / 2);
        const bool shared = entries.size() >= SharedReadingFrom && middle < entries.size() &&
                            std::thread::hardware_concurrency() > 1;
        {
            std::lock_guard guard(job->lock);
            job->readers = shared ? 2 : 1;
        }
        std::jthread second; // joined before anything it reads goes
        if (shared)
            second = std::jthread([&readOn, middle] { readOn(middle, StampBatch, false); });
        readOn(0, job->firstBatch, true);
    });
    connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    m_job = job;
    worker->start();
}

void TListScan::deliverStamps(const std::shared_ptr<Job>& job)
{
    if (m_job != job)
        return;
    bool allRead = false;
    {
        std::lock_guard guard(job->lock);
        if (job->cancelled.load())
            return;
        std::vector<Kronel::ReadStamps> read = std::exchange(job->read, {});
        m_stamps.insert(m_stamps.end(), read.begin(), read.end());
        job->posted = false;
        allRead = job->readers == 0;
    }
    if (allRead) {
        m_job.reset();
        m_stampsDone = true;
    }
    emit stampsRead();
}

void TListScan::prefer(const std::vector<quint32>& rows)
{
    if (!m_job || !m_job->readingStamps || rows.empty())
        return;
    std::lock_guard guard(m_job->lock);
    m_job->preferred.insert(m_job->preferred.end(), rows.begin(), rows.end());
}

void TListScan::cancel()
{
    if (m_job) {
        // Waits for a worker that is just reporting, but not for the thread to end.
        std::lock_guard guard(m_job->lock);
        m_job->cancelled.store(true);
    }
    m_job.reset();
}

bool TListScan::Job::lists(const QByteArray& otherFolder, const QString& otherMask,
                           bool otherShowFolders) const
{
    return !cancelled.load() && folder == otherFolder &&
           Kronel::MakeSearchPattern(mask) == Kronel::MakeSearchPattern(otherMask) &&
           showFolders == otherShowFolders;
}

bool TListScan::isRunning(const QByteArray& folder, const QString& mask, bool showFolders) const
{
    return m_job && m_job->lists(folder, mask, showFolders);
}

bool TListScan::lists(const QByteArray& folder, const QString& mask, bool showFolders, bool withStamps) const
{
    const Job* job = m_job ? m_job.get() : m_listed.get();
    return job && !job->readingStamps && job->lists(folder, mask, showFolders) &&
           job->withStamps == withStamps;
}

bool TListScan::isReadingStamps() const
{
    return m_job && m_job->readingStamps;
}

Kronel::FileListRows TListScan::takeRows()
{
    // Leaves an empty list behind, so the rows can be fetched once per listing.
    return std::exchange(m_rows, {});
}

std::vector<Kronel::ReadStamps> TListScan::takeStamps()
{
    // Returns what has gathered since the last call, possibly from several deliveries.
    return std::exchange(m_stamps, {});
}
