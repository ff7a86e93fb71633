// show: the three stamps of entries, for people or as JSON.
#include "cli/CliCommands.h"
#include "cli/CliText.h"
#include "cli/Progress.h"
#include "cli/StampReader.h"
#include "filetime/FolderWalk.h"

#include <QSet>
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
    bool hasRecorded = false;
    RecordingDate recorded;
};

// Finds the entries on one thread and reads their stamps on another, up to a ring's length ahead
// of the text: finding and reading wait for the kernel, the text for the processor, and on two
// cores they go on at once.
class ReadAhead
{
  public:
    // The paths themselves, or with `recursive` each followed by its folder's whole content.
    ReadAhead(const QList<QByteArray>& paths, bool recursive, WalkOptions walk)
        : m_paths(paths), m_recursive(recursive), m_walk(walk), m_ring(RingSize)
    {
        m_finder = std::thread([this] { Find(); });
        m_reader = std::thread([this] { Read(); });
    }
    ~ReadAhead()
    {
        {
            std::lock_guard lock(m_mutex);
            m_abandoned = true;
        }
        m_changed.notify_all();
        m_finder.join();
        m_reader.join();
    }

    // The next entry, or null after the last. The entry before is given back by then.
    const ShownEntry* Next()
    {
        if (m_next % Chunk == 0 || m_next >= m_readKnown) {
            std::unique_lock lock(m_mutex);
            m_taken = m_next;
            m_changed.notify_all();
            m_changed.wait(lock, [&] { return m_read > m_next || m_readAll; });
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

    void Find()
    {
        qsizetype found = 0;
        qsizetype room = 0; // entries that may be put in before the ring is asked again
        const auto take = [&](const QByteArray& path) {
            if (found >= room) {
                std::unique_lock lock(m_mutex);
                m_found = found;
                m_changed.notify_all();
                m_changed.wait(lock, [&] { return found < m_taken + RingSize || m_abandoned; });
                if (m_abandoned)
                    return false;
                room = std::min(m_taken + RingSize, found + Chunk);
            }
            m_ring[size_t(found % RingSize)].path = path;
            ++found;
            return true;
        };
        if (m_recursive) {
            m_failures = ExpandFolders(m_paths, WalkFoundFn(take), m_walk).failures;
        } else {
            for (const QByteArray& path : m_paths) {
                if (!take(path))
                    break;
            }
        }
        {
            std::lock_guard lock(m_mutex);
            m_found = found;
            m_foundAll = true;
        }
        m_changed.notify_all();
    }

    void Read()
    {
        StampReader reader;
        qsizetype read = 0;
        for (;;) {
            qsizetype end;
            {
                std::unique_lock lock(m_mutex);
                m_read = read;
                m_changed.notify_all();
                m_changed.wait(lock, [&] { return read < m_found || m_foundAll || m_abandoned; });
                if (m_abandoned || (read >= m_found && m_foundAll)) {
                    m_readAll = true;
                    break;
                }
                end = std::min(m_found, read + Chunk);
            }
            for (; read < end; ++read) {
                ShownEntry& entry = m_ring[size_t(read % RingSize)];
                entry.error = reader.Read(entry.path, entry.stamps);
                entry.hasRecorded = entry.error == StampError::None && !entry.stamps.isDirectory &&
                                    ReadRecordingDate(entry.path, entry.recorded);
            }
        }
        m_changed.notify_all();
    }

    const QList<QByteArray>& m_paths;
    const bool m_recursive;
    const WalkOptions m_walk;
    std::vector<ShownEntry> m_ring;
    QList<ChangeFailure> m_failures; // written by the finder before m_foundAll
    std::mutex m_mutex;
    std::condition_variable m_changed;
    // Under m_mutex: how far each stage got.
    qsizetype m_found = 0;
    qsizetype m_read = 0;
    qsizetype m_taken = 0; // entries whose slots may be filled again
    bool m_foundAll = false;
    bool m_readAll = false;
    bool m_abandoned = false; // the caller stopped asking
    // The caller's own.
    qsizetype m_next = 0;
    qsizetype m_readKnown = 0; // m_read as the caller last saw it
    std::thread m_finder;
    std::thread m_reader;
};

} // namespace

int RunShowCommand(const CliOptions& options)
{
    const QList<QByteArray> paths = GivenPaths(options);
    // A path typed that isn't there never was; one the walk found has gone since.
    const QSet<QByteArray> given(paths.cbegin(), paths.cend());
    bool failed = false;
    Output out(stdout);
    ReadAhead reader(paths, options.recursive, WalkOptions{options.crossMounts});
    while (const ShownEntry* entry = reader.Next()) {
        const QByteArray& path = entry->path;
        if (entry->error != StampError::None) {
            out.Flush();
            const StampError error = entry->error == StampError::NotFound && given.contains(path)
                                         ? StampError::Missing
                                         : entry->error;
            PrintLine(ShownPath(path) + ": " + StampErrorText(error).toUtf8());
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
            b.append(",\"recorded\":");
            AppendRecordingDate(b, entry->hasRecorded ? &entry->recorded : nullptr, true);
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
            b.append('\t');
            AppendRecordingDate(b, entry->hasRecorded ? &entry->recorded : nullptr, false);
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
