// Materials and colours shared across a scene, animated materials with
// their data-pump infos, and the shader manager over a shader folder of
// its own.
#include "exp_fixture.h"

#include <zucore/ZezCore.h>
#include <zusg/zuIniShaderFactory.h>

#include <filesystem>
#include <fstream>

namespace exptest {
namespace {

namespace fs = std::filesystem;
using Qel::Attrs::zuColorAttr;
using Qel::Attrs::zuMaterialAttr;
using Qel::Math::zuVec4f;
using Qel::Utils::zuDataPumpInfo;
using Qel::Utils::zuDataPumpInterface;

// Each call makes a separate object holding equal values, so a test can tell sharing by value from
// sharing by address. Transparency and the data pumps are left as make gives them; a test that
// needs them sets them itself. The default diffuse uses 0.5, 0.25 and 0.125, which a float holds
// exactly.
zuSmartPointer<zuImpMaterial> material(const zuVec4f& diffuse = zuVec4f(0.5f, 0.25f, 0.125f, 1.f))
{
    auto m = make<zuImpMaterial>();
    m->setDiffuse(diffuse);
    m->setAmbient(zuVec4f(0.1f, 0.2f, 0.3f, 1.f));
    m->setSpecular(zuVec4f(0.4f, 0.4f, 0.4f, 1.f));
    m->setEmission(zuVec4f(0.f, 0.f, 0.f, 1.f));
    m->setShininess(12.f);
    return m;
}

// The infos of the root named `name`.
int infosNamed(zuImpSceneGraphBuilder* root, const char* name)
{
    int n = 0;
    // Building a std::string makes the comparison go by characters rather than by address, and its
    // bool result adds 0 or 1 to the count. A null name would be undefined behaviour here.
    for (int i = 0; i < root->getInfoList()->getCount(); ++i)
        n += std::string(root->getInfoList()->get(i)->getName()) == name;
    return n;
}

TEST(Materials, NewMaterialHasTheDocumentedDefaults)
{
    auto m = make<zuImpMaterial>();
    EXPECT_EQ(m->getShininess(), 20.f);
    EXPECT_EQ(m->getTransparency(), 1.f);
    // The braces copy the four colours into a temporary list that lives as long as the loop. The
    // checks expect black with a w of 1.
    for (const zuVec4f& c : {m->getDiffuse(), m->getAmbient(), m->getSpecular(), m->getEmission()}) {
        EXPECT_EQ(c.x, 0.f);
        EXPECT_EQ(c.w, 1.f);
    }
    EXPECT_FALSE(m->hasDataPump());
}

// One value of a material changed per case.
struct MaterialChange {
    // Becomes the suffix of the generated test name, so it must be unique in the list and hold
    // only letters, digits and underscores.
    const char* name;
    // A plain function pointer: the lambdas in the list convert to it only because they capture
    // nothing.
    void (*change)(zuImpMaterial*);
};
// GoogleTest finds this by argument lookup and prints the case name in failure messages instead of
// the raw bytes of the struct.
void PrintTo(const MaterialChange& c, std::ostream* os) { *os << c.name; }

class MaterialSharing : public ::testing::TestWithParam<MaterialChange> {};

// Three materials start out equal by value, and only the third is altered. Equal values must lead
// to one shared attribute, while a single differing value must lead to another.
TEST_P(MaterialSharing, OneDifferentValueMakesASecondAttribute)
{
    auto root = rootWithGroups({});
    zuImpMaterialBuilder* pool = root->getMaterialPool();
    auto a = material(), same = material(), other = material();
    // The change has to come before the material is first handed to the pool, since the pool looks
    // it up by the values it has at that moment.
    GetParam().change(other);
    zuSmartPointer<zuMaterialAttr> first = pool->getMaterial(a);
    EXPECT_EQ(pool->getMaterial(same), first);
    zuSmartPointer<zuMaterialAttr> second = pool->getMaterial(other);
    EXPECT_NE(second, first);
    // Asks again once the pool holds two entries, so the search has to tell them apart and still
    // find the first.
    EXPECT_EQ(pool->getMaterial(material()), first);
    // Four requests were made, with a, same, other and a fresh material, and they leave two
    // attributes.
    EXPECT_EQ(pool->getMaterialAttrPool()->getCount(), 2);
}

INSTANTIATE_TEST_SUITE_P(
    EachComponent, MaterialSharing,
    ::testing::Values(
        MaterialChange{"diffuse_x", [](zuImpMaterial* m) { m->setDiffuse(zuVec4f(0.6f, 0.25f, 0.125f, 1)); }},
        MaterialChange{"diffuse_w",
                       [](zuImpMaterial* m) { m->setDiffuse(zuVec4f(0.5f, 0.25f, 0.125f, 0.5f)); }},
        MaterialChange{"ambient_z", [](zuImpMaterial* m) { m->setAmbient(zuVec4f(0.1f, 0.2f, 0.9f, 1)); }},
        MaterialChange{"specular_y", [](zuImpMaterial* m) { m->setSpecular(zuVec4f(0.4f, 0.5f, 0.4f, 1)); }},
        MaterialChange{"emission_x", [](zuImpMaterial* m) { m->setEmission(zuVec4f(1, 0, 0, 1)); }},
        MaterialChange{"shininess", [](zuImpMaterial* m) { m->setShininess(13.f); }},
        MaterialChange{"transparency_only", [](zuImpMaterial* m) { m->setTransparency(0.5f); }}),
    [](const ::testing::TestParamInfo<MaterialChange>& i) { return std::string(i.param.name); });

TEST(Materials, AttributeCarriesTheColoursButNotTheTransparency)
{
    auto root = rootWithGroups({});
    auto m = material();
    m->setTransparency(0.25f);
    zuSmartPointer<zuMaterialAttr> a = root->getMaterialPool()->getMaterial(m);
    EXPECT_EQ(a->getDiffuse().x, 0.5f);
    EXPECT_EQ(a->getAmbient().z, 0.3f);
    EXPECT_EQ(a->getSpecular().y, 0.4f);
    EXPECT_EQ(a->getShininess(), 12.f);
    // The transparency of 0.25 is not folded into the alpha: w is still the 1 that material() put
    // in the diffuse colour.
    EXPECT_EQ(a->getDiffuse().w, 1.f);
}

// The pool must go by the values a material had when it was pooled. If its key followed the live
// object, turning red into blue would change a key already in place, and the search for red would
// miss.
TEST(Materials, ChangingAPooledMaterialLaterKeepsThePoolSorted)
{
    auto root = rootWithGroups({});
    zuImpMaterialBuilder* pool = root->getMaterialPool();
    auto red = material(zuVec4f(1, 0, 0, 1)), green = material(zuVec4f(0, 1, 0, 1));
    zuSmartPointer<zuMaterialAttr> redAttr = pool->getMaterial(red);
    // A second entry gives the pool an order that a changed key could upset; with red alone there
    // would be nothing to sort.
    pool->getMaterial(green);
    red->setDiffuse(zuVec4f(0, 0, 1, 1));
    // A new material with the old red values must still reach the attribute made for red before it
    // was changed.
    EXPECT_EQ(pool->getMaterial(material(zuVec4f(1, 0, 0, 1))), redAttr);
}

// A material with a pump is left out of sharing: asking twice for the same object gives two
// attributes. Their pumps are collected in one info, which is added to the root only once.
TEST(Materials, AnimatedMaterialGetsItsOwnAttributeAndOneInfo)
{
    auto root = rootWithGroups({});
    auto m = material();
    auto pump = make<zuDataPumpInterface>("pulse");
    m->setDiffuseDatapump(pump);
    // The second call has no effect: the checks below still find the pump named pulse, so the
    // first pump set for a field stays.
    m->setDiffuseDatapump(make<zuDataPumpInterface>("second"));
    ASSERT_TRUE(m->hasDataPump("_diffuse"));
    EXPECT_FALSE(m->hasDataPump("_ambient"));
    EXPECT_EQ(m->getDatapump("_diffuse"), pump.get());

    zuImpMaterialBuilder* pool = root->getMaterialPool();
    // The two initialisers run from left to right, so a is made before b. The index 1 used below
    // relies on this order.
    zuSmartPointer<zuMaterialAttr> a = pool->getMaterial(m), b = pool->getMaterial(m);
    EXPECT_NE(a, b);
    EXPECT_EQ(infosNamed(root, "zuMaterialAttr"), 1);
    zuDataPumpInfo* info = pool->getDataPumps();
    // One entry for each of the two attributes. ASSERT stops the test here if there are fewer,
    // because entry 1 is read next.
    ASSERT_EQ(info->getDataPumpCount(), 2);
    EXPECT_EQ(info->getDataPump(1)->getDestObj(), b.get());
    EXPECT_STREQ(info->getDataPump(1)->getDestFieldName(), "_diffuse");
    EXPECT_EQ(info->getDataPump(1)->getInterface(), pump.get());
}

TEST(Materials, AppendToInfoByNameBindsOnlyAPumpThatExists)
{
    auto m = material();
    m->setDiffuseDatapump(make<zuDataPumpInterface>("pulse"));
    auto info = make<zuDataPumpInfo>("pumps");
    auto target = make<zuColorAttr>();
    // The third argument names the pump's field on the material and the fourth the field to drive
    // on the target. The material has no ambient pump, so nothing is added.
    m->appendToInfo(info, target, "_ambient", "_color");
    EXPECT_EQ(info->getDataPumpCount(), 0);
    m->appendToInfo(info, target, "_diffuse", "_color");
    ASSERT_EQ(info->getDataPumpCount(), 1);
    EXPECT_STREQ(info->getDataPump(0)->getDestFieldName(), "_color");
}

// Colours are shared by the diffuse value alone, so materials that differ only in shininess get
// one colour attribute. A diffuse pump ends the sharing, as it does for materials.
TEST(Colours, SharedByDiffuseColourAndAnimatedThroughTheColourInfo)
{
    auto root = rootWithGroups({});
    zuImpColorBuilder* pool = root->getColorPool();
    auto a = material(), b = material();
    b->setShininess(99.f); // not part of the colour
    zuSmartPointer<zuColorAttr> shared = pool->getColor(a);
    EXPECT_EQ(pool->getColor(b), shared);
    EXPECT_EQ(shared->getColor().y, 0.25f);
    EXPECT_NE(pool->getColor(material(zuVec4f(1, 1, 1, 1))), shared);

    // Has the same diffuse values as a, so only the pump can be the reason for a separate
    // attribute.
    auto animated = material();
    animated->setDiffuseDatapump(make<zuDataPumpInterface>("pulse"));
    zuSmartPointer<zuColorAttr> own = pool->getColor(animated);
    EXPECT_NE(own, shared);
    EXPECT_EQ(infosNamed(root, "zuColorAttr"), 1);
    ASSERT_EQ(pool->getDataPumps()->getDataPumpCount(), 1);
    // The pump was set for the diffuse colour, but here it drives the _color field, since the
    // target is a colour attribute.
    EXPECT_STREQ(pool->getDataPumps()->getDataPump(0)->getDestFieldName(), "_color");
}

// ---- the shader manager -------------------------------------------------------------------

class ShaderManager : public ::testing::Test {
protected:
    // Runs before each test of this fixture, so the files and the registry entry are in place
    // before a test builds its root. The registry is global, which is why TearDown has to undo the
    // entry.
    void SetUp() override
    {
        // The Interface section names the section that describes the shader, and attrs lists its
        // attributes in order: tint is index 0 and ramp index 1. Further keys take the form
        // attribute.property.
        write("glow.asd", "[Interface]\nsection = Glow\n[Glow]\nattrs = tint, ramp\ntint.type = vec4\n"
                          "ramp.type = texture\ntint.default = 1 0 0 1\n[configuration]\nimplementation = G\n"
                          "[G]\npasses = p\n[p]\n");
        // Written after glow.asd although Aura is expected first in the list, so the order cannot
        // come from the order of writing.
        write("aura.asd", "[Interface]\nsection = Aura\n[Aura]\nattrs = level\nlevel.type = float\n"
                          "[configuration]\nimplementation = A\n[A]\npasses = p\n[p]\n");
        Qel::Core::zuRegistry* r = Qel::Core::ZezCore::getGlobalRegistry();
        r->setValue(r->findSection("Shaders", true), "shaderFilePath", _folder.path().c_str());
    }
    void TearDown() override
    {
        Qel::Core::zuRegistry* r = Qel::Core::ZezCore::getGlobalRegistry();
        // The key goes first, so that the refresh after it no longer finds this test's folder in
        // the registry. GoogleTest destroys the fixture's members only after TearDown, so _folder
        // still exists at this point.
        r->removeKey(r->findSection("Shaders", true), "shaderFilePath");
        Qel::Sg::zuIniShaderManager::refreshFactoryList();
    }
    // The temporary stream is closed at the end of the statement, so the text is in the file
    // before the next statement can read it. An existing file of that name is overwritten.
    void write(const char* name, const char* text) { std::ofstream(_folder.file(name)) << text; }
    TempFolder _folder;
};

TEST_F(ShaderManager, ListsTheFactoriesByNameAndAnswersTheirAttributes)
{
    auto root = rootWithGroups({});
    zuImpShaderManager* m = root->getShaderFactoryPool();
    // Two shaders come from the files, and the third is the built-in one named empty. The names
    // are in byte order, where capitals precede small letters: Aura, Glow, empty. Ignoring case
    // would put empty second.
    ASSERT_EQ(m->getShaderCount(), 3);
    EXPECT_STREQ(m->getShaderName(0), "Aura");
    EXPECT_STREQ(m->getShaderName(1), "Glow");
    EXPECT_STREQ(m->getShaderName(2), "empty");
    EXPECT_EQ(m->getAttrCount("Glow"), 2);
    EXPECT_STREQ(m->getAttrName("Glow", 1), "ramp");
    EXPECT_STREQ(m->getAttrType("Glow", 0), "vec4");
    EXPECT_STREQ(m->getAttrProperty("Glow", "tint", "default").c_str(), "1 0 0 1");
    EXPECT_STREQ(m->getAttrProperty("Glow", 0, "default").c_str(), "1 0 0 1");
    // A property that is not there gives an empty string rather than a null one.
    EXPECT_STREQ(m->getAttrProperty("Glow", "tint", "missing").c_str(), "");
}

// Plain queries answer with 0, null or an empty string and report nothing. This sets them apart
// from getFactory, which warns when it has to substitute a shader.
TEST_F(ShaderManager, QuestionsAboutAMissingShaderOrIndexAnswerNothingSilently)
{
    // Created before the root, so reports made while the root is built would be caught as well.
    ReportRecorder reports;
    auto root = rootWithGroups({});
    zuImpShaderManager* m = root->getShaderFactoryPool();
    EXPECT_EQ(m->getAttrCount("Nope"), 0);
    EXPECT_EQ(m->getAttrName("Nope", 0), nullptr);
    EXPECT_EQ(m->getAttrType("Nope", 0), nullptr);
    // Glow has two attributes, so 2 is the first index past the end; the next line tries the first
    // one below the range.
    EXPECT_EQ(m->getAttrName("Glow", 2), nullptr);
    EXPECT_EQ(m->getAttrType("Glow", -1), nullptr);
    EXPECT_STREQ(m->getAttrProperty("Glow", nullptr, "default").c_str(), "");
    EXPECT_STREQ(m->getAttrProperty("Nope", "tint", "default").c_str(), "");
    EXPECT_EQ(m->getShaderName(7), nullptr);
    EXPECT_EQ(m->internalGetFactory("Nope"), nullptr);
    EXPECT_TRUE(reports.reports().empty());
}

TEST_F(ShaderManager, MissingFactoryIsReplacedByTheEmptyShaderWithAWarning)
{
    ReportRecorder reports;
    auto root = rootWithGroups({});
    zuImpShaderManager* m = root->getShaderFactoryPool();
    // For a known shader both calls give the same factory, and getFactory stays silent. For an
    // unknown one internalGetFactory gives null, while getFactory returns the empty shader.
    EXPECT_EQ(m->getFactory("Glow"), m->internalGetFactory("Glow"));
    EXPECT_TRUE(reports.reports().empty());
    Qel::Sg::zuShaderFactory* f = m->getFactory("Nope");
    ASSERT_NE(f, nullptr);
    EXPECT_STREQ(f->getName(), "empty");
    EXPECT_TRUE(reports.saw("Replacing shader Nope by an empty one."));
}

TEST_F(ShaderManager, ResettingTheFieldsReadsTheFolderAgain)
{
    auto root = rootWithGroups({});
    zuImpShaderManager* m = root->getShaderFactoryPool();
    // Counting first makes the manager read the folder before the new file exists. Without this, a
    // late first read could find four shaders even if resetFields did nothing.
    ASSERT_EQ(m->getShaderCount(), 3);
    write("zeal.asd", "[Interface]\nsection = Zeal\n[Zeal]\nattrs = a\na.type = int\n"
                      "[configuration]\nimplementation = Z\n[Z]\npasses = p\n[p]\n");
    m->resetFields();
    EXPECT_EQ(m->getShaderCount(), 4);
    EXPECT_NE(m->internalGetFactory("Zeal"), nullptr);
}

} // namespace
} // namespace exptest
