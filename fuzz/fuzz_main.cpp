// The entry point of one fuzz program; SIOPS_FUZZ_TARGET names the target function of
// fuzz_targets.h that it runs.
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_targets.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return siops::fuzz::SIOPS_FUZZ_TARGET(data, size);
}
