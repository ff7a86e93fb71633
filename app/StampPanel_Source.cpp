// The take page ("Übernehmen"): the stamps from a source, the chain of sources behind it, and the
// preview of what the current row would take.
#include "StampPanel.h"
#include "filetime/ChangeRun.h"
#include "filetime/NativePath.h"
#include "filetime/RecordingDate.h"
#include "filetime/StampText.h"
#include "filetime/TakeSource.h"
#include "settings/Registry.h"
#include "ui_KronelMain.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMimeDatabase>
#include <QResizeEvent>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QTimeZone>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <iterator>
#include <optional>

namespace {

const QString SubfoldersValue = QStringLiteral("Unterordner");
const QString SequenceValue = QStringLiteral("Fortlaufend");
const QString LocalZoneText = QStringLiteral("Ortszeit");
// The chain: "Quelle" and the two "sonst:", each by its number; -1 where none is set.
const QString ChainValues[3] = {QStringLiteral("Quelle"), QStringLiteral("Sonst1"), QStringLiteral("Sonst2")};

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

// The saved list is the command line's: it names paths as a terminal gives them.
const Kronel::TakeSource Sources[] = {
    Kronel::TakeSource::LastWrite,        Kronel::TakeSource::Creation,
    Kronel::TakeSource::LastAccess,       Kronel::TakeSource::RecordingDate,
    Kronel::TakeSource::Sidecar,          Kronel::TakeSource::NameDate,
    Kronel::TakeSource::FolderNameDate,   Kronel::TakeSource::ReferenceFile,
    Kronel::TakeSource::SameNameInFolder, Kronel::TakeSource::NewestContent};

bool Offered(Kronel::TakeSource source)
{
    return source != Kronel::TakeSource::RecordingDate || Kronel::RecordingDateAvailable(); // without exiv2
}

// A folder's newest content reads the stamps of its entries, which another source of the same run
// would change: it stands alone.
bool Chainable(Kronel::TakeSource source)
{
    return source != Kronel::TakeSource::NewestContent;
}

// Fills a "sonst:" box with "—" and the sources not in `taken`; keeps its choice where it can.
void FillChoices(QComboBox* box, const QList<Kronel::TakeSource>& taken, int keep)
{
    const QSignalBlocker blocker(box);
    box->clear();
    box->addItem(QStringLiteral("—"), -1);
    for (Kronel::TakeSource source : Sources)
        if (Offered(source) && !taken.contains(source) && Chainable(source))
            box->addItem(Kronel::TakeSourceName(source), int(source));
    box->setCurrentIndex(std::max(0, box->findData(keep)));
}

// The preview: the entry's name on the first line, cut in the middle to the label's width so that
// neither a long name widens the panel nor its extension goes missing; the values below it wrap.
class TSourcePreview : public QLabel
{
  public:
    using QLabel::QLabel;

    void showValues(const QString& name, const QString& body, const QString& separator)
    {
        m_name = name;
        m_body = body;
        m_separator = separator;
        layOut();
    }

  protected:
    void resizeEvent(QResizeEvent* e) override
    {
        QLabel::resizeEvent(e);
        if (e->oldSize().width() != e->size().width())
            layOut();
    }

  private:
    void layOut()
    {
        const QFontMetrics metrics(font());
        const int width = std::max(1, contentsRect().width());
        // Alone on its line the name may take the full width; before ": " it leaves room for that.
        const int room =
            m_separator == QLatin1String("\n") ? width : width - metrics.horizontalAdvance(m_separator);
        const QString name = metrics.elidedText(m_name, Qt::ElideMiddle, std::max(room, 1));
        // The whole of it, where the panel cuts a long name or has no room for every line.
        setToolTip(m_name + m_separator + QString(m_body).replace(QChar(0xa0), QLatin1Char(' ')));
        // A value too wide for the line breaks between date and time rather than being cut.
        QStringList lines = m_body.split(QLatin1Char('\n'));
        for (QString& line : lines) {
            const qsizetype value = line.indexOf(QChar(0xa0));
            const qsizetype start = line.lastIndexOf(QLatin1Char(' '), value) + 1;
            if (value >= 0 && metrics.horizontalAdvance(line.mid(start)) > width)
                line.replace(QChar(0xa0), QLatin1Char(' '));
        }
        setText(name + m_separator + lines.join(QLatin1Char('\n')));
    }

