#pragma once
// A list of entries with their stamps, as `kronel-cli show --json` writes it, read back to put the
// stamps back.

#include "filetime/FileStamps.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <functional>

namespace Kronel {

struct SavedStamps
{
    QHash<QByteArray, RawStamps> byPath; // by SavedListKey of the path as the run names the entry
};

// The path without "." steps and doubled separators: "./Fotos//a.jpg" and "Fotos/a.jpg" name the
// same entry, whichever way the list and the run were given it. ".." stays: through a link it leads
// elsewhere.
QByteArray SavedListKey(const QByteArray& path);

// Reads one JSON object per line: "path" (or "path_base64" for the exact bytes), and "modified",
// "created", "accessed" each as an ISO date with its offset or null. `place` turns a path of the
// list into one as the run names it (relative paths against the working folder). An empty result
// means the list was read; otherwise it is why not, naming the line, and where two lines name the
// same entry, the entry as `shown` writes a path of the list for the reader.
QString LoadSavedList(const QByteArray& content, const std::function<QByteArray(const QByteArray&)>& place,
                      const std::function<QString(const QByteArray&)>& shown, SavedStamps& out);

} // namespace Kronel
