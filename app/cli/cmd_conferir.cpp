#include <optional>
#include <ostream>

#include "app/cli/cli.h"
#include "app/cli/messages.h"
#include "app/cli/terminal_ui.h"
#include "bimonthly/conference.h"
#include "bimonthly/conference_format.h"
#include "bimonthly/generation_run.h"
#include "bimonthly/report.h"
#include "shell/encoding.h"
#include "shell/errors.h"

namespace siops::cli {

int cmdConferir(Context& ctx) {
    std::optional<int> bimester;
    std::optional<std::string> entity;
    std::string format = "texto";
    bool revenue = true, expense = true;
    const auto& a = ctx.args;
    for (size_t i = 0; i < a.size(); ++i) {
        const auto needValue = [&](const char* option) -> std::optional<std::string> {
            if (i + 1 >= a.size()) {
                ctx.err << msg::optionNeedsValue(option) << "\n";
                return std::nullopt;
            }
            return a[++i];
        };
        if (a[i] == "--help" || a[i] == "-h") {
            ctx.out << msg::kConferirHelp;
            return kOk;
        } else if (a[i] == "--bimestre") {
            const auto v = needValue("--bimestre");
            if (!v || !(bimester = bimesterArgument(*v, ctx.err))) return kUsage;
        } else if (a[i] == "--empresa") {
            if (!(entity = needValue("--empresa"))) return kUsage;
        } else if (a[i] == "--consolidado") {
            entity = std::string();
        } else if (a[i] == "--sem-receitas") {
            revenue = false;
        } else if (a[i] == "--sem-despesas") {
            expense = false;
        } else if (a[i] == "--formato") {
            const auto v = needValue("--formato");
            if (!v) return kUsage;
            if (*v != "texto" && *v != "json" && *v != "csv") {
                ctx.err << msg::kFormatUnknown << "\n";
                return kUsage;
            }
            format = *v;
        } else {
            ctx.err << msg::unknownOption(a[i]) << "\n\n" << msg::kConferirHelp;
            return kUsage;
        }
    }
    if (!bimester) {
        ctx.err << msg::kBimesterRequired << "\n\n" << msg::kConferirHelp;
        return kUsage;
    }

    TerminalUserInterface ui(ctx.err);
    try {
        Tdm dm(ui);
        dm.initialize();
        const GenerationSettings saved = loadGenerationSettings();
        ConferenceInput in;
        in.bimesterPosition = *bimester - 1;
        in.entity = entity.value_or(saved.entity);
        in.revenue = revenue;
        in.expense = expense;
        const Conference c = CONFERIR(dm, in);
        if (format == "json") {
            ctx.out << conferenceJson(c);
        } else if (format == "csv") {
            ctx.out << conferenceCsv(c);
        } else {
            std::string name;
            if (c.entity) name = dm.entityName(*c.entity).value_or("");
            ctx.out << conferenceText(c, std::string(msg::kConferirTitle) +
                                             reportSubtitle(std::to_string(c.year), in.bimesterPosition,
                                                            in.entity, name));
        }
        return c.hasErrors() ? kRefused : kOk;
    } catch (const SilentAbort&) {
        ctx.err << msg::kConferenceFollowingYearMissing << "\n";
        return kError;
    } catch (const std::exception& e) {
        printError(ctx.err, e);
        return kError;
    }
}

void printConferenceSummary(Context& ctx, Tdm& dm, const GenerationInput& run) {
    try {
        const ConferenceInput in = ConferenceInput::afterRun(run);
        ctx.out << conferenceSummary(CONFERIR(dm, in)) << "\n";
    } catch (const SilentAbort&) {
        ctx.err << msg::kConferenceFollowingYearMissing << "\n";
    } catch (const std::exception& e) {
        printError(ctx.err, e);
    }
}

}  // namespace siops::cli
