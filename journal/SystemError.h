#pragma once
// Platform layer: the system's own words for the failure of the last system call, as the journal's
// messages quote them. SystemError_unix.cpp (errno) and SystemError_win.cpp (GetLastError).

#include <QString>

namespace Kronel {

QString LastSystemErrorText();

} // namespace Kronel
