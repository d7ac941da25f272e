// Shader processors: the exchangeable strategy of a simple shader. The base
// draws the passes of the shader's data; the interpreted processor asks
// the shader data's factory for the passes and the real processor. Shader
// functions compute values for descriptions (".function" keys).
#pragma once

#include <zusg/zuShader2.h>

namespace Qel::Sg {

class zuShaderProcessor : public zuObject {
    ZU_DECLARE_CLASS(zuShaderProcessor)
public:
    // ---- virtual operations added after zuObject's, in slot order ----
    virtual bool configureRequired(zuSimpleShader*) { return false; }
    // True when the shader's data has a pass.
    virtual bool configure(zuSimpleShader* shader, zuCapabilityManager* capabilities);
    virtual void update(zuSimpleShader*, zuCommonTraversal*) {}
    // The pass loop: per pass, push list i as overrides; when the pass bit
    // is on, draw child list i (or the shader's children); pop list i in
    // reverse. The loop ends after a pass whose drawing answered STOP.
    virtual ZU_TRAVERSAL_RETURN shade(zuSimpleShader* shader, zuCommonTraversal* traversal);
};

class zuInterpretedShaderProcessor : public zuShaderProcessor {
    ZU_DECLARE_CLASS(zuInterpretedShaderProcessor)
public:
    // The factory configures the shader (installing the real processor),
    // whose own configure then answers.
    bool configure(zuSimpleShader* shader, zuCapabilityManager* capabilities) override;
};

// Computes an object for a description; the library has no subclass.
class zuShaderFunction : public zuObject {
    ZU_DECLARE_CLASS(zuShaderFunction)
public:
    // ---- virtual operation added after zuObject's ----
    virtual zuSmartPointer<zuObject> evaluate() = 0;
};

} // namespace Qel::Sg
