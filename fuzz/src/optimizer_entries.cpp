// Optimization scripts and pass parameters, run by a default manager that
// lists every pass of libZUOpt and of the extension library, on a scene of
// a few dozen nodes made afresh for each input.
#include "fuzz/entries.h"

#include "drawn_scene.h"
#include "engine_core.h"
#include "scratch.h"

#include <zuoptext/zuOptExtension.h>

#include <zucore/zuRegistry.h>
#include <zucore/zuReport.h>
#include <zusg/zuSg.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace vfuzz {

namespace {

using Qel::Core::zuAdopt;
using Qel::Core::zuSmartPointer;

void prepareOptimizer()
{
    prepareEngineCore();
    static const bool prepared = [] {
        Qel::Sg::zuZezRegisterForZUBFiles();
        Qel::libZUOpt_zezRegister();
        Qel::zuOptExtensionLibrary_zezRegister();
        return true;
    }();
    (void)prepared;
}

// The pass classes a script may name, in name order.
const std::vector<std::string>& passNames()
{
    static const std::vector<std::string> names = [] {
        prepareOptimizer();
        zuSmartPointer<Qel::Opt::zuDefaultManager> manager =
            zuAdopt(Qel::Opt::zuDefaultManager::_instantiate());
        manager->getOptInterface()->updateOptList();
        std::vector<std::string> out;
        Qel::Core::zuMetaObjectList* list = manager->getOptInterface()->getOptimizationList();
        for (int i = 0; list && i < list->getCount(); ++i)
            if (Qel::Core::zuMetaObject* meta = list->get(i)) out.emplace_back(meta->getName());
        std::sort(out.begin(), out.end());
        return out;
    }();
    return names;
}

Outcome runScript(const std::string& text)
{
    prepareOptimizer();
    Qel::Core::zuRegistry script;
    if (!script.loadFromText(text.c_str())) return Outcome::refused("the script cannot be read");
    zuSmartPointer<Qel::Opt::zuDefaultManager> defaults = zuAdopt(Qel::Opt::zuDefaultManager::_instantiate());
    Qel::Opt::zuOptManager* manager = defaults->getOptManager();
    manager->setRegistry(&script);
    manager->updateOptList();
    // Files the passes read or write stay in a folder of their own.
    manager->getOptInterface()->setFilePath(scratchFolder("optimizer").c_str());
    optest::SceneKit kit;
    zuSmartPointer<Qel::Sg::zuNode> root = kit.sampleScene();
    const bool ran = manager->apply(root, Qel::Core::zuOutsideLoads);
    std::fflush(stdout);
    if (!ran) return Outcome::refused(engineReportOr("the script was not run"));
    return Outcome::ok();
}

} // namespace

Outcome runOptimizerScript(std::string_view bytes) { return runScript(std::string(bytes)); }

Outcome runOptimizerPass(std::string_view bytes)
{
    const std::vector<std::string>& names = passNames();
    if (bytes.empty() || names.empty()) return Outcome::refused("no pass chosen");
    const std::string& pass = names[static_cast<unsigned char>(bytes[0]) % names.size()];
    return runScript("[OPTIMIZE]\noptimizationCount = 1\nverbose = false\n[OPTIMIZATION1]\nname = " + pass +
                     "\n" + std::string(bytes.substr(1)) + "\n");
}

} // namespace vfuzz
