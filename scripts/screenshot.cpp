// kronel-screenshot OUT.png PATH...
// Shows the main window on the folder of the first PATH (the named entries selected), lets it fill,
// and saves the drawn window. Meant for the offscreen platform; see scripts/screenshot.sh.
#include "app/KronelInfo.h"
#include "app/KronelMain.h"
#include "filetime/NativePath.h"

#include <QApplication>
#include <QLocale>
#include <QTimer>
#include <cstdio>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QStringList args = app.arguments();
    args.removeFirst();
    if (args.size() < 2) {
        std::fprintf(stderr, "Aufruf: kronel-screenshot AUSGABE.png PFAD...\n");
        return 2;
    }
    const QString out = args.takeFirst();
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));

    QList<QByteArray> paths;
    for (const QString& arg : std::as_const(args))
        paths.append(Kronel::NativePath(arg));
    TfrmKronelMain window(paths);
    window.setInfoDialog(new TfrmInfo(window.programTexts(), &window));
    window.show();
    window.activateWindow();

    int result = 1;
    QTimer::singleShot(1500, &app, [&] {
        // The picture shows no text cursor caught mid-blink in the date field.
        if (QWidget* focused = window.focusWidget())
            focused->clearFocus();
        if (window.grab().save(out))
            result = 0;
        else
            std::fprintf(stderr, "%s konnte nicht gespeichert werden.\n", qPrintable(out));
        app.quit();
    });
    app.exec();
    return result;
}
