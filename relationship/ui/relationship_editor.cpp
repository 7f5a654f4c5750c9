/*
 * Provides the relationship editor dialog; the RelationshipModel core holds all data and
 * decisions. The window builds a page with two year tabs for each mode, hides the page tab bar and
 * shows only the mode's page; grid() and yearTabs() pick the widgets by the core's mode. Each
 * action runs its core call inside guard_.run and then calls refresh, which rebuilds tab captions,
 * models, cursors, status, title and undo entries from the core. refresh sets syncing_, so the
 * selection and tab signals it causes don't go back into the core. Typed codes reach the core
 * through each model's codeTyped signal, and a queued refresh runs after the cell editor closes.
 */
#include "relationship/ui/relationship_editor.h"

#include <QAction>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

#include "relationship/messages.h"
#include "relationship/ui/carry_over_window.h"
#include "relationship/ui/code_picker_window.h"
#include "relationship/ui/relationship_grids.h"
#include "shell/action_guard.h"
#include "shell/ui/dialog_service.h"
#include "shell/ui/pictures.h"

namespace siops {
namespace {

// displayText converts a message constant for display.
QString u(const char* text) { return displayText(text); }

// Style-sheet colour text: for example {10, 20, 30} becomes "rgb(10, 20, 30)".
QString rgb(const Rgb& c) { return QStringLiteral("rgb(%1, %2, %3)").arg(c.r).arg(c.g).arg(c.b); }

// A year tab: its grid on the tab's colour.
QTableView* yearTab(QTabWidget* tabs, const char* pageName, const char* gridName, const Rgb& colour) {
    auto* page = new QWidget(tabs);
    page->setObjectName(QString::fromLatin1(pageName));
    // Without autoFillBackground the palette's Window colour would not be painted behind the grid.
    page->setAutoFillBackground(true);
    QPalette pal = page->palette();
    pal.setColor(QPalette::Window, toQColor(colour));
    page->setPalette(pal);
    auto* grid = new QTableView(page);
    grid->setObjectName(QString::fromLatin1(gridName));
    setUpGrid(grid);
    // The code cell takes a typed code (the other cells are read-only); F2 stays the picker's.
    grid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::AnyKeyPressed);
    // Tab leaves the grid for the buttons; Ctrl+Tab goes on to the tab control (the other year).
    grid->setTabKeyNavigation(false);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addWidget(grid);
    // The tab text stays empty here; refresh sets it from core_->tabCaption.
    tabs->addTab(page, QString());
    return grid;
}

// The grids' cells in the core's colours; while a code is being typed the window shows the tab as
// unsaved, before the code reaches the core.
class CodeCellDelegate : public CellStyleDelegate {
public:
    // styleFor colours the cells; typing runs on each user edit in a code editor.
    CodeCellDelegate(StyleFor styleFor, std::function<void()> typing, QObject* parent)
        : CellStyleDelegate(std::move(styleFor), parent), typing_(std::move(typing)) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override {
        QWidget* editor = CellStyleDelegate::createEditor(parent, option, index);
        // textEdited fires only on user edits, not when the editor is filled with the current
        // code, so opening an editor does not mark the tab unsaved.
        if (auto* line = qobject_cast<QLineEdit*>(editor))
            QObject::connect(line, &QLineEdit::textEdited, this, typing_);
        return editor;
    }

private:
    std::function<void()> typing_;
};

QTabWidget* yearTabControl(QWidget* parent, const char* name) {
    auto* tabs = new QTabWidget(parent);
    tabs->setObjectName(QString::fromLatin1(name));
    // The tabs are coloured by position: the first takes the current year's colour and the last
    // the following year's.
    tabs->setStyleSheet(
        QStringLiteral(
            "QTabBar::tab { color: black; padding: 6px 16px; margin-right: 3px; border: 1px solid #7f9a9a;"
            " border-bottom: none; border-top-left-radius: 5px; border-top-right-radius: 5px; }"
            "QTabBar::tab:first, QTabBar::tab:only-one { background: %1; }"
            "QTabBar::tab:last:!only-one { background: %2; }"
            "QTabBar::tab:selected { font-weight: bold; }"
            "QTabBar::tab:!selected { margin-top: 3px; }"
            "QTabWidget::pane { border: 1px solid #7f9a9a; top: -1px; }")
            .arg(rgb(kCurrentYearTab), rgb(kFollowingYearTab)));
    return tabs;
}

}  // namespace

