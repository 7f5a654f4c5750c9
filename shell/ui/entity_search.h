#pragma once
// The entity search TFrmPesquisaEmpresa: lists the accounting entities (TABEMPRESA, by name) and
// hands the chosen one's number and name back. Modal, through the dialog service:
//   TFrmPesquisaEmpresa search(dm, this);
//   search.cdsLocEmpresaOpen();                      // runs the query; an error reaches the guard
//   if (dialogs.execDialog(search) == QDialog::Accepted) { auto c = search.chosen(); ... }
// "&Ok" (default button) and a double click on a row accept; "&Cancela" and Esc reject. An empty
// list accepted gives an empty number and name. Rows alternate light grey-green (EF EF E6) and a
// lighter one (F7 F7 EF); the selected row is light amber (F7 DE 9C); text always black.
// Client area 512 x 297, centred on the screen; the grid fills it above a 41-high button band.

#include <QDialog>
#include <string>

#include "shell/mem_table.h"

class QPushButton;
class QTableWidget;

namespace siops {

class Tdm;

struct EntityChoice {
    std::string empresa;  // the number as text
    std::string nome;
};

class TFrmPesquisaEmpresa : public QDialog {
    Q_OBJECT
public:
    explicit TFrmPesquisaEmpresa(Tdm& dm, QWidget* parent = nullptr);
    ~TFrmPesquisaEmpresa() override;

    // Runs the query into cdsLocEmpresa and fills the grid.
    void cdsLocEmpresaOpen();
    // The current row (empty texts when the grid is empty).
    EntityChoice chosen() const;

    MemTable cdsLocEmpresa{"cdsLocEmpresa"};
    QTableWidget* grid = nullptr;
    QPushButton* btnOk = nullptr;
    QPushButton* btnCancela = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    Tdm& dm_;
};

}  // namespace siops
