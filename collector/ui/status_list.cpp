#include "collector/ui/status_list.h"

#include <QDate>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>

#include "collector/ui/messages.h"
#include "shell/ui/pictures.h"

namespace siops {
namespace {

constexpr int kStateRole = Qt::UserRole + 1;

QString pictureOf(const QString& state) {
    if (state == QLatin1String("1")) return QStringLiteral("status-done");
    if (state == QLatin1String("3")) return QStringLiteral("status-empty");
    if (state == QLatin1String("2")) return QStringLiteral("status-running");
    return QStringLiteral("status-bad");
}

}  // namespace

StatusList::StatusList(QWidget* parent) : QTreeWidget(parent) {
    setObjectName(QStringLiteral("lstStatus"));
    setColumnCount(4);
    setHeaderLabels({QString::fromUtf8(uitext::kColumnFile), QString::fromUtf8(uitext::kColumnCount),
                     QString::fromUtf8(uitext::kColumnDate), QString::fromUtf8(uitext::kColumnErrors)});
    setColumnWidth(0, 440);
    setColumnWidth(1, 80);
    setColumnWidth(2, 80);
    setColumnWidth(3, 45);
    header()->setStretchLastSection(false);
    header()->setSectionResizeMode(0, QHeaderView::Stretch);
    setRootIsDecorated(false);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setIconSize(QSize(16, 16));
    setUniformRowHeights(true);
}

void StatusList::ESCREVE_ESTATUS(const QString& caption, const QString& state, int count, int errors) {
    if (state == QLatin1String("2")) {
        ilst_ = new QTreeWidgetItem(this, {caption});
        ilst_->setIcon(0, pictureIcon(pictureOf(state)));
        ilst_->setData(0, kStateRole, state);
        scrollToItem(ilst_);
        setFocus();
        return;
    }
    if (!ilst_) return;
    if (state == QLatin1String("3")) {
        ilst_->setIcon(0, pictureIcon(pictureOf(state)));
        ilst_->setData(0, kStateRole, state);
        return;
    }
    ilst_->setText(1, QString::number(count));
    ilst_->setText(2, QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy")));
    ilst_->setText(3, QString::number(errors));
    for (int c = 1; c < 4; ++c) ilst_->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
    ilst_->setIcon(0, pictureIcon(pictureOf(state)));
    ilst_->setData(0, kStateRole, state);
}

void StatusList::clearRows() {
    clear();
    ilst_ = nullptr;
}

QString StatusList::rowState(int row) const {
    const QTreeWidgetItem* item = topLevelItem(row);
    return item ? item->data(0, kStateRole).toString() : QString();
}

StatusLegend::StatusLegend(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("legend"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    const std::pair<const char*, const char*> entries[] = {{"status-done", uitext::kLegendDone},
                                                           {"status-bad", uitext::kLegendBad},
                                                           {"status-running", uitext::kLegendRunning},
                                                           {"status-empty", uitext::kLegendEmpty}};
    for (const auto& [pic, text] : entries) {
        auto* icon = new QLabel(this);
        icon->setPixmap(picture(QString::fromLatin1(pic), QSize(16, 16)));
        auto* label = new QLabel(QString::fromUtf8(text), this);
        label->setTextFormat(Qt::PlainText);
        layout->addWidget(icon);
        layout->addWidget(label);
        layout->addSpacing(14);
    }
    layout->addStretch(1);
}

}  // namespace siops
