// Scene builders' XML dump: the dump of one 100,000-triangle mesh (normals,
// colours and one UV set per position) written and read back.
#include <zuexp/zuExportCommon.h>

#include <benchmark/benchmark.h>

#include <filesystem>
#include <unistd.h>

namespace {

using namespace Qel::Exp;
using Qel::Core::zuAdopt;
using Qel::Core::zuSmartPointer;
using Qel::Math::zuVec3f;
using Qel::Math::zuVec4f;

// 250 x 200 quads, two triangles each.
constexpr int kColumns = 250;
constexpr int kRows = 200;

// Positions, normals, colours and UVs all have one entry per grid point in the same order, so a
// corner uses one number in all four index lists.
zuSmartPointer<zuImpGeometryBuilder> gridMesh()
{
    auto mesh = zuAdopt(zuImpGeometryBuilder::_instantiateFromPool(nullptr));
    mesh->setName("grid");
    // Grid points outnumber quads by one in each direction: 251 x 201 = 50,451 entries.
    const int positions = (kColumns + 1) * (kRows + 1);
    mesh->setVerticesCount(positions);
    mesh->setNormalCount(positions);
    mesh->setVertexColorCount(positions);
    mesh->setUVSetCount(1);
    mesh->setTextureCoordCount(0, positions);
    for (int y = 0; y <= kRows; ++y)
        for (int x = 0; x <= kColumns; ++x) {
            const int i = y * (kColumns + 1) + x;
            // The remainder gives a relief of seven heights from 0 to 3. For x = 3, y = 5 it is 15
            // % 7 = 1, so the point is (0.375, 1.25, 0.5).
            mesh->setVertex(i, zuVec3f(float(x) * 0.125f, float(y) * 0.25f, float((x * y) % 7) * 0.5f));
            mesh->setNormal(i, zuVec3f(0.f, 0.f, 1.f));
            mesh->setVertexColor(i, zuVec4f(float(x) / kColumns, float(y) / kRows, 0.5f, 1.f));
            mesh->setTextureCoord(0, i, zuVec3f(float(x) / kColumns, float(y) / kRows, 1.f));
        }
    for (int y = 0; y < kRows; ++y)
        for (int x = 0; x < kColumns; ++x) {
            // The first quad has a = 0, b = 1, c = 251, d = 252. Its triangles (0, 1, 252) and (0,
            // 252, 251) share the diagonal a-d and wind the same way, counter-clockwise seen from
            // +z, which agrees with the normals.
            const int a = y * (kColumns + 1) + x, b = a + 1, c = a + kColumns + 1, d = c + 1;
            auto first = zuAdopt(zuImpTriangle::_instantiateFromPool(nullptr));
            first->setPointIndices(a, b, d);
            first->setNormalIndices(a, b, d);
            first->setColorIndices(a, b, d);
            first->appendUVIndices(0, a, b, d);
            mesh->addTriangle(first);
            auto second = zuAdopt(zuImpTriangle::_instantiateFromPool(nullptr));
            second->setPointIndices(a, d, c);
            second->setNormalIndices(a, d, c);
            second->setColorIndices(a, d, c);
            second->appendUVIndices(0, a, d, c);
            mesh->addTriangle(second);
        }
    return mesh;
}

// The process id keeps concurrent runs apart. Both benchmarks of one process get the same path, so
// each removes the file when it is done.
std::string dumpPath()
{
    return (std::filesystem::temp_directory_path() / ("zuexp_dump_bench_" + std::to_string(getpid())))
        .string();
}

void BM_WriteDump(benchmark::State& state)
{
    auto root = zuAdopt(zuImpSceneGraphBuilder::_instantiateFromPool(nullptr));
    root->appendChild(gridMesh());
    const std::string path = dumpPath();
    root->setFileXML(path.c_str());
    for (auto _ : state) root->writeXMLFile();
    // One file size stands for all iterations, since each writes the same unchanged scene over the
    // same path. It must be read before the file is removed.
    state.SetBytesProcessed(state.iterations() * int64_t(std::filesystem::file_size(path)));
    state.counters["MB"] = double(std::filesystem::file_size(path)) / 1e6;
    std::filesystem::remove(path);
}
BENCHMARK(BM_WriteDump)->Unit(benchmark::kMillisecond);

void BM_ReadDump(benchmark::State& state)
{
    const std::string path = dumpPath();
    {
        // The inner scope drops this writing builder before the timed reads begin.
        auto root = zuAdopt(zuImpSceneGraphBuilder::_instantiateFromPool(nullptr));
        root->appendChild(gridMesh());
        root->setFileXML(path.c_str());
        root->writeXMLFile();
    }
    for (auto _ : state) {
        // A fresh root makes each read start from an empty scene; creating and releasing it counts
        // towards the time.
        auto root = zuAdopt(zuImpSceneGraphBuilder::_instantiateFromPool(nullptr));
        root->setFileXML(path.c_str());
        if (!root->readXMLFile("")) state.SkipWithError("the dump does not read back");
        benchmark::DoNotOptimize(root->getChildCount());
    }
    state.SetBytesProcessed(state.iterations() * int64_t(std::filesystem::file_size(path)));
    std::filesystem::remove(path);
}
BENCHMARK(BM_ReadDump)->Unit(benchmark::kMillisecond);

} // namespace

// Defines main(), which runs the benchmarks registered by every source file linked into the
// program, so a program can contain this line only once.
BENCHMARK_MAIN();
