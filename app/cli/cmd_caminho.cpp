#include <exception>
#include <ostream>

#include "app/cli/cli.h"
#include "app/cli/messages.h"
#include "shell/config.h"

namespace siops::cli {
int cmdCaminho(Context& ctx) {
    if (ctx.args.empty()) {
        ctx.err << msg::kCaminhoHelp;
        return kUsage;
    }
    for (const auto& a : ctx.args) {
        if (a == "--help" || a == "-h") {
            ctx.out << msg::kCaminhoHelp;
            return kOk;
        }
    }
    int status = kOk;
    for (const auto& code : ctx.args) {
        try {
            ctx.out << RETORNA_CAMINHO(code) << "\n";
        } catch (const std::exception& e) {
            ctx.out.flush();
            printError(ctx.err, e);
            status = kRefused;
        }
    }
    return status;
}

}  // namespace siops::cli
