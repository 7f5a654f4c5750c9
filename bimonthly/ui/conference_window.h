#pragma once
// The conferência window: what the collector files of a run leave out, as the core's CONFERIR
// found it. At the top the totals "na base / nos arquivos / diferença" of each kind and
// year, then the findings in a tree grouped by kind and reason with the accounts behind each (the
// amounts right-aligned), then the expense file against the sub-function file. "Copiar" puts the
// text form on the clipboard; "Salvar CSV", "Salvar PDF" and "Salvar Planilha" write it to a file
// (the PDF and the spreadsheet through the report's writers). Double-clicking an account asks for
// the relationship editor on that account (accountActivated); the window that opened this one
// decides what opens. "Conferir novamente" asks that window for a fresh conferência of the same
// inputs (recheckRequested), which takes this window's place; after the editor closes it is the
// default button, so that Enter shows what the changes did.

#include <QWidget>

#include "bimonthly/conference.h"

class QKeyEvent;
class QLabel;
class QPushButton;
class QTableWidget;
class QTreeWidget;
class QTreeWidgetItem;

namespace siops {

class ActionGuard;
class DialogService;

class ConferenceWindow : public QWidget {
    Q_OBJECT
public:
    ConferenceWindow(Conference conference, std::string subtitle, DialogService& dialogs, ActionGuard& guard,
                     QWidget* parent = nullptr);

    const Conference& conference() const { return conference_; }
    // The tree item of an account (for tests): the first whose key is `key` under a finding of kind.
    QTreeWidgetItem* accountItem(ConferenceKind kind, bool following, const std::string& key) const;

    QLabel* summaryLabel = nullptr;
    QTreeWidget* totalsTree = nullptr;
    QTreeWidget* findingsTree = nullptr;
    QTableWidget* crossFileTable = nullptr;
    QPushButton* copyButton = nullptr;
    QPushButton* saveCsvButton = nullptr;
    QPushButton* savePdfButton = nullptr;
    QPushButton* saveSpreadsheetButton = nullptr;
    QPushButton* recheckButton = nullptr;
    QPushButton* closeButton = nullptr;

    // While a fresh conferência is made for this window: the summary says so, under a busy pointer,
    // and "Conferir novamente" waits.
    void setBusy(bool busy);

signals:
    // An account double-clicked: revenue or expense (the sub-function kind lists categories), the
    // year tab, and the account's key (revenue: FICHA, one account of one entity; expense: CATEC).
    void accountActivated(bool revenue, bool following, const QString& key);
    void recheckRequested();

public slots:
    void copyToClipboard();
    void saveCsv();
    void savePdf();
    void saveSpreadsheet();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fillTotals();
    void fillFindings();
    void fillCrossFile();
    void itemActivated(QTreeWidgetItem* item);
    void makeDefault(QPushButton* button);

    Conference conference_;
    std::string subtitle_;
    DialogService& dialogs_;
    ActionGuard& guard_;
};

}  // namespace siops
