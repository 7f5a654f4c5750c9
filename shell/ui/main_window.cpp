/*
 * Builds the main window's bands, menu and status bar, then fills the caption and panels once, on
 * the first show, from the data module and the installed executable's date. Every button, menu
 * item and Esc action runs its work through the action guard. spGeraBim replaces the active child
 * with a new window from the registered factory, and setChildBusy blocks closing and new openings
 * until the run ends. An application-wide event filter sees dialogs of this window hide and queues
 * restoreFocus, which puts the focus back on a child control or on spGeraBim.
 */
#include "shell/ui/main_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDateTime>
#include <QDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QStatusBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "shell/action_guard.h"
#include "shell/config.h"
#include "shell/data_module.h"
#include "shell/ui/accessible_names.h"
#include "shell/ui/dialog_service.h"
#include "shell/ui/focus_highlight.h"
#include "shell/ui/messages.h"
#include "shell/ui/pictures.h"
#include "siops_version.h"

namespace siops {
namespace {

// The texts in messages.h are UTF-8 bytes, and each one passes through here to become a QString.
QString u(const char* text) { return QString::fromUtf8(text); }

// The text with its keyboard accelerator on the first letter of word.
QString accelerated(const char* text, const char* word) {
    QString t = u(text);
    // The match is case-sensitive and only the first one counts; when word is absent the text
    // comes back with no accelerator. Example: "Relacionamento da Receita Adm Direta" with
    // "Receita" gives "Relacionamento da &Receita Adm Direta".
    const qsizetype at = t.indexOf(u(word));
    if (at >= 0) t.insert(at, QLatin1Char('&'));
    return t;
}

// The buttons of the bands take the focus (Tab) and show it with an amber frame.
const char* const kFocusFrame = "QToolButton:focus { border: 2px solid #f2b705; border-radius: 5px; }";

// Shared by the left bar's background and the work area's title text.
const QColor kTeal(0x0b, 0x5e, 0x5a);
// Fixed widths of status panels 0 to 2; panel 3 takes whatever width remains.
constexpr int kPanelWidths[3] = {139, 260, 110};

// The work area: the child windows over a soft background with the program's mark.
class WorkArea : public QMdiArea {
public:
    using QMdiArea::QMdiArea;

protected:
    void paintEvent(QPaintEvent* event) override {
        // The base class paints the gradient first, and the mark and title are then drawn over it
        // on the viewport, which is where QMdiArea paints.
        QMdiArea::paintEvent(event);
        QPainter p(viewport());
        p.setRenderHint(QPainter::Antialiasing);
        p.setOpacity(0.10);
        const QSize mark(180, 180);
        const QRect area = viewport()->rect();
        // The mark is centred and raised 20 pixels. With a viewport centre of (400, 300) it is
        // drawn from (310, 190), and the title strip starts at 190 + 180 + 8 = 378.
        const QPoint at(area.center().x() - mark.width() / 2, area.center().y() - mark.height() / 2 - 20);
        p.drawPixmap(at, picture(QStringLiteral("siops-nuva"), mark));
        p.setOpacity(0.28);
        QFont f = font();
        f.setPointSize(13);
        f.setBold(true);
        p.setFont(f);
        p.setPen(kTeal);
        p.drawText(QRect(area.left(), at.y() + mark.height() + 8, area.width(), 30),
                   Qt::AlignHCenter | Qt::AlignTop, u(uitext::kApplicationTitle));
    }
};

}  // namespace

TfrmPrincipalSIOPS2016::TfrmPrincipalSIOPS2016(Tdm& dm, DialogService& dialogs, ActionGuard& guard,
                                               QString user, QWidget* parent)
    : QMainWindow(parent), dm_(dm), dialogs_(dialogs), guard_(guard), user_(std::move(user)) {
    setObjectName(QStringLiteral("frmPrincipalSIOPS2016"));
    setWindowTitle(u(uitext::kMainCaption));
    setWindowIcon(pictureIcon(QStringLiteral("siops-nuva")));
    setFocusPolicy(Qt::StrongFocus);
    // The 71 added matches the top band's fixed height set below.
    resize(906, 539 + 71);
    // Both helpers are parented to this window, so they are deleted with it; the highlighter
    // reacts to focus changes across the whole application.
    new FocusHighlighter(this);
    new AccessibleNamer(this);
    qApp->installEventFilter(this);  // the dialogs closing, to put the focus back (restoreFocus)

    // Menu, with accelerators (Alt+R opens it, R and D choose the items) and F10.
    QMenu* menu = menuBar()->addMenu(accelerated(uitext::kRelationshipMenu, "Relacionamento"));
    menu->setObjectName(QStringLiteral("mnuRelacionamento"));
    actRevenueRelationship = menu->addAction(pictureIcon(QStringLiteral("relationship")),
                                             accelerated(uitext::kRevenueRelationship, "Receita"));
    menu->addSeparator();
    actExpenseRelationship = menu->addAction(pictureIcon(QStringLiteral("relationship")),
                                             accelerated(uitext::kExpenseRelationship, "Despesa"));
    // F10 works anywhere in this window because the action is added to the window itself. It only
    // activates the Relacionamento menu and chooses no item.
    auto* openMenu = new QAction(this);
    openMenu->setShortcut(QKeySequence(Qt::Key_F10));
    connect(openMenu, &QAction::triggered, this,
            [this, menu] { menuBar()->setActiveAction(menu->menuAction()); });
    addAction(openMenu);
    // Each menu item only emits a signal inside the guard: true for the Receita item, false for
    // the Despesa one.
    connect(actRevenueRelationship, &QAction::triggered, this,
            [this] { guard_.run([this] { emit relationshipEditorRequested(true); }); });
    connect(actExpenseRelationship, &QAction::triggered, this,
            [this] { guard_.run([this] { emit relationshipEditorRequested(false); }); });
    mnuInstalacao = menuBar()->addMenu(accelerated(uitext::kInstallationMenu, "Instalação"));
    mnuInstalacao->setObjectName(QStringLiteral("mnuInstalacao"));
    actSwitchInstallation = mnuInstalacao->addAction(pictureIcon(QStringLiteral("folder")),
                                                     accelerated(uitext::kSwitchInstallation, "Trocar"));
    connect(actSwitchInstallation, &QAction::triggered, this,
            [this] { guard_.run([this] { emit installationSwitchRequested(); }); });
    mnuInstalacao->setToolTipsVisible(true);
    // The menu stays hidden until setInstallationMenuVisible(true), though its action is connected
    // either way.
    mnuInstalacao->menuAction()->setVisible(false);

    // Top band: the banner and "Sair".
    auto* top = new QWidget(this);
    top->setObjectName(QStringLiteral("pnlTopo"));
    top->setFixedHeight(71);
    top->setAutoFillBackground(true);
    QPalette black = top->palette();
    black.setColor(QPalette::Window, Qt::black);
    top->setPalette(black);
    top->setStyleSheet(QStringLiteral("#pnlTopo { background: black; border-bottom: 3px solid #f2b705; }"));
    // Without WA_StyledBackground a plain QWidget would not paint the style sheet's background and
    // bottom border.
    top->setAttribute(Qt::WA_StyledBackground);
    auto* banner = new QLabel(top);
    banner->setObjectName(QStringLiteral("imgBanner"));
    banner->setFixedSize(695, 68);
    banner->setPixmap(picture(QStringLiteral("banner"), QSize(695, 68)));
    btnSair = new QToolButton(top);
    btnSair->setObjectName(QStringLiteral("btnSair"));
    btnSair->setText(u(uitext::kSair));
    btnSair->setIcon(pictureIcon(QStringLiteral("exit")));
    btnSair->setIconSize(QSize(32, 32));
    btnSair->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    btnSair->setAutoRaise(true);
    btnSair->setFocusPolicy(Qt::StrongFocus);
    btnSair->setFixedSize(64, 63);
    btnSair->setStyleSheet(
        QStringLiteral(
            "QToolButton { color: white; font-weight: bold; border: none; background: transparent; }"
            "QToolButton:hover { background: #1f2a2a; border-radius: 4px; }"
            "QToolButton:pressed { background: #2d3b3b; }"
            "QToolButton:disabled { color: #6b6b6b; }") +
        QLatin1String(kFocusFrame));
    auto* topLayout = new QHBoxLayout(top);
    topLayout->setContentsMargins(0, 0, 6, 3);
    topLayout->addWidget(banner);
    topLayout->addStretch(1);
    topLayout->addWidget(btnSair);

    // Left button bar: the group "BIMESTRAL" with spGeraBim.
    leftBar_ = new QWidget(this);
    leftBar_->setObjectName(QStringLiteral("RzGroupBar1"));
    // The width starts at 128 here; FormShow sets it to 129 when the window is first shown.
    leftBar_->setFixedWidth(128);
    leftBar_->setAutoFillBackground(true);
    QPalette teal = leftBar_->palette();
    teal.setColor(QPalette::Window, kTeal);
    leftBar_->setPalette(teal);
    auto* groupHeader = new QLabel(u(uitext::kBimonthlyGroup), leftBar_);
    groupHeader->setObjectName(QStringLiteral("grpBimestral"));
    groupHeader->setAlignment(Qt::AlignCenter);
    groupHeader->setFixedHeight(24);
    groupHeader->setStyleSheet(
        QStringLiteral("QLabel { color: white; font-weight: bold; letter-spacing: 1px;"
                       " background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #15857c, stop:1 #0d6b64);"
                       " border-bottom: 1px solid #07413e; }"));
    spGeraBim = new QToolButton(leftBar_);
    spGeraBim->setObjectName(QStringLiteral("spGeraBim"));
    spGeraBim->setText(u(uitext::kBimonthlyButtonInitial));
    spGeraBim->setToolTip(u(uitext::kBimonthlyHint));
    spGeraBim->setIcon(pictureIcon(QStringLiteral("generate")));
    spGeraBim->setIconSize(QSize(42, 42));
    spGeraBim->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    spGeraBim->setAutoRaise(true);
    spGeraBim->setFocusPolicy(Qt::StrongFocus);
    spGeraBim->setFixedSize(125, 78);
    spGeraBim->setStyleSheet(
        QStringLiteral(
            "QToolButton { color: white; font-weight: bold; font-size: 8pt; border: 1px solid transparent;"
            " border-radius: 5px; }"
            "QToolButton:hover { background: #13867d; border-color: #5fc2b8; }"
            "QToolButton:pressed { background: #094d49; }"
            "QToolButton:disabled { color: #8fb3b0; }") +
        QLatin1String(kFocusFrame));
    auto* leftLayout = new QVBoxLayout(leftBar_);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->setSpacing(8);
    leftLayout->addWidget(groupHeader);
    leftLayout->addWidget(spGeraBim, 0, Qt::AlignHCenter);
    leftLayout->addStretch(1);

    // The multiple-document area.
    mdiArea = new WorkArea(this);
    mdiArea->setObjectName(QStringLiteral("mdiArea"));
    QLinearGradient background(0, 0, 0, 1);
    // ObjectBoundingMode makes the 0 to 1 coordinates span the area's own height, so the gradient
    // runs top to bottom at any size.
    background.setCoordinateMode(QGradient::ObjectBoundingMode);
    background.setColorAt(0, QColor(0xe4, 0xec, 0xea));
    background.setColorAt(1, QColor(0xc9, 0xd8, 0xd5));
    mdiArea->setBackground(background);
    mdiArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    mdiArea->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);

