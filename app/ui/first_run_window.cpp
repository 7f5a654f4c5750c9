/*
 * Builds the window shown when no installation is found: it lists where the program looked and
 * offers two ways to get an installation. One way picks an existing folder whose NUVA.INI can be
 * read. The other creates a demo installation in a folder the user picks and checks. Creation runs
 * on a worker thread that posts each step (demoStep) and its end (demoEnded) back to the window's
 * thread. The folder that was chosen or created goes into installation_ before accept(). While
 * creation runs, creating() makes the buttons, "Sair" and closing the window do nothing.
 */
#include "app/ui/first_run_window.h"

#include <unistd.h>

#include <QCloseEvent>
#include <QCommandLinkButton>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>
#include <filesystem>

#include "app/messages.h"
#include "app/ui/messages.h"
#include "fixtures/demo_installation.h"
#include "shell/error_translation.h"
#include "shell/firebird_environment.h"
#include "shell/system_error_text.h"
#include "shell/ui/dialog_service.h"
#include "shell/ui/messages.h"
#include "shell/ui/pictures.h"
#include "shell/ui/screen_fit.h"

namespace siops {
namespace {

namespace fs = std::filesystem;

QString u(const char* text) { return QString::fromUtf8(text); }
QString q(const std::string& text) { return QString::fromStdString(text); }

// Adds a trailing slash only when one is missing, so "/x" and "/x/" both give "/x/"; an empty
// string gives "/".
std::string withSlash(std::string dir) {
    if (dir.empty() || dir.back() != '/') dir += '/';
    return dir;
}

// The pattern's %1 is replaced by the folder name.
std::string text(const char* pattern, const std::string& folder) {
    return u(pattern).arg(QString::fromStdString(folder)).toStdString();
}

void notice(DialogService& dialogs, const std::string& message) {
    dialogs.showMessage({true, uitext::kAttention, message, MessageIcon::Information, false});
}

// Uses the error_code overload, so a missing or unreadable folder counts as not empty instead of
// throwing.
bool isEmptyFolder(const std::string& folder) {
    std::error_code ec;
    return fs::is_empty(folder, ec) && !ec;
}

}  // namespace

// Keeps asking until the user cancels (nullopt) or picks a folder with a readable NUVA.INI, which
// is returned with a trailing slash. Any other pick gets a notice: one text when NUVA.INI is there
// but unreadable, another when the folder is no installation.
std::optional<std::string> chooseInstallationFolder(DialogService& dialogs, const std::string& startFolder) {
    std::string start = startFolder;
    for (;;) {
        const std::optional<std::string> folder = dialogs.chooseFolder(uitext::kChooseFolderTitle, start);
        if (!folder) return std::nullopt;
        if (nuvaIniReadable(*folder)) return withSlash(*folder);
        notice(dialogs, text(holdsNuvaIni(*folder) ? uitext::kNuvaIniUnreadable : uitext::kNotAnInstallation,
                             *folder));
        // The next folder dialog reopens at the folder just refused.
        start = *folder;
    }
}

FirstRunWindow::FirstRunWindow(DialogService& dialogs, const InstallationLookup& lookup, QWidget* parent)
    : QDialog(parent), dialogs_(dialogs) {
    setObjectName(QStringLiteral("firstRunWindow"));
    setWindowTitle(u(msg::kApplicationTitle));
    setWindowIcon(pictureIcon(QStringLiteral("siops-nuva")));

    // The main window's top band: the banner on black.
    auto* top = new QWidget(this);
    top->setObjectName(QStringLiteral("topBand"));
    // The height is the 68-pixel banner plus the 3-pixel yellow border; the layout's bottom margin
    // of 3 keeps the banner clear of the border.
    top->setFixedHeight(71);
    // A plain QWidget paints a style-sheet background only with this attribute.
    top->setAttribute(Qt::WA_StyledBackground);
    top->setStyleSheet(QStringLiteral("#topBand { background: black; border-bottom: 3px solid #f2b705; }"));
    auto* banner = new QLabel(top);
    banner->setFixedSize(695, 68);
    banner->setPixmap(picture(QStringLiteral("banner"), QSize(695, 68)));
    auto* topLayout = new QHBoxLayout(top);
    topLayout->setContentsMargins(0, 0, 0, 3);
    topLayout->addWidget(banner);
    topLayout->addStretch(1);

    auto* heading = new QLabel(u(uitext::kNoInstallationHeading), this);
    heading->setObjectName(QStringLiteral("headingLabel"));
    QFont big = heading->font();
    big.setPointSizeF(big.pointSizeF() * 1.35);
    big.setBold(true);
    heading->setFont(big);
    heading->setStyleSheet(QStringLiteral("color: #0b5e5a;"));

    auto* explanation = new QLabel(u(uitext::kNoInstallationText), this);
    explanation->setObjectName(QStringLiteral("explanationLabel"));
    explanation->setWordWrap(true);

    auto* looked = new QLabel(this);
    looked->setObjectName(QStringLiteral("lookedInLabel"));
    looked->setTextFormat(Qt::PlainText);  // folder names as they are
    looked->setWordWrap(true);
    looked->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // installationPlaces gives lines that each start with two spaces. trimmed() also strips the
    // first line's indent and the final newline, so prepend puts back the first indent.
    looked->setText(
        u(uitext::kLookedIn) + QLatin1Char('\n') +
        QString::fromStdString(app::msg::installationPlaces(lookup.programFolder, lookup.settingsFile,
                                                            lookup.remembered, lookup.settingUnreadable))
            .trimmed()
            .prepend(QStringLiteral("  ")));
    looked->setStyleSheet(
        QStringLiteral("QLabel { background: #f3f6f5; border: 1px solid #c9d8d5; border-radius: 4px; "
                       "padding: 8px; color: #333; }"));

    chooseFolderButton = new QCommandLinkButton(u(uitext::kChooseFolder), u(uitext::kChooseFolderNote), this);
    chooseFolderButton->setObjectName(QStringLiteral("chooseFolderButton"));
    chooseFolderButton->setIcon(pictureIcon(QStringLiteral("folder")));
    chooseFolderButton->setDefault(true);
    createDemoButton = new QCommandLinkButton(u(uitext::kCreateDemo), u(uitext::kCreateDemoNote), this);
    createDemoButton->setObjectName(QStringLiteral("createDemoButton"));
    createDemoButton->setIcon(pictureIcon(QStringLiteral("generate")));

    stepLabel = new QLabel(this);
    stepLabel->setObjectName(QStringLiteral("stepLabel"));
    stepLabel->setTextFormat(Qt::PlainText);
    stepLabel->setWordWrap(true);
    demoProgressBar = new QProgressBar(this);
    demoProgressBar->setObjectName(QStringLiteral("demoProgressBar"));
    // Each value is one finished step of the demo; demoEnded sets the maximum at the end.
    demoProgressBar->setRange(0, demo::kSteps);
    demoProgressBar->setValue(0);
    demoProgressBar->setFormat(QStringLiteral("%p%"));
    // The step text and the progress show only once a demo is being created.
    stepLabel->hide();
    demoProgressBar->hide();

    auto* kept = new QLabel(u(uitext::kChoiceIsKept), this);
    kept->setObjectName(QStringLiteral("choiceKeptLabel"));
    kept->setWordWrap(true);
    kept->setStyleSheet(QStringLiteral("color: #555;"));
    quitButton = new QPushButton(pictureIcon(QStringLiteral("exit")), u(uitext::kLeave), this);
    quitButton->setObjectName(QStringLiteral("quitButton"));
    quitButton->setAutoDefault(false);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(kept, 1);
    bottom->addSpacing(16);
    bottom->addWidget(quitButton, 0, Qt::AlignBottom);

    // The texts and the two choices scroll when the screen is too small for them (200 %); "Sair"
    // stays in view.
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("firstRunContent"));
    auto* body = new QVBoxLayout(content);
    body->setContentsMargins(24, 18, 24, 8);
    body->setSpacing(10);
    body->addWidget(heading);
    body->addWidget(explanation);
    body->addWidget(looked);
    body->addSpacing(4);
    body->addWidget(chooseFolderButton);
    body->addWidget(createDemoButton);
    body->addWidget(stepLabel);
    body->addWidget(demoProgressBar);
    body->addStretch(1);
    scroll_ = new QScrollArea(this);
    scroll_->setObjectName(QStringLiteral("firstRunScroll"));
    scroll_->setFrameShape(QFrame::NoFrame);
    // The content follows the viewport's width with no horizontal bar, so long texts wrap and only
    // the height scrolls.
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setFocusPolicy(Qt::NoFocus);
    scroll_->setWidget(content);
    bottom->setContentsMargins(24, 8, 24, 18);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(top);
    layout->addWidget(scroll_, 1);
    layout->addLayout(bottom);
    setMinimumWidth(720);
    keepOnScreen(this);
    chooseFolderButton->setFocus();  // the scroll area does not take it first

