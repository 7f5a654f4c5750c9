#pragma once
// What the core asks of whoever shows things to the user: message boxes, a yes/no question, the wait
// indication and the request to end the program. The desktop program answers with windows, the
// command line with its terminal, tests with a recorder that never blocks.

#include <string>
#include <vector>

#include "shell/error_translation.h"

namespace siops {

// The answer to a question that may be left unanswered: Esc or the question's close box is Cancel.
enum class Answer { Yes, No, Cancel };

class UserInterface {
public:
    virtual ~UserInterface() = default;
    virtual void showMessage(const UserMessage& message) = 0;
    // A question with the buttons Yes and No; true for Yes.
    virtual bool askYesNo(const std::string& caption, const std::string& text) = 0;
    // The same question, where Esc must not mean No (it would drop the user's work): Esc and the
    // close box answer Cancel. A user interface without Esc answers as askYesNo does.
    virtual Answer askYesNoOrCancel(const std::string& caption, const std::string& text) {
        return askYesNo(caption, text) ? Answer::Yes : Answer::No;
    }
    // The same question where Enter must not mean Yes (it would write what the user should look at
    // first): No is the default button. A user interface without default buttons answers as
    // askYesNoOrCancel does.
    virtual Answer askYesNoDefaultNo(const std::string& caption, const std::string& text) {
        return askYesNoOrCancel(caption, text);
    }
    virtual void requestTermination() {}
    virtual void beginWait() {}
    virtual void endWait() {}
};

// Shows the wait indication for one scope.
class WaitScope {
public:
    explicit WaitScope(UserInterface& ui) : ui_(ui) { ui_.beginWait(); }
    ~WaitScope() { ui_.endWait(); }
    WaitScope(const WaitScope&) = delete;
    WaitScope& operator=(const WaitScope&) = delete;

private:
    UserInterface& ui_;
};

}  // namespace siops
