// The guard every user action runs through, the dialog services, the wait window, the help picture
// and the entity search.
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QtTest>
#include <future>
#include <thread>

#include "fixtures/demo_installation.h"
#include "shell/action_guard.h"
#include "shell/data_module.h"
#include "shell/errors.h"
#include "shell/firebird.h"
#include "shell/ui/dialog_service.h"
#include "shell/ui/entity_search.h"
#include "shell/ui/help_window.h"
#include "shell/ui/translations.h"
#include "shell/ui/wait_window.h"
#include "support/demo_copy.h"
#include "support/scripted_dialog_service.h"
#include "support/test_support.h"

using namespace siops;

namespace {

// What the guard shows for an exception raised in an action.
struct Shown {
    // Holds what guard.run returned; the rows expect true when the action finished and false when
    // it threw.
    bool ranToTheEnd;
    // Every message the scripted service recorded during the run, in the order the guard produced
    // them.
    std::vector<UserMessage> messages;
    // Count of calls the guard made to its reconnect callback.
    int reconnects;
};

// Runs one action through a fresh ActionGuard wired to a ScriptedDialogService, so nothing is
// displayed and each message the guard emits is captured. The callback handed to the guard counts
// every reconnect before forwarding to the optional reconnect, which lets a test make the
// reconnect fail as well. Each call builds its own service and counter, so no row sees another
// row's messages.
Shown guarded(const std::function<void()>& action, const std::function<void()>& reconnect = {}) {
    ScriptedDialogService dialogs;
    int reconnects = 0;
    // The lambda captures the counter by reference, which is sound because the guard is destroyed
    // before this function returns.
    ActionGuard guard(dialogs, [&] {
        ++reconnects;
        // An empty std::function is skipped, so with the default argument a reconnect is only
        // counted.
        if (reconnect) reconnect();
    });
    const bool ok = guard.run(action);
    // Messages are read after run returns, so they include any shown while reconnecting.
    return {ok, dialogs.messages(), reconnects};
}

// Collects the top-level wait windows that are currently visible; a wait window that still exists
// but is hidden is not counted.
std::vector<TfrmAguardeVista*> visibleWaitWindows() {
    std::vector<TfrmAguardeVista*> found;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* wait = qobject_cast<TfrmAguardeVista*>(w); wait && wait->isVisible()) found.push_back(wait);
    return found;
}

}  // namespace

// QTEST_MAIN runs each private slot in turn; a slot ending in _data supplies the rows for the slot
// of the same name without that suffix.
class ShellDialogsTest : public QObject {
    Q_OBJECT

    // Made with the test object, after the application.
    test::DemoInstallation inst_;

private slots:
    // Each row picks what the action throws. Kind 3 throws an int, so the guard's handling of
    // something that is not a std::exception is exercised.
    void guardShowsTheTranslationOfWhatAnActionRaises_data() {
        QTest::addColumn<int>(
            "kind");  // 0 AppError dataset, 1 std::runtime_error, 2 SilentAbort, 3 not an exception
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");  // empty: nothing shown
        // The icon of the silent-abort row is never read, because that slot returns as soon as it
        // sees that nothing was shown.
        QTest::addColumn<int>("icon");
        QTest::newRow("key violation, warning")
            << 0 << "Key violation"
            << "Não foi possível inserir este Registro. Violação de Chave!!" << int(MessageIcon::Warning);
        QTest::newRow("anything else")
            << 1 << "boom"
            << "O seguinte erro ocorreu.\rErro:boom" << int(MessageIcon::Information);
        QTest::newRow("silent abort") << 2 << ""
                                      << "" << 0;
        QTest::newRow("not a std::exception")
            << 3 << ""
            << "O seguinte erro ocorreu.\rErro:erro desconhecido" << int(MessageIcon::Information);
    }
    void guardShowsTheTranslationOfWhatAnActionRaises() {
        QFETCH(int, kind);
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QFETCH(int, icon);
        const Shown s = guarded([&] {
            switch (kind) {
                case 0:
                    throw datasetError(text.toStdString());
                case 1:
                    throw std::runtime_error(text.toStdString());
                case 2:
                    throw SilentAbort();
                default:
                    // An int reaches the guard with no text to quote, so the expected message
                    // falls back to "erro desconhecido".
                    throw 42;
            }
        });
        // Every kind throws, so run must report that the action did not finish.
        QVERIFY(!s.ranToTheEnd);
        // None of these texts is a lost connection, so the guard must not reconnect.
        QCOMPARE(s.reconnects, 0);
        if (shown.isEmpty()) {
            QVERIFY(s.messages.empty());
            return;
        }
        // Exactly one message is allowed: the translation replaces the generic text rather than
        // being added to it.
        QCOMPARE(s.messages.size(), size_t(1));
        QCOMPARE(QString::fromStdString(s.messages[0].text), shown);
        QCOMPARE(int(s.messages[0].icon), icon);
    }

