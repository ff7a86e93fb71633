#pragma once
// The date a companion file beside an entry gives: the JSON a photo export writes next to each
// file, or an XMP file an editor keeps beside a photo.

#include "filetime/ChangeError.h"
#include "filetime/FileStamps.h"

#include <QByteArray>
#include <QList>
#include <QTimeZone>

namespace Kronel {

// The companion files looked for beside the entry at `path`, in the order they are tried: the
// export's JSON in its full, shortened (at 46 UTF-16 units, or down to "NAME..json") and numbered
// forms, then those of the original for an edited copy ("IMG-edited.jpg", "-bearbeitet", ...), then
// NAME.EXT.xmp and NAME.xmp, and last STEM.json ("IMG.json" for "IMG.jpg"), which is taken only
// where no other file in the folder has that stem.
QList<QByteArray> SidecarCandidates(const QByteArray& path);

// The date of the first companion file that has one: the JSON's photoTakenTime, and its
// creationTime (the upload) where that is missing and `uploadTimeToo` is set. NoSidecar when there
// is none, SidecarNoDate when those there hold no date; a folder in a companion's place, one that
// can't be read (a link that loops among them), one larger than 16 MB or one that is no valid JSON
// or XMP gives its own reason where no other companion has a date.
// An XMP date without offset is in `zone`, where valid, else local time.
StampError ReadSidecarDate(const QByteArray& path, StampTime& out, bool uploadTimeToo = false,
                           const QTimeZone& zone = QTimeZone());

} // namespace Kronel
