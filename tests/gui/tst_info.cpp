// Program information dialog, picture resampling and the help opened from the main window.

#include "../TestFiles.h"
#include "HelpSystem.h"
#include "KronelInfo.h"
#include "KronelMain.h"
#include "ResampleBitmap.h"
#include "ShownWindow.h"
#include "journal/HistoryFolder.h"
#include "settings/VersionInfo.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLocale>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScreen>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTimer>
#include <functional>
#include <memory>

// Stands in for the web browser: records what it is asked to open.
class TWebBrowser : public QObject
{
    Q_OBJECT
  public:
    // Kept in the order of arrival. The link test compares the whole list, so a URL opened twice
    // fails it just as a missing one does.
    QList<QUrl> opened;
  public slots:
    // Must stay a slot named open that takes a QUrl: QDesktopServices::setUrlHandler finds it by
    // that name at run time, so a rename would still compile but no longer record anything.
    void open(const QUrl& url) { opened.append(url); }
};

// QtTest runs the private slots: initTestCase once, then init and cleanup around each test
// function, and around each row where a _data function supplies rows. Each row therefore starts
// with a new main window, while the temporary folders, the registry sandbox and the URL catcher
// live for the whole run.
class TstInfo : public QObject
{
    Q_OBJECT
  private slots:
    void initTestCase();
    void init();
    void cleanup();

    void programInfoShownTwice();
    void lizenzinfoAndOk_data();
    void lizenzinfoAndOk();
    void legalNoticeTells_data();
    void legalNoticeTells();
    void bannerShownAtControlSize();

    void resampleSize_data();
    void resampleSize();
    void resampleShrinkAveragesBlocks();
    void resampleEnlargeKeepsFlatColour_data();
    void resampleEnlargeKeepsFlatColour();

    void help_data();
    void help();
    void helpFolderLookup_data();
    void helpFolderLookup();
    void helpWithoutABrowser_data();
    void helpWithoutABrowser();
    void helpWindowFollowsLinks_data();
    void helpWindowFollowsLinks();

  private:
    // Runs check inside the dialog's modal loop once it is shown; check must close the dialog.
    void whileDialogShown(const std::function<void(TfrmInfo*)>& check);
    // Makes a help page with an anchor, a picture and links in base, shows it with F1 where no
    // browser opens and presses answer in the offer; returns the page.
    QString helpWithoutBrowser(const QTemporaryDir& base, const QString& answer);

    // Holds the settings and, below state, the history of this process. Members are destroyed in
    // reverse order, so both folders outlive the sandbox and the window declared after them.
    QTemporaryDir m_config;
    QTemporaryDir m_folder;
    std::unique_ptr<RegistrySandbox> m_registry;
    // Created in init and destroyed in cleanup. Pointers to its dialogs or to the help window must
    // not be kept from one row to the next.
    std::unique_ptr<TfrmKronelMain> m_window;
    TUrlCatcher m_urls;
    // Refers to the list inside m_urls and so has to be declared after it. Clearing it in init
    // empties the catcher itself.
    QList<QUrl>& m_opened = m_urls.opened;
    // One entry per message box. Timers that answer a real box append its text and buttons joined
    // with "|"; where the recorder stands in for the boxes, help() copies the recorder's texts
    // here.
    QStringList m_errors;
};

namespace {

// Searches the whole tree below parent and ends the test program if nothing has both the name and
// the type T. Callers can therefore use the result without a null check; where a missing widget is
// a valid outcome, findChild is used directly.
template <typename T> T* child(QObject* parent, const char* name)
{
    T* found = parent->findChild<T*>(QString::fromLatin1(name));
    if (!found)
        qFatal("no child %s", name);
    return found;
}

// The same seed gives the same picture on each run, so a failing pixel can be found again.
QImage noisyImage(int width, int height, quint32 seed)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    QRandomGenerator random(seed);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // In a premultiplied format no colour channel may exceed alpha. The colours are
            // therefore drawn from 0 to a: with a = 100, bounded(101) gives 0 to 100.
            const int a = random.bounded(256);
            image.setPixel(x, y,
                           qRgba(random.bounded(a + 1), random.bounded(a + 1), random.bounded(a + 1), a));
        }
    }
    return image;
}

