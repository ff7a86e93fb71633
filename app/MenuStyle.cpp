#include "MenuStyle.h"

#include "KronelMain.h"

#include <QStyleOptionMenuItem>
#include <QWidget>

TMenuStyle::TMenuStyle(QObject* parent) : QProxyStyle()
{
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
        size.setHeight(TfrmKronelMain::menuItemHeight(widget ? widget->logicalDpiY() : 96));
    return size;
}
