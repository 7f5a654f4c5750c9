#include "app/cli/cli.h"

#include <ostream>

namespace siops::cli {

int cmdCaminho(Context& ctx) {
    ctx.err << "siops caminho: ainda não disponível.\n";
    return kError;
}

}  // namespace siops::cli
