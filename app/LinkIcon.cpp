#include "LinkIcon.h"

#include <QIconEngine>
#include <QPainter>
#include <QPixmap>
#include <algorithm>

namespace {

// Drawn at whatever size the view asks for, so the emblem stays in proportion on every screen.
class TLinkIconEngine : public QIconEngine
{
  public:
    TLinkIconEngine(QIcon target, QIcon emblem) : m_target(std::move(target)), m_emblem(std::move(emblem)) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        m_target.paint(painter, rect, Qt::AlignCenter, mode, state);
        // Half the icon, but never so small that the arrow can't be made out.
        const int side = std::min(std::max(rect.width() / 2, 8), rect.width());
        const QRect corner(rect.left(), rect.bottom() + 1 - side, side, side);
        m_emblem.paint(painter, corner, Qt::AlignCenter, mode, state);
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        QPixmap pixmap(size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        paint(&painter, QRect(QPoint(0, 0), size), mode, state);
        return pixmap;
    }

    QIconEngine* clone() const override { return new TLinkIconEngine(m_target, m_emblem); }
    QString key() const override { return QStringLiteral("KronelLink"); }

  private:
    QIcon m_target;
    QIcon m_emblem;
};

} // namespace

QIcon LinkEmblem()
{
    return QIcon::fromTheme(QStringLiteral("emblem-symbolic-link"),
                            QIcon(QStringLiteral(":/icons/verknuepfung.svg")));
}

QIcon WithLinkEmblem(const QIcon& target)
{
    return QIcon(new TLinkIconEngine(target, LinkEmblem()));
}
