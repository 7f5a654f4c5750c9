/*
 * Runs the conferência for one bimester and prints it as text, JSON or CSV, and prints the
 * one-line summary that follows a successful generation. cmdConferir reads its arguments, checks
 * the installation, opens the data through Tdm and fills a ConferenceInput from the options,
 * falling back to the saved entity; the exit code follows the conferência's errors.
 * printConferenceSummary runs after a generation and keeps its own failures from changing that
 * run's exit status.
 */
#include <optional>
#include <ostream>

#include "app/cli/cli.h"
#include "app/cli/messages.h"
#include "app/cli/terminal_ui.h"
#include "bimonthly/conference.h"
#include "bimonthly/conference_format.h"
#include "bimonthly/generation_run.h"
#include "bimonthly/messages.h"
#include "bimonthly/report.h"
#include "shell/config.h"
#include "shell/encoding.h"
#include "shell/error_translation.h"
#include "shell/errors.h"

namespace siops::cli {

int cmdConferir(Context& ctx) {
    const Parsed<ConferirArguments> parsed = parseConferirArguments(ctx.args, ctx.out, ctx.err);
    if (const int* exit = std::get_if<int>(&parsed)) return *exit;
    if (!installationFound(ctx)) return kRefused;
    const RunOptions& opts = std::get<ConferirArguments>(parsed).run;
    const std::string& format = std::get<ConferirArguments>(parsed).format;

    TerminalUserInterface ui(ctx.err);
    try {
        Tdm dm(ui);
        dm.initialize();
        const GenerationSettings saved = loadGenerationSettings();
        ConferenceInput in;
        // parseConferirArguments has already required the bimester, so 1 to 6 becomes position 0
        // to 5.
        in.bimesterPosition = *opts.bimester - 1;
        // Without --empresa or --consolidado the saved entity is used; --consolidado gives "".
        in.entity = opts.entity.value_or(saved.entity);
        in.revenue = opts.revenue;
        in.expense = opts.expense;
        const Conference c = CONFERIR(dm, in);
        if (format == "json") {
            ctx.out << conferenceJson(c);
        } else if (format == "csv") {
            ctx.out << conferenceCsv(c);
        } else {
            std::string name;
            // The name is looked up only when the conferência has an entity, and stays empty when
            // none is found.
            if (c.entity) name = dm.entityName(*c.entity).value_or("");
            ctx.out << conferenceText(
                c, std::string(msg::kConferirTitle) +
                       reportSubtitle(std::to_string(c.year), in.bimesterPosition, in.entity, name));
        }
        // The conferência is printed in full either way; errors found in it make the exit
        // kRefused.
        return c.hasErrors() ? kRefused : kOk;
    } catch (const ConfigurationAbort&) {
        return kError;  // the configuration file's problem has been said
    } catch (const SilentAbort&) {
        // SilentAbort is said as the following year's missing data and ends with kError.
        ctx.err << msg::kConferenceFollowingYearMissing << "\n";
        return kError;
    } catch (const std::exception& e) {
        printError(ctx.err, e);
        return kError;
    }
}

void printConferenceSummary(Context& ctx, Tdm& dm, const GenerationRun& run, RunConference& conference) {
    try {
        // The conferência is computed on the run's own record.
        ctx.out << conferenceSummary(conference.of(dm, run.record())) << "\n";
    } catch (const SilentAbort&) {
        ctx.err << msg::kConferenceFollowingYearMissing << "\n";
    } catch (const std::exception& e) {
        // The run has succeeded: its files are in place, and the failure is said as the
        // conferência's.
        const UserMessage m = translateException(e);
        if (m.show) ctx.err << terminalText(siops::msg::conferenceNotMade(m.text)) << "\n";
    }
}

}  // namespace siops::cli
