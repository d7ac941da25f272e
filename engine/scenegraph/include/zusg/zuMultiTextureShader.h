// The multi-texture shader: a stack of single-texture passes, one texture
// per pass, each combined with what is below it by its texture function.
// Before the first drawing the render traversal asks the device for its
// texture units and folds the passes into as few device passes as they
// allow (optimizePasses): the first passes go into device pass 0 as
// multi-texturing, the rest become blended device passes.
//
// A texture pass holds a texture function, a coordinate source, a bind
// and a texture state (and optionally a mip-map attribute); the optimizer
// finds them by class, so the optional attribute shifts nothing.
#pragma once

#include <zusg/zuShader.h>

namespace Qel::Sg {

using Qel::Attrs::zuBlendFunctionAttr;
using Qel::Attrs::zuMipMapAttr;
using Qel::Attrs::zuTextureAttr;
using Qel::Attrs::zuTextureFunctionAttr;

class zuMultiTextureShader : public zuShader {
    ZU_DECLARE_CLASS(zuMultiTextureShader)
public:
    // Blend class of a pass that cannot share a device pass with the next.
    static constexpr int kSeparatePass = 9;
    // Capability query of the device's texture units.
    static constexpr int kTextureStagesQuery = 8;

    int getNumTextureStages() const { return _numTextureStages; }
    void setNumTextureStages(uint16_t n) { _numTextureStages = n; }
    int getNumTotalPasses() const { return _numTotalPasses; }
    void setNumTotalPasses(uint16_t n) { _numTotalPasses = n; }
    bool getOptimizationState() const { return _isOptimized; }
    int getPlatformPassCount() const { return _platformAttrLists->getCount(); }
    zuAttrList* getPlatformPassAttrs(int i) const { return _platformAttrLists->get(i); }
    int appendPlatformAttr(int i, zuAttr* attr);

    // Pass i's texture: replaced in an existing pass; a new pass when i is
    // the pass count (function, coordinate set i, bind, enabled state and a
    // copy of the mip-map settings, all on unit 0). An index beyond the
    // pass count is refused with a report.
    void setTexture(int i, zuTextureAttr* texture, zuMipMapAttr* mipMap = nullptr);
    void setTextureState(int i, bool on);
    // Coordinate set `set` read from the vertices (source 0).
    void setTextureCoordSource(int i, int set);
    // Only the source.
    void setTextureCoordSource(int i, Qel::Gfx::ZU_GFX_TEXTURE_COORD_SOURCE source);
    void setTextureFunction(int i, int function);
    void setTextureArgument(int i, int argument, int value);

    // The blend class of a pass's function (probe: the class alone);
    // otherwise the function is copied into outFunction and, for the
    // functions that blend, set to replace with the frame-buffer blend put
    // into outBlend.
    int processFunction(const zuTextureFunctionAttr* function, zuTextureFunctionAttr* outFunction,
                        zuBlendFunctionAttr* outBlend, bool probe);
    // Builds the device passes for getNumTextureStages() units.
    void optimizePasses();

    // The attribute of class T in pass i (null when none).
    template <class T> T* findPassAttr(int i) const
    {
        zuAttrList* list = getPassAttrs(i);
        for (int j = 0, n = list ? list->getCount() : 0; j < n; ++j)
            if (T* a = T::dynamicCast(list->get(j))) return a;
        return nullptr;
    }

    void reset() override;
    void postRead() override;

    ZU_FIELD_HANDLE(UnsignedShort, numTextureStages);
    ZU_FIELD_HANDLE(UnsignedShort, numTotalPasses);
    ZU_FIELD_HANDLE(Bool, isOptimized);
    ZU_FIELD_HANDLE(ObjectRef, platformAttrLists);

protected:
    uint16_t _numTextureStages;
    uint16_t _numTotalPasses;
    bool _isOptimized;
    zuSmartPointer<zuAttrListList> _platformAttrLists;
};

// The render traversal's function of multi-texture shaders.
ZU_TRAVERSAL_RETURN zuCommonTraverseMultiTextureShader(zuTraversal* traversal, zuObject* node);

} // namespace Qel::Sg
