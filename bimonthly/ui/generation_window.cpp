#include "bimonthly/ui/generation_window.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QThread>
#include <QToolButton>
#include <QVBoxLayout>
#include <atomic>
#include <memory>

#include "bimonthly/conference_format.h"
#include "bimonthly/history/history_diff.h"
#include "bimonthly/history/history_format.h"
#include "bimonthly/history/messages.h"
#include "bimonthly/history/run_history.h"
#include "bimonthly/messages.h"
#include "bimonthly/ui/conference_window.h"
#include "bimonthly/ui/history_window.h"
#include "bimonthly/ui/messages.h"
#include "bimonthly/ui/report_preview.h"
#include "collector/ui/status_list.h"
#include "shell/action_guard.h"
#include "shell/encoding.h"
#include "shell/error_translation.h"
#include "shell/errors.h"
#include "shell/stop_signals.h"
#include "shell/system_error_text.h"
#include "shell/ui/accelerator.h"
#include "shell/ui/dialog_service.h"
#include "shell/ui/entity_search.h"
#include "shell/ui/help_window.h"
#include "shell/ui/messages.h"
#include "shell/ui/pictures.h"
#include "shell/ui/screen_fit.h"

namespace siops {
namespace {

bool isSilentAbort(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const SilentAbort&) {
        return true;
    } catch (...) {
        return false;
    }
}

QString u(const char* text) { return QString::fromUtf8(text); }
QString q(const std::string& text) { return QString::fromStdString(text); }

// The title band: "SIOPS - BIMESTRAL" on the program's teal, "SIOPS" and the version at its right.
class TitleBand : public QWidget {
public:
    explicit TitleBand(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("pTitulo"));
        setFixedHeight(52);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QLinearGradient g(0, 0, width(), 0);
        g.setColorAt(0, QColor(0x0b, 0x5e, 0x5a));
        g.setColorAt(1, QColor(0x13, 0x8a, 0x7f));
        p.fillRect(rect(), g);
        p.fillRect(QRect(0, height() - 3, width(), 3), QColor(0xf2, 0xb7, 0x05));
        const QPixmap icon = picture(QStringLiteral("generate"), QSize(34, 34));
        p.drawPixmap(12, (height() - 3 - 34) / 2, icon);
        QFont f = font();
        f.setPointSize(17);
        f.setBold(true);
        p.setFont(f);
        p.setPen(Qt::white);
        p.drawText(QRect(56, 0, width() - 200, height() - 3), Qt::AlignVCenter | Qt::AlignLeft,
                   u(uitext::kGenerationTitle));
        QFont small = font();
        small.setPointSize(9);
        small.setBold(true);
        p.setFont(small);
        p.setPen(QColor(0xe6, 0xf4, 0xf1));
        const QRect right(width() - 180, 6, 168, height() - 15);
        p.drawText(right, Qt::AlignRight | Qt::AlignTop, u(uitext::kTitleRightTop));
        small.setBold(false);
        p.setFont(small);
        p.drawText(right, Qt::AlignRight | Qt::AlignBottom, u(uitext::kTitleRightBottom));
    }
};

// A group with its Alt+letter, which moves the focus to the group's first field.
QGroupBox* group(const char* title, QWidget* parent, QChar key) {
    auto* box = new QGroupBox(withKey(title, key), parent);
    QFont f = box->font();
    f.setBold(true);
    box->setFont(f);
    return box;
}

// Children of a bold group box keep the normal weight.
void normalWeight(QWidget* w) {
    QFont f = w->font();
    f.setBold(false);
    w->setFont(f);
}

QToolButton* pictureButton(const char* name, const char* picture, const char* hint, QWidget* parent) {
    auto* b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setIcon(pictureIcon(QString::fromLatin1(picture)));
    b->setIconSize(QSize(20, 20));
    b->setFixedSize(30, 28);
    b->setToolTip(u(hint));
    b->setAutoRaise(false);
    return b;
}

}  // namespace

// The run's events, raised on the worker thread, carried to the window's thread.
class TfrmGerarBimestral::Events : public GenerationEvents {
public:
    explicit Events(TfrmGerarBimestral* window) : w_(window) {}

    void setInput(const GenerationInput& input, bool changesInReport) {
        input_ = input;
        changesInReport_ = changesInReport;
    }

