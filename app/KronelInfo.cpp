#include "KronelInfo.h"

#include "ResampleBitmap.h"
#include "journal/JournalWriter.h"
#include "settings/VersionInfo.h"
#include "ui_KronelInfo.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>
#include <QTextCursor>

#ifndef KRONEL_LICENSEDIR
#define KRONEL_LICENSEDIR ""
#define KRONEL_LICENSE_SUBDIR ""
#endif

namespace {
const QColor kBackground(224, 153, 24);
}

const QString TfrmInfo::Website = QStringLiteral("www.telvar.example");
const QString TfrmInfo::Email = QStringLiteral("kronel@telvar.example");

QString TfrmInfo::LicenseFolder()
{
    const QString program = QCoreApplication::applicationDirPath();
    const QString below = QStringLiteral(KRONEL_LICENSE_SUBDIR);
    // The Windows package carries its licences beside the program.
    if (below.isEmpty())
        return program + QStringLiteral("/LICENSES");
    // An installed program finds them beside its own prefix, whichever `cmake --install` was given.
    const QString installed = QDir::cleanPath(program + QStringLiteral("/../") + below);
    if (QFileInfo::exists(installed))
        return installed;
    return QStringLiteral(KRONEL_LICENSEDIR);
}

TfrmInfo::TfrmInfo(std::optional<TProgramTexts> texts, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), ui(new Ui::TfrmInfo),
      m_texts(std::move(texts))
{
    setObjectName(QStringLiteral("frmInfo"));
    ui->setupUi(this);
    setFixedSize(760, 410);
    setModal(true);

    QPalette white = ui->lblCopyright->palette();
    white.setColor(QPalette::WindowText, Qt::white);
    ui->lblCopyright->setPalette(white);

    // The picture page is the view at start.
    ui->shpTextHintergrund->hide();
    ui->memInfo->hide();

    m_banner = QImage(QStringLiteral(":/images/banner.png"));

    connect(ui->btnLizenzinfo, &QPushButton::clicked, this, &TfrmInfo::btnLizenzinfoClick);
    connect(ui->btnOk, &QPushButton::clicked, this, &TfrmInfo::btnOkClick);
    placeFooterControls();
}

TfrmInfo::~TfrmInfo()
{
    delete ui;
}

void TfrmInfo::showEvent(QShowEvent* e)
{
    QScreen* screen = parentWidget() ? parentWidget()->screen() : nullptr;
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (screen)
        move(screen->availableGeometry().center() - QPoint(width() / 2, height() / 2));
    FormShow();
    QDialog::showEvent(e);
}

void TfrmInfo::paintEvent(QPaintEvent*)
{
    QPainter(this).fillRect(rect(), kBackground);
}

void TfrmInfo::keyPressEvent(QKeyEvent* e)
{
    // Esc acts like "Ok": it leaves the text page first, so every show starts on the picture page.
    if (e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier) {
        btnOkClick();
        e->accept();
        return;
    }
    QDialog::keyPressEvent(e);
}

void TfrmInfo::FormShow()
{
    ui->memInfo->clear();

    // Resample from the stored picture, so that a changed display scale never works on a
    // picture that was already made smaller.
    const qreal dpr = ui->imgHintergrund->devicePixelRatioF();
    const QSize target(qRound(ui->imgHintergrund->width() * dpr), qRound(ui->imgHintergrund->height() * dpr));
    if (m_shown.size() != target && !m_banner.isNull()) {
        m_shown = m_banner;
        ResampleBitmap(m_shown, target.width(), target.height(), TResampleFilter::Lanczos);
        m_shown.setDevicePixelRatio(dpr);
        ui->imgHintergrund->setPixmap(QPixmap::fromImage(m_shown));
    }

    const QString productName = m_texts ? m_texts->ProductName : GetVersionValue(QStringLiteral("ProductName"));
    const QString companyName = m_texts ? m_texts->CompanyName : GetVersionValue(QStringLiteral("CompanyName"));
    const QString copyright =
        m_texts ? m_texts->LegalCopyright : GetVersionValue(QStringLiteral("LegalCopyright"));
    const QString version = GetProgramVersion(2);

    ui->lblCopyright->setText(QStringLiteral("%1 Version %2  ·  %3\n%4  ·  %5")
                                  .arg(productName, version, copyright, Website, Email));
    placeFooterControls();

    ui->memInfo->appendPlainText(legalNotice(productName, version, companyName));
    QTextCursor caret = ui->memInfo->textCursor();
    caret.setPosition(0);
    ui->memInfo->setTextCursor(caret);
}

void TfrmInfo::btnLizenzinfoClick()
{
    ui->btnLizenzinfo->hide();
    ui->memInfo->show();
    ui->shpTextHintergrund->show();
}

