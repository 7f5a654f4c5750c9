/*
 * Writes the report as a PDF or as an .xlsx spreadsheet, each into a SafeFile whose commit is
 * called only after everything has been written and flushed or closed. Every failure is raised
 * through cannotWrite with a reason: isDiskFailure lets the system's errno text win, and otherwise
 * reasonOf turns Qt's file errors, and sheetFailure turns the spreadsheet library's codes, into
 * the user's words. The PDF is drawn by paintReport through a QPdfWriter set up for PDF/A-1b, with
 * an XMP packet whose dates come from a stamp taken early in a second.
 * writeReportPdfWithoutDisplay supplies an offscreen QGuiApplication when the process has none.
 */
#include <xlsxwriter.h>

#include <QDateTime>
#include <QFile>
#include <QGuiApplication>
#include <QPainter>
#include <QPdfWriter>
#include <QThread>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>

#include "bimonthly/report_files/report_output.h"
#include "bimonthly/report_files/report_painter.h"
#include "shell/errors.h"
#include "shell/safe_file.h"

namespace siops {
namespace {

namespace fs = std::filesystem;

// Every reason below reaches the user as kReportCannotWrite + path + ": " + reason.
AppError cannotWrite(const std::string& path, const std::string& reason) {
    return otherError(std::string(msg::kReportCannotWrite) + path + ": " + reason);
}

// A failed write whose cause is the disk's (full, over quota or size, failing, read-only): said by
// the system's reason rather than by what the writer's library makes of it.
bool isDiskFailure(int error) {
    // These errno values mean the medium itself refused the data, so no library category explains
    // them better.
    return error == ENOSPC || error == EDQUOT || error == EFBIG || error == EIO || error == EROFS;
}

// Why the file could not be written: the system's reason when the failure was the disk's (error is
// errno right after the failed call), else what the device says of it.
std::string reasonOf(const QFileDevice& file, int error = 0) {
    // errno is checked first so that a full disk reported by the system beats Qt's broader
    // category. The default of 0 matches none of these values, so the device's error then decides.
    if (isDiskFailure(error)) return writeFailureReason(error);
    std::string why;
    switch (file.error()) {
        case QFileDevice::OpenError:
        case QFileDevice::PermissionsError:
            why = msg::kReportFolderNotWritable;
            break;
        case QFileDevice::WriteError:
        case QFileDevice::ResourceError:
            why = msg::kReportWriteFailedDiskFull;
            break;
        case QFileDevice::RenameError:
            why = msg::kReportNotReplaced;
            break;
        default:
            why = msg::kReportWriteFailed;
            break;
    }
    return why;
}

// The spreadsheet library's failure, in the user's words; a disk's failure by the system's reason.
std::string sheetFailure(lxw_error closed, int error) {
    // Same precedence as reasonOf: a disk errno seen right after workbook_close replaces the
    // library's code.
    if (isDiskFailure(error)) return writeFailureReason(error);
    std::string why;
    switch (closed) {
        case LXW_ERROR_MEMORY_MALLOC_FAILED:
            why = msg::kSheetOutOfMemory;
            break;
        case LXW_ERROR_CREATING_XLSX_FILE:
            why = msg::kSheetFileNotCreated;
            break;
        case LXW_ERROR_CREATING_TMPFILE:
            why = msg::kSheetTemporaryNotCreated;
            break;
        case LXW_ERROR_ZIP_FILE_OPERATION:
        case LXW_ERROR_ZIP_PARAMETER_ERROR:
        case LXW_ERROR_ZIP_BAD_ZIP_FILE:
        case LXW_ERROR_ZIP_INTERNAL_ERROR:
        case LXW_ERROR_ZIP_FILE_ADD:
        case LXW_ERROR_ZIP_CLOSE:
            why = msg::kSheetNotCompressed;
            break;
        default:
            why = msg::sheetLibraryError(static_cast<int>(closed));
            break;
    }
    // For example, a failed allocation reads "a planilha não pôde ser gravada (memória
    // insuficiente)".
    return std::string(msg::kReportSheetNotWritten) + why + ")";
}

// The title and author are placed inside XML elements, so characters such as & and < must be
// escaped for the packet to parse.
QString xmlEscaped(const std::string& text) { return QString::fromStdString(text).toHtmlEscaped(); }

// The document's XMP packet: PDF/A-1b identification plus the author (dc:creator), which this
// version of the PDF writer has no setter for. Its dates and the creator must agree with the ones
// the writer puts in the document information dictionary.
QByteArray xmpPacket(const BimonthlyReport& report, const QDateTime& stamp) {
    // The offset is in seconds east of UTC. -10800 gives "-03:00" (10800/3600 = 3, 10800/60 % 60 =
    // 0), and 19800 gives "+05:30" (5 hours, 330 % 60 = 30 minutes).
    const int offset = stamp.offsetFromUtc();
    const QString zone = offset == 0
                             ? QStringLiteral("Z")
                             : QString::asprintf("%c%02d:%02d", offset < 0 ? '-' : '+',
                                                 std::abs(offset) / 3600, (std::abs(offset) / 60) % 60);
    // The time has no milliseconds, matching the dictionary's one-second resolution.
    const QString date = stamp.toString(QStringLiteral("yyyy-MM-ddThh:mm:ss")) + zone;
    QString x;
    x += QStringLiteral("<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n");
    x += QStringLiteral("<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n");
    x += QStringLiteral(" <rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n");
    x += QStringLiteral("  <rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\">\n");
    x += QStringLiteral("   <dc:format>application/pdf</dc:format>\n");
    x += QStringLiteral(
             "   <dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">%1</rdf:li></rdf:Alt></dc:title>\n")
             .arg(xmlEscaped(report.title));
    x += QStringLiteral("   <dc:creator><rdf:Seq><rdf:li>%1</rdf:li></rdf:Seq></dc:creator>\n")
             .arg(xmlEscaped(msg::kReportAuthor));
    x += QStringLiteral("  </rdf:Description>\n");
    x += QStringLiteral("  <rdf:Description rdf:about=\"\" xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\">\n");
    x +=
        QStringLiteral("   <xmp:CreatorTool>%1</xmp:CreatorTool>\n").arg(xmlEscaped(msg::kReportApplication));
    x += QStringLiteral("   <xmp:CreateDate>%1</xmp:CreateDate>\n").arg(date);
    x += QStringLiteral("   <xmp:ModifyDate>%1</xmp:ModifyDate>\n").arg(date);
    x += QStringLiteral("   <xmp:MetadataDate>%1</xmp:MetadataDate>\n").arg(date);
    x += QStringLiteral("  </rdf:Description>\n");
    x += QStringLiteral("  <rdf:Description rdf:about=\"\" xmlns:pdf=\"http://ns.adobe.com/pdf/1.3/\">\n");
    // qVersion gives the Qt library version running in the process, which is the version of the
    // writer that produces the file.
    x += QStringLiteral("   <pdf:Producer>Qt %1</pdf:Producer>\n").arg(QString::fromLatin1(qVersion()));
    x += QStringLiteral("  </rdf:Description>\n");
    x += QStringLiteral(
        "  <rdf:Description rdf:about=\"\" xmlns:pdfaid=\"http://www.aiim.org/pdfa/ns/id/\">\n");
    // Part 1, conformance B declares PDF/A-1b, the same level requested with setPdfVersion in
    // writeReportPdf.
    x += QStringLiteral("   <pdfaid:part>1</pdfaid:part>\n");
    x += QStringLiteral("   <pdfaid:conformance>B</pdfaid:conformance>\n");
    x += QStringLiteral("  </rdf:Description>\n");
    x += QStringLiteral(" </rdf:RDF>\n");
    x += QStringLiteral("</x:xmpmeta>\n");
    x += QStringLiteral("<?xpacket end=\"w\"?>");
    return x.toUtf8();
}

// The writer stamps the document when painting begins, to the second; begin well inside a second so
// that the packet's dates and the dictionary's agree.
QDateTime beginningOfASecond() {
    QDateTime now = QDateTime::currentDateTime();
    // After 800 ms, sleep until about 5 ms past the next second and read the clock again. Example:
    // at 950 ms it sleeps 55 ms, which leaves the writer most of a second to stamp the same
    // second.
    if (now.time().msec() > 800) {
        QThread::msleep(1000 - now.time().msec() + 5);
        now = QDateTime::currentDateTime();
    }
    return now;
}

}  // namespace

void writeReportPdf(const BimonthlyReport& report, const std::string& path) {
    try {
        // SafeFile errors from here, and from commit, are caught at the end and reworded with the
        // same message as every other failure.
        SafeFile file(path);
        QFile out;
        // DontCloseHandle leaves the descriptor to SafeFile, so closing out does not close the
        // file before commit.
        if (!out.open(file.descriptor(), QIODevice::WriteOnly, QFileDevice::DontCloseHandle))
            throw cannotWrite(path, reasonOf(out));
        {
            // The writer and the painter live in this block, so both are finished and destroyed
            // before out is flushed.
            QPdfWriter pdf(&out);
            pdf.setPdfVersion(QPagedPaintDevice::PdfVersion_A1b);
            pdf.setPageLayout(reportPageLayout());
            pdf.setResolution(600);
            pdf.setTitle(QString::fromStdString(report.title));
            pdf.setCreator(QString::fromUtf8(msg::kReportApplication));
            // The stamp is taken just before painter.begin, the moment the writer stamps the
            // document, so the packet and the dictionary carry the same second.
            const QDateTime stamp = beginningOfASecond();
            pdf.setDocumentXmpMetadata(xmpPacket(report, stamp));
            QPainter painter;
            // Throwing here skips commit, so nothing replaces the target.
            if (!painter.begin(&pdf)) throw cannotWrite(path, msg::kReportPdfNotStarted);
            paintReport(report, painter, pdf);
            painter.end();
        }
        // errno is cleared so that a value left over from earlier calls is not taken as the cause
        // of this flush.
        errno = 0;
        if (!out.flush() || out.error() != QFileDevice::NoError)
            throw cannotWrite(path, reasonOf(out, errno));
        out.close();
        // commit runs only after the flush succeeded and out was closed.
        file.commit();
    } catch (const SafeFileError& e) {
        throw cannotWrite(path, e.reason());
    }
}

void writeReportPdfWithoutDisplay(const BimonthlyReport& report, const std::string& path) {
    // An existing QGuiApplication already provides fonts, so it is used as it is.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        writeReportPdf(report, path);
        return;
    }
    // Only for this file: an application on the offscreen platform, which needs no display. Its
    // start-up notices (no runtime directory, ...) mean nothing to a batch run.
    static char arg0[] = "siops", arg1[] = "-platform", arg2[] = "offscreen";
    static char* argv[] = {arg0, arg1, arg2, nullptr};
    static int argc = 3;
    // Only critical and fatal messages reach stderr while this application exists.
    const QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
            if (type == QtCriticalMsg || type == QtFatalMsg) fprintf(stderr, "%s\n", qPrintable(text));
        });
    // restore is declared before app, so it is destroyed after app. The previous handler therefore
    // returns only after the application's own teardown, and it returns even when writeReportPdf
    // throws.
    struct Restore {
        QtMessageHandler previous;
        ~Restore() { qInstallMessageHandler(previous); }
    } restore{previous};
    QGuiApplication app(argc, argv);
    writeReportPdf(report, path);
}

