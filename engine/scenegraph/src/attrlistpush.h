// Pushing and popping an attribute list on a render traversal's stacks,
// as plain entries or as overrides (light states through their light
// slots): attribute sets and shader passes.
#pragma once

#include <zusg/zuAttrStack.h>

#include <initializer_list>
#include <iterator>

namespace Qel::Sg {

inline void zuPushAttrList(zuAttrStackManager* m, const zuAttrList* list, bool asOverride)
{
    if (!list) return;
    for (int i = 0, n = list->getCount(); i < n; ++i) {
        zuAttr* a = list->get(i);
        if (!a) continue;
        if (auto* ls = zuLightStateAttr::dynamicCast(a))
            m->pushLightState(ls, asOverride);
        else if (asOverride)
            m->fastPushOverride(a, zuAttrStackManager::getAttrHandle(a));
        else
            m->fastPushAttr(a, zuAttrStackManager::getAttrHandle(a));
    }
}

// In reverse list order.
inline void zuPopAttrList(zuAttrStackManager* m, const zuAttrList* list, bool asOverride)
{
    if (!list) return;
    for (int i = list->getCount() - 1; i >= 0; --i) {
        zuAttr* a = list->get(i);
        if (!a) continue;
        if (auto* ls = zuLightStateAttr::dynamicCast(a))
            m->popLightState(ls, asOverride);
        else if (asOverride)
            m->fastPopOverride(a, zuAttrStackManager::getAttrHandle(a));
        else
            m->fastPopAttr(zuAttrStackManager::getAttrHandle(a));
    }
}

// A fixed set of attributes as overrides (pushed in order, popped in reverse).
inline void zuPushOverrides(zuAttrStackManager* m, std::initializer_list<zuAttr*> attrs)
{
    for (zuAttr* a : attrs) m->fastPushOverride(a, zuAttrStackManager::getAttrHandle(a));
}
inline void zuPopOverrides(zuAttrStackManager* m, std::initializer_list<zuAttr*> attrs)
{
    for (auto it = std::rbegin(attrs); it != std::rend(attrs); ++it)
        m->fastPopOverride(*it, zuAttrStackManager::getAttrHandle(*it));
}

} // namespace Qel::Sg
