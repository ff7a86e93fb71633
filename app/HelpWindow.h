#pragma once
// The help page in a window of the program's own, for a system where no web browser opens it.

#include <QUrl>
#include <QWidget>

class TUserDialogs;

class QTextBrowser;

class THelpWindow : public QWidget
{
    Q_OBJECT
  public:
    // A window of its own that closes with owner.
    explicit THelpWindow(QWidget* owner);

    void showPage(const QUrl& page);

  private:
    QTextBrowser* m_browser;
};

// Tells why the browser did not open page and offers the help window instead. Returns whether the
// page is shown.
bool OfferHelpWindow(TUserDialogs& dialogs, QWidget* owner, const QUrl& page, const QString& reason);
