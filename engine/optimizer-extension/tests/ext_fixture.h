// Helpers shared by the extension passes' tests: registration, a default
// manager, configured passes, scene files, images (the engine-wide helpers
// come from zutest).
#pragma once

#include <zuoptext/zuOptExtension.h>

#include <zucore/zuImage.h>
#include <zucore/zuRegistry.h>
#include <zusg/zuSg.h>
#include <zutest/TempFolder.h>
#include <zutest/captured.h>
#include <zutest/make.h>
#include <zutest/script.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace exttest {

using namespace Qel::OptExtension;
using Qel::Core::zuAdopt;
using Qel::Core::zuRegistry;
using Qel::Core::zuSmartPointer;
using Qel::Gfx::zuImage;
using Qel::Sg::zuGeometry;
using Qel::Sg::zuGroup;
using Qel::Sg::zuNode;
using zutest::captured;
using zutest::script;
using zutest::TempFolder;

// Registers the scene graph's, libZUOpt's and the extension's classes (once).
void registerAll();

// zutest::make, once the classes are registered.
template <class T> zuSmartPointer<T> make(const char* name = nullptr)
{
    registerAll();
    return zutest::make<T>(name);
}

// A default manager whose pass list holds every registered pass and whose
// log prints.
zuSmartPointer<Qel::Opt::zuDefaultManager> newManager();

// A pass of class T created and wired by a default manager, configured from
// section 1 of `scriptText` (configureFromScript); the manager is
// kept alive in `manager`. `configured` tells configure's answer.
template <class T>
zuSmartPointer<T> configuredPass(const std::string& scriptText,
                                 zuSmartPointer<Qel::Opt::zuDefaultManager>& manager,
                                 std::unique_ptr<zuRegistry>& registry, bool* configured = nullptr)
{
    manager = newManager();
    registry = script(scriptText);
    zuSmartPointer<Qel::Opt::zuOptBase> made =
        manager->getOptInterface()->createOptBase(T::getClassMetaSafe());
    zuSmartPointer<T> pass(T::dynamicCast(made.get()));
    if (!pass) return pass;
    pass->setRegistry(registry.get());
    const int section = registry->findSection("OPTIMIZATION1");
    const bool ok = pass->configureFromScript(section);
    if (configured) *configured = ok;
    return pass;
}

// Writes a ZUB file holding one scene info named `infoName` with `scene` as
// its graph; false when it could not be written.
bool writeSceneFile(const std::string& path, const char* infoName, zuGroup* scene);

// An RGBA image (format 7) of one colour, named `name` (null: unnamed).
zuSmartPointer<zuImage> uniformImage(int width, int height, const char* name, uint32_t rgba = 0x80402010u);
// A photo-like RGBA image: smooth gradients with repeatable noise.
zuSmartPointer<zuImage> photoImage(int width, int height, unsigned seed);

} // namespace exttest
