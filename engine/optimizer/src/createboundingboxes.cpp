/*
 * Removes and rebuilds the bounding volumes of a scene graph through a zuBoundingBoxesMaker taken
 * from the object's own pool. applyInfo passes a scene and this object to the default scene
 * routine, while apply works on one root in the order remove, create, optimize, with a stop check
 * before each stage.
 */
#include <zuopt/zuCreateBoundingBoxes.h>
#include <zuopt/zuOptInterface.h>

#include <zusg/zuBoundingBoxesMaker.h>

namespace Qel::Opt {

using namespace Qel::Core;
using Qel::Sg::zuBoundingBoxesMaker;

bool zuCreateBoundingBoxes::canOptimize(zuInfo* info)
{
    zuSceneInfo* scene = zuSceneInfo::dynamicCast(info);
    return scene && canOptimize(scene->getSceneGraph());
}

bool zuCreateBoundingBoxes::applyInfo(zuInfo* info)
{
    zuSceneInfo* scene = zuSceneInfo::dynamicCast(info);
    return scene && defaultApplySceneInfo(scene, this);
}

bool zuCreateBoundingBoxes::apply(zuSmartPointer<zuNode>& root)
{
    auto cancelled = [this] { return isStopped(); };
    zuSmartPointer<zuBoundingBoxesMaker> maker =
        zuAdopt(zuBoundingBoxesMaker::_instantiateFromPool(getMemoryPool()));
    if (_removeOldVolumes) {
        if (cancelled()) return false;
        maker->removeAll(root);
    }
    if (_createNewVolumes) {
        if (cancelled()) return false;
        maker->apply(root);
        // Optimizing is nested under creation, so _optimize has no effect when _createNewVolumes
        // is off.
        if (_optimize) {
            if (cancelled()) return false;
            maker->optimize(root);
        }
    }
    return true;
}

ZU_CLASS(zuCreateBoundingBoxes, zuOptBase, ZU_CONCRETE, ZU_FIELD(optimize).setDefault(true),
         ZU_FIELD(removeOldVolumes).setDefault(true), ZU_FIELD(createNewVolumes).setDefault(true))

} // namespace Qel::Opt
