// The relationship editor window on a demo installation: its layout of the mode, the grids and their
// colours, F2 through the picker window, the pop-up, typing a code, undo and redo, saving, the year
// tabs, the file dialogs, closing, and the main window's menu items.
#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QtTest>
#include <filesystem>

#include "app/ui/wiring.h"
#include "relationship/messages.h"
#include "relationship/relationship_fixture.h"
#include "relationship/ui/code_picker_window.h"
#include "relationship/ui/relationship_editor.h"
#include "shell/action_guard.h"
#include "shell/data_module.h"
#include "shell/data_packet.h"
#include "shell/ui/dialog_service.h"
#include "shell/ui/main_window.h"
#include "support/relationship_editor_harness.h"
#include "support/scripted_dialog_service.h"

using namespace siops;
namespace fs = std::filesystem;

namespace {

// Expected background of a code cell the editor flags: a cell left empty, or one holding a heading
// of the code table, as the colour, clear and F2 tests check.
const QColor kRed(255, 128, 128);
// Expected background of the current row's cells outside the code column. A good row's code cell
// must be neither this colour nor kRed.
const QColor kOrange(255, 177, 100);

using Editor = test::RelationshipEditorHarness;

// A picker script: checks how the picker opened, then chooses the code.
std::function<int(QDialog&)> choose(const QString& code, QString* prefixSeen = nullptr) {
    // The code is captured by value, so the script outlives its argument. The prefix pointer is
    // captured as is, so the QString it points to must still live when the dialog service runs the
    // script.
    return [code, prefixSeen](QDialog& d) {
        // The cast takes for granted that the dialog handed over is the picker. The F2 test
        // confirms this by checking that the only dialog recorded is named FLista.
        auto& list = static_cast<TFLista&>(d);
        // Reads what the picker's code field held when it opened, before the field is emptied. For
        // the row 1112020000 the F2 test expects "1" here.
        if (prefixSeen) *prefixSeen = list.edCodigo->text();
        list.edCodigo->clear();
        // current() is dereferenced without a check, so every code given to choose must be one the
        // picker can locate.
        list.picker().locate(code.toStdString());
        // The grid's current row is moved to the picker's located position by hand before OK is
        // clicked.
        list.DBGrid1->setCurrentIndex(
            list.DBGrid1->model()->index(static_cast<int>(*list.picker().current()), 0));
        // The script returns the dialog's own result to the dialog service, as the value the modal
        // run would have given.
        QTest::mouseClick(list.btnOK, Qt::LeftButton);
        return list.result();
    };
}

}  // namespace

// Each private slot is one Qt test function. init and cleanup run around every one of them, so
// each test starts from an unchanged installation.
class RelationshipEditorTest : public QObject {
    Q_OBJECT
    std::unique_ptr<test::Installation> inst_;

private slots:
    // A fresh installation per test keeps the UPDATEs, triggers and removed databases of one test
    // out of the next.
    void init() { inst_ = std::make_unique<test::Installation>(); }
    // The Editors are locals of the test functions, so they are destroyed before this reset runs.
    void cleanup() { inst_.reset(); }

