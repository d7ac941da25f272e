#include <zuexp/zuImpLightBuilder.h>

namespace Qel::Exp {

using Qel::Core::zuMetaEnum;

zuMetaEnum* zuImpLightBuilder::getlistBehaviorMetaEnum()
{
    static const char* const names[] = {"kInclude", "kExclude", "kAll"};
    static const int values[] = {0, 1, 2};
    static zuMetaEnum* e = zuMetaEnum::createMetaEnum("listBehavior", names, values, 3);
    return e;
}

bool zuImpLightBuilder::admits(const zuImpTreeBuilder* tree) const
{
    const zuImpStringId* id = tree ? tree->getLightIdentifier() : nullptr;
    const bool listed = id && _treePool && _treePool->contains(id);
    switch (_listBehavior) {
    case kInclude: return listed;
    case kExclude: return !listed;
    default: return true;
    }
}

ZU_CLASS(zuImpLightBuilder, zuImpTreeBuilder, ZU_CONCRETE,
         ZU_FIELD(listBehavior).setEnum(&zuImpLightBuilder::getlistBehaviorMetaEnum), ZU_FIELD(light),
         ZU_FIELD(treePool).created(), ZU_FIELD(shadowProducer).setDefault(true))
ZU_CLASS(zuImpLightBuilderList, Qel::Core::zuObjectList, ZU_CONCRETE)

} // namespace Qel::Exp
