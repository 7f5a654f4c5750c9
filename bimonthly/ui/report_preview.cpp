/*
 * Builds the report's preview dialog. The constructor writes the report to a PDF in a temporary
 * folder owned by the window, loads it into document_ and shows it in a ReportPdfView. It then
 * wires two toolbars to printing, saving, e-mail, search, zoom and page moves. Print and the two
 * save actions work from report_ itself, drawing or writing it anew, while e-mail sends a copy of
 * the shown PDF. The view holds the search state; the window only decides when to search again and
 * turns the view's match index into the label's text. IMPRIME_RELATORIO builds the window on its
 * stack and runs it modally.
 */
#include "bimonthly/ui/report_preview.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPdfPageNavigator>
#include <QPrintDialog>
#include <QProcess>
#include <QScreen>
#include <QShortcut>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "bimonthly/report_files/report_output.h"
#include "bimonthly/report_files/report_painter.h"
#include "bimonthly/ui/messages.h"
#include "bimonthly/ui/report_pdf_view.h"
#include "shell/action_guard.h"
#include "shell/errors.h"
#include "shell/stop_signals.h"
#include "shell/ui/dialog_service.h"
#include "shell/ui/messages.h"
#include "shell/ui/pictures.h"
#include "shell/ui/screen_fit.h"

