// Selection, filter and navigation on the file list.
#include "BusyCursor.h"
#include "FileListPane.h"
#include "PathSpelling.h"
#include "PlatformTexts.h"
#include "PropertiesWindow.h"
#include "ShellCommands.h"
#include "UserDialogs.h"
#include "filelist/FileListModel.h"
#include "filetime/NativePath.h"
#include "ui_KronelMain.h"

#include <QAction>
#include <QFile>
#include <QIcon>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QTableView>
#include <QToolButton>

namespace {

// Keys that run a handler in a widget and go no further. Other keys keep their usual meaning.
class KeyHandler : public QObject
{
  public:
    KeyHandler(QObject* parent, std::function<bool(const QKeyEvent&)> matches, std::function<void()> handler)
        : QObject(parent), m_matches(std::move(matches)), m_handler(std::move(handler))
    {
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress && m_matches(*static_cast<QKeyEvent*>(event))) {
            m_handler();
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

  private:
    std::function<bool(const QKeyEvent&)> m_matches;
    std::function<void()> m_handler;
};

bool isEnter(const QKeyEvent& key)
{
    return (key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter) &&
           !(key.modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier));
}

// Backspace and Alt+Up in the list go up one folder, as in file managers.
bool isParentKey(const QKeyEvent& key)
{
    const Qt::KeyboardModifiers mods = key.modifiers() & ~Qt::KeypadModifier;
    return (key.key() == Qt::Key_Backspace && mods == Qt::NoModifier) ||
           (key.key() == Qt::Key_Up && mods == Qt::AltModifier);
}

} // namespace

// Links are followed, so a link to a folder is entered like the folder itself.
bool FileListPane::isExistingDirectory(const QByteArray& path)
{
    return IsExistingFolder(path);
}

namespace {

// The file manager's own dialog where the desktop has one, else Kronel's window.
void requestProperties(const QByteArray& path, QWidget* window)
{
    const QPointer<QWidget> owner(window);
    const auto fallBack = [path, owner] {
        if (owner)
            PropertiesWindow::showFor(path, owner);
    };
    if (!ShowFileProperties(path, fallBack))
        fallBack();
}

} // namespace

void FileListPane::setupNavigation()
{
    connect(m_filterButton, &QAction::triggered, this, &FileListPane::editFilterMaskeButtonClick);
    connect(ui.editFilterMaske, &QLineEdit::textChanged, this, &FileListPane::editFilterMaskeChange);
    ui.editFilterMaske->installEventFilter(
        new KeyHandler(ui.editFilterMaske, isEnter, [this] { editFilterMaskeButtonClick(); }));
    connect(ui.sbFilterLoeschen, &QToolButton::clicked, this, &FileListPane::sbFilterLoeschenClick);

    connect(ui.actOrdnerEinAus, &QAction::triggered, this, &FileListPane::actOrdnerEinAusExecute);
    connect(ui.actAlleAuswaehlen, &QAction::triggered, this, &FileListPane::actAlleAuswaehlenExecute);
    connect(ui.actEigenschaften, &QAction::triggered, this, &FileListPane::actEigenschaftenExecute);

    connect(ui.XFiles->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &FileListPane::XFilesSelectItem);
    connect(ui.XFiles, &QAbstractItemView::doubleClicked, this, &FileListPane::XFilesDblClick);
    ui.XFiles->installEventFilter(new KeyHandler(ui.XFiles, isEnter, [this] { XFilesEnter(); }));
    ui.XFiles->installEventFilter(new KeyHandler(ui.XFiles, isParentKey, [this] { goToParentFolder(); }));

    connect(ui.sbPfad, &QToolButton::clicked, this, &FileListPane::sbPfadClick);
    ui.sbPfad->setToolTip(QStringLiteral("Pfad im %1 öffnen").arg(FileManagerName()));
}

void FileListPane::editFilterMaskeButtonClick()
{
    FillFileList(ui.editFilterMaske->text(), m_showFolders);
}

void FileListPane::editFilterMaskeChange(const QString& text)
{
    // Typing a mask leaves the list alone; only an emptied filter shows everything again.
    if (text.isEmpty())
        editFilterMaskeButtonClick();
}

void FileListPane::sbFilterLoeschenClick()
{
    ui.editFilterMaske->clear();
    ui.editFilterMaske->setFocus(Qt::OtherFocusReason);
}

void FileListPane::actOrdnerEinAusExecute()
{
    m_showFolders = !m_showFolders;
    FillFileList(ui.editFilterMaske->text(), m_showFolders);
    UpdateFolderToggle(m_showFolders);
}

