#include <exception>
#include <optional>
#include <ostream>

#include "app/cli/cli.h"
#include "app/cli/messages.h"
#include "shell/config.h"

namespace siops::cli {
int cmdCaminho(Context& ctx) {
    const Parsed<std::vector<std::string>> parsed = parseCaminhoArguments(ctx.args, ctx.out, ctx.err);
    if (const int* exit = std::get_if<int>(&parsed)) return *exit;
    if (!installationFound(ctx)) return kRefused;
    // A configuration file that cannot be used is said first; the codes are answered all the same,
    // as the lookups answer them (every key at its default without a file).
    int status = kOk;
    if (const std::optional<std::string> problem = configurationProblem()) {
        ctx.err << *problem << "\n";
        status = kRefused;
    }
    for (const auto& code : std::get<std::vector<std::string>>(parsed)) {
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
