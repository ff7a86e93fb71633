#pragma once
// The texts of the file list's cells that are made from numbers: size and the three stamps.

#include "filetime/DateTime.h"

#include <QString>

namespace Kronel {

// "0 KB", "1 KB", "4.882 KB" (thousands separator of the default locale).
QString FormatSizeKB(qint64 size);
// "dd.MM.yyyy hh:mm:ss" of a file time in local time, with the locale's time separator.
// Empty when the instant has no local date in range.
QString FileTimeText(FILETIME ft);
// Orders file times as their FileTimeText does, to the second: yyyyMMddhhmmss as one number.
// False where there is no text.
bool FileTimeTextOrder(FILETIME ft, qint64& order);

} // namespace Kronel
