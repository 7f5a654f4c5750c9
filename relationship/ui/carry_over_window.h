#pragma once
// The preview of "Copiar para o Exercício Seguinte": the plan's following-year accounts grouped by
// what would become of them (copiar, já relacionada, diferente, código não aceito, sem
// correspondente, sem código no exercício atual), each group with its count, each row with both
// years' codes, the description and, for a refused code, why. The "diferente" rows carry check boxes
// (one by one, or all at once with "Marcar todas as diferentes"); "Aplicar" accepts, "Cancelar" or
// Esc rejects. The window decides nothing: the plan comes from the core.
//   CarryOverWindow preview(plan, this);
//   if (dialogs.execDialog(preview) == QDialog::Accepted) core.applyCarryOver(plan,
//   preview.chosenDifferent());

#include <QDialog>
#include <string>
#include <vector>

#include "relationship/carry_over.h"

class QCheckBox;
class QLabel;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace siops {

class CarryOverWindow : public QDialog {
    Q_OBJECT
public:
    explicit CarryOverWindow(const CarryOverPlan& plan, QWidget* parent = nullptr);

    // The keys (FICHA or CATEC) of the "diferente" rows whose box is checked.
    std::vector<std::string> chosenDifferent() const;
    // The group's item of an outcome (its children are the group's rows).
    QTreeWidgetItem* groupItem(CarryOutcome outcome) const;

    QLabel* titleLabel = nullptr;
    QTreeWidget* proposalsView = nullptr;
    QCheckBox* allDifferentCheckBox = nullptr;
    QPushButton* applyButton = nullptr;
    QPushButton* cancelButton = nullptr;

private:
    void markAllDifferent(bool on);

    std::vector<QTreeWidgetItem*> groups_;  // in kCarryOutcomes order
    bool syncing_ = false;
};

}  // namespace siops
