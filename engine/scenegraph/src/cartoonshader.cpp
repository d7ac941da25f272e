/*
 * Draws a group's children in cartoon style by looking up two ramp textures, one by the angle
 * between normal and light, the other by the angle between normal and eye. With vertex shaders
 * available, shade draws one pass with a vertex program. Otherwise it collects the geometries
 * below the group, writes both cosines into their texture coordinates on the CPU, and draws one or
 * two passes depending on the texture stages. The fixed attributes are shared by all instances,
 * acquired in userInstantiate and released in userRelease, while ramps, light and collected lists
 * belong to each shader.
 */
#include <zusg/zuCartoonShader.h>

#include "attrlistpush.h"
#include "effectprograms.h"
#include "effectshaders.h"

#include <zucore/zuRegistry.h>

#include <cmath>
#include <iterator>

namespace Qel::Sg {

using Qel::Core::zuAdopt;
using namespace Qel::Attrs;

namespace {

// The shader whose geometries are being collected (one walk at a time per thread).
thread_local zuCartoonShader* gCollecting = nullptr;

template <class T> zuSmartPointer<T> sharedAttr(int unit = 0)
{
    zuSmartPointer<T> attr = zuNewAttr<T>();
    attr->setUnit(uint16_t(unit));
    return attr;
}

// N counts 32-bit tokens, not bytes, and both array sizes are deduced, so the lengths cannot drift
// from the tables.
template <size_t N, size_t M>
zuSmartPointer<zuVertexShaderBindAttr> vertexProgram(const std::array<uint32_t, N>& tokens,
                                                     const std::array<int, M>& tracked)
{
    zuSmartPointer<zuVertexShaderBindAttr> bind = sharedAttr<zuVertexShaderBindAttr>();
    bind->setProgram(tokens.data(), int(N));
    Qel::Core::zuIntList* records = bind->getTrackedElements();
    // The list is emptied first, so that it holds just the elements this program tracks.
    records->truncate(0);
    for (int v : tracked) records->append(v);
    return bind;
}

// The attributes every cartoon shader draws with: made with the first
// shader, released with the last.
struct CartoonSharedAttrs {
    zuSmartPointer<zuBlendFunctionAttr> _bf0 = sharedAttr<zuBlendFunctionAttr>();
    zuSmartPointer<zuTextureStateAttr> _te = sharedAttr<zuTextureStateAttr>();
    zuSmartPointer<zuTextureStateAttr> _td = sharedAttr<zuTextureStateAttr>();
    zuSmartPointer<zuBlendStateAttr> _be = sharedAttr<zuBlendStateAttr>();
    zuSmartPointer<zuTextureFunctionAttr> _tf1 = sharedAttr<zuTextureFunctionAttr>();
    zuSmartPointer<zuTextureFunctionAttr> _tf2 = sharedAttr<zuTextureFunctionAttr>(1);
    zuSmartPointer<zuLightingStateAttr> _ld = sharedAttr<zuLightingStateAttr>();
    zuSmartPointer<zuAlphaStateAttr> _asa = sharedAttr<zuAlphaStateAttr>();
    zuSmartPointer<zuVertexPipelineModeAttr> _vpm = sharedAttr<zuVertexPipelineModeAttr>();
    zuSmartPointer<zuVertexShaderBindAttr> _vsb =
        vertexProgram(zuEffectPrograms::kToonDirectional, zuEffectPrograms::kToonDirectionalTracked);
    zuSmartPointer<zuVertexShaderBindAttr> _vsb_pointLight =
        vertexProgram(zuEffectPrograms::kToonPointLight, zuEffectPrograms::kToonPointLightTracked);
    zuSmartPointer<zuTextureStateAttr> _te1 = sharedAttr<zuTextureStateAttr>(1);

