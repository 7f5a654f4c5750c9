#pragma once
// The dialog service of the window tests: it answers questions and pickers from queues, runs a
// script on each modal window, and records what was shown, without a person and without blocking.

#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "shell/ui/dialog_service.h"

namespace siops {

// Answers are queued in advance (nothing queued: No, no file, Rejected); everything shown is recorded.
class ScriptedDialogService : public DialogService {
public:
    void queueYesNo(bool answer);
    void queueAnswer(Answer answer);  // Yes, No or Cancel (Esc); askYesNo takes Cancel as No
    void queueFolder(std::optional<std::string> folder);
    void queueFile(std::optional<std::string> file);  // open and save pickers alike
    // Runs on the shown dialog (before it is hidden again) and returns its result.
    void queueDialog(std::function<int(QDialog&)> script);
    void queueButton(bool pressed);  // the extra button of showMessageWithButton (nothing queued: OK)

    void showMessage(const UserMessage& message) override;
    bool askYesNo(const std::string& caption, const std::string& text) override;
    Answer askYesNoOrCancel(const std::string& caption, const std::string& text) override;
    void requestTermination() override;
    void beginWait() override;
    void endWait() override;
    std::optional<std::string> chooseFolder(const std::string& title,
                                            const std::string& startFolder) override;
    std::optional<std::string> chooseOpenFile(const std::string& title, const std::string& filter,
                                              const std::string& startFolder) override;
    std::optional<std::string> chooseSaveFile(const std::string& title, const std::string& filter,
                                              const std::string& suggestedPath) override;
    int execDialog(QDialog& dialog) override;
    bool showMessageWithButton(const UserMessage& message, const std::string& button) override;
    void openWithDesktop(const std::string& path) override;

    // What was shown (copies; safe while a worker thread is still reporting).
    std::vector<UserMessage> messages() const;
    std::vector<std::string> messageTexts() const;
    std::vector<std::string> questions() const;  // caption + "|" + text
    std::vector<std::string> pickers() const;    // "folder|title", "open|title|filter", "save|title|filter"
    std::vector<std::string> suggestedPaths() const;  // the start path handed to each save picker
    std::vector<std::string> dialogs() const;         // object name (or class name) of each modal window
    std::vector<std::string> opened() const;          // paths handed to the desktop
    std::vector<std::string> buttons() const;         // the extra buttons offered with a message
    bool terminationRequested() const;
    int waits() const;      // beginWait calls
    int waitDepth() const;  // begun and not yet ended
    void clear();           // forgets what was recorded (not the queued answers)

private:
    mutable std::mutex mutex_;
    std::deque<Answer> answers_;
    std::deque<std::optional<std::string>> folders_, files_;
    std::deque<std::function<int(QDialog&)>> scripts_;
    std::deque<bool> buttonPresses_;
    std::vector<UserMessage> messages_;
    std::vector<std::string> questions_, pickers_, dialogs_, opened_, buttons_, suggested_;
    bool terminationRequested_ = false;
    int waits_ = 0, waitDepth_ = 0;
};

}  // namespace siops
