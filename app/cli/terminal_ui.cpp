/*
 * Turns each carriage return, or carriage-return/line-feed pair, into one line break: "a\r\nb\rc"
 * becomes "a\nb\nc".
 */
#include "app/cli/terminal_ui.h"

namespace siops::cli {

std::string terminalText(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
            out += '\n';
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

}  // namespace siops::cli