    auto* central = new QWidget(this);
    auto* below = new QHBoxLayout;
    below->setContentsMargins(0, 0, 0, 0);
    below->setSpacing(0);
    below->addWidget(leftBar_);
    // Stretch 1 gives the work area all the width the left bar leaves.
    below->addWidget(mdiArea, 1);
    auto* centralLayout = new QVBoxLayout(central);
    centralLayout->setContentsMargins(0, 0, 0, 0);
    centralLayout->setSpacing(0);
    centralLayout->addWidget(top);
    centralLayout->addLayout(below, 1);
    setCentralWidget(central);

    // Status bar: fiscal year, entity, version, user.
    for (int i = 0; i < 4; ++i) {
        // Panel 0 shows the fiscal year, 1 the entity, 2 the version and 3 the user, all set in
        // FormShow. Plain text keeps a name containing markup characters from being rendered as
        // rich text.
        panels_[i] = new QLabel(this);
        panels_[i]->setTextFormat(Qt::PlainText);
        panels_[i]->setObjectName(QStringLiteral("panel%1").arg(i));
        panels_[i]->setAlignment(Qt::AlignCenter);
        panels_[i]->setFrameShape(QFrame::StyledPanel);
        panels_[i]->setFrameShadow(QFrame::Sunken);
        if (i < 3) panels_[i]->setFixedWidth(kPanelWidths[i]);
        // Only the last panel has stretch 1, so it absorbs the width beyond the three fixed ones.
        statusBar()->addWidget(panels_[i], i < 3 ? 0 : 1);
    }
    statusBar()->setSizeGripEnabled(true);

