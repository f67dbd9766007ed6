// The libFuzzer entry of one harness, chosen by TRELLINE_FUZZ_HARNESS at compile time.
#include <cstddef>
#include <cstdint>

#include "harness.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    trelline::fuzz::TRELLINE_FUZZ_HARNESS(trelline::fuzz::Input(data, size));
    return 0;
}
