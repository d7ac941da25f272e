// The programmable pipeline: pipeline modes, vertex and pixel programs and
// their constants.
#pragma once

#include <zucore/zuAttrBase.h>

namespace Qel::Attrs {

class zuVertexPipelineModeAttr : public zuAttr {
    ZU_DECLARE_CLASS(zuVertexPipelineModeAttr)
    ZU_ATTR_VALUE(Int, int32_t, mode, Mode) // 0 fixed function, 1 vertex programs
};

class zuPixelPipelineModeAttr : public zuAttr {
    ZU_DECLARE_CLASS(zuPixelPipelineModeAttr)
    ZU_ATTR_VALUE(Int, int32_t, mode, Mode) // 0 fixed function, 2 pixel programs
};

// A vertex program as a token stream, with the tracked-element records
// that say which matrices and values the device keeps in its constants.
class zuVertexShaderBindAttr : public zuAttr {
    ZU_DECLARE_CLASS(zuVertexShaderBindAttr)
public:
    void setProgram(const uint32_t* tokens, int count);
    Qel::Core::zuUnsignedIntList* getProgram() const { return _program; }
    Qel::Core::zuIntList* getTrackedElements() const { return _trackedElements; }
    ZU_FIELD_HANDLE(ObjectRef, program);
    ZU_FIELD_HANDLE(ObjectRef, trackedElements);

protected:
    Qel::Core::zuSmartPointer<Qel::Core::zuUnsignedIntList> _program; // created
    Qel::Core::zuSmartPointer<Qel::Core::zuIntList> _trackedElements; // created
};

class zuPixelShaderAttr : public zuAttr {
    ZU_DECLARE_CLASS(zuPixelShaderAttr)
public:
    void setProgram(const void* bytes, int size);
    Qel::Core::zuUnsignedCharList* getProgram() const { return _program; }
    ZU_FIELD_HANDLE(ObjectRef, program);

protected:
    Qel::Core::zuSmartPointer<Qel::Core::zuUnsignedCharList> _program; // created
};

class zuPixelShaderBindAttr : public zuAttr {
    ZU_DECLARE_CLASS(zuPixelShaderBindAttr)
public:
    zuPixelShaderAttr* getShader() const { return _shader; }
    void setShader(zuPixelShaderAttr* s) { _shader = s; }
    ZU_FIELD_HANDLE(ObjectRef, shader);

protected:
    Qel::Core::zuSmartPointer<zuPixelShaderAttr> _shader;
};

class zuPixelShaderConstantAttr : public zuAttr {
    ZU_DECLARE_CLASS(zuPixelShaderConstantAttr)
    ZU_ATTR_VALUE(Int, int32_t, register, Register)
    ZU_ATTR_VALUE(Vec4f, zuVec4f, value, Value)
};

class zuVectorConstantAttr : public zuAttr {
    ZU_DECLARE_CLASS(zuVectorConstantAttr)
    ZU_ATTR_VALUE(Int, int32_t, register, Register)
    ZU_ATTR_VALUE(Vec4f, zuVec4f, value, Value)
};

} // namespace Qel::Attrs
