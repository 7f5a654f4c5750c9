/*
 * Stands in for the user in window tests. Each question, picker, extra button and modal dialog
 * takes the next answer from its own first-in-first-out queue, filled by the queue methods. When
 * that queue is empty it falls back to No, no path, not pressed or Rejected. Every call is also
 * added to a record, and the accessors hand the records back as copies. One mutex guards
 * everything, so a worker thread may report while the test reads. clear() empties the records, the
 * termination flag and the wait count, but it keeps the queues and the wait depth, so answers
 * queued earlier still apply.
 */
#include "support/scripted_dialog_service.h"

#include <QCoreApplication>
#include <QDialog>
#include <QTimer>

namespace siops {

// ---- ScriptedDialogService -------------------------------------------------------------------

void ScriptedDialogService::queueYesNo(bool answer) { queueAnswer(answer ? Answer::Yes : Answer::No); }
// Each kind of answer has its own queue, so a queued Yes is taken only by the next askYesNo or
// askYesNoOrCancel, never by a picker or a dialog.
void ScriptedDialogService::queueAnswer(Answer answer) {
    std::lock_guard lock(mutex_);
    answers_.push_back(answer);
}
void ScriptedDialogService::queueFolder(std::optional<std::string> folder) {
    std::lock_guard lock(mutex_);
    folders_.push_back(std::move(folder));
}
// Open and save pickers share this one queue in call order, so a file queued for a save is taken
// by an open picker if that one runs first.
void ScriptedDialogService::queueFile(std::optional<std::string> file) {
    std::lock_guard lock(mutex_);
    files_.push_back(std::move(file));
}
void ScriptedDialogService::queueDialog(std::function<int(QDialog&)> script) {
    std::lock_guard lock(mutex_);
    scripts_.push_back(std::move(script));
}

void ScriptedDialogService::queueButton(bool pressed) {
    std::lock_guard lock(mutex_);
    buttonPresses_.push_back(pressed);
}

// Unlike showMessage, this records the message even when its show flag is false; with no press
// queued it returns false, the plain OK.
bool ScriptedDialogService::showMessageWithButton(const UserMessage& message, const std::string& button) {
    std::lock_guard lock(mutex_);
    messages_.push_back(message);
    buttons_.push_back(button);
    if (buttonPresses_.empty()) return false;
    const bool pressed = buttonPresses_.front();
    buttonPresses_.pop_front();
    return pressed;
}

// A message whose show flag is false is not recorded at all, so messages() and messageTexts() hold
// only what would have been on screen.
void ScriptedDialogService::showMessage(const UserMessage& message) {
    if (!message.show) return;
    std::lock_guard lock(mutex_);
    messages_.push_back(message);
}

// Shares the answer queue with askYesNoOrCancel; a queued Cancel is unequal to Yes and so reads as
// No, and the question is recorded once.
bool ScriptedDialogService::askYesNo(const std::string& caption, const std::string& text) {
    return askYesNoOrCancel(caption, text) == Answer::Yes;
}

Answer ScriptedDialogService::askYesNoOrCancel(const std::string& caption, const std::string& text) {
    std::lock_guard lock(mutex_);
    questions_.push_back(caption + "|" + text);
    // An empty queue answers No; the question has already been recorded above.
    if (answers_.empty()) return Answer::No;
    const Answer answer = answers_.front();
    answers_.pop_front();
    return answer;
}

void ScriptedDialogService::requestTermination() {
    std::lock_guard lock(mutex_);
    terminationRequested_ = true;
}

// waits_ counts every call and is reset by clear(), while waitDepth_ tracks nesting and survives
// it; begin, begin, end gives waits 2 and depth 1.
void ScriptedDialogService::beginWait() {
    std::lock_guard lock(mutex_);
    ++waits_;
    ++waitDepth_;
}

void ScriptedDialogService::endWait() {
    std::lock_guard lock(mutex_);
    // An end without a begin leaves the depth at zero instead of letting it go negative.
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

// Uses the same file queue as chooseOpenFile; the suggested path is recorded on its own list,
// while the other pickers ignore their start folder.
std::optional<std::string> ScriptedDialogService::chooseSaveFile(const std::string& title,
                                                                 const std::string& filter,
                                                                 const std::string& suggestedPath) {
    std::lock_guard lock(mutex_);
    pickers_.push_back("save|" + title + "|" + filter);
    suggested_.push_back(suggestedPath);
    if (files_.empty()) return std::nullopt;
    auto answer = files_.front();
    files_.pop_front();
    return answer;
}

// The script is taken out under the lock and run after it is released, because the script drives
// Qt events that may call back into this service, and the mutex is not recursive.
int ScriptedDialogService::execDialog(QDialog& dialog) {
    std::function<int(QDialog&)> script;
    {
        std::lock_guard lock(mutex_);
        // Records the object name, or the class name when none is set; tests compare against names
        // such as "carryOverWindow".
        dialogs_.push_back(dialog.objectName().isEmpty() ? dialog.metaObject()->className()
                                                         : dialog.objectName().toStdString());
        if (!scripts_.empty()) {
            script = std::move(scripts_.front());
            scripts_.pop_front();
        }
    }
    // Rejected is set first, so a dialog that closes itself during the event pass below without
    // choosing a result reports Rejected.
    dialog.setResult(QDialog::Rejected);
    dialog.show();
    // One pass of the event loop lets the dialog handle what it posts on showing before the script
    // sees it.
    QCoreApplication::processEvents();
    if (!dialog.isVisible()) return dialog.result();  // it closed itself while being shown
    // With no queued script the result is Rejected, as if the dialog were dismissed.
    const int result = script ? script(dialog) : QDialog::Rejected;
    // done is called only if the script left the dialog open; a script that closed it, for example
    // through an apply button, keeps its own return value.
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
std::vector<std::string> ScriptedDialogService::suggestedPaths() const {
    std::lock_guard lock(mutex_);
    return suggested_;
}
std::vector<std::string> ScriptedDialogService::buttons() const {
    std::lock_guard lock(mutex_);
    return buttons_;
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
// waitDepth_ is deliberately kept, so a wait begun before clear() can still be ended.
void ScriptedDialogService::clear() {
    std::lock_guard lock(mutex_);
    messages_.clear();
    questions_.clear();
    pickers_.clear();
    dialogs_.clear();
    opened_.clear();
    buttons_.clear();
    suggested_.clear();
    terminationRequested_ = false;
    waits_ = 0;
}

}  // namespace siops
