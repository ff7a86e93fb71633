#include "FileSystemRange.h"

#include <sys/vfs.h>

namespace {
constexpr long Ext4Magic = 0xEF53; // shared by ext2 and ext3, whose large inodes hold the same range
}

QString FileSystemDateRange(const QByteArray& folder)
{
    struct statfs fs
    {
    };
    if (folder.isEmpty() || ::statfs(folder.constData(), &fs) != 0)
        return {};
    if (static_cast<long>(fs.f_type) == Ext4Magic)
        return QStringLiteral("13.12.1901–10.05.2446");
    return {};
}
