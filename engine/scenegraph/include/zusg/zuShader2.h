// The newer shader nodes: configured once against the device's
// capabilities, then updated and shaded by the render traversal (optionally
// inside a compound render package). A simple shader keeps its passes in a
// shader-data object and delegates configure, update and shade to an
// exchangeable processor; an interpreted shader gets passes and processor
// from a shader factory.
#pragma once

#include <zusg/zuCommonTraversal.h>
#include <zusg/zuShaderData.h>

namespace Qel::Sg {

class zuShaderProcessor;

class zuShader2 : public zuGroup {
    ZU_DECLARE_CLASS(zuShader2)
public:
    // ---- virtual operations added after zuGroup's, in slot order ----
    virtual bool configureRequired() { return !_configured; }
    virtual bool configure(zuCapabilityManager* capabilities) = 0;
    virtual void update(zuCommonTraversal*) {}
    virtual ZU_TRAVERSAL_RETURN shade(zuCommonTraversal* traversal) = 0;
    virtual bool isTransparent() { return _isTransparent; }
    virtual void setRenderPackageState(bool on) { _useRenderPackage = on; }
    virtual bool getRenderPackageState() { return _useRenderPackage; }

    bool isConfigured() const { return _configured; }
    void setTransparent(bool on) { _isTransparent = on; }

    // Forces a new configuration on the next traversal.
    void reset() override { _configured = false; }
    void userInstantiate(bool fromFile) override;

    ZU_FIELD_HANDLE(Bool, isTransparent);
    ZU_FIELD_HANDLE(Bool, configured);
    ZU_FIELD_HANDLE(Bool, useRenderPackage);

protected:
    bool _isTransparent;
    bool _configured;
    bool _useRenderPackage;
};

class zuSimpleShader : public zuShader2 {
    ZU_DECLARE_CLASS(zuSimpleShader)
public:
    bool configureRequired() override;
    // Drops the pump manager, asks the processor; on success grows the pass
    // mask to the pass count (new passes on) and makes a pump manager over
    // the data's pumps.
    bool configure(zuCapabilityManager* capabilities) override;
    // Pumps at the traversal's time, then the processor's update.
    void update(zuCommonTraversal* traversal) override;
    ZU_TRAVERSAL_RETURN shade(zuCommonTraversal* traversal) override;
    // ---- virtual operations added after getRenderPackageState ----
    virtual void setShaderData(zuShaderData* data) { _shaderData = data; }
    virtual void setShaderProcessor(zuShaderProcessor* processor);

    zuShaderData* getShaderData() const { return _shaderData; }
    zuShaderProcessor* getShaderProcessor() const { return _processor; }
    zuBitMask* getPassMask() const { return _passMask; }
    Qel::Utils::zuDataPumpManager* getDataPumpManager() const { return _dataPumpManager; }
    // A pass at or beyond the mask grows it (bits in between set) first.
    void setPassState(int pass, bool on);
    // True for a pass at or beyond the mask.
    bool getPassState(int pass) const;

    ZU_FIELD_HANDLE(ObjectRef, shaderData);
    ZU_FIELD_HANDLE(ObjectRef, processor);
    ZU_FIELD_HANDLE(ObjectRef, passMask);
    ZU_FIELD_HANDLE(ObjectRef, dataPumpManager);

protected:
    zuSmartPointer<zuShaderData> _shaderData;
    zuSmartPointer<zuShaderProcessor> _processor;
    zuSmartPointer<zuBitMask> _passMask;
    zuSmartPointer<Qel::Utils::zuDataPumpManager> _dataPumpManager;
};

// A simple shader whose passes and processor come from its data's factory.
// Its processor is never written to files: every reset installs a fresh
// interpreted processor, so the next traversal configures it again.
class zuInterpretedShader : public zuSimpleShader {
    ZU_DECLARE_CLASS(zuInterpretedShader)
public:
    zuInterpretedShaderData* getInterpretedData() const
    {
        return zuInterpretedShaderData::dynamicCast(_shaderData.get());
    }
    void reset() override;
    static void zezRegisterUser();

    // The shader data is made as a zuInterpretedShaderData.
    ZU_FIELD_HANDLE(ObjectRef, shaderData);
};

// The render traversal's function of every zuShader2.
ZU_TRAVERSAL_RETURN zuCommonTraverseShader2(zuTraversal* traversal, zuObject* node);

} // namespace Qel::Sg