// Every pixel of small is the mean of its 2 x 2 block of large, channel by channel, to within rounding.
QString firstBlockMismatch(const QImage& large, const QImage& small)
{
    // Both pictures go to premultiplied form because only there is a plain mean per channel right:
    // in straight colours, a nearly transparent pixel would count as much as an opaque one. large
    // must be at least twice as wide and high as small, or the reads below leave the picture.
    const QImage a = large.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QImage b = small.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const auto channels = [](QRgb p) { return std::array<int, 4>{qAlpha(p), qRed(p), qGreen(p), qBlue(p)}; };
    for (int y = 0; y < b.height(); ++y) {
        for (int x = 0; x < b.width(); ++x) {
            const auto got = channels(b.pixel(x, y));
            const auto p00 = channels(a.pixel(2 * x, 2 * y));
            const auto p10 = channels(a.pixel(2 * x + 1, 2 * y));
            const auto p01 = channels(a.pixel(2 * x, 2 * y + 1));
            const auto p11 = channels(a.pixel(2 * x + 1, 2 * y + 1));
            for (int c = 0; c < 4; ++c) {
                // Dividing by 4.0 keeps the fraction. Values 10, 11, 20 and 22 have the mean
                // 15.75, so 15 and 16 pass while 17 is off by 1.25 and is reported.
                const double mean = (p00[c] + p10[c] + p01[c] + p11[c]) / 4.0;
                if (std::abs(got[c] - mean) > 1.0)
                    return QStringLiteral("pixel %1,%2 channel %3: %4, mean %5")
                        .arg(x)
                        .arg(y)
                        .arg(c)
                        .arg(got[c])
                        .arg(mean);
            }
        }
    }
    // An empty string means that all pixels matched; callers test isEmpty() and print the text
    // otherwise.
    return {};
}

} // namespace

// A failed check here keeps QtTest from running the tests at all, so none of them starts with only
// half of the surroundings set up.
void TstInfo::initTestCase()
{
    QVERIFY(m_config.isValid());
    QVERIFY(m_folder.isValid());
    // Set before the sandbox and the first window are created, so that what they read from the
    // environment already points into the temporary folder.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_config.path()));
    // Also has to come before the rows of legalNoticeTells are built, since one of them asks
    // Kronel::HistoryFolder() for the path the notice must show.
    qputenv(HistoryBaseVariable(), QFile::encodeName(m_config.path() + QStringLiteral("/state")));
    m_registry = std::make_unique<RegistrySandbox>();
    QVERIFY2(m_registry->problem().isEmpty(), qPrintable(m_registry->problem()));
    // Fixes the language and number format, so the results don't depend on the locale of the
    // machine running the tests.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    QFile file(m_folder.filePath(QStringLiteral("a.txt")));
    QVERIFY(file.open(QIODevice::WriteOnly));
}

