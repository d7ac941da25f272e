// The zuopt program: a ZUB file written here is optimized by the program
// and read back; bad scripts, missing files, failing passes and damaged
// input give their exit statuses; files the passes write go beside the
// output and never outside its folder; mistakes of the script, values out
// of range among them, are named in warnings.
#include <zuopt/zuOpt.h>
#include <zuopt/zuImageHistogram.h>

#include <zucore/zuDirectory.h>
#include <zucore/zuGeometryAttrs.h>
#include <zucore/zuImage.h>
#include <zucore/zuRegistry.h>
#include <zucore/zuTextureAttrs.h>
#include <zucore/zuVertexArray.h>
#include <zusg/zuAttrSet.h>
#include <zusg/zuTransform.h>

#include <nuvra/morvaneext/texture_attr.h>
#include <zutest/TempFolder.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using Qel::Core::zuAdopt;
using Qel::Core::zuSmartPointer;
using Qel::Sg::zuGroup;
using Qel::Sg::zuNode;
using Qel::Sg::zuSceneInfo;

struct ProgramRun {
    int status = -1;
    std::string output;
};

// Runs the program with an argument vector, its standard output in a file.
ProgramRun runProgram(const std::vector<std::string>& args, const std::string& outFile)
{
    ProgramRun r;
    pid_t pid = fork();
    if (pid == 0) {
        int fd = ::open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd >= 0) {
            dup2(fd, 1);
            dup2(fd, 2);
        }
        std::vector<char*> argv{const_cast<char*>(ZUOPT_PROGRAM)};
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(ZUOPT_PROGRAM, argv.data());
        _exit(127);
    }
    int st = 0;
    waitpid(pid, &st, 0);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    std::ifstream in(outFile);
    std::stringstream s;
    s << in.rdbuf();
    r.output = s.str();
    return r;
}

class Zuopt : public testing::Test {
protected:
    zutest::TempFolder dir{"zuopt_prog"};
    void SetUp() override
    {
        Qel::Sg::zuZezRegisterForZUBFiles();
        Qel::libZUOpt_zezRegister();
    }
    std::string file(const std::string& n) const { return dir.file(n); }
    void text(const std::string& n, const std::string& t) const { std::ofstream(file(n)) << t; }

    // A scene info "scene" over r(a(b c) d), node d flagged collidable.
    void writeInput(const std::string& n) const
    {
        auto info = zuAdopt(zuSceneInfo::_instantiate());
        info->setName("scene");
        auto r = zuAdopt(zuGroup::_instantiate());
        auto a = zuAdopt(zuGroup::_instantiate());
        r->setName("r");
        a->setName("a");
        for (const char* leaf : {"b", "c"}) {
            auto x = zuAdopt(zuNode::_instantiate());
            x->setName(leaf);
            a->appendChild(x);
        }
        auto d = zuAdopt(zuNode::_instantiate());
        d->setName("d");
        d->setFlags(zuNode::IS_COLLIDABLE, true);
        r->appendChild(a);
        r->appendChild(d);
        info->setSceneGraph(r);
        auto f = zuAdopt(Qel::Core::zuZUBFile::_instantiate());
        f->appendInfo(info);
        ASSERT_EQ(f->write(file(n).c_str()), 1);
    }

    // The graph of the file's scene info as text: names, flags, children.
    static std::string describe(const zuNode* n)
    {
        if (!n) return "-";
        std::string s = std::string(n->getName()) + ":" + std::to_string(n->getFlags());
        if (auto* g = zuGroup::dynamicCast(n)) {
            s += "(";
            for (int i = 0; i < g->getChildCount(); ++i) s += (i ? " " : "") + describe(g->getChild(i));
            s += ")";
        }
        return s;
    }
    std::string readBack(const std::string& n) const
    {
        auto f = zuAdopt(Qel::Core::zuZUBFile::_instantiate());
        if (!f->read(file(n).c_str())) return std::string("unreadable: ") + f->getLastError();
        auto* info = zuSceneInfo::dynamicCast(f->getInfoByName("scene"));
        return info ? describe(info->getSceneGraph()) : "no scene";
    }
};

TEST_F(Zuopt, RunsRepairAndAMacroPassAndTheOutputReadsBackEqual)
{
    writeInput("in.zub");
    text("nested.ini", "[OPTIMIZE]\noptimizationCount = 1\n[OPTIMIZATION1]\nname = zuRepairHierarchy\n");
    text("script.ini", "[OPTIMIZE]\noptimizationCount = 2\n"
                       "[OPTIMIZATION1]\nname = zuRepairHierarchy\n"
                       "[OPTIMIZATION2]\nname = zuMacroOpt\nfileName = " +
                           file("nested.ini") + "\n");
    ProgramRun r = runProgram({file("script.ini"), file("in.zub"), file("out.zub")}, file("log.txt"));
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("optimization\tzuMacroOpt          \t(  2 /   2)\n"), std::string::npos)
        << r.output;
    EXPECT_EQ(readBack("out.zub"), readBack("in.zub"));
    EXPECT_EQ(readBack("out.zub"), "r:0(a:0(b:0 c:0) d:16)");
}

