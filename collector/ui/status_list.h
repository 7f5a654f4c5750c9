#pragma once
// The status list of a generation window (lstStatus) and its legend. One row per generation pass,
// four columns "Arquivo Gerado", "Ocorrência", "Data", "Erros", a state picture per row
// (collector/status.h).

#include <QTreeWidget>
#include <QWidget>

#include "collector/status.h"

namespace siops {

class StatusList : public QTreeWidget {
    Q_OBJECT
public:
    explicit StatusList(QWidget* parent = nullptr);

    // Filling: a new row with the caption, remembered as the last one, scrolled into view and
    // given the focus. NothingFound: the last row gets its picture. Anything else: the last row gets
    // the count, today's date (dd/mm/yyyy) and the errors, and the picture the state names.
    void ESCREVE_ESTATUS(const QString& caption, StatusState state, int count, int errors);
    void clearRows();
    // A row for a collector file put in place ("Arquivo gravado: ..." or "Arquivo substituído: ...")
    // with today's date, after the rows of the passes; the last pass row stays the last one.
    void addFileRow(const QString& text);

    // The state of a row, as last set.
    StatusState rowState(int row) const;
    QTreeWidgetItem* lastRow() const { return ilst_; }

private:
    QTreeWidgetItem* ilst_ = nullptr;
};

// The four legend pictures with their labels, in one row.
class StatusLegend : public QWidget {
    Q_OBJECT
public:
    explicit StatusLegend(QWidget* parent = nullptr);
};

}  // namespace siops