void TfrmInfo::btnOkClick()
{
    if (ui->memInfo->isVisible()) {
        ui->memInfo->hide();
        ui->shpTextHintergrund->hide();
        ui->btnLizenzinfo->show();
        return;
    }
    reject();
}

void TfrmInfo::placeFooterControls()
{
    const int footerTop = ui->shpFussleiste->geometry().top();

    const QSize ok = ui->btnOk->sizeHint().expandedTo(QSize(60, 0));
    ui->btnOk->setGeometry(width() - 20 - ok.width(), height() - 20 - ok.height(), ok.width(), ok.height());
    const QSize info = ui->btnLizenzinfo->sizeHint();
    ui->btnLizenzinfo->setGeometry(ui->btnOk->x() - 6 - info.width(), height() - 20 - info.height(),
                                   info.width(), info.height());

    ui->lblCopyright->adjustSize();
    const QSize label = ui->lblCopyright->size();
    ui->lblCopyright->move((width() - label.width()) / 2, footerTop - 8 - label.height());
}

QString TfrmInfo::legalNotice(const QString& productName, const QString& version,
                              const QString& companyName) const
{
    const QString publisher = companyName.isEmpty() ? QStringLiteral("der Herausgeber") : companyName;
    const QStringList paragraphs = {
        QStringLiteral("%1 %2").arg(productName, version).trimmed(),
        QStringLiteral("Rechtliche Hinweise"),
        QStringLiteral("%1 ändert auf Wunsch des Benutzers die Zeitstempel ausgewählter Dateien und Ordner: "
                       "Änderungsdatum, Erstelldatum und letzten Zugriff. Der Inhalt der Dateien wird dabei "
                       "nie verändert; gelesen wird er nur für das Aufnahmedatum von Fotos.")
            .arg(productName),
        QStringLiteral(
            "Das Programm wird so bereitgestellt, wie es ist, ohne ausdrückliche oder stillschweigende "
            "Gewährleistung, insbesondere ohne Gewähr für die Eignung zu einem bestimmten Zweck. Soweit "
            "gesetzlich zulässig, haftet %1 nicht für Schäden, die aus der Nutzung oder der "
            "Unmöglichkeit der Nutzung entstehen.")
            .arg(publisher),
        QStringLiteral(
            "Zeitstempel können für Nachweise, Abrechnungen und Archive von Bedeutung sein. Ändern Sie "
            "sie nur an Dateien, bei denen Sie dazu berechtigt sind, und nicht, um Dritte über das Alter "
            "einer Datei zu täuschen."),
        QStringLiteral(
            "Datenschutz: %1 sendet keine Daten. Damit sich jede Änderung rückgängig machen lässt, "
            "schreibt es vor jedem Lauf den Verlauf: welche Dateien und Ordner der Lauf ändert, mit "
            "ihren Pfaden und ihren Zeitstempeln vorher und nachher. Der Verlauf liegt im Ordner "
            "„%2“ des angemeldeten Benutzers und behält die letzten %3 Läufe (höchstens %4 MB); ältere "
            "löscht %1 selbst. Um den ganzen Verlauf zu löschen, löschen Sie diesen Ordner, während "
            "weder %1 noch kronel-cli läuft; die Läufe darin lassen sich danach nicht mehr rückgängig "
            "machen. Sonst werden nur die Fensterposition und die Einstellungen der Dateiliste "
            "gespeichert, in der Konfiguration des angemeldeten Benutzers.")
            .arg(productName, QDir::toNativeSeparators(Kronel::HistoryFolder()),
                 QString::number(Kronel::HistoryMaxRuns), QString::number(Kronel::HistoryMaxBytes >> 20)),
        QStringLiteral(
            "%1 ist freie Software: Sie können es unter den Bedingungen der GNU General Public "
            "License, wie von der Free Software Foundation veröffentlicht, weitergeben und verändern, "
            "entweder nach Version 3 der Lizenz oder (nach Ihrer Wahl) jeder späteren Version.")
            .arg(productName),
        QStringLiteral(
            "Dieses Programm verwendet die Qt-Bibliotheken, die unter der GNU Lesser General Public "
            "License Version 3 stehen. Den Lizenztext von %1 und die Lizenzen der Bibliotheken, "
            "die es verwendet, finden Sie im Ordner „%2“.")
            .arg(productName, QDir::toNativeSeparators(LicenseFolder())),
        QStringLiteral("Kontakt: %1\nWeb: %2\nE-Mail: %3").arg(companyName, Website, Email).trimmed(),
    };
    return paragraphs.join(QStringLiteral("\n\n"));
}
