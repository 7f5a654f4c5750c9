#pragma once
// The relationship editor window TFRelacionar, over the core's RelationshipModel: the title band
// with "Executar o Relacionamento Automático", the page of the mode (its header hidden) with the two
// year tabs (current year light blue, following year light green, the latter only when its database
// exists), the grids (F2 opens the code picker, typing on a row edits its code, the pop-up
// "Limpar Campo [SIOPS]" clears a code), "Exportar"/"Importar Relacionamento", "&Salvar", "&Fechar"
// (also Esc and the close box) and the status panel with the record count. Ctrl+Z undoes the last
// edit of the tab, Ctrl+Shift+Z or Ctrl+Y redoes it (also "Desfazer"/"Refazer" in the pop-up); the
// window's caption is marked and "&Salvar" enabled while the tab has changes that are not saved.
// Every action runs through the action guard; messages, questions, file dialogs, the wait window
// and the picker go through the dialog service.
//   openRelationshipEditor(dm, dialogs, guard, true, mainWindow);   // the main window's menu items

#include <QDialog>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "relationship/relationship_model.h"

class QLabel;
class QMenu;
class QAction;
class QPushButton;
class QStatusBar;
class QTabWidget;
class QTableView;

namespace siops {

class ActionGuard;
class DialogService;
class RelationshipTableModel;
class Tdm;

class TFRelacionar : public QDialog {
    Q_OBJECT
public:
    TFRelacionar(Tdm& dm, DialogService& dialogs, ActionGuard& guard, RelationshipMode mode,
                 QWidget* parent = nullptr);
    ~TFRelacionar() override;

    RelationshipModel& model() { return *core_; }
    const RelationshipModel& model() const { return *core_; }
    // The grid of a year tab of the open mode.
    QTableView* grid(YearTab tab) const;
    QString statusText() const;
    // The tab of the year, with the cursor on the account whose key is this one (FICHA or CATEC).
    void showAccount(YearTab tab, const std::string& key);
    // The same once the editor has shown and loaded its tables (at once when it has).
    void showAccountWhenShown(YearTab tab, const std::string& key);

    QWidget* PnTitulo = nullptr;
    QLabel* lblTitulo = nullptr;
    QPushButton* BitRelacionar = nullptr;
    QTabWidget* RzPageControlTipo = nullptr;
    QWidget* TabSheetReceita = nullptr;
    QWidget* TabSheetDespesa = nullptr;
    QTabWidget* RzPageControlR = nullptr;
    QTabWidget* RzPageControlD = nullptr;
    QTableView* DBGridR_BIM = nullptr;
    QTableView* DBGridR_ANU = nullptr;
    QTableView* DBGridD_BIM = nullptr;
    QTableView* DBGridD_ANU = nullptr;
    QPushButton* BntExportar = nullptr;
    QPushButton* BntImportar = nullptr;
    QPushButton* BitCopiarSeguinte = nullptr;  // shown with the following year's tab
    QLabel* lblF2 = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btncancelar = nullptr;
    QStatusBar* StatusBar1 = nullptr;
    QMenu* PopLimpar = nullptr;
    QAction* LimparaCampo1 = nullptr;
    QAction* actUndo = nullptr;  // "Desfazer ...", Ctrl+Z
    QAction* actRedo = nullptr;  // "Refazer ...", Ctrl+Shift+Z and Ctrl+Y

public slots:
    void BitRelacionarClick();
    void BntExportarClick();
    void BntImportarClick();
    // "Copiar para o Exercício Seguinte": the preview, then the plan applied on the following year's tab.
    void BitCopiarSeguinteClick();
    void btnOKClick();
    void btncancelarClick();
    void LimparaCampo1Click();
    void relateCurrentRow();  // F2 in a grid
    void undo();
    void redo();

    // "&Fechar", Esc and the close box: asks about pending changes; stays open when a save asked
    // for did not go through.
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormShow();
    void yearTabChanged(int index);
    void typeCode(YearTab tab, int row, const QString& text);  // a code cell edited by typing
    void refresh();  // the grids, the cursor, the tabs, the status panel and the caption from the core
    void showUnsaved(bool unsaved);  // the caption's mark and "&Salvar"
    QTabWidget* yearTabs() const;

    DialogService& dialogs_;
    ActionGuard& guard_;
    std::unique_ptr<RelationshipModel> core_;
    RelationshipTableModel* models_[2] = {};
    QLabel* status_ = nullptr;
    bool shown_ = false;
    // The account to select once the editor has shown and loaded its tables (opened from the
    // conferência); the loading would otherwise put the grid back on its first row.
    std::optional<std::pair<YearTab, std::string>> accountOnOpen_;
    bool syncing_ = false;
};

// Creates the editor in revenue or expense mode, shows it modally and destroys it when it closes.
void openRelationshipEditor(Tdm& dm, DialogService& dialogs, ActionGuard& guard, bool revenue,
                            QWidget* parent = nullptr);
// The same, opened on one account (its key: FICHA or CATEC): the tab of its year, the cursor on it.
void openRelationshipEditorOn(Tdm& dm, DialogService& dialogs, ActionGuard& guard, bool revenue, YearTab tab,
                              const std::string& key, QWidget* parent = nullptr);

}  // namespace siops