    void ESCREVE_ESTATUS(const std::string& caption, StatusState state, int count, int errors) override {
        post([=, w = w_] { w->ESCREVE_ESTATUS(caption, state, count, errors); });
    }
    void passCaption(const std::string& caption) override {
        post([caption, w = w_] { w->lblStatus->setText(q(caption)); });
    }
    void partProgress(int position, int maximum) override {
        // One update per percent is all a bar showing a percentage can show.
        const int percent = maximum > 0 ? static_cast<int>(100LL * position / maximum) : 0;
        const int key = percent * 1000003 + maximum;
        if (position != 0 && position != maximum && key == lastPart_.load()) return;
        lastPart_ = key;
        post([=, w = w_] {
            // A pass announces its rows (position 0) before its query runs: until the first row is
            // walked the bar shows that the database is busy rather than standing at 0 %.
            w->GParte->setRange(0, position == 0 && maximum > 0 ? 0 : std::max(maximum, 1));
            w->GParte->setValue(position);
        });
    }
    void totalProgress(int position, int maximum) override {
        post([=, w = w_] {
            w->GTodos->setMaximum(std::max(maximum, 1));
            w->GTodos->setValue(std::min(position, std::max(maximum, 1)));
        });
    }
    void clearStatus() override {
        post([w = w_] { w->lstStatus->clearRows(); });
    }
    void focus(InputField field) override {
        post([=, w = w_] { w->focusField(field); });
    }
    void runFinished() override {
        post([w = w_] {
            w->GParte->setRange(0, 1);
            w->GParte->setValue(0);
            w->GTodos->setValue(0);
            w->lblStatus->clear();
        });
    }
    void printReport(const GenerationRun& run) override {
        // Said while the report is put together and its pages drawn (a large city's take a few
        // seconds): the status line and the busy pointer of the run.
        post([w = w_] { w->lblStatus->setText(q(uitext::kPreparingReport)); });
        // The run's conferência, computed once for the report, the summary line and "Conferir";
        // the report goes without its section when that fails.
        const Conference* conference = nullptr;
        try {
            conference = &w_->runConference_.of(w_->dm_, run.record());
        } catch (const std::exception&) {
        }
        BimonthlyReport report = buildRunReport(
            run, conference,
            reportSubtitle(run.ano(), input_.bimesterPosition, input_.entity, input_.entityName));
        // Asked for: the report ends with what changed since the run kept before this one.
        if (changesInReport_)
            report.sections.push_back(history::changesSinceLastRunSection(
                history::historyFolder(),
                history::runToKeep(run, input_, w_->runUser(), {}, history::utcTimestamp(), nullptr)));
        const QString folder = q(input_.folder);
        if (QThread::currentThread() == w_->thread()) {
            w_->printReport(report, folder);
            return;
        }
        // The worker waits while the preview is open, as the run waits for its report.
        QMetaObject::invokeMethod(
            w_, [&] { w_->printReport(report, folder); }, Qt::BlockingQueuedConnection);
    }

    void collectorFileWritten(const std::string& path, bool replaced) override {
        const std::string text = (replaced ? msg::kFileReplaced : msg::kFileWritten) + path;
        post([text, w = w_] { w->lstStatus->addFileRow(q(text)); });
    }
    // A termination signal (the program is ending) stops the run between two of its steps.
    bool stopRequested() override { return stopsignals::received() != 0; }

private:
    void post(std::function<void()> call) {
        if (QThread::currentThread() == w_->thread())
            call();
        else
            QMetaObject::invokeMethod(w_, std::move(call), Qt::QueuedConnection);
    }
    TfrmGerarBimestral* w_;
    GenerationInput input_;
    bool changesInReport_ = false;
    std::atomic<int> lastPart_{-1};
};

