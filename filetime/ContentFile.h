#pragma once
// Platform layer: a file's bytes changed in place, a few at a time. ContentFile_unix.cpp (pread,
// pwrite, fsync) and ContentFile_win.cpp (ReadFile and WriteFile at an offset, FlushFileBuffers).

#include <QByteArray>
#include <QtGlobal>

namespace Kronel {

class ContentFile
{
  public:
    explicit ContentFile(const QByteArray& path); // opened for reading and writing
    ~ContentFile();
    ContentFile(const ContentFile&) = delete;
    ContentFile& operator=(const ContentFile&) = delete;

    bool isOpen() const;
    qint64 size() const;
    // Exactly bytes.size() bytes at offset; false for fewer.
    bool readAt(qint64 offset, QByteArray& bytes);
    // One write of all the bytes at offset.
    bool writeAt(qint64 offset, const QByteArray& bytes);
    // On the disk before it returns.
    bool sync();

  private:
    struct Handle;
    Handle* m_handle;
};

} // namespace Kronel
