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

std::optional<std::string> optionValue(const std::vector<std::string>& a, std::size_t& i, const char* option,
                                       std::ostream& err) {
    if (i + 1 >= a.size()) {
        err << msg::optionNeedsValue(option) << "\n";
        return std::nullopt;
    }
    return a[++i];
}

OptionTaken takeRunOption(const std::vector<std::string>& a, std::size_t& i, RunOptions& o,
                          std::ostream& err) {
    if (a[i] == "--bimestre") {
        const auto v = optionValue(a, i, "--bimestre", err);
        return v && (o.bimester = bimesterArgument(*v, err)) ? OptionTaken::Yes : OptionTaken::Usage;
    }
    if (a[i] == "--empresa")
        return (o.entity = optionValue(a, i, "--empresa", err)) ? OptionTaken::Yes : OptionTaken::Usage;
    if (a[i] == "--consolidado") {
        o.entity = std::string();
    } else if (a[i] == "--sem-receitas") {
        o.revenue = false;
    } else if (a[i] == "--sem-despesas") {
        o.expense = false;
    } else {
        return OptionTaken::No;
    }
    return OptionTaken::Yes;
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