TfrmGerarBimestral::TfrmGerarBimestral(Tdm& dm, DialogService& dialogs, ActionGuard& guard, QWidget* parent)
    : QWidget(parent), dm_(dm), dialogs_(dialogs), guard_(guard), events_(std::make_unique<Events>(this)) {
    generation_ = std::make_unique<GenerationRun>(dm_, dialogs_, *events_);
    setObjectName(QStringLiteral("frmGerarBimestral"));
    setWindowTitle(u(uitext::kGenerationTitle));
    setWindowIcon(pictureIcon(QStringLiteral("generate")));
    setAttribute(Qt::WA_DeleteOnClose);
    keepOnScreen(this);

    pTitulo = new TitleBand(this);

    // Bimester.
    auto* gBimester = group(uitext::kGroupBimester, this, u'S');
    cboReferencia = new QComboBox(gBimester);
    cboReferencia->setObjectName(QStringLiteral("cboReferencia"));
    for (const char* item : msg::kBimesters) cboReferencia->addItem(u(item));
    cboReferencia->setPlaceholderText(u(msg::kChooseMonth));
    cboReferencia->setCurrentIndex(-1);
    cboReferencia->setMaxVisibleItems(12);
    cboReferencia->setMinimumWidth(260);
    cboReferencia->installEventFilter(this);
    normalWeight(cboReferencia);
    auto* lBimester = new QHBoxLayout(gBimester);
    lBimester->addWidget(cboReferencia, 1);

    // Output folder.
    auto* gFolder = group(uitext::kGroupFolder, this, u'A');
    edCaminho = new QLineEdit(gFolder);
    edCaminho->setObjectName(QStringLiteral("edCaminho"));
    normalWeight(edCaminho);
    btnAbrir = pictureButton("btnAbrir", "folder", uitext::kFolderHint, gFolder);
    auto* lFolder = new QHBoxLayout(gFolder);
    lFolder->addWidget(edCaminho, 1);
    lFolder->addWidget(btnAbrir);

    // Entity.
    auto* gEntity = group(uitext::kGroupEntity, this, u'E');
    edEmpresa = new QLineEdit(gEntity);
    edEmpresa->setObjectName(QStringLiteral("edEmpresa"));
    edEmpresa->setFixedWidth(70);
    edEmpresa->installEventFilter(this);
    normalWeight(edEmpresa);
    btnEntidade = pictureButton("btnEntidade", "search", uitext::kEntityHint, gEntity);
    lblNome = new QLabel(u(uitext::kDesignTimeDots), gEntity);
    lblNome->setTextFormat(Qt::PlainText);
    lblNome->setObjectName(QStringLiteral("lblNome"));
    lblNome->setMinimumWidth(200);
    normalWeight(lblNome);
    auto* lEntity = new QHBoxLayout(gEntity);
    lEntity->addWidget(edEmpresa);
    lEntity->addWidget(btnEntidade);
    lEntity->addSpacing(6);
    lEntity->addWidget(lblNome, 1);

    // Municipality code and collector version.
    auto* gIbge = group(uitext::kGroupMunicipality, this, u'M');
    edIBGE = new QLineEdit(gIbge);
    edIBGE->setObjectName(QStringLiteral("edIBGE"));
    normalWeight(edIBGE);
    auto* lIbge = new QHBoxLayout(gIbge);
    lIbge->addWidget(edIBGE);
    auto* gVersion = group(uitext::kGroupVersion, this, u'V');
    edVersao = new QLineEdit(gVersion);
    edVersao->setObjectName(QStringLiteral("edVersao"));
    normalWeight(edVersao);
    BitHelp = pictureButton("BitHelp", "help", uitext::kHelpHint, gVersion);
    auto* lVersion = new QHBoxLayout(gVersion);
    lVersion->addWidget(edVersao, 1);
    lVersion->addWidget(BitHelp);

    // Kinds and report.
    chReceitas = new QCheckBox(withKey(uitext::kExportRevenue, u'R'), this);
    chReceitas->setObjectName(QStringLiteral("chReceitas"));
    chReceitas->setChecked(true);
    chDespesas = new QCheckBox(withKey(uitext::kExportExpense, u'D'), this);
    chDespesas->setObjectName(QStringLiteral("chDespesas"));
    chDespesas->setChecked(true);
    CheckRel = new QCheckBox(withKey(uitext::kPrintReports, u'I'), this);
    CheckRel->setObjectName(QStringLiteral("CheckRel"));
    CheckRel->setChecked(false);
    changesInReportBox = new QCheckBox(withKey(uitext::kChangesInReport, u'n'), this);
    changesInReportBox->setObjectName(QStringLiteral("changesInReportBox"));
    changesInReportBox->setToolTip(u(uitext::kChangesInReportHint));
    changesInReportBox->setChecked(false);
    changesInReportBox->setEnabled(false);  // with "Imprimir Relatórios" only
    Label1 = new QLabel(u(uitext::kConsolidatedNote), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setStyleSheet(QStringLiteral("color: #0a3fb0; font-weight: bold;"));

    // Status.
    lblStatus = new QLabel(u(uitext::kDesignTimeDots), this);
    lblStatus->setTextFormat(Qt::PlainText);
    lblStatus->setObjectName(QStringLiteral("lblStatus"));
    QFont bold = lblStatus->font();
    bold.setBold(true);
    lblStatus->setFont(bold);
    lstStatus = new StatusList(this);
    auto* legend = new StatusLegend(this);
    GParte = new QProgressBar(this);
    GParte->setObjectName(QStringLiteral("GParte"));
    GTodos = new QProgressBar(this);
    GTodos->setObjectName(QStringLiteral("GTodos"));
    for (QProgressBar* bar : {GParte, GTodos}) {
        bar->setTextVisible(true);
        bar->setFormat(QStringLiteral("%p%"));
        bar->setAlignment(Qt::AlignCenter);
        bar->setValue(0);
        bar->setFixedHeight(20);
    }
    btnGeraArq =
        new QPushButton(pictureIcon(QStringLiteral("generate")), withKey(uitext::kGenerate, u'G'), this);
    btnGeraArq->setObjectName(QStringLiteral("btnGeraArq"));
    btnGeraArq->setIconSize(QSize(24, 24));
    btnGeraArq->setMinimumSize(170, 44);
    QFont big = btnGeraArq->font();
    big.setBold(true);
    big.setPointSizeF(big.pointSizeF() + 1);
    btnGeraArq->setFont(big);
    btnConferir =
        new QPushButton(pictureIcon(QStringLiteral("search")), withKey(uitext::kConference, u'C'), this);
    btnConferir->setObjectName(QStringLiteral("btnConferir"));
    btnConferir->setToolTip(u(uitext::kConferenceHint));
    btnConferir->setIconSize(QSize(20, 20));
    btnConferir->setMinimumSize(110, 44);
    btnHistorico =
        new QPushButton(pictureIcon(QStringLiteral("history")), withKey(uitext::kHistory, u'H'), this);
    btnHistorico->setObjectName(QStringLiteral("btnHistorico"));
    btnHistorico->setToolTip(u(uitext::kHistoryHint));
    btnHistorico->setIconSize(QSize(20, 20));
    btnHistorico->setMinimumSize(110, 44);
    lblConferencia = new QLabel(this);
    lblConferencia->setObjectName(QStringLiteral("lblConferencia"));
    lblConferencia->setTextFormat(Qt::PlainText);
    imgConferencia = new QLabel(this);
    imgConferencia->setObjectName(QStringLiteral("imgConferencia"));
    auto* conferenceLine = new QHBoxLayout;
    conferenceLine->addWidget(imgConferencia);
    conferenceLine->addWidget(lblConferencia, 1);
    lblConferencia->hide();
    imgConferencia->hide();
    lblHistorico = new QLabel(this);
    lblHistorico->setObjectName(QStringLiteral("lblHistorico"));
    lblHistorico->setTextFormat(Qt::PlainText);
    lblHistorico->hide();

    // Layout.
    auto* form = new QGridLayout;
    form->setHorizontalSpacing(10);
    form->setVerticalSpacing(6);
    form->addWidget(gBimester, 0, 0);
    form->addWidget(gFolder, 0, 1, 1, 2);
    form->addWidget(gEntity, 1, 0);
    form->addWidget(gIbge, 1, 1);
    form->addWidget(gVersion, 1, 2);
    form->setColumnStretch(0, 5);
    form->setColumnStretch(1, 3);
    form->setColumnStretch(2, 3);

    auto* kinds = new QHBoxLayout;
    kinds->addWidget(chReceitas);
    kinds->addSpacing(16);
    kinds->addWidget(chDespesas);
    kinds->addSpacing(16);
    kinds->addWidget(CheckRel);
    kinds->addSpacing(16);
    kinds->addWidget(changesInReportBox);
    kinds->addStretch(1);

    auto* bars = new QVBoxLayout;
    bars->setSpacing(4);
    bars->addWidget(GParte);
    bars->addWidget(GTodos);
    auto* bottom = new QHBoxLayout;
    bottom->addLayout(bars, 1);
    bottom->addSpacing(12);
    bottom->addWidget(btnHistorico);
    bottom->addWidget(btnConferir);
    bottom->addWidget(btnGeraArq);

    // The fields and the status scroll when the window is too small for them (a small screen, or
    // 200 %); the bars and the buttons under them stay in view, whole.
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("generationContent"));
    auto* body = new QVBoxLayout(content);
    body->setContentsMargins(12, 10, 12, 4);
    body->setSpacing(8);
    body->addLayout(form);
    body->addLayout(kinds);
    body->addWidget(Label1);
    body->addSpacing(4);
    body->addWidget(lblStatus);
    body->addWidget(lstStatus, 1);
    body->addWidget(legend);
    body->addLayout(conferenceLine);
    body->addWidget(lblHistorico);
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("generationScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setWidget(content);
    scroll->setFocusPolicy(Qt::NoFocus);
    bottom->setContentsMargins(12, 4, 12, 12);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(pTitulo);
    outer->addWidget(scroll, 1);
    outer->addLayout(bottom);

    connect(btnGeraArq, &QPushButton::clicked, this, &TfrmGerarBimestral::btnGeraArqClick);
    connect(btnConferir, &QPushButton::clicked, this, &TfrmGerarBimestral::btnConferirClick);
    connect(btnHistorico, &QPushButton::clicked, this, &TfrmGerarBimestral::btnHistoricoClick);
    connect(btnEntidade, &QToolButton::clicked, this, &TfrmGerarBimestral::btnEntidadeClick);
    connect(btnAbrir, &QToolButton::clicked, this, &TfrmGerarBimestral::btnAbrirClick);
    connect(BitHelp, &QToolButton::clicked, this, &TfrmGerarBimestral::BitHelpClick);
    connect(CheckRel, &QCheckBox::toggled, this, &TfrmGerarBimestral::CheckRelClick);

    // The Tab order follows the layout, each picker button right after its field, "Conferir" before
    // "Gerar Arquivos" as they stand.
    QWidget* previous = nullptr;
    for (QWidget* w : std::initializer_list<QWidget*>{cboReferencia, edCaminho, btnAbrir, edEmpresa,
                                                      btnEntidade, edIBGE, edVersao, BitHelp, chReceitas,
                                                      chDespesas, CheckRel, changesInReportBox, lstStatus,
                                                      btnHistorico, btnConferir, btnGeraArq}) {
        if (previous) setTabOrder(previous, w);
        previous = w;
    }
    // "Gerar Arquivos" is the window's default button: Enter in a typed field starts the run (a
    // number typed in the entity field gets its name first, as leaving the field does).
    btnGeraArq->setDefault(true);
    for (QLineEdit* field : {edCaminho, edEmpresa, edIBGE, edVersao}) {
        connect(field, &QLineEdit::returnPressed, this, [this, field] {
            if (field == edEmpresa) edEmpresaExit();
            if (btnGeraArq->isEnabled()) btnGeraArq->click();
        });
    }
    // A focus frame that can be seen on the buttons, whatever the style draws.
    setStyleSheet(
        QStringLiteral("QPushButton:focus, QToolButton:focus { border: 2px solid #1a5fb4; "
                       "border-radius: 3px; }"));
}

TfrmGerarBimestral::~TfrmGerarBimestral() {
    // Only when the program is ending under a run: let the run finish before its objects go.
    while (worker_ && !worker_->isFinished()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(5);
    }
    if (worker_) {
        worker_->wait();
        delete worker_;
    }
}

GenerationInput TfrmGerarBimestral::input() const {
    GenerationInput in;
    in.bimesterPosition = cboReferencia->currentIndex();
    in.entity = edEmpresa->text().toStdString();
    in.entityName = lblNome->text().toStdString();
    in.folder = edCaminho->text().toStdString();
    in.municipalityCode = edIBGE->text().toStdString();
    in.version = edVersao->text().toStdString();
    in.revenue = chReceitas->isChecked();
    in.expense = chDespesas->isChecked();
    in.print = CheckRel->isChecked();
    return in;
}

void TfrmGerarBimestral::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (shown_) return;
    shown_ = true;
    FormShow();
}

