#pragma once
// The relationship editor as the Qt Tests and the screenshots drive it: one mode over the data
// module of the installation NUVA_CONFIG_DIR names, with scripted dialogs, shown.

#include <QAbstractItemModel>
#include <QColor>
#include <QImage>
#include <QTableView>
#include <string>

#include "relationship/ui/relationship_editor.h"
#include "shell/action_guard.h"
#include "shell/data_module.h"
#include "support/scripted_dialog_service.h"

namespace siops::test {

struct RelationshipEditorHarness {
    explicit RelationshipEditorHarness(RelationshipMode mode) : window(dm, dialogs, guard, mode) {
        guard.run([this] { dm.initialize(); });
        window.show();
    }
    // The grid of the year tab in view.
    QTableView* grid() const { return window.grid(window.model().activeTab()); }
    // The grid's row of an account (CODRE or CATEC), or -1.
    int row(const std::string& account) const {
        const int column = window.model().mode() == RelationshipMode::Revenue ? 2 : 1;
        const QAbstractItemModel* m = grid()->model();
        for (int r = 0; r < m->rowCount(); ++r)
            if (m->index(r, column).data().toString().toStdString() == account) return r;
        return -1;
    }
    // The account's row made current and scrolled into view; -1 when the grid has no such account.
    int select(const std::string& account) {
        const int r = row(account);
        if (r >= 0) {
            grid()->setCurrentIndex(grid()->model()->index(r, 0));
            grid()->scrollTo(grid()->model()->index(r, 0));
        }
        return r;
    }
    QString cell(int r, int column) const { return grid()->model()->index(r, column).data().toString(); }
    // The SIOPS code the grid shows for an account.
    QString code(const std::string& account) const { return cell(row(account), 0); }
    // The colour the grid paints at the right end of a cell (away from its text).
    QColor colour(int r, int column) const {
        return pixel(r, column,
                     [](const QRect& cell) { return QPoint(cell.right() - 4, cell.center().y()); });
    }
    // The colour painted at the left edge of an account's code cell (where a changed row has its mark).
    QColor markColour(const std::string& account) const {
        return pixel(row(account), 0,
                     [](const QRect& cell) { return QPoint(cell.left() + 1, cell.center().y()); });
    }

    ScriptedDialogService dialogs;
    Tdm dm{dialogs};
    ActionGuard guard{dialogs};
    TFRelacionar window;

private:
    template <class Where>
    QColor pixel(int r, int column, Where where) const {
        QTableView* g = grid();
        const QModelIndex index = g->model()->index(r, column);
        g->scrollTo(index);
        const QPoint at = where(g->visualRect(index));
        const QImage image = g->viewport()->grab().toImage();
        const qreal ratio = image.devicePixelRatio();
        return image.pixelColor(QPoint(int(at.x() * ratio), int(at.y() * ratio)));
    }
};

}  // namespace siops::test
