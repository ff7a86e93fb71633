#include "ScreenFit.h"

#include <algorithm>

QRect FitFrameInto(const QRect& client, const QMargins& frame, const QRect& screen)
{
    QRect outer = client.marginsAdded(frame);
    outer.setWidth(std::min(outer.width(), screen.width()));
    outer.setHeight(std::min(outer.height(), screen.height()));
    outer.moveLeft(std::clamp(outer.left(), screen.left(), screen.right() - outer.width() + 1));
    outer.moveTop(std::clamp(outer.top(), screen.top(), screen.bottom() - outer.height() + 1));
    return outer.marginsRemoved(frame);
}

QRect KeepTitleBarOn(const QRect& client, const QMargins& frame, const QRect& screen)
{
    const int top = client.top() - frame.top();
    return top < screen.top() ? client.translated(0, screen.top() - top) : client;
}
