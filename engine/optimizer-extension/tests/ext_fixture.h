// Helpers shared by the extension passes' tests: registration, a default
// manager, scripts from text, captured output, temporary folders, images.
#pragma once

#include <zuoptext/zuOptExtension.h>

#include <zucore/zuImage.h>
#include <zucore/zuRegistry.h>
#include <zusg/zuSg.h>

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

// Registers the scene graph's, libZUOpt's and the extension's classes (once).
void registerAll();

template <class T> zuSmartPointer<T> make(const char* name = nullptr)
{
    registerAll();
    zuSmartPointer<T> p = zuAdopt(T::_instantiate());
    if constexpr (std::is_base_of_v<Qel::Core::zuNamedObject, T>)
        if (name) p->setName(name);
    return p;
}

// A default manager whose pass list holds every registered pass and whose
// log prints.
zuSmartPointer<Qel::Opt::zuDefaultManager> newManager();

// A registry loaded from text.
std::unique_ptr<zuRegistry> script(const std::string& text);

// A pass of class T created and wired by a default manager, configured from
// section 1 of `scriptText` (autoConfigure, then configure); the manager is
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
    pass->autoConfigure(section);
    const bool ok = pass->configure(section);
    if (configured) *configured = ok;
    return pass;
}

// Runs `fn` with the standard output captured; answers the output.
template <class Fn> std::string captured(Fn fn)
{
    testing::internal::CaptureStdout();
    fn();
    std::fflush(stdout);
    return testing::internal::GetCapturedStdout();
}

// A folder of its own under the system's temporary folder, removed after.
struct TempDir {
    std::string path;
    TempDir();
    ~TempDir();
    std::string file(const std::string& name) const { return path + "/" + name; }
};

// Writes a ZUB file holding one scene info named `infoName` with `scene` as
// its graph; false when it could not be written.
bool writeSceneFile(const std::string& path, const char* infoName, zuGroup* scene);

// An RGBA image (format 7) of one colour, named `name` (null: unnamed).
zuSmartPointer<zuImage> uniformImage(int width, int height, const char* name, uint32_t rgba = 0x80402010u);
// A photo-like RGBA image: smooth gradients with repeatable noise.
zuSmartPointer<zuImage> photoImage(int width, int height, unsigned seed);

} // namespace exttest
