#include <zuexp/zuImpLightBuilder.h>
#include <zuexp/zuImpShadowBuilder.h>

namespace Qel::Exp {

using Qel::Core::zuMetaEnum;

zuMetaEnum* zuImpLightBuilder::getlistBehaviorMetaEnum()
{
    static const char* const names[] = {"kInclude", "kExclude", "kAll"};
    static const int values[] = {0, 1, 2};
    static zuMetaEnum* e = zuMetaEnum::createMetaEnum("listBehavior", names, values, 3);
    return e;
}

ZU_CLASS(zuImpLightBuilder, zuImpTreeBuilder, ZU_CONCRETE,
         ZU_FIELD(listBehavior).setEnum(&zuImpLightBuilder::getlistBehaviorMetaEnum), ZU_FIELD(light))
ZU_CLASS(zuImpLightBuilderList, Qel::Core::zuObjectList, ZU_CONCRETE)
ZU_CLASS(zuImpShadowBuilder, zuObject, ZU_ABSTRACT)

} // namespace Qel::Exp
