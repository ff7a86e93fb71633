#pragma once
// Platform layer: what the properties window shows of an entry beyond its stamps and size.
// PropertiesWindowDetails_unix.cpp (owner, group and POSIX rights) and PropertiesWindowDetails_win.cpp
// (attributes and the owner from the security descriptor).

#include <QByteArray>
#include <QString>

struct EntryDetails
{
    bool isLink = false;
    bool danglingLink = false;
    QByteArray linkTarget;
    QString mimeName;    // only for entries whose content must not be read
    QString owner;       // empty: the row is hidden
    QString permissions; // empty: the row is hidden
    QString attributes;  // empty: the row is hidden
};

// False when the entry can't be reached at all.
bool ReadEntryDetails(const QByteArray& path, EntryDetails& out);