    void guardRunsAnActionThatEndsWell() {
        bool ran = false;
        const Shown s = guarded([&] { ran = true; });
        // The flag is set inside the action, so it proves the action actually ran and not only
        // that run returned true.
        QVERIFY(ran && s.ranToTheEnd);
        QVERIFY(s.messages.empty());
    }

    // The engine text about a network request is what the guard reacts to as a lost connection: it
    // shows a message starting with "FALHA DE CONEXÃO" and then calls reconnect once.
    void lostConnectionIsShownThenReconnectedOnce() {
        const auto lost = [] { throw datasetError("Unable to complete network request to host \"x\""); };
        Shown s = guarded(lost);
        QCOMPARE(s.messages.size(), size_t(1));
        QVERIFY(QString::fromStdString(s.messages[0].text).startsWith(QStringLiteral("FALHA DE CONEXÃO")));
        QCOMPARE(s.reconnects, 1);

        // A reconnect that fails the same way is shown too, and does not try again.
        s = guarded(lost, lost);
        // Two messages, one for the action and one for the failed reconnect, while the reconnect
        // count stays at 1, so the guard does not retry in a loop.
        QCOMPARE(s.messages.size(), size_t(2));
        QCOMPARE(s.reconnects, 1);
    }

    // The exception is captured on another thread as an exception_ptr and shown on this one. A
    // null pointer must show nothing, so only the worker's error appears.
    void guardShowsAnErrorCarriedFromAnotherThread() {
        ScriptedDialogService dialogs;
        ActionGuard guard(dialogs);
        std::exception_ptr error;
        std::thread([&] {
            try {
                throw otherError("no worker");
            } catch (...) {
                error = std::current_exception();
            }
        }).join();
        guard.show(nullptr);
        guard.show(error);
        // otherError is worded through the same "O seguinte erro ocorreu" template as a
        // std::runtime_error.
        QCOMPARE(dialogs.messageTexts(),
                 std::vector<std::string>{"O seguinte erro ocorreu.\rErro:no worker"});
    }

    void textsAndFiltersForQt_data() {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("filter");
        QTest::newRow("cr") << "a\rb"
                            << "a\nb"
                            << "";
        // CR LF counts as a single break, so "a\r\nb" gives "a\nb" and not two newlines.
        QTest::newRow("cr lf and lf") << "a\r\nb\nc"
                                      << "a\nb\nc"
                                      << "";
        QTest::newRow("one filter") << "Arquivos de Exportação|*.xml"
                                    << "Arquivos de Exportação|*.xml"
                                    << "Arquivos de Exportação (*.xml)";
        QTest::newRow("two filters, two patterns") << "Planilhas|*.xlsx;*.xls|Todos|*.*"
                                                   << "Planilhas|*.xlsx;*.xls|Todos|*.*"
                                                   << "Planilhas (*.xlsx *.xls);;Todos (*.*)";
    }
    void textsAndFiltersForQt() {
        QFETCH(QString, input);
        QFETCH(QString, text);
        QFETCH(QString, filter);
        QCOMPARE(displayText(input.toStdString()), text);
        // Rows with an empty filter check only the text conversion.
        if (!filter.isEmpty()) QCOMPARE(qtFileFilter(input.toStdString()), filter);
    }

    // Queued answers are consumed in order. Once its queue is empty, the scripted service answers
    // no: askYesNo gives false, a file choice gives an empty optional, and execDialog gives
    // Rejected.
    void scriptedServiceAnswersInOrderThenNo() {
        ScriptedDialogService d;
        d.queueYesNo(true);
        d.queueFile(std::string("/tmp/a.xml"));
        QCOMPARE(d.askYesNo("Atenção", "Gravar?"), true);
        QCOMPARE(d.askYesNo("Atenção", "De novo?"), false);
        QCOMPARE(d.chooseSaveFile("Exportar", "Arquivos de Exportação|*.xml", ""),
                 std::optional<std::string>("/tmp/a.xml"));
        QCOMPARE(d.chooseOpenFile("Importar", "Arquivos de Exportação|*.xml", ""),
                 std::optional<std::string>());
        // Every question is recorded as "title|text", including one answered by the empty-queue
        // default.
        QCOMPARE(d.questions(), (std::vector<std::string>{"Atenção|Gravar?", "Atenção|De novo?"}));
        QDialog dialog;
        QCOMPARE(d.execDialog(dialog), int(QDialog::Rejected));
        // The scripted execDialog returns without ever making the dialog visible.
        QVERIFY(!dialog.isVisible());
    }

