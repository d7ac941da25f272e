#include <zusg/zuCartoonShader.h>

#include "attrlistpush.h"
#include "effectprograms.h"
#include "sharedattrs.h"

#include <zucore/zuRegistry.h>

#include <cmath>
#include <iterator>

namespace Qel::Sg {

using Qel::Core::zuAdopt;
using namespace Qel::Attrs;

zuBlendFunctionAttr* zuCartoonShader::_bf0 = nullptr;
zuTextureStateAttr* zuCartoonShader::_te = nullptr;
zuTextureStateAttr* zuCartoonShader::_td = nullptr;
zuBlendStateAttr* zuCartoonShader::_be = nullptr;
zuTextureFunctionAttr* zuCartoonShader::_tf1 = nullptr;
zuTextureFunctionAttr* zuCartoonShader::_tf2 = nullptr;
zuLightingStateAttr* zuCartoonShader::_ld = nullptr;
zuAlphaStateAttr* zuCartoonShader::_asa = nullptr;
zuVertexPipelineModeAttr* zuCartoonShader::_vpm = nullptr;
zuVertexShaderBindAttr* zuCartoonShader::_vsb = nullptr;
zuVertexShaderBindAttr* zuCartoonShader::_vsb_pointLight = nullptr;
zuTextureStateAttr* zuCartoonShader::_te1 = nullptr;
int zuCartoonShader::_instanceCount = 0;

namespace {

// The shader whose geometries are being collected (one walk at a time per thread).
thread_local zuCartoonShader* gCollecting = nullptr;

template <class T> T* makeShared(T*& slot, int unit = 0)
{
    const bool made = !slot;
    zuMakeShared(slot);
    if (made) slot->setUnit(uint16_t(unit));
    return slot;
}

template <size_t N, size_t M>
void loadProgram(zuVertexShaderBindAttr* bind, const std::array<uint32_t, N>& tokens,
                 const std::array<int, M>& tracked)
{
    bind->setProgram(tokens.data(), int(N));
    Qel::Core::zuIntList* records = bind->getTrackedElements();
    records->setCount(0);
    for (int v : tracked) records->append(v);
}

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
    texture->setWrapS(0);
    texture->setWrapT(0);
    texture->setMipmapped(false);
}

} // namespace

// ---- geometry and light -------------------------------------------------------------------------

