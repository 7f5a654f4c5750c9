#pragma once
// Pieces of the tests that run generations on a demo installation.

#include <string>

#include "bimonthly/generation_run.h"
#include "support/demo_copy.h"

namespace siops::test {

// A generation's input for the demo installation: bimester 1..6, municipality 221100, version 3.1.2,
// the installation's output folder.
inline GenerationInput demoInput(const DemoInstallation& inst, int bimester) {
    GenerationInput in;
    in.bimesterPosition = bimester - 1;
    in.folder = inst.out();
    in.municipalityCode = "221100";
    in.version = "3.1.2";
    return in;
}

// Events that nobody watches.
class NoEvents : public GenerationEvents {
public:
    void ESCREVE_ESTATUS(const std::string&, StatusState, int, int) override {}
    void passCaption(const std::string&) override {}
    void partProgress(int, int) override {}
    void totalProgress(int, int) override {}
    void clearStatus() override {}
};

}  // namespace siops::test
