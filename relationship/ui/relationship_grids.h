#pragma once
// The grids of the relationship editor and of the code picker: table models over the core's tables
// and a delegate that paints each cell in the colours the core decides (row colours, red for a
// missing or unusable code, the selection's colour, bold on the selected row).

#include <QAbstractTableModel>
#include <QColor>
#include <QStyledItemDelegate>
#include <functional>

#include "relationship/relationship_rules.h"

class QTableView;

namespace siops {

class CodePicker;
class RelationshipModel;
enum class YearTab;

inline QColor toQColor(const Rgb& c) { return QColor(c.r, c.g, c.b); }

// One year tab's table of the editor. Only the code cell can be edited: what the user types there
// is handed on by codeTyped, and the table shows it once the core has taken it.
class RelationshipTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    RelationshipTableModel(RelationshipModel& core, YearTab tab, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

    CellStyle cellStyle(int row, int column, bool selected) const;
    YearTab tab() const { return tab_; }
    // The core's table changed (loaded, edited, saved): the grid reads it again.
    void reload();

signals:
    void codeTyped(int row, const QString& text);

private:
    RelationshipModel& core_;
    YearTab tab_;
};

// The picker's listed rows: "Código" and "Descrição".
class PickerTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit PickerTableModel(CodePicker& picker, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    CellStyle cellStyle(int row, bool selected) const;
    void reload();

private:
    CodePicker& picker_;
};

// Paints a cell with the style the function gives for its row, column and selection.
class CellStyleDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using StyleFor = std::function<CellStyle(int row, int column, bool selected)>;
    CellStyleDelegate(StyleFor styleFor, QObject* parent = nullptr);
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

private:
    StyleFor styleFor_;
};

// A read-only grid with whole-row selection and the program's row height.
void setUpGrid(QTableView* grid);

}  // namespace siops
