#include "KronelInfo.h"
#include "FileListPane.h"
#include "KronelMain.h"
#include "PathSpelling.h"
#include "filelist/FileListModel.h"
#include "filetime/NativePath.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QTimer>
#include <QTranslator>
#include <cstdio>

namespace {

// For the package check (tests/windows/zip_check.sh), which has no screen to look at: with
// KRONEL_START_CHECK set, once the first fill has listed the folder, the program names that folder
// and the selected entries on stderr and closes as "Beenden" does, saving its settings.
void reportStartAndClose(TfrmKronelMain& window)
{
    auto* poll = new QTimer(&window);
    const QDeadlineTimer deadline(60'000);
    QObject::connect(poll, &QTimer::timeout, &window, [&window, poll, deadline] {
        const bool listed =
            window.isVisible() && window.fileList().startupSelection().isEmpty() &&
                            window.fileList().model()->rowCount() > 0;
        if (!listed && !deadline.hasExpired())
            return;
        poll->stop();
        QStringList selected;
        for (const int row : window.fileList().selectedRows())
            selected << window.fileList().model()->caption(row);
        const QByteArray report =
            QStringLiteral("Ordner: %1\nAusgewählt: %2\n")
                .arg(Kronel::PathText(window.fileList().currentFolder()), selected.join(QLatin1Char('|')))
                .toUtf8();
        std::fwrite(report.constData(), 1, size_t(report.size()), stderr);
        std::fflush(stderr);
        window.close();
    });
    poll->start(100);
}

} // namespace

int main(int argc, char* argv[])
{
#ifdef Q_OS_WIN
    // Wine 8 hangs at the exit of a process in which a second thread ran PCRE2's JIT-compiled code, and
    // Qt matches patterns on its own (name filters, globs) wherever it is called from. Qt reads this
    // once, at the first pattern; the few short patterns here gain nothing from the JIT.
    qputenv("QT_ENABLE_REGEXP_JIT", "0");
#endif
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

    // QApplication has taken its own options out of argv by now.
    TfrmKronelMain window(CommandLinePaths(argc, argv));
    window.setInfoDialog(new TfrmInfo(window.programTexts(), &window));
    window.show();
    // Without a window manager nobody else would activate the window, and activation fills the list.
    window.activateWindow();
    if (qEnvironmentVariableIsSet("KRONEL_START_CHECK"))
        reportStartAndClose(window);
    return app.exec();
}