namespace siops {
namespace {

// Turns a UTF-8 C string, as the text constants are, into a QString.
QString u(const char* text) { return QString::fromUtf8(text); }

// Zoom moves by a factor of 1.25 within 0.25 to 4.0. From 1.0, six steps out reach 0.262144, and
// the seventh, 0.2097, is clamped to 0.25. Six steps in reach 3.8147, and the seventh, 4.768, is
// clamped to 4.0.
constexpr qreal kZoomStep = 1.25;
constexpr qreal kZoomMin = 0.25;
constexpr qreal kZoomMax = 4.0;

}  // namespace

// The constructor can throw when the temporary folder was not made or when the PDF written into it
// does not load; writeReportPdf runs before any widget is built.
ReportPreviewWindow::ReportPreviewWindow(BimonthlyReport report, DialogService& dialogs, ActionGuard& guard,
                                         QWidget* parent, const QString& startFolder)
    : QDialog(parent,
              Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowMaximizeButtonHint),
      report_(std::move(report)),
      dialogs_(dialogs),
      guard_(guard),
      printer_(QPrinter::HighResolution),
      folder_(QDir::temp().filePath(QStringLiteral("siops-relatorio-XXXXXX"))) {
    setObjectName(QStringLiteral("reportPreviewWindow"));
    setWindowTitle(u(uitext::kPreviewTitle));
    printer_.setPageLayout(reportPageLayout());
    printer_.setDocName(QString::fromStdString(report_.title));
    printer_.setCreator(u(msg::kReportApplication));
    lastFolder_ = !startFolder.trimmed().isEmpty() && QDir(startFolder).exists()
                      ? QDir(startFolder).absolutePath()
                      : QDir::homePath();

    // The preview shows the PDF that "Salvar PDF" would write.
    pdfPath_ = folder_.filePath(u(uitext::kPdfDefaultName));
    // pdfPath_ is set before this check so that the error text can name the file that could not be
    // written.
    if (!folder_.isValid())
        throw otherError(std::string(msg::kReportCannotWrite) + pdfPath_.toStdString() + ": " +
                         msg::temporaryFolderNotMade(QDir::tempPath().toStdString()));
    writeReportPdf(report_, pdfPath_.toStdString());
    // The load's error code is appended to the message as its integer value.
    if (const QPdfDocument::Error e = document_.load(pdfPath_); e != QPdfDocument::Error::None)
        throw otherError(std::string(uitext::kPreviewCannotShow) + pdfPath_.toStdString() + " (" +
                         std::to_string(static_cast<int>(e)) + ")");

    pageView = new ReportPdfView(this);
    pageView->setObjectName(QStringLiteral("pageView"));
    pageView->setPageMode(QPdfView::PageMode::MultiPage);  // pages one under the other
    // Custom mode keeps the factor the window sets, starting at 1.0 and changed only through
    // zoomTo, instead of fitting the pages to the view.
    pageView->setZoomMode(QPdfView::ZoomMode::Custom);
    pageView->setZoomFactor(1.0);
    pageView->setDocument(&document_);

    actionBar = new QToolBar(this);
    actionBar->setIconSize(QSize(24, 24));
    actionBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // Each of these buttons runs its work through guard_.run. The zoom buttons and the page keys
    // below call their work directly.
    printAction = actionBar->addAction(pictureIcon(QStringLiteral("print")), u(uitext::kPreviewPrint), this,
                                       [this] { guard_.run([this] { print(); }); });
    savePdfAction = actionBar->addAction(pictureIcon(QStringLiteral("pdf")), u(uitext::kPreviewPdf), this,
                                         [this] { guard_.run([this] { savePdf(); }); });
    saveSpreadsheetAction =
        actionBar->addAction(pictureIcon(QStringLiteral("spreadsheet")), u(uitext::kPreviewXlsx), this,
                             [this] { guard_.run([this] { saveSpreadsheet(); }); });
    emailAction = actionBar->addAction(pictureIcon(QStringLiteral("mail")), u(uitext::kPreviewEmail), this,
                                       [this] { guard_.run([this] { sendByEmail(); }); });

    // The expanding spacer pushes the close button to the right end of the bar.
    auto* spacer = new QWidget(actionBar);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    actionBar->addWidget(spacer);
    closeAction = actionBar->addAction(pictureIcon(QStringLiteral("exit")), u(uitext::kPreviewClose), this,
                                       &QDialog::accept);

    // The search bar, with the zoom shown at its right.
    searchBar = new QToolBar(this);
    searchBar->setObjectName(QStringLiteral("searchBar"));
    searchBar->setIconSize(QSize(16, 16));
    searchBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    searchField = new QLineEdit(searchBar);
    searchField->setObjectName(QStringLiteral("searchField"));
    searchField->setPlaceholderText(u(uitext::kPreviewSearchHint));
    searchField->setClearButtonEnabled(true);
    searchField->setMinimumWidth(200);
    searchField->setMaximumWidth(260);
    searchField->addAction(pictureIcon(QStringLiteral("search")), QLineEdit::LeadingPosition);
    searchBar->addWidget(searchField);
    findPreviousAction =
        searchBar->addAction(style()->standardIcon(QStyle::SP_ArrowUp), u(uitext::kPreviewFindPrevious), this,
                             [this] { guard_.run([this] { findPrevious(); }); });
    findNextAction =
        searchBar->addAction(style()->standardIcon(QStyle::SP_ArrowDown), u(uitext::kPreviewFindNext), this,
                             [this] { guard_.run([this] { findNext(); }); });
    // Standard key sequences let the platform choose the keys for the next and previous match.
    findPreviousAction->setShortcut(QKeySequence::FindPrevious);
    findNextAction->setShortcut(QKeySequence::FindNext);
    matchesLabel = new QLabel(searchBar);
    matchesLabel->setObjectName(QStringLiteral("matchesLabel"));
    matchesLabel->setContentsMargins(6, 0, 6, 0);
    searchBar->addWidget(matchesLabel);
    auto* gap = new QWidget(searchBar);
    gap->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // The expanding gap pushes the zoom part to the right end of the search bar.
    searchBar->addWidget(gap);
    // The zoom's buttons beside the zoom shown, on the second bar: the first keeps room for its
    // buttons on a narrow screen.
    zoomOutAction = searchBar->addAction(pictureIcon(QStringLiteral("zoom-out")), u(uitext::kPreviewZoomOut),
                                         this, [this] { zoomTo(pageView->zoomFactor() / kZoomStep); });
    zoom100Action = searchBar->addAction(u(uitext::kPreviewZoom100), this, [this] { zoomTo(1.0); });
    zoomInAction = searchBar->addAction(pictureIcon(QStringLiteral("zoom-in")), u(uitext::kPreviewZoomIn),
                                        this, [this] { zoomTo(pageView->zoomFactor() * kZoomStep); });
    zoomOutAction->setShortcut(QKeySequence::ZoomOut);
    zoomInAction->setShortcut(QKeySequence::ZoomIn);
    zoomLabel = new QLabel(searchBar);
    zoomLabel->setObjectName(QStringLiteral("zoomLabel"));
    zoomLabel->setContentsMargins(6, 0, 10, 0);
    searchBar->addWidget(zoomLabel);
    // Refreshes the percentage and turns off the button that would go past a limit. The 1e-6
    // margin lets a factor that falls a rounding error short of 0.25 or 4.0 count as the limit;
    // 0.25 shows as 25 and disables zoom-out.
    const auto showZoom = [this](qreal factor) {
        zoomLabel->setText(u(uitext::kPreviewZoomShown).arg(qRound(factor * 100)));
        zoomOutAction->setEnabled(factor > kZoomMin + 1e-6);
        zoomInAction->setEnabled(factor < kZoomMax - 1e-6);
    };
    // Connected to the view's own signal, so the label follows every change of zoom, including
    // changes not made by these buttons. It is called once now for the starting 1.0.
    connect(pageView, &QPdfView::zoomFactorChanged, this, showZoom);
    showZoom(pageView->zoomFactor());
    // Enter in the field goes the same way as the next button.
    connect(searchField, &QLineEdit::returnPressed, this, [this] { guard_.run([this] { findNext(); }); });
    // A changed text is searched on the next step; until then the old matches are not shown.
    connect(searchField, &QLineEdit::textEdited, this, [this] {
        // textEdited fires only when the user types, not for clear() or setText(). Searching an
        // empty text drops the matches, so searchIfChanged's text test fails and the next step
        // searches anew.
        pageView->search(QString());
        matchesLabel->clear();
    });
    // The action is added to the dialog itself, so the Find key sequence reaches the field from
    // anywhere in the window and selects its text.
    auto* focusSearch = new QAction(this);
    focusSearch->setShortcut(QKeySequence::Find);
    connect(focusSearch, &QAction::triggered, this, [this] {
        searchField->setFocus();
        searchField->selectAll();
    });
    addAction(focusSearch);
    // The label follows each change of the view's current match through this connection.
    connect(pageView, &ReportPdfView::currentMatchChanged, this, &ReportPreviewWindow::showMatch);

    // The page in view, beside the zoom, and the keys that move through the pages.
    pageLabel = new QLabel(searchBar);
    pageLabel->setObjectName(QStringLiteral("pageLabel"));
    pageLabel->setContentsMargins(6, 0, 6, 0);
    // The search bar's last action is the zoom label's, so the page label goes just before the
    // zoom percentage.
    searchBar->insertWidget(searchBar->actions().constLast(), pageLabel);
    connect(pageView->pageNavigator(), &QPdfPageNavigator::currentPageChanged, this,
            [this](int) { showPage(); });
    showPage();
    // Page keys are shortcuts of the view with the WidgetWithChildrenShortcut context. They act
    // only while focus is in the view, so Home, End and the page keys keep their usual meaning in
    // the search field.
    const auto pageKey = [this](const QKeySequence& key, auto&& move) {
        auto* shortcut = new QShortcut(key, pageView);
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        connect(shortcut, &QShortcut::activated, this, move);
    };
    for (const QKeySequence& key : {QKeySequence(Qt::Key_Home), QKeySequence(Qt::CTRL | Qt::Key_Home)})
        pageKey(key, [this] { goToPage(0); });
    for (const QKeySequence& key : {QKeySequence(Qt::Key_End), QKeySequence(Qt::CTRL | Qt::Key_End)})
        pageKey(key, [this] { goToPage(document_.pageCount() - 1); });
    // goToPage clamps a move past either end: Page Down on the last of 3 pages asks for page 3 and
    // stays at 2.
    pageKey(QKeySequence(Qt::Key_PageDown), [this] { goToPage(currentPage() + 1); });
    pageKey(QKeySequence(Qt::Key_PageUp), [this] { goToPage(currentPage() - 1); });

    // Every button of the bars by Tab, and by its keys: Alt and a letter, and the usual ones.
    const auto keys = [](QAction* action, std::initializer_list<QKeySequence> sequences) {
        action->setShortcuts(QList<QKeySequence>(sequences));
        // The tooltip names only the first sequence given. For print, that is the native form of
        // Ctrl+P in brackets; the Alt and letter key is not named there.
        action->setToolTip(action->text() + QStringLiteral(" (") +
                           action->shortcut().toString(QKeySequence::NativeText) + QStringLiteral(")"));
    };
    keys(printAction, {QKeySequence(Qt::CTRL | Qt::Key_P), QKeySequence(Qt::ALT | Qt::Key_I)});
    keys(savePdfAction, {QKeySequence(Qt::CTRL | Qt::Key_S), QKeySequence(Qt::ALT | Qt::Key_D)});
    keys(saveSpreadsheetAction,
         {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S), QKeySequence(Qt::ALT | Qt::Key_L)});
    keys(emailAction, {QKeySequence(Qt::ALT | Qt::Key_E)});
    keys(closeAction, {QKeySequence(Qt::ALT | Qt::Key_F)});
    // Only QToolButtons get Tab focus; the search field and the labels added as widgets keep their
    // own policy.
    for (QToolBar* bar : {actionBar, searchBar})
        for (QAction* action : bar->actions())
            if (QWidget* button = bar->widgetForAction(action); button && qobject_cast<QToolButton*>(button))
                button->setFocusPolicy(Qt::TabFocus);

