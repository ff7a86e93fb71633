/*
 * Counts an entry as hidden if either attribute, hidden or system, is set.
 */
#include "filelist/HiddenEntries.h"

#include <windows.h>

namespace Kronel {

bool IsHiddenEntry(quint32 attributes)
{
    return (attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) != 0;
}

} // namespace Kronel
