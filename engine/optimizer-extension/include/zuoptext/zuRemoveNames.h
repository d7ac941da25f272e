// The remove-names pass: clears the name of every named object.
#pragma once

#include <zuoptext/zuExtensionBase.h>

namespace Qel::OptExtension {

class zuRemoveNames : public Qel::Opt::zuOptVisitObject {
    ZU_DECLARE_CLASS(zuRemoveNames)
public:
    bool configure(int) override { return true; }
    void visitor(zuObject* object) override;
    zuMetaObject* getVisitedObjectMeta() override;

    static void removeName(zuNamedObject* object);
};

} // namespace Qel::OptExtension
