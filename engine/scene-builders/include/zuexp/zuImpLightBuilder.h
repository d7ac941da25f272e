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

    ZU_FIELD_HANDLE(Enum, listBehavior);
    ZU_FIELD_HANDLE(ObjectRef, light);

protected:
    int32_t _listBehavior;
    zuSmartPointer<Qel::Attrs::zuLightAttr> _light;
};

class zuImpLightBuilderList : public Qel::Core::zuTObjectList<zuImpLightBuilder> {
    ZU_DECLARE_CLASS(zuImpLightBuilderList)
};

} // namespace Qel::Exp
