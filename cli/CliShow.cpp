// show: the three stamps of entries, for people or as JSON.
#include "cli/CliCommands.h"
#include "cli/CliText.h"
#include "cli/Progress.h"
#include "cli/StampReader.h"
#include "filetime/FolderWalk.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace Kronel::Cli {

namespace {

struct ShownEntry
{
    QByteArray path;
    StampError error = StampError::None;
    RawStamps stamps;
};

// Finds the entries and reads their stamps on a thread of its own, as find does, up to a ring's
// length ahead of the text: that thread waits for the kernel, the text for the processor, and on
// two cores both go on at once.
class ReadAhead
{
  public:
    // The paths themselves, or with `recursive` each followed by its folder's whole content.
    ReadAhead(const QList<QByteArray>& paths, bool recursive)
        : m_paths(paths), m_recursive(recursive), m_ring(RingSize)
    {
        m_thread = std::thread([this] { Run(); });
    }
    ~ReadAhead()
    {
        {
            std::lock_guard lock(m_mutex);
            m_abandoned = true;
        }
        m_changed.notify_all();
        m_thread.join();
    }

    // The next entry, or null after the last. The entry before is given back by then.
    const ShownEntry* Next()
    {
        if (m_next % Chunk == 0 || m_next >= m_readKnown) {
            std::unique_lock lock(m_mutex);
            m_taken = m_next;
            m_changed.notify_all();
            m_changed.wait(lock, [&] { return m_read > m_next || m_done; });
            m_readKnown = m_read;
            if (m_next >= m_read)
                return nullptr;
        }
        return &m_ring[size_t(m_next++ % RingSize)];
    }
    // Folders whose content could not be listed; complete once Next() gave null.
    const QList<ChangeFailure>& Failures() const { return m_failures; }

  private:
    static constexpr qsizetype Chunk = 512;
    static constexpr qsizetype RingSize = 32 * Chunk;

    void Run()
    {
        StampReader reader;
        qsizetype written = 0;
        qsizetype room = 0; // entries that may be written before the ring is asked again
        const auto take = [&](const QByteArray& path) {
            if (written >= room) {
                std::unique_lock lock(m_mutex);
                m_read = written;
                m_changed.notify_all();
                m_changed.wait(lock, [&] { return written < m_taken + RingSize || m_abandoned; });
                if (m_abandoned)
                    return false;
                room = std::min(m_taken + RingSize, written + Chunk);
            }
            ShownEntry& entry = m_ring[size_t(written % RingSize)];
            entry.path = path;
            entry.error = reader.Read(path, entry.stamps);
            ++written;
            return true;
        };
        if (m_recursive) {
            m_failures = ExpandFolders(m_paths, WalkFoundFn(take)).failures;
        } else {
            for (const QByteArray& path : m_paths) {
                if (!take(path))
                    break;
            }
        }
        {
            std::lock_guard lock(m_mutex);
            m_read = written;
            m_done = true;
        }
        m_changed.notify_all();
    }

    const QList<QByteArray>& m_paths;
    const bool m_recursive;
    std::vector<ShownEntry> m_ring;
    QList<ChangeFailure> m_failures; // written by the thread before m_done
    std::mutex m_mutex;
    std::condition_variable m_changed;
    qsizetype m_read = 0;      // entries read (under m_mutex)
    qsizetype m_taken = 0;     // entries whose slots may be written again (under m_mutex)
    bool m_done = false;       // nothing more to come (under m_mutex)
    bool m_abandoned = false;  // the caller stopped asking (under m_mutex)
    qsizetype m_next = 0;      // the caller's next entry
    qsizetype m_readKnown = 0; // m_read as the caller last saw it
    std::thread m_thread;
};

} // namespace

int RunShowCommand(const CliOptions& options)
{
    const QList<QByteArray> paths = GivenPaths(options);
    bool failed = false;
    Output out(stdout);
    ReadAhead reader(paths, options.recursive);
    while (const ShownEntry* entry = reader.Next()) {
        const QByteArray& path = entry->path;
        if (entry->error != StampError::None) {
            out.Flush();
            PrintLine(ShownPath(path) + ": " + StampErrorText(entry->error).toUtf8());
            failed = true;
            continue;
        }
        const RawStamps& stamps = entry->stamps;
        QByteArray& b = out.Buffer();
        if (options.json) {
            b.append('{');
            AppendJsonPath(b, path);
            b.append(',');
            AppendJsonStamps(b, stamps);
            b.append("}\n");
        } else {
            // Name, then the stamps in the order of the window's columns, separated by tabs.
            AppendShownPath(b, path);
            b.append('\t');
            AppendStampOrDash(b, stamps.lastWrite);
            b.append('\t');
            AppendStampOrDash(b, stamps.creation);
            b.append('\t');
            AppendStampOrDash(b, stamps.lastAccess);
            b.append('\n');
        }
        out.Ready();
    }
    out.Flush();
    for (const ChangeFailure& f : reader.Failures()) {
        PrintLine(ShownPath(f.path) + ": " + StampErrorText(f.reason).toUtf8());
        failed = true;
    }
    return failed ? ExitFailed : ExitDone;
}

} // namespace Kronel::Cli
