// The item interface and the item manager as the other services hold them.
// Per-type items (their registry, declarations and calls) come with the
// optimizer's item classes; until then the item interface carries the six
// interface references only.
#pragma once

#include <zuopt/zuInterfaced.h>

namespace Qel::Opt {

class zuItemInterface : public zuInterface {
    ZU_DECLARE_CLASS(zuItemInterface)
public:
    // Its own item interface is itself.
    void userResetFields(bool fromCreation) override;
};

class zuItemManager : public zuManager {
    ZU_DECLARE_CLASS(zuItemManager)
};

} // namespace Qel::Opt
