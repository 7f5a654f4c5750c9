#pragma once
// Demo installations for the tests, made once and copied.
//
// Making a demo installation takes a couple of seconds (two databases written through the engine);
// copying one takes milliseconds. The first test process of a test program that asks for an
// installation with given options makes it into a folder of the user's under the temporary folder
// (one per test program and build of it, kept for the program's other processes and replaced when
// the program is built again); every test then gets a copy of its own that it may change freely.

#include <string>

#include "fixtures/demo_installation.h"
#include "support/test_support.h"

namespace siops::test {

// Copies the demo installation made with options (its municipality, following year and server;
// overwrite and progress are not used) into dir, created when missing, with a NUVA.INI of its own
// that names dir. Returns the model the installation was made from.
demo::Municipality copyDemoInstallation(const std::string& dir,
                                        const demo::InstallationOptions& options = {});

// A copy of the demo installation in DIR/inst/ (NUVA_CONFIG_DIR points at it while the object lives)
// and an empty output folder DIR/out/.
class DemoInstallation {
public:
    explicit DemoInstallation(const std::string& server = "");
    ~DemoInstallation();
    DemoInstallation(const DemoInstallation&) = delete;
    DemoInstallation& operator=(const DemoInstallation&) = delete;

    std::string root() const { return dir.str(); }
    std::string inst() const { return dir.str() + "inst/"; }
    std::string out() const { return dir.str() + "out/"; }
    std::string data() const { return inst() + "ARQ2016/"; }
    std::string tables() const { return inst() + "TABDEF/"; }
    std::string currentDatabase() const { return data() + "NUVA2016.FDB"; }
    std::string followingDatabase() const { return inst() + "ARQ2017/NUVA2017.FDB"; }

    TempDir dir;
    demo::Municipality model;
};

}  // namespace siops::test