TEST_F(Zuopt, ExitStatuses)
{
    writeInput("in.zub");
    text("good.ini", "[OPTIMIZE]\noptimizationCount = 1\n[OPTIMIZATION1]\nname = zuRepairHierarchy\n");
    text("nocount.ini", "[OPTIMIZE]\nverbose = true\n");
    text("unknown.ini", "[OPTIMIZE]\noptimizationCount = 1\n[OPTIMIZATION1]\nname = zuNoSuchPass\n");
    text("refused.ini", "[OPTIMIZE]\noptimizationCount = 1\n[OPTIMIZATION1]\nname = zuMacroOpt\n");
    text("broken.zub", "ZUB but not really");
    const std::string sorterWithoutItsParts = std::string(ZUSG_HOSTILE_DATA) + "/zub_sorter_null_refs.zub";
    struct Case {
        const char* name;
        std::vector<std::string> args;
        int status;
        std::string says;
        bool outputWritten;
    } cases[] = {
        {"usage", {file("good.ini")}, 1, "usage: zuopt", false},
        {"missing script",
         {file("none.ini"), file("in.zub"), file("o1.zub")},
         2,
         "Could not load optimization script",
         false},
        {"script without count",
         {file("nocount.ini"), file("in.zub"), file("o2.zub")},
         2,
         "There is no optimization count entry",
         false},
        {"missing input", {file("good.ini"), file("none.zub"), file("o3.zub")}, 3, "Could not load", false},
        {"damaged input", {file("good.ini"), file("broken.zub"), file("o4.zub")}, 3, "Could not load", false},
        {"input of a record without what its class needs",
         {file("good.ini"), sorterWithoutItsParts, file("o9.zub")},
         3,
         "cannot load \"" + sorterWithoutItsParts + "\": damaged object of class zuSorter: its field _",
         false},
        {"unknown pass", {file("unknown.ini"), file("in.zub"), file("o5.zub")}, 4, "skipped", true},
        {"pass not configured",
         {file("refused.ini"), file("in.zub"), file("o6.zub")},
         4,
         "File name not set",
         true},
        {"missing settings",
         {"--settings", file("none.ini"), file("good.ini"), file("in.zub"), file("o7.zub")},
         2,
         "Could not load the settings file",
         false},
        {"output folder missing",
         {file("good.ini"), file("in.zub"), file("no/such/o8.zub")},
         5,
         "Could not write",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProgramRun r = runProgram(c.args, file("log.txt"));
        EXPECT_EQ(r.status, c.status) << r.output;
        EXPECT_NE(r.output.find(c.says), std::string::npos) << r.output;
        if (c.args.size() >= 3) {
            const std::string& out = c.args.back();
            EXPECT_EQ(std::filesystem::exists(out), c.outputWritten) << out;
        }
    }
    // No temporary file is left behind.
    for (auto& e : std::filesystem::directory_iterator(dir.path()))
        EXPECT_EQ(e.path().string().find(".part"), std::string::npos) << e.path();
}

// A scene whose groups each hold the next twice, `depth` deep: a file of
// a few objects whose walks meet 2^depth places.
void writeDoublingChain(const std::string& path, int depth)
{
    auto info = zuAdopt(zuSceneInfo::_instantiate());
    info->setName("scene");
    auto top = zuAdopt(zuGroup::_instantiate());
    zuGroup* at = top;
    for (int i = 1; i < depth; ++i) {
        auto next = zuAdopt(zuGroup::_instantiate());
        at->appendChild(next);
        at->appendChild(next);
        at = next;
    }
    info->setSceneGraph(top);
    auto f = zuAdopt(Qel::Core::zuZUBFile::_instantiate());
    f->appendInfo(info);
    ASSERT_EQ(f->write(path.c_str()), 1);
}

// The input is read within the bound of a model load: a file whose shared
// groups a walk would meet 2^40 times is refused at once, naming the
// setting, and one within the bound runs the statistics pass to its end.
TEST_F(Zuopt, ReadsTheInputWithinTheBoundOfAModelLoad)
{
    writeDoublingChain(file("deep.zub"), 40);
    writeDoublingChain(file("shallow.zub"), 8);
    text("stats.ini", "[OPTIMIZE]\nstats = true\n");
    text("small.ini", "[OPTIMIZE]\nmaxModelMiB = 1\n");
    text("wrong.ini", "[OPTIMIZE]\nmaxModelMiB = lots\n");
    text("script.ini", "[OPTIMIZE]\noptimizationCount = 1\nverbose = true\nstats = true\n"
                       "[OPTIMIZATION1]\nname = zuRepairHierarchy\n");
    const auto run = [this](const std::string& settings, const std::string& input) {
        return runProgram({"--settings", file(settings), file("script.ini"), file(input), file("out.zub")},
                          file("log.txt"));
    };
    ProgramRun deep = run("stats.ini", "deep.zub");
    EXPECT_EQ(deep.status, 3) << deep.output;
    EXPECT_NE(deep.output.find("more than 1024 MiB"), std::string::npos) << deep.output;
    EXPECT_NE(deep.output.find("(the setting maxModelMiB of [OPTIMIZE] in the --settings file)"),
              std::string::npos)
        << deep.output;
    EXPECT_NE(deep.output.find("places of the scene through its shared parts"), std::string::npos)
        << deep.output;

    ProgramRun shallow = run("stats.ini", "shallow.zub");
    EXPECT_EQ(shallow.status, 0) << shallow.output;
    EXPECT_NE(shallow.output.find("zuGroup             :     8 (used   255)"), std::string::npos)
        << shallow.output;

    writeInput("in.zub");
    ProgramRun small = run("small.ini", "in.zub");
    EXPECT_EQ(small.status, 0) << "a small file reads within 1 MiB: " << small.output;
    ProgramRun wrong = run("wrong.ini", "in.zub");
    EXPECT_EQ(wrong.status, 0) << wrong.output;
    EXPECT_NE(
        wrong.output.find("warning: [OPTIMIZE] maxModelMiB = lots is not a whole number of MiB from 1 to "
                          "1048576; 1024 is used"),
        std::string::npos)
        << wrong.output;
}

// A file of a scene and 40 colour histograms whose bits (7 a component)
// size each to 4 MiB of cells once read, as the file holds only the bits:
// read within 16 MiB, it is refused at the histogram whose cells the bound
// refuses, naming the setting, and the run fails.
TEST_F(Zuopt, ObjectsSizedByTheirReadHooksAreReadWithinTheBound)
{
    writeInput("scene.zub");
    {
        auto f = zuAdopt(Qel::Core::zuZUBFile::_instantiate());
        ASSERT_EQ(f->read(file("scene.zub").c_str()), 1) << f->getLastError();
        for (int i = 0; i < 40; ++i) {
            auto h = zuAdopt(Qel::Opt::zuImageHistogram_RGB::_instantiate());
            auto* sigBits = static_cast<Qel::Core::zuMemoryRef<uint32_t>*>(
                Qel::Opt::zuImageHistogramBase::k_sigBits->getValueAddress(h));
            std::fill_n(sigBits->_data, 3, 7u);
            h->truncate(0);
            f->addObject(h);
        }
        ASSERT_EQ(f->write(file("histograms.zub").c_str()), 1);
    }
    text("bound.ini", "[OPTIMIZE]\nmaxModelMiB = 16\n");
    text("script.ini", "[OPTIMIZE]\noptimizationCount = 1\n[OPTIMIZATION1]\nname = zuStripTriangles\n");
    ProgramRun run = runProgram(
        {"--settings", file("bound.ini"), file("script.ini"), file("histograms.zub"), file("out.zub")},
        file("log.txt"));
    EXPECT_EQ(run.status, 3) << run.output;
    EXPECT_NE(run.output.find("more than 16 MiB"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("(the setting maxModelMiB of [OPTIMIZE] in the --settings file)"),
              std::string::npos)
        << run.output;
    EXPECT_FALSE(std::filesystem::exists(file("out.zub")));
}

// The extension passes are laid out beside the program: a script naming
// one runs it as built.
TEST_F(Zuopt, RunsTheExtensionPassesOfTheBuiltTree)
{
    writeInput("in.zub");
    text("names.ini", "[OPTIMIZE]\noptimizationCount = 1\n[OPTIMIZATION1]\nname = zuRemoveNames\n");
    ProgramRun r = runProgram({file("names.ini"), file("in.zub"), file("out.zub")}, file("log.txt"));
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(r.output.find("skipped"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("optimization\tzuRemoveNames"), std::string::npos) << r.output;
}

// A scene "car" over body(wheel geometry) in `n`, made of folders on the way.
void writeCar(const std::string& n)
{
    std::filesystem::create_directories(std::filesystem::path(n).parent_path());
    auto info = zuAdopt(zuSceneInfo::_instantiate());
    info->setName("car");
    auto body = zuAdopt(zuGroup::_instantiate());
    body->setName("body");
    auto wheel = zuAdopt(Qel::Sg::zuGeometry::_instantiate());
    wheel->setName("wheel");
    body->appendChild(wheel);
    info->setSceneGraph(body);
    auto f = zuAdopt(Qel::Core::zuZUBFile::_instantiate());
    f->appendInfo(info);
    ASSERT_EQ(f->write(n.c_str()), 1);
}

const char* const kExportScript =
    "[OPTIMIZE]\noptimizationCount = 1\n[OPTIMIZATION1]\nname = zuExportGeometry\n";

// The output names its exported geometry relative to its own folder: the
// geometry's file is written there, not beside the input, and the output
// reads back whole.
TEST_F(Zuopt, ExportedGeometriesGoBesideTheOutput)
{
    writeCar(file("in/car.zub"));
    std::filesystem::create_directories(file("out/geo"));
    text("export.ini", kExportScript + std::string("subDirectory = geo\n"));
    ProgramRun r = runProgram({file("export.ini"), file("in/car.zub"), file("out/car.zub")}, file("log.txt"));
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_TRUE(std::filesystem::exists(file("out/geo/wheel.zub"))) << r.output;
    EXPECT_FALSE(std::filesystem::exists(file("in/geo/wheel.zub")));
    auto back = zuAdopt(Qel::Core::zuZUBFile::_instantiate());
    ASSERT_EQ(back->read(file("out/car.zub").c_str()), 1) << back->getLastError();
    ASSERT_EQ(back->getExternalEntryCount(), 1);
    EXPECT_STREQ(back->getExternalEntry(0)->getInfoName(), "geo/wheel.zub");
    auto* car = zuSceneInfo::dynamicCast(back->getInfoByName("car"));
    ASSERT_NE(car, nullptr);
    auto* body = zuGroup::dynamicCast(car->getSceneGraph());
    ASSERT_NE(body, nullptr);
    ASSERT_EQ(body->getChildCount(), 1);
    EXPECT_STREQ(body->getChild(0)->getName(), "wheel");
}

// Files the input names (ZUB files of its geometries) and files a pass
// reads by the names of its nodes (levels of detail) are read only inside
// their folders: one that a link there leads outside is refused, said with
// its reason, and not read.
TEST_F(Zuopt, FilesReachedThroughALinkOutOfTheirFolderAreRefusedAndNamed)
{
    const std::string outside = file("outside");
    std::filesystem::create_directories(outside);
    // A geometry exported beside the car, its folder then moved outside and
    // linked back.
    text("export.ini", kExportScript + std::string("subDirectory = geo\n"));
    writeCar(file("in/car.zub"));
    std::filesystem::create_directories(file("linked/geo"));
    ASSERT_EQ(
        runProgram({file("export.ini"), file("in/car.zub"), file("linked/car.zub")}, file("log.txt")).status,
        0);
    std::filesystem::rename(file("linked/geo"), outside + "/geo");
    std::filesystem::create_directory_symlink("../outside/geo", file("linked/geo"));
    // A level of detail of the wheel, outside, that the level folder links to.
    writeCar(outside + "/wheel.zub");
    std::filesystem::create_directories(file("in/levels"));
    std::filesystem::create_symlink("../../outside/wheel.zub", file("in/levels/wheel.zub"));
    text("lod.ini", "[OPTIMIZE]\noptimizationCount = 1\n[OPTIMIZATION1]\nname = zuCreateLod\nlodCount = 1\n"
                    "directory1 = levels\n");
    text("good.ini", "[OPTIMIZE]\noptimizationCount = 1\n[OPTIMIZATION1]\nname = zuRepairHierarchy\n");

    struct Case {
        const char* name;
        std::vector<std::string> args;
        int status;
        const char* says;
    } cases[] = {
        {"a geometry's file", {file("good.ini"), file("linked/car.zub"), file("o1.zub")}, 3, "geo/wheel.zub"},
        {"a level of detail", {file("lod.ini"), file("in/car.zub"), file("o2.zub")}, 4, "File not read"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProgramRun r = runProgram(c.args, file("log.txt"));
        EXPECT_EQ(r.status, c.status) << r.output;
        EXPECT_NE(r.output.find(c.says), std::string::npos) << r.output;
        EXPECT_NE(r.output.find("leaves the folder of the document that names it through a link"),
                  std::string::npos)
            << r.output;
    }
}

// A sub-folder that leaves the output's folder is refused before anything
// is written; one that cannot be written to fails the pass. Either way the
// program ends with the status of a pass problem.
TEST_F(Zuopt, ExportFoldersOutsideOrUnwritableFailThePass)
{
    struct Case {
        const char* name;
        std::string subDirectory;
        std::string says;
    } cases[] = {
        {"parent folder", "../x",
         "warning: [OPTIMIZATION1] subDirectory = ../x leaves the folder of the optimized "
         "file; zuExportGeometry writes nothing\n"},
        {"climbing back out", "geo/../../x", "subDirectory = geo/../../x leaves the folder"},
        {"absolute folder", file("x"), "leaves the folder of the optimized file"},
        {"missing folder", "missing", "error writing " + file("out/missing/wheel.zub") + "\n"},
    };
    writeCar(file("in/car.zub"));
    std::filesystem::create_directories(file("x"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(file("out"));
        std::filesystem::create_directories(file("out"));
        text("export.ini", kExportScript + std::string("subDirectory = ") + c.subDirectory + "\n");
        ProgramRun r =
            runProgram({file("export.ini"), file("in/car.zub"), file("out/car.zub")}, file("log.txt"));
        EXPECT_EQ(r.status, 4) << r.output;
        EXPECT_NE(r.output.find(c.says), std::string::npos) << r.output;
        EXPECT_TRUE(std::filesystem::exists(file("out/car.zub")));
        EXPECT_FALSE(std::filesystem::exists(file("x/wheel.zub")));
        EXPECT_FALSE(std::filesystem::exists(file("out/missing")));
    }
}

// Mistakes of the script are named with their section and key, also in a
// silent script, and make the program end with the status of a pass
// problem; the output is written with the passes that ran.
TEST_F(Zuopt, ScriptMistakesAreNamedAndFailTheRun)
{
    writeInput("in.zub");
    struct Case {
        const char* name;
        const char* script;
        const char* says;
    } cases[] = {
        {"value that does not fit",
         "[OPTIMIZE]\noptimizationCount = 1\n[OPTIMIZATION1]\nname = zuStripTriangles\n"
         "minNumberOfTriangle = lots\n",
         "warning: [OPTIMIZATION1] minNumberOfTriangle = lots is not a whole number; zuStripTriangles keeps "
         "5\n"},
        {"misspelt key",
         "[OPTIMIZE]\noptimizationCount = 1\n[OPTIMIZATION1]\nname = zuStripTriangles\n"
         "minNumberOfTriangles = 3\n",
         "warning: [OPTIMIZATION1] minNumberOfTriangles = 3 was not used by zuStripTriangles\n"},
        {"count above the sections",
         "[OPTIMIZE]\noptimizationCount = 3\n[OPTIMIZATION1]\nname = zuRepairHierarchy\n",
         "warning: [OPTIMIZE] optimizationCount = 3, but the script has no section OPTIMIZATION2 to "
         "OPTIMIZATION3\n"},
        {"silent script",
         "[OPTIMIZE]\noptimizationCount = 1\nverbose = false\n[OPTIMIZATION1]\nname = zuRepairHierarchy\n"
         "colour = red\n",
         "warning: [OPTIMIZATION1] colour = red was not used by zuRepairHierarchy\n"},
        // Values outside the range of their setting.
        {"negative unsigned count",
         "[OPTIMIZE]\noptimizationCount = 1\n[OPTIMIZATION1]\nname = zuStripTriangles\nminNumberOfTriangle = "
         "-5\n",
         "warning: [OPTIMIZATION1] minNumberOfTriangle = -5 is not a whole number of at least 0; "
         "zuStripTriangles keeps 5\n"},
        {"negative level count",
         "[OPTIMIZE]\noptimizationCount = 1\n[OPTIMIZATION1]\nname = zuCreateLod\nlodCount = -1\n"
         "directory1 = lod\n",
         "warning: [OPTIMIZATION1] lodCount = -1 is not a whole number from 0 to 64; zuCreateLod keeps 1\n"},
        {"negative factor",
         "[OPTIMIZE]\noptimizationCount = 1\n[OPTIMIZATION1]\nname = zuResizeImage\nwidthFactor = -1\n",
         "warning: [OPTIMIZATION1] widthFactor = -1 is not a number above 0; zuResizeImage keeps 0.5\n"},
        {"factor of zero",
         "[OPTIMIZE]\noptimizationCount = 1\n[OPTIMIZATION1]\nname = zuResizeImage\nwidthFactor = 0\n",
         "warning: [OPTIMIZATION1] widthFactor = 0 is not a number above 0; zuResizeImage keeps 0.5\n"},
        {"key read by the pass itself",
         "[OPTIMIZE]\noptimizationCount = 1\n[OPTIMIZATION1]\nname = zuResizeImage\nwidthHeightFactor = -2\n",
         "warning: [OPTIMIZATION1] widthHeightFactor = -2 is not a number above 0; zuResizeImage keeps its "
         "width and height factors\n"},
        {"number of no filter",
         "[OPTIMIZE]\noptimizationCount = 1\n[OPTIMIZATION1]\nname = zuResizeImage\nfilterType = 9\n",
         "warning: [OPTIMIZATION1] filterType = 9 is not a name or number of its values; zuResizeImage keeps "
         "6\n"},
        {"share above one",
         "[OPTIMIZE]\noptimizationCount = 1\n[OPTIMIZATION1]\nname = zuSpatialPartition\nloose = 2\n",
         "warning: [OPTIMIZATION1] loose = 2 is not a number from 0 to 1; zuSpatialPartition keeps 0.49\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        text("script.ini", c.script);
        std::filesystem::remove(file("out.zub"));
        ProgramRun r = runProgram({file("script.ini"), file("in.zub"), file("out.zub")}, file("log.txt"));
        EXPECT_EQ(r.status, 4) << r.output;
        EXPECT_NE(r.output.find(c.says), std::string::npos) << r.output;
        EXPECT_EQ(readBack("out.zub"), "r:0(a:0(b:0 c:0) d:16)");
    }
}

// A scene "car" over body(wheel, door), two geometries; the wheel holds a
// texture of a 4 x 2 image "c:/tex/wood.tga", and with `lie` a vertex
// array and an image whose sizes do not match what they hold.
void writeTexturedCar(const std::string& n, bool lie = false)
{
    std::filesystem::create_directories(std::filesystem::path(n).parent_path());
    auto info = zuAdopt(zuSceneInfo::_instantiate());
    info->setName("car");
    auto body = zuAdopt(zuGroup::_instantiate());
    body->setName("body");
    auto wheel = zuAdopt(Qel::Sg::zuGeometry::_instantiate());
    wheel->setName("wheel");
    auto image = zuAdopt(Qel::Gfx::zuImage::_instantiate());
    image->setName("c:/tex/wood.tga");
    ASSERT_TRUE(image->allocateImageMemory(4, 2, Qel::Gfx::ZU_GFX_TEXTURE_FORMAT_RGBA_8888_32));
    auto texture = zuAdopt(Qel::Attrs::zuTextureAttr::_instantiate());
    texture->setImage(image, 0);
    wheel->addGeometryAttr(texture);
    if (lie) {
        Qel::Gfx::zuImage::k_width->setFromText(image, "1000");
        auto shape = zuAdopt(Qel::Attrs::zuGeometryAttr::_instantiate());
        zuSmartPointer<Qel::Gfx::zuVertexArray> vertices =
            zuAdopt(Qel::Gfx::zuVertexArray::create(Qel::Gfx::zuVertexFormat::make(true, false, false), 3));
        Qel::Gfx::zuVertexArray::k_vertexCount->setFromText(vertices, "1000000");
        shape->setVertexArray(vertices);
        wheel->addGeometryAttr(shape);
    }
    auto door = zuAdopt(Qel::Sg::zuGeometry::_instantiate());
    door->setName("door");
    body->appendChild(wheel);
    body->appendChild(door);
    info->setSceneGraph(body);
    auto f = zuAdopt(Qel::Core::zuZUBFile::_instantiate());
    f->appendInfo(info);
    ASSERT_EQ(f->write(n.c_str()), 1);
}

// What a pass builds counts against the bound of a model load: a resize of
// the car's 4 x 2 texture by 1024 (32 MiB of pixels) within 1 MiB fails the
// pass, naming the setting, and leaves the image as it was.
TEST_F(Zuopt, PassesBuildWithinTheBoundOfAModelLoad)
{
    writeTexturedCar(file("car.zub"));
    text("small.ini", "[OPTIMIZE]\nmaxModelMiB = 1\n");
    text("large.ini", "[OPTIMIZE]\nmaxModelMiB = 64\n");
    text("resize.ini", "[OPTIMIZE]\noptimizationCount = 1\n[OPTIMIZATION1]\nname = zuResizeImage\n"
                       "widthHeightFactor = 1024\nfilterType = NEAREST\n");
    const auto run = [this](const std::string& settings) {
        return runProgram(
            {"--settings", file(settings), file("resize.ini"), file("car.zub"), file("out.zub")},
            file("log.txt"));
    };
    ProgramRun refused = run("small.ini");
    EXPECT_EQ(refused.status, 4) << refused.output;
    EXPECT_NE(refused.output.find("the pass zuResizeImage would take more than 1 MiB"), std::string::npos)
        << refused.output;
    EXPECT_NE(refused.output.find("(the setting maxModelMiB of [OPTIMIZE] in the --settings file)"),
              std::string::npos)
        << refused.output;

    ProgramRun within = run("large.ini");
    EXPECT_EQ(within.status, 0) << within.output;
}

zuSmartPointer<Qel::Core::zuZUBFile> readZub(const std::string& path)
{
    auto f = zuAdopt(Qel::Core::zuZUBFile::_instantiate());
    f->read(path.c_str());
    return f;
}

// An exported geometry is written through the optimizer interface: its
// file names the PNG files of its images, from its own folder, where they
// lie below it (elsewhere the pixels stay inside), and holds neither the
// scene nor references that hold only from the scene's folder; every file
// reads back.
TEST_F(Zuopt, ExportedGeometriesReferToTheirImagesFromTheirOwnFolder)
{
    struct Case {
        const char* name;
        const char* imageFolder;
        const char* geometryFolder;
        const char* entryFolder; // null: the pixels stay in the geometry's file
    } cases[] = {
        {"beside the output", "png", "", "png"},
        {"images below the geometries", "geo/png", "geo", "png"},
        {"images beside the geometries", "png", "geo", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(file("out"));
        std::filesystem::create_directories(file("out/") + c.imageFolder);
        std::filesystem::create_directories(file("out/") + c.geometryFolder);
        writeTexturedCar(file("in/car.zub"));
        text("export.ini", std::string("[OPTIMIZE]\noptimizationCount = 2\n"
                                       "[OPTIMIZATION1]\nname = zuImageExternal\nimageSubDirectory = ") +
                               c.imageFolder + "\n[OPTIMIZATION2]\nname = zuExportGeometry\nsubDirectory = " +
                               c.geometryFolder + "\n");
        ProgramRun r =
            runProgram({file("export.ini"), file("in/car.zub"), file("out/car.zub")}, file("log.txt"));
        EXPECT_EQ(r.status, 0) << r.output;
        const std::string geometries = file("out/") + c.geometryFolder + (*c.geometryFolder ? "/" : "");
        for (const std::string& path :
             {geometries + "door.zub", geometries + "wheel.zub", file("out/car.zub")}) {
            zuSmartPointer<Qel::Core::zuZUBFile> back = readZub(path);
            EXPECT_EQ(back->getRootCount() > 0, true) << path << ": " << back->getLastError();
        }
        zuSmartPointer<Qel::Core::zuZUBFile> wheel = readZub(geometries + "wheel.zub");
        EXPECT_EQ(wheel->getInfoList() ? wheel->getInfoList()->getCount() : 0, 0) << "the scene stays out";
        auto* node = Qel::Sg::zuGeometry::dynamicCast(wheel->getObjectByName("root"));
        ASSERT_NE(node, nullptr) << wheel->getLastError();
        ASSERT_EQ(wheel->getImageEntryCount(), c.entryFolder ? 1 : 0);
        if (c.entryFolder) {
            EXPECT_STREQ(wheel->getImageEntry(0)->getDirectoryName(), c.entryFolder);
            EXPECT_STREQ(wheel->getImageEntry(0)->getEntryName(), "wood.png");
        }
        auto* texture = Qel::Attrs::zuTextureAttr::dynamicCast(node->getGeometryAttr(0));
        ASSERT_NE(texture, nullptr);
        ASSERT_NE(texture->getImage(0), nullptr);
        EXPECT_EQ(texture->getImage(0)->getWidth(), 4);
    }
}

// Failures of the passes are named in warnings, also in a silent script,
// and make the program end with the status of a pass problem, the output
// written: an image that cannot be resized, a level-of-detail pass whose
// defaults read no file, an image folder missing from the script, and
// files that would be written outside the output's folder.
TEST_F(Zuopt, PassFailuresAreNamedAndFailTheRun)
{
    writeTexturedCar(file("in/car.zub"));
    std::filesystem::create_directories(file("out"));
    std::filesystem::create_directories(file("x"));
    struct Case {
        const char* name;
        std::string pass; // the keys of [OPTIMIZATION1]
        std::string says;
    } cases[] = {
        {"image too large", "name = zuResizeImage\nwidthFactor = 1e9\nheightFactor = 1e9\n",
         "warning: the image c:/tex/wood.tga could not be resized to 1073741824x1073741824 pixels; it keeps "
         "its size\n"},
        {"error the engine reports", "name = zuResizeImage\nwidthFactor = 1e9\nheightFactor = 1e9\n",
         "warning: the passes met 1 error (above); the output may lack what it concerns\n"},
        {"levels of detail by default", "name = zuCreateLod\n",
         "warning: [OPTIMIZATION1] zuCreateLod has no key directory1: no level of detail reads a file, and "
         "the "
         "first geometry is replaced by empty levels\n"},
        {"no image folder", "name = zuImageExternal\n",
         "warning: [OPTIMIZATION1] imageSubDirectory names no folder; zuImageExternal needs "
         "imageSubDirectory"},
        {"images outside", "name = zuImageExternal\nimageSubDirectory = ../x\n",
         "warning: [OPTIMIZATION1] imageSubDirectory = ../x leaves the folder of the optimized file"},
        {"macro texture above", "name = zuGenerateMacroTexture\noutputTextureName = ../escape.png\n",
         "warning: [OPTIMIZATION1] outputTextureName = ../escape.png leaves the folder of the optimized "
         "file; "
         "zuGenerateMacroTexture is not configured\n"},
        {"macro texture elsewhere",
         "name = zuGenerateMacroTexture\noutputTextureName = " + file("escape.png") + "\n",
         "outputTextureName = " + file("escape.png") + " leaves the folder of the optimized file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        text("script.ini", "[OPTIMIZE]\noptimizationCount = 1\nverbose = false\n[OPTIMIZATION1]\n" + c.pass);
        std::filesystem::remove(file("out/car.zub"));
        ProgramRun r =
            runProgram({file("script.ini"), file("in/car.zub"), file("out/car.zub")}, file("log.txt"));
        EXPECT_EQ(r.status, 4) << r.output;
        EXPECT_NE(r.output.find(c.says), std::string::npos) << r.output;
        EXPECT_TRUE(std::filesystem::exists(file("out/car.zub")));
        EXPECT_FALSE(std::filesystem::exists(file("escape.png")));
        EXPECT_TRUE(std::filesystem::is_empty(file("x")));
    }
}

// A run that ends without its output leaves nothing beside it: the macro
// texture and the external images the passes made for it go again, and an
// image that was there before the run stays.
TEST_F(Zuopt, AFailedRunLeavesNothingThePassesMadeForItsOutput)
{
    writeTexturedCar(file("in/car.zub"));
    // The output names a folder: the passes write into it, the output cannot be written.
    std::filesystem::create_directories(file("out/car.zub"));
    text("out/car.zub/before.png", "there before the run");
    text("script.ini", "[OPTIMIZE]\noptimizationCount = 2\nverbose = false\n"
                       "[OPTIMIZATION1]\nname = zuGenerateMacroTexture\noutputTextureName = gen.png\n"
                       "[OPTIMIZATION2]\nname = zuImageExternal\nimageSubDirectory = images\n");
    std::filesystem::create_directories(file("out/car.zub/images"));
    ProgramRun r = runProgram({file("script.ini"), file("in/car.zub"), file("out/car.zub")}, file("log.txt"));
    EXPECT_EQ(r.status, 5) << r.output;
    std::vector<std::string> left;
    for (const auto& e : std::filesystem::recursive_directory_iterator(file("out/car.zub")))
        if (!e.is_directory()) left.push_back(e.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"before.png"}) << r.output;
}

// The bytes of a file, empty when it cannot be read.
std::string bytesOfFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A scene info "scene" whose root holds two attribute sets, each binding a
// texture of its own to a geometry with texture coordinates: the macro
// texture pass makes one image of the two.
void writeTwoTextures(const std::string& path)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    auto root = zuAdopt(zuGroup::_instantiate());
    root->setName("root");
    for (const char* name : {"a.png", "b.png"}) {
        auto image = zuAdopt(Qel::Gfx::zuImage::_instantiate());
        image->setName(name);
        ASSERT_TRUE(image->allocateImageMemory(32, 32, Qel::Gfx::ZU_GFX_TEXTURE_FORMAT_RGBA_8888_32));
        auto texture = zuAdopt(Qel::Attrs::zuTextureAttr::_instantiate());
        texture->setImage(image, 0);
        auto bind = zuAdopt(Qel::Attrs::zuTextureBindAttr::_instantiate());
        bind->setTexture(texture);
        auto set = zuAdopt(Qel::Sg::zuAttrSet::_instantiate());
        set->setName(name);
        set->appendAttr(bind);
        auto shape = zuAdopt(Qel::Attrs::zuGeometryAttr::_instantiate());
        ASSERT_TRUE(shape->configureVertexArray(Qel::Gfx::zuVertexFormat::make(true, false, false, 1), 2));
        shape->getVertexArray()->setTextureCoord(0, 1, Qel::Math::zuVec2f(1, 1));
        auto geometry = zuAdopt(Qel::Sg::zuGeometry::_instantiate());
        geometry->setName(name);
        geometry->addGeometryAttr(shape);
        set->appendChild(geometry);
        root->appendChild(set);
    }
    auto info = zuAdopt(zuSceneInfo::_instantiate());
    info->setName("scene");
    info->setSceneGraph(root);
    auto f = zuAdopt(Qel::Core::zuZUBFile::_instantiate());
    f->appendInfo(info);
    ASSERT_EQ(f->write(path.c_str()), 1);
}

// A run that ends without its output keeps every file that was there before
// it byte for byte: what the passes write waits, as drafts, for the output
// to be written, and goes with a run that fails. A run that writes its
// output replaces the files.
TEST_F(Zuopt, AFailedRunKeepsTheFilesThatWereThereBeforeIt)
{
    writeTexturedCar(file("in/car.zub"));
    writeTwoTextures(file("in/two.zub"));
    struct Case {
        const char* name;
        const char* input;
        std::string pass;
        const char* fileOfThePass; // in the output's folder
    };
    const Case cases[] = {
        {"macro texture", "in/two.zub", "name = zuGenerateMacroTexture\noutputTextureName = gen.png\n",
         "gen.png"},
        {"exported geometry", "in/car.zub", "name = zuExportGeometry\nsubDirectory = geo\n", "geo/wheel.zub"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        text("script.ini", "[OPTIMIZE]\noptimizationCount = 1\nverbose = false\n[OPTIMIZATION1]\n" + c.pass);
        // The output names a folder: the pass writes into it, the output
        // cannot be written.
        std::filesystem::remove_all(file("out"));
        std::filesystem::create_directories(file("out/car.zub/geo"));
        const std::string before = file(std::string("out/car.zub/") + c.fileOfThePass);
        text(std::string("out/car.zub/") + c.fileOfThePass, "there");
        ProgramRun r = runProgram({file("script.ini"), file(c.input), file("out/car.zub")}, file("log.txt"));
        EXPECT_EQ(r.status, 5) << r.output;
        EXPECT_EQ(bytesOfFile(before), "there") << r.output;
        std::vector<std::string> left;
        for (const auto& e : std::filesystem::recursive_directory_iterator(file("out")))
            if (!e.is_directory()) left.push_back(e.path().filename().string());
        EXPECT_EQ(left, std::vector<std::string>{std::filesystem::path(before).filename().string()});

        // The output written, the pass's file takes the place of the one there.
        std::filesystem::create_directories(file("done/geo"));
        text(std::string("done/") + c.fileOfThePass, "there");
        r = runProgram({file("script.ini"), file(c.input), file("done/car.zub")}, file("log.txt"));
        EXPECT_EQ(r.status, 0) << r.output;
        EXPECT_NE(bytesOfFile(file(std::string("done/") + c.fileOfThePass)), "there") << r.output;
        EXPECT_TRUE(std::filesystem::exists(file("done/car.zub")));
        for (const auto& e : std::filesystem::recursive_directory_iterator(file("done")))
            EXPECT_EQ(e.path().string().find(".part"), std::string::npos) << e.path();
        std::filesystem::remove_all(file("done"));
    }
}

// A damaged part of the input that the reader empties (a vertex array or an
// image whose sizes do not match what they hold) is named, and the program
// ends with the status of a problem, the output written without it.
TEST_F(Zuopt, EmptiedPartsOfTheInputFailTheRun)
{
    writeTexturedCar(file("in/car.zub"), true);
    text("good.ini", "[OPTIMIZE]\noptimizationCount = 1\n[OPTIMIZATION1]\nname = zuRepairHierarchy\n");
    ProgramRun r = runProgram({file("good.ini"), file("in/car.zub"), file("out.zub")}, file("log.txt"));
    EXPECT_EQ(r.status, 4) << r.output;
    EXPECT_NE(r.output.find("vertex array read from a file does not match its format and count; emptied"),
              std::string::npos)
        << r.output;
    EXPECT_NE(r.output.find("image \"c:/tex/wood.tga\" read from a file does not match its size and format; "
                            "emptied"),
              std::string::npos)
        << r.output;
    EXPECT_NE(
        r.output.find("warning: " + file("in/car.zub") +
                      " was read with 2 damaged parts left out or emptied (the errors above); the output "
                      "lacks them\n"),
        std::string::npos)
        << r.output;
    EXPECT_GT(readZub(file("out.zub"))->getRootCount(), 0);
}

// Numbers of the input no step can use (a matrix that is not finite, a
// zero up vector) are repaired and named, and fail the run as emptied parts do.
TEST_F(Zuopt, NumbersOfTheInputNoStepCanUseAreRepairedNamedAndFailTheRun)
{
    auto info = zuAdopt(zuSceneInfo::_instantiate());
    info->setName("scene");
    info->setUpVector(Qel::Math::zuVec3f(0.f, 0.f, 0.f));
    auto wheel = zuAdopt(Qel::Sg::zuTransform::_instantiate());
    wheel->setName("wheel");
    Qel::Math::zuMatrix44f m;
    m.m[0][0] = std::numeric_limits<float>::quiet_NaN();
    wheel->setMatrix(&m);
    info->setSceneGraph(wheel);
    auto f = zuAdopt(Qel::Core::zuZUBFile::_instantiate());
    f->appendInfo(info);
    ASSERT_EQ(f->write(file("nan.zub").c_str()), 1);
    text("good.ini", "[OPTIMIZE]\noptimizationCount = 1\n[OPTIMIZATION1]\nname = zuRepairHierarchy\n");
    ProgramRun r = runProgram({file("good.ini"), file("nan.zub"), file("out.zub")}, file("log.txt"));
    EXPECT_EQ(r.status, 4) << r.output;
    EXPECT_NE(
        r.output.find("zuTransform \"wheel\" read from a file holds nan in its field _m, a value that is not "
                      "finite; the identity is used instead"),
        std::string::npos)
        << r.output;
    EXPECT_NE(r.output.find("zuSceneInfo \"scene\" read from a file holds the up vector (0, 0, 0)"),
              std::string::npos)
        << r.output;
    EXPECT_NE(r.output.find(" was read with 2 damaged parts left out or emptied"), std::string::npos)
        << r.output;
}

// Keys that a pass's configure reads in a form of its own (a format's or
// filter's name, "include") are no mistakes of the field reader: the run
// draws no warning.
TEST_F(Zuopt, ValuesAPassReadsInItsOwnFormDrawNoWarning)
{
    writeInput("in.zub");
    text("own.ini",
         "[OPTIMIZE]\noptimizationCount = 2\n"
         "[OPTIMIZATION1]\nname = zuConvertImage\nformat = RGBA_8888_32\norder = DX\nisExclude = include\n"
         "[OPTIMIZATION2]\nname = zuUseMipmap\nminFilter = Linear\nisExclude = include\n");
    ProgramRun r = runProgram({file("own.ini"), file("in.zub"), file("out.zub")}, file("log.txt"));
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(r.output.find("warning:"), std::string::npos) << r.output;
}

// Wrong arguments name what is wrong before the usage.
TEST_F(Zuopt, WrongArgumentsAreNamed)
{
    struct Case {
        const char* name;
        std::vector<std::string> args;
        const char* says;
    } cases[] = {
        {"unknown option", {"--bogus", "a", "b", "c"}, "zuopt: unknown option --bogus\nusage: zuopt"},
        {"settings without a file",
         {"a", "b", "c", "--settings"},
         "zuopt: --settings needs the engine settings file after it\n"},
        {"two files", {"a", "b"}, "zuopt: takes three files, SCRIPT.ini IN.zub OUT.zub; 2 given\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProgramRun r = runProgram(c.args, file("log.txt"));
        EXPECT_EQ(r.status, 1) << r.output;
        EXPECT_NE(r.output.find(c.says), std::string::npos) << r.output;
    }
}

// The disk-cache file of a textured model holds the host's texture
// attribute: the program reads it, keeps it and writes it out again.
TEST_F(Zuopt, ReadsTheHostTextureAttributeOfTheLoadersFiles)
{
    nuvra::tnmorvaneext_zezRegister();
    auto info = zuAdopt(zuSceneInfo::_instantiate());
    info->setName("scene");
    auto set = zuAdopt(Qel::Sg::zuAttrSet::_instantiate());
    set->setName("r");
    auto texture = zuAdopt(nuvra::morvaneext::TNTextureAttr::_instantiate());
    set->appendAttr(texture);
    info->setSceneGraph(set);
    auto f = zuAdopt(Qel::Core::zuZUBFile::_instantiate());
    f->appendInfo(info);
    ASSERT_EQ(f->write(file("textured.zub").c_str()), 1);
    text("good.ini", "[OPTIMIZE]\noptimizationCount = 1\n[OPTIMIZATION1]\nname = zuRepairHierarchy\n");

    ProgramRun r = runProgram({file("good.ini"), file("textured.zub"), file("out.zub")}, file("log.txt"));
    EXPECT_EQ(r.status, 0) << r.output;
    auto back = zuAdopt(Qel::Core::zuZUBFile::_instantiate());
    ASSERT_TRUE(back->read(file("out.zub").c_str())) << back->getLastError();
    auto* scene = zuSceneInfo::dynamicCast(back->getInfoByName("scene"));
    ASSERT_NE(scene, nullptr);
    auto* root = Qel::Sg::zuAttrSet::dynamicCast(scene->getSceneGraph());
    ASSERT_NE(root, nullptr);
    ASSERT_EQ(root->getAttrCount(), 1);
    EXPECT_NE(nuvra::morvaneext::TNTextureAttr::dynamicCast(root->getAttr(0)), nullptr);
}

} // namespace
