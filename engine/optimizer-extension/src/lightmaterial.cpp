// The light collection and specular clearing passes.
#include <zuoptext/zuClearMaterialSpecular.h>
#include <zuoptext/zuCollectLight.h>

#include <zuopt/zuIterateGraph.h>

#include <zucore/zuLightAttrs.h>
#include <zucore/zuRasterAttrs.h>

#include <cstring>
#include <string>
#include <unordered_set>

namespace Qel::OptExtension {

using Qel::Attrs::zuLightAttr;
using Qel::Core::zuAdopt;
using Qel::Sg::zuLightSet;

// ---- zuCollectLight -----------------------------------------------------------

bool zuCollectLight::apply(zuSmartPointer<zuNode>& root)
{
    // An empty graph is a success with nothing to do.
    if (!root) return true;
    Qel::Core::zuMemoryPool* pool = getCreationMemoryPool();
    zuSmartPointer<Qel::Opt::zuIterateGraph> walk =
        zuAdopt(Qel::Opt::zuIterateGraph::_instantiateFromPool(pool));
    zuSmartPointer<zuLightSet> collected = zuAdopt(zuLightSet::_instantiateFromPool(pool));
    collected->setName("");
    std::string collectedName;
    // A light shared by several light sets moves (and is transformed) once.
    std::unordered_set<const zuLightAttr*> moved;
    // The walk matches this exact type, so light sets of a derived class keep their lights.
    const zuMetaObject* type = zuLightSet::getClassMetaSafe();
    for (zuNode* n = walk->beginOfExactType(root, type); n; n = walk->getNextOfExactType(type)) {
        zuLightSet* set = zuLightSet::dynamicCast(n);
        // Under an animated transform no single matrix describes the light's place over time, so
        // such a set keeps its lights where they are.
        if (!set || walk->hasAnimatedTransform()) continue;
        const Qel::Math::zuMatrix44f m = walk->evaluateModelViewMatrix();
        const int lights = set->getLightCount();
        for (int i = 0; i < lights; ++i) {
            zuLightAttr* light = set->getLight(i);
            // Skips empty slots and lights already handled; insert reports false in second for a
            // light seen before.
            if (!light || !moved.insert(light).second) continue;
            // The collected set will hang directly under the new root, outside the transforms
            // above the old set, so their effect is written into the light itself.
            light->setPosition(light->getPosition().transformPoint(m));
            if (light->getType() == zuLightAttr::kDirectional || light->getType() == zuLightAttr::kSpot)
                light->setDirection(light->getDirection().transformVector(m));
            // Appended before the old set is emptied below, so the light passes from one set to
            // the other.
            collected->appendLightAttr(light);
        }
        set->setLightCount(0);
        const char* name = set->getName();
        // Joins the names with a leading bar: sets "key" and "fill" give "|key|fill". A name
        // already contained in the text is not added again.
        if (lights > 0 && name && *name && collectedName.find(name) == std::string::npos) {
            collectedName += "|";
            collectedName += name;
        }
    }
    // With no light moved, the graph keeps its root and gains no group.
    if (collected->getLightCount() == 0) return true;
    collected->setName(collectedName.c_str());
    zuSmartPointer<Qel::Sg::zuGroup> group = zuAdopt(Qel::Sg::zuGroup::_instantiateFromPool(pool));
    group->setName("");
    zuSmartPointer<zuNode> oldRoot = root;
    // The replacement comes before the old root is appended to the group, so the group is not yet
    // one of the old root's parents while those are being redirected.
    Qel::Opt::zuOptReplaceNode::doReplaceNode(oldRoot, group);
    group->appendChild(oldRoot);
    group->appendChild(collected);
    root = group;
    return true;
}

// ---- zuClearMaterialSpecular --------------------------------------------------

bool zuClearMaterialSpecular::apply(zuSmartPointer<zuNode>& root)
{
    if (!root) return true;
    zuSmartPointer<Qel::Opt::zuIterateGraph> walk =
        zuAdopt(Qel::Opt::zuIterateGraph::_instantiateFromPool(getCreationMemoryPool()));
    const zuMetaObject* type = Qel::Sg::zuAttrSet::getClassMetaSafe();
    for (zuNode* n = walk->beginOfType(root, type); n; n = walk->getNextOfType(type)) {
        auto* set = Qel::Sg::zuAttrSet::dynamicCast(n);
        // A failed cast gives a count of zero. A set or material reached twice needs no tracking,
        // unlike the lights above, because writing zero again changes nothing.
        for (int i = 0, count = set ? set->getAttrCount() : 0; i < count; ++i)
            if (auto* material = Qel::Attrs::zuMaterialAttr::dynamicCast(set->getAttr(i)))
                material->setSpecular(Qel::Math::zuVec4f(0.0f, 0.0f, 0.0f, 0.0f));
    }
    return true;
}

ZU_CLASS(zuCollectLight, Qel::Opt::zuOptBase, ZU_CONCRETE)
ZU_CLASS(zuClearMaterialSpecular, Qel::Opt::zuOptBase, ZU_CONCRETE)

} // namespace Qel::OptExtension