TFRelacionar::TFRelacionar(Tdm& dm, DialogService& dialogs, ActionGuard& guard, RelationshipMode mode,
                           QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint),
      dialogs_(dialogs),
      guard_(guard) {
    setObjectName(QStringLiteral("FRelacionar"));
    setWindowTitle(u(msg::kEditorCaption));
    setWindowIcon(pictureIcon(QStringLiteral("relationship")));
    resize(831, 643);
    // The core disconnects Conexao, so that the editor's first query connects with the
    // configuration as it is now.
    core_ = std::make_unique<RelationshipModel>(dm, dialogs, mode);
    const bool revenue = mode == RelationshipMode::Revenue;

    // Title band.
    PnTitulo = new QWidget(this);
    PnTitulo->setObjectName(QStringLiteral("PnTitulo"));
    PnTitulo->setFixedHeight(56);
    PnTitulo->setAttribute(Qt::WA_StyledBackground, true);
    PnTitulo->setStyleSheet(QStringLiteral(
        "#PnTitulo { background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 #0b5e5a, stop:1 #18a092);"
        " border-bottom: 3px solid #f2b705; }"));
    lblTitulo = new QLabel(QString::fromStdString(core_->title()), PnTitulo);
    lblTitulo->setTextFormat(Qt::PlainText);
    lblTitulo->setObjectName(QStringLiteral("lblTitulo"));
    lblTitulo->setStyleSheet(QStringLiteral("color: white; font-size: 13pt; font-weight: bold;"));
    auto* titleIcon = new QLabel(PnTitulo);
    titleIcon->setPixmap(picture(QStringLiteral("relationship"), QSize(32, 32)));
    BitRelacionar =
        new QPushButton(pictureIcon(QStringLiteral("relationship")), u(msg::kButtonAutomatic), PnTitulo);
    BitRelacionar->setObjectName(QStringLiteral("BitRelacionar"));
    BitRelacionar->setMinimumHeight(34);
    BitRelacionar->setAutoDefault(false);
    auto* band = new QHBoxLayout(PnTitulo);
    band->setContentsMargins(12, 6, 12, 9);
    band->addWidget(titleIcon);
    band->addSpacing(6);
    band->addWidget(lblTitulo, 1);
    band->addWidget(BitRelacionar);

    // The mode's page, its header hidden, with the two year tabs.
    RzPageControlTipo = new QTabWidget(this);
    RzPageControlTipo->setObjectName(QStringLiteral("RzPageControlTipo"));
    RzPageControlTipo->setDocumentMode(true);
    TabSheetReceita = new QWidget(RzPageControlTipo);
    TabSheetReceita->setObjectName(QStringLiteral("TabSheetReceita"));
    TabSheetDespesa = new QWidget(RzPageControlTipo);
    TabSheetDespesa->setObjectName(QStringLiteral("TabSheetDespesa"));
    // Both mode pages are built whatever the mode; grid() and yearTabs() only ever return the
    // widgets of the mode's page.
    RzPageControlTipo->addTab(TabSheetReceita, u(msg::kPageRevenue));
    RzPageControlTipo->addTab(TabSheetDespesa, u(msg::kPageExpense));
    RzPageControlR = yearTabControl(TabSheetReceita, "RzPageControlR");
    DBGridR_BIM = yearTab(RzPageControlR, "TabSheetR_BIM", "DBGridR_BIM", kCurrentYearTab);
    DBGridR_ANU = yearTab(RzPageControlR, "TabSheetR_ANU", "DBGridR_ANU", kFollowingYearTab);
    RzPageControlD = yearTabControl(TabSheetDespesa, "RzPageControlD");
    DBGridD_BIM = yearTab(RzPageControlD, "TabSheetD_BIM", "DBGridD_BIM", kCurrentYearTab);
    DBGridD_ANU = yearTab(RzPageControlD, "TabSheetD_ANU", "DBGridD_ANU", kFollowingYearTab);
    for (auto [page, tabs] :
         {std::pair{TabSheetReceita, RzPageControlR}, std::pair{TabSheetDespesa, RzPageControlD}}) {
        auto* l = new QVBoxLayout(page);
        l->setContentsMargins(8, 8, 8, 4);
        l->addWidget(tabs);
    }
    RzPageControlTipo->tabBar()->hide();
    RzPageControlTipo->setCurrentWidget(revenue ? TabSheetReceita : TabSheetDespesa);

    actUndo = new QAction(this);
    actUndo->setObjectName(QStringLiteral("actUndo"));
    // The shortcuts work anywhere in the window because the actions are added to the dialog
    // itself.
    actUndo->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    actRedo = new QAction(this);
    actRedo->setObjectName(QStringLiteral("actRedo"));
    actRedo->setShortcuts(
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)});
    addAction(actUndo);
    addAction(actRedo);
    connect(actUndo, &QAction::triggered, this, &TFRelacionar::undo);
    connect(actRedo, &QAction::triggered, this, &TFRelacionar::redo);

    PopLimpar = new QMenu(this);
    PopLimpar->setObjectName(QStringLiteral("PopLimpar"));
    PopLimpar->addAction(actUndo);
    PopLimpar->addAction(actRedo);
    PopLimpar->addSeparator();
    // The menu offers undo, redo and clearing the current row's code.
    LimparaCampo1 = PopLimpar->addAction(u(msg::kClearField));
    LimparaCampo1->setObjectName(QStringLiteral("LimparaCampo1"));
    connect(LimparaCampo1, &QAction::triggered, this, &TFRelacionar::LimparaCampo1Click);

    // Each year gets its own model, delegate, column widths, context menu, cursor link and key
    // filter.
    for (YearTab tab : {YearTab::Current, YearTab::Following}) {
        QTableView* g = grid(tab);
        auto* m = new RelationshipTableModel(*core_, tab, this);
        // Index 0 holds the current year and 1 the following year; refresh and the destructor use
        // the same mapping.
        models_[tab == YearTab::Current ? 0 : 1] = m;
        g->setModel(m);
        // A typed code reaches the core at once (a click on "&Salvar" or "&Fechar" that ends the
        // typing finds it there); the grid reloads once its cell editor has closed.
        connect(m, &RelationshipTableModel::codeTyped, this,
                [this, tab](int row, const QString& text) { typeCode(tab, row, text); });
        auto* delegate = new CodeCellDelegate(
            [m](int row, int column, bool selected) { return m->cellStyle(row, column, selected); },
            [this] { showUnsaved(true); }, g);
        // Queued, so refresh runs after the editor has finished closing rather than in the middle
        // of closing it.
        connect(delegate, &QAbstractItemDelegate::closeEditor, this,
                [this] { QMetaObject::invokeMethod(this, &TFRelacionar::refresh, Qt::QueuedConnection); });
        g->setItemDelegate(delegate);
        QHeaderView* header = g->horizontalHeader();
        // Revenue sizes three columns and expense two; in both, the last column stretches.
        const std::vector<int> widths = revenue ? std::vector<int>{150, 70, 140} : std::vector<int>{150, 120};
        for (int c = 0; c < static_cast<int>(widths.size()); ++c) {
            header->setSectionResizeMode(c, QHeaderView::Interactive);
            g->setColumnWidth(c, widths[static_cast<std::size_t>(c)]);
        }
        header->setStretchLastSection(true);
        g->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(g, &QTableView::customContextMenuRequested, this,
                [this, g](const QPoint& pos) { PopLimpar->exec(g->viewport()->mapToGlobal(pos)); });
        connect(g->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
                [this, tab](const QModelIndex& current, const QModelIndex&) {
                    // Only user moves set the core's cursor; the setCurrentIndex calls in refresh
                    // run under syncing_.
                    if (!syncing_ && current.isValid())
                        core_->setCursor(tab, static_cast<std::size_t>(current.row()));
                });
        // Gives F2 and typed keys to eventFilter before the grid sees them.
        g->installEventFilter(this);
    }
    // Only the mode's year tabs are connected.
    connect(yearTabs(), &QTabWidget::currentChanged, this, &TFRelacionar::yearTabChanged);

    // Button row.
    BntExportar = new QPushButton(pictureIcon(QStringLiteral("spreadsheet")), u(msg::kButtonExport), this);
    BntExportar->setObjectName(QStringLiteral("BntExportar"));
    BntImportar = new QPushButton(pictureIcon(QStringLiteral("folder")), u(msg::kButtonImport), this);
    BntImportar->setObjectName(QStringLiteral("BntImportar"));
    BitCopiarSeguinte = new QPushButton(u(msg::kButtonCarryOver), this);
    BitCopiarSeguinte->setObjectName(QStringLiteral("BitCopiarSeguinte"));
    lblF2 = new QLabel(u(msg::kF2Hint), this);
    lblF2->setObjectName(QStringLiteral("lblF2"));
    lblF2->setStyleSheet(QStringLiteral("color: #0a3fb0; font-weight: bold;"));
    lblF2->setWordWrap(true);  // five buttons share the row with it
    btnOK = new QPushButton(pictureIcon(QStringLiteral("ok")), u(msg::kButtonSave), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btncancelar = new QPushButton(pictureIcon(QStringLiteral("exit")), u(msg::kButtonClose), this);
    btncancelar->setObjectName(QStringLiteral("btncancelar"));
    for (QPushButton* b : {BntExportar, BntImportar, BitCopiarSeguinte, btnOK, btncancelar}) {
        b->setMinimumSize(118, 44);
        b->setAutoDefault(false);
    }
    // Keeps the button at least as wide as its caption, even past the shared minimum of 118.
    BitCopiarSeguinte->setMinimumWidth(BitCopiarSeguinte->sizeHint().width());
    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(10, 4, 10, 8);
    buttons->addWidget(BntExportar);
    buttons->addWidget(BntImportar);
    buttons->addWidget(BitCopiarSeguinte);
    buttons->addSpacing(16);
    buttons->addWidget(lblF2);
    buttons->addStretch(1);
    buttons->addWidget(btnOK);
    buttons->addWidget(btncancelar);

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(false);
    status_ = new QLabel(StatusBar1);
    status_->setTextFormat(Qt::PlainText);
    status_->setObjectName(QStringLiteral("StatusPanel"));
    StatusBar1->addWidget(status_, 1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(PnTitulo);
    layout->addWidget(RzPageControlTipo, 1);
    layout->addLayout(buttons);
    layout->addWidget(StatusBar1);

    connect(BitRelacionar, &QPushButton::clicked, this, &TFRelacionar::BitRelacionarClick);
    connect(BntExportar, &QPushButton::clicked, this, &TFRelacionar::BntExportarClick);
    connect(BntImportar, &QPushButton::clicked, this, &TFRelacionar::BntImportarClick);
    connect(BitCopiarSeguinte, &QPushButton::clicked, this, &TFRelacionar::BitCopiarSeguinteClick);
    connect(btnOK, &QPushButton::clicked, this, &TFRelacionar::btnOKClick);
    connect(btncancelar, &QPushButton::clicked, this, &TFRelacionar::btncancelarClick);
    // First fill before the window shows; FormShow refreshes again after core_->show().
    refresh();
}

// The models are the dialog's children and would only be deleted in ~QObject, after core_ is
// already gone. Deleting them here removes them while the core they read still exists.
TFRelacionar::~TFRelacionar() {
    // The grids let go of their models before the core the models read goes.
    syncing_ = true;
    for (YearTab tab : {YearTab::Current, YearTab::Following}) grid(tab)->setModel(nullptr);
    for (RelationshipTableModel*& m : models_) {
        delete m;
        m = nullptr;
    }
}

// In each mode, the Current year maps to the _BIM grid and the Following year to the _ANU grid.
QTableView* TFRelacionar::grid(YearTab tab) const {
    if (core_->mode() == RelationshipMode::Revenue)
        return tab == YearTab::Current ? DBGridR_BIM : DBGridR_ANU;
    return tab == YearTab::Current ? DBGridD_BIM : DBGridD_ANU;
}

QTabWidget* TFRelacionar::yearTabs() const {
    return core_->mode() == RelationshipMode::Revenue ? RzPageControlR : RzPageControlD;
}

QString TFRelacionar::statusText() const { return status_->text(); }

// The unsaved mark is put in front of the caption, and "Save" is enabled only while there is
// something to save.
void TFRelacionar::showUnsaved(bool unsaved) {
    setWindowTitle(unsaved ? u(msg::kUnsavedMark) + u(msg::kEditorCaption) : u(msg::kEditorCaption));
    btnOK->setEnabled(unsaved);
}

// Every view is rebuilt from the core. syncing_ stays set until the end, so the tab change and row
// changes made here trigger neither yearTabChanged nor setCursor.
void TFRelacionar::refresh() {
    syncing_ = true;
    QTabWidget* tabs = yearTabs();
    tabs->setTabText(0, QString::fromStdString(core_->tabCaption(YearTab::Current)));
    tabs->setTabText(1, QString::fromStdString(core_->tabCaption(YearTab::Following)));
    // The following-year tab and the carry-over button are shown and hidden together.
    tabs->setTabVisible(1, core_->followingTabVisible());
    BitCopiarSeguinte->setVisible(core_->followingTabVisible());
    for (YearTab tab : {YearTab::Current, YearTab::Following})
        grid(tab)->setAccessibleName(QString::fromStdString(core_->tabCaption(tab)));
    tabs->setCurrentIndex(core_->activeTab() == YearTab::Current ? 0 : 1);
    for (YearTab tab : {YearTab::Current, YearTab::Following}) {
        RelationshipTableModel* m = models_[tab == YearTab::Current ? 0 : 1];
        m->reload();
        // With no cursor in the core, the grid's selection is left as reload left it.
        if (const auto cursor = core_->cursor(tab)) {
            const QModelIndex index = m->index(static_cast<int>(*cursor), 0);
            grid(tab)->setCurrentIndex(index);
            grid(tab)->scrollTo(index);
        }
    }
    status_->setText(QString::fromStdString(core_->statusText()));

    // isClean false means unsaved changes: the title is marked and "Save" is enabled.
    showUnsaved(!core_->isClean());
    actUndo->setEnabled(core_->canUndo());
    actUndo->setText(displayText(msg::undoEntry(core_->undoCaption())));
    actRedo->setEnabled(core_->canRedo());
    actRedo->setText(displayText(msg::redoEntry(core_->redoCaption())));
    syncing_ = false;
}

void TFRelacionar::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Only the first show sizes, centres and loads; later shows of the same window skip this.
    if (shown_) return;
    shown_ = true;
    // Centred, and never larger than the screen (at 200 % a small screen is smaller than the
    // window's 831 x 643: the grid then gets less room, the buttons stay in view).
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        // For example, 831 x 643 on an available 800 x 600 becomes 800 x 600, and a larger screen
        // keeps 831 x 643.
        resize(size().boundedTo(screen->availableGeometry().size()));
        move(screen->availableGeometry().center() - rect().center());
    }
    FormShow();
}

