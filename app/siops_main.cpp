// Entry point of the command line `siops`.
#include <iostream>

#include "app/cli/cli.h"
#include "shell/firebird_environment.h"

int main(int argc, char** argv) {
    siops::fb::prepareClient();  // before any thread starts
    return siops::cli::run(argc, argv, std::cout, std::cerr);
}
