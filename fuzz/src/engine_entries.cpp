// Engine object files and images through the engine core.
#include "fuzz/entries.h"

#include "engine_core.h"

#include <zucore/zuDirectory.h>
#include <zucore/zuImage.h>

#include <string>

namespace vfuzz {

namespace {

using Qel::Core::zuSmartPointer;

// A ZUB file's checksum, and the fewest bytes the reader looks into: magic,
// version, a word and the checksum.
constexpr size_t kZubChecksumBytes = 4;
constexpr size_t kSmallestZub = 16;

Outcome readImage(std::string_view bytes, const char* nameForType)
{
    prepareEngineCore();
    zuSmartPointer<Qel::Gfx::zuImage> image = Qel::Core::zuAdopt(Qel::Gfx::zuImage::_instantiate());
    // The size read from the header is the size the pixels take once read.
    const size_t planned = Qel::Gfx::zuImage::computeDecodedByteSize(bytes.data(), bytes.size(), nameForType);
    if (!image->loadFromMemory(bytes.data(), bytes.size(), nameForType))
        return Outcome::refused(engineReportOr("image refused without a report"));
    if (planned != image->getMemorySize())
        return Outcome::faulty("the header gave " + std::to_string(planned) +
                               " pixel bytes, the image took " + std::to_string(image->getMemorySize()));
    return Outcome::ok();
}

} // namespace

Outcome readZub(std::string_view bytes)
{
    prepareEngineCore();
    // A ZUB file ends with the checksum of every byte before it: a changed
    // byte anywhere would stop at it, so the last bytes are made that
    // checksum and the changes reach the checks behind it. An input too
    // short to hold a header and a checksum goes as it is.
    std::string sealed(bytes);
    if (sealed.size() >= kSmallestZub) {
        sealed.resize(sealed.size() - kZubChecksumBytes);
        Qel::Core::zuZUBFile::sealWrittenMemory(sealed);
    }
    zuSmartPointer<Qel::Core::zuZUBFile> file = Qel::Core::zuAdopt(Qel::Core::zuZUBFile::_instantiate());
    if (file->readFromMemory(sealed.data(), sealed.size()) != 1) {
        const std::string error = file->getLastError();
        return Outcome::refused(error.empty() ? engineReportOr("file refused without an error") : error);
    }
    for (int i = 0; i < file->getRootCount(); ++i) (void)file->getRoot(i);
    return Outcome::ok();
}

Outcome readPng(std::string_view bytes) { return readImage(bytes, "fuzz.png"); }
Outcome readJpeg(std::string_view bytes) { return readImage(bytes, "fuzz.jpg"); }
Outcome readTga(std::string_view bytes) { return readImage(bytes, "fuzz.tga"); }

} // namespace vfuzz