// Loads through the core, then fills the window. An account asked for before the first show is
// located only now, once the tables are loaded.
void TFRelacionar::FormShow() {
    guard_.run([this] { core_->show(); });
    refresh();
    grid(core_->activeTab())->setFocus();
    if (accountOnOpen_) {
        const auto [tab, key] = *accountOnOpen_;
        // Cleared before use, so the request is applied once.
        accountOnOpen_.reset();
        showAccount(tab, key);
    }
}

void TFRelacionar::yearTabChanged(int index) {
    // Tab changes made by refresh or by the revert below are ignored here.
    if (syncing_) return;
    const YearTab to = index == 0 ? YearTab::Current : YearTab::Following;
    if (to == core_->activeTab()) return;
    // Before the switch: the tab being left stays in front while the question is asked and its
    // table saved; the core then loads the tab being entered, or stays when a save failed.
    syncing_ = true;
    // By this point the tab control has already switched. Putting the old tab back runs under
    // syncing_, so this slot isn't re-entered.
    yearTabs()->setCurrentIndex(core_->activeTab() == YearTab::Current ? 0 : 1);
    syncing_ = false;
    guard_.run([&] { core_->switchTab(to); });
    // Shows whichever tab the core ended on: the new one, or the old one when the switch did not
    // happen.
    refresh();
    grid(core_->activeTab())->setFocus();
}