void TstInfo::init()
{
    // The catcher and the error list outlive a row; without clearing them, a URL or message from
    // the row before would be counted in this one.
    m_opened.clear();
    m_errors.clear();
    Dialogs().reset();

    m_window = RecordedWindow(QStringList{m_folder.path() + QLatin1Char('/')});
    // The dialog is installed before the window is shown. whileDialogShown later looks it up below
    // the window by the name frmInfo.
    m_window->setInfoDialog(new TfrmInfo(m_window->programTexts(), m_window.get()));
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

// QtTest calls this after a failed test as well, so a row that stopped halfway doesn't pass its
// window or its dialog settings on. The window goes first and the dialogs are reset when it no
// longer exists.
void TstInfo::cleanup()
{
    m_window.reset();
    Dialogs().reset();
}

// Triggering the action blocks until the dialog is closed, so the check has to be queued first:
// the zero timer fires inside the dialog's own event loop. Capturing by reference works because
// this function is still waiting in trigger() at that moment. A failing QVERIFY inside check
// leaves only that lambda, after which the dialog is closed here.
void TstInfo::whileDialogShown(const std::function<void(TfrmInfo*)>& check)
{
    auto* dialog = Named<TfrmInfo>(*m_window, "frmInfo");
    bool ran = false;
    QTimer::singleShot(0, dialog, [&] {
        ran = true;
        check(dialog);
        // A failed check leaves the dialog open; close it so exec() returns.
        if (dialog->isVisible())
            dialog->reject();
    });
    child<QAction>(m_window.get(), "actProgInfo")->trigger();
    // Without this, an action that opened no dialog would let the test pass without a single check
    // having run.
    QVERIFY(ran);
    QVERIFY(!dialog->isVisible());
}

// Opens the same dialog object twice in one window. Texts that were appended on each showing
// instead of being set would differ the second time.
void TstInfo::programInfoShownTwice()
{
    QStringList labels;
    QStringList notices;
    for (int i = 0; i < 2; ++i) {
        whileDialogShown([&](TfrmInfo* dialog) {
            QVERIFY(dialog->isVisible());
            QVERIFY(dialog->isModal());
            labels.append(child<QLabel>(dialog, "lblCopyright")->text());
            notices.append(child<QPlainTextEdit>(dialog, "memInfo")->toPlainText());
            QCOMPARE(child<QPlainTextEdit>(dialog, "memInfo")->textCursor().position(), 0);
            // Lizenzinfo opens the notice, the first Ok only leads back from it, and the second Ok
            // closes the dialog. The second round thus starts after a full pass through both
            // views.
            QTest::mouseClick(child<QPushButton>(dialog, "btnLizenzinfo"), Qt::LeftButton);
            QTest::mouseClick(child<QPushButton>(dialog, "btnOk"), Qt::LeftButton);
            QTest::mouseClick(child<QPushButton>(dialog, "btnOk"), Qt::LeftButton);
        });
    }
    // A check that fails inside the dialog doesn't end this function, so the lists can be short.
    // The size is tested before labels[1] and notices[1] are read.
    QCOMPARE(labels.size(), 2);
    QCOMPARE(labels[1], labels[0]);
    QCOMPARE(notices[1], notices[0]);

    const QString label = labels[0];
    QVERIFY2(label.contains(m_window->programTexts().ProductName + QStringLiteral(" Version ") + GetProgramVersion(2)),
             qPrintable(label));
    QVERIFY2(label.contains(m_window->programTexts().LegalCopyright), qPrintable(label));
    QVERIFY2(label.contains(TfrmInfo::Website), qPrintable(label));
    QVERIFY(!m_window->programTexts().ProductName.isEmpty());

    // Taken from the second showing, where a heading or address added once more would bring the
    // counts below to 2.
    const QString notice = notices[1];
    QCOMPARE(notice.count(QStringLiteral("Rechtliche Hinweise")), 1);
    QCOMPARE(notice.count(TfrmInfo::Email), 1);
    QVERIFY(notice.startsWith(m_window->programTexts().ProductName + QLatin1Char(' ') + GetProgramVersion(2)));
    QVERIFY(notice.contains(m_window->programTexts().CompanyName));
}

void TstInfo::lizenzinfoAndOk_data()
{
    QTest::addColumn<bool>("byKeyboard");
    QTest::newRow("buttons") << false;
    QTest::newRow("Esc acts as Ok") << true;
}

void TstInfo::lizenzinfoAndOk()
{
    QFETCH(bool, byKeyboard);
    whileDialogShown([&](TfrmInfo* dialog) {
        auto* lizenz = child<QPushButton>(dialog, "btnLizenzinfo");
        auto* ok = child<QPushButton>(dialog, "btnOk");
        auto* text = child<QPlainTextEdit>(dialog, "memInfo");
        auto* textBackground = child<QWidget>(dialog, "shpTextHintergrund");
        // Escape goes to the dialog and the click to the button, yet both must take the same two
        // steps: back from the notice first, then out of the dialog.
        const auto pressOk = [&] {
            if (byKeyboard)
                QTest::keyClick(dialog, Qt::Key_Escape);
            else
                QTest::mouseClick(ok, Qt::LeftButton);
        };

        QVERIFY(lizenz->isVisible());
        QVERIFY(!text->isVisible());
        QVERIFY(!textBackground->isVisible());

        QTest::mouseClick(lizenz, Qt::LeftButton);
        QVERIFY(!lizenz->isVisible());
        QVERIFY(text->isVisible());
        QVERIFY(textBackground->isVisible());
        QVERIFY(ok->isVisible());

        pressOk();
        QVERIFY(dialog->isVisible());
        QVERIFY(lizenz->isVisible());
        QVERIFY(!text->isVisible());
        QVERIFY(!textBackground->isVisible());

        pressOk();
        QVERIFY(!dialog->isVisible());
        // The result is Rejected for the mouse row too, so callers can't tell Ok from Escape by
        // the dialog's result.
        QCOMPARE(dialog->result(), int(QDialog::Rejected));
    });
}

void TstInfo::legalNoticeTells_data()
{
    QTest::addColumn<QString>("words");
    QTest::addColumn<bool>("present");

    // The folder this process's runs really go to.
    QTest::newRow("where the history is")
        << QStringLiteral("„") + QDir::toNativeSeparators(Kronel::HistoryFolder()) + QStringLiteral("“")
        << true;
    QTest::newRow("what it holds") << QStringLiteral("mit ihren Pfaden und ihren Zeitstempeln") << true;
    QTest::newRow("how to delete it") << QStringLiteral("löschen Sie diesen Ordner") << true;
    // A row with present = false: the notice must not contain these words. It passes on any text
    // without them, so a changed wording has to be followed here by hand.
    QTest::newRow("no claim of keeping nothing") << QStringLiteral("kein Protokoll") << false;
    QTest::newRow("free software, GPL 3 or later")
        << QStringLiteral("ist freie Software: Sie können es unter den Bedingungen der GNU General Public "
                          "License, wie von der Free Software Foundation veröffentlicht, weitergeben und "
                          "verändern, entweder nach Version 3 der Lizenz oder (nach Ihrer Wahl) jeder "
                          "späteren Version.")
        << true;
    QTest::newRow("where the licences are")
        << QStringLiteral("Lizenzen der Bibliotheken, die es verwendet, finden Sie im Ordner „") +
               QDir::toNativeSeparators(TfrmInfo::LicenseFolder()) + QStringLiteral("“")
        << true;
#ifdef Q_OS_WIN
    // The package's LICENSES folder, wherever the zip was unpacked.
    QTest::newRow("licences beside the program")
        << QStringLiteral("„") +
               QDir::toNativeSeparators(QCoreApplication::applicationDirPath() +
                                        QStringLiteral("/LICENSES")) +
               QStringLiteral("“")
        << true;
#endif
}

void TstInfo::legalNoticeTells()
{
    QFETCH(QString, words);
    QFETCH(bool, present);
    whileDialogShown([&](TfrmInfo* dialog) {
        // Read without pressing Lizenzinfo first: the text is already in memInfo while the field
        // is still hidden.
        const QString notice = child<QPlainTextEdit>(dialog, "memInfo")->toPlainText();
        QVERIFY2(notice.contains(words) == present, qPrintable(notice));
        dialog->reject();
    });
}

void TstInfo::bannerShownAtControlSize()
{
    const QImage stored(QStringLiteral(":/images/banner.png"));
    // Exactly twice the control's 660 x 200 in both directions. firstBlockMismatch relies on this
    // when it compares 2 x 2 blocks at scale 1.
    QCOMPARE(stored.size(), QSize(1320, 400));
    QVERIFY(stored.hasAlphaChannel());
    m_window->move(m_window->pos() + QPoint(37, 23)); // centred on the screen, not on the window

    whileDialogShown([&](TfrmInfo* dialog) {
        QCOMPARE(dialog->size(), QSize(760, 410));
        QVERIFY(dialog->windowFlags().testFlag(Qt::FramelessWindowHint));
        QVERIFY(dialog->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        const QPoint offCentre =
            dialog->frameGeometry().center() - dialog->screen()->availableGeometry().center();
        // manhattanLength adds both distances, which leaves one pixel of rounding in each
        // direction: an offset of 1,1 gives 2 and passes, 2,1 gives 3 and fails.
        QVERIFY2(offCentre.manhattanLength() <= 2,
                 qPrintable(QStringLiteral("%1,%2").arg(offCentre.x()).arg(offCentre.y())));
        auto* picture = child<QLabel>(dialog, "imgHintergrund");
        QCOMPARE(picture->geometry(), QRect(40, 45, 660, 200));
        // The expected pixels depend on the screen's density, so each run checks just one of the
        // three branches below.
        const qreal scale = picture->devicePixelRatioF();
        const QImage shown = picture->pixmap().toImage();
        QCOMPARE(shown.devicePixelRatio(), scale);
        if (scale == 1.0) {
            QCOMPARE(shown.size(), QSize(660, 200));
            const QString mismatch = firstBlockMismatch(stored, shown);
            QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
        } else if (scale == 2.0) {
            // At twice the density the stored picture already has the control's size.
            QCOMPARE(shown.size(), QSize(1320, 400));
            // QImage's comparison treats pictures of different formats as unequal, so both are
            // converted to one format before their pixels are compared.
            QVERIFY(shown.convertToFormat(QImage::Format_ARGB32_Premultiplied) ==
                    stored.convertToFormat(QImage::Format_ARGB32_Premultiplied));
        } else {
            // At other densities only the size is checked: a scale of 1.5 gives 990 x 300. The
            // blocks no longer fall on whole pixels, so no simple mean is available to compare
            // with.
            QCOMPARE(shown.size(), QSize(qRound(660 * scale), qRound(200 * scale)));
        }
        dialog->btnOkClick();
    });
}

// A width or height of 0 asks for that side to be worked out from the other one so that the
// proportions stay; with both given, the picture is stretched to exactly that size.
void TstInfo::resampleSize_data()
{
    QTest::addColumn<QSize>("source");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<QSize>("expected");

    QTest::newRow("same size") << QSize(1320, 400) << 1320 << 400 << QSize(1320, 400);
    QTest::newRow("width from height, same size") << QSize(1320, 400) << 0 << 400 << QSize(1320, 400);
    // 1320 * 200 / 400 = 660.
    QTest::newRow("width 0, height 200") << QSize(1320, 400) << 0 << 200 << QSize(660, 200);
    QTest::newRow("height 0, width 660") << QSize(1320, 400) << 660 << 0 << QSize(660, 200);
    // 1000 * 100 / 300 = 333.3, and the fraction is dropped.
    QTest::newRow("width truncated") << QSize(1000, 300) << 0 << 100 << QSize(333, 100);
    QTest::newRow("enlarged") << QSize(660, 200) << 1320 << 400 << QSize(1320, 400);
    QTest::newRow("ratio changed") << QSize(40, 40) << 30 << 10 << QSize(30, 10);
}

void TstInfo::resampleSize()
{
    QFETCH(QSize, source);
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(QSize, expected);

    QImage image = noisyImage(source.width(), source.height(), 7);
    // The copy shares its pixels with image until one of them is written to. Equal cache keys
    // afterwards show that a call for the same size never touched the picture.
    const QImage before = image;
    ResampleBitmap(image, width, height, TResampleFilter::Lanczos);
    QCOMPARE(image.size(), expected);
    if (expected == source) {
        QCOMPARE(image.cacheKey(), before.cacheKey()); // not even copied
    } else {
        QCOMPARE(image.format(), before.format());
    }
}

// At exactly half the size, both filters have to stay within one step of the plain block mean,
// even on noise, where neighbouring pixels differ strongly.
void TstInfo::resampleShrinkAveragesBlocks()
{
    const QImage large = noisyImage(1320, 400, 42);
    for (TResampleFilter filter : {TResampleFilter::Lanczos, TResampleFilter::Linear}) {
        // Copied anew for each filter, because ResampleBitmap changes its argument and large is
        // still needed for the comparison.
        QImage small = large;
        ResampleBitmap(small, 660, 200, filter);
        QCOMPARE(small.size(), QSize(660, 200));
        const QString mismatch = firstBlockMismatch(large, small);
        QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
    }
}

void TstInfo::resampleEnlargeKeepsFlatColour_data()
{
    QTest::addColumn<int>("filter");
    QTest::newRow("Lanczos") << int(TResampleFilter::Lanczos);
    QTest::newRow("linear") << int(TResampleFilter::Linear);
}

void TstInfo::resampleEnlargeKeepsFlatColour()
{
    QFETCH(int, filter);
    // A flat colour has nothing to ring at, so any weight that doesn't sum to one shows up,
    // above all at the borders where the kernel reaches past the picture.
    QImage image(7, 5, QImage::Format_ARGB32);
    // Alpha has to come back exactly, while the colours may be off by one. That is room for
    // rounding such as premultiplying brings: 224 * 200 / 255 = 175.7 becomes 176, and 176 * 255 /
    // 200 = 224.4 becomes 224 again.
    image.fill(qRgba(224, 153, 24, 200));
    // Neither 23 / 7 nor 17 / 5 is a whole number, so the target pixels fall at varying positions
    // between the source pixels and many different sets of weights are tried.
    ResampleBitmap(image, 23, 17, TResampleFilter(filter));
    QCOMPARE(image.size(), QSize(23, 17));
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            QVERIFY2(qAlpha(p) == 200 && std::abs(qRed(p) - 224) <= 1 && std::abs(qGreen(p) - 153) <= 1 &&
                         std::abs(qBlue(p) - 24) <= 1,
                     qPrintable(QStringLiteral("%1,%2: %3").arg(x).arg(y).arg(p, 8, 16)));
        }
    }
}

