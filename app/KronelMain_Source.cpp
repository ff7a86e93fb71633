// The third mode, "Übernehmen": the stamps from a source; and changes that include subfolders.
#include "KronelMain.h"
#include "TaskDialog.h"
#include "filelist/FileListModel.h"
#include "filetime/FolderWalk.h"
#include "filetime/NativePath.h"
#include "filetime/RecordingDate.h"
#include "filetime/TakeSource.h"
#include "settings/Registry.h"
#include "ui_KronelMain.h"

#include <QActionGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMimeDatabase>
#include <QProgressDialog>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QString SubfoldersValue = QStringLiteral("Unterordner");

// How long a folder walk runs before its progress comes up.
int& walkMinimumDuration()
{
    static int ms = 500;
    return ms;
}
TfrmKronelMain::WalkProgressHook& walkHook()
{
    static TfrmKronelMain::WalkProgressHook hook;
    return hook;
}

// Counts the entries as they are found; "Abbrechen" ends the whole change before anything is written.
class TWalkProgress
{
  public:
    explicit TWalkProgress(QWidget* parent) : m_dialog(parent)
    {
        m_dialog.setWindowTitle(QStringLiteral("Ändern"));
        m_dialog.setLabelText(labelText(0));
        m_dialog.setCancelButtonText(QStringLiteral("Abbrechen"));
        m_dialog.setWindowModality(Qt::ApplicationModal);
        m_dialog.setAutoReset(false);
        m_dialog.setAutoClose(false);
        m_dialog.setRange(0, 0);
        m_dialog.setMinimumDuration(walkMinimumDuration());
        m_dialog.setValue(0); // starts the dialog's clock
        m_sinceUpdate.start();
    }

    bool found(int count)
    {
        // Modal and shown, the dialog handles its events on each update: they come at a steady pace.
        if (count == 1 || m_sinceUpdate.elapsed() >= 40) {
            m_sinceUpdate.restart();
            m_dialog.setLabelText(labelText(count));
            m_dialog.setValue(0);
        }
        if (walkHook())
            walkHook()(m_dialog, count);
        return !m_dialog.wasCanceled();
    }

    static QString labelText(int count)
    {
        return QStringLiteral("Einträge werden gesucht … (%1 gefunden)").arg(QLocale().toString(count));
    }

  private:
    QProgressDialog m_dialog;
    QElapsedTimer m_sinceUpdate;
};

// Icons and type names by the name alone. Qt's own provider, like the systems' dialogs, reads a
// file without a known extension to tell its type, and that moves its last access time.
class TNameOnlyIcons : public QFileIconProvider
{
  public:
    QIcon icon(const QFileInfo& info) const override
    {
        if (!info.isFile())
            return QFileIconProvider::icon(info);
        const QMimeType mime = m_mimes.mimeTypeForFile(info, QMimeDatabase::MatchExtension);
        return QIcon::fromTheme(mime.iconName(), QIcon::fromTheme(mime.genericIconName(), icon(File)));
    }
    QString type(const QFileInfo& info) const override
    {
        if (!info.isFile())
            return QFileIconProvider::type(info);
        const QMimeType mime = m_mimes.mimeTypeForFile(info, QMimeDatabase::MatchExtension);
        return mime.comment().isEmpty() ? mime.name() : mime.comment();
    }
    using QFileIconProvider::icon;

  private:
    QMimeDatabase m_mimes;
};

const Kronel::TakeSource Sources[] = {Kronel::TakeSource::LastWrite,  Kronel::TakeSource::Creation,
                                      Kronel::TakeSource::LastAccess, Kronel::TakeSource::RecordingDate,
                                      Kronel::TakeSource::NameDate,   Kronel::TakeSource::ReferenceFile};

} // namespace

