#pragma once
// The host's texture resources: what a texture attribute of a model is bound
// to, and the factory that makes them (handed to the model loader).
#include <QString>

namespace nuvra::morvaneext {

class TNTextureAttr;

class ITextureResource {
public:
    // Gives the resource back to the host; the object is gone afterwards.
    virtual void release() = 0;
    // What the resource shows; empty when it is of no use.
    virtual QString text() const = 0;

protected:
    virtual ~ITextureResource() = default;
};

class TextureResourceFactory {
public:
    virtual ~TextureResourceFactory() = default;
    // A new resource for the attribute (null when there is none).
    virtual ITextureResource* create(TNTextureAttr* attribute) = 0;
};

} // namespace nuvra::morvaneext