    QString m_name;
    QString m_body;
    QString m_separator;
};

// "01.07.2023 15:30:12" with the fraction of a second as far as it goes ("…:12,345"); date and time
// held together by a no-break space, so the line wraps before the value rather than inside it.
QString ValueText(const Kronel::StampTime& value)
{
    QString text = Kronel::StampLocalText(value);
    if (text.contains(QLatin1Char(','))) {
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
    }
    return text.replace(QLatin1Char(' '), QChar(0xa0));
}

} // namespace

void StampPanel::setupSource()
{
    // The page, its action and the subfolder box are built here rather than in the form, beside
    // the code that uses them.
    auto* page = new QWidget(m_ui.nbDatZeit);
    page->setObjectName(QStringLiteral("nbDatZeitPageQuelle"));
    auto* grid = new QGridLayout(page);
    grid->setObjectName(QStringLiteral("nbDatZeitPageQuelleLayout"));
    grid->setSpacing(4);
    grid->setContentsMargins(10, 12, 10, 0);

    auto* lblQuelle = new QLabel(QStringLiteral("Quelle:"), page);
    lblQuelle->setObjectName(QStringLiteral("lblQuelle"));
    m_cbQuelle = new QComboBox(page);
    m_cbQuelle->setObjectName(QStringLiteral("cbQuelle"));
    for (Kronel::TakeSource source : Sources)
        if (Offered(source))
            m_cbQuelle->addItem(Kronel::TakeSourceName(source), int(source));
    m_cbQuelle->setCurrentIndex(
        std::max(0, m_cbQuelle->findData(RegReadInteger(KeyListe, ChainValues[0], -1))));
    lblQuelle->setBuddy(m_cbQuelle);
    // The panel is narrow, the source names are long: the boxes take the width they get.
    m_cbQuelle->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_cbQuelle->setMinimumContentsLength(8);

    for (int i = 0; i < 2; ++i) {
        const QString number = QString::number(i + 1);
        m_lblSonst[i] = new QLabel(QStringLiteral("sonst:"), page);
        m_lblSonst[i]->setObjectName(QStringLiteral("lblSonst") + number);
        m_cbSonst[i] = new QComboBox(page);
        m_cbSonst[i]->setObjectName(QStringLiteral("cbSonst") + number);
        m_cbSonst[i]->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        m_cbSonst[i]->setMinimumContentsLength(8);
        m_lblSonst[i]->setBuddy(m_cbSonst[i]);
        // Filled by updateChainChoices; until then each holds its stored choice alone.
        const int stored = RegReadInteger(KeyListe, ChainValues[i + 1], -1);
        m_cbSonst[i]->addItem(QStringLiteral("—"), -1);
        if (stored >= 0 && Offered(Kronel::TakeSource(stored)) &&
            std::find(std::begin(Sources), std::end(Sources), Kronel::TakeSource(stored)) !=
                std::end(Sources)) {
            m_cbSonst[i]->addItem(Kronel::TakeSourceName(Kronel::TakeSource(stored)), stored);
            m_cbSonst[i]->setCurrentIndex(1);
        }
    }

    m_lblReferenzdatei = new QLabel(QStringLiteral("Referenzdatei:"), page);
    m_lblReferenzdatei->setObjectName(QStringLiteral("lblReferenzdatei"));
    m_editReferenzdatei = new QLineEdit(page);
    m_editReferenzdatei->setObjectName(QStringLiteral("editReferenzdatei"));
    m_lblReferenzdatei->setBuddy(m_editReferenzdatei);
    m_btnReferenzdatei = new QToolButton(page);
    m_btnReferenzdatei->setObjectName(QStringLiteral("btnReferenzdatei"));
    m_btnReferenzdatei->setText(QStringLiteral("…"));
    m_btnReferenzdatei->setToolTip(QStringLiteral("Referenzdatei wählen"));

    m_lblOrdner = new QLabel(QStringLiteral("Ordner:"), page);
    m_lblOrdner->setObjectName(QStringLiteral("lblOrdner"));
    m_editOrdner = new QLineEdit(page);
    m_editOrdner->setObjectName(QStringLiteral("editOrdner"));
    m_lblOrdner->setBuddy(m_editOrdner);
    m_btnOrdner = new QToolButton(page);
    m_btnOrdner->setObjectName(QStringLiteral("btnOrdner"));
    m_btnOrdner->setText(QStringLiteral("…"));
    m_btnOrdner->setToolTip(QStringLiteral("Ordner wählen"));

    m_lblOhneUhrzeit = new QLabel(QStringLiteral("Uhrzeit:"), page);
    m_lblOhneUhrzeit->setObjectName(QStringLiteral("lblOhneUhrzeit"));
    m_cbOhneUhrzeit = new QComboBox(page);
    m_cbOhneUhrzeit->setObjectName(QStringLiteral("cbOhneUhrzeit"));
    m_cbOhneUhrzeit->addItems({QStringLiteral("Uhrzeit behalten"), QStringLiteral("Sekunde je Nummer")});
    m_cbOhneUhrzeit->setToolTip(
        QStringLiteral("Für ein Datum ohne Uhrzeit: die Uhrzeit des Stempels behalten, oder 00:00:00 und "
                       "eine Sekunde mehr je Schritt der Nummer im Namen (WA0137: 00:02:17)"));
    m_cbOhneUhrzeit->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_cbOhneUhrzeit->setMinimumContentsLength(8);
    m_cbOhneUhrzeit->setCurrentIndex(RegReadBool(KeyListe, SequenceValue, false) ? 1 : 0);
    m_lblOhneUhrzeit->setBuddy(m_cbOhneUhrzeit);

    m_cbHochladedatum = new QCheckBox(QStringLiteral("auch Hochladedatum"), page);
    m_cbHochladedatum->setObjectName(QStringLiteral("cbHochladedatum"));
    m_cbHochladedatum->setToolTip(
        QStringLiteral("Wo eine Begleitdatei kein Aufnahmedatum hat, das Datum des Hochladens"));

    m_lblZeitzone = new QLabel(QStringLiteral("Zeitzone der Quelle:"), page);
    m_lblZeitzone->setObjectName(QStringLiteral("lblZeitzone"));
    m_cbZeitzone = new QComboBox(page);
    m_cbZeitzone->setObjectName(QStringLiteral("cbZeitzone"));
    // A name from the list, or an offset typed in: "+02:00".
    m_cbZeitzone->setEditable(true);
    m_cbZeitzone->setInsertPolicy(QComboBox::NoInsert);
    m_cbZeitzone->setToolTip(QStringLiteral(
        "Für ein Datum ohne Zeitzone: ein Name wie Europe/Berlin oder ein Versatz wie +02:00"));
    m_cbZeitzone->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_cbZeitzone->setMinimumContentsLength(8);
    m_cbZeitzone->addItem(LocalZoneText);
    for (const QByteArray& id : QTimeZone::availableTimeZoneIds())
        m_cbZeitzone->addItem(QString::fromLatin1(id));
    // Neither it nor the upload tick is kept for the next start: left set, it would move the dates
    // of a later run unnoticed.
    m_lblZeitzone->setBuddy(m_cbZeitzone);

    m_lblQuelleVorschau = new TSourcePreview(page);
    m_lblQuelleVorschau->setObjectName(QStringLiteral("lblQuelleVorschau"));
    m_lblQuelleVorschau->setWordWrap(true);
    m_lblQuelleVorschau->setTextFormat(Qt::PlainText);
    m_lblQuelleVorschau->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    // The panel is narrow and its height fixed: the boxes and the folder field have their short
    // labels beside them, the reference file's label is too wide for that. The fields of a reference
    // file and a folder show only while their source is in the chain.
    grid->addWidget(lblQuelle, 0, 0);
    grid->addWidget(m_cbQuelle, 0, 1, 1, 2);
    for (int i = 0; i < 2; ++i) {
        grid->addWidget(m_lblSonst[i], 1 + i, 0);
        grid->addWidget(m_cbSonst[i], 1 + i, 1, 1, 2);
    }
    grid->addWidget(m_lblReferenzdatei, 3, 0, 1, 3);
    grid->addWidget(m_editReferenzdatei, 4, 0, 1, 2);
    grid->addWidget(m_btnReferenzdatei, 4, 2);
    grid->addWidget(m_lblOrdner, 5, 0);
    grid->addWidget(m_editOrdner, 5, 1);
    grid->addWidget(m_btnOrdner, 5, 2);
    grid->addWidget(m_lblOhneUhrzeit, 6, 0);
    grid->addWidget(m_cbOhneUhrzeit, 6, 1, 1, 2);
    grid->addWidget(m_cbHochladedatum, 7, 0, 1, 3);
    grid->addWidget(m_lblZeitzone, 8, 0, 1, 3);
    grid->addWidget(m_cbZeitzone, 9, 0, 1, 3);
    grid->addWidget(m_lblQuelleVorschau, 10, 0, 1, 3);
    grid->setRowStretch(11, 1);
    grid->setColumnStretch(1, 1);
    m_ui.nbDatZeit->addWidget(page);

    // The window's menu offers it beside the other two modes.
    m_actUebernehmen = new QAction(QStringLiteral("Übernehmen"), m_window);
    m_actUebernehmen->setObjectName(QStringLiteral("actUebernehmen"));
    m_window->addAction(m_actUebernehmen);
    connect(m_actUebernehmen, &QAction::triggered, this, &StampPanel::actUebernehmenExecute);

    // Under the three stamp boxes: the date inside the file, then the subfolders; the panel grows by
    // their height. Writing into files is chosen each time: the box is never stored.
    m_cbAufnahme = new QCheckBox(QStringLiteral("Aufnahmedatum (im Foto/Video)"), m_ui.pnlAnwendenAuf);
    m_cbAufnahme->setObjectName(QStringLiteral("cbAufnahme"));
    m_cbAufnahme->setChecked(false);
    m_cbUnterordner = new QCheckBox(QStringLiteral("Unterordner einbeziehen"), m_ui.pnlAnwendenAuf);
    m_cbUnterordner->setObjectName(QStringLiteral("cbUnterordner"));
    // On two lines where one would widen the panel beyond "Unterordner einbeziehen": on a small screen the
    // list's columns would no longer fit beside it.
    if (m_cbAufnahme->sizeHint().width() > m_cbUnterordner->sizeHint().width())
        m_cbAufnahme->setText(QStringLiteral("Aufnahmedatum\n(im Foto/Video)"));
    auto* boxes = static_cast<QVBoxLayout*>(m_ui.pnlAnwendenAuf->layout());
    boxes->insertWidget(boxes->indexOf(m_ui.cbLetzter) + 1, m_cbAufnahme);
    boxes->insertWidget(boxes->indexOf(m_cbAufnahme) + 1, m_cbUnterordner);
    const int height = m_ui.pnlAnwendenAuf->maximumHeight() + m_cbAufnahme->sizeHint().height() +
                       m_cbUnterordner->sizeHint().height() + 2 * boxes->spacing();
    m_ui.pnlAnwendenAuf->setFixedHeight(height);
    // Its text is the longest of the panel's; the panel widens as far as it needs.
    const QMargins margins = boxes->contentsMargins();
    const int width = margins.left() + m_cbUnterordner->sizeHint().width() + margins.right() + 6;
    if (width > m_ui.pnlRechts->maximumWidth())
        m_ui.pnlRechts->setFixedWidth(width);
    m_cbUnterordner->setChecked(RegReadBool(KeyListe, SubfoldersValue, false));
    connect(m_cbUnterordner, &QCheckBox::toggled, this,
            [](bool on) { RegWriteBool(KeyListe, SubfoldersValue, on); });

    for (QComboBox* box : {m_cbQuelle, m_cbSonst[0], m_cbSonst[1]}) {
        connect(box, &QComboBox::currentIndexChanged, this, [this] {
            updateChainChoices();
            updateSourcePreview();
        });
    }
    connect(m_cbOhneUhrzeit, &QComboBox::currentIndexChanged, this, [this](int index) {
        RegWriteBool(KeyListe, SequenceValue, index == 1);
        updateSourcePreview();
    });
    connect(m_editReferenzdatei, &QLineEdit::textChanged, this, &StampPanel::updateSourcePreview);
    connect(m_btnReferenzdatei, &QToolButton::clicked, this, &StampPanel::btnReferenzdateiClick);
    connect(m_editOrdner, &QLineEdit::textChanged, this, &StampPanel::updateSourcePreview);
    connect(m_cbHochladedatum, &QCheckBox::toggled, this, &StampPanel::updateSourcePreview);
    connect(m_cbZeitzone, &QComboBox::currentTextChanged, this, &StampPanel::updateSourcePreview);
    connect(m_btnOrdner, &QToolButton::clicked, this, &StampPanel::btnOrdnerClick);
    for (QCheckBox* box : {m_ui.cbGeaendert, m_ui.cbErstellt, m_ui.cbLetzter})
        connect(box, &QCheckBox::toggled, this, &StampPanel::updateSourcePreview);
    // The list's current row and fills reach the preview through the window.
    connect(m_ui.nbDatZeit, &QStackedWidget::currentChanged, this, &StampPanel::updateSourcePreview);
    updateChainChoices();
    updateSourcePreview();
}

