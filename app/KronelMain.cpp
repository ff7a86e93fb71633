// The main window: start-up, settings round trip, layout and menus.
#include "KronelMain.h"

#include "BusyCursor.h"
#include "ChangeController.h"
#include "FileListPane.h"
#include "KronelInfo.h"
#include "MenuStyle.h"
#include "PathSpelling.h"
#include "ScreenFit.h"
#include "StampPanel.h"
#include "UserDialogs.h"
#include "filelist/FileListModel.h"
#include "filetime/StampText.h"
#include "settings/Registry.h"
#include "settings/VersionInfo.h"
#include "ui_KronelMain.h"

#include <QAbstractSpinBox>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QHeaderView>
#include <QIcon>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QScreen>
#include <QScrollBar>
#include <QShortcut>
#include <QShowEvent>
#include <QStyle>
#include <QTableView>
#include <QTime>
#include <QTimer>
#include <QToolButton>
#include <QWindow>
#include <algorithm>
#include <cmath>
#include <memory>

namespace {

constexpr int MinWidth = 1000;
constexpr int DefaultHeight = 900; // at most; a lower screen gives its whole height
constexpr int DefaultTreeWidth = 250;
constexpr int LeastTreeWidth = 130;

} // namespace

// --- construction ---------------------------------------------------------------------------------

TfrmKronelMain::TfrmKronelMain(const QList<QByteArray>& arguments, QWidget* parent,
                               std::shared_ptr<const TListScanner> scanner,
                               std::shared_ptr<TUserDialogs> dialogs)
    : QWidget(parent), ui(new Ui::TfrmKronelMain),
      m_dialogs(dialogs ? std::move(dialogs) : std::make_shared<TQtUserDialogs>(this)),
      m_arguments(arguments)
{
    ui->setupUi(this);
    m_fileList = new FileListPane(*ui, *m_dialogs, this, std::move(scanner));
    m_fileList->startListing(m_arguments);

    setupPanels();
    setupActions();
    setupMenus();

    connect(ui->XFiles->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &TfrmKronelMain::ActionListUpdate);
    const QAbstractItemModel* files = m_fileList->model();
    connect(files, &QAbstractItemModel::modelReset, this, &TfrmKronelMain::ActionListUpdate);
    connect(files, &QAbstractItemModel::rowsInserted, this, &TfrmKronelMain::ActionListUpdate);
    connect(files, &QAbstractItemModel::rowsRemoved, this, &TfrmKronelMain::ActionListUpdate);
    setupStamps();
    connect(m_fileList, &FileListPane::filled, this, [this] {
        m_stamps->updateCreationAvailability();
        ActionListUpdate();
    });
    setupHelp();
    setupChangeController();
    setupTabOrder();

    FormCreate();
}

TfrmKronelMain::~TfrmKronelMain()
{
    // Focus handlers of the fields must not see the focus leave while the window is torn down.
    if (QWidget* focused = QApplication::focusWidget(); focused && isAncestorOf(focused))
        focused->clearFocus();
    // The pane holds on to the form, which goes now.
    delete m_fileList;
    delete ui;
}

void TfrmKronelMain::setupPanels()
{
    for (QWidget* panel : {ui->pnlAnwendenAuf, ui->pnlAendern, ui->pnlBeenden}) {
        QPalette pal = panel->palette();
        pal.setColor(QPalette::Window, Qt::white);
        panel->setPalette(pal);
        panel->setAutoFillBackground(true);
    }
    QFont bold = ui->lblAnwendenAuf->font();
    bold.setBold(true);
    bold.setPixelSize(14);
    ui->lblAnwendenAuf->setFont(bold);

    // 70 pixels fit the date in the usual fonts; a wider font must not clip it.
    for (QLineEdit* field : {ui->mskDatum, ui->mskZeit}) {
        const int needed = field->fontMetrics().horizontalAdvance(QStringLiteral("00.00.0000")) + 14;
        field->setFixedWidth(std::max(70, needed));
    }

    ui->Splitter->setStretchFactor(0, 0);
    ui->Splitter->setStretchFactor(1, 1);

    connect(ui->editFilterMaske, &QLineEdit::textChanged, this, &TfrmKronelMain::ActionListUpdate);
}

namespace {

// The window's shortcuts act wherever the focus is: a field must not keep Esc or Ctrl+S for itself.
// Only select-all stays with a text field, whose text it then selects.
class TWindowShortcutFilter : public QObject
{
  public:
    explicit TWindowShortcutFilter(QWidget* window) : QObject(window), m_window(window) {}

