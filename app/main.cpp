#include "KronelInfo.h"
#include "KronelMain.h"

#include <QApplication>
#include <QIcon>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kronel"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/kronel.svg")));

    QStringList paths = QApplication::arguments();
    paths.removeFirst();
    TfrmKronelMain window(paths);
    window.frmInfo = new TfrmInfo(&window, &window);
    window.show();
    return app.exec();
}
