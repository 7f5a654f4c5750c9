// "Copiar para o Exercício Seguinte" in the relationship editor on a demo installation: the button
// beside the following year's tab, the preview grouped by outcome with its check boxes, "Aplicar"
// with the changed rows marked on the following year's tab until saved, and "Cancelar". With
// SIOPS_SCREENSHOT_DIR set it also writes a screenshot of the preview there.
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
#include "support/scripted_dialog_service.h"

using namespace siops;
namespace fs = std::filesystem;

namespace {

struct Editor {
    explicit Editor(RelationshipMode mode) : window(dm, dialogs, guard, mode) {
        guard.run([this] { dm.initialize(); });
        window.show();
    }
    QTableView* grid() const { return window.grid(window.model().activeTab()); }
    int row(const std::string& account) const {
        const int column = window.model().mode() == RelationshipMode::Revenue ? 2 : 1;
        for (int r = 0; r < grid()->model()->rowCount(); ++r)
            if (grid()->model()->index(r, column).data().toString().toStdString() == account) return r;
        return -1;
    }
    QString code(const std::string& account) const {
        return grid()->model()->index(row(account), 0).data().toString();
    }
    // The colour painted at the left edge of a row's code cell (where a changed row has its mark).
    QColor markColour(const std::string& account) const {
        QTableView* g = grid();
        const QModelIndex index = g->model()->index(row(account), 0);
        g->scrollTo(index);
        const QRect r = g->visualRect(index);
        const QImage image = g->viewport()->grab().toImage();
        const qreal ratio = image.devicePixelRatio();
        return image.pixelColor(QPoint(int((r.left() + 1) * ratio), int(r.center().y() * ratio)));
    }

    ScriptedDialogService dialogs;
    Tdm dm{dialogs};
    ActionGuard guard{dialogs};
    TFRelacionar window;
};

QTreeWidgetItem* rowOf(QTreeWidgetItem* group, const QString& account) {
    for (int i = 0; i < group->childCount(); ++i)
        if (group->child(i)->text(0) == account) return group->child(i);
    return nullptr;
}

const QColor kMark(kChangedCode.r, kChangedCode.g, kChangedCode.b);

}  // namespace

class CarryOverWindowTest : public QObject {
    Q_OBJECT
    std::unique_ptr<test::Installation> inst_;

private slots:
    void init() { inst_ = std::make_unique<test::Installation>(); }
    void cleanup() { inst_.reset(); }

