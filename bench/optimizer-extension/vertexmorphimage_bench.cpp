// The part-2 extension passes on large inputs (fixed seeds):
// - gathering 1,000 indexed attributes of mixed sizes (30 to 3,000
//   vertices, one format) into shared vertex arrays;
// - converting a morph instance of 100,000 vertices with 50 sparse targets
//   (each moving a tenth of the vertices, positions and normals) into dense
//   morph data: time, the dense data's bytes and the process's peak memory;
// - externalizing 100 photo-like images of 1024 x 1024 as PNG files (the
//   images are encoded on one worker thread per processor); beside it, one
//   image encoded on one thread by the engine's PNG writer and, as the
//   anchor, by libpng with its default settings (zlib's default level,
//   adaptive filtering of every row), for a bench image and a 2048 x 2048
//   photograph-like image: time and file size.
//
// Aim: each under 2 s.
#include <zuoptext/zuOptExtension.h>

#include <zucore/zuGeometryAttrs.h>
#include <zucore/zuPngEncoding.h>
#include <zucore/zuTextureAttrs.h>
#include <zusg/zuMorph.h>

#include "photo_image.h"

#include <benchmark/benchmark.h>
#include <png.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <sched.h>
#include <set>
#include <sys/resource.h>

namespace {

using Qel::Core::zuAdopt;
using Qel::Core::zuSmartPointer;
using Qel::Gfx::zuVertexArray;
using Qel::Math::zuVec3f;

void registerAll()
{
    // The initializer of a function's static runs once, on the first call, so each benchmark can
    // call this without registering the classes again.
    static bool done = [] {
        Qel::Sg::zuZezRegisterForZUBFiles();
        Qel::libZUOpt_zezRegister();
        Qel::zuOptExtensionLibrary_zezRegister();
        return true;
    }();
    (void)done;
}

// A pass created and wired by a default manager (kept in `manager`).
template <class Pass> zuSmartPointer<Pass> newPass(zuSmartPointer<Qel::Opt::zuDefaultManager>& manager)
{
    // Registration comes first, so that the classes are known before the manager is made and its
    // list of passes is updated. The caller holds the manager through the reference parameter for
    // as long as it uses the pass.
    registerAll();
    manager = zuAdopt(Qel::Opt::zuDefaultManager::_instantiate());
    manager->getOptInterface()->updateOptList();
    // The new smart pointer is built while the temporary returned by createOptBase still holds the
    // object, so the raw pointer from get() stays valid during the cast.
    return zuSmartPointer<Pass>(
        Pass::dynamicCast(manager->getOptInterface()->createOptBase(Pass::getClassMetaSafe()).get()));
}

long peakKilobytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // On Linux this is in kilobytes and is a high-water mark for the whole process: it does not
    // fall when memory is released, and it includes whatever earlier benchmarks needed.
    return usage.ru_maxrss;
}

// Makes 1,000 attributes that each configure a vertex and an index array of their own but share
// one format, the state the gathering pass starts from. Sizes come from the caller's generator.
zuSmartPointer<Qel::Sg::zuGeometry> mixedAttributes(std::mt19937& random)
{
    zuSmartPointer<Qel::Sg::zuGeometry> g = zuAdopt(Qel::Sg::zuGeometry::_instantiate());
    const uint32_t format = Qel::Gfx::zuVertexFormat::make(true, true, false, 1);
    for (int a = 0; a < 1000; ++a) {
        // The remainder is 0 to 2970, which gives 30 to 3,000 vertices, both ends included.
        const int count = 30 + int(random() % 2971);
        zuSmartPointer<Qel::Attrs::zuGeometryAttr> attr =
            zuAdopt(Qel::Attrs::zuGeometryAttr1_5::_instantiate());
        attr->configureVertexArray(format, count);
        attr->configureIndexArray(count);
        for (int i = 0; i < count; ++i) {
            // The attribute number and the vertex number form the position, so no two vertices of
            // the geometry have the same one.
            attr->getVertexArray()->setPosition(i, zuVec3f{float(a), float(i), 0.0f});
            // Indices run backwards, from count - 1 down to 0: with 30 vertices, entry 0 holds 29
            // and entry 29 holds 0. Each stays inside the attribute's own array.
            attr->getIndexArray()->set(i, uint32_t(count - 1 - i));
        }
        // The division rounds down, so leftover indices are not drawn: 100 indices make 33
        // triangles and leave one over.
        attr->setPrimitive(Qel::Gfx::ZU_GFX_DRAW_TRIANGLES, count / 3);
        g->addGeometryAttr(attr);
    }
    return g;
}

