// The unique-names pass: gives every named object whose name other objects
// share a numeric suffix ("_1", "_2", ...) that no object uses. Whether a
// name is shared is read from the reference count of its pooled string.
#pragma once

#include <zuoptext/zuExtensionBase.h>

namespace Qel::OptExtension {

class zuNameUnique : public Qel::Opt::zuOptVisitObject {
    ZU_DECLARE_CLASS(zuNameUnique)
public:
    bool configure(int) override { return true; }
    void visitor(zuObject* object) override;
    zuMetaObject* getVisitedObjectMeta() override;

    // A name held by the object alone stays; otherwise the object gets the
    // first name + "_k", from k = the number of other holders up, that
    // nothing holds.
    static void makeNameUnique(zuNamedObject* object);
};

} // namespace Qel::OptExtension
