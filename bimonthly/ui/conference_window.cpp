/*
 * Shows a Conference in a top-level window that deletes itself on close: the subtitle, a summary
 * coloured red when the conference has errors and teal otherwise, a totals tree per kind, a
 * findings tree whose account rows carry their kind, year and key as item data, and a cross-file
 * table sized to fit its rows. Activating an account row emits accountActivated; when control
 * comes back and the window still exists, it returns to the front with "Conferir novamente" as the
 * default button. That button disables itself and emits recheckRequested until setBusy(false)
 * restores the summary. The copy and the three save buttons all export the same conference_ and
 * subtitle_.
 */
#include "bimonthly/ui/conference_window.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QTableWidget>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "bimonthly/conference_format.h"
#include "bimonthly/messages.h"
#include "bimonthly/report_files/report_output.h"
#include "bimonthly/ui/file_saved.h"
#include "bimonthly/ui/messages.h"
#include "collector/formatting.h"
#include "shell/action_guard.h"
#include "shell/safe_file.h"
#include "shell/ui/dialog_service.h"
#include "shell/ui/messages.h"
#include "shell/ui/pictures.h"
#include "shell/ui/screen_fit.h"

namespace siops {
namespace {

// u takes the UTF-8 message constants and q takes std::string, so non-ASCII text is decoded the
// same way throughout.
QString u(const char* text) { return QString::fromUtf8(text); }
QString q(const std::string& text) { return QString::fromStdString(text); }

// The findings tree gets this many headings after the item column, so it has 6 columns; each
// kind's row writes its own column titles over the blank ones.
constexpr int kValueColumns = 5;
// Item data of an account row.
constexpr int kRoleKind = Qt::UserRole;
// These roles are set only on account rows; whether kRoleKey holds a value is how itemActivated
// and accountItem tell an account row from a kind, finding or note row.
constexpr int kRoleFollowing = Qt::UserRole + 1;
constexpr int kRoleKey = Qt::UserRole + 2;
constexpr int kRoleAccountCode = Qt::UserRole + 3;

// Each value goes to column first + i, formatted and right-aligned: with the default first = 1,
// three values fill columns 1, 2 and 3, and column 0 keeps the label.
void setValues(QTreeWidgetItem* item, const std::vector<Cents>& values, int first = 1) {
    for (size_t i = 0; i < values.size(); ++i) {
        const int col = first + static_cast<int>(i);
        item->setText(col, q(formatCents(values[i])));
        item->setTextAlignment(col, Qt::AlignRight | Qt::AlignVCenter);
    }
}

// The caption is the kind's title, the year label and the year, so two kinds of different years
// stay apart in both trees.
QString kindCaption(const KindConference& k) {
    return u(kindTitle(k.kind)) + u(msg::kConferenceYear) + QString::number(k.year);
}

// Column 0 takes the spare width, and each value column is sized to its contents with a
// right-aligned heading; with stretchLastSection off, the last value column does not widen.
QTreeWidget* valueTree(const QStringList& headings, QWidget* parent) {
    auto* tree = new QTreeWidget(parent);
    tree->setHeaderLabels(headings);
    tree->setRootIsDecorated(true);
    tree->setUniformRowHeights(true);
    tree->setAlternatingRowColors(true);
    tree->header()->setStretchLastSection(false);
    tree->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    for (int c = 1; c < headings.size(); ++c) {
        tree->header()->setSectionResizeMode(c, QHeaderView::ResizeToContents);
        tree->headerItem()->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
    }
    return tree;
}

}  // namespace

ConferenceWindow::ConferenceWindow(Conference conference, std::string subtitle, DialogService& dialogs,
                                   ActionGuard& guard, QWidget* parent)
    : QWidget(parent, Qt::Window),
      conference_(std::move(conference)),
      subtitle_(std::move(subtitle)),
      dialogs_(dialogs),
      guard_(guard) {
    setObjectName(QStringLiteral("conferenceWindow"));
    setWindowTitle(u(uitext::kConferenceTitle));
    setWindowIcon(pictureIcon(QStringLiteral("generate")));
    // Closing destroys the window, which is why itemActivated checks a QPointer after its emit.
    setAttribute(Qt::WA_DeleteOnClose);
    resize(980, 700);
    // Never larger than the screen it opens on (at 200 % a screen of 1920 x 1080 is 960 x 540):
    // the trees get less room and scroll, the buttons stay in view.
    keepOnScreen(this);
    // Esc closes it, as it closes a dialog.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, &QWidget::close);

    auto* title = new QLabel(q(subtitle_), this);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    summaryLabel = new QLabel(q(conferenceSummary(conference_)), this);
    summaryLabel->setObjectName(QStringLiteral("summaryLabel"));
    summaryLabel->setFont(bold);
    // The colour is chosen once here; setBusy(false) resets the text but keeps this colour.
    summaryLabel->setStyleSheet(conference_.hasErrors() ? QStringLiteral("color: #a01010;")
                                                        : QStringLiteral("color: #0b5e5a;"));

    totalsTree = valueTree({u(uitext::kConferenceTotalsItem), u(msg::kConferenceBase),
                            u(msg::kConferenceFiles), u(msg::kConferenceDifference)},
                           this);
    totalsTree->setObjectName(QStringLiteral("totalsTree"));
    QStringList findingHeadings{u(uitext::kConferenceFindingsItem)};
    // Five blank headings give the value columns room before any kind row fills them.
    for (int i = 1; i <= kValueColumns; ++i) findingHeadings << QString();
    findingsTree = valueTree(findingHeadings, this);
    findingsTree->setObjectName(QStringLiteral("findingsTree"));
    crossFileTable = new QTableWidget(this);
    crossFileTable->setObjectName(QStringLiteral("crossFileTable"));

    // The trees and table are filled before their elide mode and Tab behaviour are set and before
    // the layout places them.
    fillTotals();
    fillFindings();
    fillCrossFile();
    // A finding's title ends with its code, the one thing the user needs of it: a title too long
    // for the column loses the middle of its description, never the code (the whole in its tooltip).
    findingsTree->setTextElideMode(Qt::ElideMiddle);
    // Tab goes from one part of the window to the next, down to the buttons, never round the cells.
    for (QAbstractItemView* view :
         std::initializer_list<QAbstractItemView*>{totalsTree, findingsTree, crossFileTable})
        view->setTabKeyNavigation(false);

    copyButton = new QPushButton(u(uitext::kConferenceCopy), this);
    saveCsvButton = new QPushButton(u(uitext::kConferenceSaveCsv), this);
    savePdfButton = new QPushButton(u(uitext::kPreviewPdf), this);
    saveSpreadsheetButton = new QPushButton(u(uitext::kPreviewXlsx), this);
    recheckButton = new QPushButton(u(uitext::kConferenceRecheck), this);
    closeButton = new QPushButton(u(uitext::kPreviewClose), this);
    copyButton->setObjectName(QStringLiteral("copyButton"));
    saveCsvButton->setObjectName(QStringLiteral("saveCsvButton"));
    savePdfButton->setObjectName(QStringLiteral("savePdfButton"));
    saveSpreadsheetButton->setObjectName(QStringLiteral("saveSpreadsheetButton"));
    recheckButton->setObjectName(QStringLiteral("recheckButton"));
    closeButton->setObjectName(QStringLiteral("closeButton"));
    // Enter presses the button that has the focus, and, from the totals and the cross-file table,
    // the default one ("Fechar"; "Conferir novamente" once the editor has been open).
    for (QPushButton* b :
         {copyButton, saveCsvButton, savePdfButton, saveSpreadsheetButton, recheckButton, closeButton})
        b->setAutoDefault(true);
    // Close starts as the default; makeDefault moves the role to recheck once an account has been
    // opened.
    makeDefault(closeButton);

    auto* findingsLabel = new QLabel(u(uitext::kConferenceFindingsLabel), this);
    findingsLabel->setFont(bold);
    auto* crossLabel = new QLabel(u(msg::kConferenceCrossFile), this);
    crossLabel->setFont(bold);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(copyButton);
    buttons->addWidget(saveCsvButton);
    buttons->addWidget(savePdfButton);
    buttons->addWidget(saveSpreadsheetButton);
    buttons->addStretch(1);
    buttons->addWidget(recheckButton);
    buttons->addWidget(closeButton);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 10, 12, 12);
    layout->addWidget(title);
    layout->addWidget(summaryLabel);
    layout->addWidget(totalsTree, 2);
    layout->addWidget(findingsLabel);
    layout->addWidget(findingsTree, 4);
    layout->addWidget(crossLabel);
    layout->addWidget(crossFileTable, 1);
    layout->addLayout(buttons);