    CartoonSharedAttrs()
    {
        _bf0->setSource(0);
        _bf0->setDestination(2);
        _te->setState(true);
        _td->setState(false);
        _be->setState(true);
        // On unit 0 the ramp replaces the incoming colour, and on unit 1 the second ramp is
        // multiplied onto it (the codes kReplace and kModulate of the bump-map attributes). A
        // shade of 0.8 and an outline of 0.5 give 0.4.
        _tf1->setFunction(0);
        _tf2->setFunction(1);
        _ld->setState(false);
        _asa->setState(false);
        _vpm->setMode(1);
        _te1->setState(true);
    }
};
using Shared = zuSharedStatics<CartoonSharedAttrs>;

// Scales to length 1, so (3, 0, 4) becomes (0.6, 0, 0.8). A zero vector comes back unchanged
// instead of being divided by zero, and its dot products are then 0.
zuVec3f normalized(const zuVec3f& v)
{
    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return length > 0.f ? v / length : v;
}

float dot(const zuVec3f& a, const zuVec3f& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// Clamped ramp lookups: the sampling settings the shader gives its textures.
void prepareRamp(zuTextureBindAttr* bind)
{
    zuTextureAttr* texture = bind ? bind->getTexture() : nullptr;
    if (!texture) return;
    // The lookups are cosines from -1 to 1. Clamped, -0.3 reads the edge of the ramp; repeated, it
    // would read at 0.7 and light a face turned away. The settings are made on the texture itself,
    // so they hold for its other users too.
    texture->setWrapS(0);
    texture->setWrapT(0);
    texture->setMipmapped(false);
}

} // namespace

// ---- geometry and light -------------------------------------------------------------------------

void zuCartoonShader::appendGeometry(zuGeometry* geometry, zuModelViewMatrixAttr* mvm)
{
    // A null geometry adds to neither list, because computeShading pairs _geoms and _mats by
    // index.
    if (!geometry) return;
    geometry->updateUsageFlags(4, true);
    _geoms->append(geometry);
    _mats->append(mvm);
}

void zuCartoonShader::reset()
{
    zuGroup::reset();
    _mats->removeAll();
    _geoms->removeAll();
}

// Stores the light as a homogeneous vector: w is 1 for a position and 0 for a direction. That w
// later picks the vertex program in shade and the branch in computeShading. Every type other than
// kPoint is treated as directional.
void zuCartoonShader::updateLight()
{
    if (!_light) return;
    if (_light->getType() == zuLightAttr::kPoint) {
        const zuVec3f p = _light->getPosition();
        _lightPosition = zuVec4f(p.x, p.y, p.z, 1.f);
    } else {
        const zuVec3f d = _light->getDirection();
        _lightPosition = zuVec4f(d.x, d.y, d.z, 0.f);
    }
}

// Works in world space, on the lists that collectGeometries filled, and overwrites two texture
// coordinate sets of each suitable vertex array. The results depend on the eye and the light, so
// they are computed again for each draw.
void zuCartoonShader::computeShading(zuCommonTraversal* traversal)
{
    const zuMatrix44f& viewInverse = traversal->getInverseViewMatrix();
    const zuVec3f eye = viewInverse.getTranslation();
    // If the light state query fails, the last _lightPosition stays in use.
    if (_light && traversal->getAttrStackManager()->getLightState(_light)) updateLight();
    const bool directional = _lightPosition.w == 0.f;
    const zuVec3f light(_lightPosition.x, _lightPosition.y, _lightPosition.z);
    // A light's direction points away from it, so it is negated: (0, 0, -2) gives (0, 0, 1). It is
    // the same for all vertices and is computed once.
    const zuVec3f towardsLight = normalized(-light);
    for (int i = 0, n = _geoms->getCount(); i < n; ++i) {
        zuGeometry* geometry = _geoms->get(i);
        if (!geometry) continue;
        zuModelViewMatrixAttr* mvm = i < _mats->getCount() ? _mats->get(i) : nullptr;
        zuMatrix44f toWorld;
        // The collected matrix leads from object to eye space; the inverse view after it cancels
        // the view part and leaves object to world. Without a matrix the vertices are taken to be
        // in eye space already.
        toWorld.multiply(mvm ? mvm->getMatrix() : zuMatrix44f::identity(), viewInverse);
        // Normals need the inverse transpose to stay perpendicular under uneven scaling: with a
        // scale of 2 along x, the normal (1, 1, 0) becomes (0.5, 1, 0) before normalizing. A
        // matrix that cannot be inverted is replaced by the identity.
        zuMatrix44f normals = toWorld;
        if (normals.invert() != Qel::Math::kSuccess) normals = zuMatrix44f::identity();
        normals.transpose();
        for (int a = 0, attrs = geometry->getGeometryAttrCount(); a < attrs; ++a) {
            auto* g = zuGeometryAttr::dynamicCast(geometry->getGeometryAttr(a));
            Qel::Gfx::zuVertexArray* va = g ? g->getVertexArray() : nullptr;
            if (!va) continue;
            const Qel::Gfx::zuVertexFormat format(va->getFormat());
            const int sets = format.getTextureSetCount();
            // Both coordinate sets must already exist in the vertex format, since none is added
            // here: index 1 needs at least two sets. Other arrays are left untouched.
            if (!format.hasPosition() || !format.hasNormal() || _sTexCoordIndex < 0 || _oTexCoordIndex < 0 ||
                _sTexCoordIndex >= sets || _oTexCoordIndex >= sets)
                continue;
            for (int v = 0, count = va->getVertexCount(); v < count; ++v) {
                const zuVec3f p = toWorld.transformPoint(va->getPosition(v));
                const zuVec3f normal = normalized(normals.transformVector(va->getNormal(v)));
                const zuVec3f toEye = normalized(eye - p);
                const zuVec3f toLight = directional ? towardsLight : normalized(light - p);
                // A vertex facing the light gets 1, one edge-on gets 0. The two indexes must
                // differ, or the next line replaces this value.
                va->setTextureCoord(_sTexCoordIndex, v, zuVec2f(dot(normal, toLight), 0.f));
                va->setTextureCoord(_oTexCoordIndex, v, zuVec2f(dot(normal, toEye), 0.f));
            }
            va->finish();
        }
    }
}

// ---- drawing ------------------------------------------------------------------------------------

bool zuCartoonShader::useVertexProgram(const zuCapabilityManager* capabilities)
{
    // Without a capability manager the CPU path is taken. Without a registry, disabled stays false
    // and the program is used.
    if (!capabilities || !capabilities->query(kVertexShadersQuery)) return false;
    bool disabled = false;
    if (Qel::Core::zuRegistry* r = Qel::Core::ZezCore::getGlobalRegistry())
        r->getValue(Qel::Core::zuRegistry::kSectionRender, "disableToonVertexShader", disabled, false);
    return !disabled;
}

// Stands in for the geometry draw functions during the collecting walk: it records the geometry
// with the matrix on top at that moment and draws nothing. The cast holds because it is installed
// only for zuGeometry and its derived classes.
ZU_TRAVERSAL_RETURN zuCommonTraverseCartoonGeometryCollector(zuTraversal* traversal, zuObject* object)
{
    if (gCollecting)
        gCollecting->appendGeometry(static_cast<zuGeometry*>(object),
                                    static_cast<zuCommonTraversal*>(traversal)->getTopModelViewAttr());
    return ZU_TRAVERSAL_CONTINUE;
}

void zuCartoonShader::collectGeometries(zuCommonTraversal* traversal)
{
    _mats->removeAll();
    _geoms->removeAll();
    // The walk runs on a copy of the traversal's table, so that other
    // traversals keep drawing their geometry meanwhile.
    zuSmartPointer<zuTraversalFunctionList> saved(traversal->getTraversalFunctions());
    zuSmartPointer<zuTraversalFunctionList> collecting = zuAdopt(zuTraversalFunctionList::_instantiate());
    for (int i = 0, n = saved ? saved->getCount() : 0; i < n; ++i) collecting->append((*saved)[i]);
    zuMetaObject* geometryClass = zuGeometry::getClassMeta();
    zuTraversal::_setFunction(collecting, geometryClass, &zuCommonTraverseCartoonGeometryCollector);
    // Derived classes get the function as well, so that an entry of their own does not draw during
    // the walk.
    for (int i = 0, n = geometryClass->getDerivedTypeCount(); i < n; ++i)
        zuTraversal::_setFunction(collecting, geometryClass->getDerivedType(i),
                                  &zuCommonTraverseCartoonGeometryCollector);
    // A cartoon shader below this one may collect during this walk; putting back the outer pointer
    // lets the outer collection go on.
    zuCartoonShader* outer = gCollecting;
    gCollecting = this;
    traversal->setTraversalFunctions(collecting);
    zuTraverseGroup(traversal, this);
    // The original table has to be back before shade draws, or its passes would collect geometries
    // instead of drawing them.
    traversal->setTraversalFunctions(saved);
    gCollecting = outer;
}

// The attributes are pushed as overrides around one walk of the children; popping the same list
// keeps the stacks balanced.
void zuCartoonShader::drawPass(zuCommonTraversal* traversal, std::initializer_list<zuAttr*> attrs)
{
    zuPushOverrides(traversal->getAttrStackManager(), attrs);
    zuTraverseGroup(traversal, this);
    zuPopOverrides(traversal->getAttrStackManager(), attrs);
}

void zuCartoonShader::shade(zuCommonTraversal* traversal)
{
    // Keeps the shader alive until the end of the draw, even if the walk drops the last other
    // reference.
    zuSmartPointer<zuCartoonShader> hold(this);
    const CartoonSharedAttrs* a = Shared::get();
    if (!_oTex || !_sTex || !a) {
        // Without both ramps the children are drawn as they are.
        zuTraverseGroup(traversal, this);
        return;
    }
    prepareRamp(_sTex);
    prepareRamp(_oTex);
    // Set again at each draw, so that a change of the index fields after userInstantiate takes
    // effect.
    _tcs0->setCoordSet(_sTexCoordIndex);
    _tcs1->setCoordSet(_oTexCoordIndex);
    _sTex->setUnit(0);
    _tcs0->setUnit(0);
    zuCapabilityManager* capabilities = traversal->getCapabilityManager();

    if (useVertexProgram(capabilities)) {
        // This path never reaches computeShading, so the light is refreshed here, before its w
        // chooses the program.
        if (_light && traversal->getAttrStackManager()->getLightState(_light)) updateLight();
        _oTex->setUnit(1);
        _tcs1->setUnit(1);
        drawPass(traversal, {a->_asa, a->_vpm, _lightPosition.w != 0.f ? a->_vsb_pointLight : a->_vsb, a->_te,
                             _sTex, a->_tf1, _tcs0, a->_te1, _oTex, a->_tf2, _tcs1});
        return;
    }

    // The order matters: computeShading reads the lists filled here, and the passes draw the
    // coordinates it writes.
    collectGeometries(traversal);
    zuSorter* sorter = traversal->getSorter();
    if (sorter) sorter->beginCompoundRenderPackage(false, false);
    computeShading(traversal);
    // With no capability manager one stage is assumed, which leads to the two-pass form.
    const int stages = capabilities ? capabilities->query(kTextureStagesQuery) : 1;
    if (stages < 2) {
        // The shading, then the outline multiplied onto it.
        _oTex->setUnit(0);
        _tcs1->setUnit(0);
        drawPass(traversal, {a->_te, _sTex, a->_tf1, _tcs0});
        // Must come second, as it blends with what the first pass left in the target. Both ramps
        // sit on unit 0 here, so _tf1 serves this pass too.
        drawPass(traversal, {a->_te, _oTex, a->_tf1, _tcs1, a->_be, a->_bf0});
    } else {
        // The units are set at each draw because the one-stage branch moves the outline ramp to
        // unit 0.
        _oTex->setUnit(1);
        _tcs1->setUnit(1);
        drawPass(traversal, {a->_te, _sTex, a->_tf1, _tcs0, a->_te1, _oTex, a->_tf2, _tcs1});
    }
    if (sorter) sorter->endCompoundRenderPackage();
}

ZU_TRAVERSAL_RETURN zuCommonTraverseCartoonShader(zuTraversal* traversal, zuObject* object)
{
    static_cast<zuCartoonShader*>(object)->shade(static_cast<zuCommonTraversal*>(traversal));
    return ZU_TRAVERSAL_CONTINUE;
}

// ---- life cycle ---------------------------------------------------------------------------------

void zuCartoonShader::userInstantiate(bool fromFile)
{
    zuGroup::userInstantiate(fromFile);
    Shared::acquire();
    _tcs0->setCoordSet(_sTexCoordIndex);
    _tcs1->setCoordSet(_oTexCoordIndex);
}

// Mirrors userInstantiate: each acquire is paired with one release, and the shared set goes before
// the base class is released.
void zuCartoonShader::userRelease()
{
    Shared::release();
    zuGroup::userRelease();
}

void zuCartoonShader::destroySharedAttrs() { Shared::drop(); }

int zuCartoonShader::getInstanceCount() { return Shared::instances(); }

// Like the getters below, returns a raw pointer to a shared object: a change to it affects every
// cartoon shader, and it should not be kept past the last instance without a reference.
zuVertexShaderBindAttr* zuCartoonShader::getDirectionalProgram()
{
    return Shared::member(&CartoonSharedAttrs::_vsb);
}

zuVertexShaderBindAttr* zuCartoonShader::getPointLightProgram()
{
    return Shared::member(&CartoonSharedAttrs::_vsb_pointLight);
}

zuVertexPipelineModeAttr* zuCartoonShader::getVertexProgramMode()
{
    return Shared::member(&CartoonSharedAttrs::_vpm);
}

// Used only by the second pass of the one-stage branch, together with the outline blend.
zuBlendStateAttr* zuCartoonShader::getBlendEnable() { return Shared::member(&CartoonSharedAttrs::_be); }

zuBlendFunctionAttr* zuCartoonShader::getOutlineBlend() { return Shared::member(&CartoonSharedAttrs::_bf0); }

zuTextureFunctionAttr* zuCartoonShader::getShadeFunction()
{
    return Shared::member(&CartoonSharedAttrs::_tf1);
}

zuTextureFunctionAttr* zuCartoonShader::getOutlineFunction()
{
    return Shared::member(&CartoonSharedAttrs::_tf2);
}

// Any unit other than 0 gives the attribute of unit 1, so 2 or 3 does too.
zuTextureStateAttr* zuCartoonShader::getTextureEnable(int unit)
{
    return Shared::member(unit ? &CartoonSharedAttrs::_te1 : &CartoonSharedAttrs::_te);
}

// The default light position has w 1, so a shader without a light shades as if a point light stood
// at the origin. The lists and coordinate sources are used above without null tests and so must be
// created with the instance.
ZU_CLASS(zuCartoonShader, zuGroup, ZU_CONCRETE, ZU_FIELD(oTex), ZU_FIELD(sTex),
         ZU_FIELD(mats).created().runTime(), ZU_FIELD(geoms).created().runTime(), ZU_FIELD(oTexCoordIndex),
         ZU_FIELD(sTexCoordIndex), ZU_FIELD(lightPosition).setDefaultElements({0.f, 0.f, 0.f, 1.f}),
         ZU_FIELD(m), ZU_FIELD(ts), ZU_FIELD(light), ZU_FIELD(savedTraversalFunctions).created(),
         ZU_FIELD(geometryMetaObjects).created(), ZU_FIELD(tcs0).created().runTime(),
         ZU_FIELD(tcs1).created().runTime())

} // namespace Qel::Sg
