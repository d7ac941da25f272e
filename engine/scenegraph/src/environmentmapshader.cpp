/*
 * Draws a group's children with an environment map, once for each configured pass. The setters
 * store the inputs and mark the configuration stale; the next shade() rebuilds the attributes and
 * the push and pop lists through configure() before it draws. Each pass pushes its list,
 * dispatches the children and pops. State that is the same for the whole shader family sits in one
 * shared struct, counted by userInstantiate() and userRelease(), while the attributes that depend
 * on a shader's own textures are made per instance.
 */
#include <zusg/zuEnvironmentMapShader2.h>

#include "attrlistpush.h"
#include "environmentmapshared.h"

#include <zucore/zuRegistry.h>

namespace Qel::Sg {

using Qel::Core::zuAdopt;
using namespace Qel::Attrs;

// ---- setters ------------------------------------------------------------------------------------

void zuEnvironmentMapShader2::setEnvironmentMapTexture(zuTextureCubeAttr* cube)
{
    // Null is accepted: configure() then appends no pass, and the children are drawn as a plain
    // group.
    _envMapTexture = cube;
    if (cube) {
        cube->setMapping(kMappingNone);
        if (!cube->getImage(0)) zuCreateSphereMap(cube);
    }
    // The bind attribute made by initAttrs() still refers to the former texture, so it has to be
    // rebuilt. The other setters clear the flag for the same reason.
    _configured = false;
}

void zuEnvironmentMapShader2::setDiffuseTexture(zuTextureBindAttr* bind)
{
    _diffuseTextureBind = bind;
    _configured = false;
}

void zuEnvironmentMapShader2::setDiffuseTextureCoordIndex(int index)
{
    _diffuseTextureCoordIndex = index;
    _configured = false;
}

void zuEnvironmentMapShader2::setGlossMapTexture(zuTextureAttr* texture)
{
    _glossMapTexture = texture;
    _configured = false;
}

void zuEnvironmentMapShader2::setGlossTextureCoordIndex(int index)
{
    _glossTextureCoordIndex = index;
    _configured = false;
}

void zuEnvironmentMapShader2::setReflectionAmount(float amount)
{
    _reflectionAmount = amount;
    _configured = false;
}

void zuEnvironmentMapShader2::setTransparencyState(bool on)
{
    _isTransparent = on;
    _configured = false;
}

// ---- configuration ------------------------------------------------------------------------------

void zuEnvironmentMapShader2::initStaticAttrs(zuCapabilityManager*)
{
    // Runs on each configure(), not just for the first shader, so the shared state is there again
    // after destroySharedAttrs() has cleared it.
    zuEnvironmentMapSharedAttrs& s = zuEnvironmentMapAttrs();
    zuMakeSharedState(s._texEnableStage0, true);
    zuMakeSharedState(s._blendingEnable, true);
    zuMakeSharedState(s._blendingDisable, false);
    zuMakeSharedState(s._alphaTestDisable, false);
}

void zuEnvironmentMapShader2::destroyStaticAttrs() { destroySharedAttrs(); }

// Empties the slots but leaves the struct itself in place, so references to it stay valid. It uses
// get(), not ensure(), to avoid making the struct only to clear it.
void zuEnvironmentMapShader2::destroySharedAttrs()
{
    if (zuEnvironmentMapSharedAttrs* shared = zuEnvironmentMapShared::get()) shared->releaseAll();
}

int zuEnvironmentMapShader2::getInstanceCount() { return zuEnvironmentMapShared::instances(); }

// Like the three getters below, this makes nothing: it returns null while there is no shared
// struct or initStaticAttrs() has not yet filled the slot.
zuTextureStateAttr* zuEnvironmentMapShader2::getTexEnableStage0()
{
    return zuEnvironmentMapShared::member(&zuEnvironmentMapSharedAttrs::_texEnableStage0);
}

zuBlendStateAttr* zuEnvironmentMapShader2::getBlendingEnable()
{
    return zuEnvironmentMapShared::member(&zuEnvironmentMapSharedAttrs::_blendingEnable);
}

zuBlendStateAttr* zuEnvironmentMapShader2::getBlendingDisable()
{
    return zuEnvironmentMapShared::member(&zuEnvironmentMapSharedAttrs::_blendingDisable);
}

zuAlphaStateAttr* zuEnvironmentMapShader2::getAlphaTestDisable()
{
    return zuEnvironmentMapShared::member(&zuEnvironmentMapSharedAttrs::_alphaTestDisable);
}

// Builds the instance's own attributes from the inputs. initStaticAttrs() must have run first,
// because the diffuse blend state is taken from the shared slots. The diffuse and gloss attributes
// are only left in their fields here; the pass that configure() appends uses the environment map's
// alone.
void zuEnvironmentMapShader2::initAttrs(zuCapabilityManager*)
{
    zuEnvironmentMapSharedAttrs& s = zuEnvironmentMapAttrs();
    // The setting is read again at each configuration; without a global registry the field keeps
    // its value.
    if (Qel::Core::zuRegistry* r = Qel::Core::ZezCore::getGlobalRegistry()) {
        bool discard = _discardUnusedImages;
        r->getValue(Qel::Core::zuRegistry::kSectionRender, "envMapDiscardUnusedImages", discard,
                    _discardUnusedImages);
        _discardUnusedImages = discard;
    }
    Qel::Core::zuMemoryPool* pool = getMemoryPool();
    _envMapTextureBind = zuAdopt(zuTextureBindAttr::_instantiateFromPool(pool));
    _envMapTextureBind->setTexture(_envMapTexture);
    _envMapCoordSource = zuAdopt(zuTextureCoordSourceAttr::_instantiateFromPool(pool));
    _envMapCoordSource->setSource(2);
    _envMapTextureFunc = zuAdopt(zuTextureFunctionAttr::_instantiateFromPool(pool));
    _envMapTextureFunc->setFunction(2);
    if (_diffuseTextureBind) {
        // This changes the bind attribute the caller handed in, so a caller that also uses it
        // elsewhere finds it on unit 0.
        _diffuseTextureBind->setUnit(0);
        _diffuseCoordSource = zuAdopt(zuTextureCoordSourceAttr::_instantiateFromPool(pool));
        _diffuseCoordSource->setSource(0);
        _diffuseCoordSource->setCoordSet(_diffuseTextureCoordIndex);
        _diffuseTextureFunc = zuAdopt(zuTextureFunctionAttr::_instantiateFromPool(pool));
        _diffuseTextureFunc->setFunction(1);
        _diffuseBlendState = _isTransparent ? s._blendingEnable : s._blendingDisable;
    }
    if (_glossMapTexture) {
        _glossMapTextureBind = zuAdopt(zuTextureBindAttr::_instantiateFromPool(pool));
        _glossMapTextureBind->setTexture(_glossMapTexture);
        // Equal coordinate indices share one attribute: diffuse 0 and gloss 0 use the diffuse
        // source, while diffuse 0 and gloss 1 get a second source for set 1. Without a diffuse
        // texture there is nothing to share, and gloss makes its own.
        if (_diffuseCoordSource && _diffuseTextureCoordIndex == _glossTextureCoordIndex) {
            _glossMapCoordSource = _diffuseCoordSource;
        } else {
            _glossMapCoordSource = zuAdopt(zuTextureCoordSourceAttr::_instantiateFromPool(pool));
            _glossMapCoordSource->setSource(0);
            _glossMapCoordSource->setCoordSet(_glossTextureCoordIndex);
        }
        _glossMapTextureFunc = zuAdopt(zuTextureFunctionAttr::_instantiateFromPool(pool));
        _glossMapTextureFunc->setFunction(0);
    }
}

// Drops what configure() builds and keeps the inputs given through the setters, from which it can
// be built again. The shared attributes are not touched.
void zuEnvironmentMapShader2::destroyAttrs()
{
    _attrPushLists->removeAll();
    _attrPopLists->removeAll();
    // Back to the default, so a configuration that wants a compound render package must set this
    // after destroyAttrs().
    _useRenderPackage = false;
    _envMapTextureBind = nullptr;
    _envMapCoordSource = nullptr;
    _envMapTextureFunc = nullptr;
    _diffuseCoordSource = nullptr;
    _diffuseTextureFunc = nullptr;
    _diffuseBlendState = nullptr;
    _glossMapTextureBind = nullptr;
    _glossMapCoordSource = nullptr;
    _glossMapTextureFunc = nullptr;
}

void zuEnvironmentMapShader2::useSphereMapping()
{
    if (!_envMapTexture) return;
    _envMapTexture->setMapping(kMappingSphere);
    if (!_envMapTexture->getImage(0)) zuCreateSphereMap(_envMapTexture);
    // Comes last, once image 0 is known to be there or has been made. The flag has its current
    // value because initAttrs() runs before this in configure().
    if (_discardUnusedImages) _envMapTexture->releaseImage(1);
}

// The order matters: the old lists are emptied first, or passes would pile up with each rebuild;
// then the shared attributes are made, then the instance's, which refer to them. The result is one
// pass with an environment texture and none without.
bool zuEnvironmentMapShader2::configure(zuCapabilityManager* capabilities)
{
    zuEnvironmentMapSharedAttrs& s = zuEnvironmentMapAttrs();
    destroyAttrs();
    initStaticAttrs(capabilities);
    initAttrs(capabilities);
    _configured = true;
    if (_envMapTexture) {
        appendPass({_envMapCoordSource, s._texEnableStage0, _envMapTextureBind, _envMapTextureFunc});
        useSphereMapping();
    }
    return true;
}

// Adds exactly one list to each side, even an empty one, so that index p names the push and pop
// lists of the same pass. Null attributes are left out: {a, null, b} gives a list of two.
void zuEnvironmentMapShader2::appendPass(const std::vector<zuAttr*>& push, const std::vector<zuAttr*>& pop)
{
    Qel::Core::zuMemoryPool* pool = getMemoryPool();
    auto fill = [pool](const std::vector<zuAttr*>& attrs) {
        zuSmartPointer<zuAttrList> list = zuAdopt(zuAttrList::_instantiateFromPool(pool));
        for (zuAttr* a : attrs)
            if (a) list->append(a);
        return list;
    };
    _attrPushLists->append(fill(push));
    _attrPopLists->append(fill(pop));
}

// ---- drawing ------------------------------------------------------------------------------------

ZU_TRAVERSAL_RETURN zuEnvironmentMapShader2::shade(zuCommonTraversal* t)
{
    // Keeps the shader alive until drawing ends, even if something run by update() or a child
    // releases it.
    zuSmartPointer<zuEnvironmentMapShader2> hold(this);
    if (!_configured) configure(t->getCapabilityManager());
    update(t);
    // Read after configure(), which may have changed the number of passes.
    const int passes = getPassCount();
    if (passes == 0) return zuTraverseGroup(t, this);
    zuAttrStackManager* m = t->getAttrStackManager();
    // The local pointer decides both the begin and the end call, so the two stay paired even if
    // the flag changes while the children are drawn.
    zuSorter* sorter = _useRenderPackage ? t->getSorter() : nullptr;
    if (sorter) sorter->beginCompoundRenderPackage(_isTransparent, false);
    for (int p = 0; p < passes; ++p) {
        zuPushAttrList(m, getPushList(p), true);
        for (int c = 0, n = getChildCount(); c < n; ++c) {
            zuNode* child = getChild(c);
            // PRUNE as well as STOP ends the child loop, but only for this pass: the pop below
            // still runs and the next pass starts again at the first child. With two passes and
            // three children that all continue, there are six dispatches.
            if (child && t->dispatch(child) != ZU_TRAVERSAL_CONTINUE) break;
        }
        zuPopAttrList(m, getPopList(p), true);
    }
    if (sorter) sorter->endCompoundRenderPackage();
    // A child's STOP is not handed on to the caller from here.
    return ZU_TRAVERSAL_CONTINUE;
}

// Entry point for ordinary drawing. It sets the self-shadow state explicitly, since the same
// shader may last have been drawn through the self-shadow entry below. Both casts are unchecked,
// so it must be called only with a shader of this class and a common traversal.
ZU_TRAVERSAL_RETURN zuCommonTraverseEnvironmentMapShader2(zuTraversal* traversal, zuObject* object)
{
    auto* shader = static_cast<zuEnvironmentMapShader2*>(object);
    shader->setSelfShadowState(false);
    shader->shade(static_cast<zuCommonTraversal*>(traversal));
    return ZU_TRAVERSAL_CONTINUE;
}

ZU_TRAVERSAL_RETURN zuSelfShadowEnvironmentMapShader2(zuTraversal* traversal, zuObject* object)
{
    auto* shader = static_cast<zuEnvironmentMapShader2*>(object);
    shader->setSelfShadowState(true);
    shader->shade(static_cast<zuCommonTraversal*>(traversal));
    return ZU_TRAVERSAL_CONTINUE;
}

// ---- life cycle ---------------------------------------------------------------------------------

void zuEnvironmentMapShader2::userInstantiate(bool fromFile)
{
    zuGroup::userInstantiate(fromFile);
    // Counts this instance and makes the shared struct if needed; its slots stay null until a
    // configure() fills them.
    zuEnvironmentMapShared::acquire();
}

void zuEnvironmentMapShader2::userRelease()
{
    _attrPushLists->removeAll();
    _attrPopLists->removeAll();
    // The last shader clears the shared attributes while the struct still exists. With two
    // shaders, the first release sees 2 and only lowers the count; the second sees 1, clears the
    // slots, and release() then deletes the struct, whose destructor finds them already null.
    if (zuEnvironmentMapShared::instances() == 1) destroyStaticAttrs();
    zuEnvironmentMapShared::release();
    zuGroup::userRelease();
}

// The seven fields not marked runTime() are exactly the inputs that have setters; the others are
// state that configure() sets or rebuilds. The two list fields are marked created() and must exist
// from the start, as destroyAttrs() and userRelease() use them without a null check.
ZU_CLASS(zuEnvironmentMapShader2, zuGroup, ZU_ABSTRACT, ZU_FIELD(envMapTexture), ZU_FIELD(diffuseTextureBind),
         ZU_FIELD(diffuseTextureCoordIndex), ZU_FIELD(reflectionAmount).setDefault(1.0f),
         ZU_FIELD(isTransparent), ZU_FIELD(glossMapTexture), ZU_FIELD(glossTextureCoordIndex),
         ZU_FIELD(configured).runTime(), ZU_FIELD(attrPushLists).created().runTime(),
         ZU_FIELD(attrPopLists).created().runTime(), ZU_FIELD(useRenderPackage).runTime(),
         ZU_FIELD(discardUnusedImages).runTime(), ZU_FIELD(envMapTextureBind).runTime(),
         ZU_FIELD(envMapCoordSource).runTime(), ZU_FIELD(envMapTextureFunc).runTime(),
         ZU_FIELD(diffuseCoordSource).runTime(), ZU_FIELD(diffuseTextureFunc).runTime(),
         ZU_FIELD(diffuseBlendState).runTime(), ZU_FIELD(glossMapTextureBind).runTime(),
         ZU_FIELD(glossMapCoordSource).runTime(), ZU_FIELD(glossMapTextureFunc).runTime())
ZU_CLASS(zuEnvironmentMapShader2List, Qel::Core::zuObjectList, ZU_CONCRETE)

} // namespace Qel::Sg
