// Light builders as the root builder's lighting step reads them: how the
// light is listed (`_listBehavior`) and the light attribute that light
// state sets switch. The light builder's own validation comes with the
// light, camera and level-of-detail builders.
#pragma once

#include <zuexp/zuImpTreeBuilder.h>

#include <zucore/zuLightAttrs.h>

namespace Qel::Exp {

class zuImpLightBuilder : public zuImpTreeBuilder {
    ZU_DECLARE_CLASS(zuImpLightBuilder)
public:
    enum listBehavior { kInclude = 0, kExclude = 1, kAll = 2 };
    static Qel::Core::zuMetaEnum* getlistBehaviorMetaEnum();

    void setListBehavior(listBehavior b) { _listBehavior = b; }
    listBehavior getListBehavior() const { return listBehavior(_listBehavior); }
    Qel::Attrs::zuLightAttr* getLight() const { return _light; }
    void setLight(Qel::Attrs::zuLightAttr* light) { _light = light; }
    // The trees listed for the light, by their light identifiers (the
    // elements are null).
    impTreePool* getTreePool() const { return _treePool; }
    void addNode(zuImpId* id)
    {
        if (id && _treePool) _treePool->insert(nullptr, id);
    }
    void setShadowProducer(bool on) { _shadowProducer = on; }
    bool getShadowProducer() const { return _shadowProducer; }
    // Whether the light reaches `tree` by its list: kInclude, the tree's
    // light identifier is listed; kExclude, the tree has none or it is not
    // listed; any other behaviour, always.
    bool admits(const zuImpTreeBuilder* tree) const;

    ZU_FIELD_HANDLE(Enum, listBehavior);
    ZU_FIELD_HANDLE(ObjectRef, light);
    ZU_FIELD_HANDLE(ObjectRef, treePool);
    ZU_FIELD_HANDLE(Bool, shadowProducer);

protected:
    int32_t _listBehavior;
    zuSmartPointer<Qel::Attrs::zuLightAttr> _light;
    zuSmartPointer<impTreePool> _treePool; // created
    bool _shadowProducer;
};

class zuImpLightBuilderList : public Qel::Core::zuTObjectList<zuImpLightBuilder> {
    ZU_DECLARE_CLASS(zuImpLightBuilderList)
};

} // namespace Qel::Exp
