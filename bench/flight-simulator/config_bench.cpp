// Reading a large configuration file: 10,000 lines of numbers, strings,
// lists, matrices, expressions and comments.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>

#include "cpl/util/registry.h"

namespace {

std::string makeFile(int lines)
{
    // mkstemp replaces the six X characters in place, so this must be a writable array and not a
    // pointer to a literal. The descriptor is closed at once because the stream opens the file
    // again by name.
    char path[] = "/tmp/volantra_bench_XXXXXX";
    const int fd = mkstemp(path);
    close(fd);
    std::ofstream os(path, std::ios::binary);
    for (int i = 0; i < lines; ++i) {
        switch (i % 6) {
        case 0: os << "number_" << i << " = " << i * 0.125 << "e-2 % a comment\n"; break;
        case 1: os << "text_" << i << " = 'Runway \\'" << i << "\\' heading'\n"; break;
        case 2: os << "list_" << i << " = [1 2.5 -3 4e2, 5 'six' seven]\n"; break;
        case 3: os << "matrix_" << i << " = [[1 0 0] [0 1 0] [0 0 1]]\n"; break;
        case 4: os << "binding_" << i << " = Setter(DG 1 [0.5 1]) // a comment\n"; break;
        case 5: os << "% a comment line between statements\n"; break;
        }
    }
    return path;
}

void BM_ReadConfigurationFile(benchmark::State& state)
{
    const std::string path = makeFile(static_cast<int>(state.range(0)));
    const cpl::util::syntax syn = cpl::util::bracket_syntax();
    // Opened at its end, the stream reports the file size as its position, which gives the
    // throughput.
    std::ifstream size(path, std::ios::binary | std::ios::ate);
    const auto bytes = static_cast<int64_t>(size.tellg());
    for (auto _ : state) {
        // A new registry for each pass, so entries are not read on top of those already there.
        cpl::util::registry reg;
        reg.read_from_file(path, syn.lexer_style, syn.parser_style, true);
        benchmark::DoNotOptimize(reg.entries().size());
    }
    state.SetBytesProcessed(state.iterations() * bytes);
    std::remove(path.c_str());
}
BENCHMARK(BM_ReadConfigurationFile)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace
