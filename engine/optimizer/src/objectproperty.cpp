#include <zuopt/zuObjectProperty.h>

#include <zusg/zuSg.h>

namespace Qel::Opt {

using namespace Qel::Core;

// ---- interface ---------------------------------------------------------------------------------

void zuObjectProperty::userSetupOutput(zuParameterSet* output)
{
    copyFieldsToOutput(output, zuObjectProperty::getClassMetaSafe());
}

zuSmartPointer<zuParameterSetConstraintList> zuObjectProperty::getConstraints()
{
    return zuAdopt(zuParameterSetConstraintList::_instantiate());
}

zuMetaObject* zuObjectProperty::getInterfacedType() { return zuObject::getClassMetaSafe(); }
zuStringRef zuObjectProperty::getInterfaceName() { return zuObjectProperty::getClassMetaSafe()->getName(); }

zuSmartPointer<zuInterfaceDeclarationList> zuObjectProperty::getFunctions()
{
    const zuInterfaceDeclaration functions[] = {{"getProperty", &zuObjectProperty::getProperty}};
    return getFunctionsFromArray(functions, 1);
}

// ---- node --------------------------------------------------------------------------------------

void zuObjectPropertyForNode::userResetFields(bool fromCreation)
{
    zuObjectProperty::userResetFields(fromCreation);
    _canTransformByMatrix = _canAddAttr = _canRemoveAttr = _canRemoveChild = _canAddChild = _canReplaceAttr =
        _canReplaceChild = false;
}

zuMetaObject* zuObjectPropertyForNode::getInterfacedType() { return Qel::Sg::zuNode::getClassMetaSafe(); }

zuSmartPointer<zuParameterSet> zuObjectPropertyForNode::getProperty(zuParameterSet*)
{
    return answer(Qel::Sg::zuNode::getClassMetaSafe(), "-------");
}

zuSmartPointer<zuParameterSet> zuObjectPropertyForNode::answer(const zuMetaObject* served, const char* row)
{
    zuParameterSetWrapper out;
    if (!_object || !_object->isOfType(served)) return out.getValue();
    bool* flags[] = {&_canTransformByMatrix, &_canAddAttr,     &_canRemoveAttr,  &_canRemoveChild,
                     &_canAddChild,          &_canReplaceAttr, &_canReplaceChild};
    for (int i = 0; i < 7 && row[i]; ++i)
        if (row[i] != '-') *flags[i] = row[i] == 'T';
    out.succeed();
    return out.getValue();
}

// ---- the node classes --------------------------------------------------------------------------

namespace {

// The flags of each node class, in field order: TransformByMatrix, AddAttr,
// RemoveAttr, RemoveChild, AddChild, ReplaceAttr, ReplaceChild.
constexpr const char* kGroupRow = "TFFTT-T";

// A shader's child flags follow its child mode: all children per pass may
// be edited, one child per pass may not.
const char* shaderRow(zuObject* object)
{
    auto* shader = Qel::Sg::zuShader::dynamicCast(object);
    bool perPass = shader && shader->getChildMode() == Qel::Sg::zuShader::ALL_PER_PASS;
    return perPass ? "TTTTTTT" : "TTTFFTT";
}

} // namespace

#define ZUOPT_DEFINE_PROPERTY_ITEM(Name, Served, row)                                                        \
    zuMetaObject* zuObjectPropertyFor##Name::getInterfacedType() { return Served::getClassMetaSafe(); }      \
    zuSmartPointer<zuParameterSet> zuObjectPropertyFor##Name::getProperty(zuParameterSet*)                   \
    {                                                                                                        \
        return answer(Served::getClassMetaSafe(), (row));                                                    \
    }                                                                                                        \
    ZU_CLASS(zuObjectPropertyFor##Name, zuObjectPropertyForNode, ZU_CONCRETE, ZU_RESTRICT(object, Served))

ZUOPT_DEFINE_PROPERTY_ITEM(Transform, Qel::Sg::zuTransform, kGroupRow)
ZUOPT_DEFINE_PROPERTY_ITEM(Group, Qel::Sg::zuGroup, kGroupRow)
ZUOPT_DEFINE_PROPERTY_ITEM(Switch, Qel::Sg::zuSwitch, "TFFFF-T")
ZUOPT_DEFINE_PROPERTY_ITEM(Lod, Qel::Sg::zuLod, "TFFFF-T")
ZUOPT_DEFINE_PROPERTY_ITEM(AttrSet, Qel::Sg::zuAttrSet, "TTTTTTT")
ZUOPT_DEFINE_PROPERTY_ITEM(Joint, Qel::Sg::zuJoint, kGroupRow)
ZUOPT_DEFINE_PROPERTY_ITEM(LightSet, Qel::Sg::zuLightSet, "TTTFF--")
ZUOPT_DEFINE_PROPERTY_ITEM(LightStateSet, Qel::Sg::zuLightStateSet, "TTTTT-T")
ZUOPT_DEFINE_PROPERTY_ITEM(Segment, Qel::Sg::zuSegment, "FFFFF-T")
ZUOPT_DEFINE_PROPERTY_ITEM(ProjectiveShadowShader, Qel::Sg::zuProjectiveShadowShader, kGroupRow)
ZUOPT_DEFINE_PROPERTY_ITEM(UserInfo, Qel::Sg::zuUserInfo, kGroupRow)
ZUOPT_DEFINE_PROPERTY_ITEM(CompiledGraph, Qel::Sg::zuCompiledGraph, kGroupRow)
ZUOPT_DEFINE_PROPERTY_ITEM(TimeTransform, Qel::Sg::zuTimeTransform, kGroupRow)
ZUOPT_DEFINE_PROPERTY_ITEM(TransformRecorder, Qel::Sg::zuTransformRecorder, kGroupRow)
ZUOPT_DEFINE_PROPERTY_ITEM(TimeSwitch, Qel::Sg::zuTimeSwitch, kGroupRow)
ZUOPT_DEFINE_PROPERTY_ITEM(Geometry, Qel::Sg::zuGeometry, "TTTFFT-")
ZUOPT_DEFINE_PROPERTY_ITEM(Actor, Qel::Sg::zuActor, "TFFFF--")
ZUOPT_DEFINE_PROPERTY_ITEM(CartoonShader, Qel::Sg::zuCartoonShader, kGroupRow)
ZUOPT_DEFINE_PROPERTY_ITEM(BumpMapShader, Qel::Sg::zuBumpMapShader, kGroupRow)
ZUOPT_DEFINE_PROPERTY_ITEM(EnvironmentMapShader, Qel::Sg::zuEnvironmentMapShader2, "FFFTT-T")
ZUOPT_DEFINE_PROPERTY_ITEM(DOFShader, Qel::Sg::zuDOFShader, kGroupRow)
ZUOPT_DEFINE_PROPERTY_ITEM(ModelViewMatrixBoneSelect, Qel::Sg::zuModelViewMatrixBoneSelect, kGroupRow)
ZUOPT_DEFINE_PROPERTY_ITEM(Billboard, Qel::Sg::zuBillboard, "FFFTT-T")
ZUOPT_DEFINE_PROPERTY_ITEM(PlanarShadowShader, Qel::Sg::zuPlanarShadowShader, kGroupRow)
ZUOPT_DEFINE_PROPERTY_ITEM(OverrideAttrSet, Qel::Sg::zuOverrideAttrSet, "TTTTT-T")
ZUOPT_DEFINE_PROPERTY_ITEM(BlendMatrixSelect, Qel::Sg::zuBlendMatrixSelect, "TFFTTTT")
ZUOPT_DEFINE_PROPERTY_ITEM(MultiTextureShader, Qel::Sg::zuMultiTextureShader, kGroupRow)
ZUOPT_DEFINE_PROPERTY_ITEM(Shader, Qel::Sg::zuShader, shaderRow(_object))
ZUOPT_DEFINE_PROPERTY_ITEM(Camera, Qel::Sg::zuCamera, "FFFFF-F")

ZU_CLASS(zuObjectProperty, zuItemBase, ZU_ABSTRACT, ZU_FIELD(object))
ZU_CLASS(zuObjectPropertyForNode, zuObjectProperty, ZU_CONCRETE, ZU_RESTRICT(object, Qel::Sg::zuNode),
         ZU_FIELD(canTransformByMatrix).runTime(), ZU_FIELD(canAddAttr).runTime(),
         ZU_FIELD(canRemoveAttr).runTime(), ZU_FIELD(canRemoveChild).runTime(),
         ZU_FIELD(canAddChild).runTime(), ZU_FIELD(canReplaceAttr).runTime(),
         ZU_FIELD(canReplaceChild).runTime())

} // namespace Qel::Opt
