// The render attributes every bump-map shader shares (made for the first
// instance, dropped with the last), by the names the shader's passes use.
#pragma once

#include <zucore/zuAttr.h>

#include "effectshaders.h"

namespace Qel::Sg {

// Builds the attribute objects that the bump-map passes pick from: blend functions, texture states
// and functions, coordinate sources and render states. The private helpers make and fill each
// object and the member initializers call them, so the set is complete once the constructor has
// run. The objects are shared, so changing one at run time changes it for every shader that uses
// it. In the texture members the closing digit is the unit passed to the helper.
struct zuBumpMapStaticAttrs {
    // Codes of the attribute library.
    static constexpr int kReverseSubtract = 2;
    // The function codes go to setFunction and kReverseSubtract goes to setEquation, so it does no
    // harm that kAdd and kReverseSubtract are both 2.
    static constexpr int kReplace = 0;
    static constexpr int kModulate = 1;
    static constexpr int kAdd = 2;
    static constexpr int kSubtract = 3;
    static constexpr int kDotProduct = 22;
    static constexpr int kArgumentTexture = 0;
    static constexpr int kArgumentPrevious = 3;

    using Blend = Qel::Attrs::zuBlendFunctionAttr;
    using TextureState = Qel::Attrs::zuTextureStateAttr;
    using TextureFunction = Qel::Attrs::zuTextureFunctionAttr;
    // Reverse subtraction takes the source away from the destination: 0.7 in the target and 0.2
    // drawn leave 0.5.
    zuSmartPointer<Blend> _blendOneOneSubtract0 =
        blend(Qel::Attrs::ZU_GFX_BLEND_ONE, Qel::Attrs::ZU_GFX_BLEND_ONE, kReverseSubtract);
    // Each side is weighted by the other's colour, so their sum is twice the product: drawing 0.5
    // leaves the target unchanged and drawing 0.25 halves it.
    zuSmartPointer<Blend> _blendColorColor0 =
        blend(Qel::Attrs::ZU_GFX_BLEND_DST_COLOR, Qel::Attrs::ZU_GFX_BLEND_SRC_COLOR);
    // The source has no weight of its own and only scales the target: 0.8 in the target and 0.5
    // drawn give 0.4.
    zuSmartPointer<Blend> _blendZeroColor0 =
        blend(Qel::Attrs::ZU_GFX_BLEND_ZERO, Qel::Attrs::ZU_GFX_BLEND_SRC_COLOR);
    zuSmartPointer<Blend> _blendOneOne0 = blend(Qel::Attrs::ZU_GFX_BLEND_ONE, Qel::Attrs::ZU_GFX_BLEND_ONE);
    zuSmartPointer<Blend> _blendDestinationAlphaOne0 =
        blend(Qel::Attrs::ZU_GFX_BLEND_DST_ALPHA, Qel::Attrs::ZU_GFX_BLEND_ONE);
    zuSmartPointer<Blend> _blendSourceAlphaOne0 =
        blend(Qel::Attrs::ZU_GFX_BLEND_SRC_ALPHA, Qel::Attrs::ZU_GFX_BLEND_ONE);
    zuSmartPointer<Blend> _blendDestinationAlphaOneSubtract0 =
        blend(Qel::Attrs::ZU_GFX_BLEND_DST_ALPHA, Qel::Attrs::ZU_GFX_BLEND_ONE, kReverseSubtract);
    // The drawn colour has no weight, so the target keeps the colour it had.
    zuSmartPointer<Blend> _blendZeroOne0 = blend(Qel::Attrs::ZU_GFX_BLEND_ZERO, Qel::Attrs::ZU_GFX_BLEND_ONE);
    // Neither side has any weight, so the result is zero whatever is drawn.
    zuSmartPointer<Blend> _blendZeroZero0 =
        blend(Qel::Attrs::ZU_GFX_BLEND_ZERO, Qel::Attrs::ZU_GFX_BLEND_ZERO);
    zuSmartPointer<TextureState> _textureEnable0 = textureState(0, true);
    zuSmartPointer<TextureState> _textureEnable1 = textureState(1, true);
    zuSmartPointer<TextureState> _textureEnable2 = textureState(2, true);
    zuSmartPointer<TextureState> _textureEnable3 = textureState(3, true);
    zuSmartPointer<TextureState> _textureDisable0 = textureState(0, false);
    zuSmartPointer<Qel::Attrs::zuBlendStateAttr> _blendEnable0 = state<Qel::Attrs::zuBlendStateAttr>(true);
    zuSmartPointer<Qel::Attrs::zuBlendStateAttr> _blendDisable0 = state<Qel::Attrs::zuBlendStateAttr>(false);
    zuSmartPointer<TextureFunction> _textureFunctionAdd0 = textureFunction(0, kAdd);
    zuSmartPointer<TextureFunction> _textureFunctionReplace0 = textureFunction(0, kReplace);
    zuSmartPointer<TextureFunction> _textureFunctionModulate0 = textureFunction(0, kModulate);
    zuSmartPointer<TextureFunction> _textureFunctionModulate2 = textureFunction(2, kModulate);
    zuSmartPointer<TextureFunction> _textureFunctionSubtract1 = textureFunction(1, kSubtract);
    zuSmartPointer<TextureFunction> _textureFunctionDotProduct0 = textureFunction(0, kDotProduct);
    zuSmartPointer<Qel::Attrs::zuTextureCoordSourceAttr> _shiftedTextureCoordSource1 = coordSource(1);
    zuSmartPointer<Qel::Attrs::zuTextureCoordSourceAttr> _shiftedTextureCoordSource2 = coordSource(2);
    zuSmartPointer<Qel::Attrs::zuLightingStateAttr> _lightingOff =
        state<Qel::Attrs::zuLightingStateAttr>(false);
    zuSmartPointer<Qel::Attrs::zuAlphaStateAttr> _alphaOff = state<Qel::Attrs::zuAlphaStateAttr>(false);