void TfrmGerarBimestral::FormShow() {
    guard_.run([&] {
        const GenerationSettings s = loadGenerationSettings();
        edEmpresa->setText(q(s.entity));
        lblNome->setText(q(s.entityName));
        edCaminho->setText(q(s.folder));
        edIBGE->setText(q(s.municipalityCode));
        edVersao->setText(q(s.version));
    });
    cboReferencia->setFocus();  // the first choice of a run
}

void TfrmGerarBimestral::closeEvent(QCloseEvent* event) {
    if (running_) {
        event->ignore();
        dialogs_.showMessage(
            {true, uitext::kAttention, uitext::kWaitForTheRun, MessageIcon::Information, false});
        return;
    }
    QWidget::closeEvent(event);
}

bool TfrmGerarBimestral::eventFilter(QObject* watched, QEvent* event) {
    if (watched == cboReferencia) {
        // Only a pick from the opened list chooses a bimester: keys and the wheel change nothing.
        // Alt+Down and F4 open the list, where a pick with Enter selects.
        if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
            const auto* k = static_cast<QKeyEvent*>(event);
            const bool opens = (k->key() == Qt::Key_Down && (k->modifiers() & Qt::AltModifier)) ||
                               (k->key() == Qt::Key_F4 && k->modifiers() == Qt::NoModifier);
            if (k->key() != Qt::Key_Tab && k->key() != Qt::Key_Backtab && !opens) return true;
        }
        if (event->type() == QEvent::Wheel) return true;
    }
    if (watched == edEmpresa && event->type() == QEvent::FocusOut) edEmpresaExit();
    return QWidget::eventFilter(watched, event);
}