    // Only the constructor picks the mode page, since the tab bar of the mode control is hidden.
    // The year tabs are named with their years.
    void showsTheModesPageWithItsYearTabs() {
        Editor e(RelationshipMode::Revenue);
        QCOMPARE(e.window.windowTitle(), QStringLiteral("(NUVA - SIOPS)"));
        QCOMPARE(e.window.lblTitulo->text(), QStringLiteral("Relacionamento dos Códigos SIOPS [RECEITA]"));
        QVERIFY(e.window.RzPageControlTipo->tabBar()->isHidden());
        QCOMPARE(e.window.RzPageControlTipo->currentWidget(), e.window.TabSheetReceita);
        QCOMPARE(e.window.RzPageControlR->tabText(0),
                 QStringLiteral("Bimestral/Anual - Exercicio Atual - 2016"));
        QCOMPARE(e.window.RzPageControlR->tabText(1),
                 QStringLiteral("Anual - Exercicio Seguinte (Valores Orçados) - 2017"));
        QVERIFY(e.window.RzPageControlR->isTabVisible(1));
        QCOMPARE(e.window.BntExportar->text(), QStringLiteral("Exportar\nRelacionamento"));
        QCOMPARE(e.window.btnOK->text(), QStringLiteral("&Salvar"));
        QCOMPARE(e.window.btncancelar->text(), QStringLiteral("&Fechar"));
        QCOMPARE(e.window.LimparaCampo1->text(), QStringLiteral("Limpar Campo [SIOPS]"));

        QTableView* g = e.window.DBGridR_BIM;
        // The grid, the model of the current-year tab and the status line must all agree on one
        // row count.
        const int rows = static_cast<int>(e.window.model().rowCount(YearTab::Current));
        QCOMPARE(g->model()->rowCount(), rows);
        // The status line is the row count followed by a fixed suffix; 120 rows would read "120
        // Registro Encontrados...".
        QCOMPARE(e.window.statusText(), QString::number(rows) + QStringLiteral(" Registro Encontrados..."));
        QStringList headers;
        for (int c = 0; c < g->model()->columnCount(); ++c)
            headers << g->model()->headerData(c, Qt::Horizontal).toString();
        QCOMPARE(headers, (QStringList{QStringLiteral("Código SIOPS [F2]"), QStringLiteral("FICHA"),
                                       QStringLiteral("CÓDIGO"), QStringLiteral("DESCRIÇÃO")}));
        // The header that names the F2 key is the only one checked for a bold font, through
        // Qt::FontRole.
        QVERIFY(g->model()->headerData(0, Qt::Horizontal, Qt::FontRole).value<QFont>().bold());
        QVERIFY(e.dialogs.messages().empty());
        // At least one wait indication is begun while loading. A depth of 0 means every one begun
        // was ended by the time the constructor returned.
        QVERIFY(e.dialogs.waits() >= 1);
        QCOMPARE(e.dialogs.waitDepth(), 0);

        // Expense mode: its own page and columns, no following year when its database is missing.
        fs::remove(inst_->database(2017));
        // The database of the following year is removed while the revenue editor e is still open.
        // The expense editor built afterwards must hide its second year tab.
        Editor d(RelationshipMode::Expense);
        QCOMPARE(d.window.RzPageControlTipo->currentWidget(), d.window.TabSheetDespesa);
        QCOMPARE(d.window.lblTitulo->text(), QStringLiteral("Relacionamento dos Códigos SIOPS [DESPESA]"));
        // The expense grid has 3 columns, against the 4 headings of the revenue grid above.
        QCOMPARE(d.window.DBGridD_BIM->model()->columnCount(), 3);
        QVERIFY(!d.window.RzPageControlD->isTabVisible(1));
        QVERIFY(d.dialogs.messages().empty());
    }

    void gridsPaintMissingCodesRedAndTheSelectionOrange() {
        // One account loses its code, and another is given a code of the code table's headings.
        // Both cells must be painted red.
        inst_->execute(2016, "UPDATE RECDIS SET CONTA_SIOPS_2016 = NULL WHERE CODRE = '111202000001'");
        inst_->execute(2016,
                       "UPDATE RECDIS SET CONTA_SIOPS_2016 = '1110000000' WHERE CODRE = '111204310001'");
        Editor e(RelationshipMode::Revenue);
        // The window must be on screen before the cell colours are read.
        QVERIFY(QTest::qWaitForWindowExposed(&e.window));
        // The order matters here. The last select leaves 172101020001 as the current row, which is
        // why only good is expected orange.
        const int empty = e.select("111202000001");
        const int heading = e.select("111204310001");
        const int good = e.select("172101020001");
        QVERIFY(empty >= 0 && heading >= 0 && good >= 0);
        QCOMPARE(e.colour(empty, 0), kRed);
        QCOMPARE(e.colour(heading, 0), kRed);  // a heading of the code table cannot receive accounts
        QCOMPARE(e.colour(good, 2), kOrange);  // the selected row
        QVERIFY(e.colour(good, 0) != kRed && e.colour(good, 0) != kOrange);
        // A cell of a row that is neither flagged nor current takes one of two alternating row
        // colours. Either is accepted, because which one it gets depends on the row's position.
        const QColor plain = e.colour(empty, 2);
        QVERIFY(plain == QColor(223, 223, 206) || plain == QColor(249, 249, 247));
    }

