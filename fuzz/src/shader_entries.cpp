// Shader descriptions: an implementation file with its interface, driver
// database and text file, read from a shader folder of their own,
// interpreted into a shader, and the shader drawn over one child.
#include "fuzz/entries.h"

#include "engine_core.h"
#include "scratch.h"

#include <zucore/ZezCore.h>
#include <zusg/zuCommonTraversal.h>
#include <zusg/zuIniShaderFactory.h>
#include <zusg/zuSg.h>

#include <array>
#include <cstdio>
#include <string>

namespace vfuzz {

namespace {

using Qel::Core::zuAdopt;
using Qel::Core::zuSmartPointer;
using namespace Qel::Sg;

// The files of one input, in the order its parts come.
constexpr std::array<const char*, 4> kFileNames = {"fuzz.asd", "fuzz.interface", "fuzz.drivers", "fuzz.txt"};
constexpr std::string_view kPartSeparator = "\n%%\n";

// The shader folder, named in the core's settings and listed once.
const std::string& shaderFolder()
{
    static const std::string folder = [] {
        prepareEngineCore();
        Qel::libZUSg_zezRegister();
        const std::string& path = scratchFolder("shaders");
        Qel::Core::zuRegistry* settings = Qel::Core::ZezCore::getGlobalRegistry();
        settings->setValue(settings->findSection("Shaders", true), "shaderFilePath", path.c_str());
        zuIniShaderManager::refreshFactoryList();
        return path;
    }();
    return folder;
}

// Writes the input's parts as the files of kFileNames; the files of parts
// the input lacks are removed.
bool writeParts(std::string_view bytes)
{
    const std::string& folder = shaderFolder();
    for (const char* name : kFileNames) {
        const std::string path = folder + "/" + name;
        if (bytes.data() == nullptr) {
            std::remove(path.c_str());
            continue;
        }
        const size_t end = bytes.find(kPartSeparator);
        if (!writeFile(path, bytes.substr(0, end))) return false;
        bytes =
            end == std::string_view::npos ? std::string_view() : bytes.substr(end + kPartSeparator.size());
    }
    return true;
}

} // namespace

Outcome readShaderDescription(std::string_view bytes)
{
    // An empty input still names its (empty) implementation file.
    if (!writeParts(bytes.data() ? bytes : std::string_view("", 0)))
        return Outcome::refused("cannot write the scratch shader files");
    prepareEngineCore();
    zuSmartPointer<zuIniShaderFactory> factory = zuAdopt(zuIniShaderFactory::_instantiate());
    if (!factory->setImplementationName(kFileNames[0]))
        return Outcome::refused(engineReportOr("description refused without a report"));
    zuSmartPointer<zuInterpretedShader> shader = zuAdopt(zuInterpretedShader::_instantiate());
    shader->getInterpretedData()->setFactory(factory);
    shader->appendChild(zuAdopt(zuGroup::_instantiate()));
    const bool configured = shader->configure(nullptr);
    zuSmartPointer<zuGroup> top = zuAdopt(zuGroup::_instantiate());
    top->appendChild(shader);
    static zuSmartPointer<zuCommonTraversal> walk = [] {
        zuSmartPointer<zuCommonTraversal> t = zuAdopt(zuCommonTraversal::_instantiate());
        t->setVisualContext(nullptr);
        t->setUserTimeState(true);
        t->setTime(0);
        return t;
    }();
    walk->reset();
    walk->apply(top);
    if (!configured) return Outcome::refused(engineReportOr("the description did not configure the shader"));
    return Outcome::ok();
}

} // namespace vfuzz