void TfrmGerarBimestral::edEmpresaExit() {
    const QString typed = edEmpresa->text().trimmed();
    if (typed.isEmpty()) {
        lblNome->clear();
        return;
    }
    // A number typed by hand gets its entity's name, or none when no entity has it. Not during a
    // run: the worker has the data module.
    if (running_) return;
    guard_.run([&] {
        bool number = false;
        const qlonglong empresa = typed.toLongLong(&number);
        const auto name = number ? dm_.entityName(empresa) : std::nullopt;
        lblNome->setText(name ? q(*name) : QString());
    });
}

void TfrmGerarBimestral::CheckRelClick(bool checked) {
    if (checked) {
        chReceitas->setChecked(true);
        chDespesas->setChecked(true);
    }
    chReceitas->setEnabled(!checked && !running_);
    chDespesas->setEnabled(!checked && !running_);
    changesInReportBox->setEnabled(checked && !running_);
}

void TfrmGerarBimestral::btnAbrirClick() {
    guard_.run([&] {
        const auto folder = dialogs_.chooseFolder(uitext::kSelectDirectory, edCaminho->text().toStdString());
        if (!folder) return;
        QString path = q(*folder);
        if (!path.endsWith(QDir::separator())) path += QDir::separator();
        edCaminho->setText(path);
    });
}

