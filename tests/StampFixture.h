#pragma once
// Stamps of real files as the tests set and read them: seconds and nanoseconds, as the kernel has them.

#include "TestFiles.h"

#include <QByteArray>
#include <QTest>

inline char* toString(const Stamp& s)
{
    return QTest::toString(QByteArray::number(s.sec) + '.' + QByteArray::number(qlonglong(s.nsec)));
}

// 2021-06-10 12:00:00 UTC and 2021-06-11 12:00:00 UTC, with ticks below the millisecond (as many as
// the platform keeps).
inline const Stamp OriginalWrite = AsKept({1623326400, 123456789});
inline const Stamp OriginalAccess = AsKept({1623412800, 987654321});
// 24.12.2023 18:30:00 in Berlin.
inline const Stamp ChristmasEve{1703439000, 0};

inline Stamp cutToMs(Stamp s)
{
    return {s.sec, s.nsec / 1'000'000 * 1'000'000};
}

inline bool setStamps(const QByteArray& path, Stamp access, Stamp write)
{
    return WriteDiskStamps(path, access, write);
}

inline Stamp accessOf(const QByteArray& path)
{
    DiskStamps r;
    ReadDiskStamps(path, r);
    return r.access;
}

inline Stamp writeOf(const QByteArray& path)
{
    DiskStamps r;
    ReadDiskStamps(path, r);
    return r.write;
}
