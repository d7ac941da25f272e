/*
 * Turns a material and a list of shader channels into render attributes, texture coordinate sets
 * and attribute sets around built geometry. Appending a channel gives it a coordinate set, shared
 * with an earlier channel where possible; building geometry later reads the number of sets, so
 * channels have to be appended first. The insert methods take ready attributes from the pools of
 * the scene graph builder in _root and add nothing when it is missing. The hasAlpha and
 * hasVertexColor helpers inspect finished attributes and geometry for translucency and colours.
 */
#include <zuexp/zuImpGeometryBuilder.h>
#include <zuexp/zuImpGeometryBuilder2.h>
#include <zuexp/zuImpSceneGraphBuilder.h>
#include <zuexp/zuImpShaderBuilder.h>
#include <zuexp/zuImpVertexTable.h>

#include <zucore/zuGeometryAttrs.h>
#include <zucore/zuReport.h>

namespace Qel::Exp {

using Qel::Attrs::zuColorAttr;
using Qel::Attrs::zuMaterialAttr;
using Qel::Attrs::zuTextureAttr;
using Qel::Attrs::zuTextureBindAttr;
using Qel::Core::zuAdopt;
using Qel::Core::zuMetaEnum;
using Qel::Gfx::zuImage;
using Qel::Sg::zuGeometry;
using Qel::Sg::zuTransform;

// Names and values are parallel arrays, and the last argument has to equal their length. The
// function-local static creates the enum on the first call and returns the same object afterwards.
// The values are those the polygonMode field stores, so a new mode must be added to both arrays.
zuMetaEnum* zuImpShaderBuilder::getPolygonModeMetaEnum()
{
    static const char* const names[] = {"FillPolygonMode", "LinePolygonMode", "PointPolygonMode",
                                        "DontSpecifyPolygonMode"};
    static const int values[] = {0, 1, 2, 3};
    static zuMetaEnum* e = zuMetaEnum::createMetaEnum("PolygonMode", names, values, 4);
    return e;
}

// Built once like the polygon mode enum. Value 2, the unspecified mode, is also the default of the
// shadingMode field, so the two must change together.
zuMetaEnum* zuImpShaderBuilder::getShadingModeMetaEnum()
{
    static const char* const names[] = {"SmoothMode", "FacetedMode", "DontSpecifyShadingMode"};
    static const int values[] = {0, 1, 2};
    static zuMetaEnum* e = zuMetaEnum::createMetaEnum("ShadingMode", names, values, 3);
    return e;
}

zuMetaEnum* zuImpShaderBuilder::getTextureSourceMetaEnum()
{
    static const char* const names[] = {"TextureSourceVertex", "TextureSourceCamera", "TextureSourceSphere"};
    static const int values[] = {0, 1, 2};
    static zuMetaEnum* e = zuMetaEnum::createMetaEnum("TextureSource", names, values, 3);
    return e;
}

// ---- channels and texture coordinate sets ----------------------------------------------

void zuImpShaderBuilder::appendChannel(zuImpShaderChannel* channel)
{
    // The UV set index and UV transform must be set on the channel before it is appended, because
    // the sharing decision is made here and not repeated. Channels with UV sets 0, 0 and 1 and
    // equal transforms get coordinates 0, 0 and 1, and _textureCoordToChannel becomes 0, 2.
    if (!channel || !_channelList || !_textureCoordToChannel) return;
    // The count before the append is the new channel's index; hasSameUVTransform below looks the
    // channel up by it, so the append has to come first.
    const int n = _channelList->getCount();
    _channelList->append(channel);
    // A channel without a UV set takes no coordinate set, and -1 marks that.
    if (channel->getUVSetIndex() < 0) {
        channel->setTextureCoord(-1);
        return;
    }
    const int m = _textureCoordToChannel->getCount();
    for (int k = 0; k < m; ++k) {
        const int owner = _textureCoordToChannel->get(k);
        zuImpShaderChannel* b = getChannel(owner);
        // Two channels can share coordinates when they read the same UV set and need the same
        // values. With texture matrices the transform is applied outside the coordinates, so
        // differing transforms don't prevent sharing; without them the transforms must match.
        if (b && b->getUVSetIndex() == channel->getUVSetIndex() &&
            (_createTextureMatrix || hasSameUVTransform(owner, n))) {
            channel->setTextureCoord(k);
            return;
        }
    }
    // No set fits, so a new one is opened. It records the channel that owns it, whose UV set and
    // transform then stand for the channels that join later.
    _textureCoordToChannel->append(n);
    channel->setTextureCoord(m);
}

// Maps a coordinate set to the channel that opened it; null for a set out of range.
zuImpShaderChannel* zuImpShaderBuilder::getTextureCoordChannel(int k) const
{
    if (k < 0 || k >= getTextureCoordCount()) return nullptr;
    return getChannel(_textureCoordToChannel->get(k));
}

// Here k counts coordinate sets, while getUVSetIndexInShader counts channels. With channels on UV
// sets 0, 0 and 1 sharing where they can, index 1 gives UV set 1 here and 0 there. A missing
// channel gives -1 in both.
int zuImpShaderBuilder::getUVSetIndex(int k) const
{
    const zuImpShaderChannel* c = getTextureCoordChannel(k);
    return c ? c->getUVSetIndex() : -1;
}

int zuImpShaderBuilder::getUVSetIndexInShader(int i) const
{
    const zuImpShaderChannel* c = getChannel(i);
    return c ? c->getUVSetIndex() : -1;
}

// Reports the static matrix to apply to the coordinates themselves. It returns false, leaving the
// argument untouched, when a texture matrix does that work, or when the transform has no key or
// several keys and so isn't static.
bool zuImpShaderBuilder::getTextureCoordMatrix(int k, zuMatrix44f& matrix) const
{
    if (_createTextureMatrix) return false;
    const zuImpShaderChannel* c = getTextureCoordChannel(k);
    const zuImpTransformBuilder* t = c ? c->getTransformBuilder() : nullptr;
    if (!t || t->getKeyCount() != 1) return false;
    matrix = t->getKeyMatrix(0);
    return true;
}

// Unlike getTextureCoordMatrix, it ignores _createTextureMatrix and falls back to identity instead
// of reporting failure.
zuMatrix44f zuImpShaderBuilder::getTextureCoordTransform(int k) const
{
    const zuImpShaderChannel* c = getTextureCoordChannel(k);
    return c ? c->getUVTransform() : zuMatrix44f::identity();
}

// A missing channel counts as different, which makes appendChannel open a new set rather than
// share one.
bool zuImpShaderBuilder::hasSameUVTransform(int a, int b) const
{
    const zuImpShaderChannel* x = getChannel(a);
    const zuImpShaderChannel* y = getChannel(b);
    if (!x || !y) return false;
    return zuImpShaderChannel::sameUVTransform(x->getUVTransform(), y->getUVTransform());
}

// A negative start is taken as 0 and empty entries are skipped. To walk through the matches, pass
// the last result plus one until -1 comes back.
int zuImpShaderBuilder::findChannelByType(zuMetaObject* type, int start) const
{
    if (!type) return -1;
    for (int i = start < 0 ? 0 : start; i < getChannelCount(); ++i)
        if (getChannel(i) && getChannel(i)->isOfType(type)) return i;
    return -1;
}

// ---- attributes --------------------------------------------------------------------------

zuImpTextureMapBuilder* zuImpShaderBuilder::textures() const
{
    return _root ? _root->getTextureMapPool() : nullptr;
}

zuSmartPointer<zuTransform> zuImpShaderBuilder::createTextureMatrixTransform(zuImpShaderChannel* channel,
                                                                             zuAttrSet* attributes, int unit)
{
    zuImpTransformBuilder* t = channel ? channel->getTransformBuilder() : nullptr;
    if (!t || !attributes || !_root) return {};
    // Without texture matrices a single key is a static transform that getTextureCoordMatrix hands
    // out for the coordinates; applying it here too would transform them twice. Two or more keys
    // are animated and need a transform node in either mode.
    if (!_createTextureMatrix && t->getKeyCount() <= 1) return {};
    // The target is offset by the coordinate set, so animations of different sets get different
    // targets. It is set before the transform is requested from the builder.
    t->setAnimationTarget(kTextureMatrixTarget + channel->getTextureCoord());
    zuSmartPointer<zuTransform> transform;
    t->getTransform(transform);
    if (!transform) return {};
    // The enabling attribute is added after the transform is known to exist, so an early return
    // leaves the attribute set unchanged.
    attributes->appendAttr(_root->getAttributePool()->getTextureMatrixEnable(unit));
    zuImpTreeBuilder::insertBelow(attributes, transform);
    return transform;
}

void zuImpShaderBuilder::insertPolygonMode(zuAttrSet* attributes)
{
    if (!attributes || !_root) return;
    zuImpAttrBuilder* pool = _root->getAttributePool();
    switch (_polygonMode) {
    case FillPolygonMode: attributes->appendAttr(pool->getFillPolygonMode()); break;
    case LinePolygonMode: attributes->appendAttr(pool->getLinePolygonMode()); break;
    case PointPolygonMode: attributes->appendAttr(pool->getPointPolygonMode()); break;
    // The unspecified mode adds no attribute, so this set leaves the polygon mode open.
    default: break;
    }
}

void zuImpShaderBuilder::insertShadingMode(zuAttrSet* attributes)
{
    if (!attributes || !_root) return;
    zuImpAttrBuilder* pool = _root->getAttributePool();
    switch (_shadingMode) {
    case SmoothMode: attributes->appendAttr(pool->getSmoothShadingMode()); break;
    case FacetedMode: attributes->appendAttr(pool->getFacetedShadingMode()); break;
    default: break;
    }
}

// Chooses between the material's colour and white by the layer's function. No layer counts as
// function 1; a value outside 0 to 2 is warned about and then treated like 1 and 2. Function 0
// with a diffuse alpha of 0.5 gives (1, 1, 1, 0.5).
void zuImpShaderBuilder::internalInsertColor(zuImpDiffuseShaderChannel* layer, zuAttrSet* attributes)
{
    if (!attributes || !_root || !_material) return;
    zuImpColorBuilder* colours = _root->getColorPool();
    const int function = layer ? layer->getFunction() : 1;
    if (function < 0 || function > 2) zuReportWarning("Multitexture function does not exist");
    if (function != 0) {
        attributes->appendAttr(colours->getColor(_material));
        return;
    }
    // White with the material's alpha, looked up with a changed copy of the
    // material.
    zuSmartPointer<zuImpMaterial> white = zuAdopt(static_cast<zuImpMaterial*>(_material->createCopy()));
    // The change goes to the copy because _material is still used for other attributes, such as
    // those of insertMaterialAttribute.
    white->setDiffuse(zuVec4f(1.f, 1.f, 1.f, _material->getDiffuse().w));
    attributes->appendAttr(colours->getColor(white));
}

void zuImpShaderBuilder::insertColorAttribute(zuImpDiffuseShaderChannel* layer, zuImpVertexTable* table,
                                              zuAttrSet* attributes)
{
    // Vertex colours take the place of a colour attribute. A missing table counts as having none,
    // so the material colour is inserted.
    if (!table || !table->hasVertexColor()) internalInsertColor(layer, attributes);
}

void zuImpShaderBuilder::insertColorAttribute(zuImpDiffuseShaderChannel* layer, zuImpGeometryBuilder* builder,
                                              zuAttrSet* attributes)
{
    if (!builder || !builder->hasVertexColor()) internalInsertColor(layer, attributes);
}

void zuImpShaderBuilder::insertDiffuseTexture(zuImpDiffuseShaderChannel* layer, zuAttrSet* attributes)
{
    zuImpTextureMapBuilder* pool = textures();
    if (!layer || !attributes || !pool) return;
    zuSmartPointer<zuTextureBindAttr> bind = pool->getTexBind(layer->getTextureIdentifier());
    // Without a bind attribute for the identifier, texturing is not enabled either, so the set
    // stays free of a half-made texture state.
    if (!bind) return;
    attributes->appendAttr(bind);
    attributes->appendAttr(pool->getTextureEnable());
    // Diffuse textures use unit 0 and the coordinate set that appendChannel stored in the layer.
    insertTextureSource(attributes, TextureSourceVertex, layer->getTextureCoord(), 0);
}

// The coordinate set and unit matter for the vertex source alone; the camera and sphere sources
// generate coordinates and ignore both arguments.
void zuImpShaderBuilder::insertTextureSource(zuAttrSet* attributes, TextureSource source, int coordinateSet,
                                             int unit)
{
    if (!attributes || !_root) return;
    zuImpTextureSourceBuilder* pool = _root->getTextureSourcePool();
    switch (source) {
    case TextureSourceVertex: attributes->appendAttr(pool->getTextureSource(coordinateSet, unit)); break;
    case TextureSourceCamera: attributes->appendAttr(pool->getCameraTexGen()); break;
    case TextureSourceSphere: attributes->appendAttr(pool->getSphereTexGen()); break;
    default: break;
    }
}

void zuImpShaderBuilder::insertMaterialAttribute(zuImpVertexTable* table, zuAttrSet* attributes)
{
    if (!attributes || !_root) return;
    attributes->appendAttr(_root->getMaterialPool()->getMaterial(_material));
    // The geometry builder adds its material mode when vertex colours are present, as these have
    // to work together with the material.
    if (table && table->hasVertexColor() && table->getGeometryBuilder())
        table->getGeometryBuilder()->insertMaterialMode(attributes);
}

void zuImpShaderBuilder::insertMaterialAttribute(zuNode* node, zuImpGeometryBuilder* builder,
                                                 zuAttrSet* attributes)
{
    if (!attributes || !_root) return;
    attributes->appendAttr(_root->getMaterialPool()->getMaterial(_material));
    // This overload looks for colours in the built geometry instead of a vertex table, so the node
    // must already be filled. A node that isn't a geometry casts to null and counts as uncoloured.
    if (builder && hasVertexColor(zuGeometry::dynamicCast(node))) builder->insertMaterialMode(attributes);
}

zuSmartPointer<zuGeometry> zuImpShaderBuilder::buildGeometry(const zuImpTriangleGroup* group,
                                                             const zuIntListList* vertexBones,
                                                             int textureCoordCount, bool forceColor,
                                                             zuImpGeometryBuilder* builder)
{
    if (!builder) return {};
    return builder->buildGeometry(group, vertexBones, textureCoordCount, forceColor, this);
}

// Clears the texture bits of the format and puts the count in their place, keeping the other bits.
// The count is not masked, so it must fit the texture field or it would spill into neighbouring
// bits.
void zuImpShaderBuilder::setTextureSetCount(zuVertexFormat* format, int count)
{
    if (!format) return;
    *format = zuVertexFormat((format->get() & ~uint32_t(zuVertexFormat::kTextureMask)) |
                             (uint32_t(count) << zuVertexFormat::kTextureShift));
}

zuSmartPointer<zuAttrSet> zuImpShaderBuilder::buildGeometrySet(zuImpGeometryBuilder* builder,
                                                               const zuImpTriangleGroup* group,
                                                               const zuIntListList* vertexBones,
                                                               zuSmartPointer<zuGeometry>& geometry,
                                                               int extraSets)
{
    // The geometry needs one coordinate set per entry of _textureCoordToChannel plus the caller's
    // extras: two sets and one extra make 3. The output argument is overwritten even on failure,
    // when it becomes null.
    geometry = buildGeometry(group, vertexBones, getTextureCoordCount() + extraSets, false, builder);
    if (!geometry) return {};
    zuSmartPointer<zuAttrSet> attributes = zuAdopt(zuAttrSet::_instantiateFromPool(nullptr));
    attributes->setName(getName());
    attributes->appendChild(geometry);
    attributes->setTriggerState(false);
    return attributes;
}

// Hands the node to the tree's shadow builder if there is one; otherwise the node itself comes
// back, so callers can use the result either way.
zuSmartPointer<zuNode> zuImpShaderBuilder::insertShadow(zuImpTreeBuilder* tree, zuNode* node,
                                                        zuNode* shadowNode)
{
    if (tree && tree->getShadow()) return tree->getShadow()->insertShadow(tree, node, shadowNode);
    return zuSmartPointer<zuNode>(node);
}

// ---- transparency ------------------------------------------------------------------------

bool zuImpShaderBuilder::hasAlpha(const zuTextureAttr* texture)
{
    const zuImage* image = texture ? texture->getImage(0) : nullptr;
    if (!image) return false;
    if (image->hasAlpha()) return true;
    const Qel::Gfx::zuClut* clut = image->isIndexed() ? image->getClut() : nullptr;
    if (!clut) return false;
    for (int i = 0; i < clut->getEntryCount(); ++i)
        if (clut->getEntry(i)[3] < 255) return true;
    return false;
}

bool zuImpShaderBuilder::hasAlpha(const zuAttrSet* attributes)
{
    // The type must be exactly zuAttrSet; a derived set gives false, as does null. Child nodes are
    // not searched, just the attributes of the set itself.
    if (!attributes || attributes->getType() != zuAttrSet::getClassMetaSafe()) return false;
    for (int i = 0; i < attributes->getAttrCount(); ++i) {
        const Qel::Attrs::zuAttr* a = attributes->getAttr(i);
        if (const auto* c = zuColorAttr::dynamicCast(a)) {
            if (c->getColor().w < 1.f) return true;
        } else if (const auto* m = zuMaterialAttr::dynamicCast(a)) {
            if (m->getDiffuse().w < 1.f) return true;
        } else if (const auto* b = zuTextureBindAttr::dynamicCast(a)) {
            if (hasAlpha(b->getTexture())) return true;
        }
    }
    return false;
}

namespace {

// The vertex arrays with colours of a geometry's geometry attributes.
template <class F> bool anyColouredArray(const zuGeometry* geometry, F test)
{
    // Skips geometry attributes of other kinds and arrays without colours, so the test may read
    // colours without checking the format again. The search stops at the first array that passes;
    // a null geometry gives false.
    if (!geometry) return false;
    for (int i = 0; i < geometry->getGeometryAttrCount(); ++i) {
        const auto* g = Qel::Attrs::zuGeometryAttr::dynamicCast(geometry->getGeometryAttr(i));
        const zuVertexArray* v = g ? g->getVertexArray() : nullptr;
        if (v && zuVertexFormat(v->getFormat()).hasColor() && test(v)) return true;
    }
    return false;
}

} // namespace

bool zuImpShaderBuilder::hasAlpha(const zuGeometry* geometry)
{
    return anyColouredArray(geometry, [](const zuVertexArray* v) {
        // One vertex with alpha below 1 makes the whole geometry count as translucent.
        for (int i = 0; i < v->getVertexCount(); ++i)
            if (v->getColorVec4(i).w < 1.f) return true;
        return false;
    });
}

bool zuImpShaderBuilder::hasVertexColor(const zuGeometry* geometry)
{
    return anyColouredArray(geometry, [](const zuVertexArray*) { return true; });
}

// The root is held without a reference count, so it must outlive its use here. The defaults 3 and
// 2 are the unspecified polygon and shading modes, for which the insert methods add nothing.
ZU_CLASS(zuImpShaderBuilder, Qel::Core::zuNamedObject, ZU_ABSTRACT, ZU_FIELD(root).noRefCount(),
         ZU_FIELD(material).created(), ZU_FIELD(channelList).created(),
         ZU_FIELD(textureCoordToChannel).created(),
         ZU_FIELD(polygonMode).setEnum(&zuImpShaderBuilder::getPolygonModeMetaEnum).setDefault(3),
         ZU_FIELD(shadingMode).setEnum(&zuImpShaderBuilder::getShadingModeMetaEnum).setDefault(2),
         ZU_FIELD(createTextureMatrix))
ZU_CLASS(zuImpShaderBuilderList, Qel::Core::zuObjectList, ZU_CONCRETE)

} // namespace Qel::Exp
