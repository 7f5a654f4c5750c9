#pragma once
// The command line `siops`: global options, the commands and their exit codes.

#include <cstddef>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

namespace siops {
class Tdm;
struct GenerationInput;
}  // namespace siops

namespace siops::cli {

// Exit codes of every command.
enum ExitCode { kOk = 0, kRefused = 1, kUsage = 2, kError = 3 };

struct Context {
    std::vector<std::string> args;  // the command's own arguments, after its name
    std::ostream& out;
    std::ostream& err;
    bool outIsTerminal = false;
};

struct Command {
    const char* name;
    const char* summary;  // one line of help, in Portuguese
    std::function<int(Context&)> run;
};

// Runs the command line. argv[0] is the program; global options come before the command.
int run(int argc, char** argv, std::ostream& out, std::ostream& err);

// Prints an error the way every command does: the Portuguese message on standard error.
void printError(std::ostream& err, const std::exception& e);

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
    std::optional<std::string> entity;  // "": consolidated
    bool revenue = true, expense = true;
};
enum class OptionTaken { No, Yes, Usage };
// Takes a[i] (and its value) into options when it is one of them; Usage when it is one of them but
// its value is missing or wrong (the message printed).
OptionTaken takeRunOption(const std::vector<std::string>& a, std::size_t& i, RunOptions& options,
                          std::ostream& err);

// Commands, each defined in its own file.
int cmdCaminho(Context& ctx);
int cmdConferir(Context& ctx);
int cmdDemo(Context& ctx);
int cmdGerar(Context& ctx);
int cmdRelacionamento(Context& ctx);

// The conferência's summary line after a successful run, on the run's own query results. It never
// changes the run's exit status: an error of its own is shown and the run's status stays.
void printConferenceSummary(Context& ctx, Tdm& dm, const GenerationInput& run);

}  // namespace siops::cli
