#include "HelpWindow.h"

#include "UserDialogs.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTextBrowser>
#include <QVBoxLayout>
#include <algorithm>

THelpWindow::THelpWindow(QWidget* owner) : QWidget(owner, Qt::Window), m_browser(new QTextBrowser(this))
{
    setObjectName(QStringLiteral("frmHilfe"));
    setWindowTitle(QStringLiteral("Kronel – Hilfe"));
    m_browser->setObjectName(QStringLiteral("tbHilfe"));
    // Anchors and other local pages open in the window; what lies on the web goes to the browser.
    m_browser->setOpenExternalLinks(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_browser);

    const QScreen* screen = owner ? owner->screen() : QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    resize(std::min(960, area.width() * 9 / 10), std::min(800, area.height() * 9 / 10));
}

void THelpWindow::showPage(const QUrl& page)
{
    m_browser->setSource(page);
    show();
    raise();
    activateWindow();
}

bool OfferHelpWindow(TUserDialogs& dialogs, QWidget* owner, const QUrl& page, const QString& reason)
{
    TUserDialogs::Message offer;
    offer.caption = QStringLiteral("Hilfe");
    offer.text = reason;
    offer.icon = TUserDialogs::Warning;
    offer.buttons = TUserDialogs::Ok | TUserDialogs::Cancel;
    offer.defaultButton = TUserDialogs::Ok;
    offer.buttonTexts.insert(TUserDialogs::Ok, QStringLiteral("Hilfe im Fenster anzeigen"));
    if (dialogs.ask(offer) != TUserDialogs::Ok)
        return false;

    auto* window = owner ? owner->findChild<THelpWindow*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
    if (!window)
        window = new THelpWindow(owner);
    window->showPage(page);
    return true;
}
