#include "filetime/FolderWalk.h"

#include "filetime/NativePath.h"

#include <algorithm>

namespace Kronel {

namespace {

struct Walker
{
    FolderWalk& walk;
    const WalkProgressFn& progress;
    const WalkFoundFn& found;
    WalkOptions options;
    int count = 0;

    bool Found(const QByteArray& path)
    {
        ++count;
        bool goOn;
        if (found) {
            goOn = found(path);
        } else {
            walk.paths.append(path);
            goOn = !progress || progress(int(walk.paths.size()));
        }
        walk.cancelled = !goOn;
        return goOn;
    }

    // The folder itself is already in the list. False when the walk was stopped.
    bool Enter(const QByteArray& folder, WalkedFolder* listed = nullptr)
    {
        std::vector<FolderEntry> children;
        if (!ListFolder(folder, children, listed))
            walk.failures.append(ChangeFailure{folder, StampError::FolderUnreadable});
        std::sort(children.begin(), children.end(),
                  [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });

        const QByteArray base = FolderPrefix(folder);
        for (const FolderEntry& child : children) {
            const QByteArray path = base + child.name;
            if (child.kind == FolderEntry::FileLink) {
                walk.failures.append(ChangeFailure{path, StampError::LinkNotFollowed});
                continue;
            }
            if (!Found(path))
                return false;
            const bool enter = child.kind == FolderEntry::Folder ||
                               (child.kind == FolderEntry::MountPoint && options.crossMounts);
            if (enter && !Enter(path))
                return false;
        }
        return true;
    }
};

FolderWalk Walk(const QList<QByteArray>& selection, const WalkProgressFn& progress, const WalkFoundFn& found,
                WalkOptions options)
{
    FolderWalk walk;
    Walker walker{walk, progress, found, options};
    for (const QByteArray& path : selection) {
        if (!walker.Found(path))
            break;
        if (!IsWalkableFolder(path))
            continue;
        WalkedFolder listed;
        listed.path = path;
        listed.self = walker.count - 1;
        listed.first = walker.count;
        const bool goOn = walker.Enter(path, &listed);
        listed.end = walker.count;
        walk.folders.append(listed);
        if (!goOn)
            break;
    }
    return walk;
}

} // namespace

FolderWalk ExpandFolders(const QList<QByteArray>& selection, const WalkProgressFn& progress, WalkOptions options)
{
    return Walk(selection, progress, {}, options);
}

FolderWalk ExpandFolders(const QList<QByteArray>& selection, const WalkFoundFn& found, WalkOptions options)
{
    return Walk(selection, {}, found, options);
}

QByteArray RelativeToFolder(const QByteArray& path, const QByteArray& folder)
{
    if (folder.isEmpty())
        return path;
    const bool hasSeparator = folder.endsWith('/') || folder.endsWith('\\');
    // For "/a/b" cut is 5, so "/a/b/c.jpg" gives "c.jpg"; "/a/b/" itself is not longer than that
    // and stays whole.
    const qsizetype cut = folder.size() + (hasSeparator ? 0 : 1);
    if (path.size() <= cut || !path.startsWith(folder))
        return path;
    // The prefix alone is not enough: "/a/bc/d" starts with "/a/b" but has 'c' where the separator
    // must be.
    if (!hasSeparator && path.at(folder.size()) != '/' && path.at(folder.size()) != '\\')
        return path;
    return path.mid(cut);
}

QString MessageName(const QByteArray& path)
{
    const QString text = PathText(path);
    const auto escaped = [](char16_t c) {
        return c < 0x20 || (c >= 0x7f && c < 0xa0) || c == 0x061c || c == 0x200e || c == 0x200f ||
               (c >= 0x202a && c <= 0x202e) || (c >= 0x2066 && c <= 0x2069);
    };
    if (std::none_of(text.cbegin(), text.cend(), [&](QChar c) { return escaped(c.unicode()); }))
        return text;
    QString out;
    out.reserve(text.size() + 16);
    for (const QChar c : text) {
        if (!escaped(c.unicode())) {
            out.append(c);
        } else if (c == u'\n' || c == u'\t' || c == u'\r') {
            out.append(c == u'\n' ? u"\\n" : c == u'\t' ? u"\\t" : u"\\r");
        } else {
            for (const char byte : QString(c).toUtf8())
                out.append(QStringLiteral("\\x%1").arg(uchar(byte), 2, 16, QLatin1Char('0')));
        }
    }
    return out;
}

QString FailureLine(const ChangeFailure& failure, const QByteArray& folder, const QString& fileSystemRange)
{
    return MessageName(RelativeToFolder(failure.path, folder)) + QStringLiteral(": ") +
           ChangeFailureText(failure, fileSystemRange);
}

} // namespace Kronel
