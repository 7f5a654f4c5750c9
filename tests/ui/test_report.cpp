// The bimonthly report: its content, its PDF (three sections, PDF/A, author), its spreadsheet, files
// that cannot be written, `siops gerar --relatorio` without a display, and the preview: searching its
// pages and sending the PDF by e-mail.
#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPdfDocument>
#include <QProcess>
#include <QScrollBar>
#include <QSet>
#include <QToolButton>
#include <QtTest>
#include <filesystem>

#include "bimonthly/report.h"
#include "bimonthly/report_files/report_output.h"
#include "bimonthly/ui/messages.h"
#include "bimonthly/ui/report_pdf_view.h"
#include "bimonthly/ui/report_preview.h"
#include "collector/staging.h"
#include "fixtures/demo_installation.h"
#include "shell/action_guard.h"
#include "shell/errors.h"
#include "shell/ui/dialog_service.h"
#include "shell/ui/messages.h"
#include "support/demo_copy.h"
#include "support/scripted_dialog_service.h"
#include "support/test_support.h"

using namespace siops;
namespace fs = std::filesystem;

namespace {

// A staging dataset with one record per code: VALOR1..VALOR5 as given (NaN: never assigned).
MemTable staging(std::vector<FieldDef> fields,
                 const std::vector<std::pair<std::string, std::vector<double>>>& records) {
    // Builds a table with the given fields and one row per record. The fields must include CODIGO
    // and as many VALORn as the longest value list.
    MemTable t("staging");
    t.defineFields(std::move(fields));
    for (const auto& [code, values] : records) {
        const size_t r = t.appendEmptyRow();
        t.setValue(r, t.field("CODIGO"), code);
        // Value i goes to VALOR(i+1). A NaN is skipped rather than stored, so that field stays
        // never assigned, which is not the same as 0. {0.125, kNone} sets VALOR1 and leaves VALOR2
        // unset.
        for (size_t i = 0; i < values.size(); ++i)
            if (!std::isnan(values[i])) t.setValue(r, t.field("VALOR" + std::to_string(i + 1)), values[i]);
    }
    return t;
}

// Starts the program and waits up to 180000 ms (three minutes). On timeout it returns the marker
// text, so a text check fails with that marker visible. Standard output comes first, then standard
// error.
QString run(const QString& program, const QStringList& args, int* exitCode = nullptr,
            const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment()) {
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(program, args);
    if (!p.waitForFinished(180000)) return QStringLiteral("<timeout>");
    // The exit code is written only when the process finished; after a timeout the caller's value
    // stays as it was.
    if (exitCode) *exitCode = p.exitCode();
    return QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
}

QString pdfText(const std::string& pdf) {
    // With "-" as the output name, pdftotext writes the text to standard output, which run
    // returns.
    return run(QStringLiteral("pdftotext"), {QString::fromStdString(pdf), "-"});
}

// Passed as a value to mean "never set" in staging records.
const double kNone = std::nan("");

// An environment variable set for one scope.
class ScopedEnv {
public:
    // Whether the variable was set, and its old value, are saved before it is overwritten, so the
    // destructor can restore it.
    ScopedEnv(const char* name, const QByteArray& value)
        : name_(name), had_(qEnvironmentVariableIsSet(name)), old_(qgetenv(name)) {
        qputenv(name, value);
    }
    // A variable that was not set before is unset again rather than left empty.
    ~ScopedEnv() {
        if (had_)
            qputenv(name_, old_);
        else
            qunsetenv(name_);
    }

private:
    // Only the pointer is kept, so the name must outlive the object; the callers pass string
    // literals.
    const char* name_;
    bool had_;
    QByteArray old_;
};

// Several pages: 150 revenue and 150 sub-function lines, CODE1149 ending both sections, and one
// expense code found nowhere else.
BimonthlyReport longReport() {
    // 150 codes, CODE1000 to CODE1149, with VALOR1 = i. The same list feeds the revenue and the
    // sub-function data, so each code appears in both sections.
    std::vector<std::pair<std::string, std::vector<double>>> many;
    for (int i = 0; i < 150; ++i)
        many.push_back({"CODE" + std::to_string(1000 + i), {double(i), 1, 2, 3, 4}});
    return buildBimonthlyReport(
        stagingRecordsOf(staging(revenueStagingFields(), many),
                         staging(expenseStagingFields(), {{"987650123", {1, 2, 3, 4, 5}}}),
                         staging(subFunctionStagingFields(), many)));
}

// The program's dialog service, with the messages recorded instead of shown.
class RecordingQtDialogService : public QtDialogService {
public:
    // Only the text is kept, so the desktop-opening tests can compare it without a message box.
    void showMessage(const UserMessage& message) override {
        texts.push_back(QString::fromStdString(message.text));
    }
    QStringList texts;
};

// True when the application object has no QProcess as a direct child; the e-mail test polls it.
bool noProcessRunning() {
    return QCoreApplication::instance()->findChildren<QProcess*>(Qt::FindDirectChildrenOnly).isEmpty();
}

}  // namespace

