#pragma once
// The report preview and IMPRIME_RELATORIO: the report of the three staging datasets shown page after
// page at 100 %, from which the user prints it, saves it as a PDF (PDF/A, the maker as author) or as a
// spreadsheet (opened afterwards with the desktop's default program).

#include <QDialog>
#include <QPrinter>

#include "bimonthly/report.h"

class QAction;
class QPrintPreviewWidget;
class QToolBar;

namespace siops {

class ActionGuard;
class DialogService;

class TfrmPreviewRelatorio : public QDialog {
    Q_OBJECT
public:
    TfrmPreviewRelatorio(BimonthlyReport report, DialogService& dialogs, ActionGuard& guard,
                         QWidget* parent = nullptr);

    void print();
    void savePdf();
    void saveSpreadsheet();
    const BimonthlyReport& report() const { return report_; }

    QPrintPreviewWidget* preview = nullptr;
    QToolBar* toolbar = nullptr;
    QAction *actPrint = nullptr, *actPdf = nullptr, *actXlsx = nullptr, *actClose = nullptr;

private:
    BimonthlyReport report_;
    DialogService& dialogs_;
    ActionGuard& guard_;
    QPrinter printer_;
    QString lastFolder_;
};

// Shows the report's preview modally through the dialog service.
void IMPRIME_RELATORIO(const BimonthlyReport& report, DialogService& dialogs, ActionGuard& guard,
                       QWidget* parent);

}  // namespace siops
