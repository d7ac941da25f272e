// The image-editor pass with a stand-in editor that inverts images: the
// settings it needs, the round trip through PNG files, image selection,
// failures and time-outs, and the temporary files it leaves (none).
#include "opt_fixture.h"

#include <zucore/ZezCore.h>
#include <zucore/zuDirectory.h>
#include <zucore/zuFiles.h>

#include <filesystem>
#include <fstream>

namespace optest {
namespace {

using Qel::Core::ZezCore;
using Qel::Gfx::zuImage;

constexpr int kSettings = Qel::Core::zuRegistry::kSectionOptimizer;

// The editor setting for the time of a test.
struct EditorSetting {
    TempFolder dir;
    explicit EditorSetting(const char* program, const char* timeout = nullptr)
    {
        ZezCore::getGlobalRegistry()->setValue(kSettings, zuPhotoshopScript::kEditorKey, program);
        if (timeout)
            ZezCore::getGlobalRegistry()->setValue(kSettings, zuPhotoshopScript::kTimeoutKey, timeout);
        setenv("ZUOPT_TEST_EDITOR_LOG", dir.file("log").c_str(), 1);
    }
    ~EditorSetting()
    {
        ZezCore::getGlobalRegistry()->removeKey(kSettings, zuPhotoshopScript::kEditorKey);
        ZezCore::getGlobalRegistry()->removeKey(kSettings, zuPhotoshopScript::kTimeoutKey);
        unsetenv("ZUOPT_TEST_EDITOR_LOG");
    }
    // The files the editor was given, in order.
    std::vector<std::string> files() const
    {
        std::ifstream in(dir.file("log"));
        std::vector<std::string> out;
        for (std::string line; std::getline(in, line);) out.push_back(line);
        return out;
    }
};

zuSmartPointer<zuPhotoshopScript> newEditorPass(const char* action = "invert")
{
    static zuSmartPointer<zuDefaultManager> manager;
    manager = newManager();
    manager->getOptManager()->setVerbose();
    zuSmartPointer<zuOptBase> pass =
        manager->getOptInterface()->createOptBase(zuStringRef("zuPhotoshopScript"));
    EXPECT_TRUE(pass);
    auto* editor = zuPhotoshopScript::dynamicCast(pass.get());
    if (editor) editor->setScriptName(action);
    return zuSmartPointer<zuPhotoshopScript>(editor);
}

zuSmartPointer<zuImage> twoPixels(const char* name)
{
    registerTestClasses();
    const uint8_t px[8] = {10, 20, 30, 255, 200, 100, 0, 128};
    zuSmartPointer<zuImage> img = zuAdopt(zuImage::_instantiate());
    EXPECT_TRUE(img->loadBuffer(Qel::Gfx::ZU_GFX_TEXTURE_FORMAT_RGBA_8888_32, 2, 1, px));
    if (name) img->setName(name);
    img->setFileName("textures/original.png");
    return img;
}

std::vector<uint8_t> bytes(const zuImage* img)
{
    return std::vector<uint8_t>(img->getPixels(), img->getPixels() + img->getByteSize());
}

TEST(EditorPass, ConfigureNeedsARunnableEditor)
{
    zuSmartPointer<zuPhotoshopScript> pass = newEditorPass();
    bool ok = true;
    EXPECT_EQ(captured([&] { ok = pass->configure(3); }),
              "Photoshop is not registered: please use Photoshp.reg\n");
    EXPECT_FALSE(ok);
    EXPECT_EQ(pass->getSectionHandle(), 3);
    {
        EditorSetting setting("/nonexistent/editor");
        EXPECT_EQ(captured([&] { ok = pass->configure(3); }),
                  "photoshop is not installed on your machine: \n/nonexistent/editor\n");
        EXPECT_FALSE(ok);
    }
    EditorSetting setting(ZUOPT_TEST_EDITOR);
    EXPECT_TRUE(pass->configure(3));
    EXPECT_EQ(pass->getScriptName(), std::string("invert"));
    EXPECT_TRUE(pass->getAllImages());
}

TEST(EditorPass, ImagesComeBackInvertedAndNoFileIsLeft)
{
    EditorSetting setting(ZUOPT_TEST_EDITOR);
    zuSmartPointer<zuPhotoshopScript> pass = newEditorPass();
    zuSmartPointer<zuImage> a = twoPixels("maps/a.png"), again = twoPixels("other/a.png"),
                            unnamed = twoPixels(nullptr);
    zuSmartPointer<Qel::Core::zuDirectory> dir = zuAdopt(Qel::Core::zuDirectory::_instantiate());
    dir->addObject(a, "a");
    dir->addObject(again, "again");
    dir->addObject(unnamed, "unnamed");
    EXPECT_EQ(captured([&] { EXPECT_TRUE(pass->applyToDirectory(dir)); }), "");
    const std::vector<uint8_t> inverted = {245, 235, 225, 255, 55, 155, 255, 128};
    EXPECT_EQ(bytes(a), inverted);
    EXPECT_EQ(bytes(again), inverted);
    EXPECT_EQ(bytes(unnamed), inverted);
    EXPECT_STREQ(a->getName(), "maps/a.png");
    EXPECT_STREQ(a->getFileName(), "textures/original.png");
    EXPECT_STREQ(unnamed->getName(), "zuPhotoshopScriptImage");
    // The file is the name's file part with ".png" added; two images of one
    // name get two files; all of them are gone after the run.
    const std::vector<std::string> files = setting.files();
    ASSERT_EQ(files.size(), 3u);
    EXPECT_EQ(std::filesystem::path(files[0]).filename(), "a.png.png");
    EXPECT_EQ(std::filesystem::path(files[1]).filename(), "a.png0001.png");
    EXPECT_EQ(std::filesystem::path(files[2]).filename(), "zuPhotoshopScriptImage.png");
    EXPECT_EQ(std::filesystem::path(files[0]).parent_path(), std::filesystem::path(files[2]).parent_path());
    for (const std::string& f : files) EXPECT_FALSE(std::filesystem::exists(f)) << f;
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(files[0]).parent_path()));
    EXPECT_STREQ(pass->getTemporaryFolder(), "");
}

