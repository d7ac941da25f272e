// The bounding-volume pass: removes the bounds below the root, computes new
// ones with the scene graph's bounds maker and drops those that bring
// nothing, each step switched by its own field. Cancellation is looked at
// before each step; steps already done stay done.
#pragma once

#include <zuopt/zuOptBase.h>

namespace Qel::Opt {

class zuCreateBoundingBoxes : public zuOptBase {
    ZU_DECLARE_CLASS(zuCreateBoundingBoxes)
public:
    using zuOptBase::canOptimize;
    // A scene info gets the default treatment; any other info: false.
    bool applyInfo(zuInfo* info) override;
    // True for a scene info whose graph the pass accepts; false otherwise
    // (animation databases included).
    bool canOptimize(zuInfo* info) override;
    bool canOptimize(zuNode*) override { return true; }
    bool configure(int) override { return true; }
    // False when cancelled before a step that is switched on; else true.
    bool apply(zuSmartPointer<zuNode>& root) override;

    bool getOptimize() const { return _optimize; }
    void setOptimize(bool on) { _optimize = on; }
    bool getRemoveOldVolumes() const { return _removeOldVolumes; }
    void setRemoveOldVolumes(bool on) { _removeOldVolumes = on; }
    bool getCreateNewVolumes() const { return _createNewVolumes; }
    void setCreateNewVolumes(bool on) { _createNewVolumes = on; }

    ZU_FIELD_HANDLE(Bool, optimize);
    ZU_FIELD_HANDLE(Bool, removeOldVolumes);
    ZU_FIELD_HANDLE(Bool, createNewVolumes);

protected:
    bool _optimize;
    bool _removeOldVolumes;
    bool _createNewVolumes;
};

} // namespace Qel::Opt