  protected:
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (e->type() != QEvent::ShortcutOverride || !watched->isWidgetType())
            return false;
        auto* widget = static_cast<QWidget*>(watched);
        if (widget->window() != m_window)
            return false;
        const auto* key = static_cast<QKeyEvent*>(e);
        if (key->matches(QKeySequence::SelectAll) &&
            (qobject_cast<QLineEdit*>(widget) || qobject_cast<QAbstractSpinBox*>(widget)))
            return false;
        const QKeySequence pressed(key->keyCombination());
        if (!isWindowShortcut(pressed))
            return false;
        e->ignore();
        return true;
    }

  private:
    bool isWindowShortcut(const QKeySequence& pressed) const
    {
        const auto actions = m_window->actions();
        if (std::any_of(actions.begin(), actions.end(), [&](const QAction* a) {
                return a->isEnabled() && !a->shortcut().isEmpty() && a->shortcut() == pressed;
            }))
            return true;
        const auto shortcuts = m_window->findChildren<QShortcut*>();
        return std::any_of(shortcuts.begin(), shortcuts.end(), [&](const QShortcut* s) {
            return s->isEnabled() && s->parent() == m_window && s->key() == pressed;
        });
    }

    QWidget* m_window;
};

// A big command button: it takes the focus on a click, so that a field's check runs first, acts
// on Space and Enter, and shows no tooltip when its action has no hint of its own.
class TCommandButtonFilter : public QObject
{
  public:
    using QObject::QObject;

  protected:
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (e->type() == QEvent::ToolTip)
            return true;
        // The filter also sees the events of a button being destroyed, when it is a QToolButton no
        // more: only a key press is acted on, and only by a button that still is one.
        if (e->type() == QEvent::KeyPress) {
            auto* button = qobject_cast<QToolButton*>(watched);
            const auto* key = static_cast<QKeyEvent*>(e);
            if (button && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
                !(key->modifiers() & ~Qt::KeypadModifier)) {
                button->click();
                return true;
            }
        }
        return false;
    }
};

} // namespace

void TfrmKronelMain::setupActions()
{
    addActions({ui->actDatumUndZeit, ui->actTimeshift, ui->actProgInfo, ui->actBeenden, ui->actEigenschaften,
                ui->actAlleAuswaehlen, ui->actAendern, ui->actOrdnerEinAus, ui->actHilfe});
    ui->sbStatusOrdnerEinAus->setDefaultAction(ui->actOrdnerEinAus);
    ui->sbAlleAuswaehlen->setDefaultAction(ui->actAlleAuswaehlen);
    ui->bbAendern->setDefaultAction(ui->actAendern);
    ui->bbBeenden->setDefaultAction(ui->actBeenden);
    auto* buttonFilter = new TCommandButtonFilter(this);
    for (QToolButton* button : {ui->bbAendern, ui->bbBeenden}) {
        button->setFocusPolicy(Qt::StrongFocus);
        button->installEventFilter(buttonFilter);
    }
    qApp->installEventFilter(new TWindowShortcutFilter(this));

    connect(ui->actBeenden, &QAction::triggered, this, &TfrmKronelMain::actBeendenExecute);
    connect(ui->sbMenu, &QToolButton::clicked, this, &TfrmKronelMain::sbMenuClick);
}

// Down the panel as it reads: the mode's fields, whichever page shows, then the stamp boxes,
// "Unterordner einbeziehen", Ändern and Beenden. Parts build widgets of their own into the panel
// after the form; without this they would follow Beenden.
void TfrmKronelMain::setupTabOrder()
{
    QList<QWidget*> chain{ui->bbUmschalten, ui->sbMenu};
    auto takeFocusable = [&chain](const QLayout* layout) {
        for (int i = 0; i < layout->count(); ++i)
            if (QWidget* widget = layout->itemAt(i)->widget(); widget && widget->focusPolicy() & Qt::TabFocus)
                chain << widget;
    };
    for (int page = 0; page < ui->nbDatZeit->count(); ++page)
        takeFocusable(ui->nbDatZeit->widget(page)->layout());
    takeFocusable(ui->pnlAnwendenAuf->layout());
    chain << ui->bbAendern << ui->bbBeenden;
    for (qsizetype i = 1; i < chain.size(); ++i)
        setTabOrder(chain[i - 1], chain[i]);
}

