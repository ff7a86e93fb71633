#include "HelpWindow.h"

#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>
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

bool OfferHelpWindow(QWidget* owner, const QUrl& page, const QString& reason)
{
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Hilfe"), reason, QMessageBox::NoButton, owner);
    QPushButton* inWindow =
        box.addButton(QStringLiteral("Hilfe im Fenster anzeigen"), QMessageBox::AcceptRole);
    QPushButton* cancel = box.addButton(QStringLiteral("Abbrechen"), QMessageBox::RejectRole);
    box.setDefaultButton(inWindow);
    box.setEscapeButton(cancel);
    box.exec();
    if (box.clickedButton() != inWindow)
        return false;

    auto* window = owner ? owner->findChild<THelpWindow*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
    if (!window)
        window = new THelpWindow(owner);
    window->showPage(page);
    return true;
}