    connect(chooseFolderButton, &QPushButton::clicked, this, &FirstRunWindow::chooseExistingInstallation);
    connect(createDemoButton, &QPushButton::clicked, this, &FirstRunWindow::createDemoInstallation);
    connect(quitButton, &QPushButton::clicked, this, &FirstRunWindow::reject);
}

// A worker that is still running captures this, so it is waited for before the window's members go
// away.
FirstRunWindow::~FirstRunWindow() {
    if (worker_.joinable()) worker_.join();
}

// Ignored while a demo is being created; cancelling the folder dialog leaves the window open.
void FirstRunWindow::chooseExistingInstallation() {
    if (creating()) return;
    const std::optional<std::string> folder =
        chooseInstallationFolder(dialogs_, QDir::homePath().toStdString());
    if (!folder) return;
    installation_ = *folder;
    accept();
}

// Each refusal reopens the dialog at the folder just picked. The order is: a folder already
// holding NUVA.INI is refused, an unwritable one is refused, and a non-empty one needs a Yes.
std::optional<std::string> FirstRunWindow::chooseDemoFolder() {
    std::string start = QDir::homePath().toStdString();
    for (;;) {
        const std::optional<std::string> chosen = dialogs_.chooseFolder(uitext::kDemoFolderTitle, start);
        if (!chosen) return std::nullopt;
        const std::string folder = withSlash(*chosen);
        start = *chosen;
        if (holdsNuvaIni(folder)) {
            notice(dialogs_, text(uitext::kDemoFolderHoldsInstallation, *chosen));
            continue;
        }
        // Creating files in a directory needs both write and search permission.
        if (::access(folder.c_str(), W_OK | X_OK) != 0) {
            notice(dialogs_, text(uitext::kDemoFolderNotWritable, *chosen));
            continue;
        }
        // A folder that cannot be listed also counts as not empty, so the user is asked about it.
        if (!isEmptyFolder(folder) &&
            !dialogs_.askYesNo(uitext::kAttention, text(uitext::kDemoFolderNotEmpty, *chosen)))
            continue;
        return folder;
    }
}

