#pragma once
// The list's folder scan on a worker thread. The window goes on painting and answering keys
// meanwhile and takes the rows when the scan reports them; a new fill or closing the window drops it.

#include "filelist/FileListModel.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <atomic>
#include <memory>

// What reads a folder for the list. A test hands in a slower one.
class TListScanner
{
  public:
    virtual ~TListScanner() = default;
    // Runs on the worker thread; stops early once cancelled turns true.
    virtual Kronel::FileListRows scan(const QByteArray& folder, const QString& mask, bool showFolders,
                                      const std::atomic_bool& cancelled) const;
};

class TListScan : public QObject
{
    Q_OBJECT
  public:
    explicit TListScan(std::shared_ptr<const TListScanner> scanner = {}, QObject* parent = nullptr);
    ~TListScan() override;

    // Starts reading folder on a worker thread, dropping a running scan. finished() comes once the
    // scan is complete, through the event loop; a dropped scan never reports.
    void start(const QByteArray& folder, const QString& mask, bool showFolders);
    // Drops the running scan. Without a running scan it does nothing.
    void cancel();
    // Whether a scan that lists the same is running.
    bool isRunning(const QByteArray& folder, const QString& mask, bool showFolders) const;
    // The rows of the scan that has just reported.
    Kronel::FileListRows takeRows();

  signals:
    void finished();

  private:
    struct Job;
    void report(const std::shared_ptr<Job>& job);

    std::shared_ptr<const TListScanner> m_scanner;
    std::shared_ptr<Job> m_job;
    Kronel::FileListRows m_rows;
};
