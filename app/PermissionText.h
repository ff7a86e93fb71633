#pragma once
// POSIX rights as `ls -l` shows them, with the octal number: "-rw-r--r-- (0644)".

#include <QString>

QString PermissionText(quint32 mode);