void TfrmGerarBimestral::btnEntidadeClick() {
    guard_.run([&] {
        TFrmPesquisaEmpresa search(dm_, window());
        search.cdsLocEmpresaOpen();
        if (dialogs_.execDialog(search) == QDialog::Accepted) {
            const EntityChoice chosen = search.chosen();
            edEmpresa->setText(q(chosen.empresa));
            lblNome->setText(q(chosen.nome));
        }
        edEmpresa->setFocus();
    });
}

void TfrmGerarBimestral::BitHelpClick() {
    guard_.run([&] {
        TfrmHelp help(window());
        dialogs_.execDialog(help);
    });
}

void TfrmGerarBimestral::ESCREVE_ESTATUS(const std::string& caption, StatusState state, int count,
                                         int errors) {
    lstStatus->ESCREVE_ESTATUS(q(caption), state, count, errors);
}

void TfrmGerarBimestral::btnGeraArqClick() {
    if (running_) return;  // a run never starts inside a running one
    guard_.run([&] {
        const GenerationInput in = input();
        events_->setInput(in, CheckRel->isChecked() && changesInReportBox->isChecked());
        pendingFocus_.reset();
        auto outcome = std::make_shared<RunOutcome>(RunOutcome::Refused);
        startWorker(
            QStringLiteral("generation"),
            [this, in, outcome] {
                runConference_.reset();
                historyLine_.clear();
                conferenceFailure_.clear();
                const std::string started = history::utcTimestamp();
                *outcome = generation_->run(in);
                if (*outcome == RunOutcome::Success) {
                    const std::string finished = history::utcTimestamp();
                    QMetaObject::invokeMethod(
                        this, [this] { lblStatus->setText(q(uitext::kConferring)); }, Qt::QueuedConnection);
                    conferAfterRun(in);
                    keepInHistory(in, started, finished);
                }
            },
            [this, outcome](const std::exception_ptr& error) { runDone(*outcome, error); });
    });
}

// The data module is the work's until it ends: it is reserved here, before the worker starts, and
// the worker claims it, so nothing else reaches the connections meanwhile. Back on this thread the
// worker is joined and the inputs enabled before done runs.
void TfrmGerarBimestral::startWorker(const QString& name, std::function<void()> work,
                                     std::function<void(std::exception_ptr)> done) {
    auto lease = std::make_shared<Tdm::Lease>(dm_, Tdm::Lease::ForAnotherThread{});
    setRunning(true);
    worker_ = QThread::create([this, lease, work = std::move(work), done = std::move(done)]() mutable {
        std::exception_ptr error;
        try {
            const std::shared_ptr<Tdm::Lease> held = std::move(lease);
            held->claim();
            work();
        } catch (...) {
            error = std::current_exception();
        }
        QMetaObject::invokeMethod(
            this,
            [this, done, error] {
                if (worker_) {
                    worker_->wait();
                    delete worker_;
                    worker_ = nullptr;
                }
                setRunning(false);
                done(error);
            },
            Qt::QueuedConnection);
    });
    worker_->setObjectName(name);
    worker_->start();
}

void TfrmGerarBimestral::runDone(RunOutcome outcome, const std::exception_ptr& error) {
    lblStatus->clear();
    if (pendingFocus_) {
        if (QWidget* w = fieldWidget(*pendingFocus_)) w->setFocus();
        pendingFocus_.reset();
    }
    guard_.show(error);
    // After a failure that the run did not tell itself: which collector files the folder holds.
    if (error && !generation_->noteAfterFailure().empty() && !isSilentAbort(error))
        dialogs_.showMessage(
            {true, msg::kCaption, generation_->noteAfterFailure(), MessageIcon::Information, false});
    showConferenceSummary();
    // A history window open shows the run just kept.
    if (historyWindow_ && outcome == RunOutcome::Success) historyWindow_->refresh();
    emit runCompleted(static_cast<int>(outcome));
}