void zuCartoonShader::appendGeometry(zuGeometry* geometry, zuModelViewMatrixAttr* mvm)
{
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

void zuCartoonShader::computeShading(zuCommonTraversal* traversal)
{
    const zuMatrix44f& viewInverse = traversal->getInverseViewMatrix();
    const zuVec3f eye = viewInverse.getTranslation();
    if (_light && traversal->getAttrStackManager()->getLightState(_light)) updateLight();
    const bool directional = _lightPosition.w == 0.f;
    const zuVec3f light(_lightPosition.x, _lightPosition.y, _lightPosition.z);
    const zuVec3f towardsLight = normalized(-light);
    for (int i = 0, n = _geoms->getCount(); i < n; ++i) {
        zuGeometry* geometry = _geoms->get(i);
        if (!geometry) continue;
        zuModelViewMatrixAttr* mvm = i < _mats->getCount() ? _mats->get(i) : nullptr;
        zuMatrix44f toWorld;
        toWorld.multiply(mvm ? mvm->getMatrix() : zuMatrix44f::identity(), viewInverse);
        zuMatrix44f normals = toWorld;
        if (normals.invert() != Qel::Math::kSuccess) normals = zuMatrix44f::identity();
        normals.transpose();
        for (int a = 0, attrs = geometry->getGeometryAttrCount(); a < attrs; ++a) {
            auto* g = zuGeometryAttr::dynamicCast(geometry->getGeometryAttr(a));
            Qel::Gfx::zuVertexArray* va = g ? g->getVertexArray() : nullptr;
            if (!va) continue;
            const Qel::Gfx::zuVertexFormat format(va->getFormat());
            const int sets = format.getTextureSetCount();
            if (!format.hasPosition() || !format.hasNormal() || _sTexCoordIndex < 0 || _oTexCoordIndex < 0 ||
                _sTexCoordIndex >= sets || _oTexCoordIndex >= sets)
                continue;
            for (int v = 0, count = va->getVertexCount(); v < count; ++v) {
                const zuVec3f p = toWorld.transformPoint(va->getPosition(v));
                const zuVec3f normal = normalized(normals.transformVector(va->getNormal(v)));
                const zuVec3f toEye = normalized(eye - p);
                const zuVec3f toLight = directional ? towardsLight : normalized(light - p);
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
    if (!capabilities || !capabilities->query(kVertexShadersQuery)) return false;
    bool disabled = false;
    if (Qel::Core::zuRegistry* r = Qel::Core::ZezCore::getGlobalRegistry())
        r->getValue(Qel::Core::zuRegistry::kSectionRender, "disableToonVertexShader", disabled, false);
    return !disabled;
}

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
    for (int i = 0, n = geometryClass->getDerivedTypeCount(); i < n; ++i)
        zuTraversal::_setFunction(collecting, geometryClass->getDerivedType(i),
                                  &zuCommonTraverseCartoonGeometryCollector);
    zuCartoonShader* outer = gCollecting;
    gCollecting = this;
    traversal->setTraversalFunctions(collecting);
    zuTraverseGroup(traversal, this);
    traversal->setTraversalFunctions(saved);
    gCollecting = outer;
}

void zuCartoonShader::drawPass(zuCommonTraversal* traversal, std::initializer_list<zuAttr*> attrs)
{
    zuPushOverrides(traversal->getAttrStackManager(), attrs);
    zuTraverseGroup(traversal, this);
    zuPopOverrides(traversal->getAttrStackManager(), attrs);
}

void zuCartoonShader::shade(zuCommonTraversal* traversal)
{
    zuSmartPointer<zuCartoonShader> hold(this);
    if (!_oTex || !_sTex || !_te || !_vsb) {
        // Without both ramps the children are drawn as they are.
        zuTraverseGroup(traversal, this);
        return;
    }
    prepareRamp(_sTex);
    prepareRamp(_oTex);
    _tcs0->setCoordSet(_sTexCoordIndex);
    _tcs1->setCoordSet(_oTexCoordIndex);
    _sTex->setUnit(0);
    _tcs0->setUnit(0);
    zuCapabilityManager* capabilities = traversal->getCapabilityManager();

    if (useVertexProgram(capabilities)) {
        if (_light && traversal->getAttrStackManager()->getLightState(_light)) updateLight();
        _oTex->setUnit(1);
        _tcs1->setUnit(1);
        drawPass(traversal, {_asa, _vpm, _lightPosition.w != 0.f ? _vsb_pointLight : _vsb, _te, _sTex, _tf1,
                             _tcs0, _te1, _oTex, _tf2, _tcs1});
        return;
    }

    collectGeometries(traversal);
    zuSorter* sorter = traversal->getSorter();
    if (sorter) sorter->beginCompoundRenderPackage(false, false);
    computeShading(traversal);
    const int stages = capabilities ? capabilities->query(kTextureStagesQuery) : 1;
    if (stages < 2) {
        // The shading, then the outline multiplied onto it.
        _oTex->setUnit(0);
        _tcs1->setUnit(0);
        drawPass(traversal, {_te, _sTex, _tf1, _tcs0});
        drawPass(traversal, {_te, _oTex, _tf1, _tcs1, _be, _bf0});
    } else {
        _oTex->setUnit(1);
        _tcs1->setUnit(1);
        drawPass(traversal, {_te, _sTex, _tf1, _tcs0, _te1, _oTex, _tf2, _tcs1});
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
    if (_instanceCount++ == 0 || !_vsb) {
        makeShared(_bf0)->setSource(0);
        _bf0->setDestination(2);
        makeShared(_te)->setState(true);
        makeShared(_td)->setState(false);
        makeShared(_be)->setState(true);
        makeShared(_tf1)->setFunction(0);
        makeShared(_tf2, 1)->setFunction(1);
        makeShared(_ld)->setState(false);
        makeShared(_asa)->setState(false);
        makeShared(_vpm)->setMode(1);
        makeShared(_te1, 1)->setState(true);
        loadProgram(makeShared(_vsb), zuEffectPrograms::kToonDirectional,
                    zuEffectPrograms::kToonDirectionalTracked);
        loadProgram(makeShared(_vsb_pointLight), zuEffectPrograms::kToonPointLight,
                    zuEffectPrograms::kToonPointLightTracked);
    }
    _tcs0->setCoordSet(_sTexCoordIndex);
    _tcs1->setCoordSet(_oTexCoordIndex);
}

void zuCartoonShader::destroySharedAttrs()
{
    zuDropShared(_bf0);
    zuDropShared(_te);
    zuDropShared(_td);
    zuDropShared(_be);
    zuDropShared(_tf1);
    zuDropShared(_tf2);
    zuDropShared(_ld);
    zuDropShared(_asa);
    zuDropShared(_vpm);
    zuDropShared(_vsb);
    zuDropShared(_vsb_pointLight);
    zuDropShared(_te1);
}

void zuCartoonShader::userRelease()
{
    if (_instanceCount > 0 && --_instanceCount == 0) destroySharedAttrs();
    zuGroup::userRelease();
}

ZU_CLASS(zuCartoonShader, zuGroup, ZU_CONCRETE, ZU_FIELD(oTex), ZU_FIELD(sTex),
         ZU_FIELD(mats).created().runTime(), ZU_FIELD(geoms).created().runTime(), ZU_FIELD(oTexCoordIndex),
         ZU_FIELD(sTexCoordIndex), ZU_FIELD(lightPosition).setDefaultElements({0.f, 0.f, 0.f, 1.f}),
         ZU_FIELD(m), ZU_FIELD(ts), ZU_FIELD(light), ZU_FIELD(savedTraversalFunctions).created(),
         ZU_FIELD(geometryMetaObjects).created(), ZU_FIELD(tcs0).created().runTime(),
         ZU_FIELD(tcs1).created().runTime())

} // namespace Qel::Sg
