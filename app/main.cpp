#include "KronelInfo.h"
#include "KronelMain.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QStringList args = app.arguments();
    args.removeFirst();
    TfrmKronelMain w(args);
    w.show();
    return app.exec();
}
