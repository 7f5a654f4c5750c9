/*
 * Reads the command line's words into what each command asks for, without acting on them.
 * parseGlobalArguments takes the options before the command and returns where the command's name
 * sits; run in cli.cpp then hands the words after that name to the command's reader. Each reader
 * walks its words by index, and an option that takes a value moves the index onto it through
 * optionValue. The run filter (--bimestre, --empresa, --consolidado and the kinds) is shared
 * through takeRunOption, which the history's commands reach through takeHistoryOption. Each reader
 * ends with the checks between options that only the whole line can settle.
 */
#include "app/cli/arguments.h"

#include "app/cli/messages.h"
#include "shell/encoding.h"

namespace siops::cli {
namespace {

// Each reader tests this first at every word, so a help word ends the reading with kOk unless a
// fault earlier in the line has already ended it with kUsage.
bool isHelp(const std::string& a) { return a == "--help" || a == "-h"; }

}  // namespace

// Stops at the first word that is not a global option, and that index is the command's. For
// ["--config-dir", "/x", "gerar", "--bimestre", "2"], configDir is "/x" and command is 2.
std::optional<GlobalArguments> parseGlobalArguments(const std::vector<std::string>& args, std::ostream& err) {
    GlobalArguments g;
    std::size_t i = 0;
    for (; i < args.size(); ++i) {
        if (isHelp(args[i])) {
            g.help = true;
            // Help ends the reading at once; command is then set to args.size(), so no command
            // runs and words after the help are never looked at.
            break;
        } else if (args[i] == "--config-dir") {
            if (i + 1 >= args.size()) {
                err << app::msg::kConfigDirNeedsFolder << "\n";
                return std::nullopt;
            }
            // The pre-increment consumes the folder word, and a later --config-dir replaces an
            // earlier one.
            g.configDir = args[++i];
        } else if (args[i].rfind("--config-dir=", 0) == 0) {
            // 13 is the length of "--config-dir=". The bare "--config-dir=" gives an empty folder
            // rather than a fault.
            g.configDir = args[i].substr(13);
        } else {
            // Any other word, even one beginning with "-", is taken as the command's name; run
            // reports it as an unknown command when it matches none.
            break;
        }
    }
    g.command = g.help ? args.size() : i;
    return g;
}

// The trimmed value must be exactly one digit from 1 to 6: " 3 " gives 3, while "03" and "7" are
// refused.
std::optional<int> bimesterArgument(const std::string& value, std::ostream& err) {
    const std::string t = trimBlanks(value);
    if (t.size() != 1 || t[0] < '1' || t[0] > '6') {
        err << msg::kBimesterOutOfRange << "\n";
        return std::nullopt;
    }
    // Subtracting '0' gives the digit's value: '3' becomes 3.
    return t[0] - '0';
}

// i moves only when a value exists. The next word is taken as is, even when it begins with "-", so
// "--saida --ibge" makes "--ibge" the folder.
std::optional<std::string> optionValue(const std::vector<std::string>& a, std::size_t& i, const char* option,
                                       std::ostream& err) {
    if (i + 1 >= a.size()) {
        err << msg::optionNeedsValue(option) << "\n";
        return std::nullopt;
    }
    return a[++i];
}

// No leaves i where it was, so the caller can try its own options on the same word. Yes and Usage
// may have moved i past a value.
OptionTaken takeRunOption(const std::vector<std::string>& a, std::size_t& i, RunOptions& o,
                          std::ostream& err) {
    if (a[i] == "--bimestre") {
        const auto v = optionValue(a, i, "--bimestre", err);
        // The assignment inside the condition stores bimesterArgument's result even when it is
        // empty, so a bad value leaves no bimester and returns Usage. A repeated --bimestre
        // replaces the earlier one.
        return v && (o.bimester = bimesterArgument(*v, err)) ? OptionTaken::Yes : OptionTaken::Usage;
    }
    // An entity and the consolidated figures exclude each other: one of them silently winning would
    // generate other files than the user asked for. An empty --empresa (a script's unset variable,
    // say) is no request for the consolidated figures: only --consolidado asks for them, so that an
    // entity of "" always means consolidated and a named entity always means --empresa.
    if (a[i] == "--empresa") {
        // An earlier --consolidado is refused here. A second --empresa simply replaces the first.
        if (o.entity && o.entity->empty()) {
            err << msg::kEntityAndConsolidated << "\n";
            return OptionTaken::Usage;
        }
        const auto v = optionValue(a, i, "--empresa", err);
        if (!v) return OptionTaken::Usage;
        // Only the check is made on the trimmed value; the value is stored as given.
        if (trimBlanks(*v).empty()) {
            err << msg::kEntityEmpty << "\n";
            return OptionTaken::Usage;
        }
        o.entity = v;
        return OptionTaken::Yes;
    }
    if (a[i] == "--consolidado") {
        // --consolidado after a named entity is refused; repeating --consolidado is accepted.
        if (o.entity && !o.entity->empty()) {
            err << msg::kEntityAndConsolidated << "\n";
            return OptionTaken::Usage;
        }
        o.entity = std::string();
    } else if (a[i] == "--sem-receitas") {
        o.revenue = false;
    } else if (a[i] == "--sem-despesas") {
        o.expense = false;
    } else {
        // Unknown to the run filter; the caller decides whether the word is its own option or a
        // fault.
        return OptionTaken::No;
    }
    return OptionTaken::Yes;
}

Parsed<GerarArguments> parseGerarArguments(const std::vector<std::string>& a, std::ostream& out,
                                           std::ostream& err) {
    GerarArguments g;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (isHelp(a[i])) {
            out << msg::kGerarHelp;
            return kOk;
        }
        const OptionTaken taken = takeRunOption(a, i, g.run, err);
        if (taken == OptionTaken::Usage) return kUsage;
        if (taken == OptionTaken::Yes) continue;
        // Maps each valued option to its field; any other word leaves target null and is refused.
        // A repeated option keeps its last value.
        std::optional<std::string>* target = a[i] == "--ibge"        ? &g.municipality
                                             : a[i] == "--versao"    ? &g.version
                                             : a[i] == "--saida"     ? &g.folder
                                             : a[i] == "--relatorio" ? &g.report
                                                                     : nullptr;
        if (!target) {
            err << msg::unknownOption(a[i]) << "\n\n" << msg::kGerarHelp;
            return kUsage;
        }
        const std::string& option = a[i];  // a is not changed: the name stays while i moves on
        // A missing value assigns an empty optional to the field and ends the reading with kUsage.
        if (!(*target = optionValue(a, i, option.c_str(), err))) return kUsage;
        // Only the report's path is refused when blank; a blank --ibge, --versao or --saida passes
        // here.
        if (target == &g.report && trimBlanks(*g.report).empty()) {
            err << msg::kReportPathEmpty << "\n";
            return kUsage;
        }
    }
    // A run that prints generates every file, as the window's "Imprimir Relatórios" has it.
    if (g.report && (!g.run.revenue || !g.run.expense)) {
        err << msg::kReportNeedsAllFiles << "\n";
        return kUsage;
    }
    // With both --sem-receitas and --sem-despesas there is nothing to generate.
    if (!g.run.revenue && !g.run.expense) {
        err << msg::kNothingToGenerate << "\n";
        return kUsage;
    }
    return g;
}