    void f2ChoosesACodeForTheRowAndItsEmptySubAccounts() {
        // STARTING WITH clears the account and every account below it. F2 on the parent can then
        // fill the empty sub-accounts too.
        inst_->execute(2016,
                       "UPDATE RECDIS SET CONTA_SIOPS_2016 = NULL WHERE CODRE STARTING WITH '1112020000'");
        Editor e(RelationshipMode::Revenue);
        const int row = e.select("1112020000");
        QVERIFY(row >= 0);
        QString prefix;
        // The picker opens modally inside the key press, so its script must be queued before F2 is
        // sent.
        e.dialogs.queueDialog(choose(QStringLiteral("1112043100"), &prefix));
        QTest::keyClick(e.grid(), Qt::Key_F2);
        QCOMPARE(e.dialogs.dialogs(), std::vector<std::string>{"FLista"});
        QCOMPARE(prefix, QStringLiteral("1"));
        // The chosen code lands in the code column of the selected row.
        QCOMPARE(e.cell(row, 0), QStringLiteral("1112043100"));
        QCOMPARE(e.cell(row + 1, 0), QStringLiteral("1112043100"));  // 111202000001, under it
        QCOMPARE(e.grid()->currentIndex().row(), row);               // back on the edited row

        // A heading chosen with OK: refused by the editor.
        e.dialogs.queueDialog(choose(QStringLiteral("1100000000")));
        // The picker chooses a heading code and closes with OK. The editor shows one message and
        // keeps the code set by the first F2.
        QTest::keyClick(e.grid(), Qt::Key_F2);
        QCOMPARE(e.dialogs.messageTexts(),
                 std::vector<std::string>{"A Conta Relacionada Não Pode Ser Título!"});
        QCOMPARE(e.cell(row, 0), QStringLiteral("1112043100"));

        // Voltar: nothing changes.
        e.dialogs.queueDialog([](QDialog& d) {
            // Clicking the picker's cancel button returns the dialog's result unchanged, and the
            // row keeps its code.
            QTest::mouseClick(static_cast<TFLista&>(d).btncancelar, Qt::LeftButton);
            return d.result();
        });
        QTest::keyClick(e.grid(), Qt::Key_F2);
        QCOMPARE(e.cell(row, 0), QStringLiteral("1112043100"));
    }

    void popUpClearsAndSalvarWrites() {
        Editor e(RelationshipMode::Expense);
        const int row = e.select("3.3.90.30");
        // The pop-up's clear item empties the code of the current row only. The cell then turns
        // red like any missing code.
        e.window.LimparaCampo1->trigger();
        QCOMPARE(e.cell(row, 0), QString());
        QCOMPARE(e.colour(row, 0), kRed);
        // The message names the year tab that was saved and counts the accounts written: here one.
        QTest::mouseClick(e.window.btnOK, Qt::LeftButton);
        QCOMPARE(e.dialogs.messageTexts(),
                 std::vector<std::string>{
                     "Alteração Salva Com Sucesso [Bimestral/Anual - Exercicio Atual]\rContas gravadas: 1"});
        // After the save the database holds no code for the account, not merely an empty cell in
        // the grid.
        QVERIFY(!inst_->codes(2016, false).at("3.3.90.30").has_value());
        // The grid stays on the saved row, and shows it.
        QCOMPARE(e.grid()->currentIndex().row(), row);
        // The current cell's rectangle must meet the viewport, so the saved row is scrolled into
        // view.
        QVERIFY(e.grid()->viewport()->rect().intersects(e.grid()->visualRect(e.grid()->currentIndex())));
    }