void FileListPane::UpdateFolderToggle(bool showFolders)
{
    const QString text =
        showFolders ? QStringLiteral("Ordner ausblenden") : QStringLiteral("Ordner anzeigen");
    ui.actOrdnerEinAus->setText(text);
    ui.actOrdnerEinAus->setToolTip(text);
    ui.actOrdnerEinAus->setStatusTip(text);
    ui.actOrdnerEinAus->setIcon(QIcon(showFolders ? QStringLiteral(":/icons/ordner-ausblenden.svg")
                                                  : QStringLiteral(":/icons/ordner-anzeigen.svg")));
}

void FileListPane::actAlleAuswaehlenExecute()
{
    TBusyCursor busy;
    ui.XFiles->setFocus(Qt::OtherFocusReason);
    const int rows = m_files->rowCount();
    if (rows == 0)
        return;
    // One selection over all rows: one change signal, one repaint, however long the list.
    const QItemSelection all(m_files->index(0, 0), m_files->index(rows - 1, m_files->columnCount() - 1));
    ui.XFiles->selectionModel()->select(all, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void FileListPane::XFilesSelectItem()
{
    updateStatusCounts();
}

void FileListPane::XFilesDblClick()
{
    enterSelectedFolderOr([this](const QByteArray& path) { requestProperties(path, m_window); });
}

void FileListPane::XFilesEnter()
{
    // Straight to the handler: the action's enabled state may lag behind the selection.
    enterSelectedFolderOr([this](const QByteArray&) { actEigenschaftenExecute(); });
}

// A folder row is entered: the list shows it unfiltered and the tree follows. Any other row,
// also a folder that has gone meanwhile, goes to onFile.
void FileListPane::enterSelectedFolderOr(const std::function<void(const QByteArray&)>& onFile)
{
    const int row = selectedRow();
    if (row < 0)
        return;
    const QByteArray path = rowPath(row);
    if (!isExistingDirectory(path)) {
        onFile(path);
        return;
    }
    m_currentFolder = withTrailingSlash(path);
    ui.editFilterMaske->clear();
    setTreePath(m_currentFolder);
    FillFileList(QStringLiteral("*"), m_showFolders);
}

// The list shows the parent unfiltered, the tree follows, and the folder just left is the
// selected and current row.
void FileListPane::goToParentFolder()
{
    QByteArray folder = m_currentFolder;
    while (folder.size() > 1 && LastDelimiterIndex(folder) == folder.size() - 1)
        folder.chop(1);
    const qsizetype slash = LastDelimiterIndex(folder);
    if (folder.size() <= 1 || slash < 0)
        return;
    const QByteArray left = folder.mid(slash + 1);
    const QByteArray parent = folder.left(slash + 1);
    if (!isExistingDirectory(parent))
        return;
    // The row of the folder just left becomes current once the parent is listed, unless this fill
    // only joins one that runs already.
    if (!m_filling && !m_busy)
        m_currentAfterFill = {parent, left};
    m_currentFolder = parent;
    ui.editFilterMaske->clear();
    setTreePath(m_currentFolder);
    FillFileList(QStringLiteral("*"), m_showFolders);
}

void FileListPane::makeCurrent(const QByteArray& name)
{
    for (int row = 0; row < m_files->rowCount(); ++row) {
        if (m_files->nativeName(row) == name) {
            const QModelIndex index = m_files->index(row, 0);
            ui.XFiles->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect |
                                                                    QItemSelectionModel::Rows);
            ui.XFiles->scrollTo(index);
            break;
        }
    }
}

void FileListPane::actEigenschaftenExecute()
{
    const int row = selectedRow();
    if (row < 0)
        return;
    requestProperties(rowPath(row), m_window);
}

void FileListPane::sbPfadClick()
{
    if (!isExistingDirectory(m_currentFolder))
        return;
    ShellCommandError error;
    if (OpenFolderInFileManager(Kronel::PathText(m_currentFolder), &error, m_folderOpener))
        return;
    TUserDialogs::Message message;
    message.caption = QStringLiteral("Pfad öffnen");
    message.title = QStringLiteral("Achtung");
    message.icon = TUserDialogs::Error;
    message.text = QStringLiteral("Der Ordner konnte nicht im Dateimanager geöffnet werden.\n\n"
                                  "Befehl: %1\nGrund: %2")
                       .arg(error.command, error.reason);
    m_dialogs.tell(message);
}
