#pragma once
// The code picker window TFLista: shows a CodePicker (title, the two search boxes, the list of
// codes, the status line) and lets the user choose a code. Modal, through the dialog service; only
// the relationship editor opens it:
//   TFLista list(picker, dialogs, guard, this);
//   if (dialogs.execDialog(list) == QDialog::Accepted) ... picker.currentCodigo() ...
// Typing in "Código:" searches at once; "Descrição:" searches on Enter or "Pesquisa". Enter in a
// box searches, the Down arrow goes to the list. Enter in the list and "&OK" close with OK; a
// double click closes with OK unless the row is a heading (then its message). "&Voltar" and Esc
// close with Cancel. Client area 743 x 457, centred on the screen, no border icons.

#include <QDialog>

#include "relationship/code_picker.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class QToolButton;

namespace siops {

class ActionGuard;
class DialogService;
class PickerTableModel;

class TFLista : public QDialog {
    Q_OBJECT
public:
    TFLista(CodePicker& picker, DialogService& dialogs, ActionGuard& guard, QWidget* parent = nullptr);

    CodePicker& picker() { return picker_; }

    QLabel* pNome = nullptr;
    QLineEdit* edCodigo = nullptr;
    QLineEdit* edPesquisa = nullptr;
    QPushButton* BitPesquisar = nullptr;
    QTableView* DBGrid1 = nullptr;
    QLabel* lblStatus = nullptr;
    QToolButton* spHelp = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btncancelar = nullptr;

public slots:
    void BitPesquisarClick();
    void DBGrid1DblClick();
    void spHelpClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void showRows();  // the list after a search: the picker's current row selected

    CodePicker& picker_;
    DialogService& dialogs_;
    ActionGuard& guard_;
    PickerTableModel* model_ = nullptr;
};

// The picker as the editor shows it: the window above, modal through the dialog service.
class WindowPickerRunner : public PickerRunner {
public:
    WindowPickerRunner(DialogService& dialogs, ActionGuard& guard, QWidget* parent)
        : dialogs_(dialogs), guard_(guard), parent_(parent) {}
    bool run(CodePicker& picker) override;

private:
    DialogService& dialogs_;
    ActionGuard& guard_;
    QWidget* parent_;
};

}  // namespace siops