void StampPanel::actUebernehmenExecute()
{
    m_ui.nbDatZeit->setCurrentIndex(2);
    m_ui.bbUmschalten->setText(m_actUebernehmen->text());
    emit modeShown(2);
    m_cbQuelle->setFocus(Qt::OtherFocusReason);
}

void StampPanel::btnReferenzdateiClick()
{
    const QString start =
        m_editReferenzdatei->text().isEmpty() ? m_seams.folder() : m_editReferenzdatei->text();
    TNameOnlyIcons icons; // outlives the dialog, whose model asks it on a thread of its own
    QFileDialog dialog(m_window, QStringLiteral("Referenzdatei wählen"), start);
    dialog.setFileMode(QFileDialog::ExistingFile);
    // Qt's own dialog, so that the icon provider decides what is read.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setIconProvider(&icons);
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
        m_editReferenzdatei->setText(QDir::toNativeSeparators(dialog.selectedFiles().constFirst()));
}

void StampPanel::btnOrdnerClick()
{
    const QString start =
        m_editOrdner->text().isEmpty() ? Kronel::PathText(m_seams.folder()) : m_editOrdner->text();
    const QString folder =
        QFileDialog::getExistingDirectory(m_window, QStringLiteral("Ordner wählen"), start);
    if (!folder.isEmpty())
        m_editOrdner->setText(QDir::toNativeSeparators(folder));
}

