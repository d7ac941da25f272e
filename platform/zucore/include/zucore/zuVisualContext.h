// The device side: capability managers and the visual context.
//
// zuVisualContext is a recording context: it draws nothing, it writes one
// line of text per operation (applied attributes with their field values,
// draws, clears, render-list calls), keeps the attributes last applied per
// (class, unit), the clear colour and depth and the window size, so that
// tests read back what a traversal did. Render lists record the lines
// applied between beginRenderList and endRenderList; calling a list
// replays them into the log.
//
// zuCapabilityManager answers capability queries from a table that tests
// can set; the numbers of the queries are the engine's (8 texture stages,
// 15 vertex shaders, 16 pixel shaders, 17 dot-product combining, 21 cube
// textures; the others are listed below).
#pragma once

#include <zucore/zuMath.h>

#include <string>

namespace Qel::Attrs {
class zuAttr;
class zuGeometryAttr;
} // namespace Qel::Attrs

namespace Qel::Gfx {

class zuDriverDatabase;

class zuCapabilityManager : public Qel::Core::zuObject {
    ZU_DECLARE_CLASS(zuCapabilityManager)
public:
    enum Capability {
        kMaxTextureSize = 1, // texels on a side
        kMaxLights = 2,
        kMaxClipPlanes = 3,
        kVertexBlending = 4, // blend matrices per vertex
        kMaxVertexBlendMatrices = 5,
        kRenderToTexture = 6,
        kStencilBits = 7,
        kTextureStages = 8,
        kAnisotropicFiltering = 9,
        kTextureCompression = 10, // DXT formats in hardware
        kPointSprites = 11,
        kMaxVertexShaderConstants = 12,
        kMaxPrimitiveCount = 13,
        kMaxIndex = 14,
        kVertexShaders = 15, // vertex program version x 100 (0: none)
        kPixelShaders = 16,  // pixel program version x 100 (0: none)
        kDot3 = 17,
        kNonPowerOfTwoTextures = 18,
        kMipMapGeneration = 19,
        kDepthTextures = 20,
        kCubeTextures = 21,
        kCapabilityCount = 32,
    };
    // The value of capability q (the first query of the manager); `fallback`
    // for an unknown query.
    virtual int query(int capability, int fallback = 0) const;
    bool isSupported(int capability) const { return query(capability) != 0; }
    void setCapability(int capability, int value);
    // Back to the default table (a plain fixed-function device with 4
    // texture stages, programs 1.1, dot3 and cube textures).
    void setDefaults();
    // Hands a driver database over: its capability conditions then read
    // this manager's table.
    virtual void setDriverDatabase(zuDriverDatabase* database);

    void userConstruct() override { setDefaults(); }
    ZU_FIELD_HANDLE(IntArray, values);

protected:
    int32_t _values[kCapabilityCount];
};

class zuGenericCapabilityManager : public zuCapabilityManager {
    ZU_DECLARE_CLASS(zuGenericCapabilityManager)
};

class zuVisualContext : public Qel::Core::zuObject {
    ZU_DECLARE_CLASS(zuVisualContext)
public:
    enum ClearFlags { kClearColor = 1, kClearDepth = 2, kClearStencil = 4 };

    zuCapabilityManager* getCapabilityManager() const { return _capabilities; }
    int queryCapability(int capability, int fallback = 0) const
    {
        return _capabilities ? _capabilities->query(capability, fallback) : fallback;
    }

    void setWindowSize(int width, int height)
    {
        _width = width;
        _height = height;
    }
    void getCurrentWindowSize(int& width, int& height) const
    {
        width = _width;
        height = _height;
    }
    int getWindowWidth() const { return _width; }
    int getWindowHeight() const { return _height; }

    void setClearColor(const Qel::Math::zuVec4f& c) { _clearColor = c; }
    const Qel::Math::zuVec4f& getClearColor() const { return _clearColor; }
    void setClearDepth(float d) { _clearDepth = d; }
    float getClearDepth() const { return _clearDepth; }
    void clear(int flags);

    // Render lists: handles from 1 up; 0 is never a list.
    int newRenderList();
    bool beginRenderList(int handle);
    bool endRenderList();
    bool deleteRenderList(int handle);
    bool callRenderList(int handle);
    bool isRenderList(int handle) const;
    int getRecordingRenderList() const;

    // What attributes and geometry do to the device.
    void applyAttr(const Qel::Attrs::zuAttr* attr);
    void drawGeometry(const Qel::Attrs::zuGeometryAttr* geometry);
    // The attribute last applied for this class and unit (null if none).
    const Qel::Attrs::zuAttr* getAppliedAttr(const Qel::Core::zuMetaObject* type, int unit = 0) const;
    int getDrawCount() const;

    // The recorded lines, each ending in '\n'.
    std::string getLog() const;
    void clearLog();
    // Appends a line of the caller's own (markers in tests).
    void record(const std::string& line);
    // One line describing an attribute: class name, unit, then each
    // persistent field as name=value (references by class and name).
    static std::string describe(const Qel::Core::zuObject* attr);

    void userDeallocateFields() override;
    ~zuVisualContext() override;

    ZU_FIELD_HANDLE(ObjectRef, capabilities);
    ZU_FIELD_HANDLE(Int, width);
    ZU_FIELD_HANDLE(Int, height);
    ZU_FIELD_HANDLE(Vec4f, clearColor);
    ZU_FIELD_HANDLE(Float, clearDepth);

protected:
    struct Impl;
    Impl* impl() const;
    Qel::Core::zuSmartPointer<zuCapabilityManager> _capabilities; // created
    int _width;
    int _height;
    Qel::Math::zuVec4f _clearColor;
    float _clearDepth;
    mutable Impl* _impl;
};

// The capabilities of one visual context: queries go to the context's own
// manager while one is set.
class zuVisualContextCapabilityManager : public zuCapabilityManager {
    ZU_DECLARE_CLASS(zuVisualContextCapabilityManager)
public:
    int query(int capability, int fallback = 0) const override;
    zuVisualContext* getVisualContext() const { return _visualContext; }
    void setVisualContext(zuVisualContext* vc) { _visualContext = vc; }
    ZU_FIELD_HANDLE(ObjectRef, visualContext);

protected:
    Qel::Core::zuSmartPointer<zuVisualContext> _visualContext; // run-time
};

} // namespace Qel::Gfx
