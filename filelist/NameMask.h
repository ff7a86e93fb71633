#pragma once
// The filter mask of the file list and the names it lets through.

#include <QList>
#include <QString>

namespace Kronel {

// Search pattern of a filter mask: "" -> "*", "*" stays, anything else is wrapped in stars.
QString MakeSearchPattern(const QString& mask);
// '*' and '?' are the only wildcards; case-insensitive, every other character literal.
bool MatchesPattern(const QString& name, const QString& pattern);

// Glob matching on case-folded code points; only '*' and '?' are special. Qt's wildcard patterns
// also read "[...]" as a set of characters, which a mask takes as it is ("x[1].txt").
class PatternMatcher
{
  public:
    explicit PatternMatcher(const QString& pattern)
        : m_all(pattern == u"*"), m_pattern(pattern.toCaseFolded().toUcs4())
    {
    }

    bool matchesAll() const { return m_all; }

    bool matches(const QString& name) const
    {
        if (m_all)
            return true;
        const QList<uint> text = name.toCaseFolded().toUcs4();
        const qsizetype np = m_pattern.size();
        const qsizetype nt = text.size();
        qsizetype p = 0, t = 0;
        qsizetype starP = -1, starT = 0;
        while (t < nt) {
            if (p < np && m_pattern[p] == '*') {
                starP = p++;
                starT = t;
            } else if (p < np && (m_pattern[p] == '?' || m_pattern[p] == text[t])) {
                ++p;
                ++t;
            } else if (starP >= 0) {
                p = starP + 1;
                t = ++starT;
            } else {
                return false;
            }
        }
        while (p < np && m_pattern[p] == '*')
            ++p;
        return p == np;
    }

  private:
    bool m_all;
    QList<uint> m_pattern;
};

} // namespace Kronel
