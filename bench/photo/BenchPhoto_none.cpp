/*
 * Turns the photo benchmark away with a message on standard error and status 2.
 */
#include "bench/Bench.h"

#include <cstdio>

int benchTakePhoto(QStringList)
{
    std::fprintf(stderr, "kronel-bench was built without exiv2 (KRONEL_WITH_EXIV2=OFF)\n");
    return 2;
}
