/*
 * Builds the generation window's status list and its legend. ESCREVE_ESTATUS drives each pass row:
 * a Filling call appends a row and remembers it in ilst_, and later NothingFound or Generated
 * calls change only that remembered row. addFileRow appends rows without touching ilst_, so a
 * later pass update still lands on the pass row. Each row keeps its state number under a private
 * item-data role, which rowState reads back. clearRows drops the remembered row together with the
 * items, so no update reaches a deleted row.
 */
#include "collector/ui/status_list.h"

#include <QDate>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>

#include "collector/ui/messages.h"
#include "shell/ui/pictures.h"

namespace siops {
namespace {

// A role above Qt::UserRole, so the stored state number stays apart from the text, icon and
// tool-tip data of column 0.
constexpr int kStateRole = Qt::UserRole + 1;

// Maps a state to its picture name; BadData, and any number no case names, falls through to
// "status-bad", the picture the legend pairs with BadData.
QString pictureOf(StatusState state) {
    switch (state) {
        case StatusState::Generated:
            return QStringLiteral("status-done");
        case StatusState::NothingFound:
            return QStringLiteral("status-empty");
        case StatusState::Filling:
            return QStringLiteral("status-running");
        case StatusState::BadData:
            break;
    }
    return QStringLiteral("status-bad");
}

}  // namespace

StatusList::StatusList(QWidget* parent) : QTreeWidget(parent) {
    setObjectName(QStringLiteral("lstStatus"));
    setAccessibleName(QString::fromUtf8(uitext::kStatusListName));
    setColumnCount(4);
    setHeaderLabels({QString::fromUtf8(uitext::kColumnFile), QString::fromUtf8(uitext::kColumnCount),
                     QString::fromUtf8(uitext::kColumnDate), QString::fromUtf8(uitext::kColumnErrors)});
    setColumnWidth(0, 440);
    setColumnWidth(1, 80);
    setColumnWidth(2, 80);
    setColumnWidth(3, 45);
    // Column 0 takes all spare width, while the other three keep the fixed widths set above.
    header()->setStretchLastSection(false);
    header()->setSectionResizeMode(0, QHeaderView::Stretch);
    setRootIsDecorated(false);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setIconSize(QSize(16, 16));
    setUniformRowHeights(true);
}

void StatusList::ESCREVE_ESTATUS(const QString& caption, StatusState state, int count, int errors) {
    if (state == StatusState::Filling) {
        ilst_ = new QTreeWidgetItem(this, {caption});
        ilst_->setIcon(0, pictureIcon(pictureOf(state)));
        ilst_->setData(0, kStateRole, static_cast<int>(state));
        scrollToItem(ilst_);
        setFocus();
        return;
    }
    // With no Filling call since construction or the last clearRows there is no row to update, so
    // the call does nothing.
    if (!ilst_) return;
    if (state == StatusState::NothingFound) {
        ilst_->setIcon(0, pictureIcon(pictureOf(state)));
        ilst_->setData(0, kStateRole, static_cast<int>(state));
        return;
    }
    // Any state other than Filling and NothingFound (Generated, or BadData) reaches here and fills
    // the count, date and error columns of the remembered row.
    ilst_->setText(1, QString::number(count));
    ilst_->setText(2, QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy")));
    ilst_->setText(3, QString::number(errors));
    // Columns 1 to 3 (count, date, errors) are right-aligned.
    for (int c = 1; c < 4; ++c) ilst_->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
    ilst_->setIcon(0, pictureIcon(pictureOf(state)));
    ilst_->setData(0, kStateRole, static_cast<int>(state));
}

void StatusList::addFileRow(const QString& text) {
    auto* row = new QTreeWidgetItem(this, {text});
    row->setText(2, QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy")));
    row->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
    row->setIcon(0, pictureIcon(pictureOf(StatusState::Generated)));
    row->setData(0, kStateRole, static_cast<int>(StatusState::Generated));
    row->setToolTip(0, text);
    scrollToItem(row);
}

void StatusList::clearRows() {
    clear();
    ilst_ = nullptr;
}

// A row index outside the list gives a null item from topLevelItem and reads as BadData.
StatusState StatusList::rowState(int row) const {
    const QTreeWidgetItem* item = topLevelItem(row);
    return item ? static_cast<StatusState>(item->data(0, kStateRole).toInt()) : StatusState::BadData;
}

StatusLegend::StatusLegend(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("legend"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    // The legend order (done, bad, running, empty) differs from the enum's numbering; each label's
    // text comes from statusStateText of the state paired with its picture.
    const std::pair<const char*, StatusState> entries[] = {{"status-done", StatusState::Generated},
                                                           {"status-bad", StatusState::BadData},
                                                           {"status-running", StatusState::Filling},
                                                           {"status-empty", StatusState::NothingFound}};
    for (const auto& [pic, state] : entries) {
        auto* icon = new QLabel(this);
        icon->setPixmap(picture(QString::fromLatin1(pic), QSize(16, 16)));
        auto* label = new QLabel(QString::fromUtf8(statusStateText(state)), this);
        // Plain text, so the label shows the message as written and never reads it as rich text.
        label->setTextFormat(Qt::PlainText);
        layout->addWidget(icon);
        layout->addWidget(label);
        layout->addSpacing(14);
    }
    layout->addStretch(1);
}

}  // namespace siops
