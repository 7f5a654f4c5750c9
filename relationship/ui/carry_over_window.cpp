/*
 * Shows a carry-over plan as a tree before it is applied, with one bold heading per outcome in
 * kCarryOutcomes order and that outcome's proposals as rows under it. Each row keeps its
 * proposal's key in column 0, and only rows of the Different outcome get a check box. groups_ is
 * filled in the same order as kCarryOutcomes, which lets groupItem map an outcome to its heading
 * by index. The "mark all" box and the row check boxes update each other, and syncing_ stops each
 * side from re-triggering the other. After the dialog closes, chosenDifferent reads the keys of
 * the checked rows.
 */
#include "relationship/ui/carry_over_window.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <array>

#include "relationship/messages.h"
#include "shell/ui/dialog_service.h"
#include "shell/ui/pictures.h"
#include "shell/ui/screen_fit.h"

namespace siops {
namespace {

// Role under which each row stores its proposal's key in column 0; chosenDifferent reads it back
// from there.
constexpr int kKeyRole = Qt::UserRole + 1;

QString u(const std::string& text) { return displayText(text); }

// ColumnCount comes last, so its value is the number of columns (5). It sizes both the tree and
// the widths array.
enum Column { ColAccount, ColCurrent, ColFollowing, ColName, ColReason, ColumnCount };

}  // namespace

CarryOverWindow::CarryOverWindow(const CarryOverPlan& plan, QWidget* parent)
    : QDialog(parent,
              Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("carryOverWindow"));
    setWindowTitle(u(msg::kCarryPreviewCaption));
    setWindowIcon(pictureIcon(QStringLiteral("relationship")));
    // Opening size; the width may grow further down to fit the measured list, but it never shrinks
    // below 1040.
    resize(1040, 560);
    keepOnScreen(this);  // the list scrolls, the buttons stay in view
    const bool revenue = plan.mode == RelationshipMode::Revenue;

    titleLabel = new QLabel(
        u(msg::carryPreviewTitle(revenue, plan.currentYear, plan.currentYear + 1) + " - " + plan.codeTable),
        this);
    titleLabel->setObjectName(QStringLiteral("titleLabel"));
    titleLabel->setTextFormat(Qt::PlainText);
    titleLabel->setStyleSheet(QStringLiteral(
        "color: white; font-weight: bold; font-size: 11pt; padding: 8px 12px;"
        " background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 #0b5e5a, stop:1 #18a092);"));

    proposalsView = new QTreeWidget(this);
    proposalsView->setObjectName(QStringLiteral("proposalsView"));
    proposalsView->setColumnCount(ColumnCount);
    proposalsView->setHeaderLabels({u(msg::kCarryColumnAccount), u(msg::carryColumnCode(plan.currentYear)),
                                    u(msg::carryColumnCode(plan.currentYear + 1)),
                                    u(msg::kCarryColumnDescription), u(msg::kCarryColumnReason)});
    proposalsView->setRootIsDecorated(true);
    proposalsView->setUniformRowHeights(true);
    proposalsView->setAlternatingRowColors(true);
    proposalsView->setProperty("tag", 99);
    // A heading is created for every outcome, even one with no rows, which then shows a count of
    // 0. Because of this, groupItem finds an item for each outcome.
    for (CarryOutcome outcome : kCarryOutcomes) {
        const auto rows = plan.group(outcome);
        auto* group = new QTreeWidgetItem(proposalsView);
        group->setText(0, u(msg::carryGroupHeading(carryOutcomeName(outcome), rows.size())));
        group->setFirstColumnSpanned(true);
        QFont bold = group->font(0);
        bold.setBold(true);
        group->setFont(0, bold);
        // Only enabled: a heading can neither be selected nor checked.
        group->setFlags(Qt::ItemIsEnabled);
        for (const CarryProposal* p : rows) {
            auto* item = new QTreeWidgetItem(group);
            item->setText(ColAccount, u(p->account));
            item->setText(ColCurrent, u(p->currentCode));
            item->setText(ColFollowing, u(p->followingCode));
            item->setText(ColName, u(p->name));
            item->setText(ColReason, u(p->reason));
            for (int c : {ColName, ColReason}) item->setToolTip(c, item->text(c));
            // Storing the key on the row lets chosenDifferent answer without keeping the plan.
            item->setData(0, kKeyRole, QString::fromStdString(p->key));
            Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
            // Only Different rows are checkable, and they start unchecked, so chosenDifferent
            // returns nothing until the user ticks rows.
            if (outcome == CarryOutcome::Different) {
                flags |= Qt::ItemIsUserCheckable;
                item->setCheckState(0, Qt::Unchecked);
            }
            item->setFlags(flags);
        }
        // Long groups whose rows change nothing start closed.
        group->setExpanded(outcome != CarryOutcome::AlreadyEqual && outcome != CarryOutcome::NoCurrentCode);
        groups_.push_back(group);
    }
    // Every column as wide as its longest text, descriptions included (a description cut short is
    // what the user has to read to decide), and the user may still drag them. A list wider than the
    // window scrolls sideways; the window opens as wide as the list, as far as its screen allows.
    QHeaderView* header = proposalsView->header();
    header->setStretchLastSection(true);
    proposalsView->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The width every row needs, closed groups included:
    // the texts, the margins of a cell, the indentation and the check box of the first column.
    const QFontMetrics metrics(proposalsView->font());
    constexpr int kCellMargins = 16;
    std::array<int, ColumnCount> widths{};
    // Starting from the header's own hint keeps each column at least as wide as its heading.
    for (int c = 0; c < ColumnCount; ++c) widths[c] = header->sectionSizeHint(c);
    // Rows of collapsed groups are measured too, so expanding a group later needs no resize.
    for (QTreeWidgetItem* group : groups_)
        for (int i = 0; i < group->childCount(); ++i)
            for (int c = 0; c < ColumnCount; ++c)
                widths[c] =
                    std::max(widths[c], metrics.horizontalAdvance(group->child(i)->text(c)) + kCellMargins);
    // The first column also holds the tree indentation and the check box, and the box is counted
    // as one text line high. For example, an indentation of 20 and a line height of 16 add 20 + 16
    // + 16 = 52.
    widths[ColAccount] += proposalsView->indentation() + metrics.height() + kCellMargins;
    // Frame on both sides plus room for a vertical scroll bar, so the last column isn't covered
    // when the list scrolls.
    int listWidth = 2 * proposalsView->frameWidth() + proposalsView->verticalScrollBar()->sizeHint().width();
    for (int c = 0; c < ColumnCount; ++c) {
        header->resizeSection(c, widths[c]);
        listWidth += widths[c];
    }
    // The dialog only grows. A list of 1180 gives a width of 1200; a list of 900 keeps the opening
    // 1040.
    resize(std::max(width(), listWidth + 20), height());