bool TFRelacionar::eventFilter(QObject* watched, QEvent* event) {
    const bool isGrid = watched == grid(YearTab::Current) || watched == grid(YearTab::Following);
    if (event->type() == QEvent::KeyPress && isGrid) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // F2 opens the picker and is consumed, so the grid never opens its own editor on it.
        if (key->key() == Qt::Key_F2) {
            relateCurrentRow();
            return true;
        }
        // Typing on a row edits its code, whichever cell of the row was clicked: the grid then
        // opens the code cell's editor with the key.
        auto* g = static_cast<QTableView*>(watched);
        const QString text = key->text();
        // Printable text without Ctrl, Alt or Meta counts as typing; Shift is allowed, so capitals
        // and symbols count.
        const bool typing = !text.isEmpty() && text.at(0).isPrint() &&
                            !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
        const QModelIndex current = g->currentIndex();
        // Only the current cell moves and the key is not consumed, so the grid receives it on
        // column 0 and, with AnyKeyPressed, opens the code editor with that key.
        if (typing && current.isValid() && current.column() != 0)
            g->setCurrentIndex(current.siblingAtColumn(0));
    }
    return QDialog::eventFilter(watched, event);
}

void TFRelacionar::relateCurrentRow() {
    guard_.run([this] {
        // The runner lives for this one call, and the picker window it opens is parented to the
        // editor.
        WindowPickerRunner picker(dialogs_, guard_, this);
        core_->relateCurrentRow(picker);
    });
    refresh();
}

