// Images through the engine core.
#include "fuzz/entries.h"

#include "engine_core.h"

#include <zucore/zuImage.h>

#include <string>

namespace vfuzz {

namespace {

using Qel::Core::zuSmartPointer;

Outcome readImage(std::string_view bytes, const char* nameForType)
{
    // Also clears the report of the input before, so a refusal below cannot carry an old reason.
    prepareEngineCore();
    zuSmartPointer<Qel::Gfx::zuImage> image = Qel::Core::zuAdopt(Qel::Gfx::zuImage::_instantiate());
    // The size read from the header is the size the pixels take once read.
    const size_t planned = Qel::Gfx::zuImage::computeDecodedByteSize(bytes.data(), bytes.size(), nameForType);
    // The planned size is worked out from the same bytes before this load, and the two are
    // compared only once the load succeeds; a refused image has no size to check.
    if (!image->loadFromMemory(bytes.data(), bytes.size(), nameForType))
        return Outcome::refused(engineReportOr("image refused without a report"));
    if (planned != image->getMemorySize())
        return Outcome::faulty("the header gave " + std::to_string(planned) +
                               " pixel bytes, the image took " + std::to_string(image->getMemorySize()));
    return Outcome::ok();
}

} // namespace

// The three readers differ only in the name they pass, which tells the type; no file of that name
// is opened, as the bytes come from memory.
Outcome readPng(std::string_view bytes) { return readImage(bytes, "fuzz.png"); }
Outcome readJpeg(std::string_view bytes) { return readImage(bytes, "fuzz.jpg"); }
Outcome readTga(std::string_view bytes) { return readImage(bytes, "fuzz.tga"); }

} // namespace vfuzz