    // The real question: Yes and No are its buttons; Esc and the close box answer neither.
    void theQuestionsEscIsNeitherYesNorNo_data() {
        QTest::addColumn<int>("press");  // 0: Sim, 1: Não, 2: Esc, 3: the close box
        QTest::addColumn<int>("answer");
        QTest::newRow("Sim") << 0 << int(Answer::Yes);
        QTest::newRow("Não") << 1 << int(Answer::No);
        QTest::newRow("Esc") << 2 << int(Answer::Cancel);
        QTest::newRow("close box") << 3 << int(Answer::Cancel);
    }
    // A zero-delay timer fires inside the modal event loop of askYesNoOrCancel, so it can inspect
    // the open message box and press one of its buttons.
    void theQuestionsEscIsNeitherYesNorNo() {
        QFETCH(int, press);
        QFETCH(int, answer);
        QtDialogService dialogs;
        QStringList shownButtons;
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box) return;
            for (QAbstractButton* b : box->buttons())
                if (b->isVisible()) shownButtons << b->text();
            if (press == 0) box->button(QMessageBox::Yes)->click();
            if (press == 1) box->button(QMessageBox::No)->click();
            if (press == 2) QTest::keyClick(box, Qt::Key_Escape);
            if (press == 3) box->close();
        });
        QCOMPARE(int(dialogs.askYesNoOrCancel("Atenção", "Existem Dados Sem Gravar?")), answer);
        // Sorting makes the comparison independent of the order of the buttons in the box.
        shownButtons.sort();
        QCOMPARE(shownButtons, (QStringList{QStringLiteral("&Não"), QStringLiteral("&Sim")}));
    }

    // A question whose Yes would write what the user should look at first: Enter answers No.
    void aQuestionThatDefaultsToNoAnswersNoToEnter() {
        // Both questions share one service. Return answers No for askYesNoDefaultNo but Yes for
        // askYesNoOrCancel, so the default button depends on the method called.
        QtDialogService dialogs;
        QTimer::singleShot(0, [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
                QTest::keyClick(box, Qt::Key_Return);
        });
        QCOMPARE(int(dialogs.askYesNoDefaultNo("Atenção", "Gravar assim mesmo?")), int(Answer::No));
        // A new timer is armed for the second question because singleShot fires only once.
        QTimer::singleShot(0, [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
                QTest::keyClick(box, Qt::Key_Return);
        });
        QCOMPARE(int(dialogs.askYesNoOrCancel("Atenção", "Existem Dados Sem Gravar?")), int(Answer::Yes));
    }

    // Qt's own texts come in Portuguese whatever the locale of the machine (the tests run under
    // LC_ALL=C.UTF-8): a standard button, the file dialog's buttons, a text field's context menu.
    void standardDialogsSpeakPortugueseUnderTheCLocale() {
        // Precondition: under the C locale, Portuguese texts can only come from the installed
        // translations and not from the machine's language.
        QCOMPARE(QLocale::system().language(), QLocale::C);
        QVERIFY(installPortugueseTranslations(*QCoreApplication::instance()));

        QDialogButtonBox box(QDialogButtonBox::Cancel | QDialogButtonBox::Save | QDialogButtonBox::Open);
        // Ampersands are removed so the check does not depend on where a translation puts the
        // mnemonic.
        QCOMPARE(box.button(QDialogButtonBox::Cancel)->text().remove(QLatin1Char('&')),
                 QStringLiteral("Cancelar"));
        QCOMPARE(box.button(QDialogButtonBox::Save)->text().remove(QLatin1Char('&')),
                 QStringLiteral("Salvar"));

        QFileDialog files(nullptr, QStringLiteral("Selecione o Diretório"));
        // The non-native dialog is forced because only Qt's own widgets can be found with
        // findChildren and carry Qt's translated texts.
        files.setOption(QFileDialog::DontUseNativeDialog);
        files.setFileMode(QFileDialog::Directory);
        QStringList texts;
        for (QAbstractButton* b : files.findChildren<QAbstractButton*>()) texts << b->text();
        for (QLabel* l : files.findChildren<QLabel*>()) texts << l->text();
        QVERIFY2(texts.contains(QStringLiteral("&Cancelar")) || texts.contains(QStringLiteral("Cancelar")),
                 qPrintable(texts.join(QLatin1Char('|'))));
        // The English text must be absent as well, so the translation replaced it rather than
        // appearing beside it.
        QVERIFY2(!texts.contains(QStringLiteral("&Cancel")) && !texts.contains(QStringLiteral("Cancel")),
                 qPrintable(texts.join(QLatin1Char('|'))));

        QLineEdit field;
        // createStandardContextMenu hands the menu to the caller; the unique_ptr deletes it.
        std::unique_ptr<QMenu> menu(field.createStandardContextMenu());
        QStringList entries;
        for (QAction* a : menu->actions())
            if (!a->isSeparator())
                entries << a->text().section(QLatin1Char('\t'), 0, 0).remove(QLatin1Char('&'));
        QVERIFY2(entries.contains(QStringLiteral("Copiar")) && entries.contains(QStringLiteral("Colar")),
                 qPrintable(entries.join(QLatin1Char('|'))));
    }

    // A maximum of 1 hides the bar and 10 shows it. Tag 99 hides the bar even with 10 and keeps
    // the caption the caller set; with the other tag, that caption reads back as "Aguarde...".
    void waitWindowVariants_data() {
        QTest::addColumn<int>("tag");
        QTest::addColumn<int>("maximum");
        QTest::addColumn<bool>("barShown");
        QTest::addColumn<QString>("caption");
        QTest::newRow("maximum 1: no bar") << 0 << 1 << false << "Aguarde...";
        QTest::newRow("maximum 10: the bar") << 0 << 10 << true << "Aguarde...";
        QTest::newRow("tag 99: no bar, caption kept") << 99 << 10 << false << "Gravando...";
    }
    void waitWindowVariants() {
        QFETCH(int, tag);
        QFETCH(int, maximum);
        QFETCH(bool, barShown);
        QFETCH(QString, caption);
        // Precondition: no override cursor is left over, so the checks below see only the one this
        // window sets.
        QVERIFY(!QApplication::overrideCursor());
        {
            // The window lives in its own scope so its destructor runs before the final cursor
            // check.
            TfrmAguardeVista wait;
            wait.setTag(tag);
            wait.setMaximum(maximum);
            wait.lblCaption->setText(QStringLiteral("Gravando..."));
            wait.show();
            // The size is the same for every variant.
            QCOMPARE(wait.size(), QSize(399, 100));
            QCOMPARE(wait.PROGRESS->isVisible(), barShown);
            QCOMPARE(wait.lblCaption->text(), caption);
            // Showing the window pushes a wait cursor as the application's override cursor.
            QVERIFY(QApplication::overrideCursor());
            QCOMPARE(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
        }
        QVERIFY(!QApplication::overrideCursor());  // restored by the destruction
    }

    void qtServiceShowsOneWaitWindowForNestedWaitsAlsoFromAWorker() {
        QtDialogService dialogs;
        // Nested begins share one window, and the service's window shows no progress bar.
        dialogs.beginWait();
        dialogs.beginWait();
        QCOMPARE(visibleWaitWindows().size(), size_t(1));
        QVERIFY(!visibleWaitWindows()[0]->PROGRESS->isVisible());
        // The first endWait only closes the inner wait; the window stays until the matching outer
        // end.
        dialogs.endWait();
        QCOMPARE(visibleWaitWindows().size(), size_t(1));
        dialogs.endWait();
        QVERIFY(visibleWaitWindows().empty());
        // Balanced ends also remove the wait cursor.
        QVERIFY(!QApplication::overrideCursor());

        // From a worker the calls run on this thread, which keeps answering meanwhile.
        std::atomic<int> step{0};
        std::promise<void> endIt;
        // The future is moved into the worker by the init-capture, so the worker alone waits on
        // it.
        std::thread worker([&, ended = endIt.get_future()] {
            dialogs.beginWait();
            step = 1;
            // The worker blocks here, holding its wait open while this thread checks the window.
            ended.wait();
            dialogs.endWait();
            step = 3;
        });
        // QTRY_COMPARE processes events while it polls, which is how this thread keeps answering
        // the worker's beginWait.
        QTRY_COMPARE(step.load(), 1);
        QCOMPARE(visibleWaitWindows().size(), size_t(1));
        endIt.set_value();
        // The worker's endWait likewise returns only after this thread has handled it, and only
        // then does step become 3.
        QTRY_COMPARE(step.load(), 3);
        // Joining before the last check ensures the worker's calls have fully returned.
        worker.join();
        QVERIFY(visibleWaitWindows().empty());
    }

    // An entity name or an engine text that looks like markup is shown as typed, never rendered.
    void messageBoxesShowTextAsTyped() {
        QtDialogService dialogs;
        const std::string text = "<b>PREFEITURA</b> & <i>FUNDO</i>";
        // The same markup text goes through both the plain message and the question. The timer
        // reads the box's text and format, then dismisses it with Ok or No.
        for (const bool question : {false, true}) {
            QString shown;
            Qt::TextFormat format = Qt::AutoText;
            QTimer::singleShot(0, [&] {
                auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                if (!box) return;
                shown = box->text();
                format = box->textFormat();
                box->button(question ? QMessageBox::No : QMessageBox::Ok)->click();
            });
            if (question)
                dialogs.askYesNo("Atenção", text);
            else
                dialogs.showMessage({true, "Atenção", text, MessageIcon::Information, false});
            QCOMPARE(shown, QString::fromStdString(text));
            // AutoText or RichText would render the tags; PlainText keeps them as typed.
            QCOMPARE(format, Qt::PlainText);
        }
    }

    // The help window's title, fixed size and picture label are checked; a null pixmap would mean
    // the picture did not load.
    void helpPictureWindow() {
        TfrmHelp help;
        help.show();
        QCOMPARE(help.windowTitle(), QStringLiteral("Ajuda"));
        QCOMPARE(help.size(), QSize(570, 144));
        QVERIFY(!help.picture->pixmap().isNull());
        QCOMPARE(help.picture->size(), QSize(559, 129));
    }

    // A second entity, code 9, is inserted with the first entity's name to check that duplicate
    // names are both listed; it is deleted again at the end.
    void entitySearchListsByNameAndHandsBackTheChosenRow() {
        ScriptedDialogService dialogs;
        Tdm dm(dialogs);
        dm.initialize();
        {
            // A second entity of the same name is listed too.
            fb::Transaction tr(dm.Conexao.connection());
            // The name is bound as the :NOME parameter rather than pasted into the SQL text.
            fb::execute(tr, "INSERT INTO TABEMPRESA (EMPRESA, NOME, CODAUDESP) VALUES (9, :NOME, '0')",
                        {{"NOME", inst_.model.current.entities[0].name}});
            // The commit comes before the search is built, so the search's query sees the new row.
            tr.commit();
        }
        TFrmPesquisaEmpresa search(dm);
        search.cdsLocEmpresaOpen();
        // One row for each entity in the installation model, plus the inserted one.
        QCOMPARE(search.grid->rowCount(), static_cast<int>(inst_.model.current.entities.size()) + 1);
        QStringList names;
        for (int r = 0; r < search.grid->rowCount(); ++r) names << search.grid->item(r, 1)->text();
        QStringList sorted = names;
        // The expected order compares the UTF-8 bytes of std::string rather than using QString
        // ordering, and the grid must match that byte order.
        std::sort(sorted.begin(), sorted.end(),
                  [](const QString& a, const QString& b) { return a.toStdString() < b.toStdString(); });
        QCOMPARE(names, sorted);
        QCOMPARE(names.count(QString::fromStdString(inst_.model.current.entities[0].name)), 2);
        // The first two rows have different backgrounds, so neighbouring rows are shaded
        // differently.
        QCOMPARE(search.grid->item(0, 0)->background().color(), QColor(0xEF, 0xEF, 0xE6));
        QCOMPARE(search.grid->item(1, 0)->background().color(), QColor(0xF7, 0xF7, 0xEF));

        search.grid->selectRow(2);
        // chosen reads the code and name from columns 0 and 1 of the selected row.
        const EntityChoice chosen = search.chosen();
        QCOMPARE(QString::fromStdString(chosen.empresa), search.grid->item(2, 0)->text());
        QCOMPARE(QString::fromStdString(chosen.nome), search.grid->item(2, 1)->text());
        // OK is the default button, so Enter confirms the choice.
        QVERIFY(search.btnOk->isDefault());
        {
            fb::Transaction tr(dm.Conexao.connection());
            // Removing row 9 leaves the installation as the other tests expect it.
            fb::execute(tr, "DELETE FROM TABEMPRESA WHERE EMPRESA = 9");
            tr.commit();
        }
    }

    void entitySearchOnAnEmptyListGivesNothing() {
        ScriptedDialogService dialogs;
        Tdm dm(dialogs);
        // Without initialize or cdsLocEmpresaOpen the grid has no rows, and chosen returns empty
        // strings rather than failing.
        TFrmPesquisaEmpresa search(dm);  // no query run: an empty grid
        const EntityChoice chosen = search.chosen();
        QVERIFY(chosen.empresa.empty() && chosen.nome.empty());
    }
};

// QTEST_MAIN supplies main, creating the application before the test object and then running the
// slots.
QTEST_MAIN(ShellDialogsTest)
#include "test_shell_dialogs.moc"