    void switchingTheYearTabAsksAboutPendingChanges() {
        Editor e(RelationshipMode::Expense);
        // The value read from the database before the clear, to compare with after the edit is
        // dropped.
        const QString before = e.cell(e.select("3.3.90.30"), 0);
        e.window.LimparaCampo1->trigger();

        // No is queued for the question asked when the tab changes with an edit pending.
        e.dialogs.queueYesNo(false);
        // Setting the index in code goes through the same path as a click on the tab, question
        // included.
        e.window.RzPageControlD->setCurrentIndex(1);
        QCOMPARE(
            e.dialogs.questions(),
            std::vector<std::string>{"Atenção|Existem Dados Sem Gravar, Deseja Gravar Antes de Fechar?"});
        // After No the model, the tab control and the grid in use all move to the following year,
        // and the status line counts that grid's rows.
        QCOMPARE(e.window.model().activeTab(), YearTab::Following);
        QCOMPARE(e.window.RzPageControlD->currentIndex(), 1);
        QCOMPARE(e.grid(), e.window.DBGridD_ANU);
        QVERIFY(e.grid()->model()->rowCount() > 0);
        QCOMPARE(e.window.statusText(),
                 QString::number(e.grid()->model()->rowCount()) + QStringLiteral(" Registro Encontrados..."));

        // Going back asks nothing, since the following year has nothing pending. The cleared cell
        // shows its stored code again, because No dropped the edit.
        e.window.RzPageControlD->setCurrentIndex(0);
        QCOMPARE(e.dialogs.questions().size(), 1u);
        QCOMPARE(e.cell(e.select("3.3.90.30"), 0), before);  // the edit was dropped
    }

    void exportAndImportGoThroughTheFileDialogs() {
        Editor e(RelationshipMode::Revenue);
        // The name has no extension; the export adds ".xml", as the next check shows.
        const std::string path = inst_->root() + "mapa";
        e.dialogs.queueFile(path);
        QTest::mouseClick(e.window.BntExportar, Qt::LeftButton);
        QVERIFY(fs::exists(path + ".xml"));
        // A cancelled open dialog adds no message; the list below has only the two successes.
        e.dialogs.queueFile(std::nullopt);  // cancelled: nothing
        QTest::mouseClick(e.window.BntImportar, Qt::LeftButton);
        // Importing the file just exported changes no account, so the count is 0.
        e.dialogs.queueFile(path + ".xml");
        QTest::mouseClick(e.window.BntImportar, Qt::LeftButton);
        // Each file dialog is recorded as kind, title, filter name and pattern, joined by "|".
        QCOMPARE(e.dialogs.pickers(),
                 (std::vector<std::string>{
                     "save|Exportar Arquivos de Relacionamento|Arquivos de Exportação|*.xml",
                     "open|Importar Arquivos de Relacionamento|Arquivos de Exportação|*.xml",
                     "open|Importar Arquivos de Relacionamento|Arquivos de Exportação|*.xml"}));
        QCOMPARE(e.dialogs.messageTexts(),
                 (std::vector<std::string>{"Exportado Com Sucesso!",
                                           "Arquivo Importado Com Sucesso!\rContas alteradas: 0"}));

        // A file that is not a mapping file: the guard shows its error, the editor stays usable.
        test::writeFile(inst_->root() + "lixo.xml", "nada");
        // The third message is the error. A depth of 0 shows the wait indication was ended even
        // though the import failed.
        e.dialogs.queueFile(inst_->root() + "lixo.xml");
        QTest::mouseClick(e.window.BntImportar, Qt::LeftButton);
        QCOMPARE(e.dialogs.messages().size(), 3u);
        QVERIFY(e.dialogs.messageTexts().back().find("não é um pacote de dados XML válido") !=
                std::string::npos);
        QCOMPARE(e.dialogs.waitDepth(), 0);
    }

