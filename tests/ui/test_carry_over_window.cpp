// "Copiar para o Exercício Seguinte" in the relationship editor on a demo installation: the button
// beside the following year's tab, the preview grouped by outcome with its check boxes, "Aplicar"
// with the changed rows marked on the following year's tab until saved, and "Cancelar".
#include <QCheckBox>
#include <QPushButton>
#include <QTableView>
#include <QTreeWidget>
#include <QtTest>
#include <filesystem>

#include "relationship/messages.h"
#include "relationship/relationship_fixture.h"
#include "relationship/ui/carry_over_window.h"
#include "relationship/ui/relationship_editor.h"
#include "shell/action_guard.h"
#include "shell/data_module.h"
#include "support/relationship_editor_harness.h"
#include "support/scripted_dialog_service.h"

using namespace siops;
namespace fs = std::filesystem;

namespace {

using Editor = test::RelationshipEditorHarness;

// Matches the first column of the direct children of one outcome group; it returns null when the
// account is not there, and the script then rejects.
QTreeWidgetItem* rowOf(QTreeWidgetItem* group, const QString& account) {
    for (int i = 0; i < group->childCount(); ++i)
        if (group->child(i)->text(0) == account) return group->child(i);
    return nullptr;
}

// The mark colour of a changed code cell, built from kChangedCode; markColour() readings are
// compared against it.
const QColor kMark(kChangedCode.r, kChangedCode.g, kChangedCode.b);

}  // namespace

// init() gives each test a fresh installation and cleanup() drops it, so codes saved by one test
// never reach the next.
class CarryOverWindowTest : public QObject {
    Q_OBJECT
    std::unique_ptr<test::Installation> inst_;

private slots:
    void init() { inst_ = std::make_unique<test::Installation>(); }
    void cleanup() { inst_.reset(); }

    // Expense mode: the preview is driven by a script queued before the click, because execDialog
    // runs that script while the modal window is shown.
    void previewAppliesMarksAndSaves() {
        // The current year's stored codes, kept to show at the end that applying and saving wrote
        // only the following year.
        const auto stored2016 = inst_->codes(2016, false);
        Editor e(RelationshipMode::Expense);
        QVERIFY(e.window.BitCopiarSeguinte->isVisible());
        QCOMPARE(e.window.BitCopiarSeguinte->text(), QStringLiteral("Copiar para o\nExercício Seguinte"));

        QStringList headings;
        // Inside the modal, QVERIFY cannot be used because the lambda must return an int; any
        // unmet expectation returns Rejected instead, and the later checks of pending changes then
        // fail.
        e.dialogs.queueDialog([&](QDialog& d) {
            auto& preview = static_cast<CarryOverWindow&>(d);
            for (int i = 0; i < preview.proposalsView->topLevelItemCount(); ++i)
                headings << preview.proposalsView->topLevelItem(i)->text(0);
            QTreeWidgetItem* copy = rowOf(preview.groupItem(CarryOutcome::Copy), QStringLiteral("3.3.90.36"));
            if (!copy) return int(QDialog::Rejected);
            // Both codes and the description; only "diferente" rows have a box.
            if (copy->text(1) != QStringLiteral("33903600") || !copy->text(2).isEmpty() ||
                copy->text(3).isEmpty() || (copy->flags() & Qt::ItemIsUserCheckable))
                return int(QDialog::Rejected);
            QTreeWidgetItem* different =
                rowOf(preview.groupItem(CarryOutcome::Different), QStringLiteral("3.3.90.39"));
            if (!different || different->checkState(0) != Qt::Unchecked) return int(QDialog::Rejected);
            QTreeWidgetItem* refused =
                rowOf(preview.groupItem(CarryOutcome::NotAccepted), QStringLiteral("3.3.90.47"));
            if (!refused || !refused->text(4).contains(QStringLiteral("título")))
                return int(QDialog::Rejected);
            // All at once, then one taken back by hand: the box for all follows.
            preview.allDifferentCheckBox->setChecked(true);
            if (different->checkState(0) != Qt::Checked) return int(QDialog::Rejected);
            different->setCheckState(0, Qt::Unchecked);
            if (preview.allDifferentCheckBox->isChecked()) return int(QDialog::Rejected);
            different->setCheckState(0, Qt::Checked);
            // Clicking Aplicar lets the window close itself; execDialog then does not call done
            // again and returns this result.
            QTest::mouseClick(preview.applyButton, Qt::LeftButton);
            return preview.result();
        });
        QTest::mouseClick(e.window.BitCopiarSeguinte, Qt::LeftButton);
        // Exactly one modal was run, identified by its object name.
        QCOMPARE(e.dialogs.dialogs(), std::vector<std::string>{"carryOverWindow"});
        // Six groups in a fixed order; two of the counts depend on the demo data, so only their
        // prefixes are checked.
        QCOMPARE(headings.size(), 6);
        QCOMPARE(headings[0], QStringLiteral("copiar (1)"));
        QVERIFY(headings[1].startsWith(QStringLiteral("já relacionada (")));
        QCOMPARE(headings[2], QStringLiteral("diferente (1)"));
        QCOMPARE(headings[3], QStringLiteral("código não aceito (1)"));
        QCOMPARE(headings[4], QStringLiteral("sem correspondente (1)"));
        QVERIFY(headings[5].startsWith(QStringLiteral("sem código no exercício atual (")));

        // On the following year's tab, both changes pending and marked; the others not.
        QCOMPARE(e.window.model().activeTab(), YearTab::Following);
        // Applying moves the editor to the following year's tab, which is page 1 of the page
        // control.
        QCOMPARE(e.window.RzPageControlD->currentIndex(), 1);
        QCOMPARE(e.code("3.3.90.36"), QStringLiteral("33903600"));
        QCOMPARE(e.code("3.3.90.39"), QStringLiteral("33903900"));
        QVERIFY(e.window.windowTitle().startsWith(QStringLiteral("*")));
        QCOMPARE(e.markColour("3.3.90.36"), kMark);
        QCOMPARE(e.markColour("3.3.90.39"), kMark);
        // A row that was not carried over keeps its unmarked colour.
        QVERIFY(e.markColour("3.3.90.30") != kMark);

        // OK saves the changes: 2017 gets both codes, the refused account stays without a code,
        // 2016 is untouched, and the mark disappears once saved.
        QTest::mouseClick(e.window.btnOK, Qt::LeftButton);
        const auto saved = inst_->codes(2017, false);
        QCOMPARE(saved.at("3.3.90.36"), std::optional<std::string>("33903600"));
        QCOMPARE(saved.at("3.3.90.39"), std::optional<std::string>("33903900"));
        QCOMPARE(saved.at("3.3.90.47"), std::optional<std::string>());
        QVERIFY(inst_->codes(2016, false) == stored2016);
        QVERIFY(e.markColour("3.3.90.36") != kMark);
    }