Parsed<ConferirArguments> parseConferirArguments(const std::vector<std::string>& a, std::ostream& out,
                                                 std::ostream& err) {
    ConferirArguments c;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (isHelp(a[i])) {
            out << msg::kConferirHelp;
            return kOk;
        }
        const OptionTaken taken = takeRunOption(a, i, c.run, err);
        if (taken == OptionTaken::Usage) return kUsage;
        if (taken == OptionTaken::Yes) continue;
        if (a[i] == "--formato") {
            const auto v = optionValue(a, i, "--formato", err);
            if (!v) return kUsage;
            // Compared exactly, so "JSON" or "Texto" are refused.
            if (*v != "texto" && *v != "json" && *v != "csv") {
                err << msg::kFormatUnknown << "\n";
                return kUsage;
            }
            c.format = *v;
        } else {
            err << msg::unknownOption(a[i]) << "\n\n" << msg::kConferirHelp;
            return kUsage;
        }
    }
    // Unlike gerar, conferir needs --bimestre; cmdConferir relies on it being set.
    if (!c.run.bimester) {
        err << msg::kBimesterRequired << "\n\n" << msg::kConferirHelp;
        return kUsage;
    }
    return c;
}

namespace {

// The options the history's commands share: the run filter (without the kinds) and --formato.
OptionTaken takeHistoryOption(const std::vector<std::string>& a, std::size_t& i, RunOptions& run,
                              std::string& format, std::ostream& err) {
    // The kinds are passed back as unknown, so they reach the caller's unknown-option fault
    // instead of being quietly taken.
    if (a[i] == "--sem-receitas" || a[i] == "--sem-despesas") return OptionTaken::No;
    const OptionTaken taken = takeRunOption(a, i, run, err);
    // Yes and Usage from the run filter go straight back; only No goes on to test --formato.
    if (taken != OptionTaken::No) return taken;
    if (a[i] != "--formato") return OptionTaken::No;
    const auto v = optionValue(a, i, "--formato", err);
    if (!v) return OptionTaken::Usage;
    if (*v != "texto" && *v != "json" && *v != "csv") {
        err << msg::kFormatUnknown << "\n";
        return OptionTaken::Usage;
    }
    format = *v;
    return OptionTaken::Yes;
}

}  // namespace