    void previewAppliesMarksAndSaves() {
        const auto stored2016 = inst_->codes(2016, false);
        Editor e(RelationshipMode::Expense);
        QVERIFY(e.window.BitCopiarSeguinte->isVisible());
        QCOMPARE(e.window.BitCopiarSeguinte->text(), QStringLiteral("Copiar para o\nExercício Seguinte"));

        QStringList headings;
        e.dialogs.queueDialog([&](QDialog& d) {
            auto& preview = static_cast<TFCopiarSeguinte&>(d);
            for (int i = 0; i < preview.tvPropostas->topLevelItemCount(); ++i)
                headings << preview.tvPropostas->topLevelItem(i)->text(0);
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
            preview.chTodasDiferentes->setChecked(true);
            if (different->checkState(0) != Qt::Checked) return int(QDialog::Rejected);
            different->setCheckState(0, Qt::Unchecked);
            if (preview.chTodasDiferentes->isChecked()) return int(QDialog::Rejected);
            different->setCheckState(0, Qt::Checked);
            QTest::mouseClick(preview.btnAplicar, Qt::LeftButton);
            return preview.result();
        });
        QTest::mouseClick(e.window.BitCopiarSeguinte, Qt::LeftButton);
        QCOMPARE(e.dialogs.dialogs(), std::vector<std::string>{"FCopiarSeguinte"});
        QCOMPARE(headings.size(), 6);
        QCOMPARE(headings[0], QStringLiteral("copiar (1)"));
        QVERIFY(headings[1].startsWith(QStringLiteral("já relacionada (")));
        QCOMPARE(headings[2], QStringLiteral("diferente (1)"));
        QCOMPARE(headings[3], QStringLiteral("código não aceito (1)"));
        QCOMPARE(headings[4], QStringLiteral("sem correspondente (1)"));
        QVERIFY(headings[5].startsWith(QStringLiteral("sem código no exercício atual (")));

        // On the following year's tab, both changes pending and marked; the others not.
        QCOMPARE(e.window.model().activeTab(), YearTab::Following);
        QCOMPARE(e.window.RzPageControlD->currentIndex(), 1);
        QCOMPARE(e.code("3.3.90.36"), QStringLiteral("33903600"));
        QCOMPARE(e.code("3.3.90.39"), QStringLiteral("33903900"));
        QVERIFY(e.window.windowTitle().startsWith(QStringLiteral("*")));
        QCOMPARE(e.markColour("3.3.90.36"), kMark);
        QCOMPARE(e.markColour("3.3.90.39"), kMark);
        QVERIFY(e.markColour("3.3.90.30") != kMark);

        QTest::mouseClick(e.window.btnOK, Qt::LeftButton);
        const auto saved = inst_->codes(2017, false);
        QCOMPARE(saved.at("3.3.90.36"), std::optional<std::string>("33903600"));
        QCOMPARE(saved.at("3.3.90.39"), std::optional<std::string>("33903900"));
        QCOMPARE(saved.at("3.3.90.47"), std::optional<std::string>());
        QVERIFY(inst_->codes(2016, false) == stored2016);
        QVERIFY(e.markColour("3.3.90.36") != kMark);
    }

    void cancelChangesNothingAndTheButtonNeedsTheFollowingYear() {
        const auto stored2017 = inst_->codes(2017, true);
        {
            Editor e(RelationshipMode::Revenue);
            e.dialogs.queueDialog([](QDialog& d) {
                QTest::mouseClick(static_cast<TFCopiarSeguinte&>(d).btnCancelar, Qt::LeftButton);
                return d.result();
            });
            QTest::mouseClick(e.window.BitCopiarSeguinte, Qt::LeftButton);
            QCOMPARE(e.dialogs.dialogs().size(), std::size_t{1});
            QCOMPARE(e.window.model().activeTab(), YearTab::Current);
            QVERIFY(e.window.model().isClean());
        }
        QVERIFY(inst_->codes(2017, true) == stored2017);
        fs::remove(inst_->database(2017));
        Editor without(RelationshipMode::Revenue);
        QVERIFY(!without.window.BitCopiarSeguinte->isVisible());
    }

    void screenshot() {
        const QByteArray dir = qgetenv("SIOPS_SCREENSHOT_DIR");
        if (dir.isEmpty()) QSKIP("SIOPS_SCREENSHOT_DIR not set");
        Editor e(RelationshipMode::Revenue);
        QVERIFY(QTest::qWaitForWindowExposed(&e.window));
        e.dialogs.queueDialog([dir](QDialog& d) {
            auto& preview = static_cast<TFCopiarSeguinte&>(d);
            (void)QTest::qWaitForWindowExposed(&preview);
            preview.tvPropostas->setFocus();
            (void)QTest::qWaitFor([&preview] { return preview.tvPropostas->hasFocus(); });
            preview.grab().save(QString::fromUtf8(dir) + QStringLiteral("/carry-over-preview.png"));
            QTest::mouseClick(preview.btnAplicar, Qt::LeftButton);
            return preview.result();
        });
        QTest::mouseClick(e.window.BitCopiarSeguinte, Qt::LeftButton);
        QVERIFY(fs::exists(dir.toStdString() + "/carry-over-preview.png"));
        QCoreApplication::processEvents();  // the editor shows the codes applied from its event loop
        QVERIFY(e.window.grab().save(QString::fromUtf8(dir) + QStringLiteral("/carry-over-applied.png")));
    }
};

QTEST_MAIN(CarryOverWindowTest)
#include "test_carry_over_window.moc"