    // Revenue mode: Cancel leaves the model clean on the current tab and the database unchanged;
    // once the 2017 database is removed, the button is hidden.
    void cancelChangesNothingAndTheButtonNeedsTheFollowingYear() {
        const auto stored2017 = inst_->codes(2017, true);
        {
            // The editor lives only inside this block, so it is gone before its database file is
            // removed below.
            Editor e(RelationshipMode::Revenue);
            QStringList cut;
            e.dialogs.queueDialog([&cut](QDialog& d) {
                auto& preview = static_cast<CarryOverWindow&>(d);
                // The script shows the window and waits for it to be exposed, so column widths are
                // laid out before they are measured; a failure is noted in cut and reported later.
                d.show();
                if (!QTest::qWaitForWindowExposed(&d)) cut << QStringLiteral("(the window was never shown)");
                // The revenue descriptions are long: none is cut, closed groups opened too.
                QTreeWidget* view = preview.proposalsView;
                // Expanding every group lays out the rows of groups that start collapsed, so their
                // descriptions are measured too.
                view->expandAll();
                const QFontMetrics metrics(view->font());
                for (int g = 0; g < view->topLevelItemCount(); ++g)
                    for (int i = 0; i < view->topLevelItem(g)->childCount(); ++i) {
                        const QTreeWidgetItem* row = view->topLevelItem(g)->child(i);
                        const QString name = row->text(3);
                        // A description wider than column 3 at the view's font would be cut short;
                        // it is collected and listed by QVERIFY2.
                        if (view->columnWidth(3) < metrics.horizontalAdvance(name)) cut << name;
                    }
                QTest::mouseClick(preview.cancelButton, Qt::LeftButton);
                // The cancel button closes the dialog itself, so the result is read back from the
                // dialog.
                return d.result();
            });
            QTest::mouseClick(e.window.BitCopiarSeguinte, Qt::LeftButton);
            QCOMPARE(e.dialogs.dialogs().size(), std::size_t{1});
            QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QStringLiteral(" | "))));
            QCOMPARE(e.window.model().activeTab(), YearTab::Current);
            QVERIFY(e.window.model().isClean());
        }
        QVERIFY(inst_->codes(2017, true) == stored2017);
        // Without the following year's database the editor has no following year, so the
        // carry-over button is not shown.
        fs::remove(inst_->database(2017));
        Editor without(RelationshipMode::Revenue);
        QVERIFY(!without.window.BitCopiarSeguinte->isVisible());
    }
};

// Creates the application that widget tests need and runs each private slot, with init and cleanup
// around every one.
QTEST_MAIN(CarryOverWindowTest)
#include "test_carry_over_window.moc"