void TfrmKronelMain::setupSource()
{
    // The page, its action and the subfolder box are built here rather than in the form, beside
    // the code that uses them.
    auto* page = new QWidget(ui->nbDatZeit);
    page->setObjectName(QStringLiteral("nbDatZeitPageQuelle"));
    auto* grid = new QGridLayout(page);
    grid->setObjectName(QStringLiteral("nbDatZeitPageQuelleLayout"));
    grid->setSpacing(6);
    grid->setContentsMargins(10, 20, 10, 0);

    auto* lblQuelle = new QLabel(QStringLiteral("Quelle:"), page);
    lblQuelle->setObjectName(QStringLiteral("lblQuelle"));
    m_cbQuelle = new QComboBox(page);
    m_cbQuelle->setObjectName(QStringLiteral("cbQuelle"));
    for (Kronel::TakeSource source : Sources) {
        if (source == Kronel::TakeSource::RecordingDate && !Kronel::RecordingDateAvailable())
            continue; // built without exiv2
        m_cbQuelle->addItem(Kronel::TakeSourceName(source), int(source));
    }
    lblQuelle->setBuddy(m_cbQuelle);

    m_lblReferenzdatei = new QLabel(QStringLiteral("Referenzdatei:"), page);
    m_lblReferenzdatei->setObjectName(QStringLiteral("lblReferenzdatei"));
    m_editReferenzdatei = new QLineEdit(page);
    m_editReferenzdatei->setObjectName(QStringLiteral("editReferenzdatei"));
    m_lblReferenzdatei->setBuddy(m_editReferenzdatei);
    m_btnReferenzdatei = new QToolButton(page);
    m_btnReferenzdatei->setObjectName(QStringLiteral("btnReferenzdatei"));
    m_btnReferenzdatei->setText(QStringLiteral("…"));
    m_btnReferenzdatei->setToolTip(QStringLiteral("Referenzdatei wählen"));

    m_lblQuelleVorschau = new QLabel(page);
    m_lblQuelleVorschau->setObjectName(QStringLiteral("lblQuelleVorschau"));
    m_lblQuelleVorschau->setWordWrap(true);
    m_lblQuelleVorschau->setTextFormat(Qt::PlainText);

    // The panel is narrow: every control gets the full width on a row of its own.
    grid->addWidget(lblQuelle, 0, 0, 1, 2);
    grid->addWidget(m_cbQuelle, 1, 0, 1, 2);
    grid->addWidget(m_lblReferenzdatei, 2, 0, 1, 2);
    grid->addWidget(m_editReferenzdatei, 3, 0);
    grid->addWidget(m_btnReferenzdatei, 3, 1);
    grid->addWidget(m_lblQuelleVorschau, 4, 0, 1, 2);
    grid->setRowStretch(5, 1);
    grid->setColumnStretch(0, 1);
    ui->nbDatZeit->addWidget(page);

    actUebernehmen = new QAction(QStringLiteral("Übernehmen"), this);
    actUebernehmen->setObjectName(QStringLiteral("actUebernehmen"));
    addAction(actUebernehmen);
    connect(actUebernehmen, &QAction::triggered, this, &TfrmKronelMain::actUebernehmenExecute);

    // The radio item goes right after the other two modes, in their group.
    popHamMenuItemUebernehmen = addMenuItem(popHamMenu, "popHamMenuItemUebernehmen", actUebernehmen);
    popHamMenu->removeAction(popHamMenuItemUebernehmen);
    const QList<QAction*> items = popHamMenu->actions();
    const qsizetype after = items.indexOf(popHamMenuItemTimeshift);
    popHamMenu->insertAction(items.value(after + 1), popHamMenuItemUebernehmen);
    popHamMenuItemUebernehmen->setCheckable(true);
    if (QActionGroup* modes = popHamMenuItemTimeshift->actionGroup())
        modes->addAction(popHamMenuItemUebernehmen);

    // Under the three stamp boxes; the panel grows by its height.
    m_cbUnterordner = new QCheckBox(QStringLiteral("Unterordner einbeziehen"), ui->pnlAnwendenAuf);
    m_cbUnterordner->setObjectName(QStringLiteral("cbUnterordner"));
    auto* boxes = static_cast<QVBoxLayout*>(ui->pnlAnwendenAuf->layout());
    boxes->insertWidget(boxes->indexOf(ui->cbLetzter) + 1, m_cbUnterordner);
    const int height =
        ui->pnlAnwendenAuf->maximumHeight() + m_cbUnterordner->sizeHint().height() + boxes->spacing();
    ui->pnlAnwendenAuf->setFixedHeight(height);
    // Its text is the longest of the panel's; the panel widens as far as it needs.
    const QMargins margins = boxes->contentsMargins();
    const int width = margins.left() + m_cbUnterordner->sizeHint().width() + margins.right() + 6;
    if (width > ui->pnlRechts->maximumWidth())
        ui->pnlRechts->setFixedWidth(width);
    m_cbUnterordner->setChecked(RegReadBool(KeyListe, SubfoldersValue, false));
    connect(m_cbUnterordner, &QCheckBox::toggled, this,
            [](bool on) { RegWriteBool(KeyListe, SubfoldersValue, on); });

    connect(m_cbQuelle, &QComboBox::currentIndexChanged, this, &TfrmKronelMain::updateSourcePreview);
    connect(m_editReferenzdatei, &QLineEdit::textChanged, this, &TfrmKronelMain::updateSourcePreview);
    connect(m_btnReferenzdatei, &QToolButton::clicked, this, &TfrmKronelMain::btnReferenzdateiClick);
    for (QCheckBox* box : {ui->cbGeaendert, ui->cbErstellt, ui->cbLetzter})
        connect(box, &QCheckBox::toggled, this, &TfrmKronelMain::updateSourcePreview);
    connect(ui->XFiles->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &TfrmKronelMain::updateSourcePreview);
    connect(ui->XFiles->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &TfrmKronelMain::updateSourcePreview);
    connect(ui->nbDatZeit, &QStackedWidget::currentChanged, this, &TfrmKronelMain::updateSourcePreview);
    // After a fill, once it has settled.
    connect(m_files, &QAbstractItemModel::modelReset, this, &TfrmKronelMain::updateSourcePreview,
            Qt::QueuedConnection);
    updateSourcePreview();
}