    connect(copyButton, &QPushButton::clicked, this, &ConferenceWindow::copyToClipboard);
    connect(saveCsvButton, &QPushButton::clicked, this, &ConferenceWindow::saveCsv);
    connect(savePdfButton, &QPushButton::clicked, this, &ConferenceWindow::savePdf);
    connect(saveSpreadsheetButton, &QPushButton::clicked, this, &ConferenceWindow::saveSpreadsheet);
    connect(closeButton, &QPushButton::clicked, this, &QWidget::close);
    // Recheck stays disabled, and the summary reads kConferring, until setBusy(false) is called.
    connect(recheckButton, &QPushButton::clicked, this, [this] {
        setBusy(true);
        emit recheckRequested();
    });
    // A double-click activates an item (it also raises itemDoubleClicked: listening to both opened
    // the editor twice); Enter is taken in eventFilter.
    connect(findingsTree, &QTreeWidget::itemActivated, this,
            [this](QTreeWidgetItem* item, int) { itemActivated(item); });
    // Enter in the findings is intercepted in eventFilter before the tree's own handling.
    findingsTree->installEventFilter(this);
}

// Enter in the findings opens the current account and goes no further: the list would pass it on
// to the window, which gives Enter to its default button.
bool ConferenceWindow::eventFilter(QObject* watched, QEvent* event) {
    // Only Enter or Return with no modifiers is taken; any other key or modifier combination goes
    // to the base filter. currentItem may be null or not an account row, and itemActivated then
    // does nothing, but the key is still consumed.
    if (watched == findingsTree && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            key->modifiers() == Qt::NoModifier) {
            itemActivated(findingsTree->currentItem());
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Each kind gets a top row and one child per column with base total, files total and their
// difference; the child's tooltip shows the raw column name behind its title.
void ConferenceWindow::fillTotals() {
    for (const KindConference& k : conference_.kinds) {
        auto* top = new QTreeWidgetItem(totalsTree, {kindCaption(k)});
        for (size_t c = 0; c < k.columns.size(); ++c) {
            auto* item = new QTreeWidgetItem(top, {q(columnTitle(k.columns[c]))});
            item->setToolTip(0, q(k.columns[c]));
            setValues(item, {k.totalBase[c], k.totalFiles[c], k.difference(c)});
        }
        // A kind whose largest difference is non-zero is marked red so it stands out among the
        // expanded kinds.
        if (k.largestDifference() != 0) top->setForeground(0, QColor(0xa0, 0x10, 0x10));
        top->setExpanded(true);
    }
}

// Builds kind → finding → account rows; each finding's label is its severity, reason title and,
// when present, its code.
void ConferenceWindow::fillFindings() {
    QFont bold = findingsTree->font();
    bold.setBold(true);
    for (const KindConference& k : conference_.kinds) {
        // The kind's row carries its column names over the value columns.
        auto* top = new QTreeWidgetItem(findingsTree, {kindCaption(k)});
        top->setFont(0, bold);
        for (size_t c = 0; c < k.columns.size(); ++c) {
            top->setText(1 + static_cast<int>(c), q(columnTitle(k.columns[c])));
            top->setTextAlignment(1 + static_cast<int>(c), Qt::AlignRight | Qt::AlignVCenter);
        }
        // The placeholder is added only when there are no findings; the kind's notes still follow
        // it.
        if (k.findings.empty()) new QTreeWidgetItem(top, {u(uitext::kConferenceNothingHere)});
        for (const Finding& f : k.findings) {
            QString label = u(severityName(f.severity)) + QStringLiteral(": ") + u(reasonTitle(f.reason));
            if (f.code) label += u(msg::kConferenceCode) + q(*f.code);
            auto* finding = new QTreeWidgetItem(top, {label});
            finding->setToolTip(0, label);
            setValues(finding, f.values);
            finding->setIcon(0, pictureIcon(f.severity == Severity::Error ? QStringLiteral("status-bad")
                                                                          : QStringLiteral("status-empty")));
            for (const FindingAccount& a : f.accounts) {
                auto* account = new QTreeWidgetItem(finding, {q(accountLabel(a))});
                setValues(account, a.values);
                // The kind is stored as its enum's int and read back in itemActivated and
                // accountItem with the same cast.
                account->setData(0, kRoleKind, static_cast<int>(k.kind));
                account->setData(0, kRoleFollowing, k.following);
                account->setData(0, kRoleKey, q(a.key));
                account->setData(0, kRoleAccountCode, q(a.accountCode));
                account->setToolTip(
                    0, q(accountLabel(a)) + QStringLiteral("\n") + u(uitext::kConferenceDoubleClickHint));
            }
        }
        for (const auto& note : k.notes) new QTreeWidgetItem(top, {q(note)});
        top->setExpanded(true);
    }
}

// The table is fixed at exactly its header, rows and frame, so it never scrolls and never takes
// more room: with a font 14 px high, a row is 22 px, and a 24 px header, 3 rows and a 1 px frame
// give 24 + 66 + 2 + 2 = 94 px.
void ConferenceWindow::fillCrossFile() {
    crossFileTable->setColumnCount(4);
    crossFileTable->setHorizontalHeaderLabels({u(uitext::kConferenceColumn), u(msg::kConferenceExpense),
                                               u(msg::kConferenceSubFunctionShort),
                                               u(msg::kConferenceDifference)});
    crossFileTable->setRowCount(static_cast<int>(conference_.crossFile.size()));
    crossFileTable->verticalHeader()->setVisible(false);
    crossFileTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    crossFileTable->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    const int rowHeight = crossFileTable->fontMetrics().height() + 8;
    crossFileTable->verticalHeader()->setDefaultSectionSize(rowHeight);
    const int height = crossFileTable->horizontalHeader()->sizeHint().height() +
                       rowHeight * crossFileTable->rowCount() + 2 * crossFileTable->frameWidth() + 2;
    crossFileTable->setMinimumHeight(height);
    crossFileTable->setMaximumHeight(height);
    for (int r = 0; r < static_cast<int>(conference_.crossFile.size()); ++r) {
        const CrossFileRow& row = conference_.crossFile[static_cast<size_t>(r)];
        crossFileTable->setItem(r, 0, new QTableWidgetItem(q(columnTitle(row.column))));
        // difference() is taken from the row itself, so the third column always matches the two
        // values shown.
        const Cents values[3] = {row.expense, row.subFunction, row.difference()};
        for (int c = 0; c < 3; ++c) {
            auto* item = new QTableWidgetItem(q(formatCents(values[c])));
            item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            crossFileTable->setItem(r, c + 1, item);
        }
    }
}

// Walks every item of the findings tree in order and returns the first account row with the same
// kind, year flag and key, or nullptr when none matches.
QTreeWidgetItem* ConferenceWindow::accountItem(ConferenceKind kind, bool following,
                                               const std::string& key) const {
    for (QTreeWidgetItemIterator it(findingsTree); *it; ++it) {
        const QTreeWidgetItem* item = *it;
        if (item->data(0, kRoleKey).isValid() && item->data(0, kRoleKind).toInt() == static_cast<int>(kind) &&
            item->data(0, kRoleFollowing).toBool() == following &&
            item->data(0, kRoleKey).toString() == q(key))
            return *it;
    }
    return nullptr;
}

// Rows without a key (kinds, findings, notes, the placeholder) are ignored. The signal carries
// only whether the kind is Revenue, the year flag and the key.
void ConferenceWindow::itemActivated(QTreeWidgetItem* item) {
    if (!item || !item->data(0, kRoleKey).isValid()) return;
    const auto kind = static_cast<ConferenceKind>(item->data(0, kRoleKind).toInt());
    // A slot connected to accountActivated may close this window, which deletes it; the QPointer
    // then reads null and no member is touched.
    const QPointer<ConferenceWindow> self(this);
    emit accountActivated(kind == ConferenceKind::Revenue, item->data(0, kRoleFollowing).toBool(),
                          item->data(0, kRoleKey).toString());
    // The editor has closed: this window comes back to the front, not the window under it, with
    // "Conferir novamente" ready for Enter.
    if (!self) return;
    raise();
    activateWindow();
    makeDefault(recheckButton);
    recheckButton->setFocus();
}

// At most one of recheck and close is default at a time; passing any other button leaves neither
// default.
void ConferenceWindow::makeDefault(QPushButton* button) {
    for (QPushButton* b : {recheckButton, closeButton}) b->setDefault(b == button);
}

// While busy, recheck is disabled, so keyPressEvent will not click it through Enter.
void ConferenceWindow::setBusy(bool busy) {
    recheckButton->setEnabled(!busy);
    if (busy) {
        setCursor(Qt::BusyCursor);
        summaryLabel->setText(u(uitext::kConferring));
    } else {
        unsetCursor();
        summaryLabel->setText(q(conferenceSummary(conference_)));
    }
}

// Checks recheck before close and clicks the first one that is both default and enabled; if the
// default one is disabled (recheck while busy), Enter goes to the base handler instead.
void ConferenceWindow::keyPressEvent(QKeyEvent* event) {
    // Enter that a list passed on (the totals, the files compared) presses the default button, as in
    // a dialog.
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && event->modifiers() == Qt::NoModifier) {
        for (QPushButton* b : {recheckButton, closeButton})
            if (b->isDefault() && b->isEnabled()) {
                b->click();
                return;
            }
    }
    QWidget::keyPressEvent(event);
}

void ConferenceWindow::copyToClipboard() {
    // The clipboard gets the conference as text, built by conferenceText from the same data the
    // window shows.
    QApplication::clipboard()->setText(q(conferenceText(conference_, subtitle_)));
    // Said on the button itself for a moment: nothing else shows that the clipboard has it.
    copyButton->setText(u(uitext::kConferenceCopied));
    // The timer's context is the button, so if the window is deleted within the 2000 ms, the
    // callback does not run.
    QTimer::singleShot(2000, copyButton,
                       [button = copyButton] { button->setText(u(uitext::kConferenceCopy)); });
}

// saveChosenFile asks for the path with this title, filter and default name and reports
// kConferenceSaved; guard_.run surrounds the whole step, and the CSV is written through
// writeFileAtomically.
void ConferenceWindow::saveCsv() {
    guard_.run([&] {
        saveChosenFile(
            dialogs_,
            {uitext::kConferenceSaveCsvTitle, uitext::kCsvFilter, uitext::kConferenceCsvDefaultName},
            uitext::kConferenceSaved,
            [&](const std::string& path) { writeFileAtomically(path, conferenceCsv(conference_)); });
    });
}

// The report is rebuilt from conference_ and subtitle_ on each save, so it reflects the conference
// the window holds at that moment.
void ConferenceWindow::savePdf() {
    guard_.run([&] {
        saveChosenFile(
            dialogs_, {uitext::kSavePdfTitle, uitext::kPdfFilter, uitext::kConferencePdfDefaultName},
            uitext::kConferenceSaved,
            [&](const std::string& path) { writeReportPdf(conferenceReport(conference_, subtitle_), path); });
    });
}

// The same report as the PDF's, written as a spreadsheet inside the same guard.
void ConferenceWindow::saveSpreadsheet() {
    guard_.run([&] {
        saveChosenFile(dialogs_,
                       {uitext::kSaveXlsxTitle, uitext::kXlsxFilter, uitext::kConferenceXlsxDefaultName},
                       uitext::kConferenceSaved, [&](const std::string& path) {
                           writeReportXlsx(conferenceReport(conference_, subtitle_), path);
                       });
    });
}

}  // namespace siops
