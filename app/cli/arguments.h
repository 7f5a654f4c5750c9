#pragma once
// The command line's arguments read into what each command asks for, before anything runs. Every
// reader either gives the arguments it understood or ends the command at once: its help asked for
// (printed on out, kOk) or a usage fault (said on err, kUsage). Nothing here touches a file, the
// environment or a database.

#include <cstddef>
#include <optional>
#include <ostream>
#include <string>
#include <variant>
#include <vector>

#include "relationship/relationship_rules.h"

namespace siops::cli {

// Exit codes of every command.
enum ExitCode { kOk = 0, kRefused = 1, kUsage = 2, kError = 3 };

// The arguments a command asks for, or the exit code it ends with at once.
template <class T>
using Parsed = std::variant<T, int>;

// The options before the command.
struct GlobalArguments {
    bool help = false;                     // --help or -h: the general help
    std::optional<std::string> configDir;  // the last --config-dir given
    std::size_t command = 0;               // where the command's name is; args.size(): none given
    bool operator==(const GlobalArguments&) const = default;
};
// Nothing, with the message on err, when --config-dir has no folder after it.
std::optional<GlobalArguments> parseGlobalArguments(const std::vector<std::string>& args, std::ostream& err);

// The value of --bimestre: 1 to 6, or nothing after saying why on err.
std::optional<int> bimesterArgument(const std::string& value, std::ostream& err);

// The value after option a[i] (i moves onto it), or nothing with the message printed when there is
// none.
std::optional<std::string> optionValue(const std::vector<std::string>& a, std::size_t& i, const char* option,
                                       std::ostream& err);

// The options that a generation and a conferência share: the bimester, the entity (or consolidated)
// and the kinds.
struct RunOptions {
    std::optional<int> bimester;
    std::optional<std::string> entity;  // "": consolidated (--consolidado); else --empresa, never blank
    bool revenue = true, expense = true;
    bool operator==(const RunOptions&) const = default;
};
enum class OptionTaken { No, Yes, Usage };
// Takes a[i] (and its value) into options when it is one of them; Usage when it is one of them but
// its value is missing or wrong (the message printed).
OptionTaken takeRunOption(const std::vector<std::string>& a, std::size_t& i, RunOptions& options,
                          std::ostream& err);

struct GerarArguments {
    RunOptions run;
    std::optional<std::string> municipality, version, folder, report;
    bool operator==(const GerarArguments&) const = default;
};
Parsed<GerarArguments> parseGerarArguments(const std::vector<std::string>& args, std::ostream& out,
                                           std::ostream& err);

struct ConferirArguments {
    RunOptions run;                // the bimester is always there
    std::string format = "texto";  // texto, json or csv
    bool operator==(const ConferirArguments&) const = default;
};
Parsed<ConferirArguments> parseConferirArguments(const std::vector<std::string>& args, std::ostream& out,
                                                 std::ostream& err);

struct HistoricoArguments {
    RunOptions run;  // bimester and entity filter the list
    std::string format = "texto";
    std::optional<std::string> restore, folder;  // --restaurar ID --saida PASTA
    bool overwrite = false;                      // --substituir
    bool operator==(const HistoricoArguments&) const = default;
};
Parsed<HistoricoArguments> parseHistoricoArguments(const std::vector<std::string>& args, std::ostream& out,
                                                   std::ostream& err);

struct DiferencasArguments {
    RunOptions run;  // bimester and entity choose the last two runs
    std::string format = "texto";
    std::vector<std::string> runs;  // A and B, at most two
    bool operator==(const DiferencasArguments&) const = default;
};
Parsed<DiferencasArguments> parseDiferencasArguments(const std::vector<std::string>& args, std::ostream& out,
                                                     std::ostream& err);

// The demo's municipality: 1 a small town (the default) ... 20 a large city.
inline constexpr int kLargestDemoScale = 20;
struct DemoArguments {
    std::string folder;        // never empty, never beginning with "-"
    std::optional<int> scale;  // 1 to kLargestDemoScale
    bool overwrite = false;
    bool operator==(const DemoArguments&) const = default;
};
Parsed<DemoArguments> parseDemoArguments(const std::vector<std::string>& args, std::ostream& out,
                                         std::ostream& err);

enum class RelationshipAction { Automatic, Export, Import, CarryOver };
struct RelacionamentoArguments {
    RelationshipAction action = RelationshipAction::Automatic;
    std::optional<std::string> file;  // exportar and importar, always; the others, never
    RelationshipMode mode = RelationshipMode::Revenue;
    bool following = false;           // never with copiar-para-seguinte
    bool overwriteDifferent = false;  // only with copiar-para-seguinte
    bool simulate = false;            // only with copiar-para-seguinte
    bool acceptOutsideTable = false;  // never with exportar
    bool operator==(const RelacionamentoArguments&) const = default;
};
Parsed<RelacionamentoArguments> parseRelacionamentoArguments(const std::vector<std::string>& args,
                                                             std::ostream& out, std::ostream& err);

// caminho: the codes of the folders asked for (at least one).
Parsed<std::vector<std::string>> parseCaminhoArguments(const std::vector<std::string>& args,
                                                       std::ostream& out, std::ostream& err);

}  // namespace siops::cli
