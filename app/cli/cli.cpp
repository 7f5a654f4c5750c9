/*
 * Starts the command line. It reads the global options, puts a given configuration folder into the
 * environment and looks for the installation. It then finds the named command in a fixed table and
 * runs it with a Context holding the words after that name. The general help prints the same
 * table, so every entry in commands() is both runnable and listed. installationFound is the gate
 * commands call after reading their own arguments, and printError is the shared way an exception
 * reaches the user.
 */
#include "app/cli/cli.h"

#include <unistd.h>

#include <cstddef>
#include <cstdlib>
#include <iostream>

#include "app/cli/messages.h"
#include "app/cli/terminal_ui.h"
#include "shell/encoding.h"
#include "shell/environment_settings.h"
#include "shell/error_translation.h"
#include "shell/errors.h"

namespace siops::cli {

const std::vector<Command>& commands() {
    // Built once, on the first call. Its order is the help's order, and run uses the first entry
    // whose name matches.
    static const std::vector<Command> list = {
        {"caminho", msg::kCaminhoSummary, cmdCaminho},
        {"gerar", msg::kGerarSummary, cmdGerar},
        {"conferir", msg::kConferirSummary, cmdConferir},
        {"historico", msg::kHistoricoSummary, cmdHistorico},
        {"diferencas", msg::kDiferencasSummary, cmdDiferencas},
        {"demo", msg::kDemoSummary, cmdDemo},
        {"relacionamento", msg::kRelacionamentoSummary, cmdRelacionamento},
    };
    return list;
}

namespace {

void printHelp(std::ostream& out) {
    out << msg::help();
    for (const auto& c : commands()) {
        std::string name = c.name;
        // Pads the name to 18 columns so the summaries line up; a longer name is left whole and
        // runs straight into its summary.
        name.resize(std::max<size_t>(name.size(), 18), ' ');
        out << "  " << name << c.summary << "\n";
    }
    out << msg::kHelpFoot;
}

}  // namespace

void printError(std::ostream& err, const std::exception& e) {
    const UserMessage m = translateException(e);
    // A translated message marked as not shown prints nothing.
    if (m.show) err << terminalText(m.text) << "\n";
}

bool installationFound(Context& ctx) {
    // A null installation skips this check and goes straight to the environment's settings.
    if (ctx.installation && ctx.installation->source == InstallationSource::NotFound) {
        const InstallationLookup& l = *ctx.installation;
        ctx.err << msg::noInstallationFound(
            app::msg::installationPlaces(l.programFolder, l.settingsFile, l.remembered, l.settingUnreadable));
        return false;
    }
    // The environment's settings, before anything is opened: one the engine would misread ends the
    // command; one that only tunes speed is said and left for its default.
    const EnvironmentProblems problems = environmentProblems();
    for (const std::string& warning : problems.warnings) ctx.err << terminalText(warning) << "\n";
    for (const std::string& refusal : problems.refusals) ctx.err << terminalText(refusal) << "\n";
    // Warnings are printed but only refusals make this false.
    return problems.refusals.empty();
}

int run(int argc, char** argv, std::ostream& out, std::ostream& err) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    const std::optional<GlobalArguments> global = parseGlobalArguments(args, err);
    if (!global) return kUsage;
    if (global->help) {
        printHelp(out);
        return kOk;
    }
    // The third argument replaces any value already in the environment; it is set before the
    // installation is looked for.
    if (global->configDir) setenv("NUVA_CONFIG_DIR", global->configDir->c_str(), 1);
    // The installation is looked for once; the one remembered from last time is then this run's.
    const InstallationLookup installation = findInstallation();
    if (installation.source == InstallationSource::Remembered) useInstallationFolder(installation.folder);
    const std::size_t i = global->command;
    // With no command name, the help goes to err and the exit is kUsage.
    if (i >= args.size()) {
        printHelp(err);
        return kUsage;
    }
    for (const auto& c : commands()) {
        if (args[i] != c.name) continue;
        // The context points at the local installation, which outlives the command's call.
        Context ctx{std::vector<std::string>(args.begin() + static_cast<std::ptrdiff_t>(i) + 1, args.end()),
                    out, err, isatty(STDOUT_FILENO) == 1, &installation};
        return c.run(ctx);
    }
    // The unknown name is said before the help, both on err.
    err << msg::unknownCommand(args[i]) << "\n";
    printHelp(err);
    return kUsage;
}

}  // namespace siops::cli