void StampPanel::updateChainChoices()
{
    QList<Kronel::TakeSource> taken{chosenSource()};
    const bool alone = !Chainable(chosenSource());
    for (QComboBox* box : m_cbSonst) {
        const int keep = box == m_cbSonst[1] && taken.size() < 2 ? -1 : box->currentData().toInt();
        FillChoices(box, taken, keep);
        box->setEnabled(!alone && (box == m_cbSonst[0] || taken.size() == 2));
        if (box->isEnabled() && box->currentIndex() > 0)
            taken << Kronel::TakeSource(box->currentData().toInt());
    }
    RegWriteInteger(KeyListe, ChainValues[0], int(chosenSource()));
    for (int i = 0; i < 2; ++i)
        RegWriteInteger(KeyListe, ChainValues[i + 1], m_cbSonst[i]->currentData().toInt());

    const bool reference = taken.contains(Kronel::TakeSource::ReferenceFile);
    const bool folder = taken.contains(Kronel::TakeSource::SameNameInFolder);
    for (QWidget* field :
         {static_cast<QWidget*>(m_lblReferenzdatei), static_cast<QWidget*>(m_editReferenzdatei),
          static_cast<QWidget*>(m_btnReferenzdatei)}) {
        field->setEnabled(reference);
        field->setVisible(reference);
    }
    for (QWidget* field : {static_cast<QWidget*>(m_lblOrdner), static_cast<QWidget*>(m_editOrdner),
                           static_cast<QWidget*>(m_btnOrdner)}) {
        field->setEnabled(folder);
        field->setVisible(folder);
    }
    // Only a name or a folder gives a date without time.
    const bool dateOnly =
        taken.contains(Kronel::TakeSource::NameDate) || taken.contains(Kronel::TakeSource::FolderNameDate);
    for (QWidget* field : {static_cast<QWidget*>(m_lblOhneUhrzeit), static_cast<QWidget*>(m_cbOhneUhrzeit)}) {
        field->setEnabled(dateOnly);
        field->setVisible(dateOnly);
    }
    const bool companions = taken.contains(Kronel::TakeSource::Sidecar);
    m_cbHochladedatum->setEnabled(companions);
    m_cbHochladedatum->setVisible(companions);
    // The sources whose date may come without a zone.
    const bool zone = companions || taken.contains(Kronel::TakeSource::RecordingDate) ||
                      taken.contains(Kronel::TakeSource::NameDate) ||
                      taken.contains(Kronel::TakeSource::FolderNameDate);
    for (QWidget* field : {static_cast<QWidget*>(m_lblZeitzone), static_cast<QWidget*>(m_cbZeitzone)}) {
        field->setEnabled(zone);
        field->setVisible(zone);
    }
}

