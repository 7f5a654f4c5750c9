#pragma once
// The fuzz targets: one function per reader of outside input. Each takes any bytes, must return
// without crashing, and checks what must hold whatever the input; a broken rule aborts with a line
// on standard error, so that libFuzzer keeps the input and the ordinary tests fail on it.
//
// The fuzz programs (fuzz_main.cpp) call them from LLVMFuzzerTestOneInput; the hardening tests
// replay the seed corpus and the kept findings (fuzz/corpus/<target>/) through them.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace siops::fuzz {

using Target = int (*)(const std::uint8_t* data, std::size_t size);

// XML data packets: code tables (declared columns), mapping files and packets of any layout.
int dataPacket(const std::uint8_t* data, std::size_t size);
// INI files (NUVA.INI, SIOPSNUVA.INI): lookups, and a value written and read back.
int iniFile(const std::uint8_t* data, std::size_t size);
// The error translation of every kind of error over any text.
int errorTranslation(const std::uint8_t* data, std::size_t size);
// The number formatting and the text helpers of the collector files.
int formatting(const std::uint8_t* data, std::size_t size);
// Code-table rows through to the lines of the collector file they give: a table whose text could
// add an item or a line is refused, any other gives one well-formed line per record.
int collectorLine(const std::uint8_t* data, std::size_t size);
// A mapping file through the import's checks and onto a grid of accounts.
int mappingImport(const std::uint8_t* data, std::size_t size);
// The generation settings typed, saved into SIOPSNUVA.INI and read back from the bytes written.
int generationSettings(const std::uint8_t* data, std::size_t size);
// The command line's arguments, read by each command.
int commandLine(const std::uint8_t* data, std::size_t size);
// The conferência written as JSON, CSV and text, read back.
int conferenceExport(const std::uint8_t* data, std::size_t size);
// The per-user setting of the installation chosen last time: read, and a folder written and read back.
int installationSetting(const std::uint8_t* data, std::size_t size);

struct NamedTarget {
    const char* name;  // also the name of its corpus folder and of its fuzz program (fuzz_<name>)
    Target run;
};
const std::vector<NamedTarget>& targets();

}  // namespace siops::fuzz