class ReportTest : public QObject {
    Q_OBJECT

    test::TempDir dir_;
    // Built once in initTestCase and only read by the tests after it.
    BimonthlyReport sample_;

private slots:
    void initTestCase() {
        // The values cover each formatting case: 1234.5 needs a thousands separator, 0.125 rounds
        // to two places, -1 is negative and kNone is unset.
        const MemTable rec =
            staging(revenueStagingFields(),
                    {{"1112020000", {1234.5, 1234.5, 0.125, -1, kNone}}, {"1721010200", {0, 0, 0, 0, 0}}});
        const MemTable des = staging(expenseStagingFields(), {{"331900100", {10, 20, 30, 40, 50}}});
        const MemTable sub =
            staging(subFunctionStagingFields(), {{"301", {1234567.891, kNone, kNone, kNone, 7}}});
        // The title must reappear in the PDF text below.
        sample_ = buildBimonthlyReport(stagingRecordsOf(rec, des, sub), "Exercício 2016 - teste");
    }

    void sectionsTitlesHeadingsAndFormattedValues() {
        const auto& s = sample_.sections;
        QCOMPARE(s.size(), size_t(3));
        // The trailing space is part of the expected revenue title.
        QCOMPARE(s[0].title, std::string("RECEITA "));
        QCOMPARE(s[1].title, std::string("DESPESA"));
        QCOMPARE(s[2].title, std::string("DESPESA POR SUBFUNÇÃO"));
        // Each section's columns named for what they hold.
        QCOMPARE(s[0].headings, (std::vector<std::string>{"CÓDIGO", "ORC. INICIAL", "ORC. ATUAL", "REALIZADO",
                                                          "DEDUÇÕES", "FUNDEB"}));
        QCOMPARE(s[1].headings, (std::vector<std::string>{"CÓDIGO - CATEC", "DOT. INICIAL", "DOT. ATUAL",
                                                          "EMPENHADO", "LIQUIDADO", "PAGO"}));
        QCOMPARE(s[2].headings, (std::vector<std::string>{"CÓDIGO", "DOT. ATUAL", "EMPENHADO", "LIQUIDADO",
                                                          "PAGO", "DOT. SEG."}));

        // Keeps only each cell's displayed text, for comparison with the expected strings.
        const auto texts = [](const std::vector<ReportCell>& row) {
            std::vector<std::string> t;
            for (const auto& c : row) t.push_back(c.text);
            return t;
        };
        // 1234.5 gives "1.234,50" and 0.125 gives "0,13". The revenue row shows VALOR1 to VALOR4
        // and leaves VALOR5 out.
        QCOMPARE(texts(s[0].rows[0]),
                 (std::vector<std::string>{"1112020000", "1.234,50", "1.234,50", "0,13", "-1,00", ""}));
        // Revenue shows FUNDEB from VALOR6, which these records do not set.
        QCOMPARE(texts(s[0].rows[1]),
                 (std::vector<std::string>{"1721010200", "0,00", "0,00", "0,00", "0,00", ""}));
        QCOMPARE(texts(s[1].rows[0]),
                 (std::vector<std::string>{"331900100", "10,00", "20,00", "30,00", "40,00", "50,00"}));
        // 1234567.891 becomes "1.234.567,89". The unset VALOR2 to VALOR4 give empty cells, and
        // VALOR5 = 7 fills the last column.
        QCOMPARE(texts(s[2].rows[0]), (std::vector<std::string>{"301", "1.234.567,89", "", "", "", "7,00"}));
        // The cell also keeps the number as given, unrounded. The code cell and the empty FUNDEB
        // cell carry no number.
        QCOMPARE(*s[0].rows[0][1].number, 1234.5);
        QVERIFY(!s[0].rows[0][0].number && !s[0].rows[0][5].number);
        QVERIFY(!sample_.empty());
    }

    void aDatasetNeverCreatedGivesAnEmptySection() {
        // The three tables have no fields at all. The report still has three sections, all empty.
        const BimonthlyReport r =
            buildBimonthlyReport(stagingRecordsOf(MemTable("a"), MemTable("b"), MemTable("c")));
        QCOMPARE(r.sections.size(), size_t(3));
        QVERIFY(r.empty());
    }