// A run that holds the files it writes beside its output until the output
// is written (zuopt) still hands the editor its working file at once.
TEST(EditorPass, ImagesComeBackWhileARunHoldsTheFilesBesideItsOutput)
{
    EditorSetting setting(ZUOPT_TEST_EDITOR);
    TempFolder output;
    const Qel::Core::zuHeldWrites heldForTheOutput(output.path().string());
    zuSmartPointer<zuPhotoshopScript> pass = newEditorPass();
    zuSmartPointer<zuImage> a = twoPixels("maps/a.png");
    zuSmartPointer<Qel::Core::zuDirectory> dir = zuAdopt(Qel::Core::zuDirectory::_instantiate());
    dir->addObject(a, "a");
    EXPECT_EQ(captured([&] { EXPECT_TRUE(pass->applyToDirectory(dir)); }), "");
    EXPECT_EQ(bytes(a), (std::vector<uint8_t>{245, 235, 225, 255, 55, 155, 255, 128}));
    EXPECT_EQ(heldForTheOutput.held(), 0u);
}

TEST(EditorPass, SectionSelectsTheImages)
{
    EditorSetting setting(ZUOPT_TEST_EDITOR);
    zuSmartPointer<zuPhotoshopScript> pass = newEditorPass();
    auto reg = script("[OPTIMIZE]\n[edit]\nallImages = false\na.png = false\nc.png = true\n");
    pass->setRegistry(reg.get());
    pass->setAllImages(false);
    pass->setSectionHandle(reg->findSection("edit"));
    zuSmartPointer<zuImage> a = twoPixels("maps/a.png"), b = twoPixels("b.png"), c = twoPixels("c.png");
    const std::vector<uint8_t> before = bytes(a);
    EXPECT_EQ(captured([&] {
                  pass->visitor(a);
                  pass->visitor(b);
                  pass->visitor(c);
                  pass->postVisit();
              }),
              "image a.png : disabled\n");
    EXPECT_EQ(bytes(a), before);
    EXPECT_EQ(bytes(b), before);
    EXPECT_NE(bytes(c), before);
    EXPECT_EQ(setting.files().size(), 1u);
}

struct FailureCase {
    const char* name;
    const char* action;
    const char* timeout;
    const char* output;
};
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class EditorFailures : public testing::TestWithParam<FailureCase> {};

TEST_P(EditorFailures, ImageIsLeftAsItWas)
{
    EditorSetting setting(ZUOPT_TEST_EDITOR, GetParam().timeout);
    zuSmartPointer<zuPhotoshopScript> pass = newEditorPass(GetParam().action);
    zuSmartPointer<zuImage> img = twoPixels("a.png");
    const std::vector<uint8_t> before = bytes(img);
    EXPECT_EQ(captured([&] {
                  pass->visitor(img);
                  pass->postVisit();
              }),
              GetParam().output);
    EXPECT_EQ(bytes(img), before);
    for (const std::string& f : setting.files()) EXPECT_FALSE(std::filesystem::exists(f)) << f;
}

INSTANTIATE_TEST_SUITE_P(
    Editor, EditorFailures,
    testing::Values(FailureCase{"UnknownAction", "sharpen", nullptr,
                                "The action sharpen was not available in Photoshop\nPhotoshop failed"},
                    FailureCase{"TimeOut", "hang", "0.2",
                                "The action hang did not end within 0.2 seconds\nPhotoshop failed"}),
    [](const testing::TestParamInfo<FailureCase>& i) { return std::string(i.param.name); });

} // namespace
} // namespace optest
