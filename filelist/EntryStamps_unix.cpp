/*
 * Holds one folder from construction on and reads its entries' stamps by bare name against that
 * folder's descriptor, so no path is joined per entry.
 */
#include "filelist/EntryStamps.h"
#include "filetime/QuietRead.h"

#include <dirent.h>
#include <optional>

namespace Kronel {

struct EntryStamps::Handle
{
    std::optional<QuietFolder> folder; // reading it leaves its access time alone
    QByteArray name;                   // the name asked for, NUL-terminated
};

EntryStamps::EntryStamps(const QByteArray& folder) : m_handle(std::make_unique<Handle>())
{
    // With an empty path the optional stays unset and read() returns false.
    if (!folder.isEmpty())
        m_handle->folder.emplace(folder.constData());
}

EntryStamps::~EntryStamps() = default;

bool EntryStamps::read(QByteArrayView name, FileStamps& out)
{
    DIR* dir = m_handle->folder ? m_handle->folder->dir() : nullptr;
    if (!dir)
        return false;
    // A view carries no terminator of its own, as with names lying back to back in one buffer.
    m_handle->name = name.toByteArray();
    return ReadFileStampsAt(::dirfd(dir), m_handle->name.constData(), out);
}

} // namespace Kronel
