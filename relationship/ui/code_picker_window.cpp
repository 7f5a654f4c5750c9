/*
 * Presents a CodePicker in a fixed-size modal window. The heading and status line are read from
 * the picker, and the grid shows the same picker through a PickerTableModel. Each search writes
 * the boxes into the picker inside guard_.run, then showRows reloads the model and selects the
 * picker's current row. Moving the grid's current row writes it back with setCurrent, so the
 * picker always names the highlighted code. An event filter on both boxes and on the grid routes
 * Enter and the Down arrow. WindowPickerRunner builds the window on the stack for one modal run
 * and reports whether it was accepted.
 */
#include "relationship/ui/code_picker_window.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include "relationship/messages.h"
#include "relationship/ui/relationship_grids.h"
#include "shell/action_guard.h"
#include "shell/ui/dialog_service.h"
#include "shell/ui/pictures.h"

namespace siops {
namespace {

// Message constants are UTF-8 byte strings.
QString u(const char* text) { return QString::fromUtf8(text); }

// Return on the main keyboard and Enter on the keypad count alike.
bool isEnter(const QKeyEvent* k) { return k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter; }

}  // namespace

TFLista::TFLista(CodePicker& picker, DialogService& dialogs, ActionGuard& guard, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      picker_(picker),
      dialogs_(dialogs),
      guard_(guard) {
    setObjectName(QStringLiteral("FLista"));
    setWindowTitle(u(msg::kPickerCaption));
    setFixedSize(743, 457);

    pNome = new QLabel(QString::fromStdString(picker_.title()), this);
    pNome->setTextFormat(Qt::PlainText);
    pNome->setObjectName(QStringLiteral("pNome"));
    pNome->setFixedHeight(38);
    pNome->setStyleSheet(QStringLiteral(
        "QLabel { color: #b8f7ae; font-size: 13pt; font-weight: bold; padding-left: 12px;"
        " background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 #0b5e5a, stop:1 #18a092); }"));

    auto* codeLabel = new QLabel(u(msg::kPickerCodeLabel), this);
    edCodigo = new QLineEdit(this);
    edCodigo->setObjectName(QStringLiteral("edCodigo"));
    edCodigo->setFixedWidth(150);
    codeLabel->setBuddy(edCodigo);
    auto* descriptionLabel = new QLabel(u(msg::kPickerDescriptionLabel), this);
    edPesquisa = new QLineEdit(this);
    edPesquisa->setObjectName(QStringLiteral("edPesquisa"));
    descriptionLabel->setBuddy(edPesquisa);
    BitPesquisar = new QPushButton(pictureIcon(QStringLiteral("search")), u(msg::kPickerSearch), this);
    BitPesquisar->setObjectName(QStringLiteral("BitPesquisar"));
    // No button becomes the default that Enter would press; eventFilter decides what Enter does in
    // each box and in the grid.
    BitPesquisar->setAutoDefault(false);
    BitPesquisar->setMinimumWidth(100);

    model_ = new PickerTableModel(picker_, this);
    DBGrid1 = new QTableView(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setModel(model_);
    setUpGrid(DBGrid1);
    // The style depends only on the row and its selection, so all cells of a row look the same.
    DBGrid1->setItemDelegate(new CellStyleDelegate(
        [this](int row, int, bool selected) { return model_->cellStyle(row, selected); }, DBGrid1));
    // The code column stays 96 pixels wide and the description column takes the rest.
    DBGrid1->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Fixed);
    DBGrid1->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    DBGrid1->setColumnWidth(0, 96);

    lblStatus = new QLabel(QString::fromStdString(picker_.status()), this);
    lblStatus->setTextFormat(Qt::PlainText);
    lblStatus->setObjectName(QStringLiteral("lblStatus"));
    lblStatus->setFixedHeight(26);
    lblStatus->setStyleSheet(QStringLiteral(
        "QLabel { color: #ffe14d; background: #0a4744; font-weight: bold; padding-left: 8px; }"));

    spHelp = new QToolButton(this);
    spHelp->setObjectName(QStringLiteral("spHelp"));
    spHelp->setIcon(pictureIcon(QStringLiteral("help")));
    spHelp->setIconSize(QSize(20, 20));
    spHelp->setFixedSize(32, 30);
    btnOK = new QPushButton(pictureIcon(QStringLiteral("ok")), u(msg::kPickerOk), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btncancelar = new QPushButton(pictureIcon(QStringLiteral("cancel")), u(msg::kPickerBack), this);
    btncancelar->setObjectName(QStringLiteral("btncancelar"));
    for (QPushButton* b : {btnOK, btncancelar}) {
        b->setMinimumSize(100, 30);
        b->setAutoDefault(false);
    }

    auto* search = new QHBoxLayout;
    search->setContentsMargins(10, 8, 10, 8);
    search->setSpacing(6);
    search->addWidget(codeLabel);
    search->addWidget(edCodigo);
    search->addSpacing(12);
    search->addWidget(descriptionLabel);
    search->addWidget(edPesquisa, 1);
    search->addWidget(BitPesquisar);

    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(10, 6, 10, 8);
    buttons->addWidget(spHelp);
    buttons->addStretch(1);
    buttons->addWidget(btnOK);
    buttons->addWidget(btncancelar);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(pNome);
    layout->addLayout(search);
    auto* gridBox = new QVBoxLayout;
    gridBox->setContentsMargins(10, 0, 10, 0);
    gridBox->addWidget(DBGrid1);
    layout->addLayout(gridBox, 1);
    layout->addSpacing(6);
    layout->addWidget(lblStatus);
    layout->addLayout(buttons);

    // The boxes are filled from the picker before the textChanged connection below, so filling
    // them starts no search.
    edCodigo->setText(QString::fromStdString(picker_.codePrefix()));
    edPesquisa->setText(QString::fromStdString(picker_.description()));
    showRows();

    // The search takes both boxes as they stand: a description typed but not yet searched filters
    // too.
    connect(edCodigo, &QLineEdit::textChanged, this, [this](const QString& text) {
        // showRows runs after the guarded call whether or not that call completed, so the list
        // shows whatever state the picker kept.
        guard_.run([&] {
            picker_.setDescription(edPesquisa->text().toStdString());
            picker_.setCodePrefix(text.toStdString());
        });
        showRows();
    });
    connect(BitPesquisar, &QPushButton::clicked, this, &TFLista::BitPesquisarClick);
    connect(DBGrid1, &QTableView::doubleClicked, this, [this](const QModelIndex&) { DBGrid1DblClick(); });
    // Keeps the picker's current row in step with the grid. An invalid index, such as one in an
    // empty list, is ignored.
    connect(DBGrid1->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current, const QModelIndex&) {
                if (current.isValid()) picker_.setCurrent(static_cast<std::size_t>(current.row()));
            });
    connect(spHelp, &QToolButton::clicked, this, &TFLista::spHelpClick);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btncancelar, &QPushButton::clicked, this, &QDialog::reject);
    // The casts give the initializer list one element type.
    for (QWidget* w :
         {static_cast<QWidget*>(edCodigo), static_cast<QWidget*>(edPesquisa), static_cast<QWidget*>(DBGrid1)})
        w->installEventFilter(this);
    setTabOrder(edCodigo, edPesquisa);
    setTabOrder(edPesquisa, BitPesquisar);
    setTabOrder(BitPesquisar, DBGrid1);
}

// When the picker has no current row, the model is only reloaded and the selection is left alone.
void TFLista::showRows() {
    model_->reload();
    if (const auto current = picker_.current()) {
        const QModelIndex index = model_->index(static_cast<int>(*current), 0);
        DBGrid1->setCurrentIndex(index);
        DBGrid1->scrollTo(index);
    }
}

// Only the description is passed here; the code prefix already reached the picker on every
// keystroke.
void TFLista::BitPesquisarClick() {
    guard_.run([this] {
        picker_.setDescription(edPesquisa->text().toStdString());
        picker_.search();
    });
    showRows();
}

// The picker decides; the dialog closes only when acceptDoubleClick returns true.
void TFLista::DBGrid1DblClick() {
    guard_.run([this] {
        if (picker_.acceptDoubleClick(dialogs_)) accept();
    });
}

void TFLista::spHelpClick() {
    guard_.run([this] { CodePicker::showHelp(dialogs_); });
}

bool TFLista::eventFilter(QObject* watched, QEvent* event) {
    // Only key presses are filtered; everything else goes to the base class.
    if (event->type() != QEvent::KeyPress) return QDialog::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    if (watched == edCodigo || watched == edPesquisa) {
        if (isEnter(key)) {
            // Enter in either box is consumed after searching, so the dialog doesn't take it as
            // OK.
            BitPesquisarClick();
            return true;
        }
        // Down moves to the grid and is consumed, so the line edit never handles it.
        if (key->key() == Qt::Key_Down) {
            DBGrid1->setFocus();
            return true;
        }
    } else if (watched == DBGrid1 && isEnter(key)) {
        accept();  // the editor makes the heading test itself
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TFLista::showEvent(QShowEvent* event) {
    // Centred on the primary screen. Without a screen the window keeps its default position.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    QDialog::showEvent(event);
    // The focus goes to the code box with the cursor at the end and nothing selected, so typing
    // extends the prefix rather than replacing it.
    edCodigo->setFocus();
    edCodigo->deselect();
    edCodigo->end(false);
}

// True only when the window closed with Accepted (OK, Enter in the grid, or an accepted double
// click). The window is destroyed on return.
bool WindowPickerRunner::run(CodePicker& picker) {
    TFLista list(picker, dialogs_, guard_, parent_);
    return dialogs_.execDialog(list) == QDialog::Accepted;
}

}  // namespace siops
