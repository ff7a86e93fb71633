#pragma once
// Gives the items of the window's popup menus their fixed height; separators keep the style's.

#include <QProxyStyle>

class TMenuStyle : public QProxyStyle
{
    Q_OBJECT
  public:
    explicit TMenuStyle(QObject* parent = nullptr);

    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& contentsSize,
                           const QWidget* widget) const override;

    static int menuItemHeight(int logicalDpi); // 26 px at 96 dpi, rounded half away from zero
};