    setTabOrder(spGeraBim, btnSair);
    connect(spGeraBim, &QToolButton::clicked, this, &TfrmPrincipalSIOPS2016::spGeraBimClick);
    connect(btnSair, &QToolButton::clicked, this, &TfrmPrincipalSIOPS2016::btnSairClick);
}

QString TfrmPrincipalSIOPS2016::VERSAO_EXECUTAVEL() { return QStringLiteral(SIOPS_VERSION_TEXT); }

QString TfrmPrincipalSIOPS2016::captionFor(const QDateTime* installed, const QString& version) {
    if (!installed) return u(uitext::kMainCaption);
    // A null pointer gives the bare caption. A time of exactly midnight shows only the date:
    // 05/03/2016 00:00:00 gives "05/03/2016", while 05/03/2016 14:30:00 gives "05/03/2016
    // 14:30:00". The version prefix and version follow after three spaces.
    QString when = installed->toString(QStringLiteral("dd/MM/yyyy"));
    if (installed->time() != QTime(0, 0, 0, 0)) when += installed->toString(QStringLiteral(" hh:mm:ss"));
    return u(uitext::kMainCaption) + u(uitext::kUpdatedOn) + when + QStringLiteral("   ") +
           u(uitext::kVersionPrefix) + version;
}

QString TfrmPrincipalSIOPS2016::panelText(int panel) const {
    // Any index outside 0 to 3 gives an empty string instead of reading outside the array.
    return panel >= 0 && panel < 4 ? panels_[panel]->text() : QString();
}

