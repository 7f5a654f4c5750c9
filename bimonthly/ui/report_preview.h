#pragma once
// The report preview and IMPRIME_RELATORIO: the report of the three staging datasets written to a PDF
// of the preview's own (removed with it) and shown page under page at 100 %, with text search (every
// match highlighted, next and previous), from which the user prints it (drawn for the printer as
// before, not from the PDF), saves it as a PDF (PDF/A, the maker as author) or as a spreadsheet
// (opened afterwards with the desktop's default program), or sends the PDF by e-mail through the
// desktop's mail client (xdg-email).

#include <QDialog>
#include <QPdfDocument>
#include <QPrinter>
#include <QTemporaryDir>
#include <functional>

#include "bimonthly/report.h"

class QAction;
class QLabel;
class QLineEdit;
class QToolBar;

namespace siops {

class ActionGuard;
class DialogService;
class ReportPdfView;

class ReportPreviewWindow : public QDialog {
    Q_OBJECT
public:
    // startFolder: where "Salvar PDF" and "Salvar Planilha" start (the run's output folder); the
    // home folder when it is empty or does not exist.
    ReportPreviewWindow(BimonthlyReport report, DialogService& dialogs, ActionGuard& guard,
                        QWidget* parent = nullptr, const QString& startFolder = {});
    ~ReportPreviewWindow() override;

    void print();
    void savePdf();
    void saveSpreadsheet();
    // Hands a copy of the PDF to `xdg-email --attach`; the answer comes when xdg-email ends: nothing
    // when it opened the mail client, else a message through the dialog service.
    void sendByEmail();
    // Searches searchField's text (anew when it changed) and moves to the next or previous match.
    void findNext();
    void findPrevious();
    void zoomTo(qreal factor);
    // The page in view (from 0), and a move to a page (kept within the document).
    int currentPage() const;
    void goToPage(int page);

    const BimonthlyReport& report() const { return report_; }
    const QString& pdfPath() const { return pdfPath_; }

    ReportPdfView* pageView = nullptr;
    QToolBar *actionBar = nullptr, *searchBar = nullptr;
    QLineEdit* searchField = nullptr;
    QLabel *matchesLabel = nullptr, *zoomLabel = nullptr, *pageLabel = nullptr;
    QAction *printAction = nullptr, *savePdfAction = nullptr, *saveSpreadsheetAction = nullptr,
            *emailAction = nullptr, *closeAction = nullptr;
    QAction *zoomOutAction = nullptr, *zoom100Action = nullptr, *zoomInAction = nullptr;
    QAction *findPreviousAction = nullptr, *findNextAction = nullptr;

    // Esc: in the search box with a text, clears the search (the preview stays); else closes.
    void reject() override;

private:
    void showPage();
    void searchIfChanged();
    // Asks for the file name (in the last folder used) with the extension added when none was typed.
    QString chooseFile(const char* title, const char* filter, const char* defaultName, const QString& suffix);
    // Says that the file was written, with a button that opens its folder.
    void confirmWritten(const QString& path);
    void showMatch(int index);

    BimonthlyReport report_;
    DialogService& dialogs_;
    ActionGuard& guard_;
    QPrinter printer_;
    QString lastFolder_;
    QTemporaryDir folder_;  // holds the shown PDF; declared before the document, which reads it
    QString pdfPath_;
    QPdfDocument document_;
};

// Shows the report's preview modally through the dialog service; ready, when given, is called once
// its pages are drawn, just before it is shown.
void IMPRIME_RELATORIO(const BimonthlyReport& report, DialogService& dialogs, ActionGuard& guard,
                       QWidget* parent, const QString& startFolder = {},
                       const std::function<void()>& ready = {});

}  // namespace siops
