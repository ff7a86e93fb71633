/*
 * Turns the current errno into text, decoded from the locale's encoding.
 */
#include "journal/SystemError.h"

#include <cerrno>
#include <cstring>

namespace Kronel {

QString LastSystemErrorText()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

} // namespace Kronel
