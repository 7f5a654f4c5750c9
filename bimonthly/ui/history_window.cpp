/*
 * Lists the kept generation runs of one set under root_, lets the user choose one or two of them,
 * compares them, restores one run's files into a folder and saves a comparison as CSV, PDF or
 * spreadsheet. The constructor builds the frame, then refresh() reads the entries and fills
 * runsList, where each row keeps its entry's id under kRoleId. chosen() maps the selected rows
 * back to usable manifests, and choiceChanged() enables the buttons by how many there are.
 * compare() sets comparison_, which showComparison() draws and which the three save actions and
 * differencesReport() read. Every button's action except "Fechar" runs inside guard_.run and
 * speaks through dialogs_.
 */
#include "bimonthly/ui/history_window.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <set>

#include "bimonthly/generation_run.h"
#include "bimonthly/history/history_format.h"
#include "bimonthly/history/messages.h"
#include "bimonthly/report_files/report_output.h"
#include "bimonthly/ui/file_saved.h"
#include "bimonthly/ui/messages.h"
#include "collector/formatting.h"
#include "shell/action_guard.h"
#include "shell/safe_file.h"
#include "shell/ui/accelerator.h"
#include "shell/ui/dialog_service.h"
#include "shell/ui/messages.h"
#include "shell/ui/pictures.h"
#include "shell/ui/screen_fit.h"

namespace siops {
namespace {

// u is for the UTF-8 C strings of the uitext and msg texts; q is for std::string.
QString u(const char* text) { return QString::fromUtf8(text); }
QString q(const std::string& text) { return QString::fromStdString(text); }

// The role under which each run row keeps its entry id, in the When column; rows are matched by it
// and not by their text, which is a local time.
constexpr int kRoleId = Qt::UserRole;

// The runs' columns.
enum RunColumn { When, User, Version, Revenue, Expense, SubFunction, Note, RunColumns };
// The differences' columns.
enum DifferenceColumn { Label, Situation, Before, After, Difference };

// Every column is sized to its content, and the headings of columns firstAmount to lastAmount,
// both included, are right-aligned: Revenue to SubFunction (3 to 5) for the runs, Before to
// Difference (2 to 4) for the differences.
QTreeWidget* tree(const QStringList& headings, int firstAmount, int lastAmount, QWidget* parent) {
    auto* t = new QTreeWidget(parent);
    t->setHeaderLabels(headings);
    t->setUniformRowHeights(true);
    t->setAlternatingRowColors(true);
    // Tab goes from one part of the window to the next, never round the cells.
    t->setTabKeyNavigation(false);
    // Off here so that no column takes the spare width; the runs list turns it back on so that
    // Note gets what is left.
    t->header()->setStretchLastSection(false);
    for (int c = 0; c < headings.size(); ++c)
        t->header()->setSectionResizeMode(c, QHeaderView::ResizeToContents);
    for (int c = firstAmount; c <= lastAmount; ++c)
        t->headerItem()->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
    return t;
}

// The cell is right-aligned like its heading, so amounts line up on their last digit.
void setAmount(QTreeWidgetItem* item, int column, Cents cents) {
    item->setText(column, q(formatCents(cents)));
    item->setTextAlignment(column, Qt::AlignRight | Qt::AlignVCenter);
}

// One column's figures under a line or the totals: before, after and the difference.
void addFigures(QTreeWidgetItem* parent, const std::string& title, Cents before, Cents after) {
    auto* item = new QTreeWidgetItem(parent, {q(title)});
    setAmount(item, Before, before);
    setAmount(item, After, after);
    // After minus before: 100000 cents before and 125050 after show a difference of 25050,
    // positive when the amount grew.
    setAmount(item, Difference, after - before);
}

// Takes the font by value and returns a bold copy, leaving the widget's own font as it was.
QFont bold(QFont font) {
    font.setBold(true);
    return font;
}

}  // namespace

// The window starts with the last two runs chosen (or none) and, with no comparison made yet, the
// "nothing compared" text and the save buttons off; the user must press "Comparar".
HistoryWindow::HistoryWindow(std::string root, history::RunSet set, std::string subtitle,
                             DialogService& dialogs, ActionGuard& guard, QWidget* parent)
    : QWidget(parent, Qt::Window),
      root_(std::move(root)),
      set_(std::move(set)),
      subtitle_(std::move(subtitle)),
      dialogs_(dialogs),
      guard_(guard) {
    setObjectName(QStringLiteral("historyWindow"));
    setWindowTitle(u(uitext::kHistoryTitle));
    setWindowIcon(pictureIcon(QStringLiteral("generate")));
    // Closing by Escape or "Fechar" deletes the window, so whoever opened it must hold it through
    // a guarded pointer.
    setAttribute(Qt::WA_DeleteOnClose);
    resize(980, 700);
    // Never larger than the screen it opens on: the lists get less room and scroll, the buttons stay
    // in view.
    keepOnScreen(this);
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, &QWidget::close);