void BM_GatherThousandAttributes(benchmark::State& state)
{
    zuSmartPointer<Qel::Opt::zuDefaultManager> manager;
    auto pass = newPass<Qel::OptExtension::zuGatherVertexArray>(manager);
    // The generator lives outside the loop, so each iteration gets another mix of sizes, while the
    // sequence of mixes is the same in every run.
    std::mt19937 random(1234);
    int arrays = 0;
    for (auto _ : state) {
        state.PauseTiming();
        zuSmartPointer<Qel::Sg::zuNode> root(mixedAttributes(random).get());
        state.ResumeTiming();
        pass->apply(root);
        state.PauseTiming();
        // Attributes that share an array give the same pointer, so the size of the set is the
        // number of arrays left after gathering. It is counted with the timer paused, and the last
        // iteration's number is reported.
        std::set<const zuVertexArray*> distinct;
        auto* g = Qel::Sg::zuGeometry::dynamicCast(root.get());
        for (int i = 0; i < g->getGeometryAttrCount(); ++i)
            distinct.insert(
                static_cast<Qel::Attrs::zuGeometryAttr*>(g->getGeometryAttr(i))->getVertexArray());
        arrays = int(distinct.size());
        state.ResumeTiming();
    }
    state.counters["shared_arrays"] = arrays;
}
BENCHMARK(BM_GatherThousandAttributes)->Unit(benchmark::kMillisecond)->Iterations(5);

constexpr int kMorphVertices = 100000;
constexpr int kMorphTargets = 50;

// Builds the sparse source: each target stores displacements only for the vertices it moves,
// beside an equally long list of those vertices' numbers.
zuSmartPointer<Qel::Sg::zuMorphInstance> bigMorph()
{
    zuSmartPointer<Qel::Sg::zuMorphBase> base = zuAdopt(Qel::Sg::zuMorphBase::_instantiate());
    zuSmartPointer<zuVertexArray> va =
        zuAdopt(zuVertexArray::create(Qel::Gfx::zuVertexFormat::make(true, true, false), kMorphVertices));
    for (int i = 0; i < kMorphVertices; ++i) {
        va->setPosition(i, zuVec3f{float(i), 0.0f, 0.0f});
        va->setNormal(i, zuVec3f{0.0f, 0.0f, 1.0f});
    }
    base->setVertexArray(va);
    base->configurePrimitive(Qel::Gfx::ZU_GFX_DRAW_POINTS, kMorphVertices, 0);
    base->setMaxCoefficients(kMorphTargets);
    std::mt19937 random(99);
    for (int t = 0; t < kMorphTargets; ++t) {
        zuSmartPointer<Qel::Math::zuVec3fList> d = zuAdopt(Qel::Math::zuVec3fList::_instantiate());
        zuSmartPointer<Qel::Core::zuIntList> numbers = zuAdopt(Qel::Core::zuIntList::_instantiate());
        // The start is 0 to 9 and the step is 10, so every target moves exactly 10,000 vertices. A
        // start of 3 gives 3, 13 and so on up to 99,993.
        for (int v = int(random() % 10); v < kMorphVertices; v += 10) {
            numbers->append(v);
            // The displacement grows with the target's number, so target 0 lists its vertices with
            // zero vectors.
            d->append(zuVec3f{0.0f, float(t), 0.0f});
        }
        // Positions and normals are given the same two list objects. Entry i of `d` belongs to the
        // vertex in entry i of `numbers`, so both must be appended to together.
        base->setPositionDisplacementVec(t, d);
        base->setPositionIndexArray(t, numbers);
        base->setNormalDisplacementVec(t, d);
        base->setNormalIndexArray(t, numbers);
    }
    zuSmartPointer<Qel::Sg::zuMorphInstance> instance = zuAdopt(Qel::Sg::zuMorphInstance::_instantiate());
    instance->setBase(base);
    return instance;
}