    void automaticRelationshipButton() {
        // Every account under 17 loses its code, so the automatic run has rows to fill.
        inst_->execute(2016, "UPDATE RECDIS SET CONTA_SIOPS_2016 = NULL WHERE CODRE STARTING WITH '17'");
        Editor e(RelationshipMode::Revenue);
        const int row = e.select("172101020001");
        QCOMPARE(e.cell(row, 0), QString());
        // Empty code cells are counted before and after the run. Their difference is the number of
        // accounts filled: 40 empty before and 10 after give 30, and the message must say 30.
        int empty = 0;
        for (int r = 0; r < e.grid()->model()->rowCount(); ++r) empty += e.cell(r, 0).isEmpty();
        QTest::mouseClick(e.window.BitRelacionar, Qt::LeftButton);
        int filled = 0;
        for (int r = 0; r < e.grid()->model()->rowCount(); ++r) filled += e.cell(r, 0).isEmpty();
        filled = empty - filled;
        QVERIFY(filled > 0);
        // The second line tells how many accounts received a code.
        QCOMPARE(
            e.dialogs.messageTexts(),
            std::vector<std::string>{"Relacionamento Automático Executado com Sucesso!\rContas alteradas: " +
                                     std::to_string(filled)});
        // The leading asterisk in the title marks unsaved changes.
        QCOMPARE(e.window.windowTitle(), QStringLiteral("*(NUVA - SIOPS)"));
        QCOMPARE(e.cell(row, 0), QStringLiteral("1721010200"));
        // After the run the grid goes back to its first row.
        QCOMPARE(e.grid()->currentIndex().row(), 0);

        // Run again: nothing left to fill, and the message says so.
        e.dialogs.clear();
        // The recorded messages were cleared, so only the second run's message is compared.
        QTest::mouseClick(e.window.BitRelacionar, Qt::LeftButton);
        QCOMPARE(e.dialogs.messageTexts(),
                 std::vector<std::string>{
                     "Relacionamento Automático Executado com Sucesso!\rContas alteradas: 0"});
    }

    void closingAsksAboutPendingChangesAndStaysWhenTheSaveFails() {
        Editor e(RelationshipMode::Expense);
        // With no edit the window closes at once and asks nothing.
        QTest::mouseClick(e.window.btncancelar, Qt::LeftButton);  // nothing pending
        QVERIFY(!e.window.isVisible());
        QVERIFY(e.dialogs.questions().empty());

        Editor f(RelationshipMode::Expense);
        f.select("3.3.90.30");
        f.window.LimparaCampo1->trigger();
        // The exception and the trigger are created after f has loaded its rows. Only the save's
        // UPDATE of TABCATEC meets them and fails.
        inst_->executeDdl(2016, "CREATE EXCEPTION BLOQUEIO 'Categoria bloqueada'");
        inst_->executeDdl(
            2016, "CREATE TRIGGER T_BLOQUEIO FOR TABCATEC BEFORE UPDATE AS BEGIN EXCEPTION BLOQUEIO; END");
        // Yes to saving before closing; the failed save must keep the window open.
        f.dialogs.queueYesNo(true);
        QTest::keyClick(&f.window, Qt::Key_Escape);
        QVERIFY(f.window.isVisible());  // the save failed: the window stays, the changes pending
        QVERIFY(f.dialogs.messageTexts().back().find("A Alteração NÃO Foi Salva") != std::string::npos);
        // The edit is still pending after the failure, so nothing was dropped.
        QVERIFY(f.window.model().hasPendingChanges(YearTab::Current));

        // No answers the second question, asked by close(), and the window goes without saving.
        f.dialogs.queueYesNo(false);  // the close box asks too; No drops them
        f.window.close();
        QVERIFY(!f.window.isVisible());
        // Two questions in all: one for Esc and one for the close box.
        QCOMPARE(f.dialogs.questions().size(), 2u);
    }

