// Geometry handed to shader builders: the module builder's shader module
// forwards the group's vertex format, vertex data and decoration to the
// group's shader builder; the table builder hands a group to its shader
// builder, which builds it back through buildGeometry.
#include "geometry_fixture.h"

namespace exptest {

// Records what the geometry builders ask of it. Decorating puts a group
// named "shaded" above the current node; a triangle group is built with
// colours and two texture coordinate sets.
class zuExpTestShader : public zuImpShaderBuilder {
    ZU_DECLARE_CLASS(zuExpTestShader)
public:
    zuSmartPointer<zuNode> getSubGraph(zuImpVertexTable* table, zuAttrSet* attributes,
                                       zuNode* current) override
    {
        ++_subGraphs;
        _lastTable = table;
        _lastAttributes = attributes;
        auto shaded = make<zuGroup>("shaded");
        shaded->appendChild(current);
        return shaded;
    }
    void configureVertexArray(zuImpVertexTable*, zuVertexFormat* format) override
    {
        *format = zuVertexFormat(format->get() | zuVertexFormat::kColor);
    }
    void validateVertexData(zuImpVertexTable*, zuIndexArray* indices, zuVertexArray*) override
    {
        _indexCount = indices ? indices->getCount() : -1;
    }
    zuSmartPointer<zuNode> getZUSubGraph(zuImpGeometryBuilder* builder, const zuImpTriangleGroup* group,
                                         const zuIntListList* bones) override
    {
        ++_subGraphs;
        return builder->buildGeometry(group, bones, 2, true, this);
    }
    int _subGraphs;
    int _indexCount;
    zuImpVertexTable* _lastTable;
    zuAttrSet* _lastAttributes;
};
ZU_CLASS(zuExpTestShader, zuImpShaderBuilder, Qel::Core::ZU_CONCRETE)

namespace {

using Qel::Gfx::zuVertexFormat;

TEST(ShaderForwarding, ModuleBuilderGroupDrawnWithItsShader)
{
    auto root = rootWithGroups({});
    auto b = moduleStrip("strip", 3, 3, 9);
    root->appendChild(b);
    auto shader = make<zuExpTestShader>("toon");
    zuSmartPointer<zuImpGeometryShaderModule> module = shaderModule(b, 2, {1, -1, 1});
    module->setShader(1, shader);
    b->setForceIndexed(true);
    b->delayedValidate();
    // Group without shader first, then shader 1's group under "shaded".
    EXPECT_EQ(childNames(b->getNode()), "strip shaded");
    EXPECT_EQ(shader->_subGraphs, 1);
    EXPECT_EQ(shader->getRoot(), root.get());
    EXPECT_EQ(shader->_indexCount, 6);
    std::vector<zuGeometry*> g = geometriesBelow(b->getNode());
    ASSERT_EQ(g.size(), 2u);
    EXPECT_FALSE(zuVertexFormat(geometryAttr(g[0])->getVertexFormat()).hasColor());
    EXPECT_TRUE(zuVertexFormat(geometryAttr(g[1])->getVertexFormat()).hasColor());
    auto* shaded = zuGroup::dynamicCast(zuGroup::dynamicCast(b->getNode())->getChild(1));
    EXPECT_EQ(shaded->getChild(0), shader->_lastAttributes);
}

TEST(ShaderForwarding, TableBuilderGroupBuiltByItsShader)
{
    auto b = gridBuilder("grid", 2, 1);
    auto shader = make<zuExpTestShader>("toon");
    b->setShaderCount(2);
    b->setShader(1, shader);
    b->getTriangleCache()->get(0)->setShaderIndex(1);
    auto root = rootWithGroups({});
    root->appendChild(b);
    b->validate();
    EXPECT_EQ(shader->getRoot(), root.get());
    b->delayedValidate();
    EXPECT_EQ(shader->_subGraphs, 1);
    std::vector<zuGeometry*> g = geometriesBelow(b->getNode());
    ASSERT_EQ(g.size(), 2u);
    // Shader 0 (null): one texture set asked for; shader 1: colours forced
    // and two sets, three vertices per corner of its one triangle.
    EXPECT_EQ(zuVertexFormat(geometryAttr(g[0])->getVertexFormat()).getTextureSetCount(), 1);
    const zuVertexFormat shaded(geometryAttr(g[1])->getVertexFormat());
    EXPECT_TRUE(shaded.hasColor());
    EXPECT_EQ(shaded.getTextureSetCount(), 2);
    EXPECT_EQ(geometryAttr(g[1])->getVertexCount(), 3);
    EXPECT_STREQ(g[1]->getName(), "grid");
}

} // namespace
} // namespace exptest
