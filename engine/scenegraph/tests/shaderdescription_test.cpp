// Shader descriptions: the shader folder and the factory list, the file
// cache, interpretation into passes, processor, user values and data pumps,
// the fallback to one empty pass for every failure and hostile file, and
// factories in ZUB files.
#include "render_fixture.h"

#include <zucore/ZezCore.h>

#include <zutest/TempFolder.h>

#include <filesystem>
#include <vector>

namespace sgtest {
namespace {

namespace fs = std::filesystem;
using Qel::Core::ZezCore;
using Qel::Core::zuObjectStringMap;
using Qel::Math::zuVec4f;
using Qel::Utils::zuDataPumpInterface;
using Qel::Utils::zuVec4fObject;
using zutest::TempFolder;

// Turns a vector into one string so that a single EXPECT_EQ compares all four components and
// prints them on failure. std::to_string writes six decimals, so 0.25 becomes "0.250000" and
// differences below the sixth decimal disappear.
std::string text(const zuVec4f& v)
{
    return std::to_string(v.x) + ' ' + std::to_string(v.y) + ' ' + std::to_string(v.z) + ' ' +
           std::to_string(v.w);
}

// ZUSG_TEST_DATA has to be a string literal supplied by the build. SetUp and TearDown both return
// to this folder, so a test starts from the fixture descriptions unless it calls useFolder itself.
const std::string kShaderData = std::string(ZUSG_TEST_DATA) + "/shaders";

// A shader function of the tests: the colour written in its text.
class zuTestColourFunction : public zuShaderFunction {
    ZU_DECLARE_CLASS(zuTestColourFunction)
public:
    zuSmartPointer<zuObject> evaluate() override
    {
        zuSmartPointer<zuVec4fObject> v = make<zuVec4fObject>();
        zuVec4f c;
        // All four numbers must parse: "0.25 0.5 0.75 1" gives 4 and a colour, while "0.25 0.5"
        // gives 2 and a null result instead of a half-filled vector.
        if (sscanf(_text.c_str(), "%f %f %f %f", &c.x, &c.y, &c.z, &c.w) != 4) return {};
        v->setValue(c);
        return v;
    }
    ZU_FIELD_HANDLE(String, text);
    Qel::Core::zuStringRef _text;
};
ZU_CLASS(zuTestColourFunction, zuShaderFunction, ZU_CONCRETE, ZU_FIELD(text))

// Opens the factory's protected file readers to the tests.
class zuTestShaderFactory : public zuIniShaderFactory {
    ZU_DECLARE_CLASS(zuTestShaderFactory)
public:
    using zuIniShaderFactory::loadRegistryFile;
    using zuIniShaderFactory::loadTextFile;
};
ZU_CLASS(zuTestShaderFactory, zuIniShaderFactory, ZU_CONCRETE)

struct Descriptions : TraversalFixture {
    void SetUp() override
    {
        // The base fixture comes first. The test classes are registered before the folder is read,
        // so a description that names one of them can find it by the time a shader is configured.
        TraversalFixture::SetUp();
        zuTestColourFunction::zezRegister();
        zuTestShaderFactory::zezRegister();
        useFolder(kShaderData);
    }
    void TearDown() override
    {
        // The registry is shared by the whole process, so a folder chosen by one test would still
        // be in force in the next. The setting is put back and the factory list rebuilt before the
        // base fixture is torn down.
        zuRegistry* r = ZezCore::getGlobalRegistry();
        int s = r->findSection("Shaders", true);
        r->removeKey(s, "implementations");
        useFolder(kShaderData);
        TraversalFixture::TearDown();
    }
    // Writes the setting first and refreshes afterwards, because the new list is built from the
    // setting in force at that moment. Changing the registry without the refresh would leave the
    // factories of the previous folder listed.
    static void useFolder(const std::string& folder)
    {
        zuRegistry* r = ZezCore::getGlobalRegistry();
        r->setValue(r->findSection("Shaders", true), "shaderFilePath", folder.c_str());
        zuIniShaderManager::refreshFactoryList();
    }
    // Searches the list as it is now, so call it after useFolder and not before. An unknown name
    // gives null, which several tests rely on to show that a file was not listed.
    static zuShaderFactory* factory(const char* name)
    {
        return zuShaderInfo::getSystemInfo()->findFactory(name);
    }
    // Builds the shader without configuring it. That happens later, either through frame() or
    // through an explicit configure(), so a test can still add user values to the object mappings
    // in between.
    zuSmartPointer<zuInterpretedShader> shaderOf(zuShaderFactory* f, std::initializer_list<zuNode*> children)
    {
        zuSmartPointer<zuInterpretedShader> s = make<zuInterpretedShader>();
        s->getInterpretedData()->setFactory(f);
        for (zuNode* c : children) s->appendChild(c);
        return s;
    }
    // The shader holds exactly the base configuration: one pass, one
    // empty list pushed and popped, drawing the children.
    static void expectOneEmptyPass(zuSimpleShader* s)
    {
        // An ASSERT in here leaves only this helper, not the calling test, which runs on after a
        // failure. The helper returns void because the ASSERT macros require it.
        zuShaderData* d = s->getShaderData();
        ASSERT_EQ(d->getPassCount(), 1);
        ASSERT_NE(d->getPushList(0), nullptr);
        EXPECT_EQ(d->getPushList(0)->getCount(), 0);
        EXPECT_EQ(d->getPopList(0), d->getPushList(0));
        EXPECT_EQ(d->getChildList(0), nullptr);
    }
};

// ---- the shader folder and the factory list ----------------------------------------------------

TEST_F(Descriptions, FactoriesAreNamedAfterTheirInterfaceSections)
{
    for (const char* name :
         {"empty", "MovieShader", "BillboardShader", "HostileType", "HostilePath", "HostileWords"})
        EXPECT_NE(factory(name), nullptr) << name;
    // The lookup returns the general factory type; the implementation name and the attribute lists
    // belong to the ini factory, hence the cast. "MovieShader" is the section named in the
    // interface, while "movie.asd" is the file it came from.
    auto* movie = zuIniShaderFactory::dynamicCast(factory("MovieShader"));
    ASSERT_NE(movie, nullptr);
    EXPECT_STREQ(movie->getImplementationName(), "movie.asd");
    ASSERT_EQ(movie->getAttrNames()->getCount(), 2);
    EXPECT_STREQ(movie->getAttrNames()->get(1)->getName(), "shader_childList");
    EXPECT_STREQ(movie->getAttrTypes()->get(0)->getName(), "vec4");
    EXPECT_STREQ(movie->getInterfaceParameterString("description")->getValue(),
                 "cells of a sheet shown one after the other");
    EXPECT_EQ(movie->getInterfaceParameterString("missing"), nullptr);
    // resolve() replaces an unknown name by the "empty" factory, where findFactory() answers null.
    EXPECT_EQ(zuShaderInfo::getSystemInfo()->resolve("unknown"), factory("empty"));
}

TEST_F(Descriptions, TheSettingWinsEvenWhenItsFolderIsMissing)
{
    TempFolder home;
    // A sound description in the place where the search would look if the setting did not win. If
    // "FromHome" turned up in the list, the search would have gone past the missing folder.
    home.write("shaders/other.asd", "[Interface]\nsection = FromHome\n[FromHome]\nattrs = a\na.type = int\n");
    const std::string oldMorvane = ZezCore::getMorvanePath();
    // The path is global, so it is replaced only while the list is rebuilt and restored before the
    // first assertion. An ASSERT that ends the test early therefore cannot leave it changed for
    // later tests.
    ZezCore::setMorvanePath(home.path().c_str());
    useFolder((home.path() / "missing").string());
    ZezCore::setMorvanePath(oldMorvane.c_str());
    // The folder object exists although nothing is on disk under its name: the setting is kept as
    // given, and only the lookups of files in it come back empty.
    ASSERT_NE(zuIniShaderManager::getShaderFolder(), nullptr);
    EXPECT_EQ(std::string(zuIniShaderManager::getShaderFolder()->getFolderName()),
              (home.path() / "missing").string());
    EXPECT_EQ(factory("FromHome"), nullptr);
    EXPECT_EQ(zuIniShaderManager::getShaderFilePath("movie.asd"), "");
}

TEST_F(Descriptions, TheShadersFolderIsFoundWithoutCaseAndListsOnlyAsdFiles)
{
    TempFolder home;
    auto description = [&](const std::string& section, const std::string& type) {
        return "[Interface]\nsection = " + section + "\n[" + section + "]\nattrs = a\na.type = " + type +
               "\n";
    };
    // Both files declare the section "Listed". Their attribute types, "upper" and "lower", tell
    // afterwards which of the two was kept.
    home.write("ShAdErS/B.ASD", description("Listed", "upper"));
    home.write("ShAdErS/a.asd", description("Listed", "lower"));
    home.write("ShAdErS/c.asdx", description("NotListedX", "int"));
    home.write("ShAdErS/d.asd.bak", description("NotListedBak", "int"));
    zuRegistry* r = ZezCore::getGlobalRegistry();
    // With the setting present its folder would win, as the test above shows. It has to go before
    // the search below the Morvane path can take place.
    r->removeKey(r->findSection("Shaders", true), "shaderFilePath");
    const std::string oldMorvane = ZezCore::getMorvanePath();
    ZezCore::setMorvanePath(home.path().c_str());
    zuIniShaderManager::refreshFactoryList();
    ZezCore::setMorvanePath(oldMorvane.c_str());
    ASSERT_NE(zuIniShaderManager::getShaderFolder(), nullptr);
    EXPECT_EQ(fs::path(zuIniShaderManager::getShaderFolder()->getFolderName()).filename(), "ShAdErS");
    // "B.ASD" lists before "a.asd": the later file of the same interface wins.
    auto* listed = zuIniShaderFactory::dynamicCast(factory("Listed"));
    ASSERT_NE(listed, nullptr);
    EXPECT_STREQ(listed->getImplementationName(), "a.asd");
    EXPECT_STREQ(listed->getAttrTypes()->get(0)->getName(), "lower");
    EXPECT_EQ(factory("NotListedX"), nullptr);
    EXPECT_EQ(factory("NotListedBak"), nullptr);
    // Names are matched without case and opened by their real names.
    EXPECT_NE(zuIniShaderManager::getShaderFilePath("b.asd"), "");
    // The search expects the parent folder and returns the full path of the shader folder in it.
    // Given the shader folder itself it looks for another one inside and returns an empty string.
    EXPECT_EQ(zuIniShaderManager::findShaderPath(home.path().c_str()),
              zuIniShaderManager::getShaderFolder()->getFullName());
    EXPECT_EQ(zuIniShaderManager::findShaderPath((home.path() / "ShAdErS").c_str()), "");
    EXPECT_EQ(zuIniShaderManager::findShaderPath(""), "");
}

TEST_F(Descriptions, FileNamesStayInsideTheShaderFolder)
{
    struct Case {
        const char* name;
        bool inside;
    };
    // Only the form of the name is judged, not whether the file exists, so "nothing.asd" counts as
    // inside. "../shaders/movie.asd" is refused even though it would lead back into the folder,
    // and "a/../../x" because its second ".." climbs above the start.
    const Case cases[] = {
        {"movie.asd", true},  {"MOVIE.ASD", true}, {"./colour.txt", true}, {"../shaders/movie.asd", false},
        {"a/../../x", false}, {"..", false},       {"/etc/passwd", false}, {"\\\\server\\x", false},
        {"C:\\x.asd", false}, {"", false},         {"nothing.asd", true}};
    for (const Case& c : cases) EXPECT_EQ(zuIniShaderManager::isShaderFileName(c.name), c.inside) << c.name;
    EXPECT_NE(zuIniShaderManager::getShaderFilePath("MOVIE.ASD"), "");
    EXPECT_EQ(zuIniShaderManager::getShaderFilePath("../shaders/movie.asd"), "");
    // A well-formed name without a file gives the same empty string as a refused name, so callers
    // of getShaderFilePath need only one check.
    EXPECT_EQ(zuIniShaderManager::getShaderFilePath("nothing.asd"), "");
}

TEST_F(Descriptions, AnAttributeWithoutTypeIsLeftOutWithAWarning)
{
    TempFolder own;
    // "b" is listed in attrs but has no "b.type" line, while "a" is complete. Loading must succeed
    // with "a" alone.
    own.write("t.asd", "[Interface]\nsection = Typed\n[Typed]\nattrs = a, b\na.type = int\n");
    useFolder(own.path().string());
    auto f = make<zuIniShaderFactory>();
    std::vector<std::string> reports;
    bool loaded;
    {
        // The recorder lives only for the load, and its texts are copied out before it goes. The
        // assertions wait until after the block so that they run without it.
        ReportRecorder recorder;
        loaded = f->setImplementationName("t.asd");
        reports = recorder.texts();
    }
    ASSERT_TRUE(loaded);
    EXPECT_STREQ(f->getName(), "Typed");
    ASSERT_EQ(f->getAttrNames()->getCount(), 1);
    EXPECT_EQ(reports, (std::vector<std::string>{"attr \"b\" has no type.  Ignoring."}));
    // appendAttr renames an entry of the same name.
    f->appendAttr("a", "float");
    // The name acts as the key: adding "a" again leaves one entry and changes its type from int to
    // float.
    ASSERT_EQ(f->getAttrNames()->getCount(), 1);
    EXPECT_STREQ(f->getAttrTypes()->get(0)->getName(), "float");
}

TEST_F(Descriptions, SetValueCheckTakesOnlyValuesOfTheFieldsKind)
{
    auto f = make<zuIniShaderFactory>();
    auto movie = make<zuTextureTransformMovieProcessor>();
    zuMetaObject* type = movie->getType();
    // A float offered to an integer field is refused outright, not cut down to 2. The field keeps
    // the 1 it had from the start, and only the integer object changes it to 3.
    auto asFloat = make<Qel::Utils::zuFloatObject>();
    asFloat->setValue(2.5f);
    auto asInt = make<Qel::Utils::zuIntObject>();
    asInt->setValue(3);
    EXPECT_FALSE(f->setValueCheck(movie, type->getMetaField("_cellCountX"), asFloat, nullptr));
    EXPECT_EQ(movie->k_cellCountX->get(movie), 1);
    EXPECT_TRUE(f->setValueCheck(movie, type->getMetaField("_cellCountX"), asInt, nullptr));
    EXPECT_EQ(movie->k_cellCountX->get(movie), 3);
    zuMetaField* matrix = type->getMetaField("_currentTextureMatrix");
    // Object fields are checked by class: a vector attribute does not fit a texture matrix field.
    // An accepted object is stored itself and not copied, which the pointer comparison below
    // shows.
    EXPECT_FALSE(f->setValueCheck(movie, matrix, make<zuVectorConstantAttr>(), nullptr));
    auto cells = make<Qel::Attrs::zuTextureMatrixAttr>();
    EXPECT_TRUE(f->setValueCheck(movie, matrix, cells, nullptr));
    EXPECT_EQ(matrix->getObject(movie), cells.get());
}

// ---- file cache ---------------------------------------------------------------------------

TEST_F(Descriptions, CachingReadsEachFileOnceAndHandsOutIndependentCopies)
{
    auto f = make<zuTestShaderFactory>();
    ASSERT_TRUE(f->setImplementationName("movie.asd"));
    // Reads made while the implementation was set are not under test, so the later counts are
    // relative to this one.
    const int afterSetUp = f->getDiskReadCount();
    // Without caching every load reads the disk.
    f->loadRegistryFile("movie.asd");
    EXPECT_EQ(f->getDiskReadCount(), afterSetUp + 1);

    f->setFileCachingMode(zuShaderFactory::NON_PERSISTENT_CACHE);
    auto first = f->loadRegistryFile("movie.asd");
    auto second = f->loadRegistryFile("movie.asd");
    // One read for the load without caching and one for the first load with it. The second cached
    // load adds none.
    EXPECT_EQ(f->getDiskReadCount(), afterSetUp + 2);
    ASSERT_TRUE(first && second);
    // Writes into one of the two loaded registries. The other still answers with the file's own
    // "4", so a caller may edit what it received without disturbing anyone else's copy.
    first->setValue(first->findSection("movie"), "_cellCountX.value", "9");
    std::string value;
    second->getValue(second->findSection("movie"), "_cellCountX.value", value, "");
    EXPECT_EQ(value, "4");
    EXPECT_EQ(f->loadTextFile("colour.txt"), f->loadTextFile("colour.txt"));
    // Two entries, "movie.asd" and "colour.txt": loading the same name again does not add another.
    EXPECT_EQ(f->getFileCache()->getCount(), 2);
    // The same mode again keeps the cache; NO_CACHING empties it.
    f->setFileCachingMode(zuShaderFactory::NON_PERSISTENT_CACHE);
    EXPECT_EQ(f->getFileCache()->getCount(), 2);
    f->setFileCachingMode(zuShaderFactory::NO_CACHING);
    EXPECT_EQ(f->getFileCache()->getCount(), 0);
}

TEST_F(Descriptions, PreloadingFillsTheCacheWithEveryFileConfiguringNeeds)
{
    // Preloading runs before any shader is configured and has to follow references out of the
    // description. For the billboard that includes the text file, for the movie the interface and
    // driver files, and both caching modes are filled the same way.
    auto f = make<zuTestShaderFactory>();
    ASSERT_TRUE(f->setImplementationName("billboard.asd"));
    f->setFileCachingMode(zuShaderFactory::NON_PERSISTENT_CACHE);
    f->preloadFileCache();
    EXPECT_NE(f->getFileCache()->lookup("billboard.asd"), nullptr);
    EXPECT_NE(f->getFileCache()->lookup("colour.txt"), nullptr);
    auto m = make<zuIniShaderFactory>();
    ASSERT_TRUE(m->setImplementationName("movie.asd"));
    m->setFileCachingMode(zuShaderFactory::PERSISTENT_CACHE);
    m->preloadFileCache();
    for (const char* name : {"movie.asd", "effects.interface", "movie.drivers"})
        EXPECT_NE(m->getFileCache()->lookup(name), nullptr) << name;
}

// ---- interpretation ---------------------------------------------------------------------------

struct Interpretation : Descriptions {
    // Kept as members so that a test can change the source after the shader is built. Another call
    // of movieShader() replaces them, so they belong to the shader built last.
    zuSmartPointer<zuVec4fObject> tint, source;
    zuSmartPointer<zuDataPumpInterface> pump;
    // The user value is red and the pump's source green, so the colour found in the pass tells
    // whether the plain value or the pump arrived last. The pump is matched to its value by the
    // name "tint" with "_dataPump" added.
    zuSmartPointer<zuInterpretedShader> movieShader(zuShaderFactory* f)
    {
        auto s = shaderOf(f, {geometry("a")});
        tint = make<zuVec4fObject>();
        tint->setValue(zuVec4f(1, 0, 0, 1));
        source = make<zuVec4fObject>();
        source->setValue(zuVec4f(0, 1, 0, 1));
        pump = make<zuDataPumpInterface>();
        pump->setSource(source, "_value");
        zuObjectStringMap* map = s->getInterpretedData()->getObjectMappings();
        map->add("tint", tint);
        map->add("tint_dataPump", pump);
        return s;
    }
};

TEST_F(Interpretation, PassesProcessorUserValuesAndPumpsComeFromTheDescription)
{
    auto s = movieShader(factory("MovieShader"));
    // Drawing the frame configures the shader and runs its first update, so passes, processor and
    // pumped values can be examined afterwards without an explicit configure().
    const std::string out = frame(group({s}));
    ASSERT_TRUE(s->isConfigured());
    zuShaderData* d = s->getShaderData();
    ASSERT_EQ(d->getPassCount(), 1);
    zuAttrList* attrs = d->getPushList(0);
    ASSERT_EQ(attrs->getCount(), 2);
    EXPECT_EQ(d->getPopList(0), attrs);
    auto* cells = Qel::Attrs::zuTextureMatrixAttr::dynamicCast(attrs->get(0));
    auto* tinted = zuVectorConstantAttr::dynamicCast(attrs->get(1));
    ASSERT_TRUE(cells && tinted);
    EXPECT_EQ(cells->getCoordCount(), 2);
    // The shader's own children through "shader_childList".
    EXPECT_EQ(d->getChildList(0), s->getChildList());
    EXPECT_TRUE(s->getRenderPackageState());
    // The processor, its fields from the description and bound to the pass attribute.
    auto* movie = zuTextureTransformMovieProcessor::dynamicCast(s->getShaderProcessor());
    ASSERT_NE(movie, nullptr);
    // The field holds the very attribute found in the pass, not one like it. Otherwise the
    // processor would animate a matrix that is not drawn.
    EXPECT_EQ(movie->k_currentTextureMatrix->getObject(movie), cells);
    EXPECT_EQ(movie->k_secondsPerCycle->get(movie), 4.f); // the invariance function ran
    // The sheet is 4 cells wide in movie.asd, so one cell covers 1/4 = 0.25 of the texture.
    EXPECT_NEAR(cells->getMatrix()[0][0], 0.25f, 1e-6f);
    EXPECT_NE(out.find("geo:a"), std::string::npos);
    // The user value was copied; its pump then delivers the source at each update.
    ASSERT_NE(s->getDataPumpManager(), nullptr);
    EXPECT_EQ(text(tinted->getValue()), text(zuVec4f(0, 1, 0, 1))) << "pumped at the first update";
    // Only the source changes here; the mapping "tint" stays red. The attribute follows after the
    // next frame because the pump runs again.
    source->setValue(zuVec4f(0.5f, 0.5f, 0.5f, 1));
    frame(group({s}));
    EXPECT_EQ(text(tinted->getValue()), text(zuVec4f(0.5f, 0.5f, 0.5f, 1)));
}

TEST_F(Interpretation, DriverDatabaseChoosesTheImplementationByCapabilityAndUserValue)
{
    auto s = movieShader(factory("MovieShader"));
    // First way to the two-pass implementation: a user value. No capability is touched here, and
    // without the flag the same factory gives one pass, as in the test above.
    auto flag = make<Qel::Utils::zuBoolObject>();
    flag->setValue(true);
    s->getInterpretedData()->getObjectMappings()->add("twoPasses", flag);
    frame(group({s}));
    ASSERT_TRUE(s->isConfigured());
    EXPECT_EQ(s->getShaderData()->getPassCount(), 2);
    // No processor named: a plain one.
    EXPECT_STREQ(s->getShaderProcessor()->getType()->getName(), "zuShaderProcessor");
    // Pass 1 names its push and pop lists apart.
    EXPECT_NE(s->getShaderData()->getPushList(1), s->getShaderData()->getPopList(1));
    EXPECT_EQ(s->getShaderData()->getPopList(1)->getCount(), 1);

    // Second way: no "twoPasses" value, but a capability manager that reports a single texture
    // stage. Calling configure() directly lets the test hand in its own manager.
    auto few = shaderOf(factory("MovieShader"), {geometry("b")});
    auto caps = make<Qel::Gfx::zuGenericCapabilityManager>();
    caps->setCapability(zuCapabilityManager::kTextureStages, 1);
    // The description takes "tint" from the user, and a missing user value would end in the
    // fallback pass instead of the implementation being tested.
    few->getInterpretedData()->getObjectMappings()->add("tint", make<zuVec4fObject>());
    ASSERT_TRUE(few->configure(caps));
    EXPECT_EQ(few->getShaderData()->getPassCount(), 2);
}

TEST_F(Interpretation, ConstObjectsAreSharedAndUserValuedOnesAreNot)
{
    auto a = shaderOf(factory("BillboardShader"), {});
    auto b = shaderOf(factory("BillboardShader"), {});
    ASSERT_TRUE(a->configure(nullptr));
    ASSERT_TRUE(b->configure(nullptr));
    // Pointers are compared, not contents: two shaders of one factory hold the same attribute
    // object, so a change made through one shows in the other.
    EXPECT_EQ(a->getShaderData()->getPushList(0)->get(0), b->getShaderData()->getPushList(0)->get(0));
    auto c = movieShader(factory("MovieShader"));
    auto d = movieShader(factory("MovieShader"));
    ASSERT_TRUE(c->configure(nullptr));
    ASSERT_TRUE(d->configure(nullptr));
    // Entry 1 is the attribute that takes the "tint" value. If it were shared, the tint of one
    // shader would colour the other as well.
    EXPECT_NE(c->getShaderData()->getPushList(0)->get(1), d->getShaderData()->getPushList(0)->get(1));
}

TEST_F(Interpretation, FunctionsAndTextFilesGiveFieldValues)
{
    auto s = shaderOf(factory("BillboardShader"), {geometry("a")});
    ASSERT_TRUE(s->configure(nullptr));
    zuAttrList* attrs = s->getShaderData()->getPushList(0);
    ASSERT_EQ(attrs->getCount(), 2);
    auto* colour = zuVectorConstantAttr::dynamicCast(attrs->get(1));
    ASSERT_NE(colour, nullptr);
    // No object mapping was added to this shader, so the colour can only have come from the
    // description and what it refers to.
    EXPECT_EQ(text(colour->getValue()), text(zuVec4f(0.25f, 0.5f, 0.75f, 1)));
    auto* board = zuBillboardProcessor::dynamicCast(s->getShaderProcessor());
    ASSERT_NE(board, nullptr);
    // The processor writes to the matrix that the pass pushes, so both must be one object.
    EXPECT_EQ(board->getModelViewMatrix(), attrs->get(0));
    EXPECT_EQ(board->k_mode->get(board), int(zuBillboardProcessor::ABOUT_UP));
}

// Each hostile fixture, and each broken description, leaves one empty pass
// that draws the children.
struct FailureCase {
    // Also becomes the last part of the test's name, so it must be unique and made of letters,
    // digits and underscores only.
    const char* name;
    // Handed to factory(), so it is the name of a listed factory such as "HostileType" and not a
    // file name. It is used only when extra is null.
    const char* file;  // in the fixture folder, or
    const char* extra; // a description written to a folder of its own
};
// Without this GoogleTest prints the raw bytes of the struct, pointers included, which differ from
// run to run.
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

struct Failures : Interpretation, ::testing::WithParamInterface<FailureCase> {};

// Surrounds the body with a sound interface and configuration, so a failure comes from the body.
// The text stops inside [Main] after "passes = p": lines ahead of the body's first section header
// therefore belong to [Main]. The sections m and pal follow for bodies that want an attribute to
// refer to.
std::string brokenDescription(const std::string& body)
{
    return "[Interface]\nsection = Broken\n[Broken]\nattrs = a\na.type = int\n"
           "[configuration]\nimplementation = Main\n[Main]\npasses = p\n" +
           body + "\n[m]\ntype = zuMaterialAttr\n[pal]\ntype = zuBlendMatrixPaletteAttr\nfields = _palette\n";
}

TEST_P(Failures, LeaveOneEmptyPassThatDrawsTheChildren)
{
    TempFolder own;
    zuShaderFactory* f = nullptr;
    // Keeps the factory made for a written description alive to the end of the test; f is only a
    // plain pointer to whichever factory was chosen.
    zuSmartPointer<zuIniShaderFactory> made;
    if (GetParam().extra) {
        own.write("broken.asd", brokenDescription(GetParam().extra));
        useFolder(own.path().string());
        made = make<zuIniShaderFactory>();
        // Setting the name succeeds even for a broken body, because the interface part is sound.
        // The failure shows up only when the shader is configured.
        ASSERT_TRUE(made->setImplementationName("broken.asd"));
        f = made;
    } else {
        f = factory(GetParam().file);
    }
    ASSERT_NE(f, nullptr);
    auto s = shaderOf(f, {geometry("a")});
    // The whole frame is compared, so any attribute left over from a half-built pass would show up
    // next to the child's "geo:a".
    EXPECT_EQ(frame(group({s})), "mv(0,0,0) time geo:a " + std::string(kFrameEnd));
    // The shader reports that it is not configured and still draws, so a bad description costs the
    // effect but not the geometry below it.
    EXPECT_FALSE(s->isConfigured());
    expectOneEmptyPass(s);
    EXPECT_NE(zuInterpretedShaderProcessor::dynamicCast(s->getShaderProcessor()), nullptr);
}

// Each body breaks one rule. For example "1, 2, two" has a third word that is no integer,
// missing_pass_section defines [q] while the configuration asks for p, value_and_file gives one
// field two sources, and in section_naming_itself the field of c refers to c again, which would go
// round without end if followed.
INSTANTIATE_TEST_SUITE_P(
    Descriptions, Failures,
    ::testing::Values(
        FailureCase{"class_outside_the_list", "HostileType", nullptr},
        FailureCase{"names_leaving_the_folder", "HostilePath", nullptr},
        FailureCase{"too_many_words", "HostileWords", nullptr},
        FailureCase{"word_of_the_wrong_kind", nullptr,
                    "[p]\nattrs = w\n[w]\ntype = zuBlendMatrixPaletteAttr\nfields = _palette\n_palette.value "
                    "= 1, 2, two"},
        FailureCase{"push_without_pop", nullptr, "[p]\npushAttrs = m"},
        FailureCase{"missing_pass_section", nullptr, "[q]\nattrs = m"},
        FailureCase{"value_and_file", nullptr,
                    "[p]\nattrs = c\n[c]\ntype = zuMipMapAttr\nfields = _l\n_l.value = 1\n_l.file = x"},
        FailureCase{"field_without_source", nullptr, "[p]\nattrs = c\n[c]\ntype = zuMipMapAttr\nfields = _l"},
        FailureCase{"unknown_field", nullptr,
                    "[p]\nattrs = c\n[c]\ntype = zuMipMapAttr\nfields = _nothing\n_nothing.value = 1"},
        FailureCase{"unknown_class", nullptr, "[p]\nattrs = c\n[c]\ntype = zuNoSuchClass"},
        FailureCase{"missing_user_value", nullptr,
                    "[p]\nattrs = c\n[c]\ntype = zuMipMapAttr\nfields = _l\n_l.userValue = nobody"},
        FailureCase{"section_naming_itself", nullptr,
                    "[p]\nattrs = c\n[c]\ntype = zuTextureBindAttr\nfields = _texture\n_texture.value = c"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Interpretation, AProcessorOfAnUnknownOrForbiddenClassIsAPlainProcessor)
{
    TempFolder own;
    // "processor = proc" stands ahead of [p] and so lands in [Main]. zuGroup is a node and no
    // processor, which makes it a class the description may not use here.
    own.write("p.asd", brokenDescription("processor = proc\n[p]\nattrs = m\n[proc]\ntype = zuGroup"));
    useFolder(own.path().string());
    auto f = make<zuIniShaderFactory>();
    ASSERT_TRUE(f->setImplementationName("p.asd"));
    auto s = shaderOf(f, {geometry("a")});
    ASSERT_TRUE(s->configure(nullptr));
    // The exact class is compared, whereas a cast would also accept derived processors. The pass
    // keeps its attribute m: a bad processor does not throw away passes that were built correctly.
    EXPECT_EQ(s->getShaderProcessor()->getType(), zuShaderProcessor::getClassMeta());
    EXPECT_EQ(s->getShaderData()->getPushList(0)->getCount(), 1);
}

// ---- factories in ZUB files ---------------------------------------------------------------

std::string writeShader(zuNode* root)
{
    auto file = make<Qel::Core::zuZUBFile>();
    file->addObject(root, "root");
    file->addExternalDependency(zuShaderInfo::getSystemInfo());
    std::string bytes;
    EXPECT_EQ(file->writeToMemory(bytes), 1);
    return bytes;
}

// The file object goes back through the parameter, so the caller can ask for its external entries
// and decides how long it lives. The result is null if the first root is not an interpreted
// shader.
zuSmartPointer<zuInterpretedShader> readShader(const std::string& bytes,
                                               zuSmartPointer<Qel::Core::zuZUBFile>& in)
{
    in = make<Qel::Core::zuZUBFile>();
    EXPECT_EQ(in->readFromMemory(bytes.data(), bytes.size()), 1) << in->getLastError();
    return zuInterpretedShader::dynamicCast(in->getRoot(0));
}

TEST_F(Interpretation, AFileRefersToAListedFactoryByName)
{
    auto s = movieShader(factory("MovieShader"));
    // Configured before writing on purpose: the shader has passes at this point, so the count of 0
    // after reading shows that they were left out of the file.
    ASSERT_TRUE(s->configure(nullptr));
    const std::string bytes = writeShader(s);
    zuSmartPointer<Qel::Core::zuZUBFile> in;
    auto read = readShader(bytes, in);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->getInterpretedData()->getFactory(), factory("MovieShader"));
    EXPECT_GE(in->getExternalEntryCount(), 1); // the factory by name
    // The passes are not written; the shader configures again on reading.
    EXPECT_EQ(read->getShaderData()->getPassCount(), 0);
    EXPECT_NE(read->getInterpretedData()->getObjectMappings()->lookup("tint"), nullptr);
    EXPECT_NE(frame(group({read})).find("zuGeometryAttr"), std::string::npos);
    EXPECT_TRUE(read->isConfigured());
}

TEST_F(Interpretation, APersistentCacheTravelsInTheFileAndIsCheckedAgain)
{
    // Made directly and not taken from the list, so it cannot be found by name on reading and has
    // to travel in the file together with its cache.
    auto f = make<zuIniShaderFactory>();
    ASSERT_TRUE(f->setImplementationName("movie.asd"));
    f->setFileCachingMode(zuShaderFactory::PERSISTENT_CACHE);
    f->preloadFileCache();
    // An entry under a name outside the folder does not survive reading.
    auto evil = make<zuStringValue>();
    evil->setValue("[Interface]\n");
    // Put straight into the cache after preloading, past the checks on file names, so that only
    // the reading side can drop it.
    f->getFileCache()->add("../evil.asd", evil);
    auto s = movieShader(f);
    const std::string bytes = writeShader(s);
    // Read where no shader folder holds the files: the cache serves them.
    TempFolder empty;
    // Switched after writing and before reading. With an empty folder in force, a successful
    // configure() can only have used the files carried in the cache.
    useFolder(empty.path().string());
    zuSmartPointer<Qel::Core::zuZUBFile> in;
    auto read = readShader(bytes, in);
    ASSERT_NE(read, nullptr);
    auto* carried = zuIniShaderFactory::dynamicCast(read->getInterpretedData()->getFactory());
    ASSERT_NE(carried, nullptr);
    // A new object read from the file, not the factory still held by this test, so the checks
    // below see only what the bytes contained.
    EXPECT_NE(carried, f.get());
    EXPECT_EQ(carried->getFileCachingMode(), zuShaderFactory::PERSISTENT_CACHE);
    EXPECT_EQ(carried->getFileCache()->lookup("../evil.asd"), nullptr);
    ASSERT_NE(carried->getFileCache()->lookup("movie.asd"), nullptr);
    ASSERT_TRUE(read->configure(nullptr));
    EXPECT_EQ(read->getShaderData()->getPassCount(), 1);
    EXPECT_NE(zuTextureTransformMovieProcessor::dynamicCast(read->getShaderProcessor()), nullptr);
}

TEST_F(Interpretation, ACarriedCacheWithAForbiddenClassStillFallsBack)
{
    auto f = make<zuIniShaderFactory>();
    ASSERT_TRUE(f->setImplementationName("hostile_type.asd"));
    f->setFileCachingMode(zuShaderFactory::PERSISTENT_CACHE);
    f->preloadFileCache();
    auto s = shaderOf(f, {geometry("a")});
    const std::string bytes = writeShader(s);
    zuSmartPointer<Qel::Core::zuZUBFile> in;
    auto read = readShader(bytes, in);
    ASSERT_NE(read, nullptr);
    // Arriving in a cache does not exempt a description from the class check: the outcome is the
    // same single empty pass as when the file is read from the folder.
    EXPECT_FALSE(read->configure(nullptr));
    expectOneEmptyPass(read);
}

} // namespace
} // namespace sgtest
