#pragma once
// The list's folder scan on a worker thread. The window goes on painting and answering keys
// meanwhile and takes the rows when the scan reports them; a new fill or closing the window drops it.
// The names come first, in one piece; the stamps follow in batches, the rows asked for first.

#include "filelist/FileListModel.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <atomic>
#include <memory>
#include <vector>

// What reads a folder for the list. A test hands in a slower one.
class TListScanner
{
  public:
    virtual ~TListScanner() = default;
    // Runs on the worker thread; stops early once cancelled turns true. Without withStamps the
    // rows may leave their stamps to readStamps().
    virtual Kronel::FileListRows scan(const QByteArray& folder, const QString& mask, bool showFolders,
                                      bool withStamps, const std::atomic_bool& cancelled) const;
    // Runs on the worker thread: the stamps of the entries of pending at the positions which, into out.
    virtual void readStamps(const Kronel::PendingStamps& pending, const std::vector<size_t>& which,
                            std::vector<Kronel::ReadStamps>& out, const std::atomic_bool& cancelled) const;
};

class TListScan : public QObject
{
    Q_OBJECT
  public:
    explicit TListScan(std::shared_ptr<const TListScanner> scanner = {}, QObject* parent = nullptr);
    ~TListScan() override;

    // Starts reading folder on a worker thread, dropping a running scan. finished() comes once the
    // listing is complete, through the event loop; a dropped scan never reports.
    void start(const QByteArray& folder, const QString& mask, bool showFolders, bool withStamps);
    // Reads the stamps of pending on a worker thread, in its order, for the listing that has just
    // reported; stampsRead() comes for every batch, the last one with stampsDone() true.
    void readStamps(Kronel::PendingStamps pending, size_t firstBatch);
    // The source rows to read next, ahead of the order given to readStamps().
    void prefer(const std::vector<quint32>& rows);
    // Drops the running scan. Without a running scan it does nothing.
    void cancel();
    // Whether a scan that lists the same is running, the reading of its stamps included.
    bool isRunning(const QByteArray& folder, const QString& mask, bool showFolders) const;
    // Whether the running listing, or the one that has just reported, lists the same in the same way.
    bool lists(const QByteArray& folder, const QString& mask, bool showFolders, bool withStamps) const;
    bool isReadingStamps() const;
    // The rows of the scan that has just reported.
    Kronel::FileListRows takeRows();
    // The stamps read since the last call.
    std::vector<Kronel::ReadStamps> takeStamps();
    bool stampsDone() const { return m_stampsDone; }

  signals:
    void finished();
    void stampsRead();

  private:
    struct Job;
    void report(const std::shared_ptr<Job>& job);
    void deliverStamps(const std::shared_ptr<Job>& job);

    std::shared_ptr<const TListScanner> m_scanner;
    std::shared_ptr<Job> m_job;
    std::shared_ptr<Job> m_listed; // the listing that has just reported, for its stamps
    Kronel::FileListRows m_rows;
    std::vector<Kronel::ReadStamps> m_stamps;
    bool m_stampsDone = false;
};