void BM_DensifyMorph100kx50(benchmark::State& state)
{
    zuSmartPointer<Qel::Opt::zuDefaultManager> manager;
    auto pass = newPass<Qel::OptExtension::zuConvertMorphInstance>(manager);
    // Taken before the first morph is built, so the growth counter covers building the sparse
    // source as well as the pass. It shows only what goes beyond the peak the process had already
    // reached.
    const long before = peakKilobytes();
    double denseBytes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // The instance hangs below a group because the converted one is read back from the same
        // child slot after the pass; the pointer returned by bigMorph() would not show a
        // replacement.
        zuSmartPointer<Qel::Sg::zuGroup> parent = zuAdopt(Qel::Sg::zuGroup::_instantiate());
        parent->appendChild(bigMorph());
        zuSmartPointer<Qel::Sg::zuNode> root(parent.get());
        state.ResumeTiming();
        pass->apply(root);
        state.PauseTiming();
        auto* made = Qel::Sg::zuMorphInstance2::dynamicCast(parent->getChild(0));
        denseBytes = 0;
        // When the child is not a zuMorphInstance2, `made` is null, the loop is skipped and the
        // counter reports 0.
        for (int d = 0; made && d < made->getMorphGeometry()->getMorphDataCount(); ++d) {
            const auto* data = made->getMorphGeometry()->getMorphData(d);
            // Counts one vector per vertex for each target and for one set more. With 50 targets,
            // 100,000 vertices and 12-byte vectors that is 51 x 100,000 x 12 = 61.2 MB for each
            // morph data.
            denseBytes += double(data->getTargetCount() + 1) * double(data->getCount()) * sizeof(zuVec3f);
        }
        state.ResumeTiming();
    }
    state.counters["dense_MB"] = denseBytes / 1e6;
    state.counters["peak_rss_MB"] = double(peakKilobytes()) / 1024.0;
    state.counters["peak_rss_growth_MB"] = double(peakKilobytes() - before) / 1024.0;
}
BENCHMARK(BM_DensifyMorph100kx50)->Unit(benchmark::kMillisecond)->Iterations(3);

// Bench image k: gradients with +-12 of noise, opaque.
zuSmartPointer<Qel::Gfx::zuImage> benchImage(int k, std::mt19937& random)
{
    zuSmartPointer<Qel::Gfx::zuImage> image = zuAdopt(Qel::Gfx::zuImage::_instantiate());
    image->allocateImageMemory(1024, 1024, Qel::Gfx::ZU_GFX_TEXTURE_FORMAT_RGBA_8888_32);
    uint8_t* p = image->getPixels();
    // The pointer runs through the image without a jump between rows, which relies on rows of
    // exactly 1024 x 4 = 4096 bytes.
    for (int y = 0; y < 1024; ++y)
        for (int x = 0; x < 1024; ++x, p += 4) {
            // One draw serves all three colors of a pixel. The remainder 0 to 23 becomes -12 to
            // 11.
            const int noise = int(random() % 24) - 12;
            // Clamping comes before the cast to a byte: at x = 0 with noise -5 the value becomes
            // 0, where the bare cast would wrap to 251.
            p[0] = uint8_t(std::clamp(x / 4 + noise, 0, 255));
            p[1] = uint8_t(std::clamp(y / 4 + noise, 0, 255));
            // The image number brightens the third channel, so the images differ by more than
            // their noise.
            p[2] = uint8_t(std::clamp((x + y) / 8 + k + noise, 0, 255));
            p[3] = 255;
        }
    return image;
}

