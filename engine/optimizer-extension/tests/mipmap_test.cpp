// The mip-map pass: chain sizes and names, the level count rule, the
// include and exclude lists, the mip-map tag and the filters of untagged
// textures, palettized images, unknown filter names; and the display-list
// pass's flags.
#include "ext_fixture.h"

#include <zucore/zuTextureAttrs.h>

#include <fstream>

namespace exttest {
namespace {

using Qel::Attrs::zuTextureAttr;

// Builds a texture attribute whose level 0 is the image, with the given mip-map tag. Both filters
// start at 1, so a test sees whether the pass replaced them or left them alone.
zuSmartPointer<zuTextureAttr> texture(zuSmartPointer<zuImage> image, int tag)
{
    zuSmartPointer<zuTextureAttr> t = make<zuTextureAttr>();
    t->setImage(image, 0);
    t->setMipmapTag(tag);
    t->setMinFilter(1);
    t->setMagFilter(1);
    return t;
}

// Runs the pass configured by `keys` on a geometry holding the texture; answers the output.
std::string runMipmap(const std::string& keys, zuTextureAttr* t, bool* configured = nullptr)
{
    // Declared outside the lambda, so both outlive the pass, which is local to it.
    zuSmartPointer<Qel::Opt::zuDefaultManager> manager;
    std::unique_ptr<zuRegistry> registry;
    return captured([&] {
        // The keys are appended to the section text as they are, so each of them has to bring its
        // own line end.
        zuSmartPointer<zuUseMipmap> pass = configuredPass<zuUseMipmap>(
            "[OPTIMIZATION1]\nname = zuUseMipmap\n" + keys, manager, registry, configured);
        // A failed assertion here leaves only the lambda. The caller still gets the captured
        // output and goes on with its own checks.
        ASSERT_TRUE(pass);
        // Only a caller that passes `configured` can expect a refusal. For that caller the texture
        // is left as it was, because the pass is not applied.
        if (configured && !*configured) return;
        zuSmartPointer<zuNode> geometry = make<zuGeometry>("g");
        // The pass works on the attribute in place, so callers inspect their own texture after the
        // run instead of getting one back.
        zuGeometry::dynamicCast(geometry.get())->addGeometryAttr(t);
        EXPECT_TRUE(pass->apply(geometry));
    });
}

// Lists the levels from 0 up as width x height with one space between them: a full chain of a 4x2
// image reads "4x2 2x1 1x1". A texture without images gives an empty string.
std::string sizes(const zuTextureAttr* t)
{
    std::string s;
    for (int i = 0; i < t->getImageCount(); ++i)
        s += (i ? " " : "") + std::to_string(t->getImage(i)->getWidth()) + "x" +
             std::to_string(t->getImage(i)->getHeight());
    return s;
}

TEST(Mipmap, ChainOf256x64HasNineHalvedLevelsNamedAfterTheImage)
{
    // An RGB image: every level goes back to format 5.
    zuSmartPointer<zuImage> image = uniformImage(256, 64, "textures/wood.png", 0xFF336699u);
    ASSERT_TRUE(image->convert(Qel::Gfx::ZU_GFX_TEXTURE_FORMAT_RGB_888_24));
    zuSmartPointer<zuTextureAttr> t = texture(image, 1);
    const std::string out = runMipmap("", t);
    ASSERT_EQ(t->getImageCount(), 9) << out;
    // Each side is halved on its own and stops at 1. The height gets there at level 6 (4x1), and
    // the width goes on alone to level 8, which makes nine levels with the original.
    EXPECT_EQ(sizes(t), "256x64 128x32 64x16 32x8 16x4 8x2 4x1 2x1 1x1");
    EXPECT_STREQ(t->getImage(0)->getName(), "textures/wood.png");
    // Level 0 keeps the image's own name; the numbered names start at 1.
    for (int level = 1; level < 9; ++level) {
        SCOPED_TRACE(level);
        const zuImage* l = t->getImage(level);
        EXPECT_EQ(l->getName(), "textures/wood-" + std::to_string(level) + ".png");
        EXPECT_EQ(l->getFormat(), Qel::Gfx::ZU_GFX_TEXTURE_FORMAT_RGB_888_24);
        // A uniform image stays uniform through the Gaussian filter.
        uint8_t rgba[4];
        // The last pixel lies in the corner, where the filter has the fewest neighbours inside the
        // image, so wrong edge handling would show up here first. In the 1x1 level it is the only
        // pixel.
        ASSERT_TRUE(l->getPixel(l->getWidth() - 1, l->getHeight() - 1, rgba));
        // The source word 0xFF336699 is read from its lowest byte up: 0x99, then 0x66, then 0x33.
        EXPECT_EQ(rgba[0], 0x99);
        EXPECT_EQ(rgba[1], 0x66);
        EXPECT_EQ(rgba[2], 0x33);
    }
    // The tag is used up by the pass. A second run with the default keys would therefore treat the
    // texture as untagged and skip it.
    EXPECT_EQ(t->getMipmapTag(), 0);
    EXPECT_NE(out.find("Setting Filter Type to 6\n"), std::string::npos) << out;
    EXPECT_NE(out.find("zuUseMipmap: generating mipmap level 8.\n"), std::string::npos) << out;
}

TEST(Mipmap, LevelCountsAndNames)
{
    struct Count {
        int width, height, levels;
    };
    // The larger side decides: it is halved, rounding down, until it is 1. For 300x200 that is
    // 300, 150, 75, 37, 18, 9, 4, 2, 1, so nine levels. An empty image still counts as one level.
    const Count counts[] = {{256, 64, 9},  {256, 256, 9}, {1, 1, 1}, {2, 1, 2},
                            {300, 200, 9}, {1, 1024, 11}, {0, 0, 1}};
    for (const Count& c : counts)
        EXPECT_EQ(zuUseMipmap::levelCount(c.width, c.height), c.levels) << c.width << "x" << c.height;
    struct Name {
        const char* name;
        int level;
        const char* expected;
    };
    // The number goes before the last dot of the file name, so "a.b.tga" becomes "a.b-1.tga". A
    // dot in a folder name does not start an extension: "dir.v2/file" gets its number at the end.
    const Name names[] = {{"wood.png", 1, "wood-1.png"},
                          {"wood.png", 12, "wood-12.png"},
                          {"tex/wood.png", 2, "tex/wood-2.png"},
                          {"dir.v2/file", 1, "dir.v2/file-1"},
                          {"image", 3, "image-3"},
                          {"a.b.tga", 1, "a.b-1.tga"}};
    for (const Name& n : names) EXPECT_EQ(zuUseMipmap::levelName(n.name, n.level), n.expected) << n.name;
}

// No level can be added to a 1x1 image, but the pass still converts it. The end state looks the
// same as if nothing had been done, so only the log shows that both conversions ran.
TEST(Mipmap, OneByOneImageKeepsOneLevelAndItsFormat)
{
    zuSmartPointer<zuImage> image = uniformImage(1, 1, "dot.png");
    ASSERT_TRUE(image->convert(Qel::Gfx::ZU_GFX_TEXTURE_FORMAT_RGB_888_24));
    zuSmartPointer<zuTextureAttr> t = texture(image, 1);
    const std::string out = runMipmap("", t);
    EXPECT_EQ(sizes(t), "1x1");
    EXPECT_EQ(t->getImage(0)->getFormat(), Qel::Gfx::ZU_GFX_TEXTURE_FORMAT_RGB_888_24);
    // Converted to 32-bit RGBA and back.
    EXPECT_NE(out.find("to format 7"), std::string::npos) << out;
    EXPECT_NE(out.find("to format 5"), std::string::npos) << out;
}

TEST(Mipmap, IncludeAndExcludeListsChooseImagesByFileName)
{
    TempFolder dir;
    // The stream is a temporary, closed at the end of this statement, so the list is complete on
    // disk before the pass reads it. The entry's folder differs from that of the tested image,
    // which shows that only file names are compared. The other two lines hold a remark and
    // nothing.
    std::ofstream(dir.file("list.txt")) << "# images\nsomewhere/wood.png\n\n";
    const std::string listKey = "imageListFilename = " + dir.file("list.txt") + "\n";
    // `treated` tells whether a chain is expected. `says` is text the output must contain; an
    // empty string is found in any output, so it checks nothing.
    struct Case {
        const char* name;
        const char* image; // null: unnamed
        std::string keys;
        bool treated;
        const char* says;
    };
    // Without isExclude the list names the images to leave out. The value "include", in either
    // case, turns it into the list of images to treat, so an empty list then rejects every named
    // image. In exclude mode an empty or unreadable list rejects none.
    const Case cases[] = {
        {"excluded by its file name", "textures/wood.png", listKey, false,
         "zuUseMipmap: (textures/wood.png) excluded from mipmap generation\n"},
        {"exclude mode passes others", "stone.png", listKey, true, ""},
        {"Include lower-cased", "textures/wood.png", listKey + "isExclude = Include\n", true, ""},
        {"not included", "stone.png", listKey + "isExclude = include\n", false,
         "zuUseMipmap: (stone.png) not included in mipmap generation\n"},
        {"include with an empty list", "stone.png", "isExclude = include\n", false, "not included"},
        {"unnamed images are not tested", nullptr, "isExclude = include\n", true,
         "generating mipmap level 1"},
        {"unreadable list file leaves it empty", "wood.png",
         "imageListFilename = " + dir.file("none.txt") + "\n", true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        zuSmartPointer<zuTextureAttr> t = texture(uniformImage(4, 4, c.image), 1);
        const std::string out = runMipmap(c.keys, t);
        // A treated 4x4 image has the levels 4x4, 2x2 and 1x1; a rejected one keeps its single
        // level.
        EXPECT_EQ(t->getImageCount(), c.treated ? 3 : 1) << out;
        EXPECT_NE(out.find(c.says), std::string::npos) << out;
        // An unnamed image has no name to number, so its levels are built on the word "image".
        if (!c.image && c.treated) {
            EXPECT_STREQ(t->getImage(1)->getName(), "image-1");
        }
    }
}

TEST(Mipmap, TagAndFiltersOfUntaggedTextures)
{
    // `tag` is what the texture starts with; the remaining numbers are expected after the pass.
    // The filters start at 1 and 1, so those values mean unchanged.
    struct Case {
        const char* name;
        const char* keys;
        int tag;
        int levels, minFilter, magFilter;
    };
    // Only a tag of exactly 1 counts. With mipmapTaggedOnly off, untagged textures get a chain
    // too, and only they receive the configured or default filters; a tagged texture keeps its own
    // even when minFilter is given.
    const Case cases[] = {
        {"untagged left alone", "", 0, 1, 1, 1},
        {"untagged gets the default filters", "mipmapTaggedOnly = false\n", 0, 3, 3, 1},
        {"untagged gets the named filters",
         "mipmapTaggedOnly = false\nminFilter = LinearMipmapLinear\nmagFilter = Nearest\n", 0, 3, 5, 0},
        {"tagged keeps its filters", "mipmapTaggedOnly = false\nminFilter = LinearMipmapLinear\n", 1, 3, 1,
         1},
        {"tagged only, tagged", "", 1, 3, 1, 1},
        {"a tag of 2 is not the tag", "", 2, 1, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        zuSmartPointer<zuTextureAttr> t = texture(uniformImage(4, 2, "a.png"), c.tag);
        const std::string out = runMipmap(c.keys, t);
        EXPECT_EQ(t->getImageCount(), c.levels) << out;
        EXPECT_EQ(t->getMinFilter(), c.minFilter);
        EXPECT_EQ(t->getMagFilter(), c.magFilter);
        // The tag is cleared only when a chain was made. A skipped texture keeps its tag, such as
        // the 2 of the last case.
        EXPECT_EQ(t->getMipmapTag(), c.levels > 1 ? 0 : c.tag);
    }
}

TEST(Mipmap, PalettizedImageIsReportedAndKeepsItsState)
{
    zuSmartPointer<zuImage> image = uniformImage(8, 8, "pal.png");
    // Reallocates the image in the palettized format; the name given above is still the one
    // reported.
    ASSERT_TRUE(image->allocateImageMemory(8, 8, Qel::Gfx::ZU_GFX_TEXTURE_FORMAT_X_8));
    zuSmartPointer<zuTextureAttr> t = texture(image, 1);
    // Neither the 1 set by texture() nor the default 3 of the pass, so a reset to either would be
    // noticed.
    t->setMinFilter(4);
    const std::string out = runMipmap("mipmapTaggedOnly = false\n", t);
    EXPECT_NE(out.find("zuUseMipmap: (pal.png) skipping palettized image\n"), std::string::npos) << out;
    EXPECT_EQ(t->getImageCount(), 1);
    // The tag stays too: skipping the image does not count as treating the texture.
    EXPECT_EQ(t->getMipmapTag(), 1);
    EXPECT_EQ(t->getMinFilter(), 4);
    EXPECT_EQ(t->getImage(0)->getFormat(), Qel::Gfx::ZU_GFX_TEXTURE_FORMAT_X_8);
}

TEST(Mipmap, UnknownFilterNameRefusesThePass)
{
    // Filter names have to match exactly: lower-case "linear" is refused, whereas isExclude is
    // read without regard to case.
    const char* const keys[] = {"minFilter = Bilinear\n", "magFilter = linear\n"};
    for (const char* k : keys) {
        SCOPED_TRACE(k);
        // Starts as true, so the check below passes only if the configuration step itself reported
        // the refusal.
        bool configured = true;
        zuSmartPointer<zuTextureAttr> t = texture(uniformImage(4, 4, "a.png"), 1);
        const std::string out = runMipmap(k, t, &configured);
        EXPECT_FALSE(configured);
        EXPECT_NE(out.find("not recognized\n"), std::string::npos) << out;
    }
}

TEST(DisplayList, FlagsOfGeometryNodes)
{
    struct Case {
        const char* name;
        const char* keys;
        bool renderList, deleteOriginal;
    };
    // Disabling does not make the pass idle: it still visits the geometry and clears both flags.
    const Case cases[] = {
        {"defaults", "", true, false},
        {"delete original", "deleteOriginal = true\n", true, true},
        {"disabled", "enable = false\n", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The pass is applied after the capture has ended, so the manager and the registry live in
        // the loop body. Being declared before the pass, they are also destroyed after it.
        zuSmartPointer<Qel::Opt::zuDefaultManager> manager;
        std::unique_ptr<zuRegistry> registry;
        zuSmartPointer<zuUseDisplayList> pass;
        captured([&] {
            pass = configuredPass<zuUseDisplayList>(
                std::string("[OPTIMIZATION1]\nname = zuUseDisplayList\n") + c.keys, manager, registry);
        });
        ASSERT_TRUE(pass);
        zuSmartPointer<zuGroup> root = make<zuGroup>("root");
        zuSmartPointer<zuGeometry> geometry = make<zuGeometry>("g");
        // A node of a class derived from the geometry class, to show that the pass does not look
        // for the exact type only.
        zuSmartPointer<zuNode> derived = make<Qel::Sg::zuMorphInstance>("m");
        zuSmartPointer<zuNode> plain = make<zuNode>("n");
        // Flags set before the pass that it must turn off.
        geometry->setFlags(zuNode::USE_RENDER_LIST | zuNode::USE_RENDER_LIST_DELETE_ORIGINAL, true);
        root->appendChild(geometry);
        root->appendChild(derived);
        root->appendChild(plain);
        zuSmartPointer<zuNode> r(root.get());
        EXPECT_TRUE(pass->apply(r));
        // The geometry enters with both flags set and the morph instance without setting them
        // here. Equal results show that the pass writes each flag both ways instead of only adding
        // to what is there.
        for (zuNode* n : {static_cast<zuNode*>(geometry.get()), derived.get()}) {
            SCOPED_TRACE(n->getName());
            EXPECT_EQ((n->getFlags() & zuNode::USE_RENDER_LIST) != 0, c.renderList);
            EXPECT_EQ((n->getFlags() & zuNode::USE_RENDER_LIST_DELETE_ORIGINAL) != 0, c.deleteOriginal);
        }
        // Nodes that are not geometry, the plain one and the group, do not get the flags.
        EXPECT_EQ(plain->getFlags() & (zuNode::USE_RENDER_LIST | zuNode::USE_RENDER_LIST_DELETE_ORIGINAL), 0);
        EXPECT_EQ(root->getFlags() & zuNode::USE_RENDER_LIST, 0);
    }
}

} // namespace
} // namespace exttest
