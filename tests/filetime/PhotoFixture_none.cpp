/*
 * Reports every photo as not made and writes no file.
 */
#include "PhotoFixture.h"

bool WritePhoto(const QString&, const ExifTags&)
{
    return false;
}