// Not valid for local time, and for a text that names no zone (checkTakeRequest refuses it).
QTimeZone StampPanel::chosenZone() const
{
    const QString text = m_cbZeitzone->currentText().trimmed();
    if (!m_cbZeitzone->isEnabled() || text.isEmpty() || text == LocalZoneText)
        return {};
    return Kronel::ZoneFromText(text);
}

bool StampPanel::zoneUnknown() const
{
    const QString text = m_cbZeitzone->currentText().trimmed();
    return m_cbZeitzone->isEnabled() && !text.isEmpty() && text != LocalZoneText && !chosenZone().isValid();
}

Kronel::TakeSource StampPanel::chosenSource() const
{
    return Kronel::TakeSource(m_cbQuelle->currentData().toInt());
}

QList<Kronel::TakeSource> StampPanel::chosenChain() const
{
    QList<Kronel::TakeSource> chain{chosenSource()};
    for (QComboBox* box : m_cbSonst)
        if (box->isEnabled() && box->currentIndex() > 0)
            chain << Kronel::TakeSource(box->currentData().toInt());
    return chain;
}

Kronel::ChangeRequest StampPanel::takeRequest() const
{
    Kronel::ChangeRequest request;
    request.mode = Kronel::ChangeRequest::Take;
    const QList<Kronel::TakeSource> chain = chosenChain();
    request.source = chain.constFirst();
    request.fallbacks = chain.mid(1);
    request.reference = Kronel::NativePath(m_editReferenzdatei->text());
    request.sourceFolder = Kronel::NativePath(m_editOrdner->text());
    request.sequence = m_cbOhneUhrzeit->isEnabled() && m_cbOhneUhrzeit->currentIndex() == 1;
    request.sidecarUploadTime = m_cbHochladedatum->isEnabled() && m_cbHochladedatum->isChecked();
    request.zone = chosenZone();
    chooseStamps(request);
    return request;
}