void TfrmPrincipalSIOPS2016::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // shown_ makes FormShow run on the first show only, not again after a minimize and restore;
    // the focus then starts on the main window itself.
    if (shown_) return;
    shown_ = true;
    FormShow();
    setFocus();
}

void TfrmPrincipalSIOPS2016::FormShow() {
    // All steps run inside the guard; a step that throws leaves the steps after it undone.
    guard_.run([&] {
        leftBar_->setFixedWidth(129);
        const QString version = VERSAO_EXECUTAVEL();
        // The date in the caption comes from the installed executable in the program's directory,
        // not from this program's own file. When that path is not a regular file, the bare caption
        // is used.
        const QFileInfo installed(
            QString::fromStdString(fileInDirectory(programDirectory(), uitext::kInstalledExecutable)));
        if (installed.isFile()) {
            const QDateTime modified = installed.lastModified();
            setWindowTitle(captionFor(&modified, version));
        } else {
            setWindowTitle(captionFor(nullptr, version));
        }
        panels_[2]->setText(u(uitext::kVersionPrefix) + version);
        panels_[3]->setText(u(uitext::kUserPrefix) + user_);
        // The entity name and fiscal year are read between opening and closing qrCliente. The year
        // also completes the spGeraBim label, replacing its initial text.
        dm_.qrCliente.open();
        const QString entity = QString::fromStdString(dm_.entityRecordName());
        const QString year = QString::fromStdString(dm_.fiscalYear());
        panels_[1]->setText(entity);
        panels_[0]->setText(year);
        spGeraBim->setText(u(uitext::kBimonthlyButton) + year);
        dm_.qrCliente.close();
    });
}

QMdiSubWindow* TfrmPrincipalSIOPS2016::activeChild() const {
    // Returns the current subwindow, or else the last one in the area's list, or null when the
    // area is empty.
    if (QMdiSubWindow* current = mdiArea->currentSubWindow()) return current;
    const auto list = mdiArea->subWindowList();
    return list.isEmpty() ? nullptr : list.last();
}

int TfrmPrincipalSIOPS2016::childCount() const {
    int n = 0;
    // Hidden subwindows are not counted, so the exit questions depend only on visible ones.
    for (QMdiSubWindow* sub : mdiArea->subWindowList())
        if (sub->isVisible()) ++n;
    return n;
}

bool TfrmPrincipalSIOPS2016::closeActiveChild() {
    QMdiSubWindow* child = activeChild();
    // With no visible child there is nothing to refuse, so the caller may go on.
    if (!child || !child->isVisible()) return true;
    return child->close();
}

void TfrmPrincipalSIOPS2016::spGeraBimClick() {
    guard_.run([&] {
        // Nothing happens until setBimonthlyWindow has registered a factory.
        if (!bimonthlyWindow_) return;
        if (!closeActiveChild()) return;  // a run in progress keeps its window
        QWidget* window = bimonthlyWindow_();
        // The child is held in a QPointer: the subwindow's delete-on-close destroys the child
        // widget with it, and bimonthlyWindow() then returns null.
        bimonthlyChild_ = window;
        // Updates are off while the subwindow is added and maximized, so it appears in one
        // repaint.
        setUpdatesEnabled(false);
        QMdiSubWindow* sub = mdiArea->addSubWindow(window);
        sub->setAttribute(Qt::WA_DeleteOnClose);
        sub->setWindowIcon(window->windowIcon());
        sub->showMaximized();
        setUpdatesEnabled(true);
    });
}

void TfrmPrincipalSIOPS2016::btnSairClick() {
    guard_.run([&] {
        QMdiSubWindow* child = activeChild();
        // Only one thing closes per press: Sair first closes the visible child, and a later press
        // with no child left closes the program.
        if (child && child->isVisible())
            child->close();  // a child in the middle of a run says so and stays
        else
            close();
    });
}

