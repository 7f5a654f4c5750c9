#include <ostream>

#include "app/cli/cli.h"
#include "app/cli/messages.h"
#include "fixtures/demo_installation.h"
#include "shell/encoding.h"

namespace siops::cli {

int cmdDemo(Context& ctx) {
    std::string dir;
    demo::InstallationOptions options;
    for (size_t i = 0; i < ctx.args.size(); ++i) {
        const std::string& a = ctx.args[i];
        if (a == "--help" || a == "-h") {
            ctx.out << msg::kDemoHelp;
            return kOk;
        } else if (a == "--escala" && i + 1 < ctx.args.size()) {
            try {
                options.municipality.scale = static_cast<int>(toInteger(ctx.args[++i]));
            } catch (const std::exception&) {
                options.municipality.scale = 0;
            }
            if (options.municipality.scale < 1 || options.municipality.scale > 100) {
                ctx.err << msg::kScaleOutOfRange << "\n";
                return kUsage;
            }
        } else if (a == "--substituir") {
            options.overwrite = true;
        } else if (!a.empty() && a[0] != '-' && dir.empty()) {
            dir = a;
        } else {
            ctx.err << msg::unknownOption(a) << "\n" << msg::kDemoHelp;
            return kUsage;
        }
    }
    if (dir.empty()) {
        ctx.err << msg::kDemoHelp;
        return kUsage;
    }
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
