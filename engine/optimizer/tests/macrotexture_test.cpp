// The macro-texture pass: eligibility, packing, the macro image, rebinding
// and remapped coordinates, the pages registry, and the saved PNG as
// ImageMagick reads it.
#include "opt_fixture.h"

#include <zucore/zuGeometryAttrs.h>

#include <cstdio>
#include <fstream>
#include <sys/wait.h>

namespace optest {
namespace {

using Qel::Attrs::zuGeometryAttr;
using Qel::Attrs::zuTextureAttr;
using Qel::Attrs::zuTextureBindAttr;
using Qel::Gfx::zuImage;
using Qel::Math::zuVec2f;
using Qel::Sg::zuAttrSet;
using Qel::Sg::zuGeometry;

// A scene: root -> one attribute set per texture (binding it in unit 0)
// -> one geometry whose vertices carry the given coordinates.
struct MacroScene {
    // The three vectors below grow together in add, so one index names the texture, the attribute
    // set and the geometry of the same add call, and the tests use that index throughout.
    zuSmartPointer<zuGroup> root;
    std::vector<zuSmartPointer<zuTextureAttr>> textures;
    std::vector<zuSmartPointer<zuAttrSet>> sets;
    std::vector<zuSmartPointer<zuGeometry>> geometries;

    MacroScene()
    {
        // Registration comes before the first make. Every MacroScene runs it again, so a test with
        // two scenes calls it twice in one process.
        registerTestClasses();
        root = make<zuGroup>("root");
    }
    // An image of one colour (r = index + 1, g = w, b = h).
    zuAttrSet* add(const char* name, int w, int h, std::vector<zuVec2f> uvs = {{0, 0}, {1, 1}}, int unit = 0)
    {
        zuSmartPointer<zuImage> img = zuAdopt(zuImage::_instantiate());
        img->setName(name);
        // The check is an EXPECT because gtest's ASSERT macros return without a value and so
        // cannot be used in a function that returns one.
        EXPECT_TRUE(img->allocateImageMemory(w, h, Qel::Gfx::ZU_GFX_TEXTURE_FORMAT_RGBA_8888_32));
        for (size_t i = 0; i < size_t(w) * size_t(h); ++i) {
            uint8_t* p = img->getPixels() + 4 * i;
            // textures has not grown yet, so the first image gets red 1 and the second red 2; a
            // pixel of the macro image then tells which source it came from. Width and height wrap
            // at 256, so a 512 wide image stores 0 in green.
            p[0] = uint8_t(textures.size() + 1);
            p[1] = uint8_t(w);
            p[2] = uint8_t(h);
            p[3] = 255;
        }
        zuSmartPointer<zuTextureAttr> tex = zuAdopt(zuTextureAttr::_instantiate());
        tex->setImage(img, 0);
        zuSmartPointer<zuTextureBindAttr> bind = zuAdopt(zuTextureBindAttr::_instantiate());
        bind->setTexture(tex);
        bind->setUnit(uint16_t(unit));
        zuSmartPointer<zuAttrSet> set = make<zuAttrSet>(name);
        set->appendAttr(bind);
        zuSmartPointer<zuGeometry> geo = make<zuGeometry>(name);
        zuSmartPointer<zuGeometryAttr> ga = zuAdopt(zuGeometryAttr::_instantiate());
        EXPECT_TRUE(ga->configureVertexArray(0x10001u, int(uvs.size())));
        // The vertex count is the size of uvs, so a test picks the number of vertices by the
        // coordinates it passes.
        for (size_t i = 0; i < uvs.size(); ++i) ga->getVertexArray()->setTextureCoord(0, int(i), uvs[i]);
        geo->addGeometryAttr(ga);
        // The set and the geometry carry the same name as the image, which is why a message can
        // speak of the geometry a.png and the texture a.png.
        set->appendChild(geo);
        root->appendChild(set);
        textures.push_back(tex);
        sets.push_back(set);
        geometries.push_back(geo);
        // The returned pointer is a plain one; root and sets hold the references that keep the set
        // alive for as long as the scene exists.
        return set;
    }
    // Reads the coordinate back from the vertex array, so after a run it gives the remapped value
    // rather than the one passed to add.
    zuVec2f uv(size_t geometry, int vertex) const
    {
        auto* ga = zuGeometryAttr::dynamicCast(geometries[geometry]->getAttr(0));
        return ga->getVertexArray()->getTextureCoord(0, vertex);
    }
    zuTextureAttr* boundTexture(size_t set) const
    {
        // The bind is the first attribute add appends, so it is read at index 0. Attributes added
        // to the set later must go behind it or this cast finds the wrong one.
        return zuTextureBindAttr::dynamicCast(sets[set]->getAttr(0))->getTexture();
    }
};

zuSmartPointer<zuGenerateMacroTexture> newMacroPass(const char* folder = nullptr)
{
    // The static pointer keeps the manager of the latest call alive after this function returns,
    // since the tests go on to use the pass's interface. The next call replaces it, so a test
    // should finish with one pass before it asks for another.
    static zuSmartPointer<zuDefaultManager> manager;
    manager = newManager();
    manager->getOptManager()->setVerbose();
    manager->getOptInterface()->setFilePath(folder);
    zuSmartPointer<zuOptBase> pass =
        manager->getOptInterface()->createOptBase(zuStringRef("zuGenerateMacroTexture"));
    EXPECT_TRUE(pass);
    auto* macro = zuGenerateMacroTexture::dynamicCast(pass.get());
    // A test that checks the saved file sets its own output name after this call. A failed cast
    // leaves macro null, and the caller then receives a null pass.
    if (macro) macro->setOutputTextureName("");
    return zuSmartPointer<zuGenerateMacroTexture>(macro);
}

std::string run(zuGenerateMacroTexture* pass, MacroScene& scene)
{
    // The pass receives a local pointer to the same root, so scene.root still names the original
    // node whatever apply does with its argument.
    zuSmartPointer<zuNode> root(scene.root.get());
    // The result is the text printed while apply runs, which lets the tests compare the messages
    // word for word and in order.
    return captured([&] { pass->apply(root); });
}

// ---- packing ----------------------------------------------------------------

struct PackCase {
    const char* name;
    // Width and height in the order the images are added; the expected positions and flags follow
    // the pass's sorted list instead. With 32 by 32 added before 64 by 64, entry 0 of expected
    // belongs to the 64 by 64 image.
    std::vector<std::pair<int, int>> sizes;
    unsigned int limit;                            // both limits after packing
    std::vector<std::pair<float, float>> expected; // positions in list order
    // A true entry means the image is laid on its side: 64 by 128 then takes 128 by 64 in the
    // macro image.
    std::vector<bool> transposed;
    unsigned int width, height;
};
// gtest finds this overload by argument type and prints the case name in its reports in place of
// the raw bytes of the struct.
void PrintTo(const PackCase& c, std::ostream* os) { *os << c.name; }

class MacroPacking : public testing::TestWithParam<PackCase> {};

TEST_P(MacroPacking, PositionsTranspositionAndExtent)
{
    const PackCase& c = GetParam();
    MacroScene scene;
    for (size_t i = 0; i < c.sizes.size(); ++i)
        scene.add(("t" + std::to_string(i) + ".png").c_str(), c.sizes[i].first, c.sizes[i].second);
    zuSmartPointer<zuGenerateMacroTexture> pass = newMacroPass();
    // This call gathers and sorts the images that findMacroTexture places, so it has to come
    // first.
    captured([&] { EXPECT_TRUE(pass->isMacroTexturePossible(scene.root, nullptr)); });
    // An assertion, because the loop below indexes positions and mask by list entry and would mean
    // nothing with an image missing.
    ASSERT_EQ(pass->getImageCount(), c.sizes.size());
    zuSmartPointer<Qel::Math::zuVec2fList> positions = zuAdopt(Qel::Math::zuVec2fList::_instantiate());
    zuSmartPointer<Qel::Sg::zuBitMask> mask = zuAdopt(Qel::Sg::zuBitMask::_instantiate());
    // Fills positions and mask, and also lowers the limits: they stand at 256 outside packing and
    // end at 128 for a 64 and a 32 wide image. Hence the limits are read after this call.
    ASSERT_TRUE(pass->findMacroTexture(positions, mask));
    EXPECT_EQ(pass->getMaxWidth(), c.limit);
    EXPECT_EQ(pass->getMaxHeight(), c.limit);
    for (size_t i = 0; i < c.expected.size(); ++i) {
        EXPECT_EQ((*positions)[int(i)].x, c.expected[i].first) << i;
        EXPECT_EQ((*positions)[int(i)].y, c.expected[i].second) << i;
        EXPECT_EQ(mask->isOn(unsigned(i)), c.transposed[i]) << i;
    }
    unsigned int w = 0, h = 0;
    // The extent can exceed the space the images cover: 64 and 32 side by side cover 96 columns,
    // and the expected width is 128.
    pass->getExtent(positions, mask, w, h);
    EXPECT_EQ(w, c.width);
    EXPECT_EQ(h, c.height);
    EXPECT_TRUE(pass->checkConfiguration(positions, mask));
}

// Four 64 by 64 images would fill 128 by 128 as well as 256 by 64, both 16384 pixels; the first
// case pins the single row. In the last case both images measure 128 by 64 once turned, so the
// name decides: t1.png, the tall one, comes first and is transposed. The case names become part of
// the test names, so gtest needs them unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Macro, MacroPacking,
    // Positions in list order: longer side first, then names descending.
    testing::Values(
        PackCase{"FourOf64",
                 {{64, 64}, {64, 64}, {64, 64}, {64, 64}},
                 256,
                 {{0, 0}, {64, 0}, {128, 0}, {192, 0}},
                 {false, false, false, false},
                 256,
                 64},
        PackCase{
            "SixtyFourAndThirtyTwo", {{32, 32}, {64, 64}}, 128, {{0, 0}, {64, 0}}, {false, false}, 128, 64},
        PackCase{"TallImageLiesAlongTheRow", {{64, 128}}, 128, {{0, 0}}, {true}, 128, 64},
        PackCase{
            "WideAndTallShareRows", {{128, 64}, {64, 128}}, 256, {{0, 0}, {128, 0}}, {true, false}, 256, 64}),
    [](const testing::TestParamInfo<PackCase>& i) { return std::string(i.param.name); });

// The parameterized cases run under Macro/MacroPacking, so this plain test forms a suite of its
// own despite the shared name.
TEST(MacroPacking, ListOrderAndFootprint)
{
    MacroScene scene;
    scene.add("b.png", 32, 32);
    scene.add("a.png", 32, 32);
    scene.add("c.png", 16, 64);
    scene.add("", 32, 32);
    zuSmartPointer<zuGenerateMacroTexture> pass = newMacroPass();
    captured([&] { pass->isMacroTexturePossible(scene.root, nullptr); });
    // Longer side first, then the shorter side, names descending, unnamed last.
    std::vector<std::string> names;
    for (unsigned i = 0; i < pass->getImageCount(); ++i) names.push_back(pass->getImage(i)->getName());
    EXPECT_EQ(names, (std::vector<std::string>{"c.png", "b.png", "a.png", ""}));
    EXPECT_EQ(zuGenerateMacroTexture::footprint(256, 64, 24), 64u * 256u);
    EXPECT_EQ(zuGenerateMacroTexture::footprint(16, 16, 32), 16u * 16u);
    // The footprint can be larger than the image itself: 8 by 8 is 64 pixels, yet it counts 128 at
    // 16, 256 at 8 and 512 at 4. A third argument of 12 gives 0.
    EXPECT_EQ(zuGenerateMacroTexture::footprint(8, 8, 16), 8u * 16u);
    EXPECT_EQ(zuGenerateMacroTexture::footprint(8, 8, 8), 16u * 16u);
    EXPECT_EQ(zuGenerateMacroTexture::footprint(8, 8, 4), 16u * 32u);
    EXPECT_EQ(zuGenerateMacroTexture::footprint(8, 8, 12), 0u);
}

// ---- a whole run -------------------------------------------------------------

TEST(MacroRun, TwoTexturesBecomeOneWithRemappedCoordinates)
{
    MacroScene scene;
    scene.add("small.png", 32, 32, {{0, 0}, {1, 1}, {0.5f, 0.25f}});
    scene.add("big.png", 64, 64, {{0, 0}, {1, 1}});
    zuSmartPointer<zuGenerateMacroTexture> pass = newMacroPass();
    // The 64 and 32 wide images need 96 columns, and the reported width is 128. The order of add
    // does not matter here, as the larger image is placed first.
    EXPECT_EQ(run(pass, scene), "The macro texture has been generated: size (128 64)\n"
                                "The texture has been successfully generated for the node root\n");
    zuTextureAttr* macro = scene.boundTexture(0);
    ASSERT_TRUE(macro);
    // Both sets must share one texture object, not two equal ones, so the pointers are compared.
    EXPECT_EQ(scene.boundTexture(1), macro);
    zuImage* img = macro->getImage(0);
    EXPECT_STREQ(img->getName(), "MacroTexture");
    EXPECT_EQ(img->getWidth(), 128);
    EXPECT_EQ(img->getHeight(), 64);
    // big.png at (0, 0), small.png at (64, 0); the rest stays clear.
    uint8_t p[4];
    // big.png was added second, so its red value is 2.
    ASSERT_TRUE(img->getPixel(10, 10, p));
    EXPECT_EQ(p[0], 2);
    // Column 70 and row 31 lie in the last row of small.png, which covers columns 64 to 95 and
    // rows 0 to 31.
    ASSERT_TRUE(img->getPixel(70, 31, p));
    EXPECT_EQ(p[0], 1);
    ASSERT_TRUE(img->getPixel(70, 40, p));
    EXPECT_EQ(p[3], 0);
    // small.png: ((64 + 32 u) / 128, (32 v) / 64).
    EXPECT_FLOAT_EQ(scene.uv(0, 1).x, 96.0f / 128.0f);
    EXPECT_FLOAT_EQ(scene.uv(0, 1).y, 0.5f);
    // Vertex 2 held (0.5, 0.25): 64 + 32 * 0.5 = 80 and 32 * 0.25 = 8.
    EXPECT_FLOAT_EQ(scene.uv(0, 2).x, 80.0f / 128.0f);
    EXPECT_FLOAT_EQ(scene.uv(0, 2).y, 8.0f / 64.0f);
    // big.png starts at the origin, so its corner (1, 1) lands on 64 / 128 and 64 / 64.
    EXPECT_FLOAT_EQ(scene.uv(1, 1).x, 0.5f);
    EXPECT_FLOAT_EQ(scene.uv(1, 1).y, 1.0f);
    // The limits are those of the script again for the next run.
    EXPECT_EQ(pass->getMaxWidth(), 256u);
}

TEST(MacroRun, TransposedImageSwapsTheCoordinates)
{
    MacroScene scene;
    scene.add("tall.png", 64, 128, {{0.25f, 0.75f}});
    zuSmartPointer<zuGenerateMacroTexture> pass = newMacroPass();
    run(pass, scene);
    zuImage* img = scene.boundTexture(0)->getImage(0);
    EXPECT_EQ(img->getWidth(), 128);
    EXPECT_EQ(img->getHeight(), 64);
    // (x + h v) / W, (y + w u) / H.
    EXPECT_FLOAT_EQ(scene.uv(0, 0).x, 96.0f / 128.0f);
    EXPECT_FLOAT_EQ(scene.uv(0, 0).y, 16.0f / 64.0f);
}

struct RepeatCase {
    const char* name;
    // The u of the single vertex of a.png; its v stays at 0.5, so u alone decides whether the
    // coordinate leaves the image.
    float u;
    bool repeatMode;
    const char* output;
};
void PrintTo(const RepeatCase& c, std::ostream* os) { *os << c.name; }

class MacroRepeats : public testing::TestWithParam<RepeatCase> {};

TEST_P(MacroRepeats, CoordinatesOutsideTheImage)
{
    MacroScene scene;
    scene.add("a.png", 32, 32, {{GetParam().u, 0.5f}});
    scene.add("b.png", 32, 32);
    zuSmartPointer<zuGenerateMacroTexture> pass = newMacroPass();
    pass->setUseRepeatMode(GetParam().repeatMode);
    EXPECT_EQ(run(pass, scene), GetParam().output);
}

// The upper bound is inclusive: 1.0 is accepted and 1.0001 is already a repeat. An excluded
// geometry does not stop the run; b.png is still packed, and the size drops from 64 by 32 to 32 by
// 32. In repeat mode 2.0 stays in without a message.
INSTANTIATE_TEST_SUITE_P(
    Macro, MacroRepeats,
    testing::Values(RepeatCase{"ExactlyOne", 1.0f, false,
                               "The macro texture has been generated: size (64 32)\n"
                               "The texture has been successfully generated for the node root\n"},
                    RepeatCase{"JustAboveOne", 1.0001f, false,
                               "the geometry a.png uses a repeated uv for the texture a.png\n"
                               "(the geometry won't be included in the macro texture)\n"
                               "The macro texture has been generated: size (32 32)\n"
                               "The texture has been successfully generated for the node root\n"},
                    RepeatCase{"BelowZero", -0.5f, false,
                               "the geometry a.png uses a repeated uv for the texture a.png\n"
                               "(the geometry won't be included in the macro texture)\n"
                               "The macro texture has been generated: size (32 32)\n"
                               "The texture has been successfully generated for the node root\n"},
                    RepeatCase{"RepeatModeKeepsIt", 2.0f, true,
                               "The macro texture has been generated: size (64 32)\n"
                               "The texture has been successfully generated for the node root\n"}),
    [](const testing::TestParamInfo<RepeatCase>& i) { return std::string(i.param.name); });

TEST(MacroRun, RepeatedTextureGetsAddressModeAndRegion)
{
    MacroScene scene;
    scene.add("a.png", 64, 64);
    scene.add("b.png", 32, 32, {{3.0f, 0.0f}});
    zuSmartPointer<zuGenerateMacroTexture> pass = newMacroPass();
    pass->setUseRepeatMode(true);
    run(pass, scene);
    // The bind plus two attributes added by the run, the address mode at index 1 and the region at
    // index 2. a.png stays within 0 to 1 and keeps its bind alone.
    ASSERT_EQ(scene.sets[1]->getAttrCount(), 3);
    EXPECT_EQ(scene.sets[0]->getAttrCount(), 1);
    auto* mode = Qel::Attrs::zuTextureAddressModeAttr::dynamicCast(scene.sets[1]->getAttr(1));
    ASSERT_TRUE(mode);
    // The two directions are expected to differ: u reaches 3.0 while v is 0.
    EXPECT_EQ(mode->getModeS(), 1);
    EXPECT_EQ(mode->getModeT(), 3);
    auto* region = Qel::Attrs::zuMacroTextureRegionAttr::dynamicCast(scene.sets[1]->getAttr(2));
    ASSERT_TRUE(region);
    // The region holds two corners in pixels of the macro image, not a corner and a size: b.png
    // sits at (64, 0) and is 32 by 32, so it ends at (96, 32).
    EXPECT_EQ(region->getRegion(), Qel::Math::zuVec4f(64, 0, 96, 32));
}

TEST(MacroRun, RefusalsAndExclusionsLeaveTheGraph)
{
    {
        // Too large, and without pixels: excluded, so nothing is gathered.
        MacroScene scene;
        // A width of 512 exceeds the limit of 256, although the height of 16 would fit.
        scene.add("wide.png", 512, 16);
        scene.add("none.png", 0, 0);
        zuSmartPointer<zuGenerateMacroTexture> pass = newMacroPass();
        EXPECT_EQ(run(pass, scene),
                  "The image wide.png is too large to fit in the macro texture\n"
                  "The image none.png has no pixels and is left out of the macro texture\n");
        // With no image left the run ends without building anything, and the set still binds its
        // own texture.
        EXPECT_STREQ(scene.boundTexture(0)->getImage(0)->getName(), "wide.png");
    }
    {
        // A node under two parents refuses unless instancing is ignored.
        MacroScene scene;
        zuAttrSet* shared = scene.add("a.png", 32, 32);
        scene.add("b.png", 32, 32);
        zuSmartPointer<zuGroup> other = make<zuGroup>("other");
        scene.root->appendChild(other);
        other->appendChild(shared);
        zuSmartPointer<zuGenerateMacroTexture> pass = newMacroPass();
        EXPECT_EQ(run(pass, scene), "The node root does not allow macro texture\n");
        pass->setIgnoreInstantiation(true);
        // rfind with position 0 tests the start of the text alone, so the lines after it are not
        // compared. A size of 64 by 32 has room for two 32 by 32 images, so the set reached
        // through two parents is packed once.
        EXPECT_EQ(run(pass, scene).rfind("The macro texture has been generated: size (64 32)", 0), 0u);
    }
    {
        // Unit 1 binds are reported and ignored; coordinate sources other than the vertices refuse.
        MacroScene scene;
        scene.add("a.png", 32, 32, {{0, 0}}, 1);
        zuSmartPointer<Qel::Attrs::zuTextureCoordSourceAttr> source =
            zuAdopt(Qel::Attrs::zuTextureCoordSourceAttr::_instantiate());
        // The message prints the vertex source as 0, so 2 stands for a source that is not the
        // vertices.
        source->setSource(2);
        scene.sets[0]->appendAttr(source);
        zuSmartPointer<zuGenerateMacroTexture> pass = newMacroPass();
        EXPECT_EQ(run(pass, scene),
                  "all the textures must be used in the unit ID 0\n"
                  "the texture a.png is in unit 1\n"
                  "don't support zuTextureCoordSourceAttr which uses a texture coordinate source "
                  "different than ZU_GFX_TEXTURE_COORD_SOURCE_VERTEX ( 0 != 2)\n"
                  "The node root does not allow macro texture\n");
    }
    {
        // A segment: nothing at all.
        MacroScene scene;
        scene.add("a.png", 32, 32);
        scene.root->appendChild(make<Qel::Sg::zuSegment>("seg"));
        zuSmartPointer<zuGenerateMacroTexture> pass = newMacroPass();
        // One image on its own is enough for a macro texture, as ListsStartAfreshEachRun shows, so
        // the segment is what stops this run. Unlike the other refusals it prints no message.
        EXPECT_EQ(run(pass, scene), "");
        EXPECT_STREQ(scene.boundTexture(0)->getImage(0)->getName(), "a.png");
    }
}

TEST(MacroRun, ListsStartAfreshEachRun)
{
    MacroScene first, second;
    first.add("a.png", 32, 32);
    second.add("b.png", 16, 16);
    zuSmartPointer<zuGenerateMacroTexture> pass = newMacroPass();
    run(pass, first);
    run(pass, second);
    // An image left over from the first run would make the count 2, and a.png at 32 wide would
    // also make the macro image wider than the 16 expected below.
    ASSERT_EQ(pass->getImageCount(), 1u);
    EXPECT_STREQ(pass->getImage(0)->getName(), "b.png");
    EXPECT_EQ(second.boundTexture(0)->getImage(0)->getWidth(), 16);
}

// ---- pages registry and the saved image ----------------------------------------

TEST(MacroPages, SectionSaysWhichImagesArePaged)
{
    TempFolder dir;
    {
        // The inner block closes the stream, so the text is on disk before configure opens the
        // file.
        std::ofstream ini(dir.file("pages.ini"));
        ini << "[pages]\na.png = true\nb.png = false\n[other]\n";
    }
    MacroScene scene;
    // The section lists a.png without a folder while the image is named textures/a.png, so the
    // match is made on the file name alone. c.png is not listed at all and is treated like an
    // entry set to false.
    scene.add("textures/a.png", 32, 32);
    scene.add("textures/b.png", 32, 32);
    scene.add("c.png", 32, 32);
    zuSmartPointer<zuGenerateMacroTexture> pass = newMacroPass();
    pass->setFileName(dir.file("pages.ini").c_str());
    pass->setSectionName("pages");
    // configure reads the file, so the file name and the section name must be set before it, and
    // it must run before the pass.
    EXPECT_TRUE(pass->configure(0));
    EXPECT_EQ(run(pass, scene), "We will try to page a.png\n"
                                "We will not try to page b.png\n"
                                "We will not try to page c.png\n"
                                "The macro texture has been generated: size (32 32)\n"
                                "The texture has been successfully generated for the node root\n");
    // The paged image is the one that goes into the macro texture. Had b.png and c.png been
    // gathered instead, the count would be 2 and the size larger than 32 by 32.
    EXPECT_EQ(pass->getImageCount(), 1u);

    pass->setSectionName("missing");
    // Starts as true so that the false checked below can only come from configure.
    bool ok = true;
    EXPECT_EQ(captured([&] { ok = pass->configure(0); }), "could not find section missing\nBailing out\n");
    EXPECT_FALSE(ok);
    // The section is still the missing one, but the message is about loading: the file is opened
    // before the section is looked up.
    pass->setFileName(dir.file("absent.ini").c_str());
    EXPECT_EQ(captured([&] { ok = pass->configure(0); }),
              "could not load " + dir.file("absent.ini") + "\nBailing out\n");
    EXPECT_FALSE(ok);
    pass->setSectionName("");
    EXPECT_TRUE(pass->configure(0));
}

TEST(MacroPages, SavedPngIsReadByIdentifyAtTheMacroSize)
{
    TempFolder dir;
    MacroScene scene;
    // Same sizes as the FourOf64 packing case, hence the 256 by 64 expected from identify.
    for (int i = 0; i < 4; ++i) scene.add(("t" + std::to_string(i) + ".png").c_str(), 64, 64);
    zuSmartPointer<zuGenerateMacroTexture> pass = newMacroPass(dir.path().c_str());
    pass->setOutputTextureName("generatedTexture.png");
    run(pass, scene);
    const std::string path = dir.file("generatedTexture.png");
    // Needs the identify program on the path. Its error output is merged into the pipe, so a
    // failure shows its reason in the text comparison, and the quotes keep the path one argument
    // for the shell.
    FILE* p = popen(("identify -format '%w %h' '" + path + "' 2>&1").c_str(), "r");
    ASSERT_TRUE(p);
    char buf[128] = {};
    const size_t n = fread(buf, 1, sizeof buf - 1, p);
    // The output is read to its end before pclose waits for the program. pclose returns a wait
    // status, from which the exit code has to be extracted; a shell that cannot find identify
    // exits with 127.
    EXPECT_EQ(WEXITSTATUS(pclose(p)), 0);
    EXPECT_EQ(std::string(buf, n), "256 64");
}

TEST(MacroPages, ThePngGoesBesideTheFileTheSceneIsWrittenTo)
{
    TempFolder dir;
    std::filesystem::create_directories(dir.file("in"));
    std::filesystem::create_directories(dir.file("out"));
    MacroScene scene;
    for (int i = 0; i < 4; ++i) scene.add(("t" + std::to_string(i) + ".png").c_str(), 64, 64);
    // Here the path given is that of a file in the input folder, whereas the previous test passes
    // a folder and sets no output path.
    zuSmartPointer<zuGenerateMacroTexture> pass = newMacroPass(dir.file("in/scene.zub").c_str());
    pass->getInterface()->setOutputPath(dir.file("out/scene.zub").c_str());
    pass->setOutputTextureName("generatedTexture.png");
    run(pass, scene);
    EXPECT_TRUE(std::filesystem::is_regular_file(dir.file("out/generatedTexture.png")));
    EXPECT_FALSE(std::filesystem::exists(dir.file("in/generatedTexture.png")));
    // Catches the input file's path being used as if it were a folder.
    EXPECT_FALSE(std::filesystem::exists(dir.file("in/scene.zub/generatedTexture.png")));
}

// The image goes only into the output's folder: a name that leaves it is
// refused before the pass runs, a save that fails is a warning, and both
// count against the run.
TEST(MacroPages, TheOutputNameStaysInTheOutputsFolder)
{
    TempFolder dir;
    // tex exists beforehand and nodir does not, which separates the two sub-folder cases. The in
    // folder is never created, since the input path serves as text here.
    std::filesystem::create_directories(dir.file("out/tex"));
    struct Case {
        const char* name;
        std::string outputName;
        // The expected result of configure. A missing sub-folder still passes it, because the name
        // stays inside the output's folder; the trouble shows up when the image is saved.
        bool configured;
        // Text that must occur in the output, possibly just a part of it. It also tells whether a
        // warning is expected: the count has to grow exactly when this is not empty.
        std::string says;
        std::string written; // "" when nothing is written
    } cases[] = {
        {"sub-folder", "tex/gen.png", true, "", "out/tex/gen.png"},
        {"missing sub-folder", "nodir/gen.png", true,
         "warning: The macro texture could not be saved as " + dir.file("out/nodir/gen.png") + "\n", ""},
        {"parent folder", "../escape.png", false,
         "warning: outputTextureName leaves the folder of the optimized file; zuGenerateMacroTexture is not "
         "configured\n",
         ""},
        {"absolute elsewhere", dir.file("escape.png"), false, "leaves the folder of the optimized file", ""},
        {"absolute inside", dir.file("out/inside.png"), true, "", "out/inside.png"},
    };
    // The temporary folder is shared by the cases while scene and pass are new for each, as a run
    // rebinds the scene's textures.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MacroScene scene;
        for (int i = 0; i < 2; ++i) scene.add(("t" + std::to_string(i) + ".png").c_str(), 32, 32);
        zuSmartPointer<zuGenerateMacroTexture> pass = newMacroPass(dir.file("in/scene.zub").c_str());
        pass->getInterface()->setOutputPath(dir.file("out/scene.zub").c_str());
        pass->setOutputTextureName(c.outputName.c_str());
        Qel::Opt::zuLogInterface* log = pass->getInterface()->getLogInterface();
        // Taken before configure, because the warning may come from there or from the save during
        // the run.
        const int warningsBefore = log->getWarningCount();
        bool configured = false;
        std::string out = captured([&] { configured = pass->configure(0); });
        EXPECT_EQ(configured, c.configured) << out;
        // A refused name ends the case here; otherwise the run's text is appended, so the checks
        // below see the messages of both steps.
        if (configured) out += run(pass, scene);
        // An empty says matches any output, so for those cases the warning count on the next line
        // is the real check.
        EXPECT_NE(out.find(c.says), std::string::npos) << out;
        EXPECT_EQ(log->getWarningCount() > warningsBefore, !c.says.empty()) << out;
        // Must come before the files are removed below, or a written image could no longer be told
        // from one that was not saved.
        if (!c.written.empty()) {
            EXPECT_TRUE(std::filesystem::is_regular_file(dir.file(c.written))) << out;
        }
        // The image is the run's: a run that ends without its output takes it away.
        pass->getInterface()->removeFilesMadeForOutput();
        if (!c.written.empty()) {
            EXPECT_FALSE(std::filesystem::exists(dir.file(c.written))) << out;
        }
        // Both ../escape.png, taken from the out folder, and the absolute name lead to this one
        // path, so a single check covers the two refused cases.
        EXPECT_FALSE(std::filesystem::exists(dir.file("escape.png")));
        // A failed save must not create the missing folder either.
        EXPECT_FALSE(std::filesystem::exists(dir.file("out/nodir")));
    }
}

} // namespace
} // namespace optest
