#pragma once
// The list's folder scan on a worker thread. The window waits for it in an event loop of its own,
// so that it keeps painting and answering keys meanwhile; a new fill or closing the window drops it.

#include "filelist/FileListModel.h"

#include <QByteArray>
#include <QPointer>
#include <QString>
#include <atomic>
#include <memory>
#include <optional>

class QEventLoop;

// What reads a folder for the list. A test hands in a slower one.
class TListScanner
{
  public:
    virtual ~TListScanner() = default;
    // Runs on the worker thread; stops early once cancelled turns true.
    virtual Kronel::FileListRows scan(const QByteArray& folder, const QString& mask, bool showFolders,
                                      const std::atomic_bool& cancelled) const;
};

class TListScan
{
  public:
    explicit TListScan(std::shared_ptr<const TListScanner> scanner = {});
    ~TListScan();
    TListScan(const TListScan&) = delete;
    TListScan& operator=(const TListScan&) = delete;

    // Reads folder on a worker thread and returns its rows once the scan is complete; nothing when
    // cancel() dropped it or the application quit meanwhile. Events run while it waits.
    std::optional<Kronel::FileListRows> run(const QByteArray& folder, const QString& mask, bool showFolders);
    // Drops the running scan: run() returns at once. Without a running scan it does nothing.
    void cancel();
    // Whether a scan that lists the same is running.
    bool isRunning(const QByteArray& folder, const QString& mask, bool showFolders) const;

  private:
    struct Job;
    std::shared_ptr<const TListScanner> m_scanner;
    std::shared_ptr<Job> m_job;
    QPointer<QEventLoop> m_wait;
};