    allDifferentCheckBox = new QCheckBox(u(msg::kCarryMarkAllDifferent), this);
    allDifferentCheckBox->setObjectName(QStringLiteral("allDifferentCheckBox"));
    // Nothing to mark when the Different group has no rows.
    allDifferentCheckBox->setEnabled(groupItem(CarryOutcome::Different)->childCount() > 0);
    connect(allDifferentCheckBox, &QCheckBox::toggled, this, &CarryOverWindow::markAllDifferent);
    // itemChanged also fires for the setCheckState calls in markAllDifferent; syncing_ makes those
    // calls skip this recount.
    connect(proposalsView, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem*, int) {
        if (syncing_) return;
        // The box for all follows the rows: checked only when every row is.
        QTreeWidgetItem* g = groupItem(CarryOutcome::Different);
        // Starts false on an empty group, so the box stays unchecked there.
        bool all = g->childCount() > 0;
        for (int i = 0; i < g->childCount(); ++i) all = all && g->child(i)->checkState(0) == Qt::Checked;
        // setChecked emits toggled, which reaches markAllDifferent. syncing_ makes it return at
        // once, so unticking one row only clears the box and doesn't untick every row.
        syncing_ = true;
        allDifferentCheckBox->setChecked(all);
        syncing_ = false;
    });

    applyButton = new QPushButton(pictureIcon(QStringLiteral("ok")), u(msg::kCarryApply), this);
    applyButton->setObjectName(QStringLiteral("applyButton"));
    cancelButton = new QPushButton(pictureIcon(QStringLiteral("cancel")), u(msg::kCarryCancel), this);
    cancelButton->setObjectName(QStringLiteral("cancelButton"));
    for (QPushButton* b : {applyButton, cancelButton}) b->setMinimumSize(118, 40);
    applyButton->setDefault(true);
    connect(applyButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(10, 4, 10, 10);
    buttons->addWidget(allDifferentCheckBox);
    buttons->addStretch(1);
    buttons->addWidget(applyButton);
    buttons->addWidget(cancelButton);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(titleLabel);
    auto* body = new QVBoxLayout;
    body->setContentsMargins(10, 6, 10, 0);
    body->addWidget(proposalsView, 1);
    layout->addLayout(body, 1);
    layout->addLayout(buttons);
}

// Linear search over kCarryOutcomes. The same index is valid in groups_ because the constructor
// pushed one heading per outcome in that order.
QTreeWidgetItem* CarryOverWindow::groupItem(CarryOutcome outcome) const {
    for (std::size_t i = 0; i < kCarryOutcomes.size(); ++i)
        if (kCarryOutcomes[i] == outcome) return groups_[i];
    return nullptr;
}

// Runs on the box's toggled signal and sets every Different row to match. syncing_ stops the
// itemChanged handler from recounting after each row.
void CarryOverWindow::markAllDifferent(bool on) {
    if (syncing_) return;
    syncing_ = true;
    QTreeWidgetItem* g = groupItem(CarryOutcome::Different);
    for (int i = 0; i < g->childCount(); ++i) g->child(i)->setCheckState(0, on ? Qt::Checked : Qt::Unchecked);
    syncing_ = false;
}

// Keys in the group's row order. The result is empty when no row is checked.
std::vector<std::string> CarryOverWindow::chosenDifferent() const {
    std::vector<std::string> out;
    const QTreeWidgetItem* g = groupItem(CarryOutcome::Different);
    for (int i = 0; i < g->childCount(); ++i)
        if (g->child(i)->checkState(0) == Qt::Checked)
            out.push_back(g->child(i)->data(0, kKeyRole).toString().toStdString());
    return out;
}

}  // namespace siops