    auto* title = new QLabel(q(subtitle_), this);
    title->setFont(bold(title->font()));
    // Plain text so that characters in the subtitle are never read as markup.
    title->setTextFormat(Qt::PlainText);
    auto* hint = new QLabel(u(uitext::kHistorySelectHint), this);
    hint->setWordWrap(true);

    runsList = tree({u(uitext::kHistoryWhen), u(uitext::kHistoryUser), u(uitext::kHistoryVersion),
                     u(uitext::kHistoryRevenue), u(uitext::kHistoryExpense), u(uitext::kHistorySubFunction),
                     u(uitext::kHistoryNote)},
                    Revenue, SubFunction, this);
    runsList->setObjectName(QStringLiteral("runsList"));
    runsList->setRootIsDecorated(false);
    // Extended selection lets Ctrl and Shift pick a second run; comparing takes one or two,
    // restoring exactly one.
    runsList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    runsList->header()->setStretchLastSection(true);
    auto* runsLabel = new QLabel(withKey(uitext::kHistoryRunsLabel, u'G'), this);
    runsLabel->setFont(bold(runsLabel->font()));
    // The label's key letter moves the focus to the list.
    runsLabel->setBuddy(runsList);

    summaryLabel = new QLabel(u(uitext::kHistoryNothingCompared), this);
    summaryLabel->setObjectName(QStringLiteral("summaryLabel"));
    summaryLabel->setTextFormat(Qt::PlainText);
    summaryLabel->setWordWrap(true);
    // Selectable so that the from/to lines can be copied.
    summaryLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    differencesTree =
        tree({u(uitext::kHistoryLineOrColumn), u(uitext::kHistorySituation), u(uitext::kHistoryBefore),
              u(uitext::kHistoryAfter), u(uitext::kHistoryDifference)},
             Before, Difference, this);
    differencesTree->setObjectName(QStringLiteral("differencesTree"));
    // The label column takes the width the amount columns leave.
    differencesTree->header()->setSectionResizeMode(Label, QHeaderView::Stretch);
    auto* differencesLabel = new QLabel(withKey(uitext::kHistoryDifferencesLabel, u'D'), this);
    differencesLabel->setFont(bold(differencesLabel->font()));
    differencesLabel->setBuddy(differencesTree);

    compareButton = new QPushButton(withKey(uitext::kHistoryCompare, u'C'), this);
    restoreButton = new QPushButton(withKey(uitext::kHistoryRestore, u'R'), this);
    saveCsvButton = new QPushButton(withKey(uitext::kConferenceSaveCsv, u'S'), this);
    savePdfButton = new QPushButton(withKey(uitext::kPreviewPdf, u'P'), this);
    saveSpreadsheetButton = new QPushButton(withKey(uitext::kPreviewXlsx, u'l'), this);
    closeButton = new QPushButton(withKey(uitext::kPreviewClose, u'F'), this);
    compareButton->setObjectName(QStringLiteral("compareButton"));
    restoreButton->setObjectName(QStringLiteral("restoreButton"));
    saveCsvButton->setObjectName(QStringLiteral("saveCsvButton"));
    savePdfButton->setObjectName(QStringLiteral("savePdfButton"));
    saveSpreadsheetButton->setObjectName(QStringLiteral("saveSpreadsheetButton"));
    closeButton->setObjectName(QStringLiteral("closeButton"));
    // Enter presses the button that has the focus, and, from the lists, "Comparar".
    for (QPushButton* b :
         {compareButton, restoreButton, saveCsvButton, savePdfButton, saveSpreadsheetButton, closeButton})
        b->setAutoDefault(true);
    // Enter in a list reaches the window and keyPressEvent; a focused button still takes Enter
    // itself.
    compareButton->setDefault(true);

