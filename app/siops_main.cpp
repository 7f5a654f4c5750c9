// Entry point of the command line `siops`.
#include <iostream>

#include "app/cli/cli.h"

int main(int argc, char** argv) { return siops::cli::run(argc, argv, std::cout, std::cerr); }
