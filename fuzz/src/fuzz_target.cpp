// A libFuzzer target: hands each input to the entry function FUZZ_ENTRY
// (set per target by fuzz/CMakeLists.txt).
#include "fuzz/entries.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    (void)vfuzz::FUZZ_ENTRY(std::string_view(reinterpret_cast<const char*>(data), size));
    return 0;
}