void FirstRunWindow::createDemoInstallation() {
    if (creating()) return;
    if (const std::optional<std::string> folder = chooseDemoFolder()) createDemo(*folder);
}

void FirstRunWindow::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    fitContents();
}

// The window only grows, never shrinks. Example: window 500, viewport 300, content 420 needs 500 -
// 300 + 420 = 620, so it is resized to 620. fitToScreen then limits it while it is shown.
void FirstRunWindow::fitContents() {
    // The window grows to show its contents whole (the progress takes room of its own), but never
    // past its screen: there what does not fit scrolls.
    layout()->activate();
    const QWidget* content = scroll_->widget();
    const int viewportWidth = scroll_->viewport()->width();
    const int contentHeight =
        content->hasHeightForWidth() ? content->heightForWidth(viewportWidth) : content->sizeHint().height();
    const int needed = height() - scroll_->viewport()->height() + contentHeight;
    if (needed > height()) resize(width(), needed);
    if (isVisible()) fitToScreen(this);
}

void FirstRunWindow::setBusy(bool busy) {
    chooseFolderButton->setEnabled(!busy);
    createDemoButton->setEnabled(!busy);
    quitButton->setEnabled(!busy);
    // The step text stays visible in both states; on failure demoEnded hides it after this.
    stepLabel->setVisible(true);
    demoProgressBar->setVisible(busy);
    fitContents();
    if (busy)
        setCursor(Qt::BusyCursor);
    else
        unsetCursor();
}

