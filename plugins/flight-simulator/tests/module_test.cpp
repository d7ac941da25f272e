// The plug-in library "volantra": its entry points and component, and the
// module's start and stop inside a module framework.
#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include "brundle/interfaces.h"
#include "nuvra/IVolantra.h"
#include "nuvra/library.h"
#include "shell_fixture.h"
#include "tessarin/module.h"

using namespace shell_test;
using nuvra::component::ILibrary;

namespace {

using OpenLibraryFunction = ILibrary* (*)();
using CloseLibraryFunction = void (*)();

// The path below the viewer's folder is the same one that the manifest further down names.
QString pluginPath(const char* viewer) { return QString(viewer) + "/plugins/libvolantra.so"; }

// The plug-in loaded directly, as the component framework loads it.
class Plugin {
public:
    // A constructor can't use the fatal assertions, so a failed load is just recorded and the
    // pointers have to be checked by the test that uses them.
    explicit Plugin(const char* viewer = VIEWER_DIR) : library(pluginPath(viewer))
    {
        EXPECT_TRUE(library.load(true));
        // resolve() gives a bare address. The cast is right only while the type matches the
        // exported function, and the compiler can't check that.
        open = reinterpret_cast<OpenLibraryFunction>(library.resolve("OpenLibrary"));
        close = reinterpret_cast<CloseLibraryFunction>(library.resolve("CloseLibrary"));
    }

    nuvra::Library library;
    OpenLibraryFunction open = nullptr;
    CloseLibraryFunction close = nullptr;
};

// What a creator makes for a type that the module does not offer.
struct OtherInterface {
    virtual ~OtherInterface() = default;
};

} // namespace

TEST(VolantraPlugin, OffersOneModuleComponentAndCountsItsOpenings)
{
    Plugin plugin;
    ASSERT_NE(plugin.open, nullptr);
    ASSERT_NE(plugin.close, nullptr);
    ILibrary* library = plugin.open();
    // The second call returns the same object and counts a second opening, so two calls of close()
    // are due.
    EXPECT_EQ(plugin.open(), library);
    ASSERT_EQ(library->getInfoCount(), 1);
    ASSERT_EQ(library->getCreatorCount(), 1);
    // The index after the last entry gives null instead of reading past the end.
    EXPECT_EQ(library->getInfo(1), nullptr);
    nuvra::component::IComponentInfo* info = library->getInfo(0);
    EXPECT_EQ(info->getId(), "VolantraModule");
    ASSERT_EQ(info->getInterfaceCount(), 1);
    EXPECT_EQ(info->getInterfaceName(0), "IModule");
    EXPECT_EQ(info->getLibrary(), library);
    // A plain int will do, because cast() looks at the type asked for and hands back the address
    // without using the object.
    int object = 0;
    EXPECT_EQ(info->cast(typeid(nuvra::module::IModule), &object), &object);
    EXPECT_EQ(info->cast(typeid(OtherInterface), &object), nullptr);

    nuvra::component::IComponentCreator* creator = library->getCreator(0);
    EXPECT_EQ(creator->getId(), "VolantraModule");
    EXPECT_EQ(creator->create(typeid(OtherInterface)), nullptr);
    // The creator returns an untyped pointer, so the cast must name the same type that was passed
    // to create().
    auto* module = static_cast<nuvra::module::IModule*>(creator->create(typeid(nuvra::module::IModule)));
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(module->getId(), "VolantraModule");
    // The caller owns what the creator made and deletes it before the plug-in is closed, since the
    // destructor's code lives in the library.
    delete module;

    plugin.close();
    EXPECT_EQ(library->getInfoCount(), 1); // still open once
    plugin.close();
}

namespace {

class VolantraModuleTest : public ::testing::Test {
protected:
    // A manifest for the simulator, managed by the module framework.
    nuvra::module::IModuleHandle* manageSimulator()
    {
        const QString path = manifests.filePath("volantra.xml");
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("<manifest><name>Flight simulator</name><fileName>plugins/libvolantra.so</fileName>"
                "<objects><module><id>VolantraModule</id></module></objects></manifest>");
        // Closed before the factory reads the file, so that no text is still waiting in the
        // buffer.
        f.close();
        nuvra::module::ModuleContext* context = nuvra::module::ModuleContext::GetSingleton();
        nuvra::module::IModuleHandle* handle = context->getFactory()->createHandle(path);
        EXPECT_NE(handle, nullptr);
        // A null handle has been reported above and must not be passed on.
        if (handle) {
            EXPECT_TRUE(context->getManager()->manage(handle));
        }
        return handle;
    }
    // Looks the recording engine up through the module framework's loader, so the tests see the
    // very engine that the module registers with.
    nuvra::vorn::RecordingEngine* engine()
    {
        return nuvra::vorn::RecordingEngine::from(
            nuvra::module::ModuleContext::GetSingleton()->getLoader()->getApi());
    }