    // Zero margins and spacing keep the bars and the view edge to edge, and stretch 1 gives the
    // view all the height left.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(actionBar);
    layout->addWidget(searchBar);
    layout->addWidget(pageView, 1);

    // The size comes from the parent's screen, else the primary screen, else an assumed 1024x768.
    // On an available 1920x1040 area, the window gets min(1728, 1100) = 1100 by 936.
    const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
    const QRect available = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    resize(std::min(available.width() * 9 / 10, 1100), available.height() * 9 / 10);
    keepOnScreen(this);  // on the screen it is shown on, which may not be the one above
}

int ReportPreviewWindow::currentPage() const { return pageView->pageNavigator()->currentPage(); }

// Clamps to the document's pages and does nothing when it has none (last is -1). The jump keeps
// the current zoom factor and gives no position within the page.
void ReportPreviewWindow::goToPage(int page) {
    const int last = document_.pageCount() - 1;
    if (last < 0) return;
    pageView->pageNavigator()->jump(std::clamp(page, 0, last), QPointF(), pageView->zoomFactor());
    showPage();
}

void ReportPreviewWindow::showPage() {
    // Page numbers are shown from 1: currentPage 0 of a 4-page document shows 1 and 4.
    pageLabel->setText(u(uitext::kPreviewPageOf).arg(currentPage() + 1).arg(document_.pageCount()));
}