bool StampPanel::checkTakeRequest()
{
    const QList<Kronel::TakeSource> chain = chosenChain();
    QString message;
    QLineEdit* field = nullptr;
    QString caption;
    if (chain.contains(Kronel::TakeSource::ReferenceFile)) {
        const QString path = m_editReferenzdatei->text();
        if (path.isEmpty())
            message = QStringLiteral("Bitte wählen Sie eine Referenzdatei.");
        else if (!QFile::exists(path))
            message = QStringLiteral("Die Referenzdatei „%1“ ist nicht vorhanden.").arg(path);
        field = m_editReferenzdatei;
        caption = QStringLiteral("Referenzdatei");
    }
    if (message.isEmpty() && chain.contains(Kronel::TakeSource::SameNameInFolder)) {
        const QString path = m_editOrdner->text();
        const QFileInfo info(path);
        if (path.isEmpty())
            message = QStringLiteral("Bitte wählen Sie den Ordner mit den gleichnamigen Einträgen.");
        else if (!info.exists())
            message = QStringLiteral("Der Ordner „%1“ ist nicht vorhanden.").arg(path);
        else if (!info.isDir())
            message = QStringLiteral("„%1“ ist kein Ordner.").arg(path);
        field = m_editOrdner;
        caption = Kronel::TakeSourceName(Kronel::TakeSource::SameNameInFolder);
    }
    QWidget* focus = field;
    if (message.isEmpty() && zoneUnknown()) {
        message = QStringLiteral("Die Zeitzone „%1“ ist unbekannt: erwartet wird ein Name wie Europe/Berlin "
                                 "oder ein Versatz wie +02:00.")
                      .arg(m_cbZeitzone->currentText().trimmed());
        focus = m_cbZeitzone;
        caption = QStringLiteral("Zeitzone der Quelle");
    }
    if (message.isEmpty())
        return true;
    tellRefused(caption, message);
    focus->setFocus(Qt::OtherFocusReason);
    return false;
}

