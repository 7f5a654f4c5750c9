// Entry point of the command line `siops`.
#include <csignal>
#include <iostream>

#include "app/cli/cli.h"
#include "shell/firebird_environment.h"
#include "shell/stop_signals.h"

int main(int argc, char** argv) {
    siops::fb::prepareClient();  // before any thread starts
    siops::stopsignals::install();
    // A reader that goes away (siops gerar ... | head -1) must not end a run half-way: writes to
    // it fail and are dropped, and the run goes on.
    std::signal(SIGPIPE, SIG_IGN);
    return siops::cli::run(argc, argv, std::cout, std::cerr);
}
