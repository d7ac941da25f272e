// Materials and textures of geometry instances: the common profile's
// colours, opacity and extras, the palette, per-instance binding, and the
// textures found through samplers, surfaces and ids.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <set>
#include <zucore/zuImage.h>
#include <zucore/zuReference.h>
#include <zuexp/zuImpGeometryBuilder2.h>
#include <zuexp/zuImpGeometryModule.h>
#include <zuexp/zuImpMultiTextureShaderBuilder.h>
#include <zuexp/zuImpSceneGraphBuilder.h>

#include "collada/GeometryInstanceExport.h"
#include "collada/MaterialRules.h"
#include "collada/ModelsSettingGroup.h"
#include "import_fixture.h"
#include "nuvra/resource_dictionary.h"

using namespace importtest;
using namespace collada;
using Qel::Exp::zuImpGeometryBuilder2;
using Qel::Exp::zuImpGeometryShaderModule;
using Qel::Exp::zuImpShaderBuilder;
using Qel::Math::zuVec4f;

namespace {

// Notices that also read texture files from disk, counting the reads.
struct FileNotices : RecordedNotices {
    // Counts attempts, including reads that fail: a missing file still adds one, while a reference
    // refused before reading adds none.
    int fetches = 0;
    bool fetch(Qel::Core::zuLoadContext*, QByteArray& bytes,
               const Qel::Core::zuReferenceTarget& target) override
    {
        ++fetches;
        QFile file(QString::fromStdString(target.path));
        if (!file.open(QIODevice::ReadOnly)) return false;
        bytes = file.readAll();
        return true;
    }
};

// A document parsed from a file path and imported with model URL "model";
// its folder's name holds a blank, letters beyond ASCII, "#" and "%".
struct FileImport {
    // Qt replaces the trailing XXXXXX with unique characters. The folder is declared first and so
    // destroyed last. The notices likewise outlive the dom and the importer, which both receive a
    // pointer to them.
    QTemporaryDir folder{QDir::tempPath() + QString::fromUtf8("/model \u00fcn\u00ef #1 100%-XXXXXX")};
    FileNotices notices;
    std::unique_ptr<collada::ColladaDom> dom;
    std::unique_ptr<collada::ColladaImporter> importer;
    daeElement* root = nullptr;

