// A libFuzzer target: hands each input to the entry function FUZZ_ENTRY
// (set per target by fuzz/CMakeLists.txt).
#include "fuzz/entries.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const vfuzz::Outcome outcome =
        vfuzz::FUZZ_ENTRY(std::string_view(reinterpret_cast<const char*>(data), size));
    // FUZZ_PRINT_OUTCOME set: what the reader made of each input, for
    // replaying files by hand.
    static const bool print = std::getenv("FUZZ_PRINT_OUTCOME") != nullptr;
    if (print)
        std::fprintf(stderr, "%s%s\n", outcome.accepted ? "accepted" : "refused: ", outcome.error.c_str());
    // A writer that wrote malformed output is a finding.
    if (outcome.fault) {
        std::fprintf(stderr, "writer fault: %s\n", outcome.error.c_str());
        std::abort();
    }
    return 0;
}
