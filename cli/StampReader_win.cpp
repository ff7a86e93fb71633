/*
 * Each read goes by the full path; no folder is kept open.
 */
#include "cli/StampReader.h"

namespace Kronel::Cli {

StampReader::~StampReader() = default;

StampError StampReader::Read(const QByteArray& path, RawStamps& out)
{
    return ReadRawStamps(path, out);
}

} // namespace Kronel::Cli