void TFRelacionar::typeCode(YearTab tab, int row, const QString& text) {
    // Called while the grid commits its cell editor: the grid reloads when the editor has closed.
    if (tab != core_->activeTab()) return;
    guard_.run([&] { core_->typeCode(static_cast<std::size_t>(row), text.toStdString()); });
}

void TFRelacionar::undo() {
    guard_.run([this] { core_->undo(); });
    refresh();
}

void TFRelacionar::redo() {
    guard_.run([this] { core_->redo(); });
    refresh();
}

void TFRelacionar::LimparaCampo1Click() {
    guard_.run([this] { core_->clearCurrentCode(); });
    refresh();
}

void TFRelacionar::btnOKClick() {
    guard_.run([this] { core_->save(); });
    refresh();
}

void TFRelacionar::btncancelarClick() { reject(); }

// Reached from "Close", Esc and the title-bar button, since QDialog sends all of them to reject.
void TFRelacionar::reject() {
    // A code still in the cell's editor reaches the core before the close decides: moving the focus
    // away closes the editor and hands its text over.
    if (QTableView* g = grid(core_->activeTab());
        g->isPersistentEditorOpen(g->currentIndex()) || (focusWidget() && g->isAncestorOf(focusWidget())))
        g->setFocus();
    // mayClose starts false; only a true from core_->close() lets the dialog close.
    bool mayClose = false;
    guard_.run([&] { mayClose = core_->close(); });
    // The window is refreshed even when it stays open, so a save or a reload made during close is
    // shown.
    refresh();
    if (mayClose) QDialog::reject();
}

