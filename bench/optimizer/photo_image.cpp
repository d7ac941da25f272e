/*
 * Makes the test picture the image benchmarks share, times outside commands and measures how far
 * two images differ. A fixture paints a picture from a fixed seed, keeps it in memory and saves it
 * as a PNG, so our code and the outside tool work from the same pixels. The timers run a shell
 * command five times and keep the least time. Results are then hashed, or brought to one RGBA
 * layout and compared byte by byte.
 */
#include "photo_image.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <sys/resource.h>
#include <vector>

namespace zuoptbench {

using Qel::Core::zuAdopt;
using Qel::Core::zuSmartPointer;
using Qel::Gfx::zuImage;

zuSmartPointer<zuImage> photoLike(int size)
{
    std::mt19937 rng(1234);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    struct Blob {
        double x, y, r, c[4];
    };
    std::vector<Blob> blobs(40);
    // The draws in a braced list run left to right, so reordering these fields changes the
    // picture. At size 4096 the radii run from 80 to 680 pixels, twice those at 2048.
    for (Blob& b : blobs)
        b = {u(rng) * size,
             u(rng) * size,
             (40 + u(rng) * 300) * size / kPhotoSize,
             {u(rng), u(rng), u(rng), u(rng)}};
    zuSmartPointer<zuImage> img = zuAdopt(zuImage::_instantiateFromPool(nullptr));
    img->allocateImageMemory(size, size, Qel::Gfx::ZU_GFX_TEXTURE_FORMAT_RGBA_8888_32);
    std::normal_distribution<double> grain(0.0, 4.0);
    uint8_t* p = img->getPixels();
    // Stretches the waves with the image: at 4096 this is 0.5, so column 2000 gets the sine that
    // column 1000 has at 2048.
    const double frequency = double(kPhotoSize) / size;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x, p += 4) {
            double c[4] = {0.3 + 0.2 * std::sin(x * 0.003 * frequency),
                           0.4 + 0.2 * std::cos(y * 0.004 * frequency), 0.5, 0.8};
            for (const Blob& b : blobs) {
                const double d2 = ((x - b.x) * (x - b.x) + (y - b.y) * (y - b.y)) / (b.r * b.r);
                // Beyond three radii the weight is below exp(-9), about 0.03 of a level in 255, so
                // the blob is skipped.
                if (d2 < 9) {
                    const double w = std::exp(-d2);
                    for (int k = 0; k < 4; ++k) c[k] = c[k] * (1 - w) + b.c[k] * w;
                }
            }
            // Clamped before the cast, since converting an out-of-range double to uint8_t is
            // undefined.
            for (int k = 0; k < 4; ++k) p[k] = uint8_t(std::clamp(c[k] * 255.0 + grain(rng), 0.0, 255.0));
        }
    return img;
}

PhotoFixture::PhotoFixture(const char* folderName, int size)
{
    Qel::Sg::zuZezRegisterForZUBFiles();
    Qel::libZUOpt_zezRegister();
    source = photoLike(size);
    dir = (std::filesystem::temp_directory_path() / folderName).string();
    std::filesystem::create_directories(dir);
    png = dir + "/source.png";
    source->saveAsPNG(png.c_str());
}

PhotoFixture::~PhotoFixture() { std::filesystem::remove_all(dir); }

PhotoFixture& sizedFixture(const char* prefix, int size)
{
    // Keyed by size alone; the prefix matters only when a size is first made. The fixtures, and
    // their folders, last until the program exits.
    static std::map<int, std::unique_ptr<PhotoFixture>> fixtures;
    std::unique_ptr<PhotoFixture>& f = fixtures[size];
    if (!f)
        f = std::make_unique<PhotoFixture>((std::string(prefix) + "_" + std::to_string(size)).c_str(), size);
    return *f;
}

double seconds(const std::string& command)
{
    double best = 1e9;
    for (int i = 0; i < 5; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        if (std::system(command.c_str()) != 0) return -1.0;
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
    return best;
}

double processorSeconds(const std::string& command)
{
    // The total covers children already waited for and only grows, so a run's cost is the
    // difference around it: 2.0 s before and 2.5 s after give 0.5 s.
    auto children = [] {
        rusage r{};
        getrusage(RUSAGE_CHILDREN, &r);
        return double(r.ru_utime.tv_sec + r.ru_stime.tv_sec) +
               1e-6 * double(r.ru_utime.tv_usec + r.ru_stime.tv_usec);
    };
    double best = 1e9;
    for (int i = 0; i < 5; ++i) {
        const double before = children();
        if (std::system(command.c_str()) != 0) return -1.0;
        best = std::min(best, children() - before);
    }
    return best;
}

bool anchorFirst()
{
    const char* v = std::getenv("ANCHOR_FIRST");
    return v && *v;
}

double pixelHash(const zuImage* image)
{
    uint64_t h = 1469598103934665603ull;
    const uint8_t* p = image->getPixels();
    for (size_t i = 0, n = image->getByteSize(); i < n; ++i) h = (h ^ p[i]) * 1099511628211ull;
    return double(uint32_t(h ^ (h >> 32)));
}

zuSmartPointer<zuImage> loadRGBA(const std::string& path)
{
    zuSmartPointer<zuImage> img = zuAdopt(zuImage::_instantiateFromPool(nullptr));
    if (!img->load(path.c_str()) || !img->convert(Qel::Gfx::ZU_GFX_TEXTURE_FORMAT_RGBA_8888_32)) return {};
    img->setComponentOrder(Qel::Gfx::ZU_GFX_IMAGE_ORDER_RGBA);
    return img;
}

bool compareImages(const zuImage* a, const zuImage* b, double& rms, double& meanAbs)
{
    if (!a || !b || a->getWidth() != b->getWidth() || a->getHeight() != b->getHeight()) return false;
    // Works on copies because convert changes an image in place. The two results are written only
    // on success; differences of 3 and -4 would give an RMS of 3.54 and a mean of 3.5.
    zuSmartPointer<zuImage> ra = zuAdopt(a->copy()), rb = zuAdopt(b->copy());
    for (zuImage* i : {ra.get(), rb.get()}) {
        if (!i->convert(Qel::Gfx::ZU_GFX_TEXTURE_FORMAT_RGBA_8888_32)) return false;
        i->setComponentOrder(Qel::Gfx::ZU_GFX_IMAGE_ORDER_RGBA);
    }
    double squares = 0.0, sum = 0.0;
    const size_t n = ra->getByteSize();
    for (size_t i = 0; i < n; ++i) {
        const double d = double(ra->getPixels()[i]) - double(rb->getPixels()[i]);
        squares += d * d;
        sum += std::fabs(d);
    }
    rms = std::sqrt(squares / double(n));
    meanAbs = sum / double(n);
    return true;
}

} // namespace zuoptbench
