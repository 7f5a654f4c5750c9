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
#include <QPrintDialog>
#include <QProcess>
#include <QScreen>
#include <QStyle>
#include <QToolBar>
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

namespace siops {
namespace {

QString u(const char* text) { return QString::fromUtf8(text); }

constexpr qreal kZoomStep = 1.25;
constexpr qreal kZoomMin = 0.25;
constexpr qreal kZoomMax = 4.0;

}  // namespace

TfrmPreviewRelatorio::TfrmPreviewRelatorio(BimonthlyReport report, DialogService& dialogs, ActionGuard& guard,
                                           QWidget* parent, const QString& startFolder)
    : QDialog(parent,
              Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowMaximizeButtonHint),
      report_(std::move(report)),
      dialogs_(dialogs),
      guard_(guard),
      printer_(QPrinter::HighResolution),
      folder_(QDir::temp().filePath(QStringLiteral("siops-relatorio-XXXXXX"))) {
    setObjectName(QStringLiteral("frmPreviewRelatorio"));
    setWindowTitle(u(uitext::kPreviewTitle));
    printer_.setPageLayout(reportPageLayout());
    printer_.setDocName(QString::fromStdString(report_.title));
    printer_.setCreator(u(msg::kReportApplication));
    lastFolder_ = !startFolder.trimmed().isEmpty() && QDir(startFolder).exists()
                      ? QDir(startFolder).absolutePath()
                      : QDir::homePath();

    // The preview shows the PDF that "Salvar PDF" would write.
    pdfPath_ = folder_.filePath(u(uitext::kPdfDefaultName));
    if (!folder_.isValid())
        throw otherError(std::string(msg::kReportCannotWrite) + pdfPath_.toStdString() + ": " +
                         folder_.errorString().toStdString());
    writeReportPdf(report_, pdfPath_.toStdString());
    if (const QPdfDocument::Error e = document_.load(pdfPath_); e != QPdfDocument::Error::None)
        throw otherError(std::string(uitext::kPreviewCannotShow) + pdfPath_.toStdString() + " (" +
                         std::to_string(static_cast<int>(e)) + ")");

    preview = new ReportPdfView(this);
    preview->setObjectName(QStringLiteral("preview"));
    preview->setPageMode(QPdfView::PageMode::MultiPage);  // pages one under the other
    preview->setZoomMode(QPdfView::ZoomMode::Custom);
    preview->setZoomFactor(1.0);
    preview->setDocument(&document_);

    toolbar = new QToolBar(this);
    toolbar->setIconSize(QSize(24, 24));
    toolbar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    actPrint = toolbar->addAction(pictureIcon(QStringLiteral("print")), u(uitext::kPreviewPrint), this,
                                  [this] { guard_.run([this] { print(); }); });
    actPdf = toolbar->addAction(pictureIcon(QStringLiteral("pdf")), u(uitext::kPreviewPdf), this,
                                [this] { guard_.run([this] { savePdf(); }); });
    actXlsx = toolbar->addAction(pictureIcon(QStringLiteral("spreadsheet")), u(uitext::kPreviewXlsx), this,
                                 [this] { guard_.run([this] { saveSpreadsheet(); }); });
    actEmail = toolbar->addAction(pictureIcon(QStringLiteral("mail")), u(uitext::kPreviewEmail), this,
                                  [this] { guard_.run([this] { sendByEmail(); }); });
    toolbar->addSeparator();
    actZoomOut = toolbar->addAction(pictureIcon(QStringLiteral("zoom-out")), u(uitext::kPreviewZoomOut), this,
                                    [this] { zoomTo(preview->zoomFactor() / kZoomStep); });
    actZoom100 = toolbar->addAction(u(uitext::kPreviewZoom100), this, [this] { zoomTo(1.0); });
    actZoomIn = toolbar->addAction(pictureIcon(QStringLiteral("zoom-in")), u(uitext::kPreviewZoomIn), this,
                                   [this] { zoomTo(preview->zoomFactor() * kZoomStep); });
    actZoomOut->setShortcut(QKeySequence::ZoomOut);
    actZoomIn->setShortcut(QKeySequence::ZoomIn);

    auto* spacer = new QWidget(toolbar);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    toolbar->addWidget(spacer);
    actClose = toolbar->addAction(pictureIcon(QStringLiteral("exit")), u(uitext::kPreviewClose), this,
                                  &QDialog::accept);

    // The search bar, with the zoom shown at its right.
    searchBar = new QToolBar(this);
    searchBar->setObjectName(QStringLiteral("searchBar"));
    searchBar->setIconSize(QSize(16, 16));
    searchBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    edSearch = new QLineEdit(searchBar);
    edSearch->setObjectName(QStringLiteral("edSearch"));
    edSearch->setPlaceholderText(u(uitext::kPreviewSearchHint));
    edSearch->setClearButtonEnabled(true);
    edSearch->setMinimumWidth(200);
    edSearch->setMaximumWidth(260);
    edSearch->addAction(pictureIcon(QStringLiteral("search")), QLineEdit::LeadingPosition);
    searchBar->addWidget(edSearch);
    actFindPrevious =
        searchBar->addAction(style()->standardIcon(QStyle::SP_ArrowUp), u(uitext::kPreviewFindPrevious), this,
                             [this] { guard_.run([this] { findPrevious(); }); });
    actFindNext =
        searchBar->addAction(style()->standardIcon(QStyle::SP_ArrowDown), u(uitext::kPreviewFindNext), this,
                             [this] { guard_.run([this] { findNext(); }); });
    actFindPrevious->setShortcut(QKeySequence::FindPrevious);
    actFindNext->setShortcut(QKeySequence::FindNext);
    lblMatches = new QLabel(searchBar);
    lblMatches->setObjectName(QStringLiteral("lblMatches"));
    lblMatches->setContentsMargins(6, 0, 6, 0);
    searchBar->addWidget(lblMatches);
    auto* gap = new QWidget(searchBar);
    gap->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    searchBar->addWidget(gap);
    lblZoom = new QLabel(searchBar);
    lblZoom->setObjectName(QStringLiteral("lblZoom"));
    lblZoom->setContentsMargins(6, 0, 10, 0);
    searchBar->addWidget(lblZoom);
    const auto showZoom = [this](qreal factor) {
        lblZoom->setText(u(uitext::kPreviewZoomShown).arg(qRound(factor * 100)));
        actZoomOut->setEnabled(factor > kZoomMin + 1e-6);
        actZoomIn->setEnabled(factor < kZoomMax - 1e-6);
    };
    connect(preview, &QPdfView::zoomFactorChanged, this, showZoom);
    showZoom(preview->zoomFactor());
    connect(edSearch, &QLineEdit::returnPressed, this, [this] { guard_.run([this] { findNext(); }); });
    // A changed text is searched on the next step; until then the old matches are not shown.
    connect(edSearch, &QLineEdit::textEdited, this, [this] {
        preview->search(QString());
        lblMatches->clear();
    });
    auto* focusSearch = new QAction(this);
    focusSearch->setShortcut(QKeySequence::Find);
    connect(focusSearch, &QAction::triggered, this, [this] {
        edSearch->setFocus();
        edSearch->selectAll();
    });
    addAction(focusSearch);
    connect(preview, &ReportPdfView::currentMatchChanged, this, &TfrmPreviewRelatorio::showMatch);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(toolbar);
    layout->addWidget(searchBar);
    layout->addWidget(preview, 1);

    const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
    const QRect available = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    resize(std::min(available.width() * 9 / 10, 1100), available.height() * 9 / 10);
}

TfrmPreviewRelatorio::~TfrmPreviewRelatorio() {
    // The view's renderer lets go of the document before the document and its file go.
    preview->setDocument(nullptr);
}

void TfrmPreviewRelatorio::print() {
    QPrintDialog dialog(&printer_, this);
    if (dialogs_.execDialog(dialog) != QDialog::Accepted) return;
    QPainter painter(&printer_);
    paintReport(report_, painter, printer_);
}

QString TfrmPreviewRelatorio::chooseFile(const char* title, const char* filter, const char* defaultName,
                                         const QString& suffix) {
    const auto file =
        dialogs_.chooseSaveFile(title, filter, QDir(lastFolder_).filePath(u(defaultName)).toStdString());
    if (!file) return {};
    QString path = QString::fromStdString(*file);
    if (QFileInfo(path).suffix().isEmpty()) path += suffix;
    lastFolder_ = QFileInfo(path).absolutePath();
    return path;
}

void TfrmPreviewRelatorio::confirmWritten(const QString& path) {
    const QString text = u(uitext::kReportSaved) + QDir::toNativeSeparators(path);
    if (dialogs_.showMessageWithButton(
            {true, uitext::kAttention, text.toStdString(), MessageIcon::Information, false},
            uitext::kOpenFolder))
        dialogs_.openWithDesktop(QFileInfo(path).absolutePath().toStdString());
}

void TfrmPreviewRelatorio::savePdf() {
    const QString path = chooseFile(uitext::kSavePdfTitle, uitext::kPdfFilter, uitext::kPdfDefaultName,
                                    QStringLiteral(".pdf"));
    if (path.isEmpty()) return;
    writeReportPdf(report_, path.toStdString());
    confirmWritten(path);
}

void TfrmPreviewRelatorio::saveSpreadsheet() {
    const QString path = chooseFile(uitext::kSaveXlsxTitle, uitext::kXlsxFilter, uitext::kXlsxDefaultName,
                                    QStringLiteral(".xlsx"));
    if (path.isEmpty()) return;
    writeReportXlsx(report_, path.toStdString());
    confirmWritten(path);
    dialogs_.openWithDesktop(path.toStdString());  // a failure to open it is told by the service
}

void TfrmPreviewRelatorio::sendByEmail() {
    // The mail client may read the attachment after the preview is closed, so it gets a copy in a
    // folder of its own that stays; the copy goes again when no mail client could be opened.
    QTemporaryDir folder(QDir::temp().filePath(QStringLiteral("siops-email-XXXXXX")));
    const QString attachment = folder.filePath(u(uitext::kPdfDefaultName));
    QFile source(pdfPath_);
    if (!folder.isValid() || !source.copy(attachment))
        throw otherError(std::string(msg::kReportCannotWrite) + attachment.toStdString() + ": " +
                         (folder.isValid() ? source.errorString() : folder.errorString()).toStdString());
    folder.setAutoRemove(false);

    auto* process = new QProcess(QCoreApplication::instance());
    process->setChildProcessModifier([] { stopsignals::unblockInChild(); });
    DialogService* dialogs = &dialogs_;
    const QString dir = folder.path();
    const auto fail = [process, dialogs, dir](const QString& text) {
        QDir(dir).removeRecursively();
        process->deleteLater();
        dialogs->showMessage({true, uitext::kPreviewEmail, text.toStdString(), MessageIcon::Warning, false});
    };
    connect(process, &QProcess::errorOccurred, process, [process, fail](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart) fail(u(uitext::kEmailToolMissing));
    });
    connect(process, &QProcess::finished, process, [process, fail](int code, QProcess::ExitStatus status) {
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

void TfrmPreviewRelatorio::searchIfChanged() {
    if (preview->searchText() != edSearch->text() || preview->matches().empty())
        preview->search(edSearch->text());
}

void TfrmPreviewRelatorio::findNext() {
    searchIfChanged();
    if (!preview->findNext()) showMatch(-1);
}

void TfrmPreviewRelatorio::findPrevious() {
    searchIfChanged();
    if (!preview->findPrevious()) showMatch(-1);
}

void TfrmPreviewRelatorio::showMatch(int index) {
    const int count = static_cast<int>(preview->matches().size());
    if (preview->searchText().isEmpty())
        lblMatches->clear();
    else if (count == 0)
        lblMatches->setText(u(uitext::kPreviewNoMatch));
    else if (index < 0)
        lblMatches->setText(u(uitext::kPreviewMatchCount).arg(count));
    else
        lblMatches->setText(u(uitext::kPreviewMatchOf).arg(index + 1).arg(count));
}

void TfrmPreviewRelatorio::zoomTo(qreal factor) {
    preview->setZoomFactor(std::clamp(factor, kZoomMin, kZoomMax));
}

void IMPRIME_RELATORIO(const BimonthlyReport& report, DialogService& dialogs, ActionGuard& guard,
                       QWidget* parent, const QString& startFolder) {
    TfrmPreviewRelatorio preview(report, dialogs, guard, parent, startFolder);
    dialogs.execDialog(preview);
}

}  // namespace siops