void TFRelacionar::BitRelacionarClick() {
    guard_.run([this] { core_->automaticRelationship(); });
    refresh();
}

void TFRelacionar::BntExportarClick() {
    guard_.run([this] {
        const auto file = dialogs_.chooseSaveFile(
            msg::kExportDialogTitle,
            std::string(msg::kMappingFilterDescription) + "|" + msg::kMappingFilterPattern, "");
        // Nothing is exported when no file is chosen.
        if (file) core_->exportMapping(*file);
    });
    refresh();
}

void TFRelacionar::BntImportarClick() {
    guard_.run([this] {
        const auto file = dialogs_.chooseOpenFile(
            msg::kImportDialogTitle,
            std::string(msg::kMappingFilterDescription) + "|" + msg::kMappingFilterPattern, "");
        // Nothing is imported when no file is chosen.
        if (file) core_->importMapping(*file);
    });
    refresh();
}

void TFRelacionar::BitCopiarSeguinteClick() {
    guard_.run([this] {
        // prepareCarryOver may save or reload on the way, and an empty result ends the action
        // after that refresh.
        const std::optional<CarryOverPlan> plan = core_->prepareCarryOver();
        refresh();  // a save or a reload asked for on the way shows at once
        if (!plan) return;
        CarryOverWindow preview(*plan, this);
        // A cancelled preview leaves the core untouched.
        if (dialogs_.execDialog(preview) != QDialog::Accepted) return;
        // The plan is passed back together with the keys of the Different rows the user ticked.
        core_->applyCarryOver(*plan, preview.chosenDifferent());
    });
    refresh();
    grid(core_->activeTab())->setFocus();
}