void writeReportXlsx(const BimonthlyReport& report, const std::string& path) {
    // The optional lets constructor errors be caught here, apart from the workbook's failures
    // below.
    std::optional<SafeFile> file;
    try {
        file.emplace(path);
    } catch (const SafeFileError& e) {
        throw cannotWrite(path, e.reason());
    }
    lxw_workbook_options options = {};
    // The workbook writes to SafeFile's temporary path; the target is replaced only by commit.
    lxw_workbook* workbook = workbook_new_opt(file->temporaryPath().c_str(), &options);
    if (!workbook) throw cannotWrite(path, msg::kReportSheetNotCreated);

    // lxw_doc_properties takes non-const char pointers, so the texts are held in mutable locals
    // that stay alive until the function returns.
    std::string title = report.title, author = msg::kReportAuthor, comments = report.subtitle;
    lxw_doc_properties properties = {};
    properties.title = title.data();
    properties.author = author.data();
    properties.comments = comments.data();
    workbook_set_properties(workbook, &properties);
    // The application name written in the document's extended properties is fixed by the library;
    // the program's name goes into a custom property of that name instead.
    workbook_set_custom_property_string(workbook, "Application", msg::kReportApplication);

    // The formats repeat the painter's look: a 16-point bold title, 10-point bold headings on the
    // same fill as the painter's heading band, and right-aligned value headings.
    lxw_format* titleFormat = workbook_add_format(workbook);
    format_set_bold(titleFormat);
    format_set_font_size(titleFormat, 16);
    lxw_format* headingFormat = workbook_add_format(workbook);
    format_set_bold(headingFormat);
    format_set_font_size(headingFormat, 10);
    format_set_bottom(headingFormat, LXW_BORDER_THIN);
    format_set_bg_color(headingFormat, 0xDFECE8);
    lxw_format* headingValueFormat = workbook_add_format(workbook);
    format_set_bold(headingValueFormat);
    format_set_font_size(headingValueFormat, 10);
    format_set_bottom(headingValueFormat, LXW_BORDER_THIN);
    format_set_bg_color(headingValueFormat, 0xDFECE8);
    format_set_align(headingValueFormat, LXW_ALIGN_RIGHT);
    lxw_format* textFormat = workbook_add_format(workbook);
    format_set_font_size(textFormat, 8);
    lxw_format* moneyFormat = workbook_add_format(workbook);
    format_set_font_size(moneyFormat, 8);
    format_set_num_format(moneyFormat, "#,##0.00;-#,##0.00");

    lxw_worksheet* sheet = workbook_add_worksheet(workbook, msg::kReportSheetName);
    // Column 0 holds the code; columns 1 to 5 hold the five values.
    worksheet_set_column(sheet, 0, 0, 24, nullptr);
    worksheet_set_column(sheet, 1, 5, 16, nullptr);
    lxw_row_t row = 0;
    // The subtitle goes on its own line followed by a blank row, and is left out when it is empty.
    if (!report.subtitle.empty()) {
        worksheet_write_string(sheet, row, 0, report.subtitle.c_str(), nullptr);
        row += 2;
    }
    for (const ReportSection& s : report.sections) {
        worksheet_write_string(sheet, row++, 0, s.title.c_str(), titleFormat);
        for (size_t c = 0; c < s.headings.size(); ++c)
            worksheet_write_string(sheet, row, static_cast<lxw_col_t>(c), s.headings[c].c_str(),
                                   c == 0 ? headingFormat : headingValueFormat);
        ++row;
        for (const auto& cells : s.rows) {
            for (size_t c = 0; c < cells.size(); ++c) {
                const auto col = static_cast<lxw_col_t>(c);
                // Cells with a number, including the TOTAL row's sums, are written as numbers in
                // the money format so that the sheet can calculate with them. Text cells are
                // written as strings, and empty cells are skipped so they stay blank.
                if (cells[c].number)
                    worksheet_write_number(sheet, row, col, *cells[c].number, moneyFormat);
                else if (!cells[c].text.empty())
                    worksheet_write_string(sheet, row, col, cells[c].text.c_str(), textFormat);
            }
            ++row;
        }
        // A blank row separates one section from the next.
        ++row;
    }

    // workbook_close writes the file, so errno is cleared just before it, which lets sheetFailure
    // see only the errno set by this call.
    errno = 0;
    const lxw_error closed = workbook_close(workbook);
    if (closed != LXW_NO_ERROR) throw cannotWrite(path, sheetFailure(closed, errno));
    try {
        // commit runs only after workbook_close reported no error.
        file->commit();
    } catch (const SafeFileError& e) {
        throw cannotWrite(path, e.reason());
    }
}

}  // namespace siops
