#pragma once
// Platform layer: reading the stamps of many entries in a row, as show does for a whole tree.
// StampReader_unix.cpp reads relative to the entry's open folder, which spares the kernel the
// walk along the whole path for every entry; StampReader_win.cpp reads by path.

#include "filetime/FileStamps.h"

#include <QByteArray>

namespace Kronel::Cli {

class StampReader
{
  public:
    StampReader() = default;
    ~StampReader();
    StampReader(const StampReader&) = delete;
    StampReader& operator=(const StampReader&) = delete;

    // The same answer as ReadRawStamps(path, out).
    StampError Read(const QByteArray& path, RawStamps& out);

  private:
    QByteArray m_folder; // the folder m_fd is open on
    int m_fd = -1;
};

} // namespace Kronel::Cli
