// Shared by the image benchmarks: a generated 2048 x 2048 photo-like RGBA
// image (fixed seed) saved as PNG in a temporary folder, timing of an
// outside command, and error measures between images.
#pragma once

#include <zuopt/zuOpt.h>

#include <string>

namespace zuoptbench {

constexpr int kPhotoSize = 2048;

struct PhotoFixture {
    Qel::Core::zuSmartPointer<Qel::Gfx::zuImage> source;
    std::string dir, png;
    explicit PhotoFixture(const char* folderName, int size = kPhotoSize);
    ~PhotoFixture();
};

// One fixture a size, made on first use in the folder `<prefix>_<size>`.
PhotoFixture& sizedFixture(const char* prefix, int size);

// Smooth gradients, soft blobs and fine grain, as in a photograph; `size`
// pixels square (the blobs scale with it).
Qel::Core::zuSmartPointer<Qel::Gfx::zuImage> photoLike(int size = kPhotoSize);
// The shortest of five runs of the command; -1 when it fails.
double seconds(const std::string& command);
// The least processor time (user and system, of the command's processes)
// of five runs of the command; -1 when it fails.
double processorSeconds(const std::string& command);
// Whether the outside reference runs before ours: ANCHOR_FIRST set and not
// empty.
bool anchorFirst();
// FNV-1a of the image's pixel bytes, folded to 32 bits (exact in a counter).
double pixelHash(const Qel::Gfx::zuImage* image);
// The image read from a file as 32-bit RGBA; null when it cannot be read.
Qel::Core::zuSmartPointer<Qel::Gfx::zuImage> loadRGBA(const std::string& path);
// Between two images of one size (any formats, compared as RGBA): the RMS
// and the mean absolute difference over all four channels; false when the
// sizes differ or a pixel cannot be read.
bool compareImages(const Qel::Gfx::zuImage* a, const Qel::Gfx::zuImage* b, double& rms, double& meanAbs);

} // namespace zuoptbench
