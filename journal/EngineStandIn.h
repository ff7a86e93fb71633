/*
 * Value types that carry an entry's stamps, the stamps chosen for a change and the reason of a
 * failure between the code that changes files and the journal.
 */
#pragma once
// Stand-in for the engine's raw stamp types until they land in filetime/.

#include <QByteArray>
#include <QList>
#include <optional>

namespace Kronel {

struct StampTime
{
    qint64 seconds = 0;
    qint32 nanoseconds = 0;
    friend bool operator==(const StampTime&, const StampTime&) = default;
};

struct RawStamps
{
    std::optional<StampTime> lastWrite, lastAccess, creation;
    bool isDirectory = false;
    qint64 size = 0;
};

// The closing record stores the value as one byte, so a new value belongs at the end: one put in
// between would change what older journals say.
enum class StampError
{
    None,
    NotFound,
    NoPermission,
    ReadOnlyFileSystem,
    OutOfFileSystemRange,
    CreationNotSettable,
    SourceUnknown,
    NoFileTime,
    ChangedSince,
    Other
};

struct StampChoice
{
    bool creation = false, lastAccess = false, lastWrite = false;
};

struct ChangePlan
{
    QByteArray path;
    RawStamps before;
    RawStamps after;
    StampChoice chosen;
    StampError error = StampError::None;
};

struct ChangeFailure
{
    QByteArray path;
    StampError reason;
};

} // namespace Kronel

namespace Kronel {
StampError ReadRawStamps(const QByteArray& path, RawStamps& out);
StampError ApplyChange(const ChangePlan& plan);
} // namespace Kronel