void TstInfo::help_data()
{
    QTest::addColumn<bool>("byF1");
    QTest::addColumn<QString>("helpFolder"); // below the temporary folder
    QTest::addColumn<bool>("pagePresent");
    QTest::addColumn<bool>("folderPresent");
    QTest::addColumn<bool>("realBox"); // the error box itself instead of the recorder

    QTest::newRow("menu, page present") << false << "Hilfe" << true << true << false;
    QTest::newRow("F1, page present") << true << "Hilfe" << true << true << false;
    // The "#" matters most here: left unescaped in a URL, it would start a fragment and cut the
    // path off at "Mein Programm ä".
    QTest::newRow("blanks and umlauts in the path")
        << false << "Mein Programm ä#/Hilfe" << true << true << false;
    QTest::newRow("menu, page missing") << false << "Hilfe" << false << true << false;
    QTest::newRow("F1, page missing") << true << "Hilfe" << false << true << false;
    QTest::newRow("F1, folder missing") << true << "Hilfe" << false << false << false;
    QTest::newRow("page missing, the box") << false << "Hilfe" << false << true << true;
}

// Points the window's help at a temporary folder, asks for help by menu or F1, and expects either
// one opened URL and no message, or one message and no URL.
void TstInfo::help()
{
    QFETCH(bool, byF1);
    QFETCH(QString, helpFolder);
    QFETCH(bool, pagePresent);
    QFETCH(bool, folderPresent);
    QFETCH(bool, realBox);

    QTemporaryDir base;
    const QString folder = base.filePath(helpFolder);
    const QString page = folder + QStringLiteral("/KronelHilfe.html");
    if (folderPresent)
        QVERIFY(QDir().mkpath(folder));
    if (pagePresent) {
        QFile file(page);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("<html></html>");
    }
    QVERIFY(Named<THTMLHelpDatabase>(*m_window, "HTMLHelpDatabase")->BaseURL.isLocalFile()); // set when the window was shown
    // The slash at the end marks the last part as a folder. Without it, resolving a page name
    // against the URL would replace "Hilfe" instead of going below it.
    Named<THTMLHelpDatabase>(*m_window, "HTMLHelpDatabase")->BaseURL = QUrl::fromLocalFile(folder + QLatin1Char('/'));

    if (realBox) {
        Dialogs().showRealMessages(m_window.get());
        // Queued before help is asked for, because a real box blocks the call until it is closed.
        // If no box is up, nothing is appended and the check for exactly one error fails below.
        QTimer::singleShot(0, m_window.get(), [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            QStringList buttons;
            for (QAbstractButton* button : box->buttons())
                buttons.append(button->text());
            m_errors.append(box->text() + QStringLiteral("|icon %1|").arg(int(box->icon())) +
                            buttons.join(u','));
            box->reject();
        });
    }
    if (byF1) {
        // A key shortcut works only in the active window, so the key is sent once activation has
        // arrived.
        m_window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
        QTest::keyClick(m_window.get(), Qt::Key_F1);
    } else {
        child<QAction>(m_window.get(), "actHilfe")->trigger();
    }
    // With the real box, the timer has already filled m_errors; copying the recorder's texts in
    // that case would overwrite its entry.
    if (!realBox)
        m_errors = Dialogs().texts();

    if (pagePresent) {
        QCOMPARE(m_errors, QStringList());
        QCOMPARE(m_opened.size(), 1);
        QCOMPARE(m_opened[0], QUrl::fromLocalFile(page));
        // Turning the URL back into a path shows that blanks, umlauts and "#" survived the way
        // through the URL.
        QCOMPARE(m_opened[0].toLocalFile(), page);
    } else {
        QCOMPARE(m_opened, QList<QUrl>());
        QCOMPARE(m_errors.size(), 1);
        QVERIFY2(m_errors[0].contains(QStringLiteral("„HTMLHelpDatabase“")), qPrintable(m_errors[0]));
        // The message names the file as the platform spells it.
        QVERIFY2(
            m_errors[0].contains(QStringLiteral("„") + QDir::toNativeSeparators(page) + QStringLiteral("“")),
            qPrintable(m_errors[0]));
        if (realBox) {
            // Critical has the value 3, so the entry must end with "|icon 3|Abbrechen": the error
            // icon and a single button.
            const QString tail = QStringLiteral("|icon %1|Abbrechen").arg(int(QMessageBox::Critical));
            QVERIFY2(m_errors[0].endsWith(tail), qPrintable(m_errors[0]));
        } else {
            // The window's own dialogs say it, as the real box shows it: error icon, one "Abbrechen".
            const TDialogRecorder::Shown box = Dialogs().shown.value(0);
            QCOMPARE(box.caption, QStringLiteral("Hilfe"));
            QCOMPARE(box.icon, TUserDialogs::Error);
            QCOMPARE(box.buttons, int(TUserDialogs::Cancel));
            QCOMPARE(box.defaultButton, int(TUserDialogs::Cancel));
        }
    }
}

