#include "shell/ui/dialog_service.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QThread>
#include <QUrl>

#include "shell/ui/wait_window.h"

namespace siops {
namespace {

QMessageBox::Icon qtIcon(MessageIcon icon) {
    switch (icon) {
        case MessageIcon::Warning:
            return QMessageBox::Warning;
        case MessageIcon::Error:
            return QMessageBox::Critical;
        case MessageIcon::Question:
            return QMessageBox::Question;
        case MessageIcon::Information:
            break;
    }
    return QMessageBox::Information;
}

QString q(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

QString displayText(const std::string& text) {
    QString t = q(text);
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return t;
}

QString qtFileFilter(const std::string& filter) {
    const QStringList parts = q(filter).split(QLatin1Char('|'));
    QStringList out;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts[i + 1];
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        out << QStringLiteral("%1 (%2)").arg(parts[i], patterns);
    }
    if (out.isEmpty() && !filter.empty()) out << q(filter);
    return out.join(QStringLiteral(";;"));
}

// ---- QtDialogService -------------------------------------------------------------------------

QtDialogService::QtDialogService(QWidget* owner) : owner_(owner) {}

QtDialogService::~QtDialogService() { delete wait_; }

void QtDialogService::onUiThread(const std::function<void()>& call) {
    if (QThread::currentThread() == thread()) {
        call();
        return;
    }
    QMetaObject::invokeMethod(this, call, Qt::BlockingQueuedConnection);
}

void QtDialogService::showMessage(const UserMessage& message) {
    if (!message.show) return;
    onUiThread([&] {
        QMessageBox box(qtIcon(message.icon), q(message.caption), displayText(message.text), QMessageBox::Ok,
                        owner_ ? owner_->window() : nullptr);
        box.exec();
    });
}

bool QtDialogService::askYesNo(const std::string& caption, const std::string& text) {
    bool yes = false;
    onUiThread([&] {
        QMessageBox box(QMessageBox::Question, q(caption), displayText(text),
                        QMessageBox::Yes | QMessageBox::No, owner_ ? owner_->window() : nullptr);
        box.button(QMessageBox::Yes)->setText(QStringLiteral("&Sim"));
        box.button(QMessageBox::No)->setText(QStringLiteral("&Não"));
        box.setDefaultButton(QMessageBox::Yes);
        yes = box.exec() == QMessageBox::Yes;
    });
    return yes;
}

void QtDialogService::requestTermination() {
    onUiThread([&] {
        terminationRequested_ = true;
        QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
    });
}

void QtDialogService::beginWait() {
    onUiThread([&] {
        if (waitDepth_++ > 0) return;
        wait_ = new TfrmAguardeVista(owner_ ? owner_->window() : nullptr);
        wait_->setMaximum(1);
        wait_->show();
        wait_->repaint();
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    });
}

void QtDialogService::endWait() {
    onUiThread([&] {
        if (waitDepth_ == 0 || --waitDepth_ > 0) return;
        delete wait_;
        wait_ = nullptr;
    });
}

std::optional<std::string> QtDialogService::chooseFolder(const std::string& title,
                                                         const std::string& startFolder) {
    std::optional<std::string> chosen;
    onUiThread([&] {
        const QString dir = QFileDialog::getExistingDirectory(owner_, q(title), q(startFolder));
        if (!dir.isEmpty()) chosen = QDir::toNativeSeparators(dir).toStdString();
    });
    return chosen;
}

std::optional<std::string> QtDialogService::chooseOpenFile(const std::string& title,
                                                           const std::string& filter,
                                                           const std::string& startFolder) {
    std::optional<std::string> chosen;
    onUiThread([&] {
        const QString file =
            QFileDialog::getOpenFileName(owner_, q(title), q(startFolder), qtFileFilter(filter));
        if (!file.isEmpty()) chosen = QDir::toNativeSeparators(file).toStdString();
    });
    return chosen;
}

std::optional<std::string> QtDialogService::chooseSaveFile(const std::string& title,
                                                           const std::string& filter,
                                                           const std::string& suggestedPath) {
    std::optional<std::string> chosen;
    onUiThread([&] {
        const QString file =
            QFileDialog::getSaveFileName(owner_, q(title), q(suggestedPath), qtFileFilter(filter));
        if (!file.isEmpty()) chosen = QDir::toNativeSeparators(file).toStdString();
    });
    return chosen;
}

int QtDialogService::execDialog(QDialog& dialog) {
    int result = QDialog::Rejected;
    onUiThread([&] { result = dialog.exec(); });
    return result;
}

void QtDialogService::openWithDesktop(const std::string& path) {
    onUiThread([&] { QDesktopServices::openUrl(QUrl::fromLocalFile(q(path))); });
}

// ---- ScriptedDialogService -------------------------------------------------------------------

void ScriptedDialogService::queueYesNo(bool answer) {
    std::lock_guard lock(mutex_);
    yesNo_.push_back(answer);
}
void ScriptedDialogService::queueFolder(std::optional<std::string> folder) {
    std::lock_guard lock(mutex_);
    folders_.push_back(std::move(folder));
}
void ScriptedDialogService::queueFile(std::optional<std::string> file) {
    std::lock_guard lock(mutex_);
    files_.push_back(std::move(file));
}
void ScriptedDialogService::queueDialog(std::function<int(QDialog&)> script) {
    std::lock_guard lock(mutex_);
    scripts_.push_back(std::move(script));
}

void ScriptedDialogService::showMessage(const UserMessage& message) {
    if (!message.show) return;
    std::lock_guard lock(mutex_);
    messages_.push_back(message);
}

bool ScriptedDialogService::askYesNo(const std::string& caption, const std::string& text) {
    std::lock_guard lock(mutex_);
    questions_.push_back(caption + "|" + text);
    if (yesNo_.empty()) return false;
    const bool answer = yesNo_.front();
    yesNo_.pop_front();
    return answer;
}

void ScriptedDialogService::requestTermination() {
    std::lock_guard lock(mutex_);
    terminationRequested_ = true;
}

void ScriptedDialogService::beginWait() {
    std::lock_guard lock(mutex_);
    ++waits_;
    ++waitDepth_;
}

void ScriptedDialogService::endWait() {
    std::lock_guard lock(mutex_);
    if (waitDepth_ > 0) --waitDepth_;
}

std::optional<std::string> ScriptedDialogService::chooseFolder(const std::string& title, const std::string&) {
    std::lock_guard lock(mutex_);
    pickers_.push_back("folder|" + title);
    if (folders_.empty()) return std::nullopt;
    auto answer = folders_.front();
    folders_.pop_front();
    return answer;
}

std::optional<std::string> ScriptedDialogService::chooseOpenFile(const std::string& title,
                                                                 const std::string& filter,
                                                                 const std::string&) {
    std::lock_guard lock(mutex_);
    pickers_.push_back("open|" + title + "|" + filter);
    if (files_.empty()) return std::nullopt;
    auto answer = files_.front();
    files_.pop_front();
    return answer;
}

std::optional<std::string> ScriptedDialogService::chooseSaveFile(const std::string& title,
                                                                 const std::string& filter,
                                                                 const std::string&) {
    std::lock_guard lock(mutex_);
    pickers_.push_back("save|" + title + "|" + filter);
    if (files_.empty()) return std::nullopt;
    auto answer = files_.front();
    files_.pop_front();
    return answer;
}

int ScriptedDialogService::execDialog(QDialog& dialog) {
    std::function<int(QDialog&)> script;
    {
        std::lock_guard lock(mutex_);
        dialogs_.push_back(dialog.objectName().isEmpty() ? dialog.metaObject()->className()
                                                         : dialog.objectName().toStdString());
        if (!scripts_.empty()) {
            script = std::move(scripts_.front());
            scripts_.pop_front();
        }
    }
    dialog.setResult(QDialog::Rejected);
    dialog.show();
    QCoreApplication::processEvents();
    if (!dialog.isVisible()) return dialog.result();  // it closed itself while being shown
    const int result = script ? script(dialog) : QDialog::Rejected;
    if (dialog.isVisible()) dialog.done(result);
    return result;
}

void ScriptedDialogService::openWithDesktop(const std::string& path) {
    std::lock_guard lock(mutex_);
    opened_.push_back(path);
}

std::vector<UserMessage> ScriptedDialogService::messages() const {
    std::lock_guard lock(mutex_);
    return messages_;
}
std::vector<std::string> ScriptedDialogService::messageTexts() const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> texts;
    for (const auto& m : messages_) texts.push_back(m.text);
    return texts;
}
std::vector<std::string> ScriptedDialogService::questions() const {
    std::lock_guard lock(mutex_);
    return questions_;
}
std::vector<std::string> ScriptedDialogService::pickers() const {
    std::lock_guard lock(mutex_);
    return pickers_;
}
std::vector<std::string> ScriptedDialogService::dialogs() const {
    std::lock_guard lock(mutex_);
    return dialogs_;
}
std::vector<std::string> ScriptedDialogService::opened() const {
    std::lock_guard lock(mutex_);
    return opened_;
}
bool ScriptedDialogService::terminationRequested() const {
    std::lock_guard lock(mutex_);
    return terminationRequested_;
}
int ScriptedDialogService::waits() const {
    std::lock_guard lock(mutex_);
    return waits_;
}
int ScriptedDialogService::waitDepth() const {
    std::lock_guard lock(mutex_);
    return waitDepth_;
}
void ScriptedDialogService::clear() {
    std::lock_guard lock(mutex_);
    messages_.clear();
    questions_.clear();
    pickers_.clear();
    dialogs_.clear();
    opened_.clear();
    terminationRequested_ = false;
    waits_ = 0;
}

}  // namespace siops