    zuBumpMapStaticAttrs()
    {
        // Subtraction depends on the order of its arguments: the unit's own texture comes first
        // and the previous stage's result is taken from it. The member initializers have already
        // run here, so the pointer is set.
        _textureFunctionSubtract1->setArgument(0, kArgumentTexture);
        _textureFunctionSubtract1->setArgument(1, kArgumentPrevious);
    }
    // The attribute of a name above (null for another name).
    zuAttr* find(const char* name) const;

private:
    // Callers that leave out the equation get 0; the two subtracting blends pass kReverseSubtract.
    static zuSmartPointer<Blend> blend(int source, int destination, int equation = 0)
    {
        zuSmartPointer<Blend> a = zuNewAttr<Blend>();
        a->setSource(source);
        a->setDestination(destination);
        a->setEquation(equation);
        return a;
    }
    static zuSmartPointer<TextureState> textureState(int unit, bool on)
    {
        zuSmartPointer<TextureState> a = zuNewAttr<TextureState>();
        a->setUnit(uint16_t(unit));
        a->setState(on);
        return a;
    }
    // Serves any attribute class whose setState takes a bool. T appears only in the return type,
    // so callers have to name it.
    template <class T> static zuSmartPointer<T> state(bool on)
    {
        zuSmartPointer<T> a = zuNewAttr<T>();
        a->setState(on);
        return a;
    }
    static zuSmartPointer<TextureFunction> textureFunction(int unit, int function)
    {
        zuSmartPointer<TextureFunction> a = zuNewAttr<TextureFunction>();
        a->setUnit(uint16_t(unit));
        a->setFunction(function);
        return a;
    }
    // Only the unit is set; everything else stays as zuNewAttr leaves it.
    static zuSmartPointer<Qel::Attrs::zuTextureCoordSourceAttr> coordSource(int unit)
    {
        zuSmartPointer<Qel::Attrs::zuTextureCoordSourceAttr> a =
            zuNewAttr<Qel::Attrs::zuTextureCoordSourceAttr>();
        a->setUnit(uint16_t(unit));
        return a;
    }
};
using zuBumpMapStatics = zuSharedStatics<zuBumpMapStaticAttrs>;

} // namespace Qel::Sg