    auto* runButtons = new QHBoxLayout;
    runButtons->addWidget(compareButton);
    runButtons->addWidget(restoreButton);
    runButtons->addStretch(1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(saveCsvButton);
    buttons->addWidget(savePdfButton);
    buttons->addWidget(saveSpreadsheetButton);
    buttons->addStretch(1);
    buttons->addWidget(closeButton);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 10, 12, 12);
    layout->addWidget(title);
    layout->addWidget(hint);
    layout->addWidget(runsLabel);
    layout->addWidget(runsList, 1);
    layout->addLayout(runButtons);
    layout->addWidget(differencesLabel);
    layout->addWidget(summaryLabel);
    layout->addWidget(differencesTree, 3);
    layout->addLayout(buttons);
    // Small minimums: at 200 % the lists give way and scroll.
    runsList->setMinimumHeight(60);
    differencesTree->setMinimumHeight(60);

    // Chains the tab order in reading order: runs, their buttons, the differences, then the save
    // and close buttons.
    QWidget* previous = nullptr;
    for (QWidget* w :
         std::initializer_list<QWidget*>{runsList, compareButton, restoreButton, differencesTree,
                                         saveCsvButton, savePdfButton, saveSpreadsheetButton, closeButton}) {
        if (previous) setTabOrder(previous, w);
        previous = w;
    }

    connect(compareButton, &QPushButton::clicked, this, &HistoryWindow::compare);
    connect(restoreButton, &QPushButton::clicked, this, &HistoryWindow::restoreFiles);
    connect(saveCsvButton, &QPushButton::clicked, this, &HistoryWindow::saveCsv);
    connect(savePdfButton, &QPushButton::clicked, this, &HistoryWindow::savePdf);
    connect(saveSpreadsheetButton, &QPushButton::clicked, this, &HistoryWindow::saveSpreadsheet);
    connect(closeButton, &QPushButton::clicked, this, &QWidget::close);
    connect(runsList, &QTreeWidget::itemSelectionChanged, this, &HistoryWindow::choiceChanged);

    // refresh() selects runs and calls choiceChanged(); showComparison() then draws the empty
    // comparison.
    refresh();
    showComparison();
    runsList->setFocus();
}