Parsed<HistoricoArguments> parseHistoricoArguments(const std::vector<std::string>& a, std::ostream& out,
                                                   std::ostream& err) {
    HistoricoArguments h;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (isHelp(a[i])) {
            out << msg::kHistoricoHelp;
            return kOk;
        }
        const OptionTaken taken = takeHistoryOption(a, i, h.run, h.format, err);
        if (taken == OptionTaken::Usage) return kUsage;
        if (taken == OptionTaken::Yes) continue;
        if (a[i] == "--restaurar") {
            // The restore identifier is taken as is; only its presence matters here.
            if (!(h.restore = optionValue(a, i, "--restaurar", err))) return kUsage;
        } else if (a[i] == "--saida") {
            if (!(h.folder = optionValue(a, i, "--saida", err))) return kUsage;
        } else if (a[i] == "--substituir") {
            h.overwrite = true;
        } else {
            err << msg::unknownOption(a[i]) << "\n\n" << msg::kHistoricoHelp;
            return kUsage;
        }
    }
    // --saida and --substituir mean something only with --restaurar, so alone they are refused.
    if (!h.restore && (h.folder || h.overwrite)) {
        err << msg::kRestoreOptionsOnly << "\n";
        return kUsage;
    }
    // A restore must name a non-blank folder: --restaurar X --saida " " is refused.
    if (h.restore && (!h.folder || trimBlanks(*h.folder).empty())) {
        err << msg::kRestoreNeedsFolder << "\n";
        return kUsage;
    }
    return h;
}

Parsed<DiferencasArguments> parseDiferencasArguments(const std::vector<std::string>& a, std::ostream& out,
                                                     std::ostream& err) {
    DiferencasArguments d;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (isHelp(a[i])) {
            out << msg::kDiferencasHelp;
            return kOk;
        }
        const OptionTaken taken = takeHistoryOption(a, i, d.run, d.format, err);
        if (taken == OptionTaken::Usage) return kUsage;
        if (taken == OptionTaken::Yes) continue;
        // Any leftover word beginning with "-", even "-" alone, is an unknown option; other words
        // name runs.
        if (a[i].rfind('-', 0) == 0) {
            err << msg::unknownOption(a[i]) << "\n\n" << msg::kDiferencasHelp;
            return kUsage;
        }
        // Zero, one or two runs are accepted; the third word is refused.
        if (d.runs.size() == 2) {
            err << msg::kTooManyRuns << "\n";
            return kUsage;
        }
        d.runs.push_back(a[i]);
    }
    return d;
}

