#pragma once
// The status list of a generation window (lstStatus) and its legend. One row per generation pass,
// four columns "Arquivo Gerado", "Ocorrência", "Data", "Erros", a state picture per row:
// "1" Gerado com Sucesso, "2" Sendo Preenchido, "3" Nenhuma Informação Encontrada (the legend's
// "Dados incorretos no arquivo" belongs to no state a generation sets).

#include <QTreeWidget>
#include <QWidget>

namespace siops {

class StatusList : public QTreeWidget {
    Q_OBJECT
public:
    explicit StatusList(QWidget* parent = nullptr);

    // State "2": a new row with the caption, remembered as the last one, scrolled into view and
    // given the focus. "3": the last row gets picture 3. Anything else: the last row gets the count,
    // today's date (dd/mm/yyyy) and the errors, and the picture the state names.
    void ESCREVE_ESTATUS(const QString& caption, const QString& state, int count, int errors);
    void clearRows();

    // The state picture of a row ("1", "2", "3"), as last set.
    QString rowState(int row) const;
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