void BM_ExternalizeHundredImages1024(benchmark::State& state)
{
    registerAll();
    namespace fs = std::filesystem;
    // The process id in the name keeps benchmarks running at the same time out of each other's
    // folder.
    const fs::path dir = fs::temp_directory_path() / ("zuoptext_bench_png_" + std::to_string(::getpid()));
    fs::create_directories(dir / "png");
    zuSmartPointer<Qel::Sg::zuGeometry> g = zuAdopt(Qel::Sg::zuGeometry::_instantiate());
    std::mt19937 random(5);
    for (int k = 0; k < 100; ++k) {
        zuSmartPointer<Qel::Gfx::zuImage> image = benchImage(k, random);
        // Each image gets a name of its own, so the hundred images do not ask for the same file
        // name.
        image->setName(("texture" + std::to_string(k) + ".tga").c_str());
        zuSmartPointer<Qel::Attrs::zuTextureAttr> t = zuAdopt(Qel::Attrs::zuTextureAttr::_instantiate());
        t->setImage(image, 0);
        g->addGeometryAttr(t);
    }
    zuSmartPointer<Qel::Opt::zuDefaultManager> manager;
    auto pass = newPass<Qel::OptExtension::zuImageExternal>(manager);
    // The path and the subdirectory together name the folder that the loop empties and measures;
    // change them in step with `dir / "png"`.
    manager->getOptInterface()->setFilePath(dir.c_str());
    pass->setImageSubDirectory("png");
    double megabytes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Empties the folder outside the timing, so files of an earlier iteration are neither
        // found by the pass nor added to the size. The geometry and its images are reused.
        fs::remove_all(dir / "png");
        fs::create_directories(dir / "png");
        zuSmartPointer<Qel::Sg::zuNode> root(g.get());
        state.ResumeTiming();
        pass->apply(root);
        state.PauseTiming();
        megabytes = 0;
        for (const auto& f : fs::directory_iterator(dir / "png")) megabytes += double(f.file_size()) / 1e6;
        state.ResumeTiming();
    }
    state.counters["png_MB"] = megabytes;
    cpu_set_t processors;
    CPU_ZERO(&processors);
    // Counts the processors this process may run on, which can be fewer than the machine has when
    // its affinity is restricted.
    sched_getaffinity(0, sizeof processors, &processors);
    state.counters["processors"] = CPU_COUNT(&processors);
    fs::remove_all(dir);
}
BENCHMARK(BM_ExternalizeHundredImages1024)->Unit(benchmark::kMillisecond)->Iterations(2);

// The anchor: libpng writing with its default settings.
std::string libpngDefault(const Qel::Gfx::zuImage* image)
{
    std::string out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports an error by jumping back to this point. The write struct is then released and
    // an empty string returned, which the caller sees as a size of 0.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    // The output goes to memory: libpng hands `out` back through its io pointer and each block is
    // appended to it. The flush callback is empty because nothing is buffered outside the string.
    png_set_write_fn(
        png, &out,
        [](png_structp p, png_bytep data, png_size_t n) {
            static_cast<std::string*>(png_get_io_ptr(p))->append(reinterpret_cast<const char*>(data), n);
        },
        [](png_structp) {});
    png_set_IHDR(png, info, png_uint_32(image->getWidth()), png_uint_32(image->getHeight()), 8,
                 PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < image->getHeight(); ++y)
        png_write_row(png, image->getPixels() + size_t(y) * image->getRowSize());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

// One image on one thread: argument 0 the engine's writer, 1 libpng's
// defaults; range 1: 0 the bench image, 1 the photograph-like image.
void BM_PngOneImageOneThread(benchmark::State& state)
{
    // Seeded afresh for each run, so both writers encode the same bench image.
    std::mt19937 random(5);
    const zuSmartPointer<Qel::Gfx::zuImage> image =
        state.range(1) == 0 ? benchImage(0, random) : zuoptbench::photoLike();
    size_t bytes = 0;
    for (auto _ : state) {
        if (state.range(0) == 0) {
            // A new encoding object per iteration makes each one do the whole work again.
            Qel::Gfx::zuPngEncoding encoding(image);
            encoding.encode();
            bytes = encoding.getBytes().size();
        } else {
            bytes = libpngDefault(image).size();
        }
    }
    state.SetLabel(std::string(state.range(0) == 0 ? "engine" : "libpng default") +
                   (state.range(1) == 0 ? ", bench image 1024" : ", photo 2048"));
    state.counters["png_MB"] = double(bytes) / 1e6;
    state.counters["raw_MB"] = double(image->getByteSize()) / 1e6;
}
BENCHMARK(BM_PngOneImageOneThread)
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->ArgNames({"libpng", "photo"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

} // namespace

BENCHMARK_MAIN();
