#pragma once
// A small keyword help system: databases turn keywords into HTML pages under a base URL,
// a viewer hands those pages to the desktop's web browser.

#include <QObject>
#include <QStringList>
#include <QUrl>

class TUserDialogs;

// Answers keywords that begin with KeywordPrefix with the page of the same relative name under
// BaseURL. Registers itself with the help system while it exists.
class THTMLHelpDatabase : public QObject
{
    Q_OBJECT
  public:
    explicit THTMLHelpDatabase(QObject* parent = nullptr);
    ~THTMLHelpDatabase() override;

    QString KeywordPrefix;
    QUrl BaseURL; // a folder URL ending in '/'

    bool handlesKeyword(const QString& keyword) const;
    // The local file the keyword stands for; empty if the keyword isn't this database's.
    QString pageFile(const QString& keyword) const;
};

// Opens help pages in the default web browser. Registers itself with the help system while it exists.
class THTMLBrowserHelpViewer : public QObject
{
    Q_OBJECT
  public:
    explicit THTMLBrowserHelpViewer(QObject* parent = nullptr);
    ~THTMLBrowserHelpViewer() override;

    bool ShowURL(const QUrl& url) const;

    // Where the browser does not open a page: given the page and why, returns whether it shows the
    // page some other way. Without one, the error box says why.
    std::function<bool(const QUrl& page, const QString& reason)> Fallback;
};

// Shows the page for Keyword from the database named HelpDatabaseID (any database if empty);
// if that isn't possible, the help system's error box (error icon, one "Abbrechen" button) says why
// through dialogs. Returns whether the page was opened.
bool ShowHelpOrErrorForKeyword(TUserDialogs& dialogs, const QString& HelpDatabaseID, const QString& Keyword);

// Folders where the help pages may lie, in the order they are tried: beside the program, in the
// data folder of an installation relative to the program, in the data folder it was built for.
QStringList helpFolderCandidates(const QString& programFolder);
// The first candidate folder that holds pageName, or the first candidate if none does.
QString findHelpFolder(const QStringList& candidates, const QString& pageName);
