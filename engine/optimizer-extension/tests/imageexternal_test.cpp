// The image externalization pass: PNG names (folders and extensions
// dropped, DefaultImageName, numbered names claimed exclusively), the
// entries recorded with and without _forcePngUsage and _forceInternalImage,
// entries reused by a second run, a missing folder, a failed save; the
// written ZUB file refers to the PNG files (which ImageMagick reads) and
// reads back with equal pixels; a level file with an external PNG loads
// through the level-of-detail pass; many images encoded on worker threads
// keep the names, files, entries and messages of one image after the other.
#include "ext_fixture.h"

#include <zuoptext/zuPngEncodingsAhead.h>

#include <zucore/zuDirectory.h>
#include <zucore/zuPngEncoding.h>
#include <zucore/zuReport.h>
#include <zucore/zuTextureAttrs.h>
#include <zusg/zuSelectors.h>

#include <zuopt/zuOptInterface.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>

namespace exttest {
namespace {

namespace fs = std::filesystem;
using Qel::Attrs::zuTextureAttr;
using Qel::Core::zuZUBFile;
using Qel::Gfx::zuExternalImageEntry;

int quiet(int, const char*) { return 0; }

// Silences the engine's reports for a scope: construction installs quiet and remembers the handler
// it replaced, destruction puts that one back. Nested scopes end in reverse order, so the
// outermost restores the first handler.
struct QuietReports {
    Qel::Core::zuReportHandler previous = Qel::Core::zuSetReportHandler(&quiet);
    ~QuietReports() { Qel::Core::zuSetReportHandler(previous); }
};

// A geometry holding one texture per image.
zuSmartPointer<zuGeometry> geometryWith(const std::vector<zuImage*>& images, const char* name = "g")
{
    zuSmartPointer<zuGeometry> g = make<zuGeometry>(name);
    // Image i becomes attribute i, in texture slot 0. An image listed twice gets two attributes
    // that share one object.
    for (zuImage* image : images) {
        zuSmartPointer<zuTextureAttr> t = make<zuTextureAttr>();
        t->setImage(image, 0);
        g->addGeometryAttr(t);
    }
    return g;
}

// Renames the image itself, not a copy, and returns it so that calls can be nested in an argument
// list.
zuSmartPointer<zuImage> named(zuSmartPointer<zuImage> image, const char* name)
{
    image->setName(name);
    return image;
}

bool samePixels(const zuImage* a, const zuImage* b)
{
    // Null on either side counts as different, so a failed lookup fails the test rather than
    // crashing it. Sizes are compared before memcmp reads the pixels; component order is not
    // looked at, so callers bring both images into one order first.
    return a && b && a->getWidth() == b->getWidth() && a->getHeight() == b->getHeight() &&
           a->getByteSize() == b->getByteSize() &&
           std::memcmp(a->getPixels(), b->getPixels(), a->getByteSize()) == 0;
}

// Asks ImageMagick for format, width and height, for example "PNG 16 8". Error text is merged into
// the result, so a missing file or a missing program shows up in the failed comparison. The path
// goes in single quotes and must not contain one.
std::string identify(const std::string& path)
{
    FILE* p = popen(("identify -format '%m %w %h' '" + path + "' 2>&1").c_str(), "r");
    if (!p) return "";
    char buffer[256] = {};
    std::string out;
    while (std::fgets(buffer, sizeof buffer, p)) out += buffer;
    pclose(p);
    return out;
}

std::string fileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A configured pass with the objects it depends on. The manager must stay alive because its
// interface holds the file whose external entries the tests inspect after a run.
struct PassRun {
    zuSmartPointer<Qel::Opt::zuDefaultManager> manager;
    std::unique_ptr<zuRegistry> registry;
    zuSmartPointer<zuImageExternal> pass;
    bool configured = false;
    std::string output;
    Qel::Opt::zuOptInterface* optInterface() const { return manager->getOptInterface(); }
    std::string run(zuSmartPointer<zuNode> root)
    {
        // Reports are silenced for the length of the run; the pass's own messages still arrive in
        // the returned text.
        QuietReports q;
        return captured([&] { EXPECT_TRUE(pass->apply(root)); });
    }
    int imageEntryCount() const
    {
        Qel::Core::zuObjectList* list = optInterface()->getFile()->getExternalEntryList();
        int n = 0;
        for (int i = 0; i < list->getCount(); ++i)
            n += zuExternalImageEntry::dynamicCast(list->get(i)) != nullptr;
        return n;
    }
};

// The pass configured from `keys` with the interface's file path `folder`
// (and its output path, when one is given).
PassRun makePass(const std::string& keys, const std::string& folder, const std::string& outputPath = "")
{
    PassRun r;
    // The paths are set before configuring because configureFromScript already checks that the
    // image folder exists beside the output or, when the output path is empty, beside the file
    // path.
    r.output = captured([&] {
        r.manager = newManager();
        r.manager->getOptInterface()->setFilePath(folder.c_str());
        r.manager->getOptInterface()->setOutputPath(outputPath.c_str());
        r.registry = script("[OPTIMIZATION1]\nname = zuImageExternal\n" + keys);
        r.pass = zuImageExternal::dynamicCast(
            r.manager->getOptInterface()->createOptBase(zuImageExternal::getClassMetaSafe()).get());
        // Inside a lambda the assertion leaves just the lambda, so makePass still returns, with
        // `configured` false; the tests check that flag before they run the pass.
        ASSERT_TRUE(r.pass);
        r.pass->setRegistry(r.registry.get());
        const int section = r.registry->findSection("OPTIMIZATION1");
        r.configured = r.pass->configureFromScript(section);
    });
    return r;
}

TEST(ImageExternal, PngFileNames)
{
    struct Case {
        const char* image;
        const char* png;
    };
    // Both kinds of slash end a folder, and just the last extension is replaced, so a.b.c gives
    // a.b.png. Names that leave nothing to use, such as null, an empty name, a bare folder or two
    // dots, get the default stem.
    const Case cases[] = {
        {"c:/tex/wood.tga", "wood.png"},  {"c:\\tex\\stone.bmp", "stone.png"},
        {"plain", "plain.png"},           {"a.b.c", "a.b.png"},
        {"", "DefaultImageName.png"},     {nullptr, "DefaultImageName.png"},
        {"tex/", "DefaultImageName.png"}, {"..", "DefaultImageName.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.image ? c.image : "(null)");
        EXPECT_EQ(zuImageExternal::pngFileName(c.image), c.png);
    }
}

TEST(ImageExternal, NumberedNamesAreClaimedExclusively)
{
    TempFolder dir;
    std::ofstream(dir.file("wood.png")) << "taken";
    // The name is both input and result: the wanted name goes in, the claimed one comes out.
    // Claiming creates the file at once, so a later claim, here or in another process, finds it
    // taken.
    std::string name = "wood.png";
    ASSERT_TRUE(zuImageExternal::claimUniqueFileName(dir.path().string(), name));
    EXPECT_EQ(name, "wood0001.png");
    EXPECT_TRUE(fs::exists(dir.file("wood0001.png")));
    // A name that looks free but cannot be created (here a dangling link,
    // as when another writer takes it meanwhile) moves on to the next
    // number; nothing is written through the link.
    fs::create_symlink(dir.file("elsewhere.png"), dir.file("wood0002.png"));
    // A check for existence follows the link and finds no target, so wood0002.png looks free, but
    // an exclusive create fails on it. The names tried are wood.png (taken), wood0001.png (claimed
    // above), wood0002.png (the link) and wood0003.png.
    name = "wood.png";
    ASSERT_TRUE(zuImageExternal::claimUniqueFileName(dir.path().string(), name));
    EXPECT_EQ(name, "wood0003.png");
    EXPECT_FALSE(fs::exists(dir.file("elsewhere.png")));
}

TEST(ImageExternal, SavesNumberedAndDefaultNamesWithEntries)
{
    TempFolder dir;
    fs::create_directories(dir.file("images"));
    std::ofstream(dir.file("images/wood.png")) << "taken";
    zuSmartPointer<zuImage> wood = named(photoImage(16, 8, 1), "c:/tex/wood.tga");
    zuSmartPointer<zuImage> unnamed = named(photoImage(8, 8, 2), "");
    PassRun r = makePass("imageSubDirectory = images\n", dir.path().string());
    ASSERT_TRUE(r.configured) << r.output;
    const std::string out = r.run(geometryWith({wood, unnamed}));
    EXPECT_NE(out.find("saving image file <wood0001.png>\n"), std::string::npos) << out;
    EXPECT_NE(out.find("saving image file <DefaultImageName.png>\n"), std::string::npos) << out;
    EXPECT_EQ(identify(dir.file("images/wood0001.png")), "PNG 16 8");
    EXPECT_EQ(identify(dir.file("images/DefaultImageName.png")), "PNG 8 8");
    zuExternalImageEntry* entry = r.optInterface()->getExternalImageEntry(wood);
    ASSERT_NE(entry, nullptr);
    // The entry stores the folder as the script gave it, relative to the optimized file, and the
    // name without a folder, so the written file can be moved together with its images.
    EXPECT_STREQ(entry->getDirectoryName(), "images");
    EXPECT_STREQ(entry->getEntryName(), "wood0001.png");
    EXPECT_EQ(entry->getObject(), wood.get());
    ASSERT_NE(r.optInterface()->getExternalImageEntry(unnamed), nullptr);
    EXPECT_STREQ(r.optInterface()->getExternalImageEntry(unnamed)->getEntryName(), "DefaultImageName.png");

    // A second run saves new files and reuses each image's entry.
    r.run(geometryWith({wood, unnamed}));
    // The PNG of the first run still stands, so the new one is wood0002.png. The entry object
    // stays the same and gets the new name, which leaves one entry per image instead of two.
    EXPECT_EQ(r.optInterface()->getExternalImageEntry(wood), entry);
    EXPECT_STREQ(entry->getEntryName(), "wood0002.png");
    EXPECT_EQ(r.imageEntryCount(), 2);
}

// A host that writes the optimized scene elsewhere than the loaded file
// gets the images beside its output, where the written scene looks for them.
TEST(ImageExternal, ImagesGoBesideTheOutputPath)
{
    TempFolder dir;
    fs::create_directories(dir.file("in"));
    fs::create_directories(dir.file("out/images"));
    // The folder images exists under out but not under in, so configuring succeeds only when the
    // output path decides where to look.
    PassRun r = makePass("imageSubDirectory = images\n", dir.file("in/scene.zub"), dir.file("out/scene.zub"));
    ASSERT_TRUE(r.configured) << r.output;
    const std::string out = r.run(geometryWith({named(photoImage(8, 8, 3), "bark.png")}));
    EXPECT_EQ(identify(dir.file("out/images/bark.png")), "PNG 8 8") << out;
    EXPECT_FALSE(fs::exists(dir.file("in/images")));
}

TEST(ImageExternal, EntryFlags)
{
    struct Case {
        const char* name;
        const char* keys;
        bool earlierKept;
        int entries; // image entries afterwards
    };
    // The count starts from the earlier entry and two images, a and b. Recording adds two (1 + 2 =
    // 3) and without it the earlier one remains (1); forcing internal images removes the earlier
    // entry, leaving 2 or 0.
    const Case cases[] = {
        {"entries recorded", "", true, 3},
        {"no png usage", "forcePngUsage = false\n", true, 1},
        {"internal: earlier entries go, this run's stay", "forceInternalImage = true\n", false, 2},
        {"internal without png usage", "forceInternalImage = true\nforcePngUsage = false\n", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder dir;
        fs::create_directories(dir.file("png"));
        PassRun r = makePass(std::string("imageSubDirectory = png\n") + c.keys, dir.path().string());
        ASSERT_TRUE(r.configured);
        // An entry of another image, made before the run.
        zuSmartPointer<zuExternalImageEntry> earlier = make<zuExternalImageEntry>();
        // This image is not in the scene, so its entry can change only through the flags, not by
        // being saved.
        zuSmartPointer<zuImage> other = uniformImage(2, 2, "other.png");
        earlier->setObject(other);
        earlier->setEntryName("other.png");
        r.optInterface()->addExternalReference(earlier.get());
        zuSmartPointer<zuImage> a = uniformImage(4, 4, "a.png"), b = uniformImage(4, 4, "b.png");
        r.run(geometryWith({a, b}));
        // The PNG files are written in each of the four cases; the flags decide just about the
        // entries.
        EXPECT_TRUE(fs::exists(dir.file("png/a.png")));
        EXPECT_TRUE(fs::exists(dir.file("png/b.png")));
        EXPECT_EQ(r.optInterface()->getExternalImageEntry(other) != nullptr, c.earlierKept);
        EXPECT_EQ(r.imageEntryCount(), c.entries);
    }
}

TEST(ImageExternal, MissingFolderRefusesConfigure)
{
    TempFolder dir;
    std::ofstream(dir.file("file")) << "not a folder";
    // Folders that exist, whose names the reader of the file would not follow.
    fs::create_directories(dir.file("im:ages"));
    fs::create_directories(dir.file("a\\b"));
    struct Case {
        const char* keys;
        const char* says;
    };
    // Together the rows fix the checks on the folder: absent, a plain file, not given, climbing
    // out with two dots, absolute, and holding a colon or a backslash. /tmp, im:ages and a\b are
    // refused for how they are written, whether or not they exist.
    const Case cases[] = {
        {"imageSubDirectory = missing\n", "warning: [OPTIMIZATION1] imageSubDirectory = missing is not an "
                                          "existing folder; zuImageExternal is not configured\n"},
        {"imageSubDirectory = file\n", "imageSubDirectory = file is not an existing folder"},
        {"",
         "warning: [OPTIMIZATION1] imageSubDirectory names no folder; zuImageExternal needs "
         "imageSubDirectory, the existing folder (in the output's folder) its PNG files go to, and is not "
         "configured\n"},
        {"imageSubDirectory = ../x\n",
         "warning: [OPTIMIZATION1] imageSubDirectory = ../x leaves the folder of "
         "the optimized file; zuImageExternal is not configured\n"},
        {"imageSubDirectory = /tmp\n", "imageSubDirectory = /tmp leaves the folder of the optimized file"},
        {"imageSubDirectory = im:ages\n",
         "imageSubDirectory = im:ages holds a step the reader of the optimized file does not follow"},
        {"imageSubDirectory = a\\b\n",
         "imageSubDirectory = a\\b holds a step the reader of the optimized file does not follow"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        PassRun r = makePass(c.keys, dir.path().string());
        EXPECT_FALSE(r.configured);
        EXPECT_NE(r.output.find(c.says), std::string::npos) << r.output;
    }
}

TEST(ImageExternal, FailedSaveLeavesTheImageInside)
{
    TempFolder dir;
    fs::create_directories(dir.file("png"));
    PassRun r = makePass("imageSubDirectory = png\n", dir.path().string());
    ASSERT_TRUE(r.configured);
    // An image without pixels cannot be saved.
    zuSmartPointer<zuImage> empty = make<zuImage>("empty.tga");
    zuSmartPointer<zuImage> good = uniformImage(2, 2, "good.tga");
    // One failure must not end the run: the good image is saved and gets its entry in the same
    // call.
    const std::string out = r.run(geometryWith({empty, good}));
    EXPECT_NE(out.find("image externalization for file <empty.png> failed\n"), std::string::npos) << out;
    // The name is claimed by creating the file, so a failed save has to delete it again; without
    // an entry the image stays inside the written file.
    EXPECT_FALSE(fs::exists(dir.file("png/empty.png")));
    EXPECT_EQ(r.optInterface()->getExternalImageEntry(empty), nullptr);
    EXPECT_NE(r.optInterface()->getExternalImageEntry(good), nullptr);
}

// The messages and PNG names of saving `images` one after the other in
// `folder` (whose files are `taken`): each name numbered past the names
// taken, a failed image's name freed again.
std::string expectedRun(const std::vector<zuImage*>& images, std::set<std::string> taken,
                        std::map<const zuImage*, std::string>& names)
{
    std::string out;
    for (const zuImage* image : images) {
        const std::string png = zuImageExternal::pngFileName(image->getName());
        // `png` ends in the four characters ".png", and the number goes between stem and
        // extension. With wood.png and wood0001.png taken, k = 1 gives a taken name and k = 2 ends
        // the loop at wood0002.png.
        const std::string stem = png.substr(0, png.size() - 4);
        std::string name = png;
        for (int k = 1; taken.count(name); ++k) {
            char number[16];
            std::snprintf(number, sizeof number, "%04d", k);
            name = stem + number + ".png";
        }
        out += "saving image file <" + name + ">\n";
        if (!image->getPixels()) {
            out += "warning: image externalization for file <" + name + "> failed\n";
            // A failed name is not put into `taken`, so the next image of the same name gets it,
            // just as when the pass deletes the claimed file.
            continue;
        }
        taken.insert(name);
        names[image] = name;
    }
    return out;
}

TEST(ImageExternal, ManyImagesKeepTheOrderOfOneAfterTheOther)
{
    // Names repeat, an image without pixels fails before another of its
    // name (which claims the freed name), a BGRA image is converted while
    // saved, and the others are encoded ahead on worker threads: the run
    // gives the messages, files and entries of saving one after the other.
    std::vector<std::pair<std::string, int>> cases = {
        {"c:/tex/wood.tga", 32}, {"wood.bmp", 8}, {"empty.tga", 4}, {"empty.tga", 0},
        {"bgra.tga", 6},         {"", 5},         {"tex/", 7},
    };
    // Sixteen images share ten names, so tex0 to tex5 come twice. tex3.png is also taken in the
    // folder, so its two images become tex30001.png and tex30002.png.
    for (int k = 0; k < 16; ++k) cases.push_back({"tex" + std::to_string(k % 10) + ".tga", 9 + k});
    cases.push_back({"wood.tga", 3});
    std::vector<zuSmartPointer<zuImage>> images;
    std::vector<zuImage*> raw;
    for (size_t k = 0; k < cases.size(); ++k) {
        const auto& [name, size] = cases[k];
        // Size 0 marks the image without pixels. The others are one taller than wide and each has
        // its own seed, so swapped sides or swapped images show up in the pixel comparison.
        images.push_back(size == 0 ? make<zuImage>(name.c_str())
                                   : named(photoImage(size, size + 1, unsigned(k)), name.c_str()));
        raw.push_back(images.back().get());
    }
    images[4]->setComponentOrder(Qel::Gfx::ZU_GFX_IMAGE_ORDER_BGRA);
    zuSmartPointer<zuGeometry> scene = geometryWith(raw);

    // The visiting order is the order of the objects' directory.
    zuSmartPointer<Qel::Core::zuDirectory> directory = make<Qel::Core::zuDirectory>();
    // Names depend on the order of saving, so the expectation is built from the order a directory
    // gives for the same scene and not from the list. The list puts the empty.tga with pixels
    // first, while the check below demands that the failing one is visited first.
    directory->addObject(scene);
    std::vector<zuImage*> visited;
    for (int i = 0; i < directory->getEntryCount(); ++i)
        if (auto* image = zuImage::dynamicCast(directory->getEntry(i)->getObject())) visited.push_back(image);
    ASSERT_EQ(visited.size(), raw.size());
    std::map<const zuImage*, std::string> names;
    const std::string expected = expectedRun(visited, {"tex3.png"}, names);
    EXPECT_NE(expected.find("<empty.png> failed\nsaving image file <empty.png>\n"), std::string::npos)
        << "the failing image is visited first";

    TempFolder dir;
    fs::create_directories(dir.file("png"));
    std::ofstream(dir.file("png/tex3.png")) << "taken";
    PassRun r = makePass("imageSubDirectory = png\n", dir.path().string());
    ASSERT_TRUE(r.configured);
    // Compares the whole text, so a message too many, missing or out of order fails.
    EXPECT_EQ(r.run(scene), expected);
    for (const auto& image : images) {
        SCOPED_TRACE(image->getName());
        zuExternalImageEntry* entry = r.optInterface()->getExternalImageEntry(image);
        if (!image->getPixels()) {
            EXPECT_EQ(entry, nullptr);
            continue;
        }
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->getEntryName(), names[image.get()]);
        zuSmartPointer<zuImage> back = make<zuImage>();
        ASSERT_TRUE(back->load(dir.file("png/" + names[image.get()]).c_str()));
        zuSmartPointer<zuImage> original = zuAdopt(image->copy());
        // The PNG is compared in RGBA order; the copy is converted for this, and the BGRA image
        // itself stays as the scene holds it.
        original->setComponentOrder(Qel::Gfx::ZU_GFX_IMAGE_ORDER_RGBA);
        EXPECT_TRUE(samePixels(back, original));
    }
    // 24 images, of which one fails, give 23 entries; with tex3.png placed beforehand the folder
    // holds 24 files.
    EXPECT_EQ(r.imageEntryCount(), int(cases.size()) - 1);
    size_t files = 0;
    for (const auto& f : fs::directory_iterator(dir.file("png"))) files += f.is_regular_file();
    EXPECT_EQ(files, cases.size()); // the taken file and one per saved image
}

TEST(PngEncodingsAhead, HandsOutEncodingsInTheOrderAskedFor)
{
    std::vector<zuSmartPointer<zuImage>> images;
    std::vector<zuImage*> raw;
    for (int k = 0; k < 6; ++k) {
        images.push_back(photoImage(20 + k, 10, unsigned(k)));
        raw.push_back(images.back().get());
    }
    images[4]->setComponentOrder(Qel::Gfx::ZU_GFX_IMAGE_ORDER_BGRA); // converted: not ahead
    zuSmartPointer<zuImage> unlisted = photoImage(4, 4, 9);
    // Encodes on the calling thread, giving the bytes a worker's result must equal.
    auto alone = [](const zuImage* image) {
        Qel::Gfx::zuPngEncoding e(image);
        e.encode();
        return e.getBytes();
    };
    constexpr size_t kAny = zuPngEncodingsAhead::kDefaultBytesAhead;
    struct Case {
        const char* name;
        unsigned threads;
        size_t bytesAhead;
        unsigned workers;
        std::vector<int> asked; // image numbers; -1 the unlisted image
        std::vector<bool> given;
    };
    // Asking for an image lets go of those listed before it: after 2, image 0 comes back null. The
    // unlisted image gives null and leaves the queue alone, so 5 is still handed out. A limit of 1
    // byte still lets one image through at a time. One thread means no workers and nothing ahead,
    // and six images get no more than six workers.
    const Case cases[] = {
        {"in order", 3, kAny, 3, {0, 1, 2, 3, 4, 5}, {true, true, true, true, false, true}},
        {"skipping", 2, kAny, 2, {2, 0, 3, -1, 5}, {true, false, true, false, true}},
        {"one image ahead at a time", 4, 1, 4, {0, 1, 2, 3, 4, 5}, {true, true, true, true, false, true}},
        {"one thread", 1, kAny, 0, {0, 1}, {false, false}},
        {"more threads than images", 16, kAny, 6, {0, 5}, {true, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        zuPngEncodingsAhead ahead(raw, c.threads, c.bytesAhead);
        EXPECT_EQ(ahead.getWorkerCount(), c.workers);
        for (size_t i = 0; i < c.asked.size(); ++i) {
            const zuImage* image = c.asked[i] < 0 ? unlisted.get() : raw[size_t(c.asked[i])];
            std::unique_ptr<Qel::Gfx::zuPngEncoding> e = ahead.take(image);
            EXPECT_EQ(e != nullptr, c.given[i]) << i;
            if (!e) continue;
            EXPECT_TRUE(e->isEncoded());
            EXPECT_EQ(e->getBytes(), alone(image)) << i;
        }
    }
    // Let go with encodings still queued or under way.
    zuPngEncodingsAhead dropped(raw, 4);
}

TEST(ImageExternal, OptimizedFileRefersToPngsAndReadsBackEqualPixels)
{
    TempFolder dir;
    fs::create_directories(dir.file("images"));
    zuSmartPointer<zuImage> originals[] = {named(photoImage(64, 32, 1), "c:/tex/wood.tga"),
                                           named(photoImage(32, 32, 2), ""),
                                           named(photoImage(16, 16, 3), "brick.png")};
    zuSmartPointer<zuGroup> scene = make<zuGroup>("root");
    scene->appendChild(geometryWith({originals[0], originals[1]}, "g1"));
    // The first image hangs in both geometries, so the file holds three images under four
    // references.
    scene->appendChild(geometryWith({originals[2], originals[0]}, "g2"));
    ASSERT_TRUE(writeSceneFile(dir.file("in.zub"), "scene", scene));

    auto manager = newManager();
    auto registry = script("[OPTIMIZE]\noptimizationCount = 1\n[OPTIMIZATION1]\nname = zuImageExternal\n"
                           "imageSubDirectory = images\n");
    manager->getOptManager()->setRegistry(registry.get());
    const std::string out = captured([&] {
        ASSERT_TRUE(manager->getOptManager()->loadFile(dir.file("in.zub").c_str()));
        EXPECT_TRUE(manager->getOptManager()->apply(static_cast<Qel::Core::zuInfo*>(nullptr),
                                                    Qel::Core::zuOutsideLoads));
        EXPECT_EQ(manager->getOptManager()->writeFile(dir.file("out.zub").c_str()), Qel::Core::kSuccess);
    });
    EXPECT_EQ(identify(dir.file("images/wood.png")), "PNG 64 32") << out;
    EXPECT_EQ(identify(dir.file("images/DefaultImageName.png")), "PNG 32 32");
    EXPECT_EQ(identify(dir.file("images/brick.png")), "PNG 16 16");

    // None of the pixels are in the written file.
    const std::string written = fileBytes(dir.file("out.zub"));
    for (const auto& image : originals) {
        // The first pixel row serves as a probe; its noise makes a chance match elsewhere in the
        // file next to impossible.
        const std::string row(reinterpret_cast<const char*>(image->getPixels()), image->getRowSize());
        EXPECT_EQ(written.find(row), std::string::npos) << image->getName();
    }
    // The same search succeeds on the input file, which proves that a raw row can be found where
    // pixels are stored.
    EXPECT_NE(fileBytes(dir.file("in.zub"))
                  .find(std::string(reinterpret_cast<const char*>(originals[2]->getPixels()),
                                    originals[2]->getRowSize())),
              std::string::npos);

    zuSmartPointer<zuZUBFile> read = make<zuZUBFile>();
    ASSERT_EQ(read->read(dir.file("out.zub").c_str()), 1) << read->getLastError();
    EXPECT_EQ(read->getImageEntryCount(), 3);
    auto* back = Qel::Sg::zuSceneInfo::dynamicCast(read->getInfoByName("scene"));
    ASSERT_NE(back, nullptr);
    auto* root = zuGroup::dynamicCast(back->getSceneGraph());
    ASSERT_NE(root, nullptr);
    ASSERT_EQ(root->getChildCount(), 2);
    // Gives null when a child or attribute has another type, which samePixels counts as different.
    auto imageOf = [&](int child, int attr) {
        auto* g = zuGeometry::dynamicCast(root->getChild(child));
        auto* t = g ? zuTextureAttr::dynamicCast(g->getGeometryAttr(attr)) : nullptr;
        return t ? t->getImage(0) : nullptr;
    };
    EXPECT_TRUE(samePixels(imageOf(0, 0), originals[0]));
    EXPECT_TRUE(samePixels(imageOf(0, 1), originals[1]));
    EXPECT_TRUE(samePixels(imageOf(1, 0), originals[2]));
    // One image met twice is one object.
    EXPECT_EQ(imageOf(1, 1), imageOf(0, 0));
}

TEST(ImageExternal, LevelFileWithExternalPngLoadsThroughCreateLod)
{
    TempFolder dir;
    fs::create_directories(dir.file("lod1/tex"));
    zuSmartPointer<zuImage> image = named(photoImage(8, 4, 7), "wheel.png");
    ASSERT_TRUE(image->saveAsPNG(dir.file("lod1/tex/wheel.png").c_str()));
    zuSmartPointer<zuExternalImageEntry> entry = make<zuExternalImageEntry>();
    // The entry's folder is relative to the level file, so tex is looked up under lod1, where the
    // PNG was saved.
    entry->setDirectoryName("tex");
    entry->setEntryName("wheel.png");
    entry->setObject(image);
    zuSmartPointer<zuZUBFile> level = make<zuZUBFile>();
    level->insertEntry(entry);
    level->addObject(geometryWith({image}, "wheelHigh"), "root");
    ASSERT_EQ(level->write(dir.file("lod1/wheel.zub").c_str()), 1);
    // With no pixels in the level file, the pixels compared at the end can come only from the PNG.
    EXPECT_EQ(fileBytes(dir.file("lod1/wheel.zub"))
                  .find(std::string(reinterpret_cast<const char*>(image->getPixels()), image->getRowSize())),
              std::string::npos);

    zuSmartPointer<Qel::Opt::zuDefaultManager> manager;
    std::unique_ptr<zuRegistry> registry;
    zuSmartPointer<zuGroup> scene = make<zuGroup>("scene");
    // A bare geometry whose name matches wheel.zub; the pass finds the level file by that name.
    scene->appendChild(make<zuGeometry>("wheel"));
    zuSmartPointer<zuNode> root(scene.get());
    const std::string out = captured([&] {
        zuSmartPointer<zuCreateLod> pass = configuredPass<zuCreateLod>(
            "[OPTIMIZATION1]\nname = zuCreateLod\nlodCount = 1\ndirectory1 = lod1\n", manager, registry);
        ASSERT_TRUE(pass);
        // Set after configuring but before apply, since directory1 = lod1 is looked up from this
        // folder when the pass runs.
        manager->getOptInterface()->setFilePath(dir.path().c_str());
        EXPECT_TRUE(pass->apply(root));
    });
    // The pass puts a zuLod in the geometry's place, with the loaded level as its first child.
    auto* lod = Qel::Sg::zuLod::dynamicCast(scene->getChild(0));
    ASSERT_NE(lod, nullptr) << out;
    auto* high = zuGeometry::dynamicCast(lod->getChild(0));
    ASSERT_NE(high, nullptr) << out;
    auto* texture = zuTextureAttr::dynamicCast(high->getGeometryAttr(0));
    ASSERT_NE(texture, nullptr);
    EXPECT_TRUE(samePixels(texture->getImage(0), image));
}

} // namespace
} // namespace exttest
