/*
 * Table models and a painting delegate for the grids of the relationship editor and of the code
 * picker. RelationshipTableModel keeps no copy of its tab's rows: row counts, columns, cell text
 * and styles are read from the core on every call, so reload only has to reset the view after the
 * core's table changes. Typing into the code column changes nothing here: setData only emits
 * codeTyped, and the grid shows the new code once the core holds it. PickerTableModel lists the
 * picker's code and description the same way. CellStyleDelegate paints each cell in the colours a
 * function gives, in place of the style's own selection colours.
 */
#include "relationship/ui/relationship_grids.h"

#include <QApplication>
#include <QHeaderView>
#include <QPainter>
#include <QTableView>

#include "relationship/code_picker.h"
#include "relationship/messages.h"
#include "relationship/relationship_model.h"

namespace siops {

RelationshipTableModel::RelationshipTableModel(RelationshipModel& core, YearTab tab, QObject* parent)
    : QAbstractTableModel(parent), core_(core), tab_(tab) {}

int RelationshipTableModel::rowCount(const QModelIndex& parent) const {
    // A valid parent gets no rows, so the view treats the model as a flat table with no children.
    return parent.isValid() ? 0 : static_cast<int>(core_.rowCount(tab_));
}

int RelationshipTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(core_.columns().size());
}

QVariant RelationshipTableModel::data(const QModelIndex& index, int role) const {
    // A row at or past the core's current count gets an empty value rather than a call into the
    // core.
    if (!index.isValid() || index.row() >= rowCount()) return {};
    // Display and edit roles give the same text, so an editor opened on the code cell starts from
    // the code as shown.
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        return QString::fromStdString(asText(core_.cellValue(tab_, static_cast<std::size_t>(index.row()),
                                                             static_cast<std::size_t>(index.column()))));
    if (role == Qt::TextAlignmentRole) return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
    return {};
}

Qt::ItemFlags RelationshipTableModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    // Column 0, the code cell, is the only one made editable.
    if (index.isValid() && index.column() == 0) f |= Qt::ItemIsEditable;
    return f;
}

bool RelationshipTableModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    // Returning false for anything but an edit of an existing code cell tells the view that
    // nothing was taken.
    if (role != Qt::EditRole || !index.isValid() || index.column() != 0 || index.row() >= rowCount())
        return false;
    // The text is not stored here: the cell still reads the core's value, which changes only if
    // the core accepts what was typed.
    emit codeTyped(index.row(), value.toString());
    return true;
}

QVariant RelationshipTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // Vertical headers and sections outside the core's columns get no data.
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount()) return {};
    const GridColumn& c = core_.columns()[static_cast<std::size_t>(section)];
    if (role == Qt::DisplayRole) return QString::fromUtf8(c.title);
    if (role == Qt::FontRole && c.boldTitle) {
        // Starting from the application font keeps a bold title the same size as the other titles.
        QFont f = QApplication::font();
        f.setBold(true);
        return f;
    }
    if (role == Qt::TextAlignmentRole) return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
    return {};
}

CellStyle RelationshipTableModel::cellStyle(int row, int column, bool selected) const {
    return core_.cellStyle(tab_, static_cast<std::size_t>(row), static_cast<std::size_t>(column), selected);
}

void RelationshipTableModel::reload() {
    // An empty reset makes the view read the counts and cells again; it also clears the view's
    // current index and selection.
    beginResetModel();
    endResetModel();
}

PickerTableModel::PickerTableModel(CodePicker& picker, QObject* parent)
    : QAbstractTableModel(parent), picker_(picker) {}

int PickerTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(picker_.rowCount());
}

// Two fixed columns: data and headerData choose by column 0, so column 1 reads the description.
int PickerTableModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 2; }

QVariant PickerTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const auto row = static_cast<std::size_t>(index.row());
    if (role == Qt::DisplayRole)
        return QString::fromStdString(index.column() == 0 ? picker_.codigoAt(row) : picker_.descricaoAt(row));
    if (role == Qt::TextAlignmentRole) return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
    return {};
}

QVariant PickerTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    return QString::fromUtf8(section == 0 ? msg::kPickerColumnCode : msg::kPickerColumnDescription);
}

CellStyle PickerTableModel::cellStyle(int row, bool selected) const {
    return picker_.cellStyle(static_cast<std::size_t>(row), selected);
}

void PickerTableModel::reload() {
    beginResetModel();
    endResetModel();
}

CellStyleDelegate::CellStyleDelegate(StyleFor styleFor, QObject* parent)
    : QStyledItemDelegate(parent), styleFor_(std::move(styleFor)) {}

void CellStyleDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const {
    QStyleOptionViewItem opt(option);
    initStyleOption(&opt, index);
    // The selected state comes from the view, so the core decides the colours of the selected row.
    const bool selected = opt.state & QStyle::State_Selected;
    const CellStyle style = styleFor_(index.row(), index.column(), selected);

    // The background is filled first, then the changed-code bar; the item is drawn on top with its
    // own background brush removed so it cannot cover either.
    painter->fillRect(opt.rect, toQColor(style.background));
    if (style.changedMark)  // a changed code not yet saved: a bar at the cell's left edge
        painter->fillRect(QRect(opt.rect.left(), opt.rect.top(), 4, opt.rect.height()),
                          toQColor(kChangedCode));
    // Clearing the selected, focus and hover states stops the style from drawing its own highlight
    // over the core's colours.
    opt.state &= ~(QStyle::State_Selected | QStyle::State_HasFocus | QStyle::State_MouseOver);
    opt.backgroundBrush = Qt::NoBrush;
    opt.font.setBold(style.bold);
    opt.palette.setColor(QPalette::Text, toQColor(style.text));
    // The text is inset 2 pixels on each side, or 6 on the left beside the 4-pixel bar: a cell at
    // x 100, 80 wide, with the bar gets text from 106 to 178.
    opt.rect.adjust(style.changedMark ? 6 : 2, 0, -2, 0);
    const QWidget* widget = opt.widget;
    // An option without a widget falls back to the application's style.
    QStyle* qstyle = widget ? widget->style() : QApplication::style();
    qstyle->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
}

void setUpGrid(QTableView* grid) {
    // No click or key opens the view's own editor.
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setAlternatingRowColors(false);
    grid->setShowGrid(true);
    grid->setGridStyle(Qt::SolidLine);
    grid->setWordWrap(false);
    grid->verticalHeader()->hide();
    grid->verticalHeader()->setDefaultSectionSize(21);
    grid->horizontalHeader()->setHighlightSections(false);
    grid->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    grid->setProperty("tag", 99);  // keeps the colours the system decides when it has the focus
}

}  // namespace siops
