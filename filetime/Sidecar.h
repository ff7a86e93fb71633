#pragma once
// The date a companion file beside an entry gives: the JSON a photo export writes next to each
// file, or an XMP file an editor keeps beside a photo.

#include "filetime/ChangeError.h"
#include "filetime/FileStamps.h"

#include <QByteArray>
#include <QList>

namespace Kronel {

// The companion files looked for beside the entry at `path`, in the order they are tried: the
// export's JSON in its full, shortened and numbered forms, then NAME.EXT.xmp and NAME.xmp.
QList<QByteArray> SidecarCandidates(const QByteArray& path);

// The date of the first companion file that has one. NoSidecar when there is none, SidecarNoDate
// when those there hold no date; a folder in a companion's place, one that can't be read (a link
// that loops among them), one larger than 16 MB or one that is no valid JSON or XMP gives its own
// reason where no other companion has a date.
StampError ReadSidecarDate(const QByteArray& path, StampTime& out);

} // namespace Kronel
