#pragma once
// The user interface of the core's tests: records every message and question, answers every
// question with a fixed answer, never blocks.

#include <string>
#include <vector>

#include "shell/user_interface.h"

namespace siops {

// Records everything; answers every question with a fixed answer. For tests and batch use.
class RecordingUserInterface : public UserInterface {
public:
    void showMessage(const UserMessage& message) override { messages.push_back(message); }
    bool askYesNo(const std::string& caption, const std::string& text) override {
        questions.push_back(caption + "|" + text);
        return answer;
    }
    // The questions whose default is No (a save of codes the code table does not hold) are answered
    // with their own answer, Yes unless a test says otherwise: the tests of other matters save as
    // before.
    Answer askYesNoDefaultNo(const std::string& caption, const std::string& text) override {
        questions.push_back(caption + "|" + text);
        return answerWhereNoIsDefault;
    }
    void requestTermination() override { terminationRequested = true; }
    void beginWait() override { ++waits; }

    std::vector<UserMessage> messages;
    std::vector<std::string> questions;
    bool answer = false;
    Answer answerWhereNoIsDefault = Answer::Yes;
    bool terminationRequested = false;
    int waits = 0;
};

}  // namespace siops
