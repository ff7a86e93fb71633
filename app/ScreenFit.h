#pragma once
// Window bounds against a screen, once the window manager has said how wide its frame is.

#include <QMargins>
#include <QRect>

// The client bounds whose frame lies wholly on screen: moved inside first, made smaller only where
// the frame is larger than the screen. client as it is where it already fits.
QRect FitFrameInto(const QRect& client, const QMargins& frame, const QRect& screen);

// The client bounds moved down just far enough that the title bar is below the screen's top, so
// that the window can be taken and moved; nothing else changes.
QRect KeepTitleBarOn(const QRect& client, const QMargins& frame, const QRect& screen);
