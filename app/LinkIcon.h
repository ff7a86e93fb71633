#pragma once
// The icon of a symbolic link in the file list: its target's icon with the link emblem in the
// lower left corner.

#include <QIcon>

// The theme's "emblem-symbolic-link" where it has one, else the program's own.
QIcon LinkEmblem();
QIcon WithLinkEmblem(const QIcon& target);
