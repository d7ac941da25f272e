// The alpha transform pass: every 32-bit image's alpha becomes
// alpha / scale + offset, clamped to 0..255.
#pragma once

#include <zuopt/zuOptPassBases.h>

#include <zucore/zuImage.h>

namespace Qel::Opt {

class zuTransformAlpha : public zuOptVisitObject {
    ZU_DECLARE_CLASS(zuTransformAlpha)
public:
    using zuOptVisitObject::canOptimize;
    bool canOptimize(zuNode*) override { return true; }
    // False (with a message) for scale 0, which has no inverse.
    bool configure(int section) override;
    void visitor(zuObject* object) override;
    zuMetaObject* getVisitedObjectMeta() override;

    // The alpha a of one pixel: trunc(a / scale) + offset, clamped to 0..255.
    static uint8_t transform(uint8_t alpha, float scale, int offset);
    // Transforms the alpha of every pixel of a 32-bit image; nothing for a
    // null image, other pixel sizes, an empty image or scale 0.
    static void scale(Qel::Gfx::zuImage* image, float scale, int offset);

    float getScale() const { return _scale; }
    void setScale(float s) { _scale = s; }
    int getOffset() const { return _offset; }
    void setOffset(int o) { _offset = o; }

    ZU_FIELD_HANDLE(Float, scale);
    ZU_FIELD_HANDLE(Int, offset);

protected:
    float _scale;
    int32_t _offset;
};

} // namespace Qel::Opt