    void pdfHoldsTheThreeSectionsAsPdfA() {
        const std::string pdf = dir_.str() + "relatorio.pdf";
        writeReportPdf(sample_, pdf);
        const QString text = pdfText(pdf);
        for (const char* expected : {"RECEITA", "DESPESA", "DESPESA POR SUBFUNÇÃO", "1.234.567,89",
                                     "331900100", "CÓDIGO - CATEC", "DEDUÇÕES", "Exercício 2016 - teste"})
            QVERIFY2(text.contains(QString::fromUtf8(expected)), expected);
        // pdfinfo's Creator line must carry the application's name and version.
        const QString info = run(QStringLiteral("pdfinfo"), {QString::fromStdString(pdf)});
        QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Creator:\\s+NUVA 8.0"))), qPrintable(info));
        // 595 by 841 or 842 points is A4 portrait; either rounding is accepted.
        QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Page size:\\s+595.* x 84[12].*A4"))),
                 qPrintable(info));
        const QString meta =
            run(QStringLiteral("pdfinfo"), {QStringLiteral("-meta"), QString::fromStdString(pdf)});
        // Part 1 with conformance B in the XMP metadata marks the file as PDF/A-1b.
        QVERIFY2(meta.contains(QStringLiteral("<pdfaid:part>1</pdfaid:part>")), qPrintable(meta));
        QVERIFY(meta.contains(QStringLiteral("<pdfaid:conformance>B</pdfaid:conformance>")));
        QVERIFY(meta.contains(QStringLiteral("<rdf:li>Varentis Sociedade Civil Ltda. - Software</rdf:li>")));
        // The header must declare PDF 1.4, the version PDF/A-1 is built on.
        QVERIFY(test::readFile(pdf).rfind("%PDF-1.4", 0) == 0);
    }

    void longSectionsGoOnOverSeveralPages() {
        // 180 codes make each long section run over pages; the expense section stays empty.
        std::vector<std::pair<std::string, std::vector<double>>> many;
        for (int i = 0; i < 180; ++i)
            many.push_back({"CODE" + std::to_string(1000 + i), {double(i), 1, 2, 3, 4}});
        const BimonthlyReport r = buildBimonthlyReport(
            stagingRecordsOf(staging(revenueStagingFields(), many), staging(expenseStagingFields(), {}),
                             staging(subFunctionStagingFields(), many)));
        const std::string pdf = dir_.str() + "longo.pdf";
        writeReportPdf(r, pdf);
        const QString info = run(QStringLiteral("pdfinfo"), {QString::fromStdString(pdf)});
        // The page count is read from pdfinfo's "Pages:" line.
        const auto pages =
            QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(info).captured(1).toInt();
        QVERIFY2(pages >= 4, qPrintable(info));
        const QString text = pdfText(pdf);
        QCOMPARE(text.count(QStringLiteral("CODE1179")), 2);  // the last line of both long sections
        // The footer of the last page names it as page N of N.
        QVERIFY(text.contains(QStringLiteral("Página %1 de %1").arg(pages)));
    }

    // A section of long labels (a conferência's findings and accounts) and text-only rows: each label
    // wraps at its column, whole with the code at its end; a line without values (a summary, a note)
    // takes the whole width; an amount wider than its column is never cut.
    void longLabelsWrapAndAmountsAreNeverCut() {
        const std::string finding = "erro: Código que a tabela do bimestre não tem - código 2421000000";
        const std::string account =
            "   60 242100000001 Transferências de Convênios da União para o Sistema Único de Saúde - SUS";
        const std::string summary = "Conferência: 8 pendências, R$ 1.266.662.325,40 fora dos arquivos";
        BimonthlyReport r;
        r.title = "Conferência";
        ReportSection s;
        s.title = "CONFERÊNCIA";
        // Only the first of the six columns has a heading.
        s.headings = {"ITEM", "", "", "", "", ""};
        // The label cell never has a number. Each value gets the number 1 unless its text is
        // empty, so a row of empty values is text-only.
        const auto cells = [](const std::string& label, const std::vector<std::string>& values) {
            std::vector<ReportCell> row{{label, std::nullopt}};
            for (const auto& v : values)
                row.push_back({v, v.empty() ? std::nullopt : std::optional<double>(1)});
            return row;
        };
        // The finding row carries an amount wider than its column.
        s.rows.push_back(cells(finding, {"-1.266.662.325.123,40", "0,00", "1.266.662.325,40", "", ""}));
        s.rows.push_back(cells(account, {"12,00", "", "", "", "-1.266.662.325.123,40"}));
        // Three short rows with a single value each.
        for (int i = 0; i < 3; ++i) s.rows.push_back(cells("erro: linha " + std::to_string(i), {"1,00"}));
        // All values empty: the summary is a text-only row and may take the whole width.
        s.rows.push_back(cells(summary, {"", "", "", "", ""}));
        r.sections.push_back(s);
        const std::string pdf = dir_.str() + "conferencia-longa.pdf";
        writeReportPdf(r, pdf);
        const QString text = pdfText(pdf);
        // The label's words in order, wherever a line breaks and whatever amounts come between them.
        const auto wholeLabel = [&text](const std::string& label) {
            // Each word is escaped and joined by whitespace that may hold amount-like tokens. A
            // label broken over lines, with its row's amounts printed between the pieces, still
            // matches in order.
            QStringList words = QString::fromStdString(label).split(QLatin1Char(' '), Qt::SkipEmptyParts);
            for (QString& w : words) w = QRegularExpression::escape(w);
            return QRegularExpression(words.join(QStringLiteral("\\s+(?:[-0-9.,]+\\s+)*")))
                .match(text)
                .hasMatch();
        };
        for (const std::string& label : {finding, account, summary})
            QVERIFY2(wholeLabel(label),
                     qPrintable(QString::fromStdString(label) + QStringLiteral("\n") + text));
        // The wide amount appears in full in both rows that hold it.
        QCOMPARE(text.count(QStringLiteral("-1.266.662.325.123,40")), 2);
        // U+2026 is the ellipsis character; none may appear.
        QVERIFY(!text.contains(QChar(0x2026)));  // nothing elided
    }

    void aReportThatCannotBeWrittenLeavesNothingBehind_data() {
        // One row for each writer.
        QTest::addColumn<int>("format");  // 0 PDF, 1 spreadsheet
        QTest::newRow("pdf") << 0;
        QTest::newRow("spreadsheet") << 1;
    }
    void aReportThatCannotBeWrittenLeavesNothingBehind() {
        QFETCH(int, format);
        // Picks the writer for the current data row, so both parts below test the same format.
        const auto write = [&](const std::string& path) {
            if (format == 0)
                writeReportPdf(sample_, path);
            else
                writeReportXlsx(sample_, path);
        };
        // The parent of the target is a regular file: root cannot write there either.
        const std::string blocker = dir_.str() + "blocker" + std::to_string(format);
        test::writeFile(blocker, "x");
        // A path whose parent is a regular file cannot be created, whatever the user's rights.
        const std::string target = blocker + "/relatorio" + (format == 0 ? ".pdf" : ".xlsx");
        try {
            write(target);
            QFAIL("no error");
        } catch (const AppError& e) {
            // The failure is reported as an AppError of kind Other, with a text that starts with
            // the fixed phrase and the target path.
            QCOMPARE(e.kind(), ErrorKind::Other);
            QVERIFY2(QString::fromStdString(e.text()).startsWith(
                         QStringLiteral("Não foi possível gravar o relatório em ") +
                         QString::fromStdString(target)),
                     e.what());
        }

        // The disk fills up half-way: an earlier report of that name stays whole, no temporary is left.
        const std::string folder = dir_.str() + "full" + std::to_string(format) + "/";
        fs::create_directories(folder);
        const std::string existing = folder + (format == 0 ? "r.pdf" : "r.xlsx");
        test::writeFile(existing, "old report");
        // The write runs under a file-size limit of 2000. The lambda maps success to 0 and an
        // AppError to 7, so 7 means the writer itself reported the failure.
        const int code = test::runWithFileSizeLimit(2000, [&] {
            try {
                write(existing);
                return 0;
            } catch (const AppError&) {
                return 7;
            }
        });
        QCOMPARE(code, 7);
        // The file written earlier under that name keeps its old content.
        QCOMPARE(test::readFile(existing), std::string("old report"));
        size_t entries = 0;
        // The folder holds only that one file, so no partly written file was left.
        for ([[maybe_unused]] const auto& e : fs::directory_iterator(folder)) ++entries;
        QCOMPARE(entries, size_t(1));
    }

    void spreadsheetHoldsTheValuesAuthorAndApplication() {
        const std::string xlsx = dir_.str() + "relatorio.xlsx";
        // An existing file at the target is replaced by the new spreadsheet.
        test::writeFile(xlsx, "an older file");
        writeReportXlsx(sample_, xlsx);
        // An xlsx file is a ZIP archive, which starts with the local-file-header signature
        // PK\x03\x04.
        QVERIFY(test::readFile(xlsx).rfind("PK\x03\x04", 0) == 0);
        // unzip -p prints one member of the archive to standard output.
        const QString core =
            run(QStringLiteral("unzip"), {"-p", QString::fromStdString(xlsx), "docProps/core.xml"});
        QVERIFY2(core.contains(
                     QStringLiteral("<dc:creator>Varentis Sociedade Civil Ltda. - Software</dc:creator>")),
                 qPrintable(core));
        const QString custom =
            run(QStringLiteral("unzip"), {"-p", QString::fromStdString(xlsx), "docProps/custom.xml"});
        // The custom properties must carry the application's name and version.
        QVERIFY2(custom.contains(QStringLiteral("NUVA 8.0")), qPrintable(custom));
        const QString sheet =
            run(QStringLiteral("unzip"), {"-p", QString::fromStdString(xlsx), "xl/worksheets/sheet1.xml"});
        // The cell stores the unrounded 1234567.891, while the PDF shows "1.234.567,89".
        QVERIFY(sheet.contains(QStringLiteral("<v>1234567.891</v>")));
        const QString strings =
            run(QStringLiteral("unzip"), {"-p", QString::fromStdString(xlsx), "xl/sharedStrings.xml"});
        QVERIFY(strings.contains(QStringLiteral("DESPESA POR SUBFUNÇÃO")));
        QVERIFY(strings.contains(QStringLiteral("1112020000")));
    }

    void commandLineWritesTheReportWithoutADisplay() {
        const std::string inst = dir_.str() + "inst/";
        // A copy of the installation, so the run can write without touching the shared one.
        siops::test::copyDemoInstallation(inst);
        const std::string out = dir_.str() + "saida/";
        fs::create_directories(out);
        const QString siops = QStringLiteral(SIOPS_BIN_DIR "/siops");
        // With the display variables removed, a run that needed a display would fail. Exit code 0
        // shows it does not need one.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        // The arguments shared by all three runs; each run adds its own report options.
        const QStringList common{"--config-dir",
                                 QString::fromStdString(inst),
                                 "gerar",
                                 "--bimestre",
                                 "2",
                                 "--ibge",
                                 "221100",
                                 "--versao",
                                 "3.1.2",
                                 "--saida",
                                 QString::fromStdString(out)};
        int code = -1;
        const QString pdf = QString::fromStdString(out + "relatorio.pdf");
        const QString output = run(siops, common + QStringList{"--relatorio", pdf}, &code, env);
        QCOMPARE(code, 0);
        QVERIFY2(output.contains(QStringLiteral("Relatório gravado: ") + pdf), qPrintable(output));
        const QString text = pdfText(pdf.toStdString());
        // Bimester 2 must be named with its months.
        for (const char* expected :
             {"RECEITA", "DESPESA", "DESPESA POR SUBFUNÇÃO", "2º Bimestre (Março - Abril)"})
            QVERIFY2(text.contains(QString::fromUtf8(expected)), expected);

        // A report always comes with every file.
        run(siops, common + QStringList{"--relatorio", pdf, "--sem-despesas"}, &code, env);
        // Exit code 2 for a report asked for without every file.
        QCOMPARE(code, 2);

        // A report that cannot be written: refused before the run, the files of the earlier run stay.
        test::writeFile(out + "arquivo", "x");
        // out/arquivo is a regular file, so this report path cannot be written.
        const QString blocked = QString::fromStdString(out + "arquivo/relatorio.pdf");
        const QString failed = run(siops, common + QStringList{"--relatorio", blocked}, &code, env);
        // Exit code 1, with the message naming the parent that is not a folder.
        QCOMPARE(code, 1);
        QVERIFY2(failed.contains(QStringLiteral("O caminho onde gravar o relatório não é uma pasta: ") +
                                 QString::fromStdString(out + "arquivo")),
                 qPrintable(failed));
        // "Arquivo" must appear nowhere in the output of the refused run.
        QVERIFY2(!failed.contains(QStringLiteral("Arquivo")), qPrintable(failed));
        // A file of the first run is still there.
        QVERIFY(fs::exists(out + "EXP_17_M221100_1614312_Receita.IMPT"));
    }

    // The preview by the keyboard alone: the page keys move through the pages and say where they
    // are; Tab reaches the buttons; each button has its keys.
    void previewByKeyboardAlone() {
        ScriptedDialogService dialogs;
        ActionGuard guard{dialogs};
        ReportPreviewWindow w(longReport(), dialogs, guard);
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        // longReport gives at least four pages, so Home, End and the page keys all move to a
        // different page.
        const int pages = w.pageView->document()->pageCount();
        QVERIFY(pages >= 4);
        QCOMPARE(w.pageLabel->text(), QStringLiteral("Página 1 de %1").arg(pages));
        w.pageView->setFocus();
        // A key and the 1-based page it must lead to; currentPage is 0-based, hence the + 1.
        struct Step {
            QKeyCombination key;
            int page;  // from 1
        };
        // End goes to the last page and PageUp to the one before. Home goes to 1 and PageDown to
        // 2. PageDown on the last page and PageUp on the first stay where they are.
        for (const Step& step :
             {Step{Qt::Key_End, pages}, Step{Qt::Key_PageUp, pages - 1}, Step{Qt::Key_Home, 1},
              Step{Qt::Key_PageDown, 2}, Step{QKeyCombination(Qt::ControlModifier, Qt::Key_End), pages},
              Step{Qt::Key_PageDown, pages}, Step{QKeyCombination(Qt::ControlModifier, Qt::Key_Home), 1},
              Step{Qt::Key_PageUp, 1}}) {
            QTest::keyClick(w.pageView, step.key.key(), step.key.keyboardModifiers());
            QCOMPARE(w.currentPage() + 1, step.page);
            QCOMPARE(w.pageLabel->text(), QStringLiteral("Página %1 de %2").arg(step.page).arg(pages));
        }
        // Tab goes round every button of the bars.
        QSet<QAction*> reached;
        // Forty Tabs are enough to go round every toolbar button. The action behind each button
        // reached is collected.
        for (int i = 0; i < 40; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            if (auto* button = qobject_cast<QToolButton*>(QApplication::focusWidget()))
                reached.insert(button->defaultAction());
        }
        for (QAction* a : {w.printAction, w.savePdfAction, w.saveSpreadsheetAction, w.emailAction,
                           w.closeAction, w.zoomInAction, w.zoomOutAction, w.zoom100Action})
            QVERIFY2(reached.contains(a), qPrintable(a->text()));
        // The keys of the buttons.
        QCOMPARE(w.printAction->shortcuts(), (QList<QKeySequence>{QKeySequence(Qt::CTRL | Qt::Key_P),
                                                                  QKeySequence(Qt::ALT | Qt::Key_I)}));
        QCOMPARE(w.savePdfAction->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_S));
        QCOMPARE(w.saveSpreadsheetAction->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
        // Esc in the search box clears the search and keeps the preview; a second Esc closes it.
        QTest::keyClick(&w, Qt::Key_F, Qt::ControlModifier);
        QVERIFY(w.searchField->hasFocus());
        QTest::keyClicks(w.searchField, QStringLiteral("RECEITA"));
        // The first Esc only empties the search; the second closes the preview.
        QTest::keyClick(w.searchField, Qt::Key_Escape);
        QVERIFY(w.isVisible());
        QCOMPARE(w.searchField->text(), QString());
        QTest::keyClick(w.searchField, Qt::Key_Escape);
        QVERIFY(!w.isVisible());
        // The preview is shown again so that Alt+F can be tried.
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        // Alt+F closes it.
        QTest::keyClick(&w, Qt::Key_F, Qt::AltModifier);
        QVERIFY(!w.isVisible());
    }

    void previewFindsACodeOnALaterPageAndHighlightsIt() {
        ScriptedDialogService dialogs;
        ActionGuard guard{dialogs};
        QString pdf;
        {
            ReportPreviewWindow w(longReport(), dialogs, guard);
            w.show();
            QVERIFY(QTest::qWaitForWindowExposed(&w));
            // The path of the PDF the preview renders, which must exist while the window is open.
            pdf = w.pdfPath();
            QVERIFY(QFileInfo::exists(pdf));
            ReportPdfView* view = w.pageView;
            const int pages = view->document()->pageCount();
            QVERIFY2(pages >= 4, qPrintable(QString::number(pages)));
            // The starting state: all pages in one scroll, 100% zoom, scrolled to the top.
            QCOMPARE(view->pageMode(), QPdfView::PageMode::MultiPage);
            QCOMPARE(view->zoomFactor(), 1.0);
            QCOMPARE(w.zoomLabel->text(), QStringLiteral("Zoom: 100%"));
            QCOMPARE(view->verticalScrollBar()->value(), 0);

            // The expense code is printed once, on a page after the first; Enter goes to it.
            QTest::keyClicks(w.searchField, QStringLiteral("987650123"));
            QTest::keyClick(w.searchField, Qt::Key_Return);
            QCOMPARE(view->matches().size(), size_t(1));
            const ReportPdfView::Match match = view->matches().front();
            // Page 0 is the first, so the match lies on a later page.
            QVERIFY(match.page > 0);
            QCOMPARE(view->currentMatch(), 0);
            QCOMPARE(w.matchesLabel->text(), QStringLiteral("1 de 1"));
            QVERIFY(dialogs.messages().empty());

            // Scrolled to it, and drawn over in the current match's colour.
            const QRect page = view->pageGeometry(match.page);
            const qreal scale = page.width() / view->document()->pagePointSize(match.page).width();
            const QPoint centre =
                (page.topLeft() + match.rects.front().center() * scale).toPoint() -
                QPoint(view->horizontalScrollBar()->value(), view->verticalScrollBar()->value());
            QVERIFY2(view->viewport()->rect().contains(centre),
                     qPrintable(QStringLiteral("%1,%2").arg(centre.x()).arg(centre.y())));
            // The pixel at the match's centre must be clearly redder than blue, showing the
            // highlight was drawn.
            const QColor pixel = view->viewport()->grab().toImage().pixelColor(centre);
            QVERIFY2(pixel.red() > pixel.blue() + 60, qPrintable(pixel.name()));

            // A code on two pages: next, next, round to the first; previous goes back.
            view->verticalScrollBar()->setValue(0);
            // The whole field is selected, so the typed text replaces the earlier search.
            w.searchField->selectAll();
            QTest::keyClicks(w.searchField, QStringLiteral("CODE1149"));
            w.findNextAction->trigger();
            QCOMPARE(view->matches().size(), size_t(2));
            // One match in the revenue section and one in the sub-function section, the second on
            // a later page.
            QVERIFY(view->matches()[0].page > 0 && view->matches()[1].page > view->matches()[0].page);
            QCOMPARE(view->currentMatch(), 0);
            const int firstScroll = view->verticalScrollBar()->value();
            QVERIFY(firstScroll > 0);
            w.findNextAction->trigger();
            QCOMPARE(view->currentMatch(), 1);
            QCOMPARE(w.matchesLabel->text(), QStringLiteral("2 de 2"));
            QVERIFY(view->verticalScrollBar()->value() > firstScroll);
            // Next from the last match wraps to the first and returns to the same scroll value;
            // previous from there wraps to the last.
            w.findNextAction->trigger();
            QCOMPARE(view->currentMatch(), 0);
            QCOMPARE(view->verticalScrollBar()->value(), firstScroll);
            w.findPreviousAction->trigger();
            QCOMPARE(view->currentMatch(), 1);

            // A text found nowhere says so.
            w.searchField->selectAll();
            // A search with no match leaves no current match (-1) and shows the no-match text.
            QTest::keyClicks(w.searchField, QStringLiteral("XYZ123"));
            QTest::keyClick(w.searchField, Qt::Key_Return);
            QVERIFY(view->matches().empty());
            QCOMPARE(view->currentMatch(), -1);
            QCOMPARE(w.matchesLabel->text(), QString::fromUtf8(uitext::kPreviewNoMatch));
        }
        // Destroying the preview deleted the PDF it had written.
        QVERIFY(!QFileInfo::exists(pdf));  // the preview's own PDF goes with it
    }

    // "Salvar PDF" and "Salvar Planilha" start in the run's output folder (the home folder when it
    // is gone), say where the file went and offer to open its folder; the spreadsheet is opened.
    void savingStartsInTheRunsFolderAndConfirmsTheFile() {
        const std::string out = dir_.str() + "saida/";
        fs::create_directories(out);
        ScriptedDialogService dialogs;
        ActionGuard guard{dialogs};
        // The last argument is the run's output folder, which the file dialogs start in.
        ReportPreviewWindow w(sample_, dialogs, guard, nullptr, QString::fromStdString(out));

        // The name has no extension; the writer adds ".pdf".
        dialogs.queueFile(out + "bimestre");
        // Clicking "Abrir a Pasta" after the PDF is saved opens its folder.
        dialogs.queueButton(true);  // "Abrir a Pasta"
        w.savePdfAction->trigger();
        QVERIFY(test::readFile(out + "bimestre.pdf").rfind("%PDF-", 0) == 0);
        dialogs.queueFile(out + "planilha");
        // No button answer is queued, so only OK is taken; the spreadsheet itself is then opened.
        w.saveSpreadsheetAction->trigger();  // OK only
        QVERIFY(fs::exists(out + "planilha.xlsx"));

        // absolutePath drops the trailing slash, so the suggested names below have exactly one
        // separator.
        const QString folder = QDir(QString::fromStdString(out)).absolutePath();
        QCOMPARE(
            dialogs.suggestedPaths(),
            (std::vector<std::string>{(folder + QStringLiteral("/SIOPS_BIMESTRAL.pdf")).toStdString(),
                                      (folder + QStringLiteral("/SIOPS_BIMESTRAL.xlsx")).toStdString()}));
        QCOMPARE(dialogs.messageTexts(),
                 (std::vector<std::string>{"Relatório salvo em:\r" + out + "bimestre.pdf",
                                           "Relatório salvo em:\r" + out + "planilha.xlsx"}));
        // Both confirmations offered the button, whichever answer was given.
        QCOMPARE(dialogs.buttons(), (std::vector<std::string>(2, "Abrir a Pasta")));
        // First the folder, opened by the button after the PDF, then the spreadsheet, opened after
        // it was saved.
        QCOMPARE(dialogs.opened(), (std::vector<std::string>{folder.toStdString(), out + "planilha.xlsx"}));

        ScriptedDialogService elsewhere;
        // The given output folder does not exist, so the file dialog must suggest a name in the
        // home folder instead.
        ReportPreviewWindow gone(sample_, elsewhere, guard, nullptr, QString::fromStdString(out + "sumiu/"));
        gone.savePdfAction->trigger();  // cancelled
        QCOMPARE(elsewhere.suggestedPaths(),
                 std::vector<std::string>{
                     (QDir::homePath() + QStringLiteral("/SIOPS_BIMESTRAL.pdf")).toStdString()});
    }

    // A file the desktop cannot open (the spreadsheet after "Salvar Planilha") is told in a message,
    // not on standard error.
    void aFileTheDesktopCannotOpenIsTold_data() {
        QTest::addColumn<bool>("installed");  // xdg-open on the PATH
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("reason");  // empty: no message
        // Each row sets whether xdg-open is installed, the exit code its script ends with, and the
        // reason the message must give.
        QTest::newRow("no xdg-open") << false << 0 << QString::fromUtf8(uitext::kOpenToolMissing);
        QTest::newRow("no program for it") << true << 3 << QString::fromUtf8(uitext::kOpenNoProgram);
        QTest::newRow("program fails") << true << 4 << QString::fromUtf8(uitext::kOpenFailed).arg(4);
        QTest::newRow("opened") << true << 0 << QString();
    }
    void aFileTheDesktopCannotOpenIsTold() {
        QFETCH(bool, installed);
        QFETCH(int, exitCode);
        QFETCH(QString, reason);
        // One bin folder per data row, so a script written for one row is never found by another.
        const std::string bin = dir_.str() + "open-" + QTest::currentDataTag() + "/";
        fs::create_directories(bin);
        if (installed) {
            // The script writes to standard error and ends with the row's exit code. The test then
            // checks that the failure comes only as a message.
            test::writeFile(bin + "xdg-open", "#!/bin/sh\necho 'xdg-open: no method' >&2\nexit " +
                                                  std::to_string(exitCode) + "\n");
            // owner_all makes the script executable, so it can be started from the PATH.
            fs::permissions(bin + "xdg-open", fs::perms::owner_all);
        }
        // PATH holds only this folder, so xdg-open is found only in rows that wrote the script.
        const ScopedEnv path("PATH", QByteArray::fromStdString(bin));
        // The real dialog service opens the file; only its messages are recorded.
        RecordingQtDialogService dialogs;
        const std::string file = dir_.str() + "planilha.xlsx";
        dialogs.openWithDesktop(file);
        // Polls until the opening process is gone, since the message comes only after the process
        // has finished.
        QTRY_VERIFY(dialogs.findChildren<QProcess*>().isEmpty());
        if (reason.isEmpty())
            QVERIFY(dialogs.texts.isEmpty());
        else
            QCOMPARE(dialogs.texts, QStringList{QStringLiteral("Não foi possível abrir \"%1\".\r%2")
                                                    .arg(QString::fromStdString(file), reason)});
    }

    void emailHandsThePdfToTheMailClientOrSaysWhy_data() {
        // Each row sets whether xdg-email is installed, the exit code its script ends with, and
        // the message expected.
        QTest::addColumn<bool>("installed");  // xdg-email on the PATH
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("message");  // empty: none
        QTest::newRow("no xdg-email") << false << 0 << QString::fromUtf8(uitext::kEmailToolMissing);
        QTest::newRow("no mail client") << true << 3 << QString::fromUtf8(uitext::kEmailNoClient);
        QTest::newRow("mail client fails") << true << 4 << QString::fromUtf8(uitext::kEmailFailed).arg(4);
        QTest::newRow("mail client opens") << true << 0 << QString();
    }
    void emailHandsThePdfToTheMailClientOrSaysWhy() {
        QFETCH(bool, installed);
        QFETCH(int, exitCode);
        QFETCH(QString, message);
        const std::string root = dir_.str() + "email-" + QTest::currentDataTag() + "/";
        // bin holds the script, tmp receives the e-mail copy, and argsFile records the arguments
        // the script was given.
        const std::string bin = root + "bin/", tmp = root + "tmp/", argsFile = root + "args.txt";
        fs::create_directories(bin);
        fs::create_directories(tmp);
        if (installed) {
            // The script writes each argument on its own line into argsFile and ends with the
            // row's exit code.
            test::writeFile(bin + "xdg-email", "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + argsFile +
                                                   "'\nexit " + std::to_string(exitCode) + "\n");
            fs::permissions(bin + "xdg-email", fs::perms::owner_all);
        }
        const ScopedEnv path("PATH", QByteArray::fromStdString(bin));
        // With TMPDIR pointed here, the folder made for the e-mail copy is created where the test
        // can list it.
        const ScopedEnv tmpdir("TMPDIR", QByteArray::fromStdString(tmp));
        // Lists the entries of tmp whose names start with "siops-email-".
        const auto emailFolders = [&] {
            std::vector<fs::path> found;
            for (const auto& e : fs::directory_iterator(tmp))
                if (e.path().filename().string().rfind("siops-email-", 0) == 0) found.push_back(e.path());
            return found;
        };

        ScriptedDialogService dialogs;
        ActionGuard guard{dialogs};
        ReportPreviewWindow w(sample_, dialogs, guard);
        w.emailAction->trigger();
        // Polls until no process is left, so the script has finished and its exit code has been
        // handled.
        QTRY_VERIFY(noProcessRunning());

        if (message.isEmpty()) {
            QVERIFY(dialogs.messages().empty());
            // The mail client gets a copy of its own that outlives the preview.
            const QStringList args =
                QString::fromStdString(test::readFile(argsFile)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
            QCOMPARE(args.size(), 4);
            QCOMPARE(args[0], QStringLiteral("--subject"));
            QCOMPARE(args[1], QString::fromStdString(sample_.title));
            QCOMPARE(args[2], QStringLiteral("--attach"));
            // The attachment is a copy, not the preview's own PDF, so it stays after the preview
            // deletes its file.
            QVERIFY(args[3] != w.pdfPath());
            QCOMPARE(QFileInfo(args[3]).fileName(), QStringLiteral("SIOPS_BIMESTRAL.pdf"));
            QVERIFY(test::readFile(args[3].toStdString()).rfind("%PDF-", 0) == 0);
            // Exactly one copy folder is left for the mail client.
            QCOMPARE(emailFolders().size(), size_t(1));
        } else {
            // Each failing row gives a single warning with its own caption and text.
            QCOMPARE(dialogs.messages().size(), size_t(1));
            const UserMessage shown = dialogs.messages().front();
            QCOMPARE(QString::fromStdString(shown.text), message);
            QCOMPARE(shown.caption, std::string("Enviar por e-mail"));
            QVERIFY(shown.icon == MessageIcon::Warning);
            QVERIFY(emailFolders().empty());  // nothing left behind for a message that was not sent
        }
    }
};

QTEST_MAIN(ReportTest)
#include "test_report.moc"
