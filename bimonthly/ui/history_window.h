#pragma once
// The history window: the kept runs of one bimester and entity (the generation window's), newest
// first, with when each ended, who ran it, its version and its revenue, expense and sub-function
// totals; a damaged entry is listed with its reason and cannot be chosen. "Comparar" shows what
// changed from the older to the newer of two chosen runs, or from one chosen run to the files its
// output folder holds now, grouped by kind and year: each line added, removed or changed with the
// columns that moved (before, after, difference), then the totals that moved. "Salvar CSV",
// "Salvar PDF" and "Salvar Planilha" write the comparison shown (the PDF and the spreadsheet through
// the report's writers); "Restaurar Arquivos…" puts the chosen run's collector files into a folder,
// asking before it replaces a file. Every rule is the history's (bimonthly/history); the window
// shows and asks.

#include <QWidget>
#include <optional>
#include <string>
#include <vector>

#include "bimonthly/history/history_diff.h"
#include "bimonthly/history/run_history.h"
#include "bimonthly/report.h"

class QKeyEvent;
class QLabel;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace siops {

class ActionGuard;
class DialogService;

class HistoryWindow : public QWidget {
    Q_OBJECT
public:
    // root: the history folder; set: the runs listed; subtitle: the line under the title (and under
    // the saved report's page header).
    HistoryWindow(std::string root, history::RunSet set, std::string subtitle, DialogService& dialogs,
                  ActionGuard& guard, QWidget* parent = nullptr);

    const std::vector<history::Entry>& entries() const { return entries_; }
    const std::optional<history::Comparison>& comparison() const { return comparison_; }
    // The list's item of an entry (for tests), or nullptr.
    QTreeWidgetItem* runItem(const std::string& id) const;
    const history::RunSet& runSet() const { return set_; }

    QLabel* summaryLabel = nullptr;  // what is compared, and the count of the lines that moved
    QTreeWidget* runsList = nullptr;
    QTreeWidget* differencesTree = nullptr;
    QPushButton* compareButton = nullptr;
    QPushButton* restoreButton = nullptr;
    QPushButton* saveCsvButton = nullptr;
    QPushButton* savePdfButton = nullptr;
    QPushButton* saveSpreadsheetButton = nullptr;
    QPushButton* closeButton = nullptr;

public slots:
    void refresh();  // the history read again (a run has ended), the choice kept where it can be
    void compare();
    void restoreFiles();
    void saveCsv();
    void savePdf();
    void saveSpreadsheet();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    std::vector<const history::Manifest*> chosen() const;
    void choiceChanged();
    void showComparison();
    BimonthlyReport differencesReport() const;  // the comparison shown, for its PDF and spreadsheet

    std::string root_;
    history::RunSet set_;
    std::string subtitle_;
    DialogService& dialogs_;
    ActionGuard& guard_;
    std::vector<history::Entry> entries_;
    std::optional<history::Comparison> comparison_;
};

}  // namespace siops