// A menu item of its own that mirrors the action and triggers it; the shortcut is only shown,
// so that it stays registered once, on the window.
QAction* TfrmKronelMain::addMenuItem(QMenu* menu, const char* name, QAction* action, const QKeySequence& keys)
{
    auto* item = new QAction(menu);
    item->setObjectName(QString::fromLatin1(name));
    auto mirror = [item, action, keys] {
        QString text = action->text();
        const QKeySequence shown = action->shortcut().isEmpty() ? keys : action->shortcut();
        if (!shown.isEmpty())
            text += QLatin1Char('\t') + shown.toString(QKeySequence::NativeText);
        item->setText(text);
        item->setIcon(action->icon());
        item->setEnabled(action->isEnabled());
    };
    mirror();
    connect(action, &QAction::changed, item, mirror);
    connect(item, &QAction::triggered, action, [action] { action->trigger(); });
    menu->addAction(item);
    return item;
}

void TfrmKronelMain::setupMenus()
{
    auto* style = new TMenuStyle(this);
    auto separator = [](QMenu* menu, const char* name) {
        menu->addSeparator()->setObjectName(QString::fromLatin1(name));
    };

    popHamMenu = new QMenu(this);
    popHamMenu->setObjectName(QStringLiteral("popHamMenu"));
    popHamMenu->setStyle(style);
    popHamMenuItemDatumUndZeit = addMenuItem(popHamMenu, "popHamMenuItemDatumUndZeit", ui->actDatumUndZeit);
    popHamMenuItemTimeshift = addMenuItem(popHamMenu, "popHamMenuItemTimeshift", ui->actTimeshift);
    auto* modes = new QActionGroup(popHamMenu);
    modes->setExclusive(true);
    for (QAction* radio : {popHamMenuItemDatumUndZeit, popHamMenuItemTimeshift}) {
        radio->setCheckable(true);
        modes->addAction(radio);
    }
    popHamMenuItemDatumUndZeit->setChecked(true);
    separator(popHamMenu, "popHamMenuItemTrenner1");
    addMenuItem(popHamMenu, "popHamMenuItemOrdnerEinAus", ui->actOrdnerEinAus);
    addMenuItem(popHamMenu, "popHamMenuAlleAuswaehlen", ui->actAlleAuswaehlen);
    separator(popHamMenu, "popHamMenuItemTrenner2");
    addMenuItem(popHamMenu, "popHamMenuItemAendern", ui->actAendern);
    separator(popHamMenu, "popHamMenuItemTrenner3");
    // F1 belongs to the window's own shortcut scHilfe.
    addMenuItem(popHamMenu, "popHamMenuItemHilfe", ui->actHilfe, QKeySequence(Qt::Key_F1));
    addMenuItem(popHamMenu, "popHamMenuItemInfo", ui->actProgInfo);
    separator(popHamMenu, "popHamMenuItemTrenner4");
    addMenuItem(popHamMenu, "popHamMenuItemBeenden", ui->actBeenden);

    popXFiles = new QMenu(this);
    popXFiles->setObjectName(QStringLiteral("popXFiles"));
    popXFiles->setStyle(style);
    addMenuItem(popXFiles, "popXFilesItemOrdnerEinAus", ui->actOrdnerEinAus);
    addMenuItem(popXFiles, "popXFilesItemAlleAuswaehlen", ui->actAlleAuswaehlen);
    popXFilesItemEigenschaften = addMenuItem(popXFiles, "popXFilesItemEigenschaften", ui->actEigenschaften);
    connect(popXFiles, &QMenu::aboutToShow, this, &TfrmKronelMain::popXFilesPopup);
    connect(ui->XFiles, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { popXFiles->popup(ui->XFiles->viewport()->mapToGlobal(pos)); });
}

// --- window events --------------------------------------------------------------------------------

bool TfrmKronelMain::event(QEvent* e)
{
    const bool result = QWidget::event(e);
    if (e->type() == QEvent::ActivationChange && m_shown && isActiveWindow())
        FormActivate();
    if ((e->type() == QEvent::Move || e->type() == QEvent::Resize) && m_shown)
        fitFrameToScreen();
    return result;
}

// A window placed by its client area has its title bar above the screen when the frame was not
// known yet; it could not be taken and moved.
void TfrmKronelMain::fitFrameToScreen()
{
    if (m_fitFrameUntil.hasExpired() || !windowHandle() ||
        (windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen)))
        return;
    const QMargins frame = windowHandle()->frameMargins();
    if (frame.isNull())
        return;
    m_fitFrameUntil = QDeadlineTimer();
    const QRect screen = this->screen()->availableGeometry();
    const QRect client = geometry();
    const QRect fitted =
        m_fitWholeFrame ? FitFrameInto(client, frame, screen) : KeepTitleBarOn(client, frame, screen);
    if (fitted != client)
        setGeometry(fitted);
}