// Re-reads the entries and rebuilds the list, keeping chosen the runs that were chosen before when
// they are still listed.
void HistoryWindow::refresh() {
    std::set<std::string> before;
    for (const history::Manifest* m : chosen()) before.insert(m->id);
    entries_.clear();
    for (history::Entry& e : history::listEntries(root_))
        if (history::entryOfSet(e, set_)) entries_.push_back(std::move(e));

    // Clearing and refilling would fire itemSelectionChanged once per change; with signals blocked
    // choiceChanged() runs once, at the end.
    const QSignalBlocker quiet(runsList);
    runsList->clear();
    const QColor damagedInk(0x80, 0x80, 0x80);
    for (const history::Entry& e : entries_) {
        auto* item = new QTreeWidgetItem(runsList);
        item->setData(When, kRoleId, q(e.id));
        item->setToolTip(When, q(e.id));
        // A damaged entry stays visible but greyed and not selectable, and chosen() skips unusable
        // entries as well.
        if (!e.usable()) {
            // Listed, never chosen: its reason in place of its figures.
            item->setText(When, e.manifest ? q(history::localTimeText(e.manifest->finished)) : q(e.id));
            item->setText(Note, q(std::string(msg::kDamagedPrefix) + e.damage));
            item->setToolTip(Note, item->text(Note));
            item->setFlags(Qt::ItemIsEnabled);
            for (int c = 0; c < RunColumns; ++c) item->setForeground(c, damagedInk);
            continue;
        }
        const history::Manifest& m = *e.manifest;
        item->setText(When, q(history::localTimeText(m.finished)));
        item->setText(User, q(m.user));
        item->setText(Version, q(m.version));
        // A total column is filled only when the manifest lists a total of that kind; otherwise
        // the cell stays empty.
        const std::pair<int, const char*> kinds[] = {
            {Revenue, msg::kKindRevenue}, {Expense, msg::kKindExpense}, {SubFunction, msg::kKindSubFunction}};
        for (const auto& [column, kind] : kinds)
            if (const auto total = history::listedTotal(m, kind)) setAmount(item, column, *total);
    }
    // The placeholder spans every column and cannot be selected, so the fallback below passes over
    // it.
    if (entries_.empty()) {
        auto* none = new QTreeWidgetItem(runsList, {u(uitext::kHistoryNoRuns)});
        none->setFlags(Qt::ItemIsEnabled);
        none->setFirstColumnSpanned(true);
    }

    // The runs chosen before, where they still are; else the two newest, so that Enter compares the
    // last run with the one before it.
    std::vector<QTreeWidgetItem*> choose;
    for (int i = 0; i < runsList->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = runsList->topLevelItem(i);
        if (before.contains(item->data(When, kRoleId).toString().toStdString())) choose.push_back(item);
    }
    // Only selectable rows count, so with damaged rows at the top the first two usable runs are
    // chosen.
    if (choose.empty())
        for (int i = 0; i < runsList->topLevelItemCount() && choose.size() < 2; ++i)
            if (runsList->topLevelItem(i)->flags() & Qt::ItemIsSelectable)
                choose.push_back(runsList->topLevelItem(i));
    // NoUpdate moves the current row without touching the selection, so the setSelected calls
    // alone decide what is chosen.
    if (!choose.empty()) runsList->setCurrentItem(choose.front(), 0, QItemSelectionModel::NoUpdate);
    for (QTreeWidgetItem* item : choose) item->setSelected(true);
    // Called by hand because the blocker above silenced the selection signal.
    choiceChanged();
}

// Linear search by id; nullptr when no row has it.
QTreeWidgetItem* HistoryWindow::runItem(const std::string& id) const {
    for (int i = 0; i < runsList->topLevelItemCount(); ++i)
        if (runsList->topLevelItem(i)->data(When, kRoleId).toString() == q(id))
            return runsList->topLevelItem(i);
    return nullptr;
}

// The order follows entries_, not the order of the clicks, so runs[0] is always the one listed
// first whichever was picked first.
std::vector<const history::Manifest*> HistoryWindow::chosen() const {
    std::set<QString> selected;
    for (const QTreeWidgetItem* item : runsList->selectedItems())
        selected.insert(item->data(When, kRoleId).toString());
    std::vector<const history::Manifest*> runs;  // newest first, as listed
    for (const history::Entry& e : entries_)
        if (e.usable() && selected.contains(q(e.id))) runs.push_back(&*e.manifest);
    return runs;
}

void HistoryWindow::choiceChanged() {
    // With nothing usable chosen both buttons are off, and with three or more only "Comparar" is
    // off.
    const std::size_t n = chosen().size();
    compareButton->setEnabled(n == 1 || n == 2);
    restoreButton->setEnabled(n == 1);
}

