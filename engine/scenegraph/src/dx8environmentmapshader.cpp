/*
 * Adds an environment reflection to a group's geometry by building lists of render passes suited
 * to the hardware. The entry point is configure, which drops the old attributes, makes the shared
 * and own ones, and picks a layout from the diffuse texture, gloss map, reflection amount, texture
 * stages and pixel shader support. Each layout names the attributes a pass pushes and pops, and
 * one pass may leave attributes on for the next to pop, so neighbouring lists must be changed
 * together. After that, update refreshes the cube map's matrix, and setReflectionAmount alters one
 * texel where it can instead of asking for a new layout.
 */
#include <zusg/zuEnvironmentMapShader2.h>

#include "effectprograms.h"
#include "environmentmapshared.h"

#include <zucore/zuRegistry.h>

#include <algorithm>
#include <cmath>

namespace Qel::Sg {

using Qel::Core::zuAdopt;
using namespace Qel::Attrs;
using Qel::Gfx::zuCapabilityManager;

namespace {

constexpr int kTextureStagesQuery = 8;
constexpr int kPixelShadersQuery = 16;
constexpr int kCubeTexturesQuery = 21;
constexpr int kAlphaOnlyMask = 8; // red, green and blue off, alpha on
constexpr int kScaleImageFormat = Qel::Gfx::ZU_GFX_TEXTURE_FORMAT_L_8;

// Fills the slot on the first call and returns what is there on later ones, so initStaticAttrs can
// run at each configure without making the programs again.
template <size_t N>
zuPixelShaderBindAttr* makePixelProgram(zuPixelShaderBindAttr*& slot, const std::array<uint32_t, N>& words)
{
    if (!slot) {
        slot = zuPixelShaderBindAttr::_instantiateFromPool(nullptr);
        zuSmartPointer<zuPixelShaderAttr> program = zuAdopt(zuPixelShaderAttr::_instantiateFromPool(nullptr));
        // The size is given in bytes, four for each program word.
        program->setProgram(words.data(), int(N * sizeof(uint32_t)));
        slot->setShader(program);
    }
    return slot;
}

// One missing face is enough to refuse the cube map. The texture itself must not be null.
bool allFaces(const zuTextureCubeAttr* cube)
{
    for (int i = 0; i < 6; ++i)
        if (!cube->getCubeImage(i)) return false;
    return true;
}

// Without a capability manager the least is assumed: one texture stage and no pixel shaders.
int stagesOf(zuCapabilityManager* c) { return c ? c->query(kTextureStagesQuery) : 1; }
bool pixelShadersOf(zuCapabilityManager* c) { return c && c->query(kPixelShadersQuery) != 0; }

bool registryFlag(const char* key)
{
    // Stays false without a registry, and false is also the default handed to the lookup.
    bool value = false;
    if (Qel::Core::zuRegistry* r = Qel::Core::ZezCore::getGlobalRegistry())
        r->getValue(Qel::Core::zuRegistry::kSectionRender, key, value, false);
    return value;
}

// Changes the attribute itself and hands it back, so it can be used inside a pass list. The
// attribute stays on that unit afterwards, and null passes through.
template <class A> A* onUnit(A* attr, int unit)
{
    if (attr) attr->setUnit(uint16_t(unit));
    return attr;
}

} // namespace

// Null for a unit outside 0 to 3 or while the shared attributes do not exist.
zuTextureMatrixStateAttr* zuDx8EnvironmentMapShader::getTextureMatrixEnable(int unit)
{
    const zuEnvironmentMapSharedAttrs* shared = zuEnvironmentMapShared::get();
    return shared && unit >= 0 && unit < 4 ? shared->_textureMatrixEnableStage[unit] : nullptr;
}

// Starts at unit 1, because the enable state of unit 0 is a member of its own, _texEnableStage0.
zuTextureStateAttr* zuDx8EnvironmentMapShader::getTexEnable(int unit)
{
    const zuEnvironmentMapSharedAttrs* shared = zuEnvironmentMapShared::get();
    return shared && unit >= 1 && unit < 4 ? shared->_texEnableStage[unit] : nullptr;
}

zuTextureStateAttr* zuDx8EnvironmentMapShader::getTexDisableStage0()
{
    return zuEnvironmentMapShared::member(&zuEnvironmentMapSharedAttrs::_texDisableStage0);
}

zuLightingStateAttr* zuDx8EnvironmentMapShader::getLightingDisable()
{
    return zuEnvironmentMapShared::member(&zuEnvironmentMapSharedAttrs::_lightingDisable);
}

zuColorMaskAttr* zuDx8EnvironmentMapShader::getAlphaColorMask()
{
    return zuEnvironmentMapShared::member(&zuEnvironmentMapSharedAttrs::_alphaColorMask);
}

zuPixelPipelineModeAttr* zuDx8EnvironmentMapShader::getPixelShaderEnable()
{
    return zuEnvironmentMapShared::member(&zuEnvironmentMapSharedAttrs::_pixelShaderEnable);
}

// The four gloss programs are made by initStaticAttrs when the capabilities report pixel shaders,
// and not otherwise.
zuPixelShaderBindAttr* zuDx8EnvironmentMapShader::getGlossDiffusePixelShaderBind()
{
    return zuEnvironmentMapShared::member(&zuEnvironmentMapSharedAttrs::_glossDiffusePixelShaderBind);
}

zuPixelShaderBindAttr* zuDx8EnvironmentMapShader::getGlossPixelShaderBind()
{
    return zuEnvironmentMapShared::member(&zuEnvironmentMapSharedAttrs::_glossPixelShaderBind);
}

zuPixelShaderBindAttr* zuDx8EnvironmentMapShader::getGlossDiffuseShadowPixelShaderBind()
{
    return zuEnvironmentMapShared::member(&zuEnvironmentMapSharedAttrs::_glossDiffuseShadowPixelShaderBind);
}

zuPixelShaderBindAttr* zuDx8EnvironmentMapShader::getGlossShadowPixelShaderBind()
{
    return zuEnvironmentMapShared::member(&zuEnvironmentMapSharedAttrs::_glossShadowPixelShaderBind);
}

// ---- reflection amount -------------------------------------------------------------------------

uint8_t zuDx8EnvironmentMapShader::reflectionScaleOf(float amount)
{
    // Clamped first, so that amounts outside 0..1 cannot wrap the byte.
    if (!(amount > 0.f)) amount = 0.f;
    // A NaN has already become 0, since the test above is written to catch whatever is not greater
    // than 0.
    if (amount > 1.f) amount = 1.f;
    // The factor just under 256 gives the byte values nearly equal shares while 1 still fits: 1
    // gives 255 and 0.5 gives 127.
    return uint8_t(amount * 255.999f);
}

void zuDx8EnvironmentMapShader::updateReflectionScale(float amount)
{
    // The amount is kept as given, so initAttrs can derive the byte again after destroyAttrs has
    // reset it.
    _reflectionAmount = amount;
    _reflectionScale = reflectionScaleOf(amount);
}

void zuDx8EnvironmentMapShader::updateScaleTexture()
{
    // There is no scale texture at full reflection or before initAttrs has run, and then nothing
    // needs updating.
    if (!_scaleTexture) return;
    zuImage* image = _scaleTexture->getImage(0);
    if (!image) return;
    const uint8_t texel = _reflectionScale;
    // Rewrites the single texel in the existing image, so the texture, its bind attribute and the
    // pass lists stay in use.
    image->loadBuffer(kScaleImageFormat, 1, 1, &texel, 1);
    _scaleTexture->reset();
}

void zuDx8EnvironmentMapShader::setReflectionAmount(float amount)
{
    // With a scale layout in place a new amount costs one texel. From 0.5 to 1 the texel goes from
    // 127 to 255 and the layout stays; the next change then finds 255 and takes the slow route
    // below.
    if (_configured && _reflectionScale != 255 && _scaleTexture) {
        updateReflectionScale(amount);
        updateScaleTexture();
        return;
    }
    updateReflectionScale(amount);
    // Marks the layout as out of date: going from full to partial reflection, for example, needs a
    // scale texture that was not made.
    _configured = false;
}

// ---- attributes --------------------------------------------------------------------------------

void zuDx8EnvironmentMapShader::initStaticAttrs(zuCapabilityManager* capabilities)
{
    zuEnvironmentMapSharedAttrs& s = zuEnvironmentMapAttrs();
    zuEnvironmentMapShader2::initStaticAttrs(capabilities);
    // These states are the same for each shader object, so they are kept once, per unit, in the
    // shared attributes.
    for (int unit = 0; unit < 4; ++unit) zuMakeSharedState(s._textureMatrixEnableStage[unit], true, unit);
    zuMakeSharedState(s._texDisableStage0, false, 0);
    for (int unit = 1; unit < 4; ++unit) zuMakeSharedState(s._texEnableStage[unit], true, unit);
    zuMakeSharedState(s._lightingDisable, false, 0);
    // Made on the first call and kept, as this method runs again at each configure.
    if (!s._alphaColorMask) {
        s._alphaColorMask = zuColorMaskAttr::_instantiateFromPool(nullptr);
        s._alphaColorMask->setMask(kAlphaOnlyMask);
    }
    // The same test leads configureGlossMap to the pixel shader layout, so the programs exist
    // whenever that layout is chosen.
    if (pixelShadersOf(capabilities)) {
        if (!s._pixelShaderEnable) {
            s._pixelShaderEnable = zuPixelPipelineModeAttr::_instantiateFromPool(nullptr);
            s._pixelShaderEnable->setMode(2);
        }
        makePixelProgram(s._glossDiffusePixelShaderBind, zuEffectPrograms::kGlossDiffusePixel);
        makePixelProgram(s._glossPixelShaderBind, zuEffectPrograms::kGlossPixel);
        makePixelProgram(s._glossDiffuseShadowPixelShaderBind, zuEffectPrograms::kGlossDiffuseShadowPixel);
        makePixelProgram(s._glossShadowPixelShaderBind, zuEffectPrograms::kGlossShadowPixel);
    }
}

void zuDx8EnvironmentMapShader::destroyStaticAttrs() { destroySharedAttrs(); }

void zuDx8EnvironmentMapShader::initAttrs(zuCapabilityManager* capabilities)
{
    // Runs first, because the code below already uses _envMapCoordSource, which is not made here.
    zuEnvironmentMapShader2::initAttrs(capabilities);
    Qel::Core::zuMemoryPool* pool = getMemoryPool();
    if (_envMapTexture) {
        // A cube map needs both hardware support and six loaded faces; otherwise sphere mapping is
        // used.
        const bool cube = capabilities && capabilities->query(kCubeTexturesQuery) && allFaces(_envMapTexture);
        _useCubeMap = cube;
        if (cube) {
            _envMapTexture->setMapping(kMappingCube);
            // The sphere image is given up just when the cube has been chosen, as the other branch
            // would still need it.
            if (_discardUnusedImages) _envMapTexture->releaseImage(kMappingSphere);
            _envMapCoordSource->setSource(4);
            // Left without a matrix here; update fills it in from the view.
            _envMapTextureMatrix = zuAdopt(zuTextureMatrixAttr::_instantiateFromPool(pool));
            _envMapTextureMatrix->setUnit(0);
            // A cube map is looked up by a direction, so three coordinates must pass through the
            // matrix.
            _envMapTextureMatrix->setCoordCount(3);
        } else {
            useSphereMapping();
        }
    }
    // Made anew at each configure, so the source factor that the three-pass gloss layout changes
    // does not carry over into another layout.
    _envMapBlendFunc = zuAdopt(zuBlendFunctionAttr::_instantiateFromPool(pool));
    _envMapBlendFunc->setSource(1);
    _envMapBlendFunc->setDestination(1);
    _reflectionScale = reflectionScaleOf(_reflectionAmount);
    // Full reflection needs no weighting, so the scale attributes stay null and configure takes a
    // layout without them. An amount of 0.5 gives 127 and goes on.
    if (_reflectionScale == 255) return;
    zuSmartPointer<zuImage> image = zuAdopt(zuImage::_instantiateFromPool(pool));
    image->setName("envMapShaderScaleImage");
    const uint8_t texel = _reflectionScale;
    image->loadBuffer(kScaleImageFormat, 1, 1, &texel, 1);
    _scaleTexture = zuAdopt(zuTextureAttr::_instantiateFromPool(pool));
    _scaleTexture->setImage(image, 0);
    _scaleTextureBind = zuAdopt(zuTextureBindAttr::_instantiateFromPool(pool));
    // Unit 0 holds the scale texel, since configureScale puts the reflection on unit 1.
    _scaleTextureBind->setUnit(0);
    _scaleTextureBind->setTexture(_scaleTexture);
    _scaleTextureFunc = zuAdopt(zuTextureFunctionAttr::_instantiateFromPool(pool));
    _scaleTextureFunc->setUnit(0);
    _scaleTextureFunc->setFunction(0);
}

void zuDx8EnvironmentMapShader::destroyAttrs()
{
    zuEnvironmentMapShader2::destroyAttrs();
    _useCubeMap = false;
    // Back to the neutral value until initAttrs works it out again; _reflectionAmount is left
    // alone.
    _reflectionScale = 255;
    _envMapBlendFunc = nullptr;
    _envMapTextureMatrix = nullptr;
    _scaleTexture = nullptr;
    _scaleTextureBind = nullptr;
    _scaleTextureFunc = nullptr;
}

void zuDx8EnvironmentMapShader::update(zuCommonTraversal* traversal)
{
    // Sphere mapping has no texture matrix, so there is nothing to refresh.
    if (!_useCubeMap || !_envMapTextureMatrix) return;
    zuMatrix44f m = traversal->getInverseViewMatrix();
    // Clears the translation, so the reflection turns with the camera but does not shift when it
    // moves.
    m[3][0] = m[3][1] = m[3][2] = 0.f;
    m[3][3] = 1.f;
    // Negating the third row reverses the incoming z direction before the rotation is applied.
    for (int c = 0; c < 3; ++c) m[2][c] = -m[2][c];
    // Written into the attribute already in the pass lists, so no new layout is needed.
    _envMapTextureMatrix->setMatrix(m);
}

// Allows diffuse and reflection in one pass if there are two texture stages, the object is opaque,
// and both a diffuse image and a first cube face are present.
bool zuDx8EnvironmentMapShader::singlePassPossible(zuCapabilityManager* capabilities)
{
    if (stagesOf(capabilities) < 2 || _isTransparent) return false;
    zuTextureAttr* diffuse = _diffuseTextureBind ? _diffuseTextureBind->getTexture() : nullptr;
    zuImage* diffuseImage = diffuse ? diffuse->getImage(0) : nullptr;
    if (!diffuseImage) return false;
    zuTextureAttr* env = _envMapTextureBind ? _envMapTextureBind->getTexture() : nullptr;
    auto* cube = zuTextureCubeAttr::dynamicCast(env);
    zuImage* face = cube ? cube->getCubeImage(0) : nullptr;
    if (!face) return false;
    // Two images with palettes can share the pass just when the palettes are the same or equal; an
    // image without one fits with either kind.
    const Qel::Gfx::zuClut* a = diffuseImage->getClut();
    const Qel::Gfx::zuClut* b = face->getClut();
    return !a || !b || a == b || a->equals(b);
}

// ---- pass layouts -------------------------------------------------------------------------------

void zuDx8EnvironmentMapShader::appendDiffusePass(bool coordSourceFirst, bool popCoordSource)
{
    zuEnvironmentMapSharedAttrs& s = zuEnvironmentMapAttrs();
    // Without a diffuse texture an empty pass is still added, so the reflection remains the second
    // pass in the layouts that call this.
    if (!_diffuseTextureBind) return appendPass({}, {});
    std::vector<zuAttr*> stage = {_diffuseTextureBind, _diffuseTextureFunc, _diffuseBlendState};
    std::vector<zuAttr*> push = {s._texEnableStage0};
    if (coordSourceFirst) push.push_back(_diffuseCoordSource);
    push.insert(push.end(), stage.begin(), stage.end());
    if (!coordSourceFirst) push.push_back(_diffuseCoordSource);
    // The enable state of unit 0 is pushed but left out of the pops, so it stays on for the next
    // pass, whose pop list must contain it.
    std::vector<zuAttr*> pop(push.begin() + 1, push.end());
    // With popCoordSource false the diffuse coordinate source stays on as well, and the next pass
    // has to pop it. The search cannot miss, as the source was pushed above.
    if (!popCoordSource) pop.erase(std::find(pop.begin(), pop.end(), _diffuseCoordSource.get()));
    appendPass(push, pop);
}

zuAttr* zuDx8EnvironmentMapShader::cubeMatrixEnable(int unit) const
{
    zuEnvironmentMapSharedAttrs& s = zuEnvironmentMapAttrs();
    // Null with sphere mapping. The layouts put that null straight into their lists, so appendPass
    // has to cope with null entries.
    return _useCubeMap ? s._textureMatrixEnableStage[unit] : nullptr;
}

zuAttr* zuDx8EnvironmentMapShader::cubeMatrix(int unit) const
{
    if (!_useCubeMap || !_envMapTextureMatrix) return nullptr;
    // There is one matrix attribute and this moves it, so a layout can use it on a single unit
    // only.
    _envMapTextureMatrix->setUnit(uint16_t(unit));
    return _envMapTextureMatrix;
}

bool zuDx8EnvironmentMapShader::configure(zuCapabilityManager* capabilities)
{
    // Starts from nothing, so that units and factors changed by an earlier layout do not leak into
    // the new one.
    destroyAttrs();
    // Set before the test for a texture, so a shader without an environment map also counts as
    // configured, with no pass added here.
    _configured = true;
    if (!_envMapTexture) return true;
    // Both calls must come before a layout is picked, because the layouts put shared and own
    // attributes into their lists.
    initStaticAttrs(capabilities);
    initAttrs(capabilities);
    // A gloss map takes precedence over the reflection amount: none of the gloss layouts binds the
    // scale texture.
    if (_glossMapTexture) {
        if (registryFlag("use3PassGlossMap"))
            configureGlossMap3Passes(capabilities);
        else
            configureGlossMap(capabilities);
    } else if (_reflectionScale == 255) {
        configureNoScale(capabilities);
    } else {
        configureScale(capabilities);
    }
    return true;
}

// Layout 1: reflection only (transparent: the children first without
// texturing, then the reflection blended over them).
void zuDx8EnvironmentMapShader::configureNoDiffuseTextureOrScale(zuCapabilityManager*)
{
    zuEnvironmentMapSharedAttrs& s = zuEnvironmentMapAttrs();
    zuTextureStateAttr* te0 = s._texEnableStage0;
    if (_isTransparent) {
        // Set in the layouts with more than one pass and cleared in those with a single pass.
        _useRenderPackage = true;
        appendPass({s._texDisableStage0});
        _envMapTextureFunc->setFunction(0);
        appendPass({_envMapBlendFunc, s._blendingEnable, s._lightingDisable, cubeMatrixEnable(0),
                    cubeMatrix(0), _envMapCoordSource, te0, _envMapTextureBind, _envMapTextureFunc});
    } else {
        _useRenderPackage = false;
        _envMapTextureFunc->setFunction(2);
        appendPass({cubeMatrixEnable(0), cubeMatrix(0), _envMapCoordSource, te0, _envMapTextureBind,
                    _envMapTextureFunc});
    }
}

// Layout 2: diffuse on unit 0 and the reflection on unit 1 in one pass.
void zuDx8EnvironmentMapShader::configureOnePassNoScale(zuCapabilityManager*)
{
    zuEnvironmentMapSharedAttrs& s = zuEnvironmentMapAttrs();
    _useRenderPackage = false;
    // The reflection attributes move to unit 1, since the diffuse texture occupies unit 0 in the
    // same pass.
    appendPass({s._texEnableStage0, _diffuseTextureBind, _diffuseTextureFunc, _diffuseBlendState,
                _diffuseCoordSource, cubeMatrixEnable(1), cubeMatrix(1), s._texEnableStage[1],
                onUnit(_envMapTextureBind.get(), 1), onUnit(_envMapTextureFunc.get(), 1),
                onUnit(_envMapCoordSource.get(), 1)});
}

// Layout 3: diffuse, then the reflection added in a second pass.
void zuDx8EnvironmentMapShader::configureNoScale(zuCapabilityManager* capabilities)
{
    zuEnvironmentMapSharedAttrs& s = zuEnvironmentMapAttrs();
    // With no diffuse texture there is nothing to add the reflection to, so layout 1 takes over.
    if (!_diffuseTextureBind) return configureNoDiffuseTextureOrScale(capabilities);
    if (singlePassPossible(capabilities)) return configureOnePassNoScale(capabilities);
    _useRenderPackage = true;
    appendDiffusePass(false, true);
    _envMapTextureFunc->setFunction(0);
    zuAttr* matrixEnable = cubeMatrixEnable(0);
    zuAttr* matrix = cubeMatrix(0);
    // The pop list has one entry more than the push list: the unit 0 enable state left on by
    // appendDiffusePass.
    appendPass({matrixEnable, matrix, _envMapBlendFunc, s._blendingEnable, _envMapTextureBind,
                _envMapTextureFunc, _envMapCoordSource},
               {s._texEnableStage0, matrixEnable, matrix, _envMapBlendFunc, s._blendingEnable,
                _envMapTextureBind, _envMapTextureFunc, _envMapCoordSource});
}

// Layout 4: the scale texel on unit 0 weights the reflection on unit 1.
void zuDx8EnvironmentMapShader::configureScale(zuCapabilityManager* capabilities)
{
    zuEnvironmentMapSharedAttrs& s = zuEnvironmentMapAttrs();
    // The weighting needs two units. With one, the reflection is drawn unscaled.
    if (stagesOf(capabilities) < 2) return configureNoScale(capabilities);
    _useRenderPackage = true;
    const bool diffuse = _diffuseTextureBind.get() != nullptr;
    // Leaves the diffuse coordinate source on, so the scale texture on unit 0 is drawn with it in
    // the next pass.
    appendDiffusePass(true, false);
    _envMapTextureFunc->setFunction(1);
    // After a diffuse pass unit 0 is already on; without one, the empty first pass has enabled
    // nothing, so it is pushed here.
    zuAttr* te0 = diffuse ? nullptr : s._texEnableStage0;
    zuAttr* matrixEnable = cubeMatrixEnable(1);
    zuAttr* matrix = cubeMatrix(1);
    const std::vector<zuAttr*> push = {te0,
                                       _envMapBlendFunc,
                                       s._blendingEnable,
                                       s._lightingDisable,
                                       _scaleTextureBind,
                                       _scaleTextureFunc,
                                       matrixEnable,
                                       matrix,
                                       s._texEnableStage[1],
                                       onUnit(_envMapTextureBind.get(), 1),
                                       onUnit(_envMapTextureFunc.get(), 1),
                                       onUnit(_envMapCoordSource.get(), 1)};
    // Without a diffuse pass nothing was left over, so the same list serves for push and pop.
    if (!diffuse) return appendPass(push, push);
    // Also pops the two attributes the diffuse pass left on: the unit 0 enable state and the
    // diffuse coordinate source.
    appendPass(push, {s._texEnableStage0, _diffuseCoordSource, _envMapBlendFunc, s._blendingEnable,
                      s._lightingDisable, _scaleTextureBind, _scaleTextureFunc, matrixEnable, matrix,
                      s._texEnableStage[1], _envMapTextureBind, _envMapTextureFunc, _envMapCoordSource});
}

// Layout 5: diffuse, then the reflection weighted by the gloss map.
void zuDx8EnvironmentMapShader::configureGlossMap(zuCapabilityManager* capabilities)
{
    zuEnvironmentMapSharedAttrs& s = zuEnvironmentMapAttrs();
    // With a single stage the gloss map is left out and the reflection is drawn as in layout 3.
    if (stagesOf(capabilities) < 2) return configureNoScale(capabilities);
    if (pixelShadersOf(capabilities)) return configureGlossMapPixelShader(capabilities);
    _useRenderPackage = true;
    const bool diffuse = _diffuseTextureBind.get() != nullptr;
    // The diffuse coordinate source is popped here, unlike in configureScale, because the gloss
    // map brings its own.
    appendDiffusePass(true, true);
    _envMapTextureFunc->setFunction(1);
    zuAttr* te0 = diffuse ? nullptr : s._texEnableStage0;
    zuAttr* matrixEnable = cubeMatrixEnable(1);
    zuAttr* matrix = cubeMatrix(1);
    // The enable state of unit 0 is popped in either case: it was pushed by the diffuse pass or,
    // without one, by this pass through te0.
    appendPass({te0, _glossMapCoordSource, _envMapBlendFunc, s._blendingEnable, s._alphaTestDisable,
                s._lightingDisable, _glossMapTextureBind, _glossMapTextureFunc, matrixEnable, matrix,
                s._texEnableStage[1], onUnit(_envMapTextureBind.get(), 1),
                onUnit(_envMapTextureFunc.get(), 1), onUnit(_envMapCoordSource.get(), 1)},
               {s._texEnableStage0, _glossMapCoordSource, _envMapBlendFunc, s._blendingEnable,
                s._alphaTestDisable, s._lightingDisable, _glossMapTextureBind, _glossMapTextureFunc,
                matrixEnable, matrix, s._texEnableStage[1], _envMapTextureBind, _envMapTextureFunc,
                _envMapCoordSource});
}

// Layout 6: diffuse; the gloss map into the frame buffer's alpha; the
// reflection weighted by the stored alpha.
void zuDx8EnvironmentMapShader::configureGlossMap3Passes(zuCapabilityManager*)
{
    zuEnvironmentMapSharedAttrs& s = zuEnvironmentMapAttrs();
    _useRenderPackage = true;
    _envMapTextureFunc->setFunction(0);
    // Replaces the factor from initAttrs, so that the stored alpha weights the reflection instead
    // of it being added in full.
    _envMapBlendFunc->setSource(8);
    const bool diffuse = _diffuseTextureBind.get() != nullptr;
    appendDiffusePass(false, true);
    // The function attribute and the unit 0 enable state are left on for the third pass, which
    // pops them. The colour mask must come off here, or the reflection could not write colour.
    appendPass({diffuse ? nullptr : s._texEnableStage0, _envMapTextureFunc, s._blendingDisable,
                _glossMapCoordSource, _glossMapTextureBind, s._alphaColorMask, s._alphaTestDisable},
               {s._blendingDisable, _glossMapCoordSource, _glossMapTextureBind, s._alphaColorMask,
                s._alphaTestDisable});
    // Unit 0 again, as the passes take turns on one unit and need no second stage.
    zuAttr* matrixEnable = cubeMatrixEnable(0);
    zuAttr* matrix = cubeMatrix(0);
    appendPass(
        {matrixEnable, matrix, s._blendingEnable, _envMapBlendFunc, _envMapCoordSource, _envMapTextureBind},
        {s._texEnableStage0, _envMapTextureFunc, matrixEnable, matrix, s._blendingEnable, _envMapBlendFunc,
         _envMapCoordSource, _envMapTextureBind});
}

// Layout 7: one pass through a gloss pixel program.
void zuDx8EnvironmentMapShader::configureGlossMapPixelShader(zuCapabilityManager*)
{
    zuEnvironmentMapSharedAttrs& s = zuEnvironmentMapAttrs();
    _useRenderPackage = false;
    // When gloss map and diffuse texture share one coordinate source, moving it to unit 1 would
    // take it away from the diffuse texture, so the gloss map gets its own first.
    if (_glossMapCoordSource && _glossMapCoordSource == _diffuseCoordSource) {
        _glossMapCoordSource = zuAdopt(zuTextureCoordSourceAttr::_instantiateFromPool(getMemoryPool()));
        _glossMapCoordSource->setSource(0);
        _glossMapCoordSource->setCoordSet(_glossTextureCoordIndex);
    }
    if (_diffuseTextureBind) {
        // The diffuse texture keeps unit 0, the gloss map takes unit 1 and the reflection unit 2,
        // so three units are enabled below.
        onUnit(_glossMapTextureBind.get(), 1);
        onUnit(_glossMapCoordSource.get(), 1);
        onUnit(_envMapTextureBind.get(), 2);
        onUnit(_envMapCoordSource.get(), 2);
        appendPass({s._alphaTestDisable, s._pixelShaderEnable, s._texEnableStage0, s._texEnableStage[1],
                    _diffuseBlendState, _diffuseCoordSource, _diffuseTextureBind,
                    s._glossDiffusePixelShaderBind, s._texEnableStage[2], cubeMatrixEnable(2),
                    _glossMapCoordSource, _glossMapTextureBind, _envMapTextureBind, _envMapCoordSource,
                    cubeMatrix(2)});
    } else {
        // Without a diffuse texture the others move down one unit. Unit 0 is set explicitly, so
        // the result does not depend on where the attributes were before.
        onUnit(_glossMapTextureBind.get(), 0);
        onUnit(_glossMapCoordSource.get(), 0);
        onUnit(_envMapTextureBind.get(), 1);
        onUnit(_envMapCoordSource.get(), 1);
        appendPass({s._alphaTestDisable, s._pixelShaderEnable, s._texEnableStage0, s._texEnableStage[1],
                    s._glossPixelShaderBind, cubeMatrixEnable(1), _glossMapCoordSource, _glossMapTextureBind,
                    _envMapTextureBind, _envMapCoordSource, cubeMatrix(1)});
    }
}

void zuDx8EnvironmentMapShader::userRelease() { zuEnvironmentMapShader2::userRelease(); }

// The reflection scale defaults to 255, full reflection, which is also the value destroyAttrs
// restores.
ZU_CLASS(zuDx8EnvironmentMapShader, zuEnvironmentMapShader2, ZU_CONCRETE, ZU_FIELD(useCubeMap).runTime(),
         ZU_FIELD(envMapBlendFunc).runTime(), ZU_FIELD(envMapTextureMatrix).runTime(),
         ZU_FIELD(reflectionScale).setDefault(255).runTime(), ZU_FIELD(scaleTexture).runTime(),
         ZU_FIELD(scaleTextureBind).runTime(), ZU_FIELD(scaleTextureFunc).runTime(),
         ZU_FIELD(selfShadowEnabled).runTime())

} // namespace Qel::Sg