// Members are destroyed before the QDialog base deletes its child widgets. Without this line, the
// view would still hold document_ after it was gone.
ReportPreviewWindow::~ReportPreviewWindow() {
    // The view's renderer lets go of the document before the document and its file go.
    pageView->setDocument(nullptr);
}

// Prints by drawing the report with paintReport on the printer rather than sending the previewed
// PDF. A cancelled dialog prints nothing, and the painter ends the job when it leaves scope.
void ReportPreviewWindow::print() {
    QPrintDialog dialog(&printer_, this);
    if (dialogs_.execDialog(dialog) != QDialog::Accepted) return;
    QPainter painter(&printer_);
    paintReport(report_, painter, printer_);
}

// Returns an empty string when the service gives no file. The suffix is added only when the name
// has none: "relatorio" becomes "relatorio.pdf", while "relatorio.txt" stays as typed. The chosen
// file's folder becomes the start of the next choice.
QString ReportPreviewWindow::chooseFile(const char* title, const char* filter, const char* defaultName,
                                        const QString& suffix) {
    const auto file =
        dialogs_.chooseSaveFile(title, filter, QDir(lastFolder_).filePath(u(defaultName)).toStdString());
    if (!file) return {};
    QString path = QString::fromStdString(*file);
    if (QFileInfo(path).suffix().isEmpty()) path += suffix;
    lastFolder_ = QFileInfo(path).absolutePath();
    return path;
}

