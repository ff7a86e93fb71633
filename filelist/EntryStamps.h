#pragma once
// Platform layer: the stamps of entries of one folder by name, read apart from the listing that
// found them. EntryStamps_unix.cpp (statx on the folder's handle), EntryStamps_win.cpp (by path).

#include "filetime/FileStamps.h"

#include <QByteArray>
#include <QByteArrayView>
#include <memory>

namespace Kronel {

class EntryStamps
{
  public:
    // folder: native path ending in the platform's delimiter.
    explicit EntryStamps(const QByteArray& folder);
    ~EntryStamps();
    EntryStamps(const EntryStamps&) = delete;
    EntryStamps& operator=(const EntryStamps&) = delete;

    // As DirectoryScan::readStamps(): links followed, a dangling link gives its own.
    bool read(QByteArrayView name, FileStamps& out);

  private:
    struct Handle;
    std::unique_ptr<Handle> m_handle;
};

} // namespace Kronel