Parsed<DemoArguments> parseDemoArguments(const std::vector<std::string>& a, std::ostream& out,
                                         std::ostream& err) {
    DemoArguments d;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (isHelp(a[i])) {
            out << msg::kDemoHelp;
            return kOk;
        } else if (a[i] == "--escala") {
            const auto v = optionValue(a, i, "--escala", err);
            if (!v) return kUsage;
            // scale stays 0 when toInteger throws, so a non-number such as "abc" fails the range
            // check below.
            long long scale = 0;
            try {
                scale = toInteger(*v);
            } catch (const std::exception&) {
            }
            if (scale < 1 || scale > kLargestDemoScale) {
                err << msg::kScaleOutOfRange << "\n";
                return kUsage;
            }
            // The range check keeps the value within 1 to kLargestDemoScale, so the cast to int
            // keeps it.
            d.scale = static_cast<int>(scale);
        } else if (a[i] == "--substituir") {
            d.overwrite = true;
        } else if (!a[i].empty() && a[i][0] != '-' && d.folder.empty()) {
            d.folder = a[i];
        } else {
            err << msg::unknownOption(a[i]) << "\n" << msg::kDemoHelp;
            return kUsage;
        }
    }
    // Without a folder, the help is printed on err and the reading ends with kUsage.
    if (d.folder.empty()) {
        err << msg::kDemoHelp;
        return kUsage;
    }
    return d;
}

// No option takes a value, so the words are walked directly, without an index; the action and its
// file are the only plain words.
Parsed<RelacionamentoArguments> parseRelacionamentoArguments(const std::vector<std::string>& args,
                                                             std::ostream& out, std::ostream& err) {
    const auto usage = [&err](const std::string& problem) {
        err << problem << "\n" << msg::kRelacionamentoSeeHelp << "\n";
        return kUsage;
    };
    RelacionamentoArguments r;
    std::optional<RelationshipAction> action;
    std::optional<RelationshipMode> mode;
    for (const std::string& a : args) {
        if (isHelp(a)) {
            out << msg::kRelacionamentoHelp;
            return kOk;
        } else if (a == "--receita" || a == "--despesa") {
            const RelationshipMode m =
                a == "--receita" ? RelationshipMode::Revenue : RelationshipMode::Expense;
            // --receita and --despesa together are refused; repeating the same one is accepted.
            if (mode && *mode != m) return usage(msg::kRevenueAndExpense);
            mode = m;
        } else if (a == "--exercicio-seguinte") {
            r.following = true;
        } else if (a == "--sobrescrever-diferentes") {
            r.overwriteDifferent = true;
        } else if (a == "--simular") {
            r.simulate = true;
        } else if (a == "--aceitar-codigos-fora-da-tabela") {
            r.acceptOutsideTable = true;
        } else if (a.rfind("--", 0) == 0) {
            return usage(msg::unknownOption(a));
        } else if (!action) {
            if (a == "automatico")
                action = RelationshipAction::Automatic;
            else if (a == "exportar")
                action = RelationshipAction::Export;
            else if (a == "importar")
                action = RelationshipAction::Import;
            else if (a == "copiar-para-seguinte")
                action = RelationshipAction::CarryOver;
            else
                return usage(msg::unknownAction(a));
        } else if ((*action == RelationshipAction::Export || *action == RelationshipAction::Import) &&
                   !r.file) {
            r.file = a;
        } else {
            return usage(msg::extraArgument(a));
        }
    }
    // The order of these checks decides which fault is said first: "importar --simular" with no
    // file reports the missing file before the option that does not belong.
    if (!action) return usage(msg::kActionMissing);
    const bool withFile = *action == RelationshipAction::Export || *action == RelationshipAction::Import;
    if (withFile && !r.file) return usage(msg::kMappingFileMissing);
    if (!mode) return usage(msg::kModeMissing);
    if ((r.overwriteDifferent || r.simulate) && *action != RelationshipAction::CarryOver)
        return usage(msg::kCarryOverOptionsOnly);
    if (r.following && *action == RelationshipAction::CarryOver)
        return usage(msg::kCarryOverFollowingImplied);
    if (r.acceptOutsideTable && *action == RelationshipAction::Export)
        return usage(msg::kAcceptOutsideTableNotExport);
    r.action = *action;
    r.mode = *mode;
    return r;
}

Parsed<std::vector<std::string>> parseCaminhoArguments(const std::vector<std::string>& args,
                                                       std::ostream& out, std::ostream& err) {
    // An empty list prints the help on err with kUsage; otherwise every word, help aside, is a
    // code, even one beginning with "-".
    if (args.empty()) {
        err << msg::kCaminhoHelp;
        return kUsage;
    }
    for (const auto& a : args) {
        if (isHelp(a)) {
            out << msg::kCaminhoHelp;
            return kOk;
        }
    }
    return args;
}

}  // namespace siops::cli
