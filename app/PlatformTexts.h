#pragma once
// Platform layer: the few texts that name the desktop's own programs.
// PlatformTexts_unix.cpp (file managers of the Linux desktops) and PlatformTexts_win.cpp (Explorer).

#include <QString>

// What the desktop's file manager is called, as in "Pfad im … öffnen".
QString FileManagerName();
// The advice that follows the count of entries a change run could not change.
QString ChangeFailureAdvice(int failed);