void TfrmGerarBimestral::setRunning(bool running) {
    running_ = running;
    // A busy pointer over the window for as long as a run or a conferência holds it.
    if (running)
        setCursor(Qt::BusyCursor);
    else
        unsetCursor();
    for (QWidget* w :
         std::initializer_list<QWidget*>{cboReferencia, edCaminho, btnAbrir, edEmpresa, btnEntidade, edIBGE,
                                         edVersao, BitHelp, CheckRel, btnGeraArq, btnConferir, btnHistorico})
        w->setEnabled(!running);
    chReceitas->setEnabled(!running && !CheckRel->isChecked());
    chDespesas->setEnabled(!running && !CheckRel->isChecked());
    changesInReportBox->setEnabled(!running && CheckRel->isChecked());
    emit runningChanged(running);
}

QWidget* TfrmGerarBimestral::fieldWidget(InputField field) const {
    switch (field) {
        case InputField::Bimester:
            return cboReferencia;
        case InputField::Kinds:
            return chReceitas;
        case InputField::Entity:
            return edEmpresa;
        case InputField::Folder:
            return edCaminho;
        case InputField::MunicipalityCode:
            return edIBGE;
        case InputField::Version:
            return edVersao;
    }
    return nullptr;
}

void TfrmGerarBimestral::focusField(InputField field) {
    if (running_) {
        pendingFocus_ = field;  // the inputs are enabled again when the run ends
        return;
    }
    if (QWidget* w = fieldWidget(field)) w->setFocus();
}

// ---------------------------------------------------------------------------------------------------
// The conferência: after every run, and on "Conferir".

void TfrmGerarBimestral::conferAfterRun(const GenerationInput& in) {
    afterRun_.reset();
    conferenceFailure_.clear();
    try {
        afterRun_ = runConference_.of(dm_, generation_->record());
        afterRunInput_ = ConferenceInput::of(in);
    } catch (const std::exception& e) {
        // The run has succeeded; a conferência that fails changes nothing, and its line says so.
        if (const UserMessage m = translateException(e); m.show)
            conferenceFailure_ = msg::conferenceNotMade(m.text);
    }
}

// The run's own conferência answers the first "Conferir" after it, when the inputs are still the
// run's; after that (the user may have related accounts meanwhile) the database is read again.
std::optional<Conference> TfrmGerarBimestral::takeRunConference(const ConferenceInput& in) {
    std::optional<Conference> kept;
    const bool same = afterRun_ && in.bimesterPosition == afterRunInput_.bimesterPosition &&
                      trimBlanks(in.entity) == trimBlanks(afterRunInput_.entity) &&
                      in.revenue == afterRunInput_.revenue && in.expense == afterRunInput_.expense;
    if (same) kept = std::move(afterRun_);
    afterRun_.reset();
    return kept;
}

// Every successful run is kept in the history; the line under the status list says what changed
// since the run before it (and, when the history could not take it, why it was not kept).
void TfrmGerarBimestral::keepInHistory(const GenerationInput& in, const std::string& started,
                                       const std::string& finished) {
    try {
        const history::AfterRun after = history::keepAndCompare(
            history::historyFolder(), history::runToKeep(*generation_, in, runUser(), started, finished,
                                                         afterRun_ ? &*afterRun_ : nullptr));
        historyLine_ = after.summary;
        if (after.notKept) historyLine_ += (historyLine_.empty() ? "" : "\n") + *after.notKept;
    } catch (const std::exception& e) {
        historyLine_ = msg::runNotKept(exceptionReason(e));  // the run has succeeded all the same
    }
}

void TfrmGerarBimestral::showConferenceSummary() {
    lblHistorico->setText(q(historyLine_));
    lblHistorico->setVisible(!historyLine_.empty());
    if (!afterRun_ && !conferenceFailure_.empty()) {
        QString text = q(conferenceFailure_);
        text.replace(QLatin1Char('\r'), QLatin1Char(' '));
        lblConferencia->setText(text);
        imgConferencia->setPixmap(picture(QStringLiteral("status-bad"), QSize(18, 18)));
        lblConferencia->show();
        imgConferencia->show();
        return;
    }
    if (!afterRun_) {
        lblConferencia->hide();
        imgConferencia->hide();
        return;
    }
    const bool leftOut = afterRun_->findingCount() > 0;
    lblConferencia->setText(q(conferenceSummary(*afterRun_)));
    imgConferencia->setPixmap(
        picture(leftOut ? QStringLiteral("status-bad") : QStringLiteral("status-done"), QSize(18, 18)));
    lblConferencia->show();
    imgConferencia->show();
}

