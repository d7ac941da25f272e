// The skin compile pass: puts a compiled graph above the skinned graph of
// every skin of an animation database (prior state used and restored), so
// that actors draw their skins through compiled display structures.
#pragma once

#include <zuopt/zuOptBase.h>

namespace Qel::Opt {

class zuCompileActorSkins : public zuOptBase {
    ZU_DECLARE_CLASS(zuCompileActorSkins)
public:
    // An animation database: each skin's graph gets its compiled graph,
    // which the skin then holds; true. Any other info: false.
    bool applyInfo(zuInfo* info) override;
    bool apply(zuSmartPointer<zuNode>&) override { return false; }
    bool canOptimize(zuNode*) override { return false; }
    // True exactly for an animation database.
    bool canOptimize(zuInfo* info) override;
    bool configure(int) override { return true; }
};

} // namespace Qel::Opt
