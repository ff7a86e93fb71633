#include "KronelInfo.h"
#include "KronelMain.h"

#include <QApplication>
#include <QIcon>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kronel"));
    QGuiApplication::setDesktopFileName(QStringLiteral("kronel"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/kronel.svg")));

    QStringList paths = QApplication::arguments();
    paths.removeFirst();
    TfrmKronelMain window(paths);
    window.frmInfo = new TfrmInfo(&window, &window);
    window.show();
    // Without a window manager nobody else would activate the window, and activation fills the list.
    window.activateWindow();
    return app.exec();
}
