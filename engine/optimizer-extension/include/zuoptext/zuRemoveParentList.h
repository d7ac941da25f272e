// The remove-parent-list pass: drops the parent list of every node (child
// lists stay; the nodes report no parents afterwards).
#pragma once

#include <zuoptext/zuExtensionBase.h>

namespace Qel::OptExtension {

class zuRemoveParentList : public Qel::Opt::zuOptVisitObject {
    ZU_DECLARE_CLASS(zuRemoveParentList)
public:
    bool configure(int) override { return true; }
    void visitor(zuObject* object) override;
    zuMetaObject* getVisitedObjectMeta() override;

    // Sets the node's "_parentList" object reference to null through its
    // meta-field (releasing the list), when its class has one.
    static void removeParentList(zuNode* node);
};

} // namespace Qel::OptExtension