// Compares the chosen runs: the first listed against the second, or against nothing when only one
// is chosen.
void HistoryWindow::compare() {
    guard_.run([&] {
        const std::vector<const history::Manifest*> runs = chosen();
        if (runs.empty() || runs.size() > 2) return;
        // Said at once, under a busy pointer, while the files are read and compared.
        summaryLabel->setText(u(uitext::kHistoryComparing));
        // repaint() draws the text now; setText alone would be drawn only after compareRuns has
        // returned to the event loop.
        summaryLabel->repaint();
        QApplication::setOverrideCursor(Qt::BusyCursor);
        // Restores the pointer on every way out of the lambda, a throw from compareRuns included.
        struct Restore {
            ~Restore() { QApplication::restoreOverrideCursor(); }
        } restore;
        std::string refusal;
        const std::optional<history::Manifest> second =
            runs.size() == 2 ? std::optional<history::Manifest>(*runs[1]) : std::nullopt;
        // compareRuns fills refusal when it gives no comparison; the message shown then is that
        // reason.
        comparison_ = history::compareRuns(root_, *runs[0], second, refusal);
        // Drawn before the message, so a refused comparison leaves the pane empty and the save
        // buttons off, not showing the previous result.
        showComparison();
        if (!comparison_) {
            dialogs_.showMessage({true, uitext::kAttention, refusal, MessageIcon::Information, false});
            return;
        }
        // The focus and the first kind move to the result so that the arrow keys go straight
        // through it.
        differencesTree->setFocus();
        if (differencesTree->topLevelItemCount() > 0)
            differencesTree->setCurrentItem(differencesTree->topLevelItem(0));
    });
}

// Rebuilds the differences pane and the save buttons' state from comparison_, which it only reads.
void HistoryWindow::showComparison() {
    differencesTree->clear();
    for (QPushButton* b : {saveCsvButton, savePdfButton, saveSpreadsheetButton})
        b->setEnabled(comparison_.has_value());
    if (!comparison_) {
        summaryLabel->setText(u(uitext::kHistoryNothingCompared));
        return;
    }
    const history::Differences& d = comparison_->differences;
    std::string summary = std::string(msg::kFrom) + history::runLabel(comparison_->from) + "\n" + msg::kTo +
                          history::runLabel(comparison_->to) + "\n" +
                          (d.identical ? std::string(msg::kNoDifference)
                                       : msg::changedLinesAndAmount(d.changedLines, formatCents(d.amount)));
    summaryLabel->setText(q(summary));
    // Identical runs get one line in place of any kind, line or total.
    if (d.identical) {
        new QTreeWidgetItem(differencesTree, {u(msg::kNoDifference)});
        return;
    }
    const QFont heading = bold(differencesTree->font());
    for (const history::KindDifference& k : d.kinds) {
        auto* top = new QTreeWidgetItem(differencesTree, {q(history::kindYearTitle(k))});
        top->setFont(Label, heading);
        // Each line that changed lists only the columns columnMoved reports for it; a line with
        // none still shows, with a note that only other items changed.
        for (const history::LineDifference& l : k.lines) {
            auto* line = new QTreeWidgetItem(top, {q(l.code), u(history::situationTitle(l.situation))});
            bool moved = false;
            for (std::size_t i = 0; i < k.columns.size(); ++i) {
                if (!history::columnMoved(l, i)) continue;
                moved = true;
                addFigures(line, k.titles[i], l.before[i], l.after[i]);
            }
            if (!moved) new QTreeWidgetItem(line, {u(msg::kOnlyOtherItemsChanged)});
        }
        // The totals node is made only when the first column whose total changed is met, so a kind
        // with equal totals has none.
        QTreeWidgetItem* totals = nullptr;
        for (std::size_t i = 0; i < k.columns.size(); ++i) {
            if (k.totalBefore[i] == k.totalAfter[i]) continue;
            if (!totals) {
                totals = new QTreeWidgetItem(top, {u(uitext::kHistoryTotal)});
                totals->setFont(Label, heading);
            }
            addFigures(totals, k.titles[i], k.totalBefore[i], k.totalAfter[i]);
        }
        // A kind with neither lines nor changed totals still says there is no difference, rather
        // than standing empty.
        if (k.lines.empty() && !totals) new QTreeWidgetItem(top, {u(msg::kNoDifference)});
    }
    // Expanded so that every figure shows without opening each node.
    differencesTree->expandAll();
}

void HistoryWindow::keyPressEvent(QKeyEvent* event) {
    // Enter that a list passed on presses "Comparar", as the default button of a dialog.
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // Only a bare Enter counts, and only when "Comparar" is enabled, that is with one or two
    // usable runs chosen.
    if (enter && event->modifiers() == Qt::NoModifier && compareButton->isEnabled()) {
        compareButton->click();
        return;
    }
    QWidget::keyPressEvent(event);
}