void TfrmKronelMain::actUebernehmenExecute()
{
    ui->nbDatZeit->setCurrentIndex(2);
    ui->bbUmschalten->setText(actUebernehmen->text());
    popHamMenuItemUebernehmen->setChecked(true);
    m_cbQuelle->setFocus(Qt::OtherFocusReason);
}

void TfrmKronelMain::btnReferenzdateiClick()
{
    const QString start = m_editReferenzdatei->text().isEmpty() ? CurrentFolder : m_editReferenzdatei->text();
    TNameOnlyIcons icons; // outlives the dialog, whose model asks it on a thread of its own
    QFileDialog dialog(this, QStringLiteral("Referenzdatei wählen"), start);
    dialog.setFileMode(QFileDialog::ExistingFile);
    // Qt's own dialog, so that the icon provider decides what is read.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setIconProvider(&icons);
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
        m_editReferenzdatei->setText(QDir::toNativeSeparators(dialog.selectedFiles().constFirst()));
}

Kronel::TakeSource TfrmKronelMain::chosenSource() const
{
    return Kronel::TakeSource(m_cbQuelle->currentData().toInt());
}

Kronel::ChangeRequest TfrmKronelMain::takeRequest() const
{
    Kronel::ChangeRequest request;
    request.mode = Kronel::ChangeRequest::Take;
    request.source = chosenSource();
    request.reference = Kronel::NativePath(m_editReferenzdatei->text());
    request.creation = m_creationSettable && ui->cbErstellt->isChecked();
    request.lastAccess = ui->cbLetzter->isChecked();
    request.lastWrite = ui->cbGeaendert->isChecked();
    return request;
}

bool TfrmKronelMain::checkTakeRequest()
{
    if (chosenSource() != Kronel::TakeSource::ReferenceFile)
        return true;
    QString message;
    const QString path = m_editReferenzdatei->text();
    if (path.isEmpty())
        message = QStringLiteral("Bitte wählen Sie eine Referenzdatei.");
    else if (!QFile::exists(path))
        message = QStringLiteral("Die Referenzdatei „%1“ ist nicht vorhanden.").arg(path);
    if (message.isEmpty())
        return true;
    TaskDialog->Caption = QStringLiteral("Referenzdatei");
    TaskDialog->Title = QStringLiteral("Achtung");
    TaskDialog->MainIcon = TTaskDialog::tdiError;
    TaskDialog->CommonButtons = TTaskDialog::tcbOk;
    TaskDialog->DefaultButton = TTaskDialog::tcbOk;
    TaskDialog->Text = message;
    TaskDialog->Execute();
    m_editReferenzdatei->setFocus(Qt::OtherFocusReason);
    return false;
}

void TfrmKronelMain::updateSourcePreview()
{
    const bool reference = chosenSource() == Kronel::TakeSource::ReferenceFile;
    m_lblReferenzdatei->setEnabled(reference);
    m_editReferenzdatei->setEnabled(reference);
    m_btnReferenzdatei->setEnabled(reference);
    // Reading a photo for a page nobody looks at would be wasted.
    if (ui->nbDatZeit->currentIndex() != 2 || m_filling)
        return;
    const int row = selectedRow();
    if (row < 0) {
        m_lblQuelleVorschau->setText(QStringLiteral("Keine Zeile ausgewählt."));
        return;
    }
    const QString name = m_files->caption(row);
    if (reference && m_editReferenzdatei->text().isEmpty()) {
        m_lblQuelleVorschau->setText(name + QStringLiteral(": keine Referenzdatei gewählt"));
        return;
    }
    Kronel::StampTime value;
    const Kronel::StampError error = Kronel::PreviewTakeValue(rowPath(row), takeRequest(), value);
    Kronel::FILETIME ft;
    QString text;
    if (error != Kronel::StampError::None)
        text = Kronel::StampErrorText(error);
    else if (Kronel::StampToFileTime(value, ft))
        text = Kronel::FileTimeText(ft);
    if (text.isEmpty())
        text = Kronel::StampErrorText(Kronel::StampError::NoFileTime);
    m_lblQuelleVorschau->setText(name + QStringLiteral(": ") + text);
}

bool TfrmKronelMain::includeSubfolders(QList<QByteArray>& paths, QList<Kronel::ChangeFailure>& failures)
{
    if (!m_cbUnterordner->isChecked())
        return true;
    TWalkProgress progress(this);
    Kronel::FolderWalk walk =
        Kronel::ExpandFolders(paths, [&progress](int found) { return progress.found(found); });
    if (walk.cancelled)
        return false;
    paths = std::move(walk.paths);
    failures = std::move(walk.failures);
    return true;
}

void TfrmKronelMain::setWalkProgressMinimumDuration(int ms)
{
    walkMinimumDuration() = ms;
}

void TfrmKronelMain::setWalkProgressHook(WalkProgressHook hook)
{
    walkHook() = std::move(hook);
}