void FirstRunWindow::createDemo(const std::string& folder) {
    demoProgressBar->setValue(0);
    demoFolder_ = folder;
    stepLabel->setText(u(uitext::kCreatingIn).arg(q(folder)));
    // The installation's lock folder is taken here, on this thread (it sets the process's
    // environment, which the worker must not do while this thread reads it); the demo's databases
    // lie in the folder's year folders, so their lock folder is the folder's own.
    try {
        fb::useLockFolderFor((std::filesystem::path(folder) / "NUVA.FDB").string());
    } catch (const std::exception& e) {
        const UserMessage m = translateException(e);
        // The translated text is used, or exceptionReason when translation gives none. No worker
        // has started here and the buttons were never disabled, so demoEnded only reports the
        // failure.
        demoEnded(folder, m.text.empty() ? exceptionReason(e) : m.text);
        return;
    }
    setBusy(true);
    // The engine writes the databases on a worker: the window goes on answering (and showing the
    // progress) meanwhile. What the worker tells comes back queued to this window's thread.
    worker_ = std::thread([this, folder] {
        // Stays empty on success; demoEnded treats an empty error as success.
        std::string error;
        try {
            demo::InstallationOptions options;
            // Runs on the worker, so it only posts the step; the widgets are touched on the
            // window's thread.
            options.progress = [this](demo::Step step) {
                QMetaObject::invokeMethod(
                    this, [this, step] { demoStep(static_cast<int>(step)); }, Qt::QueuedConnection);
            };
            demo::createInstallation(folder, options);
        } catch (const std::exception& e) {
            const UserMessage m = translateException(e);
            error = m.text.empty() ? exceptionReason(e) : m.text;
        }
        // Posted on success and failure alike. folder and error are captured by value because the
        // worker's locals are gone when the queued call runs.
        QMetaObject::invokeMethod(
            this, [this, folder, error] { demoEnded(folder, error); }, Qt::QueuedConnection);
    });
}

void FirstRunWindow::demoStep(int step) {
    demoProgressBar->setValue(step);
    // Only steps 0 to kSteps-1 index kDemoSteps; any other value moves the bar but keeps the old
    // text.
    if (step >= 0 && step < demo::kSteps)
        stepLabel->setText(u(uitext::kCreatingIn).arg(q(demoFolder_)) + QLatin1Char('\n') +
                           u(uitext::kDemoSteps[step]));
    fitContents();
}

void FirstRunWindow::demoEnded(const std::string& folder, const std::string& error) {
    // The worker's last act is the post that led here, so the join returns at once and a later
    // creation can assign worker_ again.
    if (worker_.joinable()) worker_.join();
    if (!error.empty()) {
        setBusy(false);
        stepLabel->hide();
        // Two carriage returns, the line breaks of these message texts, separate the general
        // failure text from its reason.
        dialogs_.showMessage({true, uitext::kAttention, std::string(uitext::kDemoFailed) + "\r\r" + error,
                              MessageIcon::Warning, false});
        emit demoFinished(false);
        return;
    }
    // The bar shows full before the window is accepted with the new folder.
    demoProgressBar->setValue(demo::kSteps);
    setBusy(false);
    installation_ = folder;
    emit demoFinished(true);
    accept();
}

// "Sair" and Escape both reach reject(), so neither can close the window while a demo is being
// created.
void FirstRunWindow::reject() {
    if (creating()) return;
    QDialog::reject();
}

// The window's close button is refused during creation in the same way.
void FirstRunWindow::closeEvent(QCloseEvent* event) {
    if (creating()) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

}  // namespace siops
