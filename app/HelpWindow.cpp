#include "HelpWindow.h"

#include "UserDialogs.h"

#include <QGuiApplication>
#include <QRegularExpression>
#include <QScreen>
#include <QShortcut>
#include <QTextBrowser>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// The page's own styles are a web browser's: boxes with padding and borders, which the text browser
// draws as a coloured band behind every line. The window gives the page styles of its own.
const QString InWindowStyle =
    QStringLiteral("<style>"
                   "body { font-family: \"DejaVu Sans\", \"Segoe UI\", Arial, sans-serif; }"
                   "h1, h2, h3 { color: #1d4f91; }"
                   "table { border-collapse: collapse; }"
                   "th, td { border: 1px solid #dbe3e2; padding: 4px 8px; }"
                   "th { background: #eef2f1; }"
                   "code, kbd { font-family: \"DejaVu Sans Mono\", monospace; }"
                   ".hinweis { background: #fff4dc; }"
                   ".warnung { background: #fde8e6; }"
                   "</style>");

class THelpBrowser : public QTextBrowser
{
  public:
    using QTextBrowser::QTextBrowser;

    QVariant loadResource(int type, const QUrl& name) override
    {
        QVariant resource = QTextBrowser::loadResource(type, name);
        if (type != QTextDocument::HtmlResource || !resource.isValid())
            return resource;
        QString html = resource.typeId() == QMetaType::QByteArray ? QString::fromUtf8(resource.toByteArray())
                                                                  : resource.toString();
        static const QRegularExpression style(QStringLiteral("<style[^>]*>.*</style>"),
                                              QRegularExpression::DotMatchesEverythingOption |
                                                  QRegularExpression::CaseInsensitiveOption);
        html.replace(style, QString());
        const qsizetype head = html.indexOf(QLatin1String("</head>"), 0, Qt::CaseInsensitive);
        html.insert(head >= 0 ? head : 0, InWindowStyle);
        return html;
    }
};

} // namespace

THelpWindow::THelpWindow(QWidget* owner) : QWidget(owner, Qt::Window), m_browser(new THelpBrowser(this))
{
    setObjectName(QStringLiteral("frmHilfe"));
    setWindowTitle(QStringLiteral("Kronel – Hilfe"));
    m_browser->setObjectName(QStringLiteral("tbHilfe"));
    m_browser->document()->setDocumentMargin(16);
    // Anchors and other local pages open in the window; what lies on the web goes to the browser.
    m_browser->setOpenExternalLinks(true);
    // Esc closes it, as it does a dialog.
    auto* close = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    close->setContext(Qt::WindowShortcut);
    connect(close, &QShortcut::activated, this, &QWidget::close);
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
