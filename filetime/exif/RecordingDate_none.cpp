// Build without exiv2: no file has a recording date, and the source is not offered.
#include "filetime/RecordingDate.h"

namespace Kronel {

bool RecordingDateAvailable()
{
    return false;
}

bool ReadRecordingDate(const QByteArray&, RecordingDate&)
{
    return false;
}

bool ReadXmpSidecarDate(const QByteArray&, RecordingDate&)
{
    return false;
}

} // namespace Kronel
