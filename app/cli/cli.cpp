#include "app/cli/cli.h"

#include <unistd.h>

#include <cstdlib>
#include <iostream>

#include "app/cli/messages.h"
#include "app/cli/terminal_ui.h"
#include "shell/encoding.h"
#include "shell/error_translation.h"
#include "shell/errors.h"

namespace siops::cli {
namespace {

const std::vector<Command>& commands() {
    static const std::vector<Command> list = {
        {"caminho", msg::kCaminhoSummary, cmdCaminho},
        {"gerar", msg::kGerarSummary, cmdGerar},
        {"conferir", msg::kConferirSummary, cmdConferir},
        {"demo", msg::kDemoSummary, cmdDemo},
        {"relacionamento", msg::kRelacionamentoSummary, cmdRelacionamento},
    };
    return list;
}

void printHelp(std::ostream& out) {
    out << msg::help();
    for (const auto& c : commands()) {
        std::string name = c.name;
        name.resize(std::max<size_t>(name.size(), 18), ' ');
        out << "  " << name << c.summary << "\n";
    }
    out << msg::kHelpFoot;
}

}  // namespace

std::optional<int> bimesterArgument(const std::string& value, std::ostream& err) {
    const std::string t = trimBlanks(value);
    if (t.size() != 1 || t[0] < '1' || t[0] > '6') {
        err << msg::kBimesterOutOfRange << "\n";
        return std::nullopt;
    }
    return t[0] - '0';
}

void printError(std::ostream& err, const std::exception& e) {
    const UserMessage m = translateException(e);
    if (m.show) err << terminalText(m.text) << "\n";
}

int run(int argc, char** argv, std::ostream& out, std::ostream& err) {
    std::vector<std::string> args(argv + 1, argv + argc);
    size_t i = 0;
    for (; i < args.size(); ++i) {
        if (args[i] == "--help" || args[i] == "-h") {
            printHelp(out);
            return kOk;
        } else if (args[i] == "--config-dir") {
            if (i + 1 >= args.size()) {
                err << app::msg::kConfigDirNeedsFolder << "\n";
                return kUsage;
            }
            setenv("NUVA_CONFIG_DIR", args[++i].c_str(), 1);
        } else if (args[i].rfind("--config-dir=", 0) == 0) {
            setenv("NUVA_CONFIG_DIR", args[i].substr(13).c_str(), 1);
        } else {
            break;
        }
    }
    if (i >= args.size()) {
        printHelp(err);
        return kUsage;
    }
    for (const auto& c : commands()) {
        if (args[i] != c.name) continue;
        Context ctx{std::vector<std::string>(args.begin() + i + 1, args.end()), out, err,
                    isatty(STDOUT_FILENO) == 1};
        return c.run(ctx);
    }
    err << msg::unknownCommand(args[i]) << "\n";
    printHelp(err);
    return kUsage;
}

}  // namespace siops::cli
