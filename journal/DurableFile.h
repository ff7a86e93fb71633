#pragma once
// Platform layer: a file written only by appending, whose data is on the disk once Flush returns.
// DurableFile_unix.cpp (write, fdatasync) and DurableFile_win.cpp (WriteFile, FlushFileBuffers).
// The file is held from its creation until Close: an exclusive flock on Linux, a share mode that lets
// others only read on Windows (see RunLock.h for who asks).

#include <QByteArray>
#include <QString>

namespace Kronel {

class DurableFile
{
  public:
    DurableFile() = default;
    ~DurableFile();
    DurableFile(const DurableFile&) = delete;
    DurableFile& operator=(const DurableFile&) = delete;

    // Creates a new file (never opens an existing one) and makes its name durable in its folder.
    bool Create(const QString& path);
    bool Append(const QByteArray& bytes);
    // Data written so far reaches the disk before this returns true.
    bool Flush();
    // Cuts the file back to size bytes and appends from there: a failed Append may have left part
    // of its bytes.
    bool Truncate(qint64 size);
    void Close();
    bool IsOpen() const;
    // The system's reason for the last failure, in the system's words.
    QString ErrorText() const { return m_error; }

  private:
    qintptr m_handle = -1;
    QString m_error;
};

} // namespace Kronel