    // Esc on the unsaved-changes question is neither Yes nor No: the window stays with its edits
    // pending, at the close as at a switch of the year tab; a later No still drops them.
    void escOnTheUnsavedChangesQuestionKeepsTheEdits() {
        // Answer::Cancel stands for Esc pressed on the question. Three attempts to leave (Esc, the
        // close box and the tab switch) each ask and each keep the edit.
        Editor e(RelationshipMode::Expense);
        const int row = e.select("3.3.90.30");
        const QString stored = e.cell(row, 0);
        e.window.LimparaCampo1->trigger();

        e.dialogs.queueAnswer(Answer::Cancel);
        QTest::keyClick(&e.window, Qt::Key_Escape);
        QVERIFY(e.window.isVisible());
        QCOMPARE(e.cell(row, 0), QString());
        QVERIFY(e.window.model().hasPendingChanges(YearTab::Current));
        // The asterisk stays, since the edit is still unsaved.
        QCOMPARE(e.window.windowTitle(), QStringLiteral("*(NUVA - SIOPS)"));

        e.dialogs.queueAnswer(Answer::Cancel);
        e.window.close();  // the close box too
        QVERIFY(e.window.isVisible());

        e.dialogs.queueAnswer(Answer::Cancel);
        e.window.RzPageControlD->setCurrentIndex(1);
        // Both the model and the tab control stay on the current year after Cancel.
        QCOMPARE(e.window.model().activeTab(), YearTab::Current);
        QCOMPARE(e.window.RzPageControlD->currentIndex(), 0);
        QCOMPARE(e.cell(row, 0), QString());
        // One question for each of the three attempts, and no message, since nothing was saved.
        QCOMPARE(e.dialogs.questions().size(), size_t(3));
        QVERIFY(e.dialogs.messages().empty());  // nothing saved, nothing said
        // The database still holds the code read before the clear.
        QCOMPARE(inst_->codes(2016, false).at("3.3.90.30"), std::optional<std::string>(stored.toStdString()));

        // No then drops the edit and closes; the stored code stays as it was.
        e.dialogs.queueAnswer(Answer::No);
        QTest::keyClick(&e.window, Qt::Key_Escape);
        QVERIFY(!e.window.isVisible());
        QCOMPARE(inst_->codes(2016, false).at("3.3.90.30"), std::optional<std::string>(stored.toStdString()));
    }