bool TfrmPrincipalSIOPS2016::focusIsOwn(const QWidget* focus) const {
    return !focus || focus == this || focus == mdiArea || focus == mdiArea->viewport();
}

void TfrmPrincipalSIOPS2016::keyPressEvent(QKeyEvent* event) {
    // Esc closes the program only when the main window itself has the focus, not from a child; with
    // the generation window open it asks first.
    if (event->key() == Qt::Key_Escape && focusIsOwn(focusWidget())) {
        guard_.run([&] {
            // With a busy child, close() goes to closeEvent, which refuses and shows the wait
            // message.
            if (childBusy_ && bimonthlyChild_) {
                close();  // says to wait
                return;
            }
            // Any answer but Yes, Cancel included, keeps the program open. This close() is not
            // spontaneous, so closeEvent does not ask again.
            if (childCount() > 0 &&
                dialogs_.askYesNoOrCancel(uitext::kAttention, uitext::kConfirmExit) != Answer::Yes)
                return;
            close();
        });
        return;
    }
    QMainWindow::keyPressEvent(event);
}

void TfrmPrincipalSIOPS2016::closeEvent(QCloseEvent* event) {
    // The busy flag counts only while the child still exists, so a flag left set after the child
    // was deleted does not block closing.
    if (childBusy_ && bimonthlyChild_) {
        event->ignore();
        dialogs_.showMessage(
            {true, uitext::kAttention, uitext::kWaitForTheRun, MessageIcon::Information, false});
        return;
    }
    // Closed by the window system (Alt+F4, the title bar's button) with a window open in it: asked as
    // Esc asks (the program's own close(), after Esc's question, is not spontaneous).
    if (event->spontaneous() && childCount() > 0 &&
        dialogs_.askYesNoOrCancel(uitext::kAttention, uitext::kConfirmExit) != Answer::Yes) {
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
}

bool TfrmPrincipalSIOPS2016::eventFilter(QObject* watched, QEvent* event) {
    // A dialog of this window (the relationship editor, a picker, a message box) has closed: the
    // focus is put back once Qt is done with the closing.
    if (event->type() == QEvent::Hide && watched->isWidgetType()) {
        const auto* w = static_cast<QWidget*>(watched);
        if (w->isWindow() && qobject_cast<const QDialog*>(w) && w->parentWidget() &&
            w->parentWidget()->window() == this)
            QMetaObject::invokeMethod(this, &TfrmPrincipalSIOPS2016::restoreFocus, Qt::QueuedConnection);
    }
    // Events are never consumed here.
    return QMainWindow::eventFilter(watched, event);
}

void TfrmPrincipalSIOPS2016::restoreFocus() {
    if (QApplication::activeModalWidget() || !isVisible()) return;  // another dialog is still open
    // Activating the window first lets the setFocus calls below take effect in it.
    if (!QApplication::activeWindow()) activateWindow();
    // When the focus is already on a child control or a band button, it is set again on that same
    // widget.
    if (!focusIsOwn(focusWidget())) {
        focusWidget()->setFocus(Qt::OtherFocusReason);
        return;
    }
    if (QMdiSubWindow* child = activeChild(); child && child->isVisible() && child->widget()) {
        // This is the child's last focused control if it can still take the focus; otherwise the
        // focus goes to the next widget in the child's focus chain.
        QWidget* last = child->widget()->focusWidget();
        if (last && last->isEnabled() && last->isVisible())
            last->setFocus(Qt::OtherFocusReason);
        else
            child->widget()->nextInFocusChain()->setFocus(Qt::TabFocusReason);
        return;
    }
    // With no visible child, the focus lands on spGeraBim.
    spGeraBim->setFocus(Qt::OtherFocusReason);
}

void TfrmPrincipalSIOPS2016::setChildBusy(bool running) {
    // While a run is going, spGeraBim and the three menu actions are disabled, so nothing can
    // replace the busy child or open another window. Passing false enables them all again.
    childBusy_ = running;
    spGeraBim->setEnabled(!running);
    actRevenueRelationship->setEnabled(!running);
    actExpenseRelationship->setEnabled(!running);
    actSwitchInstallation->setEnabled(!running);
}

void TfrmPrincipalSIOPS2016::setInstallationMenuVisible(bool visible) {
    mnuInstalacao->menuAction()->setVisible(visible);
    // The folder in use, for whoever wonders which installation this is.
    actSwitchInstallation->setToolTip(QString::fromStdString(programDirectory()));
}

}  // namespace siops
