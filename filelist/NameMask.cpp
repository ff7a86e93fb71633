/*
 * Wraps a mask in stars so that it matches anywhere in a name: "txt" becomes "*txt*".
 */
#include "filelist/NameMask.h"

namespace Kronel {

QString MakeSearchPattern(const QString& mask)
{
    if (mask.isEmpty())
        return QStringLiteral("*");
    if (mask == u"*")
        return mask;
    return u'*' + mask + u'*';
}

bool MatchesPattern(const QString& name, const QString& pattern)
{
    return PatternMatcher(pattern).matches(name);
}

} // namespace Kronel