    void run(const std::string& text)
    {
        dom = std::make_unique<collada::ColladaDom>(&notices, Qel::Core::zuOutsideLoads);
        // No model.dae is written to disk. The text is handed over together with the path, and
        // relative image references resolve against that path's folder.
        root = dom->load(folder.filePath("model.dae").toStdString(), text.c_str());
        ASSERT_TRUE(root);
        importer = std::make_unique<collada::ColladaImporter>(Qel::Core::zuOutsideLoads, &notices);
        // The URL given here becomes part of the names of pooled images, so it has to stay equal
        // to the one used in entryName.
        importer->setSource(nullptr, "model");
        ASSERT_TRUE(importer->run(root, dom->database()));
    }
    QString path(const char* name) const { return folder.filePath(name); }
};

// The cube's triangles with material symbol "m".
// One cube bound to material "mat" of the effect.
std::string documentWith(const std::string& effects, const std::string& images = "",
                         const std::string& target = "mat", const std::string& materials = "")
{
    // Empty images leave the whole library out. Empty materials give one material "mat" that
    // refers to effect "fx", so a caller relying on this default has to name its effect "fx".
    return colladaText((images.empty() ? "" : "<library_images>" + images + "</library_images>") +
                       "<library_effects>" + effects + "</library_effects><library_materials>" +
                       (materials.empty() ? material("mat", "fx") : materials) +
                       "</library_materials><library_geometries>" + cubeWithSymbol() +
                       "</library_geometries>" +
                       sceneWith("<node id=\"n\">" + instance("cube", target) + "</node>"));
}

zuImpShaderBuilder* shaderOf(zuImpGeometryBuilder2* builder)
{
    // Modules of other kinds are passed over by the cast, and the first shader module named
    // "test_material" decides. A null builder skips the loop and gives null, which lets callers
    // pass on a failed lookup unchecked.
    for (int i = 0; builder && i < builder->getModules()->getCount(); ++i)
        if (auto* m = zuImpGeometryShaderModule::dynamicCast(builder->getModule(i)))
            if (std::string(m->getName()) == "test_material") return m->getShader(0);
    return nullptr;
}

zuImpShaderBuilder* cubeShader(FileImport& imported)
{
    // Looks up the builder that the import made for the document's first triangles element, so it
    // is meaningful only after run has succeeded.
    return shaderOf(GeometryInstanceExport::primitiveBuilder(imported.importer.get(),
                                                             imported.root->getDescendant("triangles")));
}

// A palette shader is told apart by its unspecified shading mode; shaders made from a material's
// effect are expected to set a mode, smooth by default. A null shader counts as no palette, so
// tests assert the pointer first where that difference matters.
bool isPalette(zuImpShaderBuilder* shader)
{
    return shader && shader->getShadingMode() == zuImpShaderBuilder::DontSpecifyShadingMode;
}

std::string text(const zuVec4f& v)
{
    // %g prints six significant digits and drops trailing zeros, so the float nearest to 0.1
    // becomes "0.1" and 1.0 becomes "1". Expected colours can therefore be written as short text
    // without a tolerance.
    char buffer[96];
    std::snprintf(buffer, sizeof buffer, "%g %g %g %g", v.x, v.y, v.z, v.w);
    return buffer;
}

// ---- profiles and shading models ----------------------------------------------------------------

struct ProfileCase {
    const char* name;
    std::string effects;
    // When true, the three colour texts below are not compared and stay empty in the table.
    bool palette;
    const char* diffuse;
    const char* ambient;
    const char* emission;
};

// GoogleTest finds this overload by the argument's type and prints the case name in failure
// messages instead of the raw bytes of the struct.
void PrintTo(const ProfileCase& c, std::ostream* os) { *os << c.name; }

class MaterialProfiles : public ::testing::TestWithParam<ProfileCase> {};

// The components differ from each other, so swapped channels or a mix-up of emission and diffuse
// would show. No ambient colour is given, which is why the cases using this text expect ambient to
// equal diffuse.
const std::string kPhong = "<phong><emission><color>0.1 0.2 0.3 1</color></emission><diffuse><color>0.5 0.25 "
                           "0.125 1</color></diffuse>"
                           "</phong>";

TEST_P(MaterialProfiles, ProfileAndShading)
{
    const ProfileCase& c = GetParam();
    DefaultSettings defaults;
    FileImport imported;
    imported.run(documentWith(c.effects));
    zuImpShaderBuilder* shader = cubeShader(imported);
    ASSERT_TRUE(shader);
    EXPECT_EQ(isPalette(shader), c.palette);
    // A palette colour depends on how many primitives took one before, so there is no fixed colour
    // to compare with here.
    if (c.palette) return;
    EXPECT_EQ(shader->getShadingMode(), zuImpShaderBuilder::SmoothMode);
    EXPECT_EQ(text(shader->getMaterial()->getDiffuse()), c.diffuse);
    EXPECT_EQ(text(shader->getMaterial()->getAmbient()), c.ambient);
    EXPECT_EQ(text(shader->getMaterial()->getEmission()), c.emission);
}

// Ambient follows the diffuse colour, and a diffuse element without a colour counts as white. In
// the constant case the missing diffuse is white too, and the transparency of 0.5 lowers just the
// diffuse alpha: diffuse becomes "1 1 1 0.5" while ambient stays "1 1 1 1". An effect with no
// common profile, or with a technique that holds no shading model, falls back to the palette.
INSTANTIATE_TEST_SUITE_P(
    Effects, MaterialProfiles,
    ::testing::Values(
        ProfileCase{"phong", effect("fx", kPhong), false, "0.5 0.25 0.125 1", "0.5 0.25 0.125 1",
                    "0.1 0.2 0.3 1"},
        ProfileCase{"common_profile_after_another",
                    "<effect id=\"fx\"><profile_GLSL><technique sid=\"g\"><pass sid=\"p\"/></technique>"
                    "</profile_GLSL><profile_COMMON><technique sid=\"c\">" +
                        kPhong + "</technique></profile_COMMON></effect>",
                    false, "0.5 0.25 0.125 1", "0.5 0.25 0.125 1", "0.1 0.2 0.3 1"},
        ProfileCase{"no_common_profile",
                    "<effect id=\"fx\"><profile_GLSL><technique sid=\"g\"><pass sid=\"p\"/></technique>"
                    "</profile_GLSL></effect>",
                    true, "", "", ""},
        ProfileCase{"lambert", effect("fx", "<lambert><diffuse><color>0 1 0 1</color></diffuse></lambert>"),
                    false, "0 1 0 1", "0 1 0 1", "0 0 0 0"},
        ProfileCase{"blinn", effect("fx", "<blinn><diffuse><color>0 0 1 1</color></diffuse></blinn>"), false,
                    "0 0 1 1", "0 0 1 1", "0 0 0 0"},
        ProfileCase{"diffuse_without_colour_is_white", effect("fx", "<phong><diffuse/></phong>"), false,
                    "1 1 1 1", "1 1 1 1", "0 0 0 0"},
        ProfileCase{"constant_sets_only_emission_and_opacity",
                    effect("fx", "<constant><emission><color>0.5 0.5 0.5 1</color></emission><transparency>"
                                 "<float>0.5</float></transparency></constant>"),
                    false, "1 1 1 0.5", "1 1 1 1", "0.5 0.5 0.5 1"},
        ProfileCase{"technique_without_shading", effect("fx", ""), true, "", "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// The instance gets an empty target and the material's id is "m", the same as the symbol on the
// triangles. The colour can then arrive only by taking the symbol itself as a material id.
TEST(MaterialBinding, AMaterialIsFoundByTheSymbolWhenNothingIsBound)
{
    DefaultSettings defaults;
    FileImport imported;
    imported.run(documentWith(effect("fx", kPhong), "", "", material("m", "fx")));
    zuImpShaderBuilder* shader = cubeShader(imported);
    ASSERT_TRUE(shader);
    EXPECT_FALSE(isPalette(shader));
    EXPECT_EQ(text(shader->getMaterial()->getDiffuse()), "0.5 0.25 0.125 1");
}

// ---- opacity ---------------------------------------------------------------------------------------

struct OpacityCase {
    const char* name;
    const char* transparent; // colour text, or null for none
    // Null leaves the element out of the document altogether, which is a different input from an
    // element holding zero.
    const char* transparency;
    float opacity;
};

void PrintTo(const OpacityCase& c, std::ostream* os) { *os << c.name; }

class MaterialOpacity : public ::testing::TestWithParam<OpacityCase> {};

TEST_P(MaterialOpacity, FoldIntoTheDiffuseAlpha)
{
    const OpacityCase& c = GetParam();
    std::string phong = "<phong><diffuse><color>1 0 0 1</color></diffuse>";
    // The two elements are added independently, so the cases cover a colour without a factor and a
    // factor without a colour.
    if (c.transparent)
        phong += std::string("<transparent><color>") + c.transparent + "</color></transparent>";
    if (c.transparency)
        phong += std::string("<transparency><float>") + c.transparency + "</float></transparency>";
    phong += "</phong>";
    DefaultSettings defaults;
    FileImport imported;
    imported.run(documentWith(effect("fx", phong)));
    zuImpShaderBuilder* shader = cubeShader(imported);
    ASSERT_TRUE(shader);
    // The same opacity has to appear as the material's transparency value and as the diffuse
    // alpha. Despite its name, getTransparency is expected to return 1 for a fully opaque
    // material.
    EXPECT_FLOAT_EQ(shader->getMaterial()->getTransparency(), c.opacity);
    EXPECT_FLOAT_EQ(shader->getMaterial()->getDiffuse().w, c.opacity);
    // Red stays at 1, which shows that opacity goes into the alpha and is not multiplied into the
    // colour.
    EXPECT_FLOAT_EQ(shader->getMaterial()->getDiffuse().x, 1.f);
}

INSTANTIATE_TEST_SUITE_P(Values, MaterialOpacity,
                         ::testing::Values(OpacityCase{"half_with_white", "1 1 1 1", "0.5", 0.5f},
                                           OpacityCase{"half_with_black", "0 0 0 1", "0.5", 1.f},
                                           OpacityCase{"no_transparency", "1 1 1 1", nullptr, 1.f},
                                           OpacityCase{"three_clamped_to_zero", "1 1 1 1", "3", 0.f},
                                           OpacityCase{"transparency_alone_uses_white", nullptr, "0.25",
                                                       0.75f}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(MaterialRules, OpacityAndBooleanText)
{
    EXPECT_NEAR(opacityOf({1, 1, 1, 1}, 0.5f), 0.5f, 1e-6f);
    // A negative factor would give 1 + 2 = 3, so this covers the upper clamp; the table above
    // covers the lower one.
    EXPECT_EQ(opacityOf({1, 1, 1, 1}, -2.f), 1.f);
    EXPECT_EQ(booleanText("1"), true);
    EXPECT_EQ(booleanText("0"), false);
    EXPECT_EQ(booleanText("  TRUE "), true);
    EXPECT_EQ(booleanText("False"), false);
    // Unknown and empty texts give no value instead of false, so a caller can tell "leave the
    // setting alone" from "switch it off".
    EXPECT_EQ(booleanText("yes"), std::nullopt);
    EXPECT_EQ(booleanText(""), std::nullopt);
}

// ---- extras ------------------------------------------------------------------------------------------

struct ExtraCase {
    const char* name;
    const char* where; // "effect", "profile" or "technique"
    const char* flag;
    const char* value;
    // Each case lists all three results, so it also checks that its flag leaves the other two
    // settings alone.
    bool culledOff, faceted, wireframe;
};

void PrintTo(const ExtraCase& c, std::ostream* os) { *os << c.name; }

class MaterialExtras : public ::testing::TestWithParam<ExtraCase> {};

TEST_P(MaterialExtras, SwitchCullingShadingAndPolygons)
{
    const ExtraCase& c = GetParam();
    // The flag becomes the element's name exactly as written, so a case with capitals tests how
    // names are matched and not just how values are read.
    const std::string extra = std::string("<extra><technique profile=\"MAX3D\"><") + c.flag + ">" + c.value +
                              "</" + c.flag + "></technique></extra>";
    const std::string where = c.where;
    const std::string phong = "<phong><diffuse><color>1 1 1 1</color></diffuse></phong>";
    std::string fx;
    // The same extra is placed below the effect, below the common profile or inside the technique.
    // A where text other than these three would leave fx empty and the document without an effect.
    if (where == "effect") fx = effect("fx", phong, "", "", extra);
    if (where == "profile")
        fx = "<effect id=\"fx\"><profile_COMMON><technique sid=\"c\">" + phong + "</technique>" + extra +
             "</profile_COMMON></effect>";
    if (where == "technique") fx = effect("fx", phong + extra);
    DefaultSettings defaults;
    FileImport imported;
    imported.run(documentWith(fx));
    // The builder is kept in a variable because face culling is set on it, while shading and
    // polygon mode are set on its shader.
    zuImpGeometryBuilder2* builder = GeometryInstanceExport::primitiveBuilder(
        imported.importer.get(), imported.root->getDescendant("triangles"));
    zuImpShaderBuilder* shader = shaderOf(builder);
    ASSERT_TRUE(shader);
    EXPECT_EQ(builder->getFaceCulling() == Qel::Exp::zuImpTreeBuilder::DisableFaceCulling, c.culledOff);
    EXPECT_EQ(shader->getShadingMode() == zuImpShaderBuilder::FacetedMode, c.faceted);
    EXPECT_EQ(shader->getPolygonMode() == zuImpShaderBuilder::LinePolygonMode, c.wireframe);
}

// The value "  TRUE " switches culling off despite its blanks and capitals, while "yes" is no
// boolean and changes nothing. "WireFrame" with "true" takes effect, so capitals in the element
// name do not matter.
INSTANTIATE_TEST_SUITE_P(
    Flags, MaterialExtras,
    ::testing::Values(
        ExtraCase{"double_sided_one", "effect", "double_sided", "1", true, false, false},
        ExtraCase{"double_sided_true_with_blanks", "profile", "double_sided", "  TRUE ", true, false, false},
        ExtraCase{"double_sided_yes_does_nothing", "technique", "double_sided", "yes", false, false, false},
        ExtraCase{"double_sided_false", "effect", "DOUBLE_SIDED", "false", false, false, false},
        ExtraCase{"faceted", "technique", "faceted", "1", false, true, false},
        ExtraCase{"wireframe_in_capitals", "profile", "WireFrame", "true", false, false, true}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- the palette and per-instance binding ----------------------------------------------------------

int paletteIndex(const zuVec4f& c)
{
    // Exact comparison of floats works here because a palette shader's colour is expected to be an
    // unchanged copy of a table entry. The result is the first matching index, or -1 for a colour
    // outside the palette.
    for (int i = 0; i < kPaletteSize; ++i) {
        const Rgba p = paletteColour(i);
        if (p[0] == c.x && p[1] == c.y && p[2] == c.z && p[3] == c.w) return i;
    }
    return -1;
}

TEST(MaterialPalette, PrimitivesWithoutMaterialsTakeTheNextColoursAcrossLoads)
{
    // Pins the order of three entries: index 1 is blue, 2 is green and 3 is cyan. The alpha is set
    // to 1 here and not read from the table.
    EXPECT_EQ(text(zuVec4f(paletteColour(1)[0], paletteColour(1)[1], paletteColour(1)[2], 1)), "0 0 1 1");
    EXPECT_EQ(text(zuVec4f(paletteColour(2)[0], paletteColour(2)[1], paletteColour(2)[2], 1)), "0 1 0 1");
    EXPECT_EQ(text(zuVec4f(paletteColour(3)[0], paletteColour(3)[1], paletteColour(3)[2], 1)), "0 1 1 1");
    // The position in the palette outlives an importer, so the first index depends on the loads
    // that ran earlier in the process. The test therefore compares steps between loads and no
    // absolute index.
    std::vector<int> indices;
    for (int load = 0; load < 3; ++load) {
        DefaultSettings defaults;
        FileImport imported;
        // The document has no materials at all and the instance binds none, so the symbol on the
        // triangles leads nowhere and the palette is used.
        imported.run(colladaText("<library_geometries>" + cubeWithSymbol() + "</library_geometries>" +
                                 sceneWith("<node id=\"n\">" + instance("cube", "") + "</node>")));
        zuImpShaderBuilder* shader = cubeShader(imported);
        ASSERT_TRUE(isPalette(shader));
        indices.push_back(paletteIndex(shader->getMaterial()->getDiffuse()));
    }
    // A colour outside the palette would otherwise enter the sums below as -1, and the next load
    // would be expected at index 0.
    ASSERT_NE(indices[0], -1);
    // The remainder covers the wrap: after the last entry, kPaletteSize - 1, the next load starts
    // again at 0.
    EXPECT_EQ(indices[1], (indices[0] + 1) % kPaletteSize);
    EXPECT_EQ(indices[2], (indices[0] + 2) % kPaletteSize);
}

// The diffuse colours of the material attributes below the node.
std::set<std::string> diffuseColoursBelow(Qel::Sg::zuNode* node)
{
    std::set<std::string> out;
    // An explicit stack replaces recursion. Nodes are visited in no particular order and a shared
    // node once per parent, neither of which changes the resulting set.
    std::vector<Qel::Sg::zuNode*> pending{node};
    while (!pending.empty()) {
        Qel::Sg::zuNode* n = pending.back();
        pending.pop_back();
        // The two casts are tried independently, so a node that is both an attribute set and a
        // group has its attributes read and its children followed.
        if (auto* set = Qel::Sg::zuAttrSet::dynamicCast(n))
            for (int i = 0; i < set->getAttrCount(); ++i)
                if (auto* m = Qel::Attrs::zuMaterialAttr::dynamicCast(set->getAttr(i)))
                    out.insert(text(m->getDiffuse()));
        if (auto* group = Qel::Sg::zuGroup::dynamicCast(n))
            for (int i = 0; i < group->getChildCount(); ++i) pending.push_back(group->getChild(i));
    }
    return out;
}

TEST(MaterialBinding, TwoInstancesWithDifferentMaterialsShowTheirOwn)
{
    const std::string effects =
        effect("red", "<lambert><diffuse><color>1 0 0 1</color></diffuse></lambert>") +
        effect("green", "<lambert><diffuse><color>0 1 0 1</color></diffuse></lambert>");
    const std::string materials = material("redMat", "red") + material("greenMat", "green");
    DefaultSettings defaults;
    FileImport imported;
    // Nodes a and c bind the red material and b the green one, so sharing is tested between
    // instances that are not neighbours.
    imported.run(colladaText("<library_effects>" + effects + "</library_effects><library_materials>" +
                             materials + "</library_materials><library_geometries>" + cubeWithSymbol() +
                             "</library_geometries>" +
                             sceneWith("<node id=\"a\">" + instance("cube", "redMat") +
                                       "</node><node id=\"b\">" + instance("cube", "greenMat") +
                                       "</node><node id=\"c\">" + instance("cube", "redMat") + "</node>")));
    Qel::Sg::zuNode* graph = imported.importer->sceneInfo()->getSceneGraph();
    ASSERT_TRUE(graph);
    EXPECT_EQ(diffuseColoursBelow(graph), (std::set<std::string>{"1 0 0 1", "0 1 0 1"}));
    const std::vector<Qel::Sg::zuGeometry*> geometries = geometriesBelow(graph);
    // The list holds one entry per instance even where the geometry is shared, so three instances
    // give three entries but two distinct pointers.
    ASSERT_EQ(geometries.size(), 3u);
    const std::set<Qel::Sg::zuGeometry*> distinct(geometries.begin(), geometries.end());
    EXPECT_EQ(distinct.size(), 2u) << "instances binding the same material share their geometry";
    // Three instances of a cube with 12 triangles make 36, counting the shared geometry once for
    // each place it is drawn.
    EXPECT_EQ(trianglesBelow(graph), 36);
}

// ---- textures --------------------------------------------------------------------------------------

std::string textured(const std::string& id, const std::string& texture, const std::string& params = "")
{
    // The texture argument may be an image id such as "img" or a sampler's sid such as "samp". In
    // the second case params has to define that sampler, as samplerParams does.
    return effect(id,
                  "<phong><diffuse><texture texture=\"" + texture + "\" texcoord=\"UV0\"/></diffuse></phong>",
                  "", params);
}

// The file text goes into the XML unescaped, so a name with "&" or "<" would have to be escaped by
// the caller.
std::string image(const std::string& id, const std::string& file)
{
    return "<image id=\"" + id + "\"><init_from>" + file + "</init_from></image>";
}

std::string samplerParams(const std::string& imageId)
{
    // Builds the two-step chain a texture can go through: "samp" names the surface "surf", whose
    // init_from names the image id. The texture then has to refer to "samp" and not to the image.
    return "<newparam sid=\"surf\"><surface type=\"2D\"><init_from>" + imageId +
           "</init_from></surface></newparam><newparam "
           "sid=\"samp\"><sampler2D><source>surf</source></sampler2D>"
           "</newparam>";
}

void writePng(const QString& path, int width, int height)
{
    auto picture = Qel::Core::zuAdopt(Qel::Gfx::zuImage::_instantiate());
    // The pixels are not filled in, because the tests using this picture look at its size and name
    // and not at its colours.
    ASSERT_TRUE(picture->allocateImageMemory(width, height, Qel::Gfx::ZU_GFX_TEXTURE_FORMAT_RGB_888_24));
    // The test for ".png" is case-sensitive and every other ending is written as JPEG, so
    // "photo.jpg" and "photo.jpeg" both get JPEG bytes.
    if (path.endsWith(".png"))
        ASSERT_TRUE(picture->saveAsPNG(path.toUtf8().constData()));
    else
        ASSERT_TRUE(picture->saveAsJPEG(path.toUtf8().constData()));
}

Qel::Exp::zuImpTextureMapBuilder* poolOf(FileImport& imported)
{
    return imported.importer->sceneGraphBuilder()->getTextureMapPool();
}

Qel::Gfx::zuImage* pooledImage(FileImport& imported, int i)
{
    // A missing binding, a missing texture and a texture without an image all give null, so
    // callers need a single check.
    auto bind = poolOf(imported)->getTexBind(i);
    return bind && bind->getTexture() ? bind->getTexture()->getImage(0) : nullptr;
}

QString entryName(const char* reference, const QString& path)
{
    // A pooled image is named by the reference as written, the model's URL and the resolved path
    // together. The URL has to match the one FileImport::run sets, or no name would compare equal.
    return nuvra::ResourceDictionary::createDictionaryEntryString({reference, "model"}, path);
}

// Instances of one geometry that bind one material with other vertex
// inputs share the converted geometry unless the inputs make the material's
// texture take other texture coordinates of the geometry.
struct BindingCase {
    const char* name;
    const char* coordinates; // the triangles' texture coordinate inputs
    bool texturedMaterial;
    std::vector<int> boundSets; // the input_set each instance binds "UV0" to
    // Counts different geometry pointers, not instances: four instances that use two geometries
    // give 2.
    std::size_t distinctGeometries;
};
void PrintTo(const BindingCase& c, std::ostream* os) { *os << c.name; }

class VertexInputBinding : public ::testing::TestWithParam<BindingCase> {};

TEST_P(VertexInputBinding, InstancesShareTheGeometryUnlessTheyChooseOtherCoordinates)
{
    const BindingCase& c = GetParam();
    std::string cube = cubeWithSymbol();
    const std::string uvInput = "<input semantic=\"TEXCOORD\" source=\"#cube-uv\" offset=\"2\" set=\"0\"/>";
    // The input has to occur in the cube's text exactly as spelled here. If it did not, find would
    // return npos and replace would throw std::out_of_range, so a change to the cube's inputs must
    // be repeated in this string.
    cube.replace(cube.find(uvInput), uvInput.size(), c.coordinates);
    const std::string fx = c.texturedMaterial
                               ? textured("fx", "img")
                               : effect("fx", "<lambert><diffuse><color>1 0 0 1</color></diffuse></lambert>");
    std::string nodes;
    // Makes one node per entry of boundSets. They differ just in the input_set given for "UV0", so
    // a difference in geometry can come from nothing else.
    for (std::size_t i = 0; i < c.boundSets.size(); ++i)
        nodes += "<node id=\"n" + std::to_string(i) + "\">" +
                 instance("cube", "mat",
                          "<bind_vertex_input semantic=\"UV0\" input_semantic=\"TEXCOORD\" input_set=\"" +
                              std::to_string(c.boundSets[i]) + "\"/>") +
                 "</node>";
    DefaultSettings defaults;
    FileImport imported;
    // The picture has to exist before run, because textures are read during the import. The case
    // without a texture simply leaves it unused.
    writePng(imported.path("wall.png"), 2, 2);
    imported.run(colladaText(
        "<library_images>" + image("img", "wall.png") + "</library_images><library_effects>" + fx +
        "</library_effects><library_materials>" + material("mat", "fx") +
        "</library_materials><library_geometries>" + cube + "</library_geometries>" + sceneWith(nodes)));
    Qel::Sg::zuNode* graph = imported.importer->sceneInfo()->getSceneGraph();
    ASSERT_TRUE(graph);
    const std::vector<Qel::Sg::zuGeometry*> geometries = geometriesBelow(graph);
    // Checks first that no instance was lost, since a dropped one could make the count of distinct
    // geometries look right.
    ASSERT_EQ(geometries.size(), c.boundSets.size());
    EXPECT_EQ(std::set<Qel::Sg::zuGeometry*>(geometries.begin(), geometries.end()).size(),
              c.distinctGeometries);
}

// The same text as the input it replaces, so this case leaves the cube unchanged.
constexpr const char* kOneUvSet = "<input semantic=\"TEXCOORD\" source=\"#cube-uv\" offset=\"2\" set=\"0\"/>";
constexpr const char* kTwoUvSets =
    "<input semantic=\"TEXCOORD\" source=\"#cube-uv\" offset=\"2\" set=\"0\"/>"
    "<input semantic=\"TEXCOORD\" source=\"#cube-uv\" offset=\"2\" set=\"1\"/>";
// A colour input takes over offset 2. Dropping the input instead could reduce the number of
// indices per vertex, and the triangles' index list would then be read wrongly.
constexpr const char* kNoUvSet = "<input semantic=\"COLOR\" source=\"#cube-uv\" offset=\"2\"/>";

// Sharing ends only where a textured material has two sets to choose from. There the bindings 0,
// 1, 0 and 7 give two geometries: the third instance reuses the first one's, and set 7, which the
// triangles do not have, adds none of its own. With one set or none, or without a texture, all
// three instances share one geometry.
INSTANTIATE_TEST_SUITE_P(
    Bindings, VertexInputBinding,
    ::testing::Values(BindingCase{"no_texture_coordinates", kNoUvSet, true, {0, 1, 2}, 1},
                      BindingCase{"material_without_texture", kTwoUvSets, false, {0, 1, 2}, 1},
                      BindingCase{"one_set_to_choose_from", kOneUvSet, true, {0, 1, 2}, 1},
                      BindingCase{"two_sets_chosen_apart", kTwoUvSets, true, {0, 1, 0, 7}, 2}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TextureImport, TheSamplerChainFindsTheImageAndItIsDecodedFromItsBytes)
{
    DefaultSettings defaults;
    FileImport imported;
    // The width of 3 shows that the file was really decoded, because a placeholder image is 1
    // pixel wide.
    writePng(imported.path("wall.png"), 3, 2);
    imported.run(documentWith(textured("fx", "samp", samplerParams("img")), image("img", "wall.png")));
    zuImpShaderBuilder* shader = cubeShader(imported);
    ASSERT_TRUE(shader);
    ASSERT_EQ(shader->getChannelCount(), 1);
    // The channel identifies its texture by the full path, whereas the pooled image is named by
    // the longer dictionary entry checked below.
    EXPECT_EQ(QString(shader->getChannel(0)->getTextureIdentifierText()), imported.path("wall.png"));
    ASSERT_EQ(poolOf(imported)->getTextureCount(), 1);
    Qel::Gfx::zuImage* picture = pooledImage(imported, 0);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->getWidth(), 3);
    EXPECT_EQ(QString::fromUtf8(picture->getName()), entryName("wall.png", imported.path("wall.png")));
}

TEST(TextureImport, TwoMaterialsOfOneFileShareOnePoolEntry)
{
    DefaultSettings defaults;
    FileImport imported;
    writePng(imported.path("wall.png"), 2, 2);
    // Both effects refer to the same image id, so sharing has to work across separate materials
    // and effects.
    const std::string effects = textured("fx1", "img") + textured("fx2", "img");
    const std::string materials = material("m1", "fx1") + material("m2", "fx2");
    imported.run(
        colladaText("<library_images>" + image("img", "wall.png") + "</library_images><library_effects>" +
                    effects + "</library_effects><library_materials>" + materials +
                    "</library_materials><library_geometries>" + cubeWithSymbol() + "</library_geometries>" +
                    sceneWith("<node id=\"a\">" + instance("cube", "m1") + "</node><node id=\"b\">" +
                              instance("cube", "m2") + "</node>")));
    EXPECT_EQ(poolOf(imported)->getTextureCount(), 1);
    // The pool count alone would not show a second read whose result was thrown away, so the reads
    // are counted too.
    EXPECT_EQ(imported.notices.fetches, 1) << "a texture in the pool is not fetched again";
}

// The files "t0.png" … of documentWithTextures in the import's folder.
void writeTextures(FileImport& imported, int count, int side)
{
    for (int i = 0; i < count; ++i) {
        // The names have to match the references that documentWithTextures writes. Each file is
        // closed at the end of its loop pass, which puts its bytes on disk before the import.
        QFile file(imported.path(("t" + std::to_string(i) + ".png").c_str()));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(flatPng(side, i));
    }
}

// The textures of one model decode to at most maxTextureMiB of pixels: a
// texture that would take them beyond it is not decoded and is named in a
// warning that names the setting; the textures within it are kept, up to
// the bound itself.
TEST(TextureImport, TexturesBeyondTheModelsBoundAreLeftOutWithAWarningNamingTheSetting)
{
    constexpr int kSide = 512; // 1 MiB of RGBA pixels
    // 512 x 512 x 4 is 1,048,576 bytes. Two textures come to exactly 2 MiB and are kept, and the
    // third would bring the total to 3 MiB.
    constexpr std::size_t kPixelBytes = std::size_t(kSide) * kSide * 4;
    DefaultSettings defaults;
    GlobalSettingsFile bound("maxTextureMiB = 2\n");
    FileImport imported;
    writeTextures(imported, 3, kSide);
    imported.run(documentWithTextures(3));
    EXPECT_EQ(poolOf(imported)->getTextureCount(), 2);
    // The budget holds the pixels of the two kept textures, so the one left out is not charged.
    EXPECT_EQ(imported.importer->loadBudget()->count(Qel::Core::zuLoadBudget::kPixelBytes), 2 * kPixelBytes);
    EXPECT_EQ(imported.notices.count("maxTextureMiB"), 1);
    EXPECT_EQ(
        imported.notices.count("The texture " + imported.path("t2.png").toStdString() + " is left out: its "),
        1);
    EXPECT_EQ(imported.notices.count("beyond 2 MiB, the most one model may decode"), 1);
    // The third file is read as well: its size becomes known from its bytes, so leaving it out
    // saves the decoding and not the read.
    EXPECT_EQ(imported.notices.fetches, 3);

    // Under the default bound the same model keeps every texture, without a warning.
    FileImport ordinary;
    writeTextures(ordinary, 3, kSide);
    {
        // An empty settings file takes the place of the 2 MiB bound for this run. The inner block
        // ends it before the outer one goes out of scope.
        GlobalSettingsFile defaultBound("");
        ordinary.run(documentWithTextures(3));
    }
    EXPECT_EQ(poolOf(ordinary)->getTextureCount(), 3);
    EXPECT_TRUE(ordinary.notices.failures.empty());
}

// The bytes of a PNG file whose header tells the sides (its pixels and
// checksums are left out: the header alone is read to know the sides).
QByteArray pngHeaderOf(quint32 width, quint32 height)
{
    QByteArray bytes("\x89PNG\r\n\x1a\n", 8);
    // Writes a number with its highest byte first, as PNG requires. For 1000000, which is
    // 0x000F4240, the bytes are 00, 0F, 42 and 40.
    const auto u32 = [&bytes](quint32 v) {
        for (int shift = 24; shift >= 0; shift -= 8) bytes.append(char((v >> shift) & 0xFF));
    };
    // The length of the header chunk's data: four bytes for each side and the five appended after
    // them, 4 + 4 + 5 = 13.
    u32(13);
    bytes.append("IHDR");
    u32(width);
    u32(height);
    // The explicit length is needed because the text contains zero bytes; without it, append would
    // stop at the first of them.
    bytes.append("\x08\x02\x00\x00\x00", 5); // 8-bit RGB, no interlace
    u32(0);                                  // checksum
    // The closing chunk has no data, so its length is zero, followed by its name and a checksum
    // field.
    u32(0);
    bytes.append("IEND");
    u32(0);
    return bytes;
}

// A texture whose picture cannot be decoded (a side beyond what an image may
// have) is named with why, and the model is drawn without it.
TEST(TextureDecoding, APictureThatCannotBeDecodedIsNamedAndTheModelIsDrawnWithoutIt)
{
    DefaultSettings defaults;
    FileImport imported;
    QFile file(imported.path("strip.png"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The picture is one pixel high, so its width is what goes beyond the limit of 32768 and its
    // height plays no part in the refusal.
    file.write(pngHeaderOf(1000000, 1));
    // Closing writes out what QFile still buffers. The file object lives until the end of the
    // test, so without this the import could find an empty file.
    file.close();
    imported.run(documentWith(textured("fx", "img"), image("img", "strip.png")));
    EXPECT_EQ(poolOf(imported)->getTextureCount(), 0);
    EXPECT_EQ(imported.notices.count("The texture " + imported.path("strip.png").toStdString() +
                                     " cannot be decoded: PNG image of 1000000 x 1 pixels, larger than 32768 "
                                     "pixels a side; the model is drawn without it."),
              1);
    // The decoding library's own message must not appear as well, so the user gets one explanation
    // that names the file.
    EXPECT_EQ(imported.notices.count("Invalid IHDR data"), 0);
}

struct ReferenceCase {
    const char* name;
    const char* file;    // written in the model's folder, or null
    const char* written; // the reference in the document
    bool retain;         // retainZUBImages
    // The expected number of pool entries, and also of texture channels on the shader, since a
    // texture that is not pooled gets no channel.
    int pooled;
    int fetches;
    int width; // of the pooled image
};

void PrintTo(const ReferenceCase& c, std::ostream* os) { *os << c.name; }

class TextureReferences : public ::testing::TestWithParam<ReferenceCase> {};

TEST_P(TextureReferences, PlaceholderDecodeOrRefusal)
{
    const ReferenceCase& c = GetParam();
    modelsSettings().retainZUBImages = c.retain;
    DefaultSettings defaults;
    FileImport imported;
    if (c.file) writePng(imported.path(c.file), 4, 2);
    imported.run(documentWith(textured("fx", "img"), image("img", c.written)));
    // The setting is process-wide and has to be put back for later tests. It is done before the
    // checks because a failing ASSERT leaves the function at once.
    modelsSettings().retainZUBImages.reset();
    EXPECT_EQ(poolOf(imported)->getTextureCount(), c.pooled);
    EXPECT_EQ(imported.notices.fetches, c.fetches);
    EXPECT_EQ(cubeShader(imported)->getChannelCount(), c.pooled);
    if (c.pooled == 0) {
        // One warning names the refused reference or the file that cannot be read.
        const bool refused = c.fetches == 0;
        // The count is exactly one, so a reference that is tried more than once must still be
        // reported a single time.
        EXPECT_EQ(imported.notices.count(c.written), 1);
        // No read attempt means the reference was turned down from its path alone. One attempt
        // means the path was accepted and the file could not be opened, and the two outcomes have
        // different wording.
        EXPECT_EQ(imported.notices.count(refused ? "is refused: it leaves the folder"
                                                 : "cannot be read; the model is drawn without it"),
                  1);
        return;
    }
    Qel::Gfx::zuImage* picture = pooledImage(imported, 0);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->getWidth(), c.width);
    // The resolved path is part of the entry's name, so it is cleaned here to compare with the
    // importer's form. The reference itself stays as it was written.
    const QString resolved = QDir::cleanPath(imported.path(c.written));
    EXPECT_EQ(QString::fromUtf8(picture->getName()), entryName(c.written, resolved));
}

// Without retainZUBImages a ".JPG" reference gets a 1 pixel wide placeholder and no read, so that
// file need not exist. ".jpeg" is not treated this way and is decoded to its width of 4.
// "gone.png" costs one failed read, while "../outside.png" is refused without one.
INSTANTIATE_TEST_SUITE_P(
    Files, TextureReferences,
    ::testing::Values(
        ReferenceCase{"jpg_in_capitals_is_a_placeholder", nullptr, "photo.JPG", false, 1, 0, 1},
        ReferenceCase{"jpg_kept_when_retained", "photo.jpg", "photo.jpg", true, 1, 1, 4},
        ReferenceCase{"jpeg_is_decoded", "photo.jpeg", "photo.jpeg", false, 1, 1, 4},
        ReferenceCase{"png_is_decoded", "wall.png", "wall.png", false, 1, 1, 4},
        ReferenceCase{"blank_in_the_name", "a b.png", "a b.png", false, 1, 1, 4},
        ReferenceCase{"letters_beyond_ascii", "\u00e7\u00e3o.png", "\u00e7\u00e3o.png", false, 1, 1, 4},
        ReferenceCase{"missing_file_gives_no_channel", nullptr, "gone.png", false, 0, 1, 0},
        ReferenceCase{"leaving_the_folder_is_refused", nullptr, "../outside.png", false, 0, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