void TstInfo::helpFolderLookup_data()
{
    QTest::addColumn<QStringList>("withPage"); // candidates (by index) that hold the page
    QTest::addColumn<int>("expected");

    QTest::newRow("beside the program") << QStringList{"0", "1"} << 0;
    QTest::newRow("only in the data folder") << QStringList{"1"} << 1;
    // With no page anywhere, the first candidate is still returned rather than an empty path, so
    // there is a definite folder to name.
    QTest::newRow("nowhere: beside the program") << QStringList{} << 0;
}

void TstInfo::helpFolderLookup()
{
    QFETCH(QStringList, withPage);
    QFETCH(int, expected);

    QTemporaryDir root;
    const QString program = root.filePath(QStringLiteral("bin"));
    const QStringList candidates = helpFolderCandidates(program);
    // Guards the two indexes below. More candidates may follow, but the first two and their order
    // are fixed.
    QVERIFY(candidates.size() >= 2);
    QCOMPARE(candidates[0], program + QStringLiteral("/Hilfe"));
    QCOMPARE(candidates[1], root.filePath(QStringLiteral("share/kronel/Hilfe")));
    for (const QString& index : withPage) {
        const QString folder = candidates[index.toInt()];
        QVERIFY(QDir().mkpath(folder));
        QFile file(folder + QStringLiteral("/KronelHilfe.html"));
        // Opening the file for writing is enough to create it; the lookup has to accept an empty
        // page.
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    QCOMPARE(findHelpFolder(candidates, QStringLiteral("KronelHilfe.html")), candidates[expected]);
}

// Returns a value, so QVERIFY can't be used in it; failures give an empty string, which callers
// have to check. The text and buttons of the offer are left in m_errors, and after a yes the help
// window stays open for the caller.
QString TstInfo::helpWithoutBrowser(const QTemporaryDir& base, const QString& answer)
{
    const QString page = base.filePath(QStringLiteral("KronelHilfe.html"));
    QFile file(page);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    // The callers rely on details of this page: the order of the three links, which Tab walks
    // through, the coloured box, and the margin of 4000px that puts the anchor "unten" far enough
    // down for a jump to scroll.
    file.write("<html><head><style>.kopf { background: #e09918; padding: 28px; }</style></head><body>"
               "<div class=\"kopf\"><h1>Kronel</h1><p>Kopf</p></div><p><a href=\"#unten\">Unten</a> <a "
               "href=\"Zweite.html\">Zweite</a> "
               "<a href=\"https://example.org/kronel\">Netz</a></p><p><img src=\"bild.png\"></p>"
               "<p style=\"margin-top: 4000px\"><a name=\"unten\"></a>Unten</p></body></html>");
    file.close();
    QFile second(base.filePath(QStringLiteral("Zweite.html")));
    if (!second.open(QIODevice::WriteOnly))
        return {};
    second.write("<html><body><p>Zweite Seite</p></body></html>");
    second.close();
    QImage picture(16, 8, QImage::Format_RGB32);
    picture.fill(Qt::darkBlue);
    if (!picture.save(base.filePath(QStringLiteral("bild.png"))))
        return {};
    Named<THTMLHelpDatabase>(*m_window, "HTMLHelpDatabase")->BaseURL = QUrl::fromLocalFile(base.path() + QLatin1Char('/'));

    // The offer has to be a real box, since the timer below finds it as the active modal widget
    // and presses one of its buttons.
    Dialogs().showRealMessages(m_window.get());
    // Qt passes on only whether the handler could be called: one that cannot stands for a system
    // where no browser starts.
    QObject noBrowser;
    // noBrowser is a local object, so the handler must not outlive this function. The guard is
    // declared after it and therefore runs first, also on the early return further down.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &noBrowser, "noSuchSlot");
    const auto unset = qScopeGuard([] { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); });
    // Besides hiding the warning, this demands it: QtTest fails the test if the message never
    // appears, which proves that the page was really handed to the missing slot.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("noSuchSlot")));

    QTimer::singleShot(0, m_window.get(), [this, answer] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        QStringList buttons;
        QAbstractButton* chosen = nullptr;
        for (QAbstractButton* button : box->buttons()) {
            buttons.append(button->text());
            if (button->text() == answer)
                chosen = button;
        }
        // The order of buttons in a box differs between platforms. Sorting them gives the fixed
        // ending "|Abbrechen,Hilfe im Fenster anzeigen" that the test compares with.
        std::sort(buttons.begin(), buttons.end());
        m_errors.append(box->text() + QLatin1Char('|') + buttons.join(u','));
        // If no button carries the wanted text, the box is still closed, or the key press below
        // would never return. The caller then notices that no window was opened.
        if (chosen)
            chosen->click();
        else
            box->reject();
    });
    m_window->activateWindow();
    if (!QTest::qWaitForWindowActive(m_window.get()))
        return {};
    QTest::keyClick(m_window.get(), Qt::Key_F1);
    return page;
}

