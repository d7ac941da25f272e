// Cartoon shaders: the shading and outline coordinates computed on the
// processor, the passes chosen by vertex programs and texture units, the
// children drawn plainly without both ramps, and the shared attributes.
#include "render_fixture.h"

#include <zusg/zuCartoonShader.h>

#include <zucore/zuRegistry.h>

namespace sgtest {
namespace {

using Qel::Core::zuRegistry;
using Qel::Gfx::zuVertexArray;
using Qel::Gfx::zuVertexFormat;

constexpr int kShadeSet = 0, kOutlineSet = 1;

struct Cartoon : TraversalFixture {
    zuSmartPointer<zuCartoonShader> shader;
    zuSmartPointer<zuTextureBindAttr> ramp, outline;

    void SetUp() override
    {
        TraversalFixture::SetUp();
        shader = make<zuCartoonShader>();
        shader->setShadeTextureCoordIndex(kShadeSet);
        shader->setOutlineTextureCoordIndex(kOutlineSet);
        ramp = make<zuTextureBindAttr>();
        ramp->setTexture(make<zuTextureAttr>());
        outline = make<zuTextureBindAttr>();
        outline->setTexture(make<zuTextureAttr>());
        names[ramp.get()] = "ramp";
        names[outline.get()] = "outline";
        names[zuCartoonShader::getDirectionalProgram()] = "vp:directional";
        names[zuCartoonShader::getPointLightProgram()] = "vp:point";
        names[zuCartoonShader::getOutlineBlend()] = "outlineBlend";
    }
    void TearDown() override
    {
        setToonFlag(false);
        TraversalFixture::TearDown();
    }
    static void setToonFlag(bool on)
    {
        zuRegistry* r = Qel::Core::ZezCore::getGlobalRegistry();
        if (on)
            r->setValue(zuRegistry::kSectionRender, "disableToonVertexShader", 1);
        else
            r->removeKey(zuRegistry::kSectionRender, "disableToonVertexShader");
    }
    void setDevice(int vertexPrograms, int units)
    {
        t->getCapabilityManager()->setCapability(zuCartoonShader::kVertexShadersQuery, vertexPrograms);
        t->getCapabilityManager()->setCapability(zuCartoonShader::kTextureStagesQuery, units);
    }
    // A geometry node of one vertex array (positions, normals, two sets).
    zuSmartPointer<zuGeometry> mesh(const std::string& name,
                                    std::initializer_list<std::pair<zuVec3f, zuVec3f>> vertices)
    {
        zuSmartPointer<zuGeometry> g = make<zuGeometry>(name.c_str());
        zuGeometryAttr* attr = named<zuGeometryAttr>("geo:" + name);
        attr->configureVertexArray(zuVertexFormat::make(true, true, false, 2), int(vertices.size()));
        int i = 0;
        for (const auto& [p, n] : vertices) {
            attr->getVertexArray()->setPosition(i, p);
            attr->getVertexArray()->setNormal(i++, n);
        }
        g->appendAttr(attr);
        return g;
    }
    static zuVertexArray* arrayOf(zuGeometry* g)
    {
        return zuGeometryAttr::dynamicCast(g->getGeometryAttr(0))->getVertexArray();
    }
    static size_t count(const std::string& text, const std::string& word)
    {
        size_t n = 0;
        for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) ++n;
        return n;
    }
};

struct Coordinates {
    const char* name;
    zuVec4f light;
    zuVec3f position, normal;
    float shade, outline;
};
void PrintTo(const Coordinates& c, std::ostream* os) { *os << c.name; }

struct CartoonCoordinates : Cartoon, ::testing::WithParamInterface<Coordinates> {};

TEST_P(CartoonCoordinates, ComeFromTheLightAndTheEye)
{
    const Coordinates& c = GetParam();
    auto g = mesh("m", {{c.position, c.normal}});
    shader->setLightPosition(c.light);
    t->reset();
    shader->appendGeometry(g, nullptr);
    shader->computeShading(t);
    const Qel::Math::zuVec2f shade = arrayOf(g)->getTextureCoord(kShadeSet, 0);
    const Qel::Math::zuVec2f edge = arrayOf(g)->getTextureCoord(kOutlineSet, 0);
    EXPECT_NEAR(shade.x, c.shade, 1e-5f);
    EXPECT_NEAR(edge.x, c.outline, 1e-5f);
    EXPECT_EQ(shade.y, 0.f);
}

const Coordinates kCoordinates[] = {
    {"facing_a_directional_light", {0, 0, -1, 0}, {0, 0, -5}, {0, 0, 1}, 1.f, 1.f},
    {"facing_away", {0, 0, -1, 0}, {0, 0, -5}, {0, 0, -1}, -1.f, -1.f},
    {"light_plus_z_shines_down", {0, 0, 1, 0}, {0, 0, -5}, {0, 0, -1}, 1.f, -1.f},
    {"edge_on_to_the_eye", {0, 0, -1, 0}, {0, 0, -5}, {1, 0, 0}, 0.f, 0.f},
    {"point_light_in_front", {0, 0, 5, 1}, {0, 0, 0}, {0, 0, 1}, 1.f, 0.f},
    {"point_light_to_the_side", {5, 0, -5, 1}, {0, 0, -5}, {0, 0, 1}, 0.f, 1.f},
};
INSTANTIATE_TEST_SUITE_P(Vertices, CartoonCoordinates, ::testing::ValuesIn(kCoordinates),
                         [](const ::testing::TestParamInfo<Coordinates>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(Cartoon, GeometryMatricesAndTheLightInForceAreUsed)
{
    // A point light at the origin, the vertex moved 10 down -Z by its
    // model-view matrix: the light is straight in front of the normal.
    auto g = mesh("m", {{{0, 0, 0}, {0, 0, 1}}});
    auto mvm = make<zuModelViewMatrixAttr>();
    zuMatrix44f m = zuMatrix44f::identity();
    m.setTranslation(0, 0, -10);
    mvm->setMatrix(m);
    shader->setLightPosition(zuVec4f(0, 0, 0, 1));
    t->reset();
    shader->appendGeometry(g, mvm);
    shader->computeShading(t);
    EXPECT_NEAR(arrayOf(g)->getTextureCoord(kShadeSet, 0).x, 1.f, 1e-5f);
    // A switched-on light replaces the stored position.
    auto light = make<zuLightAttr>();
    light->setType(zuLightAttr::kDirectional);
    light->setDirection(zuVec3f(0, 0, 1));
    shader->setLight(light);
    shader->updateLight();
    EXPECT_EQ(shader->getLightPosition(), zuVec4f(0, 0, 1, 0));
    // Without positions and normals a geometry is skipped.
    auto bare = make<zuGeometry>();
    bare->appendAttr(named<zuGeometryAttr>("geo:bare"));
    shader->appendGeometry(bare, nullptr);
    shader->computeShading(t);
}

TEST_F(Cartoon, PassesFollowVertexProgramsAndUnits)
{
    shader->setShadeTexture(ramp);
    shader->setOutlineTexture(outline);
    auto a = mesh("a", {{{0, 0, -5}, {0, 0, 1}}});
    shader->appendChild(a);

    setDevice(101, 4);
    shader->setLightPosition(zuVec4f(0, 0, -1, 0));
    std::string out = frame(shader);
    EXPECT_EQ(count(out, "geo:a"), 1u) << out;
    EXPECT_EQ(count(out, "vp:directional"), 1u) << out;
    EXPECT_EQ(shader->getGeometries()->getCount(), 0);
    shader->setLightPosition(zuVec4f(1, 2, 3, 1));
    out = frame(shader);
    EXPECT_EQ(count(out, "vp:point"), 1u) << out;

    // Vertex programs switched off in the settings: fixed function.
    setToonFlag(true);
    out = frame(shader);
    EXPECT_EQ(count(out, "vp:"), 0u) << out;
    EXPECT_EQ(count(out, "geo:a"), 1u) << out;
    EXPECT_EQ(shader->getGeometries()->getCount(), 1);
    EXPECT_EQ(outline->getUnit(), 1);

    // One unit: shading, then the outline blended on.
    setToonFlag(false);
    setDevice(0, 1);
    out = frame(shader);
    EXPECT_EQ(count(out, "geo:a"), 2u) << out;
    EXPECT_EQ(count(out, "outlineBlend"), 1u) << out;
    EXPECT_LT(out.find("ramp"), out.find("outline")) << out;
    EXPECT_NEAR(arrayOf(a)->getTextureCoord(kOutlineSet, 0).x, 1.f, 1e-5f);
    // Every override is popped again.
    EXPECT_EQ(manager->getTop(zuTextureBindAttr::getClassMeta()), nullptr);
}

TEST_F(Cartoon, WithoutBothRampsTheChildrenAreDrawnPlainly)
{
    shader->appendChild(geometry("a"));
    EXPECT_EQ(frame(shader), "mv(0,0,0) time geo:a " + std::string(kFrameEnd));
    shader->setShadeTexture(ramp);
    EXPECT_EQ(frame(shader), "mv(0,0,0) time geo:a " + std::string(kFrameEnd));
}

TEST(CartoonStatics, SharedAttributesLiveWhileAShaderExists)
{
    zuZezRegisterForZUBFiles();
    ASSERT_EQ(zuCartoonShader::getInstanceCount(), 0);
    auto first = make<zuCartoonShader>();
    Qel::Attrs::zuVertexShaderBindAttr* program = zuCartoonShader::getDirectionalProgram();
    ASSERT_NE(program, nullptr);
    EXPECT_EQ(program->getProgram()->getCount(), 76);
    EXPECT_EQ(zuCartoonShader::getPointLightProgram()->getProgram()->getCount(), 91);
    EXPECT_EQ(program->getTrackedElements()->getCount(), 12);
    EXPECT_EQ((*zuCartoonShader::getPointLightProgram()->getTrackedElements())[9], 17);
    auto second = make<zuCartoonShader>();
    EXPECT_EQ(zuCartoonShader::getDirectionalProgram(), program);
    first.reset();
    EXPECT_EQ(zuCartoonShader::getDirectionalProgram(), program);
    second.reset();
    EXPECT_EQ(zuCartoonShader::getDirectionalProgram(), nullptr);
}

} // namespace
} // namespace sgtest
