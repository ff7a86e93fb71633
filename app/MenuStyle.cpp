/*
 * Scales the height of popup menu entries with the widget's logical dpi and leaves all other sizes
 * to the base style.
 */
#include "MenuStyle.h"

#include <QStyleOptionMenuItem>
#include <QWidget>
#include <cmath>

TMenuStyle::TMenuStyle(QObject* parent) : QProxyStyle()
{
    // QProxyStyle's constructor takes a base style, not a parent, so ownership is set here.
    setParent(parent);
}

QSize TMenuStyle::sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& contentsSize,
                                   const QWidget* widget) const
{
    QSize size = QProxyStyle::sizeFromContents(type, option, contentsSize, widget);
    if (type != CT_MenuItem)
        return size;
    const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
    if (item && item->menuItemType != QStyleOptionMenuItem::Separator)
        size.setHeight(menuItemHeight(widget ? widget->logicalDpiY() : 96));
    return size;
}

int TMenuStyle::menuItemHeight(int logicalDpi)
{
    // At 120 dpi, 32.5 becomes 33.
    return static_cast<int>(std::lround(26.0 * logicalDpi / 96.0));
}
