#pragma once
// Stamps of real files as the tests set and read them: seconds and nanoseconds, as the kernel has them.

#include <QByteArray>
#include <QTest>
#include <fcntl.h>
#include <sys/stat.h>

struct Stamp
{
    qint64 sec = 0;
    long nsec = 0;
    friend bool operator==(const Stamp&, const Stamp&) = default;
};

inline char* toString(const Stamp& s)
{
    return QTest::toString(QByteArray::number(s.sec) + '.' + QByteArray::number(qlonglong(s.nsec)));
}

// 2021-06-10 12:00:00 UTC and 2021-06-11 12:00:00 UTC, with ticks below the millisecond.
inline const Stamp OriginalWrite{1623326400, 123456789};
inline const Stamp OriginalAccess{1623412800, 987654321};
// 24.12.2023 18:30:00 in Berlin.
inline const Stamp ChristmasEve{1703439000, 0};

inline Stamp cutToMs(Stamp s)
{
    return {s.sec, s.nsec / 1'000'000 * 1'000'000};
}

inline bool setStamps(const QByteArray& path, Stamp access, Stamp write)
{
    const timespec ts[2] = {{time_t(access.sec), access.nsec}, {time_t(write.sec), write.nsec}};
    return utimensat(AT_FDCWD, path.constData(), ts, 0) == 0;
}

inline Stamp accessOf(const QByteArray& path)
{
    struct stat st
    {
    };
    ::stat(path.constData(), &st);
    return {st.st_atim.tv_sec, st.st_atim.tv_nsec};
}

inline Stamp writeOf(const QByteArray& path)
{
    struct stat st
    {
    };
    ::stat(path.constData(), &st);
    return {st.st_mtim.tv_sec, st.st_mtim.tv_nsec};
}
