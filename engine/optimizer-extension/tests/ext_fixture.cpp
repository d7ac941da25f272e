/*
 * Puts the classes of three libraries in the registry and builds the objects the extension tests
 * start from: managers, images and scene files. Registration must come before the classes are
 * instantiated, so the manager and image builders call registerAll themselves, while the scene
 * writer gets it through make. photoImage fills the image that uniformImage allocates, so both
 * share one layout of four bytes per pixel, packed row after row.
 */
#include "ext_fixture.h"

#include <algorithm>
#include <random>

namespace exttest {

void registerAll()
{
    // The initializer of a function-local static runs once, even when threads meet here; later
    // calls do nothing.
    static bool done = [] {
        Qel::Sg::zuZezRegisterForZUBFiles();
        Qel::libZUOpt_zezRegister();
        Qel::zuOptExtensionLibrary_zezRegister();
        return true;
    }();
    (void)done;
}

zuSmartPointer<Qel::Opt::zuDefaultManager> newManager()
{
    registerAll();
    zuSmartPointer<Qel::Opt::zuDefaultManager> m = zuAdopt(Qel::Opt::zuDefaultManager::_instantiate());
    m->getOptInterface()->updateOptList();
    // The passes' messages are printed (tests capture them).
    m->getLogInterface()->setVerbose(true);
    return m;
}

zuSmartPointer<zuImage> uniformImage(int width, int height, const char* name, uint32_t rgba)
{
    registerAll();
    zuSmartPointer<zuImage> image = zuAdopt(zuImage::_instantiate());
    image->allocateImageMemory(width, height, Qel::Gfx::ZU_GFX_TEXTURE_FORMAT_RGBA_8888_32);
    uint8_t* p = image->getPixels();
    // Lowest byte first: 0x80402010 is stored as 10 20 40 80 (hex).
    for (int i = 0; i < width * height; ++i)
        for (int c = 0; c < 4; ++c) p[i * 4 + c] = uint8_t(rgba >> (8 * c));
    if (name) image->setName(name);
    return image;
}

zuSmartPointer<zuImage> photoImage(int width, int height, unsigned seed)
{
    zuSmartPointer<zuImage> image = uniformImage(width, height, "photo.png");
    std::mt19937 random(seed);
    uint8_t* p = image->getPixels();
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t* px = p + (size_t(y) * size_t(width) + size_t(x)) * 4;
            // Noise runs from -12 to 11 and may pass either end of a gradient, hence the clamps.
            const int noise = int(random() % 24) - 12;
            px[0] = uint8_t(std::clamp(x * 255 / std::max(width - 1, 1) + noise, 0, 255));
            px[1] = uint8_t(std::clamp(y * 255 / std::max(height - 1, 1) + noise, 0, 255));
            px[2] = uint8_t(std::clamp((x + y) * 127 / std::max(width + height - 2, 1) + noise, 0, 255));
            px[3] = 255;
        }
    return image;
}

bool writeSceneFile(const std::string& path, const char* infoName, zuGroup* scene)
{
    zuSmartPointer<Qel::Sg::zuSceneInfo> info = make<Qel::Sg::zuSceneInfo>(infoName);
    info->setSceneGraph(scene);
    zuSmartPointer<Qel::Core::zuZUBFile> file = make<Qel::Core::zuZUBFile>();
    file->appendInfo(info);
    return file->write(path.c_str()) == 1;
}

} // namespace exttest