void StampPanel::updateSourcePreview()
{
    // Reading a photo for a page nobody looks at would be wasted.
    if (m_ui.nbDatZeit->currentIndex() != 2 || m_seams.filling())
        return;
    auto* preview = static_cast<TSourcePreview*>(m_lblQuelleVorschau);
    QString name;
    QByteArray path;
    if (!m_seams.currentRow(name, path)) {
        preview->showValues(QString(), QStringLiteral("Keine Zeile ausgewählt."), QString());
        return;
    }
    const QList<Kronel::TakeSource> chain = chosenChain();
    if (chain.contains(Kronel::TakeSource::ReferenceFile) && m_editReferenzdatei->text().isEmpty()) {
        preview->showValues(name, QStringLiteral("keine Referenzdatei gewählt"), QStringLiteral(": "));
        return;
    }
    if (chain.contains(Kronel::TakeSource::SameNameInFolder) && m_editOrdner->text().isEmpty()) {
        preview->showValues(name, QStringLiteral("kein Ordner gewählt"), QStringLiteral(": "));
        return;
    }
    if (zoneUnknown()) {
        preview->showValues(name, QStringLiteral("unbekannte Zeitzone"), QStringLiteral(": "));
        return;
    }

    // The plan the run would make for the row: the values of the chosen stamps and the source of the
    // chain that gave them.
    Kronel::ChangeRequest request = takeRequest();
    request.namedPaths = {path};
    if (!request.creation && !request.lastAccess && !request.lastWrite) {
        preview->showValues(name, QStringLiteral("kein Zeitstempel gewählt"), QStringLiteral(": "));
        return;
    }
    Kronel::ChangePlan plan;
    Kronel::StampError error = Kronel::PlanChange(path, request, plan);
    const struct
    {
        bool chosen;
        const char* name;
        const std::optional<Kronel::StampTime>& value;
    } stamps[] = {
        {plan.chosen.lastWrite, Kronel::LastWriteName, plan.after.lastWrite},
        {plan.chosen.creation, Kronel::CreationName, plan.after.creation},
        {plan.chosen.lastAccess, Kronel::LastAccessName, plan.after.lastAccess},
    };
    QStringList lines;
    for (const auto& stamp : stamps) {
        Kronel::FILETIME ft;
        if (!stamp.chosen || error != Kronel::StampError::None)
            continue;
        if (!stamp.value || !Kronel::StampToFileTime(*stamp.value, ft))
            error = Kronel::StampError::NoFileTime;
        else
            lines << QString::fromUtf8(stamp.name) + QStringLiteral(": ") + ValueText(*stamp.value);
    }
    if (error != Kronel::StampError::None) {
        preview->showValues(name, Kronel::StampErrorText(error), QStringLiteral(": "));
        return;
    }
    // The only stamp chosen is the source itself.
    if (lines.isEmpty()) {
        preview->showValues(name, QStringLiteral("bleibt unverändert"), QStringLiteral(": "));
        return;
    }
    lines << QStringLiteral("Quelle: ") + Kronel::TakeSourceName(plan.source);
    preview->showValues(name, lines.join(QLatin1Char('\n')), QStringLiteral("\n"));
}