// Writes the one chosen run's kept files into a folder the user picks, starting from the folder
// the run wrote to.
void HistoryWindow::restoreFiles() {
    guard_.run([&] {
        const std::vector<const history::Manifest*> runs = chosen();
        if (runs.size() != 1) return;
        const history::Manifest& run = *runs[0];
        const auto folder = dialogs_.chooseFolder(uitext::kHistoryRestoreTitle, run.folder);
        if (!folder) return;
        // Asked once, for every file the folder already holds; the answer is the only way over them.
        const std::vector<std::string> there = history::filesInTheWay(run, *folder);
        if (!there.empty()) {
            std::string names;
            // Names are joined by "\r", so two files give "a.txt\rb.txt" with no separator before
            // the first.
            for (const std::string& path : there) names += (names.empty() ? "" : "\r") + path;
            const std::string question =
                uitext::historyWouldReplace(outputFolderAsMeant(*folder), names, there.size());
            // The question defaults to No; any answer but Yes leaves the folder untouched.
            if (dialogs_.askYesNoDefaultNo(uitext::kAttention, question) != Answer::Yes) return;
        }
        const history::RestoreResult result = history::restoreEntry(root_, run, *folder, !there.empty());
        std::string text;
        switch (result.outcome) {
            case history::RestoreResult::Outcome::Damaged:
                text = msg::entryDamaged(run.id, result.reason);
                break;
            case history::RestoreResult::Outcome::FolderRefused:
                text = result.reason;
                break;
            case history::RestoreResult::Outcome::WouldReplace:
                text = std::string(uitext::kHistoryNotReplaced) + result.reason;
                break;
            // The only outcome that offers to open the folder, and it returns so that the plain
            // message below is not shown as well.
            case history::RestoreResult::Outcome::Restored: {
                text = uitext::kHistoryRestored;
                for (std::size_t i = 0; i < result.restored.size(); ++i)
                    text += (i ? "\r" : "") + result.restored[i];
                if (dialogs_.showMessageWithButton(
                        {true, uitext::kAttention, text, MessageIcon::Information, false},
                        uitext::kOpenFolder))
                    dialogs_.openWithDesktop(outputFolderAsMeant(*folder));
                return;
            }
        }
        dialogs_.showMessage({true, uitext::kAttention, text, MessageIcon::Information, false});
    });
}

// Each save does nothing without a comparison; saveChosenFile asks for the path and hands it to
// the writer given.
void HistoryWindow::saveCsv() {
    guard_.run([&] {
        if (!comparison_) return;
        saveChosenFile(dialogs_,
                       {uitext::kHistorySaveCsvTitle, uitext::kCsvFilter, uitext::kHistoryCsvDefaultName},
                       uitext::kHistorySaved, [&](const std::string& path) {
                           // Written atomically, so a failed write does not leave a half-written
                           // file at the chosen path.
                           writeFileAtomically(path, history::differencesCsv(comparison_->differences));
                       });
    });
}

void HistoryWindow::savePdf() {
    guard_.run([&] {
        if (!comparison_) return;
        saveChosenFile(dialogs_, {uitext::kSavePdfTitle, uitext::kPdfFilter, uitext::kHistoryPdfDefaultName},
                       uitext::kHistorySaved,
                       [&](const std::string& path) { writeReportPdf(differencesReport(), path); });
    });
}

void HistoryWindow::saveSpreadsheet() {
    guard_.run([&] {
        if (!comparison_) return;
        saveChosenFile(dialogs_,
                       {uitext::kSaveXlsxTitle, uitext::kXlsxFilter, uitext::kHistoryXlsxDefaultName},
                       uitext::kHistorySaved,
                       [&](const std::string& path) { writeReportXlsx(differencesReport(), path); });
    });
}

// Reads comparison_ without checking it; every caller returns first when there is none.
BimonthlyReport HistoryWindow::differencesReport() const {
    return history::differencesReport(comparison_->from, comparison_->to, comparison_->differences,
                                      subtitle_);
}

}  // namespace siops
