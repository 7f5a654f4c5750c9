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
    void requestTermination() override { terminationRequested = true; }
    void beginWait() override { ++waits; }

    std::vector<UserMessage> messages;
    std::vector<std::string> questions;
    bool answer = false;
    bool terminationRequested = false;
    int waits = 0;
};

}  // namespace siops
