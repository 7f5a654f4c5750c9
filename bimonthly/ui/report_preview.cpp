#include "bimonthly/ui/report_preview.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewWidget>
#include <QScreen>
#include <QToolBar>
#include <QVBoxLayout>

#include "bimonthly/ui/messages.h"
#include "bimonthly/report_files/report_output.h"
#include "bimonthly/report_files/report_painter.h"
#include "shell/action_guard.h"
#include "shell/ui/dialog_service.h"
#include "shell/ui/pictures.h"

namespace siops {
namespace {

QString u(const char* text) { return QString::fromUtf8(text); }

}  // namespace

TfrmPreviewRelatorio::TfrmPreviewRelatorio(BimonthlyReport report, DialogService& dialogs, ActionGuard& guard,
                                           QWidget* parent)
    : QDialog(parent,
              Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowMaximizeButtonHint),
      report_(std::move(report)),
      dialogs_(dialogs),
      guard_(guard),
      printer_(QPrinter::HighResolution) {
    setObjectName(QStringLiteral("frmPreviewRelatorio"));
    setWindowTitle(u(uitext::kPreviewTitle));
    printer_.setPageLayout(reportPageLayout());
    printer_.setDocName(QString::fromStdString(report_.title));
    printer_.setCreator(u(msg::kReportApplication));
    lastFolder_ = QDir::homePath();

    preview = new QPrintPreviewWidget(&printer_, this);
    preview->setObjectName(QStringLiteral("preview"));
    preview->setViewMode(QPrintPreviewWidget::SinglePageView);  // pages one under the other
    preview->setZoomMode(QPrintPreviewWidget::CustomZoom);
    preview->setZoomFactor(1.0);
    connect(preview, &QPrintPreviewWidget::paintRequested, this, [this](QPrinter* printer) {
        QPainter painter(printer);
        paintReport(report_, painter, *printer);
    });

    toolbar = new QToolBar(this);
    toolbar->setIconSize(QSize(24, 24));
    toolbar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    actPrint = toolbar->addAction(pictureIcon(QStringLiteral("print")), u(uitext::kPreviewPrint), this,
                                  [this] { guard_.run([this] { print(); }); });
    actPdf = toolbar->addAction(pictureIcon(QStringLiteral("pdf")), u(uitext::kPreviewPdf), this,
                                [this] { guard_.run([this] { savePdf(); }); });
    actXlsx = toolbar->addAction(pictureIcon(QStringLiteral("spreadsheet")), u(uitext::kPreviewXlsx), this,
                                 [this] { guard_.run([this] { saveSpreadsheet(); }); });
    toolbar->addSeparator();
    toolbar->addAction(pictureIcon(QStringLiteral("zoom-out")), u(uitext::kPreviewZoomOut), preview,
                       [this] { preview->zoomOut(); });
    toolbar->addAction(u(uitext::kPreviewZoom100), preview, [this] {
        preview->setZoomMode(QPrintPreviewWidget::CustomZoom);
        preview->setZoomFactor(1.0);
    });
    toolbar->addAction(pictureIcon(QStringLiteral("zoom-in")), u(uitext::kPreviewZoomIn), preview,
                       [this] { preview->zoomIn(); });
    auto* spacer = new QWidget(toolbar);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    toolbar->addWidget(spacer);
    actClose = toolbar->addAction(pictureIcon(QStringLiteral("exit")), u(uitext::kPreviewClose), this,
                                  &QDialog::accept);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(toolbar);
    layout->addWidget(preview, 1);

    const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
    const QRect available = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    resize(std::min(available.width() * 9 / 10, 980), available.height() * 9 / 10);
}

void TfrmPreviewRelatorio::print() {
    QPrintDialog dialog(&printer_, this);
    if (dialogs_.execDialog(dialog) == QDialog::Accepted) preview->print();
}

void TfrmPreviewRelatorio::savePdf() {
    const auto file =
        dialogs_.chooseSaveFile(uitext::kSavePdfTitle, uitext::kPdfFilter,
                                QDir(lastFolder_).filePath(u(uitext::kPdfDefaultName)).toStdString());
    if (!file) return;
    QString path = QString::fromStdString(*file);
    if (QFileInfo(path).suffix().isEmpty()) path += QStringLiteral(".pdf");
    lastFolder_ = QFileInfo(path).absolutePath();
    writeReportPdf(report_, path.toStdString());
}

void TfrmPreviewRelatorio::saveSpreadsheet() {
    const auto file =
        dialogs_.chooseSaveFile(uitext::kSaveXlsxTitle, uitext::kXlsxFilter,
                                QDir(lastFolder_).filePath(u(uitext::kXlsxDefaultName)).toStdString());
    if (!file) return;
    QString path = QString::fromStdString(*file);
    if (QFileInfo(path).suffix().isEmpty()) path += QStringLiteral(".xlsx");
    lastFolder_ = QFileInfo(path).absolutePath();
    writeReportXlsx(report_, path.toStdString());
    dialogs_.openWithDesktop(path.toStdString());
}

void IMPRIME_RELATORIO(const BimonthlyReport& report, DialogService& dialogs, ActionGuard& guard,
                       QWidget* parent) {
    TfrmPreviewRelatorio preview(report, dialogs, guard, parent);
    dialogs.execDialog(preview);
}

}  // namespace siops
