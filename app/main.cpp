#include "KronelInfo.h"
#include "KronelMain.h"

#include <QApplication>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    // German whatever LANG says: type names, numbers and the order of names follow the default
    // locale, so it is set before anything is formatted.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    QApplication::setApplicationName(QStringLiteral("Kronel"));
    QGuiApplication::setDesktopFileName(QStringLiteral("kronel"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/kronel.svg")));

    // Kronel speaks German whatever the desktop's language: Qt's own texts too, such as the edit
    // fields' context menus and the shortcut names in the menus. Without the file they stay English.
    QTranslator qtTexts;
    if (qtTexts.load(QStringLiteral("qtbase_de"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qtTexts);

    QStringList paths = QApplication::arguments();
    paths.removeFirst();
    TfrmKronelMain window(paths);
    window.frmInfo = new TfrmInfo(&window, &window);
    window.show();
    // Without a window manager nobody else would activate the window, and activation fills the list.
    window.activateWindow();
    return app.exec();
}
