// The bump-map shader's drawing: gathering the geometry below it, the
// shader's own copies of their vertex arrays, and the dot-product and
// emboss passes.
#include <zusg/zuBumpMapShader.h>
#include <zusg/zuGeometryCollector.h>

#include "bumpmapstatics.h"
#include "effectshaders.h"

#include <algorithm>
#include <cstring>
#include <functional>

namespace Qel::Sg {

using namespace Qel::Attrs;
using Qel::Gfx::zuVertexFormat;

namespace {

// Components copied from a drawable's vertex array into the shader's copy.
constexpr int kCopiedComponents[] = {
    zuVertexArray::kPositionComponent,   zuVertexArray::kNormalComponent,
    zuVertexArray::kColorComponent,      zuVertexArray::kWeightComponent,
    zuVertexArray::kBlendIndexComponent, zuVertexArray::kPointSizeComponent,
    zuVertexArray::kTangentComponent,    zuVertexArray::kBinormalComponent,
};

// Copies one component for syncDrawable. A component that cannot be opened in both arrays is
// passed over, so the caller may name components the source lacks.
void copyComponent(zuVertexArray* dst, zuVertexArray* src, int component)
{
    int srcStride = 0, dstStride = 0, srcCount = 0, dstCount = 0;
    auto* from = static_cast<const uint8_t*>(
        src->openComponent(component, zuVertexArray::kRead, &srcStride, &srcCount));
    auto* to =
        static_cast<uint8_t*>(dst->openComponent(component, zuVertexArray::kWrite, &dstStride, &dstCount));
    if (!from || !to) return;
    // The smaller count bounds the copy: 100 source vertices against 80 in the copy move 80.
    const int count = std::min(srcCount, dstCount);
    if (srcStride == dstStride) {
        std::memcpy(to, from, size_t(count) * size_t(srcStride));
    } else {
        // With different strides, vertices move one at a time, by as many bytes as the narrower
        // stride holds. Strides of 12 and 16 move 12 bytes per vertex, and the other 4 bytes of
        // the wider stride stay untouched.
        const size_t bytes = size_t(std::min(srcStride, dstStride));
        for (int i = 0; i < count; ++i)
            std::memcpy(to + size_t(i) * dstStride, from + size_t(i) * srcStride, bytes);
    }
    dst->closeComponent(component);
}

// Brings `copy` up to date with `source`: same primitives and indices, its
// own vertex array with colours and at least `sets` coordinate sets.
void syncDrawable(zuGeometryAttr* copy, const zuGeometryAttr* source, int sets)
{
    copy->setPrimitive(source->getPrimitiveType(), source->getPrimitiveCount(), source->getStartOffset());
    copy->setPrimitiveLengths(source->getPrimitiveLengths());
    // The copy can use the source's indices unchanged because its own vertex array keeps the
    // source's vertex count and order.
    copy->setIndexArray(source->getIndexArray());
    zuVertexArray* from = source->getVertexArray();
    // A source that has lost its vertices must take them from the copy too, or later passes would
    // go on drawing the old ones. getShadedVertexArray then returns null and the per-vertex work
    // skips this drawable.
    if (!from) {
        copy->setVertexArray(nullptr);
        return;
    }
    // Colours are added to the format even when the source has none, because computeColorForDot3
    // and computeReservedTextureCoord write their lighting results there.
    uint32_t format = from->getFormat() | zuVertexFormat::kColor;
    // The set count is a field inside the format word, so it is masked out before the new number
    // is shifted in. A source with one set and `sets` of 2 gets a field of 2; a source with three
    // sets keeps its three.
    if (zuVertexFormat(format).getTextureSetCount() < sets)
        format = (format & ~zuVertexFormat::kTextureMask) | (uint32_t(sets) << zuVertexFormat::kTextureShift);
    zuVertexArray* to = copy->getVertexArray();
    // The array from an earlier draw is reused while format and vertex count still match. An array
    // that is the source's own is replaced, since the lighting written later would otherwise land
    // in the source.
    if (!to || to == from || to->getFormat() != format || to->getVertexCount() != from->getVertexCount()) {
        copy->setVertexArray(nullptr);
        copy->configureVertexArray(format, from->getVertexCount());
        to = copy->getVertexArray();
        if (!to) return;
    }
    for (int c : kCopiedComponents) copyComponent(to, from, c);
    // Copies just the sets the source has. Sets added by widening the format receive nothing in
    // this loop; computeReservedTextureCoord later fills the one at _reservedTexCoordIndex.
    for (int s = 0, n = from->getTextureSetCount(); s < n; ++s)
        copyComponent(to, from, zuVertexArray::kTextureComponent0 + s);
    to->finish();
}

} // namespace

// Returns null for a null name, for an unknown name, and while no shared attributes exist, so
// callers must test the result.
zuAttr* zuBumpMapShader::getStaticAttr(const char* name)
{
    zuBumpMapStaticAttrs* s = zuBumpMapStatics::get();
    return s && name ? s->find(name) : nullptr;
}

zuAttr* zuBumpMapStaticAttrs::find(const char* name) const
{
    // The rows hold this object's current members, so the table is built on every call. A new
    // shared attribute can be found by name once it has a row; the names are compared exactly,
    // leading underscore and trailing digit included.
    const struct {
        const char* name;
        zuAttr* attr;
    } table[] = {
        {"_blendOneOneSubtract0", _blendOneOneSubtract0},
        {"_blendColorColor0", _blendColorColor0},
        {"_blendZeroColor0", _blendZeroColor0},
        {"_blendOneOne0", _blendOneOne0},
        {"_blendDestinationAlphaOne0", _blendDestinationAlphaOne0},
        {"_blendSourceAlphaOne0", _blendSourceAlphaOne0},
        {"_blendDestinationAlphaOneSubtract0", _blendDestinationAlphaOneSubtract0},
        {"_blendZeroOne0", _blendZeroOne0},
        {"_blendZeroZero0", _blendZeroZero0},
        {"_textureEnable0", _textureEnable0},
        {"_textureEnable1", _textureEnable1},
        {"_textureEnable2", _textureEnable2},
        {"_textureEnable3", _textureEnable3},
        {"_textureDisable0", _textureDisable0},
        {"_blendEnable0", _blendEnable0},
        {"_blendDisable0", _blendDisable0},
        {"_textureFunctionAdd0", _textureFunctionAdd0},
        {"_textureFunctionReplace0", _textureFunctionReplace0},
        {"_textureFunctionModulate0", _textureFunctionModulate0},
        {"_textureFunctionModulate2", _textureFunctionModulate2},
        {"_textureFunctionSubtract1", _textureFunctionSubtract1},
        {"_textureFunctionDotProduct0", _textureFunctionDotProduct0},
        {"_shiftedTextureCoordSource1", _shiftedTextureCoordSource1},
        {"_shiftedTextureCoordSource2", _shiftedTextureCoordSource2},
        {"_lightingOff", _lightingOff},
        {"_alphaOff", _alphaOff},
    };
    for (const auto& row : table)
        if (std::strcmp(row.name, name) == 0) return row.attr;
    return nullptr;
}

// ---- gathering -------------------------------------------------------------------------------

ZU_TRAVERSAL_RETURN zuCommonTraverseBumpMapCollector(zuTraversal* traversal, zuObject* node)
{
    // The shader to gather for comes from the scope that collectGeometries opens. Without one,
    // nothing is recorded and the traversal goes on.
    auto* shader = zuBumpMapShader::dynamicCast(zuGeometryCollectorScope::getCurrentShader());
    auto* geometry = static_cast<zuGeometry*>(node);
    if (!shader) return ZU_TRAVERSAL_CONTINUE;
    auto* t = static_cast<zuCommonTraversal*>(traversal);
    // One geometry, one matrix and, in the next step, one bit are appended per visit. Entry j of
    // the three lists therefore describes the same geometry, which the per-vertex loops rely on.
    shader->appendGeometry(geometry, t->getTopModelViewAttr());
    zuAttrStackManager* m = t->getAttrStackManager();
    // Must be read during the traversal, while the state stack still reflects this geometry.
    // computeReservedTextureCoord uses the bit to choose white or the diffuse material as the base
    // colour.
    shader->getTextureFlags()->addBit(m->getTop(zuTextureBindAttr::getClassMeta(), 0) != nullptr);
    geometry->updateUsageFlags(4, true);
    return ZU_TRAVERSAL_CONTINUE;
}

void zuBumpMapShader::collectGeometries(zuCommonTraversal* traversal)
{
    // All three lists are emptied together before each gathering; leaving one filled would shift
    // its entries against the others.
    _mats->removeAll();
    _geoms->removeAll();
    _geomHasTexture->setBitCount(0);
    zuGeometryCollectorScope collector(&zuCommonTraverseBumpMapCollector, this);
    zuTraverseGroup(traversal, this);
}

// ---- the shader's copies of the gathered geometry --------------------------------------------

void zuBumpMapShader::prepareShadedCopies()
{
    if (!_shadedCopies) _shadedCopies = zuNewAttr<zuGeometryList>();
    // Indices count from 0, so the highest one in use plus 1 gives the sets needed: bump set 0 and
    // reserved set 1 need 2. With both at -1 the result is 0 and the source's sets are enough.
    const int sets = std::max(_bumpTexCoordIndex, _reservedTexCoordIndex) + 1;
    // The copies are matched to the gathered geometries by position, so both lists need the same
    // length. Copies already in the list are brought up to date below instead of being made anew.
    if (!_shadedCopies->setCount(_geoms->getCount())) return;
    for (int j = 0, n = _geoms->getCount(); j < n; ++j) {
        zuGeometry* source = _geoms->get(j);
        zuGeometry* copy = _shadedCopies->get(j);
        if (!copy) {
            _shadedCopies->set(j, zuNewAttr<zuGeometry>());
            copy = _shadedCopies->get(j);
        }
        // A null entry empties its copy, which makes the drawable loop in forEachShadedDrawable
        // run zero times for this index.
        if (!source) {
            copy->setAttrCount(0);
            continue;
        }
        copy->setAttrCount(source->getAttrCount());
        for (int d = 0, dn = source->getAttrCount(); d < dn; ++d) {
            zuAttr* drawable = source->getAttr(d);
            auto* geometryAttr = zuGeometryAttr::dynamicCast(drawable);
            // The test is for the exact class: a drawable of a class derived from zuGeometryAttr
            // is shared with the source as well, and getShadedVertexArray later refuses to hand it
            // out for writing.
            if (!geometryAttr || drawable->getType() != zuGeometryAttr::getClassMeta()) {
                // Drawables of other kinds are drawn as they are.
                copy->setAttr(d, drawable);
                continue;
            }
            auto* mine = zuGeometryAttr::dynamicCast(copy->getAttr(d));
            // The slot may still hold a drawable shared with the source from an earlier draw.
            // Writing to that would change the source, so the copy gets a drawable of its own.
            if (!mine || mine == geometryAttr) {
                copy->setAttr(d, zuNewAttr<zuGeometryAttr>());
                mine = static_cast<zuGeometryAttr*>(copy->getAttr(d));
            }
            syncDrawable(mine, geometryAttr, sets);
        }
    }
}

zuGeometry* zuBumpMapShader::getShadedGeometry(int j) const
{
    return _shadedCopies && j >= 0 && j < _shadedCopies->getCount() ? _shadedCopies->get(j) : nullptr;
}

// Gives the per-vertex methods an array they may write. Null means that the drawable is to be left
// alone: there is no copy, it is not a zuGeometryAttr, it is shared with the source, or it has no
// vertices.
zuVertexArray* zuBumpMapShader::getShadedVertexArray(int j, int d) const
{
    zuGeometry* copy = getShadedGeometry(j);
    zuGeometry* source = j < _geoms->getCount() ? _geoms->get(j) : nullptr;
    auto* drawable = copy ? zuGeometryAttr::dynamicCast(copy->getAttr(d)) : nullptr;
    // Drawables shared with the source are never written.
    if (!drawable || (source && drawable == source->getAttr(d))) return nullptr;
    return drawable->getVertexArray();
}

namespace {

// Draws the shader's copy of the geometry in its place.
ZU_TRAVERSAL_RETURN drawShadedCopy(zuTraversal* traversal, zuObject* node)
{
    auto* shader = zuBumpMapShader::dynamicCast(zuGeometryCollectorScope::getCurrentShader());
    auto* geometry = static_cast<zuGeometry*>(node);
    if (!shader || !geometry->getTriggerState() || (geometry->getFlags() & zuNode::IS_INVISIBLE))
        return ZU_TRAVERSAL_CONTINUE;
    // The geometry is found by address, and its position j then selects the copy. This holds as
    // long as the gathered list has not changed since prepareShadedCopies ran.
    zuGeometryList* gathered = shader->getGeometries();
    for (int j = 0, n = gathered->getCount(); j < n; ++j)
        if (gathered->get(j) == geometry) {
            if (zuGeometry* copy = shader->getShadedGeometry(j))
                return zuCommonTraverseGeometry(traversal, copy);
            break;
        }
    // A geometry that was not gathered, or has no copy, is drawn from its own data.
    return zuCommonTraverseGeometry(traversal, geometry);
}

} // namespace

// Runs the children once for the current pass. It walks the same group as collectGeometries but
// with the drawing callback installed, so the copies must have been prepared and lit before the
// first call.
void zuBumpMapShader::drawChildren(zuCommonTraversal* traversal)
{
    zuGeometryCollectorScope drawer(&drawShadedCopy, this);
    zuTraverseGroup(traversal, this);
}

// ---- passes ----------------------------------------------------------------------------------

void zuBumpMapShader::shade(zuCommonTraversal* t)
{
    // Without a usable height map or lights the children are drawn plainly, with no copies and no
    // extra passes.
    if (!isValid()) {
        zuTraverseGroup(t, this);
        return;
    }
    // Light states are read before any lighting is computed, because buildLightSet leaves out
    // lights that are switched off. Gathering also has to come first, as the copies are made from
    // its lists.
    updateLight(t);
    collectGeometries(t);
    _bumpTextureCoordSource->setCoordSet(_bumpTexCoordIndex);
    _shiftedTextureCoordSource->setCoordSet(_reservedTexCoordIndex);
    zuCapabilityManager* caps = t->getCapabilityManager();
    // With no capability manager this is false, and shadeDxOgl then drops to the single-unit
    // passes. The global switch forces the emboss path even where dot products are supported.
    const bool dot3 = caps && caps->query(zuCapabilityManager::kDot3) != 0;
    if (!dot3 || zuAttrStackManager::getDisableBumpDotProduct())
        shadeDxOgl(t);
    else
        shadeDotProduct(t);
}

void zuBumpMapShader::shadeDotProduct(zuCommonTraversal* t)
{
    zuBumpMapStaticAttrs* s = zuBumpMapStatics::get();
    zuAttrStackManager* m = t->getAttrStackManager();
    zuSorter* sorter = t->getSorter();
    // Is a texture bound above the shader (textured children keep theirs)?
    const bool textured = m->getTop(zuTextureBindAttr::getClassMeta(), 0) != nullptr;
    sorter->beginCompoundRenderPackage(false, false);
    // Both textures are built on first use and then kept, while computeColorForDot3 runs on every
    // draw, since it depends on the lights and matrices of the moment.
    createNormalTexture();
    createMaterialTexture();
    computeColorForDot3(t);
    _bumpTextureCoordSource->setUnit(0);
    {
        // First pass: the normal map is combined by dot product with the vertex colours, in which
        // computeColorForDot3 has packed the light direction. Lighting is switched off so that
        // those colours are not replaced.
        zuPassState normals(m);
        normals.overrideWith(s->_lightingOff)
            .overrideWith(s->_alphaOff)
            .overrideWith(s->_blendDisable0)
            .overrideWith(s->_textureEnable0)
            .overrideWith(_normalTexture)
            .overrideWith(s->_textureFunctionDotProduct0)
            .overrideWith(_bumpTextureCoordSource);
        drawChildren(t);
    }
    {
        // Second pass: the surface colour is blended over the bump result already drawn. The block
        // above has ended, so its pass state is gone before this one starts.
        zuPassState material(m);
        material.overrideWith(s->_blendColorColor0)
            .overrideWith(s->_textureFunctionReplace0)
            .overrideWith(s->_blendEnable0);
        // Added with push rather than overrideWith, and just when no texture is bound above the
        // shader; the one-texel material texture then supplies the colour.
        if (!textured) material.push(s->_textureEnable0).push(_materialTex);
        drawChildren(t);
    }
    sorter->endCompoundRenderPackage();
}

void zuBumpMapShader::shadeDxOgl(zuCommonTraversal* t)
{
    zuCapabilityManager* caps = t->getCapabilityManager();
    // The two-unit emboss needs a second texture stage. A missing capability manager, or one
    // reporting a single stage, leads to shadeDefault, which spreads the work over three passes.
    if (!caps || caps->query(zuCapabilityManager::kTextureStages, 1) <= 1) {
        shadeDefault(t);
        return;
    }
    zuBumpMapStaticAttrs* s = zuBumpMapStatics::get();
    zuAttrStackManager* m = t->getAttrStackManager();
    // Prepares the copies and writes their shifted coordinates and colours, so it has to come
    // before drawChildren.
    computeReservedTextureCoord(t);
    t->getSorter()->beginCompoundRenderPackage(false, false);
    // A bind attribute is set to one unit, so the height map needs a second bind to be read on
    // unit 1 together with unit 0.
    if (!_bumpTex1) {
        _bumpTex1 = zuNewAttr<zuTextureBindAttr>();
        _bumpTex1->setTexture(_bumpTex->getTexture());
        _bumpTex1->setUnit(1);
    }
    _bumpTextureCoordSource->setUnit(0);
    // Both units are set on every call, because the single-unit passes use these same two objects
    // with unit 0 for both.
    _shiftedTextureCoordSource->setUnit(1);
    {
        // Unit 0 adds the height to the lit vertex colour and unit 1 subtracts the height at the
        // shifted coordinates. Where the two heights are equal they cancel and the lit colour
        // remains; a slope along the shift brightens or darkens it.
        zuPassState emboss(m);
        emboss.overrideWith(s->_lightingOff)
            .overrideWith(s->_alphaOff)
            .overrideWith(s->_blendDisable0)
            .overrideWith(s->_textureEnable0)
            .overrideWith(_bumpTex)
            .overrideWith(s->_textureFunctionAdd0)
            .overrideWith(_bumpTextureCoordSource)
            .overrideWith(s->_textureEnable1)
            .overrideWith(_bumpTex1)
            .overrideWith(s->_textureFunctionSubtract1)
            .overrideWith(_shiftedTextureCoordSource);
        drawChildren(t);
    }
    {
        zuPassState colour(m);
        colour.overrideWith(s->_blendColorColor0)
            .overrideWith(s->_textureFunctionReplace0)
            .overrideWith(s->_blendEnable0);
        drawChildren(t);
    }
    t->getSorter()->endCompoundRenderPackage();
}

namespace {

// The three single-unit emboss passes: heights, shifted heights subtracted
// with `subtract`, then the colour multiplied in.
void drawSingleUnitEmboss(zuCommonTraversal* t, zuBumpMapStaticAttrs* s, zuTextureBindAttr* heights,
                          zuTextureBindAttr* shiftedHeights, zuAttr* bumpSource, zuAttr* shiftedSource,
                          zuAttr* subtract, const std::function<void()>& draw)
{
    zuAttrStackManager* m = t->getAttrStackManager();
    // Lives until the function returns, so lighting and alpha stay off through all three draws,
    // while the inner blocks change just texture and blend state.
    zuPassState common(m);
    common.overrideWith(s->_lightingOff).overrideWith(s->_alphaOff);
    {
        zuPassState first(m);
        first.overrideWith(s->_textureEnable0)
            .overrideWith(heights)
            .overrideWith(bumpSource)
            .overrideWith(s->_textureFunctionReplace0);
        draw();
    }
    {
        zuPassState second(m);
        second.overrideWith(shiftedHeights)
            .overrideWith(shiftedSource)
            .overrideWith(s->_textureEnable0)
            .overrideWith(subtract)
            .overrideWith(s->_blendEnable0)
            .overrideWith(s->_textureFunctionReplace0);
        draw();
    }
    {
        zuPassState third(m);
        third.overrideWith(s->_blendColorColor0)
            .overrideWith(s->_textureFunctionModulate0)
            .overrideWith(s->_blendEnable0);
        draw();
    }
}

} // namespace

// Takes the same height map for both reads: the second pass subtracts it at the shifted
// coordinates.
void zuBumpMapShader::shadeDefault(zuCommonTraversal* t)
{
    computeReservedTextureCoord(t);
    shadeSingleUnitEmboss(t, _bumpTex, _bumpTex, zuBumpMapStatics::get()->_blendOneOneSubtract0);
}

void zuBumpMapShader::shadeInverseBump(zuCommonTraversal* t)
{
    computeReservedTextureCoord(t);
    createInverseTexture();
    // Here the second pass adds the inverse map instead of subtracting the height map. The halved
    // map exists when createInverseTexture made it; if an inverse texture was already set, that
    // method returns early and the plain height map may be used.
    shadeSingleUnitEmboss(t, _bumpTex2 ? _bumpTex2.get() : _bumpTex.get(), _invBumpTex,
                          zuBumpMapStatics::get()->_blendOneOne0);
}

void zuBumpMapShader::shadeSingleUnitEmboss(zuCommonTraversal* t, zuTextureBindAttr* heights,
                                            zuTextureBindAttr* shiftedHeights, zuAttr* subtract)
{
    // Both coordinate sources use unit 0, since the passes draw with them in turn and never
    // together.
    _bumpTextureCoordSource->setUnit(0);
    _shiftedTextureCoordSource->setUnit(0);
    t->getSorter()->beginCompoundRenderPackage(false, false);
    drawSingleUnitEmboss(t, zuBumpMapStatics::get(), heights, shiftedHeights, _bumpTextureCoordSource,
                         _shiftedTextureCoordSource, subtract, [&] { drawChildren(t); });
    t->getSorter()->endCompoundRenderPackage();
}

ZU_TRAVERSAL_RETURN zuCommonTraverseBumpMapShader(zuTraversal* traversal, zuObject* node)
{
    static_cast<zuBumpMapShader*>(node)->shade(static_cast<zuCommonTraversal*>(traversal));
    return ZU_TRAVERSAL_CONTINUE;
}

// The -1 defaults mean that no coordinate set is chosen, and computeReservedTextureCoord writes
// nothing while the reserved index is negative. A light mask of 255 has all eight bits on, and an
// ambient of 16 becomes 16 / 255, about 0.063.
ZU_CLASS(zuBumpMapShader, zuGroup, ZU_CONCRETE, ZU_FIELD(bumpTex), ZU_FIELD(invBumpTex),
         ZU_FIELD(mats).created().runTime(), ZU_FIELD(geoms).created().runTime(),
         ZU_FIELD(bumpTexCoordIndex).setDefault(-1), ZU_FIELD(reservedTexCoordIndex).setDefault(-1),
         ZU_FIELD(lightPositions).created(), ZU_FIELD(lightIntensities).created(),
         ZU_FIELD(lightMask).setDefault(255), ZU_FIELD(strength).setDefault(1.0f),
         ZU_FIELD(ambient).setDefault(16), ZU_FIELD(diffuse).setDefault(0.2f), ZU_FIELD(m), ZU_FIELD(ts),
         ZU_FIELD(lights).created(), ZU_FIELD(diffuseMaterial).setDefaultElements<float>({1, 1, 1}),
         ZU_FIELD(bumpTexImage), ZU_FIELD(bumpTex1).runTime(), ZU_FIELD(unused).runTime(),
         ZU_FIELD(materialTex).runTime(), ZU_FIELD(bumpTextureCoordSource).created(),
         ZU_FIELD(shiftedTextureCoordSource).created(), ZU_FIELD(geomHasTexture).created().runTime(),
         ZU_FIELD(bumpTex2), ZU_FIELD(normalTexture))

} // namespace Qel::Sg