    // Tab leaves the grid for the buttons; Ctrl+Tab changes the year tab (asking about pending
    // changes as a click on the tab does).
    void tabLeavesTheGridAndCtrlTabChangesTheYear() {
        Editor e(RelationshipMode::Revenue);
        // Keyboard focus only moves within the active window, so the test waits for activation
        // first.
        e.window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&e.window));
        e.grid()->setFocus();
        // Tab does not move between cells but leaves the grid for a push button.
        QTest::keyClick(e.grid(), Qt::Key_Tab);
        QVERIFY(qobject_cast<QPushButton*>(QApplication::focusWidget()));
        e.window.DBGridR_BIM->setFocus();
        // Ctrl+Tab from the current-year grid shows the following year. It asks nothing, since
        // nothing is pending.
        QTest::keyClick(e.window.DBGridR_BIM, Qt::Key_Tab, Qt::ControlModifier);
        QCOMPARE(e.window.model().activeTab(), YearTab::Following);
        QCOMPARE(e.window.RzPageControlR->currentIndex(), 1);
        // The second Ctrl+Tab is sent to whatever holds focus after the switch, and brings back
        // the current year.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ControlModifier);
        QCOMPARE(e.window.model().activeTab(), YearTab::Current);
        QVERIFY(e.dialogs.questions().empty());
    }

    void undoAndRedoKeysFollowTheSavedState() {
        Editor e(RelationshipMode::Expense);
        e.window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&e.window));  // window shortcuts need the active window
        const QString caption = QStringLiteral("(NUVA - SIOPS)");
        const QString unsaved = QStringLiteral("*(NUVA - SIOPS)");
        // clean checks both signs of the saved state together: a title without the asterisk and
        // Salvar disabled. notClean checks the opposite of each.
        const auto clean = [&e, &caption] {
            return e.window.windowTitle() == caption && !e.window.btnOK->isEnabled();
        };
        const auto notClean = [&e, &unsaved] {
            return e.window.windowTitle() == unsaved && e.window.btnOK->isEnabled();
        };
        const int row = e.select("3.3.90.30");
        const QString stored = e.cell(row, 0);
        QVERIFY(!stored.isEmpty());
        QVERIFY(clean());
        // With nothing done, undo is disabled and carries only its bare caption. The pop-up menu
        // holds both the undo and the redo actions.
        QVERIFY(!e.window.actUndo->isEnabled());
        QCOMPARE(e.window.actUndo->text(), QStringLiteral("Desfazer"));
        QVERIFY(e.window.PopLimpar->actions().contains(e.window.actUndo));
        QVERIFY(e.window.PopLimpar->actions().contains(e.window.actRedo));

        e.window.LimparaCampo1->trigger();
        QCOMPARE(e.cell(row, 0), QString());
        QVERIFY(notClean());
        // The undo caption names the last action, built from the action's own text.
        QCOMPARE(e.window.actUndo->text(), QStringLiteral("Desfazer Limpar Campo [SIOPS]"));

        // Undoing back to the saved point makes the window clean again. The state follows the undo
        // stack's saved point, not whether any edit was ever made.
        QTest::keyClick(e.grid(), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(e.cell(row, 0), stored);
        QVERIFY(clean());
        QCOMPARE(e.window.actRedo->text(), QStringLiteral("Refazer Limpar Campo [SIOPS]"));
        // Ctrl+Shift+Z redoes the clear and leaves the window unsaved again.
        QTest::keyClick(e.grid(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(e.cell(row, 0), QString());
        QVERIFY(notClean());
        // Saving makes the cleared state the new saved point.
        QTest::mouseClick(e.window.btnOK, Qt::LeftButton);
        QVERIFY(!inst_->codes(2016, false).at("3.3.90.30").has_value());
        QVERIFY(clean());

        // A code typed on the row, from its description cell: unsaved from the first key, and
        // Salvar clicked while typing saves it.
        e.grid()->setCurrentIndex(e.grid()->model()->index(row, 2));
        // The first digit typed on the description cell opens a line editor and already makes the
        // window unsaved.
        QTest::keyClick(e.grid(), Qt::Key_3);
        auto* editor = e.grid()->findChild<QLineEdit*>();
        QVERIFY(editor);
        QVERIFY(notClean());
        // Together with the first key the code becomes "3" + "3903001" = 33903001.
        QTest::keyClicks(editor, QStringLiteral("3903001"));
        // Salvar is clicked with the editor still open. The typed text must reach the model before
        // the save runs.
        QTest::mouseClick(e.window.btnOK, Qt::LeftButton);
        QCOMPARE(inst_->codes(2016, false).at("3.3.90.30"), std::optional<std::string>("33903001"));
        // The clean state is polled with QTRY, so it may settle after events queued by the save.
        QTRY_VERIFY(clean());
        QCOMPARE(e.cell(row, 0), QStringLiteral("33903001"));
        QCOMPARE(e.window.actUndo->text(), QStringLiteral("Desfazer Código Digitado"));

        // Undone past the save it is unsaved again; redone (Ctrl+Y) back to it, not.
        QTest::keyClick(e.grid(), Qt::Key_Z, Qt::ControlModifier);
        // Undoing the typed code goes back past the save, so the window is unsaved again. Ctrl+Y
        // redoes it back to the saved point.
        QCOMPARE(e.cell(row, 0), QString());
        QVERIFY(notClean());
        QTest::keyClick(e.grid(), Qt::Key_Y, Qt::ControlModifier);
        QCOMPARE(e.cell(row, 0), QStringLiteral("33903001"));
        QVERIFY(clean());

        // Nothing unsaved: closing asks nothing.
        QTest::mouseClick(e.window.btncancelar, Qt::LeftButton);
        // Closing asks nothing because the redo ended exactly on the saved point.
        QVERIFY(!e.window.isVisible());
        QVERIFY(e.dialogs.questions().empty());
    }

    // A code still in the cell's editor when the window's close box is clicked reaches the core
    // before the close decides: the unsaved-changes question is asked, and "Sim" saves it.
    void aCodeStillBeingTypedIsNotLostByTheCloseBox() {
        Editor e(RelationshipMode::Expense);
        e.window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&e.window));
        const int row = e.select("3.3.90.30");
        // Typing starts from the description cell, as in the undo test, and the close comes before
        // any commit.
        e.grid()->setCurrentIndex(e.grid()->model()->index(row, 2));
        QTest::keyClick(e.grid(), Qt::Key_3);
        auto* editor = e.grid()->findChild<QLineEdit*>();
        QVERIFY(editor);
        QTest::keyClicks(editor, QStringLiteral("3903002"));
        // The first Yes answers the unsaved-changes question. The second answers a later question
        // that must name the typed code.
        e.dialogs.queueYesNo(true);
        e.dialogs.queueYesNo(true);  // 33903002 is not in the code table: saved all the same
        e.window.close();
        QCOMPARE(e.dialogs.questions().size(), size_t(2));
        // The second question names the typed code, so the editor's text was committed before the
        // close decided.
        QVERIFY(e.dialogs.questions()[1].find("33903002") != std::string::npos);
        QCOMPARE(inst_->codes(2016, false).at("3.3.90.30"), std::optional<std::string>("33903002"));
        QVERIFY(!e.window.isVisible());
    }

    void theMainWindowsMenuItemsOpenTheEditor() {
        // The dialog service, data module, guard and main window are built by hand and wired, so
        // the menu actions open the editor through the scripted service.
        ScriptedDialogService dialogs;
        Tdm dm(dialogs);
        ActionGuard guard(dialogs);
        // Initialization runs through the guard, as the program does.
        guard.run([&] { dm.initialize(); });
        TfrmPrincipalSIOPS2016 main(dm, dialogs, guard, QStringLiteral("maria"));
        wireMainWindow(main, dm, dialogs, guard);
        QStringList titles;
        // The script records each editor's title and rejects it, so each trigger returns at once.
        const auto look = [&titles](QDialog& d) {
            titles << static_cast<TFRelacionar&>(d).lblTitulo->text();
            return int(QDialog::Rejected);
        };
        dialogs.queueDialog(look);
        dialogs.queueDialog(look);
        main.actRevenueRelationship->trigger();
        main.actExpenseRelationship->trigger();
        // Each of the two menu items opens one editor dialog, in the order triggered.
        QCOMPARE(dialogs.dialogs(), (std::vector<std::string>{"FRelacionar", "FRelacionar"}));
        QCOMPARE(titles, (QStringList{QStringLiteral("Relacionamento dos Códigos SIOPS [RECEITA]"),
                                      QStringLiteral("Relacionamento dos Códigos SIOPS [DESPESA]")}));
    }
};

QTEST_MAIN(RelationshipEditorTest)
#include "test_relationship_editor.moc"