void TfrmKronelMain::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    if (m_shown || m_showing || e->spontaneous())
        return;
    m_showing = true;
    FormShow();
    m_showing = false;
    m_shown = true;
    // The offer waits for the first fill: until then the window behind it shows no folder.
    connect(m_fileList, &FileListPane::filled, m_changeController, &ChangeController::offerCrashedRunUndo,
            Qt::ConnectionType(Qt::QueuedConnection | Qt::SingleShotConnection));
    // Window managers that frame the window without moving it send no event to check it by.
    for (const int ms : {250, 1000, 2500})
        QTimer::singleShot(ms, this, &TfrmKronelMain::fitFrameToScreen);
    // An activation that came while the settings were restored is answered now.
    if (isActiveWindow())
        FormActivate();
}

void TfrmKronelMain::closeEvent(QCloseEvent* e)
{
    // A running fill's scan is of no use any more; the fill ends without rows.
    m_fileList->stopFill();
    FormClose();
    QWidget::closeEvent(e);
}

// --- lifecycle ------------------------------------------------------------------------------------

void TfrmKronelMain::FormCreate()
{
    CompanyName = GetVersionValue(QStringLiteral("CompanyName"));
    LegalCopyright = GetVersionValue(QStringLiteral("LegalCopyright"));
    ProductName = GetVersionValue(QStringLiteral("ProductName"));

    if (QIcon::themeName().isEmpty())
        QIcon::setThemeName(QStringLiteral("Adwaita"));
    m_fileList->setupIcons();
}

void TfrmKronelMain::FormShow()
{
    initHelpBase();
    // The application title has no place of its own here: taskbars show the window caption.
    m_fileList->openStart(m_arguments);
    m_stamps->showNow();
    ui->XFiles->setIconSize(QSize(16, 16));
    m_fileList->setupColumns();
    m_fileList->loadListState();
    restoreWindowGeometry();
    setWindowTitle(ProductName + QLatin1Char(' ') + GetProgramVersion(2));
    m_fileList->UpdateFolderToggle(m_fileList->showFolders());
}

// Wide enough for the tree, all columns of the list and the panel, and as high as the screen allows
// up to a point, but never beyond the screen.
QSize TfrmKronelMain::defaultWindowSize(const QRect& screen) const
{
    const int listWidth = defaultListWidth();
    const QMargins outer = layout()->contentsMargins();
    const int around = outer.left() + outer.right() + 2 * layout()->spacing() +
                       ui->pnlRechts->minimumWidth() + ui->bvlLinie1->sizeHint().width();
    const int width = DefaultTreeWidth + ui->Splitter->handleWidth() + listWidth + around + 8;
    return {std::min(std::max(MinWidth, width), screen.width()), std::min(DefaultHeight, screen.height())};
}

// Every column at its default width, with room for the vertical scroll bar.
int TfrmKronelMain::defaultListWidth() const
{
    int columns = 0;
    for (int column = 0; column < Kronel::FileListModel::ColumnCount; ++column)
        columns += m_fileList->defaultColumnWidth(column);
    const QTableView* list = ui->XFiles;
    return columns + list->verticalScrollBar()->sizeHint().width() + 2 * list->frameWidth() +
           list->verticalHeader()->sizeHint().width() * int(list->verticalHeader()->isVisible());
}