void ReportPreviewWindow::confirmWritten(const QString& path) {
    const QString text = u(uitext::kReportSaved) + QDir::toNativeSeparators(path);
    // The folder is opened only when the service reports that the extra button was chosen.
    if (dialogs_.showMessageWithButton(
            {true, uitext::kAttention, text.toStdString(), MessageIcon::Information, false},
            uitext::kOpenFolder))
        dialogs_.openWithDesktop(QFileInfo(path).absolutePath().toStdString());
}

void ReportPreviewWindow::savePdf() {
    const QString path = chooseFile(uitext::kSavePdfTitle, uitext::kPdfFilter, uitext::kPdfDefaultName,
                                    QStringLiteral(".pdf"));
    if (path.isEmpty()) return;
    // Writes the PDF anew from report_ rather than copying the previewed file; if the writer
    // throws, confirmWritten is never reached.
    writeReportPdf(report_, path.toStdString());
    confirmWritten(path);
}

void ReportPreviewWindow::saveSpreadsheet() {
    const QString path = chooseFile(uitext::kSaveXlsxTitle, uitext::kXlsxFilter, uitext::kXlsxDefaultName,
                                    QStringLiteral(".xlsx"));
    if (path.isEmpty()) return;
    writeReportXlsx(report_, path.toStdString());
    confirmWritten(path);
    // The spreadsheet is opened only after confirmWritten returns.
    dialogs_.openWithDesktop(path.toStdString());  // a failure to open it is told by the service
}

void ReportPreviewWindow::reject() {
    // clear() does not emit textEdited, so this branch clears the view's search and the match
    // label itself. Returning keeps the dialog open.
    if (searchField->hasFocus() && !searchField->text().isEmpty()) {
        searchField->clear();
        pageView->search(QString());
        matchesLabel->clear();
        return;
    }
    QDialog::reject();
}

