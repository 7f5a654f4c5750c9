/*
 * A modal picker that lists entity codes and names in a two-column read-only table, with an OK and
 * Cancel band below it. The constructor builds only the widgets; cdsLocEmpresaOpen must run before
 * the dialog is shown, to fill the rows from dm_.entitySearch(). After the dialog is accepted,
 * chosen() reads the code and name back from the current row's cells. Each time the dialog is
 * shown, it is centred on the primary screen and the table gets the focus.
 */
#include "shell/ui/entity_search.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>
#include <QVBoxLayout>

#include "shell/data_module.h"
#include "shell/firebird.h"
#include "shell/ui/messages.h"
#include "shell/ui/pictures.h"

namespace siops {
namespace {

// The rows alternate between these two backgrounds by record number; kSelected is the highlight of
// the chosen row.
const QColor kOddRow(0xEF, 0xEF, 0xE6);
const QColor kEvenRow(0xF7, 0xF7, 0xEF);
const QColor kSelected(0xF7, 0xDE, 0x9C);

}  // namespace

TFrmPesquisaEmpresa::TFrmPesquisaEmpresa(Tdm& dm, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint), dm_(dm) {
    setObjectName(QStringLiteral("FrmPesquisaEmpresa"));
    setWindowTitle(QString::fromUtf8(uitext::kEntitySearchCaption));
    resize(512, 297);

    // The table starts with no rows; cdsLocEmpresaOpen sets the row count.
    grid = new QTableWidget(0, 2, this);
    grid->setObjectName(QStringLiteral("DBGrid1"));
    grid->setHorizontalHeaderLabels(
        {QString::fromUtf8(uitext::kEntityColumn), QString::fromUtf8(uitext::kNameColumn)});
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->verticalHeader()->hide();
    grid->verticalHeader()->setDefaultSectionSize(22);
    // The code column keeps 80 pixels, and the name column takes the rest of the width.
    grid->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Fixed);
    grid->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    grid->setColumnWidth(0, 80);
    // Qt's alternating colours are off because each item carries its own background.
    grid->setAlternatingRowColors(false);
    grid->setShowGrid(true);
    QPalette pal = grid->palette();
    // The highlight is set for both the active and the inactive group, so the chosen row looks the
    // same when the dialog is not the active window.
    for (auto group : {QPalette::Active, QPalette::Inactive}) {
        pal.setColor(group, QPalette::Highlight, kSelected);
        pal.setColor(group, QPalette::HighlightedText, Qt::black);
    }
    grid->setPalette(pal);
    grid->setProperty("tag", 99);  // keeps its own row colours when it has the focus

    btnOk = new QPushButton(QString::fromUtf8(uitext::kOk), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setIcon(pictureIcon(QStringLiteral("ok")));
    btnOk->setDefault(true);
    btnCancela = new QPushButton(QString::fromUtf8(uitext::kCancela), this);
    btnCancela->setObjectName(QStringLiteral("btnCancela"));
    btnCancela->setIcon(pictureIcon(QStringLiteral("cancel")));
    for (QPushButton* b : {btnOk, btnCancela}) b->setMinimumSize(96, 28);

    auto* band = new QHBoxLayout;
    band->setContentsMargins(8, 6, 8, 7);
    band->addStretch(1);
    band->addWidget(btnOk);
    band->addWidget(btnCancela);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(grid, 1);
    auto* bandWidget = new QWidget(this);
    bandWidget->setFixedHeight(41);
    bandWidget->setLayout(band);
    layout->addWidget(bandWidget);

    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancela, &QPushButton::clicked, this, &QDialog::reject);
    // A double-click has already made that row current, so chosen() returns it.
    connect(grid, &QTableWidget::cellDoubleClicked, this, [this](int, int) { accept(); });
}

TFrmPesquisaEmpresa::~TFrmPesquisaEmpresa() { cdsLocEmpresa.clear(); }

void TFrmPesquisaEmpresa::cdsLocEmpresaOpen() {
    // Replaces any earlier result, and the whole table is rebuilt from it.
    cdsLocEmpresa = dm_.entitySearch();

    // The column indices are looked up by name once, before the loop.
    const int empresa = cdsLocEmpresa.field("EMPRESA");
    const int nome = cdsLocEmpresa.field("NOME");
    grid->setRowCount(static_cast<int>(cdsLocEmpresa.rowCount()));
    for (int r = 0; r < grid->rowCount(); ++r) {
        // Record numbers start at 1, so row 0 gets kOddRow, row 1 kEvenRow, and so on.
        const QColor background = (r + 1) % 2 == 1 ? kOddRow : kEvenRow;  // by record number
        const QString texts[2] = {QString::fromStdString(asText(cdsLocEmpresa.value(r, empresa))),
                                  QString::fromStdString(asText(cdsLocEmpresa.value(r, nome)))};
        for (int c = 0; c < 2; ++c) {
            auto* item = new QTableWidgetItem(texts[c]);
            item->setBackground(background);
            item->setForeground(Qt::black);
            if (c == 0) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            grid->setItem(r, c, item);
        }
    }
    // The first row is selected, so OK pressed without a click returns it. An empty result leaves
    // no current row.
    if (grid->rowCount() > 0) grid->selectRow(0);
}

EntityChoice TFrmPesquisaEmpresa::chosen() const {
    const int r = grid->currentRow();
    // With no current row, an empty choice is returned. Otherwise the texts are taken from the
    // cells as they are shown.
    if (r < 0 || r >= grid->rowCount()) return {};
    return {grid->item(r, 0)->text().toStdString(), grid->item(r, 1)->text().toStdString()};
}

void TFrmPesquisaEmpresa::showEvent(QShowEvent* event) {
    // With no primary screen, the dialog keeps its position.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    // The focus goes to the table, so the arrow keys move the selection at once.
    grid->setFocus();
    QDialog::showEvent(event);
}

}  // namespace siops
