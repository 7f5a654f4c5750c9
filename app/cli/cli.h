#pragma once
// The command line `siops`: global options, the commands and their exit codes.

#include <cstddef>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "app/cli/arguments.h"
#include "shell/installation.h"

namespace siops {
class Tdm;
struct GenerationInput;
class GenerationRun;
class RunConference;
struct Conference;
}  // namespace siops

namespace siops::cli {

struct Context {
    std::vector<std::string> args;  // the command's own arguments, after its name
    std::ostream& out;
    std::ostream& err;
    bool outIsTerminal = false;
    const InstallationLookup* installation = nullptr;  // where the installation was found
};

// A command that reads the installation asks this once its arguments are read: true when there is
// one and the environment's settings can be used; else it says on err where the installation was
// looked for and how to name it, or which setting is refused, and the command ends with kRefused.
// A setting that is only ignored is said here as a warning.
bool installationFound(Context& ctx);

struct Command {
    const char* name;
    const char* summary;  // one line of help, in Portuguese
    std::function<int(Context&)> run;
};

// Every command, in the order the general help lists them.
const std::vector<Command>& commands();

// Runs the command line. argv[0] is the program; global options come before the command.
int run(int argc, char** argv, std::ostream& out, std::ostream& err);

// Prints an error the way every command does: the Portuguese message on standard error.
void printError(std::ostream& err, const std::exception& e);

// Commands, each defined in its own file.
int cmdCaminho(Context& ctx);
int cmdConferir(Context& ctx);
int cmdDemo(Context& ctx);
int cmdDiferencas(Context& ctx);
int cmdGerar(Context& ctx);
int cmdHistorico(Context& ctx);
int cmdRelacionamento(Context& ctx);

// The conferência's summary line after a successful run, on the run's own walk record (computed
// once with the report's). It never changes the run's exit status: an error of its own is shown
// and the run's status stays.
void printConferenceSummary(Context& ctx, Tdm& dm, const GenerationRun& run, RunConference& conference);

// After a successful run: the run kept in the history (or one line saying why it was not) and the
// line of what changed since the run before it. Neither changes the run's exit status.
struct RunTimes {
    std::string started, finished;
};
void keepRunInHistory(Context& ctx, const GenerationRun& run, const GenerationInput& input,
                      const RunTimes& times, const Conference* conference);

}  // namespace siops::cli
