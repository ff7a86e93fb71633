#include "HelpSystem.h"

#include "UserDialogs.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QList>
#include <QPointer>

namespace {

QList<QPointer<THTMLHelpDatabase>>& databases()
{
    static QList<QPointer<THTMLHelpDatabase>> list;
    return list;
}

QList<QPointer<THTMLBrowserHelpViewer>>& viewers()
{
    static QList<QPointer<THTMLBrowserHelpViewer>> list;
    return list;
}

void showHelpError(TUserDialogs& dialogs, const QString& text)
{
    dialogs.tell({.caption = QStringLiteral("Hilfe"),
                  .text = text,
                  .icon = TUserDialogs::Error,
                  .buttons = TUserDialogs::Cancel,
                  .defaultButton = TUserDialogs::Cancel});
}

} // namespace

THTMLHelpDatabase::THTMLHelpDatabase(QObject* parent) : QObject(parent)
{
    databases().append(this);
}

THTMLHelpDatabase::~THTMLHelpDatabase()
{
    databases().removeAll(this);
}

bool THTMLHelpDatabase::handlesKeyword(const QString& keyword) const
{
    return !KeywordPrefix.isEmpty() && keyword.startsWith(KeywordPrefix) &&
           keyword.size() > KeywordPrefix.size();
}

QString THTMLHelpDatabase::pageFile(const QString& keyword) const
{
    if (!handlesKeyword(keyword) || !BaseURL.isLocalFile())
        return {};
    const QString relative = keyword.mid(KeywordPrefix.size());
    return QDir::cleanPath(BaseURL.toLocalFile() + QLatin1Char('/') + relative);
}

THTMLBrowserHelpViewer::THTMLBrowserHelpViewer(QObject* parent) : QObject(parent)
{
    viewers().append(this);
}

THTMLBrowserHelpViewer::~THTMLBrowserHelpViewer()
{
    viewers().removeAll(this);
}

bool THTMLBrowserHelpViewer::ShowURL(const QUrl& url) const
{
    return QDesktopServices::openUrl(url);
}

bool ShowHelpOrErrorForKeyword(TUserDialogs& dialogs, const QString& HelpDatabaseID, const QString& Keyword)
{
    THTMLHelpDatabase* database = nullptr;
    for (const auto& candidate : std::as_const(databases())) {
        if (candidate && (HelpDatabaseID.isEmpty() || candidate->objectName() == HelpDatabaseID) &&
            candidate->handlesKeyword(Keyword)) {
            database = candidate;
            break;
        }
    }
    if (!database) {
        showHelpError(dialogs, QStringLiteral("Zum Stichwort „%1“ gibt es keine Hilfe.").arg(Keyword));
        return false;
    }

    const QString file = database->pageFile(Keyword);
    if (file.isEmpty() || !QFileInfo(file).isFile()) {
        const QString shown = file.isEmpty() ? Keyword : QDir::toNativeSeparators(file);
        showHelpError(dialogs, QStringLiteral("Die Hilfedatenbank „%1“ hat die Datei „%2“ nicht gefunden.")
                                   .arg(database->objectName(), shown));
        return false;
    }

    THTMLBrowserHelpViewer* viewer = nullptr;
    for (const auto& candidate : std::as_const(viewers())) {
        if (candidate) {
            viewer = candidate;
            break;
        }
    }
    if (!viewer) {
        showHelpError(dialogs, QStringLiteral("Es ist kein Programm zum Anzeigen der Hilfe eingerichtet."));
        return false;
    }
    const QUrl page = QUrl::fromLocalFile(file);
    if (!viewer->ShowURL(page)) {
        const QString reason =
            QStringLiteral("Die Hilfeseite „%1“ konnte nicht im Webbrowser geöffnet werden.")
                .arg(QDir::toNativeSeparators(file));
        if (viewer->Fallback)
            return viewer->Fallback(page, reason);
        showHelpError(dialogs, reason);
        return false;
    }
    return true;
}

QStringList helpFolderCandidates(const QString& programFolder)
{
    QStringList folders;
    const auto add = [&folders](const QString& folder) {
        const QString clean = QDir::cleanPath(folder);
        if (!folders.contains(clean))
            folders.append(clean);
    };
    add(programFolder + QStringLiteral("/Hilfe"));
    add(programFolder + QStringLiteral("/../share/kronel/Hilfe"));
#ifdef KRONEL_DATADIR
    add(QStringLiteral(KRONEL_DATADIR "/Hilfe"));
#endif
    return folders;
}

QString findHelpFolder(const QStringList& candidates, const QString& pageName)
{
    for (const QString& folder : candidates) {
        if (QFileInfo(folder + QLatin1Char('/') + pageName).isFile())
            return folder;
    }
    return candidates.value(0);
}
