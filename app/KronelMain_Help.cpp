// Program information and help.
#include "HelpSystem.h"
#include "HelpWindow.h"
#include "KronelInfo.h"
#include "KronelMain.h"
#include "UserDialogs.h"
#include "ui_KronelMain.h"

#include <QCoreApplication>
#include <QShortcut>

namespace {
// The keyword repeats the prefix in front of the page name. initHelpBase cuts off as many
// characters as the prefix has, so "Hilfe/KronelHilfe.html" gives "KronelHilfe.html"; change both
// together.
const QString HelpKeyword = QStringLiteral("Hilfe/KronelHilfe.html");
const QString HelpKeywordPrefix = QStringLiteral("Hilfe/");
} // namespace

void TfrmKronelMain::setupHelp()
{
    HTMLHelpDatabase = new THTMLHelpDatabase(this);
    HTMLHelpDatabase->setObjectName(QStringLiteral("HTMLHelpDatabase"));
    HTMLHelpDatabase->KeywordPrefix = HelpKeywordPrefix;
    HTMLBrowserHelpViewer = new THTMLBrowserHelpViewer(this);
    HTMLBrowserHelpViewer->setObjectName(QStringLiteral("HTMLBrowserHelpViewer"));
    // Only the window is captured, so m_dialogs is dereferenced when the fallback is called, not
    // during set-up.
    HTMLBrowserHelpViewer->Fallback = [this](const QUrl& page, const QString& reason) {
        return OfferHelpWindow(*m_dialogs, this, page, reason);
    };

    connect(ui->actProgInfo, &QAction::triggered, this, &TfrmKronelMain::actProgInfoExecute);
    connect(ui->actHilfe, &QAction::triggered, this, &TfrmKronelMain::actHilfeExecute);

    // F1 is the window's own help; no control has help of its own.
    auto* f1 = new QShortcut(QKeySequence(Qt::Key_F1), this);
    f1->setObjectName(QStringLiteral("scHilfe"));
    // Fires whichever child widget has the focus, as long as this window is the active one.
    f1->setContext(Qt::WindowShortcut);
    connect(f1, &QShortcut::activated, this, &TfrmKronelMain::actHilfeExecute);
}

void TfrmKronelMain::initHelpBase()
{
    const QString page = HelpKeyword.mid(HelpKeywordPrefix.size());
    const QString folder = findHelpFolder(helpFolderCandidates(QCoreApplication::applicationDirPath()), page);
    // The closing slash marks the last segment as a folder; standard URL resolution would
    // otherwise replace that segment with the page name.
    HTMLHelpDatabase->BaseURL = QUrl::fromLocalFile(folder + QLatin1Char('/'));
}

TProgramTexts TfrmKronelMain::programTexts() const
{
    return {CompanyName, LegalCopyright, ProductName};
}

void TfrmKronelMain::setInfoDialog(TfrmInfo* dialog)
{
    frmInfo = dialog;
}

void TfrmKronelMain::actProgInfoExecute()
{
    // Without a dialog handed over through setInfoDialog, the command does nothing.
    if (frmInfo)
        frmInfo->exec();
}

void TfrmKronelMain::actHilfeExecute()
{
    ShowHelpOrErrorForKeyword(*m_dialogs, QString(), HelpKeyword);
}
