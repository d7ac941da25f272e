// Raster state: blend, alpha and stencil functions, face culling, colour and
// colour mask, material, polygon and shade modes, clearing and the viewport.
#pragma once

#include <zucore/zuStateAttrs.h>

namespace Qel::Attrs {

class zuBlendFunctionAttr : public zuAttr {
    ZU_DECLARE_CLASS(zuBlendFunctionAttr)
    ZU_ATTR_VALUE(Enum, int32_t, source, Source)           // ZU_GFX_BLENDING_FUNCTION, one
    ZU_ATTR_VALUE(Enum, int32_t, destination, Destination) // zero
    ZU_ATTR_VALUE(Int, int32_t, equation, Equation) // 0 add, 1 subtract, 2 reverse subtract, 3 min, 4 max
};

class zuAlphaFunctionAttr : public zuAttr {
    ZU_DECLARE_CLASS(zuAlphaFunctionAttr)
    ZU_ATTR_VALUE(
        Int, int32_t, function,
        Function) // 0 never, 1 less, 2 equal, 3 less-equal, 4 greater, 5 not-equal, 6 greater-equal, 7 always
    ZU_ATTR_VALUE(Float, float, reference, Reference)
};

class zuCullFaceAttr : public zuStateAttr {
    ZU_DECLARE_CLASS(zuCullFaceAttr)
    ZU_ATTR_VALUE(Int, int32_t, face, Face) // 0 front, 1 back
public:
    enum { kFront = 0, kBack = 1 };
};

class zuColorAttr : public zuAttr {
    ZU_DECLARE_CLASS(zuColorAttr)
    ZU_ATTR_VALUE(Vec4f, zuVec4f, color, Color) // (1, 1, 1, 1)
};

class zuColorMaskAttr : public zuAttr {
    ZU_DECLARE_CLASS(zuColorMaskAttr)
    ZU_ATTR_VALUE(UnsignedChar, uint8_t, mask, Mask) // bits 1 r, 2 g, 4 b, 8 a; 15
};

class zuMaterialAttr : public zuAttr {
    ZU_DECLARE_CLASS(zuMaterialAttr)
    ZU_ATTR_VALUE(Vec4f, zuVec4f, diffuse, Diffuse)   // (0.8, 0.8, 0.8, 1)
    ZU_ATTR_VALUE(Vec4f, zuVec4f, ambient, Ambient)   // (0.2, 0.2, 0.2, 1)
    ZU_ATTR_VALUE(Vec4f, zuVec4f, specular, Specular) // (0, 0, 0, 1)
    ZU_ATTR_VALUE(Vec4f, zuVec4f, emission, Emission) // (0, 0, 0, 1)
    ZU_ATTR_VALUE(Float, float, shininess, Shininess)
};

class zuPolygonModeAttr : public zuAttr {
    ZU_DECLARE_CLASS(zuPolygonModeAttr)
    ZU_ATTR_VALUE(Int, int32_t, mode, Mode) // 0 fill, 1 line, 2 point
};

class zuShadeModelAttr : public zuAttr {
    ZU_DECLARE_CLASS(zuShadeModelAttr)
    ZU_ATTR_VALUE(Int, int32_t, model, Model) // 1 smooth, 0 faceted
};

class zuMaterialModeAttr : public zuAttr {
    ZU_DECLARE_CLASS(zuMaterialModeAttr)
    ZU_ATTR_VALUE(Int, int32_t, mode, Mode) // 0 none, 3 ambient and diffuse, 5 emission
};

class zuStencilFunctionAttr : public zuAttr {
    ZU_DECLARE_CLASS(zuStencilFunctionAttr)
    ZU_ATTR_VALUE(Int, int32_t, function, Function) // as the alpha functions; 7 always
    ZU_ATTR_VALUE(Int, int32_t, reference, Reference)
    ZU_ATTR_VALUE(UnsignedInt, uint32_t, mask, Mask) // 0xFFFFFFFF
    ZU_ATTR_VALUE(Int, int32_t, failOperation,
                  FailOperation) // 0 keep, 1 zero, 2 replace, 3 increment, 4 decrement, 5 invert
    ZU_ATTR_VALUE(Int, int32_t, depthFailOperation, DepthFailOperation)
    ZU_ATTR_VALUE(Int, int32_t, passOperation, PassOperation)
};

// Clears the frame: sets the context's clear colour and depth and clears.
class zuClearAttr : public zuAttr {
    ZU_DECLARE_CLASS(zuClearAttr)
    ZU_ATTR_VALUE(Int, int32_t, flags, Flags)   // zuVisualContext::ClearFlags, colour and depth
    ZU_ATTR_VALUE(Vec4f, zuVec4f, color, Color) // (0, 0, 0, 1)
    ZU_ATTR_VALUE(Float, float, depth, Depth)   // 1
public:
    void draw(zuVisualContext* vc) const override;
};

class zuViewportAttr : public zuAttr {
    ZU_DECLARE_CLASS(zuViewportAttr)
    ZU_ATTR_VALUE(Int, int32_t, x, X)
    ZU_ATTR_VALUE(Int, int32_t, y, Y)
    ZU_ATTR_VALUE(Int, int32_t, width, Width) // 0: the window's
    ZU_ATTR_VALUE(Int, int32_t, height, Height)
};

} // namespace Qel::Attrs
