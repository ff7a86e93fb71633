#include "filelist/EntryStamps.h"

namespace Kronel {

struct EntryStamps::Handle
{
    QByteArray folder;
};

EntryStamps::EntryStamps(const QByteArray& folder) : m_handle(std::make_unique<Handle>())
{
    m_handle->folder = folder;
    if (!folder.isEmpty() && !folder.endsWith('\\') && !folder.endsWith('/'))
        m_handle->folder += '\\';
}

EntryStamps::~EntryStamps() = default;

// The listing brings the stamps on Windows; this serves the few rows read again by name.
bool EntryStamps::read(QByteArrayView name, FileStamps& out)
{
    if (m_handle->folder.isEmpty())
        return false;
    return ReadFileStamps(m_handle->folder + name.toByteArray(), out);
}

} // namespace Kronel