void ReportPreviewWindow::sendByEmail() {
    // The mail client may read the attachment after the preview is closed, so it gets a copy in a
    // folder of its own that stays; the copy goes again when no mail client could be opened.
    QTemporaryDir folder(QDir::temp().filePath(QStringLiteral("siops-email-XXXXXX")));
    // A copy of the shown PDF is needed, because the preview's own file is removed with the
    // window.
    const QString attachment = folder.filePath(u(uitext::kPdfDefaultName));
    QFile source(pdfPath_);
    if (!folder.isValid() || !source.copy(attachment))
        throw otherError(std::string(msg::kReportCannotWrite) + attachment.toStdString() + ": " +
                         (folder.isValid() ? std::string(msg::kAttachmentNotCopied)
                                           : msg::temporaryFolderNotMade(QDir::tempPath().toStdString())));
    // Without this, the copy would be removed when folder leaves scope at the end of this method,
    // while xdg-email may still need it.
    folder.setAutoRemove(false);

    // The process is parented to the application, not to the window, so it outlives a closed
    // preview. Its handlers therefore capture the dialog service and the folder's path instead of
    // this.
    auto* process = new QProcess(QCoreApplication::instance());
    // The modifier runs in the child before xdg-email is executed.
    process->setChildProcessModifier([] { stopsignals::unblockInChild(); });
    DialogService* dialogs = &dialogs_;
    const QString dir = folder.path();
    // Each failure removes the kept folder, releases the process and shows a warning. A clean exit
    // releases only the process and leaves the folder for the mail client.
    const auto fail = [process, dialogs, dir](const QString& text) {
        QDir(dir).removeRecursively();
        process->deleteLater();
        dialogs->showMessage({true, uitext::kPreviewEmail, text.toStdString(), MessageIcon::Warning, false});
    };
    // Only FailedToStart is handled here. A process that never started emits no finished, so fail
    // runs once; a crash arrives through finished below.
    connect(process, &QProcess::errorOccurred, process, [process, fail](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart) fail(u(uitext::kEmailToolMissing));
    });
    connect(process, &QProcess::finished, process, [process, fail](int code, QProcess::ExitStatus status) {
        // A crash has no usable exit code, so -1 is shown in its place.
        if (status == QProcess::NormalExit && code == 0)
            process->deleteLater();
        else if (status == QProcess::NormalExit && code == 3)  // xdg-email: no tool to open the message
            fail(u(uitext::kEmailNoClient));
        else
            fail(u(uitext::kEmailFailed).arg(status == QProcess::NormalExit ? code : -1));
    });
    process->start(QStringLiteral("xdg-email"),
                   {QStringLiteral("--subject"), QString::fromStdString(report_.title),
                    QStringLiteral("--attach"), attachment});
}

// Searches again when the field's text differs from the view's or the last search found nothing.
// Otherwise the matches are kept, so after 3 matches of the same text, Enter steps to the next one
// instead of starting over.
void ReportPreviewWindow::searchIfChanged() {
    if (pageView->searchText() != searchField->text() || pageView->matches().empty())
        pageView->search(searchField->text());
}

void ReportPreviewWindow::findNext() {
    searchIfChanged();
    // A failed step means there is no match, so the label is set here; after a successful step,
    // the label is left to the currentMatchChanged connection.
    if (!pageView->findNext()) showMatch(-1);
}

void ReportPreviewWindow::findPrevious() {
    searchIfChanged();
    if (!pageView->findPrevious()) showMatch(-1);
}

// Picks the label from the view's state. No search text clears it, and no match shows the no-match
// text. Index -1 shows the count alone; otherwise the position is shown from 1, so index 0 of 5
// matches gives 1 and 5.
void ReportPreviewWindow::showMatch(int index) {
    const int count = static_cast<int>(pageView->matches().size());
    if (pageView->searchText().isEmpty())
        matchesLabel->clear();
    else if (count == 0)
        matchesLabel->setText(u(uitext::kPreviewNoMatch));
    else if (index < 0)
        matchesLabel->setText(u(uitext::kPreviewMatchCount).arg(count));
    else
        matchesLabel->setText(u(uitext::kPreviewMatchOf).arg(index + 1).arg(count));
}

void ReportPreviewWindow::zoomTo(qreal factor) {
    // Every zoom request is clamped, so a step past a limit lands exactly on 0.25 or 4.0.
    pageView->setZoomFactor(std::clamp(factor, kZoomMin, kZoomMax));
}

void IMPRIME_RELATORIO(const BimonthlyReport& report, DialogService& dialogs, ActionGuard& guard,
                       QWidget* parent, const QString& startFolder, const std::function<void()>& ready) {
    // Building the preview writes and loads the PDF, so ready runs only after that has succeeded.
    // The window and its temporary folder go when this function returns.
    ReportPreviewWindow preview(report, dialogs, guard, parent, startFolder);
    if (ready) ready();
    dialogs.execDialog(preview);
}

}  // namespace siops