void TstInfo::helpWithoutABrowser_data()
{
    QTest::addColumn<QString>("answer"); // the button pressed in the offer
    QTest::addColumn<bool>("windowShown");

    QTest::newRow("shown in the window") << "Hilfe im Fenster anzeigen" << true;
    QTest::newRow("cancelled") << "Abbrechen" << false;
}

// Where no browser opens the page, the error offers the program's own help window instead.
void TstInfo::helpWithoutABrowser()
{
    QFETCH(QString, answer);
    QFETCH(bool, windowShown);

    QTemporaryDir base;
    const QString page = helpWithoutBrowser(base, answer);
    QVERIFY(!page.isEmpty());

    // One box: the reason and the offer, without a second error box after it.
    QCOMPARE(m_errors.size(), 1);
    QVERIFY2(m_errors[0].contains(QStringLiteral("„") + QDir::toNativeSeparators(page) + QStringLiteral("“")),
             qPrintable(m_errors[0]));
    QVERIFY2(m_errors[0].endsWith(QStringLiteral("|Abbrechen,Hilfe im Fenster anzeigen")),
             qPrintable(m_errors[0]));

    // findChild rather than child(), because in the cancelled row the window may not exist at all
    // and child() would end the program.
    auto* window = m_window->findChild<QWidget*>(QStringLiteral("frmHilfe"));
    if (!windowShown) {
        QVERIFY(!window || !window->isVisible());
        return;
    }
    QVERIFY(window);
    QVERIFY(window->isVisible());
    // It belongs to the main window's tree, yet must be a window of its own and not a widget laid
    // out inside the main one.
    QVERIFY(window->isWindow());
    auto* browser = window->findChild<QTextBrowser*>();
    QVERIFY(browser);
    QCOMPARE(browser->source(), QUrl::fromLocalFile(page));
    QVERIFY(browser->toPlainText().contains(QStringLiteral("Zweite")));
    // No band of the page's boxes behind its lines.
    for (QTextBlock block = browser->document()->begin(); block.isValid(); block = block.next())
        QVERIFY2(block.blockFormat().background().color() != QColor(0xe0, 0x99, 0x18),
                 qPrintable(block.text()));
    // The picture beside the page is found from the page's folder.
    const QVariant picture =
        browser->document()->resource(QTextDocument::ImageResource, QUrl(QStringLiteral("bild.png")));
    QVERIFY(picture.isValid());
    // The document may hold the resource as the file's bytes or as a decoded picture; either will
    // do as long as it isn't empty.
    QVERIFY(!picture.toByteArray().isEmpty() || !picture.value<QImage>().isNull());

    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));
    // Sent to the browser, which fills the role of the focused widget, so the key must get from
    // there to the window and close it.
    QTest::keyClick(browser, Qt::Key_Escape);
    QVERIFY(!window->isVisible());
}

