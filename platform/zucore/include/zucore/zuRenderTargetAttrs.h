// Render destinations: the frame buffer or a texture, set and copied.
#pragma once

#include <zucore/zuTextureAttrs.h>

namespace Qel::Attrs {

// Describes where rendering goes and hands that description on by pointer: the set and copy
// attributes below refer to one of these objects instead of holding their own size or target, so a
// change to it shows through each attribute that points at it.
class zuRenderDestinationAttr : public zuAttr {
    ZU_DECLARE_CLASS(zuRenderDestinationAttr)
    ZU_ATTR_VALUE(Int, int32_t, destination, Destination) // 0 frame buffer, 1 texture
    ZU_ATTR_VALUE(Int, int32_t, width, Width)
    ZU_ATTR_VALUE(Int, int32_t, height, Height)
public:
    enum { kFrameBuffer = 0, kTexture = 1 };
    // Releases the target: its texture is loaded again.
    void reset() override
    {
        // The texture stays attached; only its change count goes up, say from 4 to 5. Without a
        // texture there is nothing to mark.
        if (_texture) _texture->touch();
    }
    zuTextureAttr* getTexture() const { return _texture; }
    // Leaves destination, width and height as they were; the caller sets those separately.
    void setTexture(zuTextureAttr* t) { _texture = t; }
    ZU_FIELD_HANDLE(ObjectRef, texture);

protected:
    Qel::Core::zuSmartPointer<zuTextureAttr> _texture;
};

class zuSetRenderDestinationAttr : public zuAttr {
    ZU_DECLARE_CLASS(zuSetRenderDestinationAttr)
public:
    zuRenderDestinationAttr* getDestination() const { return _destination; }
    void setDestination(zuRenderDestinationAttr* d) { _destination = d; }
    ZU_FIELD_HANDLE(ObjectRef, destination);

protected:
    Qel::Core::zuSmartPointer<zuRenderDestinationAttr> _destination;
};

// Inherits the destination pointer, so a cast or type test for the set attribute matches this one
// too.
class zuCopyRenderDestinationAttr : public zuSetRenderDestinationAttr {
    ZU_DECLARE_CLASS(zuCopyRenderDestinationAttr)
public:
    zuImage* getImage() const { return _image; }
    void setImage(zuImage* i) { _image = i; }
    ZU_FIELD_HANDLE(ObjectRef, image);

protected:
    Qel::Core::zuSmartPointer<zuImage> _image;
};

} // namespace Qel::Attrs
