/*
 * Builds the ten-character rights string from the mode bits in three passes: file type, the nine
 * rwx letters, then the special bits over the execute places.
 */
#include "PermissionText.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

QString PermissionText(quint32 mode)
{
    // Stays '-' on Windows, where the type tests are left out.
    char type = '-';
#ifndef _WIN32
    if (S_ISDIR(mode))
        type = 'd';
    else if (S_ISLNK(mode))
        type = 'l';
    else if (S_ISCHR(mode))
        type = 'c';
    else if (S_ISBLK(mode))
        type = 'b';
    else if (S_ISFIFO(mode))
        type = 'p';
    else if (S_ISSOCK(mode))
        type = 's';
#endif
    QString text(10, QLatin1Char('-'));
    text[0] = QLatin1Char(type);
    const char letters[] = "rwxrwxrwx";
    for (int i = 0; i < 9; ++i)
        if (mode & (0400u >> i))
            text[i + 1] = QLatin1Char(letters[i]);
    // setuid, setgid and sticky replace the execute letter, capital when execute is off.
    const struct
    {
        quint32 bit;
        int place;
        char on;
        char off;
    } specials[] = {{04000u, 3, 's', 'S'}, {02000u, 6, 's', 'S'}, {01000u, 9, 't', 'T'}};
    // Must run after the rwx loop, since it reads the execute letter already placed: 04755 gives
    // "-rwsr-xr-x (4755)", 04644 gives "-rwSr--r-- (4644)".
    for (const auto& s : specials)
        if (mode & s.bit)
            text[s.place] = QLatin1Char(text[s.place] == QLatin1Char('x') ? s.on : s.off);
    return QStringLiteral("%1 (%2)").arg(text).arg(mode & 07777u, 4, 8, QLatin1Char('0'));
}
