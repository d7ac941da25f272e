// Engine object files and images through the engine core.
#include "fuzz/entries.h"

#include <zucore/ZezCore.h>
#include <zucore/zuAttr.h>
#include <zucore/zuDirectory.h>
#include <zucore/zuImage.h>
#include <zucore/zuMath.h>
#include <zucore/zuReport.h>
#include <zucore/zuUtils.h>

namespace vfuzz {

namespace {

using Qel::Core::zuSmartPointer;

// The last report of the engine core, kept instead of printed.
std::string& lastReport()
{
    static std::string text;
    return text;
}

int keepReport(int, const char* message)
{
    lastReport() = message ? message : "";
    return 0;
}

// Registers every class a file may name and keeps the core's reports.
void prepareEngineCore()
{
    static const bool prepared = [] {
        Qel::Core::ZezCore::registerCoreClasses();
        Qel::libZUMath_zezRegister();
        Qel::libZUUtils_zezRegister();
        Qel::libZUAttrs_zezRegister();
        Qel::Gfx::zuZezRegisterForZUBFiles();
        Qel::Core::zuSetReportHandler(keepReport);
        return true;
    }();
    (void)prepared;
    lastReport().clear();
}

std::string reportOr(const char* fallback)
{
    return lastReport().empty() ? std::string(fallback) : lastReport();
}

Outcome readImage(std::string_view bytes, const char* nameForType)
{
    prepareEngineCore();
    zuSmartPointer<Qel::Gfx::zuImage> image = Qel::Core::zuAdopt(Qel::Gfx::zuImage::_instantiate());
    if (!image->loadFromMemory(bytes.data(), bytes.size(), nameForType))
        return Outcome::refused(reportOr("image refused without a report"));
    return Outcome::ok();
}

} // namespace

Outcome readZub(std::string_view bytes)
{
    prepareEngineCore();
    zuSmartPointer<Qel::Core::zuZUBFile> file = Qel::Core::zuAdopt(Qel::Core::zuZUBFile::_instantiate());
    if (file->readFromMemory(bytes.data(), bytes.size()) != 1) {
        const std::string error = file->getLastError();
        return Outcome::refused(error.empty() ? reportOr("file refused without an error") : error);
    }
    for (int i = 0; i < file->getRootCount(); ++i) (void)file->getRoot(i);
    return Outcome::ok();
}

Outcome readPng(std::string_view bytes) { return readImage(bytes, "fuzz.png"); }
Outcome readJpeg(std::string_view bytes) { return readImage(bytes, "fuzz.jpg"); }
Outcome readTga(std::string_view bytes) { return readImage(bytes, "fuzz.tga"); }

} // namespace vfuzz