void TstInfo::helpWindowFollowsLinks_data()
{
    QTest::addColumn<int>("link");        // by Tab from the top of the page
    QTest::addColumn<QString>("shown");   // the page shown afterwards, below the help folder
    QTest::addColumn<QString>("browsed"); // what went to the web browser

    QTest::newRow("anchor on the page") << 1 << "KronelHilfe.html#unten"
                                        << "";
    QTest::newRow("another page beside it") << 2 << "Zweite.html"
                                            << "";
    // The source stays on the page that was shown before: a web link must not replace the help
    // text in the window.
    QTest::newRow("web page") << 3 << "KronelHilfe.html"
                              << "https://example.org/kronel";
}

// The window follows the page's own links itself; only the web goes to the browser.
void TstInfo::helpWindowFollowsLinks()
{
    QFETCH(int, link);
    QFETCH(QString, shown);
    QFETCH(QString, browsed);

    QTemporaryDir base;
    // When this returns, the handler for file URLs is already removed, so the links are followed
    // under normal conditions.
    QVERIFY(!helpWithoutBrowser(base, QStringLiteral("Hilfe im Fenster anzeigen")).isEmpty());
    auto* window = m_window->findChild<QWidget*>(QStringLiteral("frmHilfe"));
    QVERIFY(window);
    auto* browser = window->findChild<QTextBrowser*>();
    QVERIFY(browser);

    TWebBrowser recorder;
    // Only https is redirected. The recorder is declared before the guard, so the handler is
    // removed before the recorder is destroyed.
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &recorder, "open");
    const auto unset = qScopeGuard([] { QDesktopServices::unsetUrlHandler(QStringLiteral("https")); });

    for (int i = 0; i < link; ++i)
        QTest::keyClick(browser, Qt::Key_Tab);
    // Each Tab moves to the next link, so link = 2 stands on "Zweite" when Return follows it.
    QTest::keyClick(browser, Qt::Key_Return);

    // The part before "#" becomes the path and the rest is set as the fragment. Passing
    // "KronelHilfe.html#unten" to fromLocalFile in one piece would escape the "#" and look for a
    // file of that name.
    QUrl expected = QUrl::fromLocalFile(base.filePath(shown.section(u'#', 0, 0)));
    if (shown.contains(u'#'))
        expected.setFragment(shown.section(u'#', 1));
    QCOMPARE(browser->source(), expected);
    QCOMPARE(recorder.opened, browsed.isEmpty() ? QList<QUrl>() : QList<QUrl>{QUrl(browsed)});
    // A matching source shows only that the address changed; the scroll position shows that the
    // view really moved to the anchor.
    if (shown.contains(u'#'))
        QVERIFY(browser->verticalScrollBar()->value() > 0);
}

// Supplies main() with a QApplication, which the widgets need. The moc include has to follow
// because the Q_OBJECT classes are declared in a source file and not in a header.
QTEST_MAIN(TstInfo)
#include "tst_info.moc"