void TfrmGerarBimestral::btnConferirClick() {
    if (running_) return;
    guard_.run([&] {
        const GenerationInput in = input();
        if (ConferenceInput::of(in).bimesterPosition < 0) {
            dialogs_.showMessage(
                {true, msg::kCaption, msg::kChooseBimester, MessageIcon::Information, false});
            cboReferencia->setFocus();
            return;
        }
        startConference(in, false);
    });
}

// A conferência of these inputs in its window: the run's own when it is of the same inputs and not
// yet shown (unless fresh is asked for), else read from the database on the worker.
void TfrmGerarBimestral::startConference(const GenerationInput& in, bool fresh) {
    const ConferenceInput c = ConferenceInput::of(in);
    if (std::optional<Conference> kept = takeRunConference(c); kept && !fresh) {
        conferirDone(std::move(kept), nullptr, in);
        return;
    }
    auto conference = std::make_shared<std::optional<Conference>>();
    lblStatus->setText(q(uitext::kConferring));
    startWorker(
        QStringLiteral("conference"), [this, c, conference] { *conference = CONFERIR(dm_, c); },
        [this, conference, in](const std::exception_ptr& error) {
            conferirDone(std::move(*conference), error, in);
        });
}

void TfrmGerarBimestral::conferirDone(std::optional<Conference> conference, const std::exception_ptr& error,
                                      const GenerationInput& in) {
    lblStatus->clear();
    // A window waiting on "Conferir novamente" shows its own figures again when this failed.
    if (!conference && conferenceWindow_) conferenceWindow_->setBusy(false);
    guard_.show(error);
    if (conference) {
        std::string subtitle =
            reportSubtitle(std::to_string(conference->year), in.bimesterPosition, in.entity, in.entityName);
        auto* window =
            new ConferenceWindow(std::move(*conference), std::move(subtitle), dialogs_, guard_, this);
        connect(window, &ConferenceWindow::accountActivated, this,
                &TfrmGerarBimestral::relationshipAccountRequested);
        // "Conferir novamente": the same inputs read again, whatever the fields say now.
        connect(window, &ConferenceWindow::recheckRequested, this, [this, window, in] {
            if (running_) {
                window->setBusy(false);
                dialogs_.showMessage(
                    {true, uitext::kAttention, uitext::kWaitForTheRun, MessageIcon::Information, false});
                return;
            }
            guard_.run([&] { startConference(in, true); });
        });
        // A second "Conferir" takes the place of the window of the first, out of date by now.
        if (conferenceWindow_) {
            window->setGeometry(conferenceWindow_->geometry());
            conferenceWindow_->close();
        }
        conferenceWindow_ = window;
        window->show();
        window->raise();
        window->activateWindow();
        emit conferenceShown(window);
    }
    emit conferenceDone();
}

std::string TfrmGerarBimestral::runUser() const {
    return launchingUser_.empty() ? history::loginName() : launchingUser_;
}

// ---------------------------------------------------------------------------------------------------
// The history: the kept runs of the bimester and entity the window shows.

void TfrmGerarBimestral::btnHistoricoClick() {
    if (running_) return;
    guard_.run([&] {
        const GenerationInput in = typedFieldsTrimmed(input());
        if (in.bimesterPosition < 0) {
            dialogs_.showMessage(
                {true, msg::kCaption, msg::kChooseBimester, MessageIcon::Information, false});
            cboReferencia->setFocus();
            return;
        }
        history::RunSet set;
        set.bimester = in.bimesterPosition + 1;
        if (!in.entity.empty()) set.entity = toInteger(in.entity);
        set.municipalityCode = in.municipalityCode;
        dm_.openCliente();  // the year as the database gives it now (a run leaves the record closed)
        std::string subtitle =
            reportSubtitle(dm_.fiscalYear(), in.bimesterPosition, in.entity, in.entityName);
        auto* window = new HistoryWindow(history::historyFolder(), std::move(set), std::move(subtitle),
                                         dialogs_, guard_, this);
        // A second "Histórico" takes the place of the first window (its set may have changed).
        if (historyWindow_) {
            window->setGeometry(historyWindow_->geometry());
            historyWindow_->close();
        }
        historyWindow_ = window;
        window->show();
        window->raise();
        window->activateWindow();
        emit historyShown(window);
    });
}

void TfrmGerarBimestral::printReport(const BimonthlyReport& report, const QString& outputFolder) {
    // The status line said the report was being made until now (a large city's pages take a few
    // seconds to draw); it goes when the preview shows.
    lblStatus->setText(q(uitext::kPreparingReport));
    IMPRIME_RELATORIO(report, dialogs_, guard_, window(), outputFolder, [this] { lblStatus->clear(); });
}

}  // namespace siops