    ShellEnvironment env;
    HostModules host;
    QTemporaryDir manifests;
};

} // namespace

TEST_F(VolantraModuleTest, InitRegistersTheSimulatorAndItsHudAndShutdownTakesThemBack)
{
    // The host may have loaded the engine already, so the test compares with this count: one more
    // while the module runs, and the same again after it stops.
    const int loadsBefore = engine()->loads;
    nuvra::module::IModuleHandle* handle = manageSimulator();
    ASSERT_NE(handle, nullptr);
    ASSERT_NE(engine()->simulator, nullptr);
    ASSERT_EQ(engine()->renderers.size(), 1u);
    EXPECT_EQ(engine()->loads, loadsBefore + 1);

    // The engine's simulator runs: a flight starts and the HUD draws.
    nuvra::IVolantra* simulator = engine()->simulator;
    simulator->enter(3, -1);
    simulator->activate();
    nuvra::Mat4d view;
    EXPECT_TRUE(simulator->update(view));
    nuvra::vorn::RecordingCanvas canvas;
    engine()->drawFrame(canvas);
    // Drawn lines prove that the HUD was registered as a renderer and has a running flight to
    // show.
    EXPECT_GT(canvas.count(nuvra::vorn::RecordingCanvas::Call::Line), 0);

    // Unmanaging stops the module, which must take back the simulator, the renderer and its load
    // of the engine.
    ASSERT_TRUE(nuvra::module::ModuleContext::GetSingleton()->getManager()->unmanage(handle));
    EXPECT_EQ(engine()->simulator, nullptr);
    EXPECT_TRUE(engine()->renderers.empty());
    EXPECT_EQ(engine()->loads, loadsBefore);
}

namespace {

// Closes each message box that comes up as a user would, keeping its text.
class MessageBoxCloser {
public:
    // An open message box blocks the test's own code but runs an event loop, and this timer fires
    // inside it every 10 ms. The closer must therefore exist before the call that opens the box.
    MessageBoxCloser()
    {
        timer.setInterval(10);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            // The cast gives null when no window is open or it is no message box, and that tick
            // does nothing.
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                // The text is kept before the key press, which closes the box.
                texts << box->text();
                QTest::keyClick(box, Qt::Key_Return);
            }
        });
        timer.start();
    }
    QStringList texts;

private:
    QTimer timer;
};

} // namespace

TEST(VolantraModuleInit, FailsWithoutAnEngineInterfaceAndLeavesNothingLoaded)
{
    SimulatorResources resources;
    MessageBoxCloser closer;
    // Answers requests to open a page itself, so no browser starts during the test.
    nuvra::System::setBrowserHook([](const QString&) { return true; });
    for (const char* viewer : {VIEWER_DIR_FAILING_VORN, VIEWER_DIR_WITHOUT_BACKEND}) {
        SCOPED_TRACE(viewer);
        nuvra::System::setInstallDirectory(viewer);
        // Clears what the round before left in the process, so that each viewer folder is tried
        // from a fresh start.
        nuvra::vorn::Fenwary::resetProcessState();
        Plugin plugin;
        ILibrary* library = plugin.open();
        auto* module = static_cast<nuvra::module::IModule*>(
            library->getCreator(0)->create(typeid(nuvra::module::IModule)));
        ASSERT_NE(module, nullptr);
        // Returns once the closer has dismissed the error message.
        EXPECT_FALSE(module->init(nullptr));
        ASSERT_FALSE(closer.texts.isEmpty());
        // Taking the text out empties the list, so the check in the next round can't pass on an
        // old message.
        EXPECT_TRUE(closer.texts.takeLast().startsWith("The viewer's engine interface could not be loaded."));
        EXPECT_FALSE(module->shutdown(nullptr)); // nothing left to close
        delete module;
        plugin.close();
    }
    // The install folder and the hook are process-wide and would otherwise reach later tests.
    nuvra::System::setInstallDirectory(QString());
    nuvra::System::setBrowserHook({});
}
