#pragma once
// The command line's answers to the core: messages on standard error, questions answered No (a
// batch run never waits for a person), no wait indication.

#include <ostream>
#include <string>

#include "shell/user_interface.h"

namespace siops::cli {

// A message text for the terminal: its carriage returns become line breaks.
std::string terminalText(const std::string& text);

class TerminalUserInterface : public UserInterface {
public:
    explicit TerminalUserInterface(std::ostream& err) : err_(err) {}
    void showMessage(const UserMessage& m) override {
        if (m.show) err_ << terminalText(m.text) << "\n";
    }
    bool askYesNo(const std::string&, const std::string&) override { return false; }

private:
    std::ostream& err_;
};

}  // namespace siops::cli
