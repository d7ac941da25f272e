// The level-of-detail pass with level files written by the tests (ranges,
// missing and bad files, scene-info roots, unsafe names) and the geometry
// export pass (paths, external entries, selection, unsafe names, failures).
#include "ext_fixture.h"

#include <zucore/zuDirectory.h>
#include <zucore/zuLoadContext.h>
#include <zusg/zuSelectors.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>

namespace exttest {
namespace {

namespace fs = std::filesystem;
using Qel::Core::zuZUBFile;

// Writes `object` as the entry `entryName` of a ZUB file.
void writeLevel(const std::string& path, Qel::Core::zuObject* object, const char* entryName = "root")
{
    // A null object gives a file without entries, which the empty-file case needs. The ASSERT
    // below returns from this helper only, so a test goes on after a failed write.
    fs::create_directories(fs::path(path).parent_path());
    zuSmartPointer<zuZUBFile> file = make<zuZUBFile>();
    if (object) file->addObject(object, entryName);
    ASSERT_EQ(file->write(path.c_str()), 1);
}

// Holds the manager and the registry together with the pass, so that a test can look at the pass
// after the run or configure it again from the same section.
struct LodRun {
    zuSmartPointer<Qel::Opt::zuDefaultManager> manager;
    std::unique_ptr<zuRegistry> registry;
    zuSmartPointer<zuCreateLod> pass;
    bool configured = false;
    std::string output;
};

// Configures the pass from `keys` with the interface's file path `folder`
// and applies it to `root`.
LodRun runLod(const std::string& keys, const std::string& folder, zuSmartPointer<zuNode>& root)
{
    // `root` is passed by reference because the pass may replace it. The text printed by both
    // configuring and applying ends up in `output`.
    LodRun r;
    r.output = captured([&] {
        r.pass = configuredPass<zuCreateLod>("[OPTIMIZATION1]\nname = zuCreateLod\n" + keys, r.manager,
                                             r.registry, &r.configured);
        ASSERT_TRUE(r.pass);
        // The level folders are relative to this path, so it has to be set before the pass is
        // applied; configuring does not need it.
        r.manager->getOptInterface()->setFilePath(folder.c_str());
        // A refused configuration skips the pass, so the scene stays as built and the caller sees
        // `configured` as false.
        if (r.configured) {
            EXPECT_TRUE(r.pass->apply(root));
        }
    });
    return r;
}

// root(<name> geometry, second geometry)
zuSmartPointer<zuNode> sceneWith(const char* name)
{
    // The named geometry comes first because the pass replaces the first one it meets; "second"
    // shows that the rest is left alone.
    zuSmartPointer<zuGroup> root = make<zuGroup>("scene");
    root->appendChild(make<zuGeometry>(name));
    root->appendChild(make<zuGeometry>("second"));
    return zuSmartPointer<zuNode>(root.get());
}

// A child without a name is written as "-". Empty levels are unnamed groups, so a gap between
// levels shows up in the text.
std::string childNames(const zuGroup* g)
{
    std::string s;
    for (int i = 0; i < g->getChildCount(); ++i) {
        const zuNode* c = g->getChild(i);
        s += (i ? " " : "") + std::string(c->hasName() ? c->getName() : "-");
    }
    return s;
}

TEST(CreateLod, LevelsFromFilesWithEvenRanges)
{
    TempFolder dir;
    // A level is looked up as the folder given by its directory key, then the node's name with
    // ".zub".
    writeLevel(dir.file("lod1/wheel.zub"), make<zuGroup>("wheelHigh"));
    // A scene info as the file's root: its graph is the level.
    zuSmartPointer<Qel::Sg::zuSceneInfo> info = make<Qel::Sg::zuSceneInfo>("levelScene");
    info->setSceneGraph(make<zuGroup>("wheelLow"));
    writeLevel(dir.file("lod3/wheel.zub"), info);
    zuSmartPointer<zuNode> root = sceneWith("wheel");
    LodRun r = runLod("lodCount = 3\ndirectory1 = lod1\ndirectory3 = lod3\n", dir.path().string(), root);
    ASSERT_TRUE(r.configured) << r.output;
    zuGroup* scene = zuGroup::dynamicCast(root.get());
    auto* lod = Qel::Sg::zuLod::dynamicCast(scene->getChild(0));
    ASSERT_NE(lod, nullptr) << r.output;
    EXPECT_STREQ(lod->getName(), "wheel");
    // No key directory2: an empty group keeps level 3 at its own range.
    EXPECT_EQ(childNames(lod), "wheelHigh - wheelLow");
    EXPECT_EQ(zuGroup::dynamicCast(lod->getChild(1))->getChildCount(), 0);
    // Without range keys the levels end at even steps between the default bounds. The expected
    // values fit 10 and 500: the step is 490 / 3 = 163.333, which gives 173.333, 336.667 and 500.
    EXPECT_NEAR(lod->getRange(0), 173.333f, 1e-3f);
    EXPECT_NEAR(lod->getRange(1), 336.667f, 1e-3f);
    EXPECT_NEAR(lod->getRange(2), 500.0f, 1e-3f);
    // Only the first geometry met is replaced; the count drops to 0.
    EXPECT_TRUE(zuGeometry::dynamicCast(scene->getChild(1)));
    EXPECT_EQ(r.pass->getLodCount(), 0u);
}

TEST(CreateLod, RangeKeysAndRepeatedConfiguration)
{
    TempFolder dir;
    zuSmartPointer<zuNode> root = sceneWith("box");
    LodRun r = runLod("lodCount = 2\nlodMin = 0\nlodMax = 100\nrange1 = 5\n", dir.path().string(), root);
    ASSERT_TRUE(r.configured);
    // Configuring again reads the lists afresh.
    r.pass->setLodCount(2);
    // The section is read a second time by the same pass. The run before it used up the level
    // count.
    captured([&] { EXPECT_TRUE(r.pass->configure(r.registry->findSection("OPTIMIZATION1"))); });
    // Two entries, not four: the lists are emptied before they are filled again.
    ASSERT_EQ(r.pass->getLodRange()->getCount(), 2);
    // range1 replaces the even value for the first level, which would be 50 between 0 and 100. The
    // second level has no key and ends at the upper bound.
    EXPECT_FLOAT_EQ((*r.pass->getLodRange())[0], 5.0f);
    EXPECT_FLOAT_EQ((*r.pass->getLodRange())[1], 100.0f);
    EXPECT_EQ(r.pass->getLodDirectory()->getCount(), 2);
    // The list has an entry for each level, even one without a directory key; this asks whether
    // the entry was given a folder.
    EXPECT_FALSE(r.pass->hasLodDirectory(0));

    zuSmartPointer<zuNode> other = sceneWith("box");
    // A count of zero makes the configuration fail, so the pass is not applied and the geometry
    // stays in the scene.
    LodRun none = runLod("lodCount = 0\n", dir.path().string(), other);
    EXPECT_FALSE(none.configured);
    EXPECT_TRUE(zuGeometry::dynamicCast(zuGroup::dynamicCast(other.get())->getChild(0)));
}

// Five levels and more: the folder names are short texts kept inside their
// records, which stay whole as the lists grow and are released.
TEST(CreateLod, ManyLevelsAreKeptAndReleased)
{
    TempFolder dir;
    writeLevel(dir.file("l7/pole.zub"), make<zuGroup>("poleFar"));
    // With five levels the key directory7 lies beyond the count and has no effect; with nine it
    // names a level whose file exists.
    for (const char* count : {"5", "9"}) {
        SCOPED_TRACE(count);
        zuSmartPointer<zuNode> root = sceneWith("pole");
        LodRun r = runLod(std::string("lodCount = ") + count + "\ndirectory2 = l2\ndirectory7 = l7\n",
                          dir.path().string(), root);
        ASSERT_TRUE(r.configured) << r.output;
        auto* lod = Qel::Sg::zuLod::dynamicCast(zuGroup::dynamicCast(root.get())->getChild(0));
        ASSERT_NE(lod, nullptr);
        // Levels without a key, or whose folder has no file, still take their place as empty
        // groups, so the child count equals the level count.
        EXPECT_EQ(lod->getChildCount(), std::stoi(count));
        ASSERT_EQ(r.pass->getLodDirectory()->getCount(), std::stoi(count));
        // Keys count from 1 and the lists from 0, so directory2 is entry 1.
        EXPECT_STREQ((*r.pass->getLodDirectory())[1].c_str(), "l2");
        // Child 6 is level 7, which is there only in the run with nine levels.
        if (lod->getChildCount() > 6) {
            EXPECT_STREQ(lod->getChild(6)->getName(), "poleFar");
        }
        // Drops the pass while the manager and the registry still live, so its lists are released
        // here, within the traced case.
        r.pass = nullptr;
    }
}

// The levels' files count against the load the pass runs for: once its
// budget refused a level, no further level is read, the pass fails and the
// geometry stays as it was. The refused level is said with the budget's
// refusal: the file is whole, not empty.
TEST(CreateLod, NoLevelIsReadAfterTheBudgetRefusedOne)
{
    TempFolder dir;
    zuSmartPointer<zuGroup> level = make<zuGroup>("poleLevel");
    // The children give the level file some content, so that reading it counts clearly against the
    // budget.
    for (int i = 0; i < 200; ++i) level->appendChild(make<zuGroup>(("part" + std::to_string(i)).c_str()));
    writeLevel(dir.file("l/pole.zub"), level);
    std::string keys = "lodCount = 64\n";
    // All 64 levels name the same folder and so the same file, which makes each of them cost the
    // same. 64 is also the largest count the pass accepts.
    for (int i = 1; i <= 64; ++i) keys += "directory" + std::to_string(i) + " = l\n";
    // What one level counts, then a bound that four levels pass.
    uint64_t oneLevel = 0;
    {
        zuSmartPointer<zuNode> root = sceneWith("pole");
        // The bound is so high that this run is only measured, never refused.
        Qel::Core::zuLoadContext load(uint64_t(1) << 40);
        const Qel::Core::zuLoadContext::Use reading(&load);
        runLod("lodCount = 1\ndirectory1 = l\n", dir.path().string(), root);
        oneLevel = load.budget().takenBytes();
    }
    // The bound below is derived from this figure; at zero it would be zero too and the test would
    // say nothing about the fourth level.
    ASSERT_GT(oneLevel, 0u);
    zuSmartPointer<zuNode> root = sceneWith("pole");
    // Three and a half levels: if one counts 1000 bytes, the bound is 3500, three levels take 3000
    // and the fourth would reach 4000.
    Qel::Core::zuLoadContext load(oneLevel * 4 - oneLevel / 2);
    LodRun r;
    // Written out instead of calling runLod, because the pass has to be started through run() with
    // the load, and its result is expected to be false.
    r.output = captured([&] {
        r.pass = configuredPass<zuCreateLod>("[OPTIMIZATION1]\nname = zuCreateLod\n" + keys, r.manager,
                                             r.registry, &r.configured);
        ASSERT_TRUE(r.pass && r.configured);
        r.manager->getOptInterface()->setFilePath(dir.path().string().c_str());
        // Made current only after the configuration, so that the budget is spent on the level
        // files alone.
        const Qel::Core::zuLoadContext::Use reading(&load);
        EXPECT_FALSE(r.pass->run(root, &load));
    });
    EXPECT_TRUE(load.budget().refused());
    // Counts each occurrence of the message; the step by one after a hit keeps the search from
    // finding the same one again. Had the pass gone on after the refusal, the remaining 60 levels
    // could have added theirs.
    size_t unread = 0;
    for (size_t at = 0; (at = r.output.find("File not read : ", at)) != std::string::npos; ++at) ++unread;
    EXPECT_EQ(unread, 1u) << "only the refused level was asked for\n" << r.output;
    EXPECT_NE(
        r.output.find("File not read : " + dir.file("l/pole.zub") + " (reading it would take more than "),
        std::string::npos)
        << r.output;
    EXPECT_NE(r.output.find("the most one load may take (maxModelMiB)"), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("File is Empty"), std::string::npos) << r.output;
    // Three levels were read before the refusal, yet no node built from them may replace the
    // geometry.
    EXPECT_TRUE(zuGeometry::dynamicCast(zuGroup::dynamicCast(root.get())->getChild(0)));
}

// A level count beyond kMaxLodLevels is named in a warning and the count
// keeps its value.
TEST(CreateLod, CountBeyondTheLevelLimitIsRefused)
{
    TempFolder dir;
    // 65 is the first value past the limit, and 2147483647 is the largest 32-bit signed integer,
    // which must not lead to lists of that size.
    for (const char* count : {"65", "2147483647"}) {
        SCOPED_TRACE(count);
        zuSmartPointer<zuNode> root = sceneWith("pole");
        LodRun r =
            runLod(std::string("lodCount = ") + count + "\ndirectory1 = l1\n", dir.path().string(), root);
        EXPECT_NE(r.output.find(std::string("warning: [OPTIMIZATION1] lodCount = ") + count +
                                " is not a whole number from 0 to 64; zuCreateLod keeps 1\n"),
                  std::string::npos)
            << r.output;
        // The refused value leaves the count at 1, so the directory list is built for a single
        // level.
        EXPECT_EQ(r.pass->getLodDirectory()->getCount(), 1);
    }
}

TEST(CreateLod, BadLevelFilesLeaveEmptyLevels)
{
    TempFolder dir;
    const std::string path = dir.file("lod/tree.zub");
    struct Case {
        const char* name;
        std::function<void()> write;
        const char* says;
    };
    // A missing and a damaged file share one message, while a readable file is told apart by
    // having no objects, no entry named "root", or a root that is not a node. The functions run in
    // the loop below, after the folder was emptied.
    const Case cases[] = {
        {"missing file", [] {}, "File not read : "},
        {"file without objects", [&] { writeLevel(path, nullptr); }, "File is Empty : "},
        {"damaged file", [&] { std::ofstream(path) << "ZUB\x1a not a file"; }, "File not read : "},
        {"no root entry", [&] { writeLevel(path, make<zuGroup>("x"), "other"); }, "Not Object file : "},
        {"root is not a node", [&] { writeLevel(path, uniformImage(1, 1, "i.png")); }, "Not valid file : "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes what the previous case wrote, so that each case sees only its own file.
        fs::remove_all(dir.file("lod"));
        fs::create_directories(dir.file("lod"));
        c.write();
        zuSmartPointer<zuNode> root = sceneWith("tree");
        LodRun r = runLod("lodCount = 2\ndirectory1 = lod\ndirectory2 = lod\n", dir.path().string(), root);
        EXPECT_NE(r.output.find(std::string(c.says) + path), std::string::npos) << r.output;
        auto* lod = Qel::Sg::zuLod::dynamicCast(zuGroup::dynamicCast(root.get())->getChild(0));
        ASSERT_NE(lod, nullptr);
        // Both levels read the same bad file, and each becomes an empty group. Unlike a refusal by
        // the budget, this does not stop the pass: the geometry is still replaced.
        EXPECT_EQ(childNames(lod), "- -");
        // The bad files do not shift the ranges; the last level still ends at the default upper
        // bound.
        EXPECT_NEAR(lod->getRange(1), 500.0f, 1e-3f);
    }
}

// A level file is the file zuExportGeometry writes for a node of that name,
// inside the level's folder whatever the name holds.
TEST(CreateLod, NodeNamesReadTheFilesTheExportWrites)
{
    TempFolder dir;
    // A file that "../evil" under folder lod would reach.
    writeLevel(dir.file("evil.zub"), make<zuGroup>("escaped"));
    struct Case {
        const char* node;
        const char* file;
    };
    // Slashes, backslashes and colons become underscores. Dots stay inside a longer name, as in
    // "../evil" to ".._evil", but a name that is only "." or ".." has its dots replaced, since it
    // would mean a folder.
    const Case cases[] = {{"../evil", "lod/.._evil.zub"},
                          {"lod/evil", "lod/lod_evil.zub"},
                          {"a\\b", "lod/a_b.zub"},
                          {"..", "lod/__.zub"},
                          {".", "lod/_.zub"},
                          {"triangles:blinn3SG:4212", "lod/triangles_blinn3SG_4212.zub"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.node);
        writeLevel(dir.file(c.file), make<zuGroup>("inside"));
        zuSmartPointer<zuNode> root = sceneWith(c.node);
        LodRun r = runLod("lodCount = 1\ndirectory1 = lod\n", dir.path().string(), root);
        auto* lod = Qel::Sg::zuLod::dynamicCast(zuGroup::dynamicCast(root.get())->getChild(0));
        ASSERT_NE(lod, nullptr);
        // Following the name as a path would have found the file holding "escaped" instead.
        EXPECT_EQ(childNames(lod), "inside") << r.output;
    }
}

// Keeps one configured pass for several runs. The external entries are recorded in the manager's
// interface and so carry over from one run to the next.
struct ExportRun {
    zuSmartPointer<Qel::Opt::zuDefaultManager> manager;
    std::unique_ptr<zuRegistry> registry;
    zuSmartPointer<zuExportGeometry> pass;
    std::string output;
    bool applied = false; // the last run's result
    Qel::Opt::zuOptInterface* optInterface() const { return manager->getOptInterface(); }
    // Returns the printed text and leaves the result of the pass in `applied`, as the captured
    // function cannot return both.
    std::string run(zuSmartPointer<zuNode>& root)
    {
        return captured([&] { applied = pass->apply(root); });
    }
};

ExportRun makeExport(const std::string& keys, const std::string& folder)
{
    ExportRun r;
    captured([&] {
        r.pass = configuredPass<zuExportGeometry>("[OPTIMIZATION1]\nname = zuExportGeometry\n" + keys,
                                                  r.manager, r.registry);
    });
    EXPECT_TRUE(r.pass);
    // Set after the configuration and before any run: the files are written below this path.
    r.manager->getOptInterface()->setFilePath(folder.c_str());
    return r;
}

TEST(ExportGeometry, WritesEachGeometryAndRecordsItsExternalEntry)
{
    TempFolder dir;
    // The sub-folder has to exist beforehand; the pass does not create it, as the case of the
    // missing folder in the next test shows.
    fs::create_directories(dir.file("geo"));
    zuSmartPointer<zuGroup> scene = make<zuGroup>("scene");
    zuSmartPointer<zuGeometry> wheel = make<zuGeometry>("wheel");
    scene->appendChild(wheel);
    scene->appendChild(make<zuNode>("light"));
    zuSmartPointer<zuNode> root(scene.get());
    ExportRun r = makeExport("subDirectory = geo\n", dir.path().string());
    r.output = r.run(root);
    EXPECT_TRUE(r.applied);
    ASSERT_TRUE(fs::exists(dir.file("geo/wheel.zub"))) << r.output;
    Qel::Core::zuExternalDirEntry* entry = r.optInterface()->getExternalEntry(wheel);
    ASSERT_NE(entry, nullptr);
    // The recorded name is relative to the folder of the scene and uses a forward slash, so scene
    // and geometry can be moved together.
    EXPECT_STREQ(entry->getInfoName(), "geo/wheel.zub");
    // The entry and the written file must agree on this name, for it is how the object is found in
    // the file. The level files use the same one.
    EXPECT_STREQ(entry->getObjectName(), "root");
    // The geometry keeps its parent.
    ASSERT_EQ(wheel->getParentCount(), 1);
    EXPECT_EQ(wheel->getParent(0), scene.get());

    // The file holds the geometry as its root, without the scene above it.
    zuSmartPointer<zuZUBFile> file = make<zuZUBFile>();
    ASSERT_EQ(file->read(dir.file("geo/wheel.zub").c_str()), 1) << file->getLastError();
    Qel::Core::zuObjectDirEntry* rootEntry = file->findEntryByName("root");
    ASSERT_NE(rootEntry, nullptr);
    auto* read = zuGeometry::dynamicCast(rootEntry->getObject());
    ASSERT_NE(read, nullptr);
    EXPECT_STREQ(read->getName(), "wheel");
    // Looks at every entry, because a scene reached through the geometry's parent would be stored
    // as an object of its own. Objects that have no name are passed over.
    for (int i = 0; i < file->getEntryCount(); ++i) {
        auto* named = Qel::Core::zuNamedObject::dynamicCast(file->getEntry(i)->getObject());
        EXPECT_FALSE(named && std::string(named->getName()) == "scene");
    }

    // A geometry with an external entry is not written again.
    fs::remove(dir.file("geo/wheel.zub"));
    // The file was removed first, so a second write would be visible. The entry from the first run
    // is what makes the pass skip the geometry.
    r.run(root);
    EXPECT_FALSE(fs::exists(dir.file("geo/wheel.zub")));
}

TEST(ExportGeometry, PathsAndSelection)
{
    struct Case {
        const char* name;
        const char* keys;
        const char* node;
        const char* file; // null: not written
        const char* says;
        bool applied; // false: a selected geometry was not written
    };
    // With the base name "wheel", "wheel_front" is selected, but "wheelhw" is not because its
    // letters run on. A geometry that is not selected is no failure, so `applied` stays true; only
    // the missing folder makes it false.
    const Case cases[] = {
        {"no subfolder", "", "wheel", "wheel.zub", "", true},
        {"base name prefix", "baseName = wheel\n", "wheel_front", "wheel_front.zub", "", true},
        {"base name run too long", "baseName = wheel\n", "wheelhw", nullptr, "", true},
        {"base name not met", "baseName = wheel\n", "body", nullptr, "", true},
        {"parent folder in the name", "", "../evil", ".._evil.zub", "", true},
        {"folder in the name", "", "sub/evil", "sub_evil.zub", "", true},
        {"backslash in the name", "", "a\\b", "a_b.zub", "", true},
        {"dot name", "", ".", "_.zub", "", true},
        {"colons of an imported node", "", "triangles:blinn3SG:4212", "triangles_blinn3SG_4212.zub", "",
         true},
        {"folder that does not exist", "subDirectory = missing\n", "wheel", nullptr, "error writing ", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder dir;
        fs::create_directories(dir.file("sub"));
        zuSmartPointer<zuGroup> scene = make<zuGroup>("scene");
        zuSmartPointer<zuGeometry> geometry = make<zuGeometry>(c.node);
        scene->appendChild(geometry);
        zuSmartPointer<zuNode> root(scene.get());
        // The output folder is one level below the temporary one, so a file written through
        // "../evil" would land where the check at the end looks for it.
        ExportRun r = makeExport(c.keys, dir.path().string() + "/sub");
        const std::string out = r.run(root);
        // An empty text is found in any output, so the cases without a message check nothing here.
        EXPECT_NE(out.find(c.says), std::string::npos) << out;
        EXPECT_EQ(r.applied, c.applied) << out;
        // An entry exists exactly when a file is expected. After a failed write there must be
        // none, or the scene would refer to a file that is not there.
        EXPECT_EQ(r.optInterface()->getExternalEntry(geometry) != nullptr, c.file != nullptr);
        if (c.file) {
            EXPECT_TRUE(fs::exists(dir.file(std::string("sub/") + c.file)));
            EXPECT_STREQ(r.optInterface()->getExternalEntry(geometry)->getInfoName(), c.file);
        }
        // Nothing was written outside the folder, and the node keeps its parent.
        EXPECT_FALSE(fs::exists(dir.file("evil.zub")));
        EXPECT_EQ(geometry->getParentCount(), 1);
    }
}

// A sub-folder is taken under the folder the output goes to; one that
// leaves it is refused when the pass is configured, with a warning naming
// the key.
TEST(ExportGeometry, SubfoldersMustStayInTheOutputFolder)
{
    // Cases that give only two values take the default text of `says`; the last two replace it,
    // being refused for another reason.
    struct Case {
        const char* subDirectory;
        bool configured;
        const char* says = " leaves the folder of the optimized file; zuExportGeometry writes nothing\n";
    };
    const char* const notFollowed = " holds a step the reader of the optimized file does not follow";
    // What counts is where the path ends up and whether it leaves on the way: "geo/../parts" goes
    // down, up and down again and stays inside, while "geo/../../x" climbs one step above the
    // folder.
    const Case cases[] = {{"geo", true},
                          {"geo/parts", true},
                          {"./geo", true},
                          {"geo/../parts", true},
                          {"..", false},
                          {"../x", false},
                          {"geo/../../x", false},
                          {"/tmp/geo", false},
                          {"..\\x", false, notFollowed},
                          {"geo:1", false, notFollowed}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.subDirectory);
        zuSmartPointer<Qel::Opt::zuDefaultManager> manager;
        std::unique_ptr<zuRegistry> registry;
        // Starts as the opposite of the expected value, so the check fails if the configuration
        // never reports a result.
        bool configured = !c.configured;
        const std::string out = captured([&] {
            configuredPass<zuExportGeometry>(
                std::string("[OPTIMIZATION1]\nname = zuExportGeometry\nsubDirectory = ") + c.subDirectory +
                    "\n",
                manager, registry, &configured);
        });
        EXPECT_EQ(configured, c.configured) << out;
        if (!c.configured) {
            EXPECT_NE(
                out.find(std::string("warning: [OPTIMIZATION1] subDirectory = ") + c.subDirectory + c.says),
                std::string::npos)
                << out;
        }
    }
}

// With an output path set (a host writing the optimized scene elsewhere),
// the geometry goes beside the output, not beside the loaded file.
TEST(ExportGeometry, WritesBesideTheOutputPath)
{
    TempFolder dir;
    fs::create_directories(dir.file("in"));
    fs::create_directories(dir.file("out/geo"));
    zuSmartPointer<zuGroup> scene = make<zuGroup>("scene");
    scene->appendChild(make<zuGeometry>("wheel"));
    zuSmartPointer<zuNode> root(scene.get());
    // The file path here names a scene file and not a folder, and the scene file itself need not
    // exist.
    ExportRun r = makeExport("subDirectory = geo\n", dir.file("in/scene.zub"));
    r.optInterface()->setOutputPath(dir.file("out/scene.zub").c_str());
    r.output = r.run(root);
    EXPECT_TRUE(r.applied) << r.output;
    EXPECT_TRUE(fs::exists(dir.file("out/geo/wheel.zub"))) << r.output;
    // Only out/geo was created by the test; a folder under "in" would mean that the loaded file's
    // place was used.
    EXPECT_FALSE(fs::exists(dir.file("in/geo")));
}

TEST(ExportGeometry, OptimizedSceneReadsBackWithTheExportedGeometry)
{
    // A scene file optimized by a script that exports its geometry: the
    // written scene refers to geo/wheel.zub, and reading it loads that file.
    TempFolder dir;
    fs::create_directories(dir.file("geo"));
    zuSmartPointer<zuGroup> scene = make<zuGroup>("body");
    scene->appendChild(make<zuGeometry>("wheel"));
    ASSERT_TRUE(writeSceneFile(dir.file("in.zub"), "car", scene));

    // Goes through the manager from loading to writing instead of applying the pass alone, because
    // the external entries recorded by the pass have to reach the written file.
    auto manager = newManager();
    auto registry = script("[OPTIMIZE]\noptimizationCount = 1\n[OPTIMIZATION1]\nname = zuExportGeometry\n"
                           "subDirectory = geo\n");
    manager->getOptManager()->setRegistry(registry.get());
    captured([&] {
        ASSERT_TRUE(manager->getOptManager()->loadFile(dir.file("in.zub").c_str()));
        // The cast chooses the overload for an info; with null the manager works on the scene it
        // has loaded.
        EXPECT_TRUE(manager->getOptManager()->apply(static_cast<Qel::Core::zuInfo*>(nullptr),
                                                    Qel::Core::zuOutsideLoads));
        // out.zub lies in the same folder as in.zub, so the name "geo/wheel.zub", recorded while
        // the pass ran, holds for the written scene as well.
        EXPECT_EQ(manager->getOptManager()->writeFile(dir.file("out.zub").c_str()), Qel::Core::kSuccess);
    });
    ASSERT_TRUE(fs::exists(dir.file("geo/wheel.zub")));

    zuSmartPointer<zuZUBFile> output = make<zuZUBFile>();
    // The read succeeds only if the external reference can be resolved, so it also checks the
    // exported file.
    ASSERT_EQ(output->read(dir.file("out.zub").c_str()), 1) << output->getLastError();
    ASSERT_EQ(output->getExternalEntryCount(), 1);
    EXPECT_STREQ(output->getExternalEntry(0)->getInfoName(), "geo/wheel.zub");
    auto* car = Qel::Sg::zuSceneInfo::dynamicCast(output->getInfoByName("car"));
    ASSERT_NE(car, nullptr);
    auto* body = zuGroup::dynamicCast(car->getSceneGraph());
    ASSERT_NE(body, nullptr);
    ASSERT_EQ(body->getChildCount(), 1);
    auto* wheel = zuGeometry::dynamicCast(body->getChild(0));
    ASSERT_NE(wheel, nullptr);
    EXPECT_STREQ(wheel->getName(), "wheel");
}

// Geometries imported from COLLADA are named after the element, a colon and
// its id; two nodes may give one file name. Each gets a file of its own, and
// the optimized scene reads back whole from any working folder.
TEST(ExportGeometry, EveryNodeGetsAFileTheReaderFollows)
{
    TempFolder dir;
    // The space and the "#" have to be taken as plain characters when the reader builds the path
    // of the geometry files.
    fs::create_directories(dir.file("out dir #1/geo"));
    // All three give the same file name: the colons of the first and third become underscores,
    // which is already the second name. The files are told apart by a number, starting at _2 for
    // the second geometry.
    const char* const names[] = {"triangles:blinn3SG:4212", "triangles_blinn3SG_4212",
                                 "triangles:blinn3SG:4212"};
    zuSmartPointer<zuGroup> scene = make<zuGroup>("body");
    for (const char* name : names) scene->appendChild(make<zuGeometry>(name));
    ASSERT_TRUE(writeSceneFile(dir.file("in.zub"), "car", scene));
    auto manager = newManager();
    auto registry = script("[OPTIMIZE]\noptimizationCount = 1\n[OPTIMIZATION1]\nname = zuExportGeometry\n"
                           "subDirectory = geo\n");
    manager->getOptManager()->setRegistry(registry.get());
    // As zuopt does: the output's place is known before the passes run.
    manager->getOptInterface()->setOutputPath(dir.file("out dir #1/scene.zub").c_str());
    const std::string out = captured([&] {
        ASSERT_TRUE(manager->getOptManager()->loadFile(dir.file("in.zub").c_str()));
        EXPECT_TRUE(manager->getOptManager()->apply(static_cast<Qel::Core::zuInfo*>(nullptr),
                                                    Qel::Core::zuOutsideLoads));
        EXPECT_EQ(manager->getOptManager()->writeFile(dir.file("out dir #1/scene.zub").c_str()),
                  Qel::Core::kSuccess);
    });
    for (const char* file :
         {"triangles_blinn3SG_4212.zub", "triangles_blinn3SG_4212_2.zub", "triangles_blinn3SG_4212_3.zub"})
        EXPECT_TRUE(fs::exists(dir.file(std::string("out dir #1/geo/") + file))) << file << "\n" << out;
    // Lets go of the files held by the global resource, so that the read below has to open the
    // exported ones from disk.
    Qel::Core::zuZUBResource::getGlobal()->unloadAll();

    // Reading from another working folder shows that the references are resolved from the place of
    // the scene file. The result is kept and the folder restored before the ASSERT, which would
    // otherwise leave the test with the wrong folder set for those that follow.
    const fs::path before = fs::current_path();
    fs::current_path(fs::temp_directory_path());
    zuSmartPointer<zuZUBFile> output = make<zuZUBFile>();
    const int read = output->read(dir.file("out dir #1/scene.zub").c_str());
    fs::current_path(before);
    ASSERT_EQ(read, 1) << output->getLastError();
    auto* car = Qel::Sg::zuSceneInfo::dynamicCast(output->getInfoByName("car"));
    ASSERT_NE(car, nullptr);
    auto* body = zuGroup::dynamicCast(car->getSceneGraph());
    ASSERT_NE(body, nullptr);
    ASSERT_EQ(body->getChildCount(), 3);
    // The nodes keep their own names, colons included, and their order; only the file names were
    // changed. The two equal names check that each child still has its geometry.
    for (int i = 0; i < 3; ++i) EXPECT_STREQ(body->getChild(i)->getName(), names[i]) << i;
    Qel::Core::zuZUBResource::getGlobal()->unloadAll();
}

TEST(ExportGeometry, FileReferencesOutsideTheFolderAreNotFollowed)
{
    TempFolder dir;
    fs::create_directories(dir.file("scene"));
    // A file the reference would reach by leaving the scene's folder.
    writeLevel(dir.file("evil.zub"), make<zuGeometry>("evil"));
    // One reference each for a step upwards, an absolute path, a backslash and another file
    // extension. The first leads to a file that exists and holds a fitting root, so its refusal
    // cannot come from a missing file.
    for (const char* reference : {"../evil.zub", "/etc/evil.zub", "sub\\evil.zub", "evil.txt"}) {
        SCOPED_TRACE(reference);
        zuSmartPointer<zuGeometry> outside = make<zuGeometry>("outside");
        zuSmartPointer<zuGroup> holder = make<zuGroup>("holder");
        holder->appendChild(outside);
        // The entry is built by hand, since the export pass does not write such names. With the
        // geometry registered as external, the written file holds the reference in its place.
        zuSmartPointer<Qel::Core::zuExternalDirEntry> entry = make<Qel::Core::zuExternalDirEntry>();
        entry->setInfoName(reference);
        entry->setObjectName("root");
        entry->setObject(outside);
        zuSmartPointer<zuZUBFile> file = make<zuZUBFile>();
        file->insertExternalEntry(entry);
        file->addObject(holder, "root");
        ASSERT_EQ(file->write(dir.file("scene/s.zub").c_str()), 1);
        zuSmartPointer<zuZUBFile> read = make<zuZUBFile>();
        // One reference that is not followed makes the whole read fail, instead of returning a
        // scene with a gap.
        EXPECT_EQ(read->read(dir.file("scene/s.zub").c_str()), 0);
        EXPECT_NE(std::string(read->getLastError()).find("cannot be resolved"), std::string::npos)
            << read->getLastError();
    }
}

} // namespace
} // namespace exttest
