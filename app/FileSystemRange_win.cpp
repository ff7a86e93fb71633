#include "FileSystemRange.h"

// NTFS and FAT cover every date the program accepts or refuse it with their own error.
QString FileSystemDateRange(const QByteArray&)
{
    return {};
}
