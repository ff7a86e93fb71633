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

// Reads the stamps on a thread of its own, up to a ring's length ahead of the text: reading waits
// for the kernel, the text for the processor, and on two cores both go on at once.
class ReadAhead
{
  public:
    explicit ReadAhead(const QList<QByteArray>& paths) : m_paths(paths), m_ring(RingSize)
    {
        m_thread = std::thread([this] { Run(); });
    }
    ~ReadAhead()
    {
        {
            std::lock_guard lock(m_mutex);
            m_taken = m_paths.size();
        }
        m_changed.notify_all();
        m_thread.join();
    }

    // Entry i's stamps; i counts up from 0 by one, and the previous result is given back by then.
    const std::pair<StampError, RawStamps>& At(qsizetype i)
    {
        if (i >= m_readKnown) {
            std::unique_lock lock(m_mutex);
            m_taken = i;
            m_changed.notify_all();
            m_changed.wait(lock, [&] { return m_read > i; });
            m_readKnown = m_read;
        }
        return m_ring[size_t(i % RingSize)];
    }

  private:
    static constexpr qsizetype Chunk = 512;
    static constexpr qsizetype RingSize = 32 * Chunk;

    void Run()
    {
        StampReader reader;
        const qsizetype n = m_paths.size();
        qsizetype room = 0; // entries that may be read before the ring is asked again
        for (qsizetype i = 0; i < n;) {
            if (i >= room) {
                std::unique_lock lock(m_mutex);
                m_changed.wait(lock, [&] { return i < m_taken + RingSize; });
                room = m_taken + RingSize;
            }
            const qsizetype end = std::min({n, room, i + Chunk});
            for (; i < end; ++i) {
                auto& [error, stamps] = m_ring[size_t(i % RingSize)];
                error = reader.Read(m_paths.at(i), stamps);
            }
            {
                std::lock_guard lock(m_mutex);
                m_read = i;
            }
            m_changed.notify_all();
        }
    }

    const QList<QByteArray>& m_paths;
    std::vector<std::pair<StampError, RawStamps>> m_ring;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    qsizetype m_read = 0;      // entries read (under m_mutex)
    qsizetype m_taken = 0;     // entries whose slots may be read again (under m_mutex)
    qsizetype m_readKnown = 0; // m_read as the caller last saw it
    std::thread m_thread;
};

} // namespace

int RunShowCommand(const CliOptions& options)
{
    QList<QByteArray> paths = GivenPaths(options);
    bool failed = false;
    if (options.recursive) {
        FolderWalk walk = ExpandFolders(paths);
        paths = std::move(walk.paths);
        for (const ChangeFailure& f : std::as_const(walk.failures))
            PrintLine(ShownPath(f.path) + ": " + StampErrorText(f.reason).toUtf8());
        failed = !walk.failures.isEmpty();
    }
    Output out(stdout);
    ReadAhead reader(paths);
    for (qsizetype i = 0; i < paths.size(); ++i) {
        const QByteArray& path = paths.at(i);
        const auto& [error, stamps] = reader.At(i);
        if (error != StampError::None) {
            out.Flush();
            PrintLine(ShownPath(path) + ": " + StampErrorText(error).toUtf8());
            failed = true;
            continue;
        }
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
    return failed ? ExitFailed : ExitDone;
}

} // namespace Kronel::Cli
