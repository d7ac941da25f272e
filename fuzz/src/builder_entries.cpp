// The scene builders' XML dump, read into a fresh scene-graph builder from
// a named memory file, and the scene it gives validated.
#include "fuzz/entries.h"

#include "engine_core.h"

#include <zucore/zuFiles.h>
#include <zuexp/zuExportCommon.h>
#include <zuexp/zuImpSceneGraphBuilder.h>

namespace vfuzz {

namespace {

using Qel::Core::zuAdopt;
using Qel::Core::zuMemoryFile;
using Qel::Core::zuSmartPointer;
using Qel::Exp::zuImpSceneGraphBuilder;

// The memory file the dump is read from.
constexpr const char* kDumpName = "vfuzz-builders.dumpXML";

void prepareBuilders()
{
    prepareEngineCore();
    static const bool registered = [] {
        Qel::libZUExportCommon_zezRegister();
        return true;
    }();
    (void)registered;
}

} // namespace

Outcome readBuilderDump(std::string_view bytes)
{
    prepareBuilders();
    zuMemoryFile::setMemoryFile(kDumpName, bytes.data(), bytes.size());
    zuSmartPointer<zuMemoryFile> file = zuAdopt(zuMemoryFile::_instantiate());
    if (!file->open(kDumpName, "rb")) return Outcome::refused("the memory file does not open");
    zuSmartPointer<zuImpSceneGraphBuilder> root =
        zuAdopt(zuImpSceneGraphBuilder::_instantiateFromPool(nullptr));
    root->setName("scene");
    root->setRoot(root);
    root->setFileXML(file.get());
    const bool read = root->readXMLFile("textures");
    const std::string error = root->getXMLReadError();
    file->close();
    zuMemoryFile::removeMemoryFile(kDumpName);
    if (!read)
        return Outcome::refused(error.empty() ? engineReportOr("dump refused without an error") : error);
    root->validate();
    return Outcome::ok();
}

} // namespace vfuzz