void openRelationshipEditor(Tdm& dm, DialogService& dialogs, ActionGuard& guard, bool revenue,
                            QWidget* parent) {
    // Blocks in execDialog until the editor closes; the editor lives on this stack frame.
    TFRelacionar editor(dm, dialogs, guard, revenue ? RelationshipMode::Revenue : RelationshipMode::Expense,
                        parent);
    dialogs.execDialog(editor);
}

void TFRelacionar::showAccount(YearTab tab, const std::string& key) {
    // Switches only when needed. If the switch does not happen, the key is looked up on the tab
    // the core stayed on.
    if (tab != core_->activeTab()) guard_.run([&] { core_->switchTab(tab); });
    core_->locateKey(core_->activeTab(), key);
    refresh();
    grid(core_->activeTab())->setFocus();
}

void TFRelacionar::showAccountWhenShown(YearTab tab, const std::string& key) {
    // Before the first show, the request is stored and FormShow applies it after the tables load;
    // afterwards it is applied at once.
    if (shown_)
        showAccount(tab, key);
    else
        accountOnOpen_ = std::pair{tab, key};
}

void openRelationshipEditorOn(Tdm& dm, DialogService& dialogs, ActionGuard& guard, bool revenue, YearTab tab,
                              const std::string& key, QWidget* parent) {
    TFRelacionar editor(dm, dialogs, guard, revenue ? RelationshipMode::Revenue : RelationshipMode::Expense,
                        parent);
    // Once the editor has shown and loaded its tables, whenever the window system shows it.
    editor.showAccountWhenShown(tab, key);
    dialogs.execDialog(editor);
}

}  // namespace siops