void TfrmKronelMain::restoreWindowGeometry()
{
    // The screen the window opens on, the primary one unless the platform chose another.
    const QRect screen = this->screen()->availableGeometry();
    // The frame too must stay on the screen.
    const QMargins frame = windowHandle() ? windowHandle()->frameMargins() : QMargins();
    const QRect usable = screen.marginsRemoved(frame);
    const QSize size = defaultWindowSize(usable);
    const QRect fallback(usable.left() + (usable.width() - size.width()) / 2,
                         usable.top() + (usable.height() - size.height()) / 2, size.width(), size.height());
    QRect bounds(RegReadInteger(KeyPosition, QStringLiteral("Left"), fallback.left()),
                 RegReadInteger(KeyPosition, QStringLiteral("Top"), fallback.top()),
                 RegReadInteger(KeyPosition, QStringLiteral("Width"), fallback.width()),
                 RegReadInteger(KeyPosition, QStringLiteral("Height"), fallback.height()));
    // A window stored on a screen that is gone would open where nobody can see it.
    const auto screens = QGuiApplication::screens();
    const bool visible = std::any_of(screens.begin(), screens.end(),
                                     [&](const QScreen* s) { return s->geometry().intersects(bounds); });
    if (!visible)
        bounds = fallback;
    setGeometry(bounds);
    // Under X11 the frame's size is known only once the window manager has framed the window.
    m_fitWholeFrame = bounds == fallback;
    m_fitFrameUntil = frame.isNull() ? QDeadlineTimer(3000) : QDeadlineTimer();
    setWindowState(Qt::WindowNoState);
    QCoreApplication::processEvents();

    switch (RegReadInteger(KeyPosition, QStringLiteral("WindowState"), 0)) {
    case 1:
        setWindowState(Qt::WindowMinimized);
        break;
    case 2:
        setWindowState(Qt::WindowMaximized);
        break;
    case 3:
        setWindowState(Qt::WindowFullScreen);
        break;
    default:
        break;
    }
    layout()->activate();
    const int total = ui->Splitter->width() - ui->Splitter->handleWidth();
    // On a narrow screen the tree gives way, so that every column shows at the first start.
    const int fitting = std::clamp(total - defaultListWidth(), LeastTreeWidth, DefaultTreeWidth);
    const int left = RegReadInteger(KeyPosition, QStringLiteral("Splitter"), fitting);
    ui->Splitter->setSizes({left, std::max(1, total - left)});
}

void TfrmKronelMain::FormActivate()
{
    // The first activation after a change run whose warning or progress took it keeps the run's
    // list of every entry; the filter applies again from the next one on.
    const bool listAll = !m_listAllOnActivation.hasExpired();
    m_listAllOnActivation = QDeadlineTimer();
    m_fileList->activate(listAll);
    m_stamps->windowActivated();
    if (m_focusAfterRun)
        m_focusAfterRun->setFocus(Qt::ActiveWindowFocusReason);
    m_focusAfterRun = nullptr;
    m_fileList->refreshTree();
}

void TfrmKronelMain::FormClose()
{
    if (!m_shown) // nothing was restored, so there is nothing to keep
        return;
    // Taken first: the platform moves the window back to these bounds only later.
    const QRect normal = normalGeometry().isValid() ? normalGeometry() : geometry();
    // A minimized window closes as a normal one, also when it was maximized before.
    if (windowState() & Qt::WindowMinimized)
        setWindowState(Qt::WindowNoState);
    saveWindowGeometry(normal);
    m_fileList->saveListState();
}

void TfrmKronelMain::saveWindowGeometry(const QRect& normal)
{
    int state = 0;
    if (windowState() & Qt::WindowFullScreen)
        state = 3;
    else if (windowState() & Qt::WindowMaximized)
        state = 2;
    RegWriteInteger(KeyPosition, QStringLiteral("WindowState"), state);
    RegWriteInteger(KeyPosition, QStringLiteral("Left"), normal.left());
    RegWriteInteger(KeyPosition, QStringLiteral("Top"), normal.top());
    RegWriteInteger(KeyPosition, QStringLiteral("Width"), normal.width());
    RegWriteInteger(KeyPosition, QStringLiteral("Height"), normal.height());
    RegWriteInteger(KeyPosition, QStringLiteral("Splitter"), ui->Splitter->sizes().value(0));
}

// --- commands and menus ---------------------------------------------------------------------------

void TfrmKronelMain::ActionListUpdate()
{
    const bool hasFilter = !ui->editFilterMaske->text().isEmpty();
    ui->actAendern->setEnabled(ui->XFiles->selectionModel()->hasSelection() &&
                               !m_stamps->shiftWithoutAmount());
    ui->actAlleAuswaehlen->setEnabled(m_fileList->model()->rowCount() > 0);
    m_fileList->filterButton()->setEnabled(hasFilter);
    ui->sbFilterLoeschen->setEnabled(hasFilter);
}

void TfrmKronelMain::actBeendenExecute()
{
    if (!m_stamps->checkUncheckedExit())
        return;
    close();
}

void TfrmKronelMain::sbMenuClick()
{
    // Right edge of the menu under the button's right edge.
    QPoint corner = ui->sbMenu->mapToGlobal(QPoint(ui->sbMenu->width(), ui->sbMenu->height()));
    corner.rx() -= popHamMenu->sizeHint().width();
    popHamMenu->popup(corner);
}

void TfrmKronelMain::popXFilesPopup()
{
    popXFilesItemEigenschaften->setEnabled(m_fileList->selectedRow() >= 0);
}

void TfrmKronelMain::setBusy(bool busy)
{
    m_changing = busy;
    m_fileList->setBusy(busy);
}
