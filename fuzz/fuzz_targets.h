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

struct NamedTarget {
    const char* name;  // also the name of its corpus folder and of its fuzz program (fuzz_<name>)
    Target run;
};
const std::vector<NamedTarget>& targets();

}  // namespace siops::fuzz
