/*
 * Creates a demo installation in the folder given, with the scale only when given and overwriting
 * only with --substituir. It then prints what was created: the client's name, the year and the
 * counts of entities, revenue and expense. Any exception is printed and ends with kError.
 */
#include <ostream>

#include "app/cli/cli.h"
#include "app/cli/messages.h"
#include "fixtures/demo_installation.h"
#include "shell/encoding.h"

namespace siops::cli {

int cmdDemo(Context& ctx) {
    const Parsed<DemoArguments> parsed = parseDemoArguments(ctx.args, ctx.out, ctx.err);
    if (const int* exit = std::get_if<int>(&parsed)) return *exit;
    const std::string& dir = std::get<DemoArguments>(parsed).folder;
    demo::InstallationOptions options;
    if (const auto scale = std::get<DemoArguments>(parsed).scale) options.municipality.scale = *scale;
    options.overwrite = std::get<DemoArguments>(parsed).overwrite;
    try {
        const demo::Municipality m = demo::createInstallation(dir, options);
        ctx.out << msg::demoCreated(dir, m.current.clientName, m.current.year, m.current.entities.size(),
                                    m.current.revenue.size(), m.current.expense.size())
                << "\n";
        return kOk;
    } catch (const std::exception& e) {
        printError(ctx.err, e);
        return kError;
    }
}

}  // namespace siops::cli
