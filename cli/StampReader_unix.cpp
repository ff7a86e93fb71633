#include "cli/StampReader.h"

#include <fcntl.h>
#include <unistd.h>

namespace Kronel::Cli {

StampReader::~StampReader()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

StampError StampReader::Read(const QByteArray& path, RawStamps& out)
{
    const qsizetype slash = path.lastIndexOf('/');
    // A name of its own is needed; "x/" or "x/.." are read by path like anything odd.
    if (slash <= 0 || slash + 1 >= path.size() || path.endsWith("/..") || path.endsWith("/."))
        return ReadRawStamps(path, out);
    const QByteArrayView folder = QByteArrayView(path).first(slash);
    if (folder != m_folder || m_fd < 0) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_folder = folder.toByteArray();
        m_fd = ::open(m_folder.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (m_fd < 0)
            return ReadRawStamps(path, out);
    }
    return ReadRawStampsAt(m_fd, path.constData() + slash + 1, out);
}

} // namespace Kronel::Cli
