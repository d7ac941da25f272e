// The internalize-shaders pass: makes interpreted shaders keep their
// description files inside the scene. For every interpreted shader of the
// graph whose data is interpreted shader data made by a description-file
// factory, the factory's file caching becomes persistent and every file the
// description needs is read into its cache, so that the files travel with
// the scene when it is written. Shaders of other kinds, or without data or
// factory, are passed over.
#pragma once

#include <zuopt/zuOptPassBases.h>

namespace Qel::Opt {

class zuInternalizeShader : public zuOptVisitObject {
    ZU_DECLARE_CLASS(zuInternalizeShader)
public:
    bool configure(int) override { return true; }
    void visitor(zuObject* object) override;
    // zuInterpretedShader.
    zuMetaObject* getVisitedObjectMeta() override;
};

} // namespace Qel::Opt
