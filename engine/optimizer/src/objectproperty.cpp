/*
 * Answers which edits a scene graph node allows, as seven yes/no flags. One rule table gives each
 * node class a row of seven characters: 'T' for yes, 'F' for no and '-' for no statement. The
 * table is expanded twice: into item classes whose getProperty() writes the row to the flag fields
 * through answer(), and into the branches of zuReadOwnObjectProperty(), which looks up a single
 * flag without creating an item. Both uses index the row by position, so the columns, the flag
 * pointers and the field names must keep one order.
 */
#include <zuopt/zuObjectProperty.h>

#include <zusg/zuSg.h>

#include <cstring>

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

// The widest type an item can serve; the node items below narrow it to zuNode or to the class in
// their table row.
zuMetaObject* zuObjectProperty::getInterfacedType() { return zuObject::getClassMetaSafe(); }
zuStringRef zuObjectProperty::getInterfaceName() { return zuObjectProperty::getClassMetaSafe()->getName(); }

zuSmartPointer<zuInterfaceDeclarationList> zuObjectProperty::getFunctions()
{
    // The count passed below is written by hand and has to match the length of this array.
    const zuInterfaceDeclaration functions[] = {{"getProperty", &zuObjectProperty::getProperty}};
    return getFunctionsFromArray(functions, 1);
}

// ---- node --------------------------------------------------------------------------------------

void zuObjectPropertyForNode::userResetFields(bool fromCreation)
{
    // Clearing the flags here is what makes a '-' in a row read as false on a freshly reset item,
    // since answer() leaves such a flag alone.
    zuObjectProperty::userResetFields(fromCreation);
    _canTransformByMatrix = _canAddAttr = _canRemoveAttr = _canRemoveChild = _canAddChild = _canReplaceAttr =
        _canReplaceChild = false;
}

zuMetaObject* zuObjectPropertyForNode::getInterfacedType() { return Qel::Sg::zuNode::getClassMetaSafe(); }

zuSmartPointer<zuParameterSet> zuObjectPropertyForNode::getProperty(zuParameterSet*)
{
    // A plain node states nothing about itself: the call succeeds and changes no flag, so after a
    // reset all seven are false.
    return answer(Qel::Sg::zuNode::getClassMetaSafe(), "-------");
}

// Copies a row into the flag fields. With "TFFTT-T", _canTransformByMatrix, _canRemoveChild,
// _canAddChild and _canReplaceChild become true, _canAddAttr and _canRemoveAttr become false, and
// _canReplaceAttr keeps its value.
zuSmartPointer<zuParameterSet> zuObjectPropertyForNode::answer(const zuMetaObject* served, const char* row)
{
    zuParameterSetWrapper out;
    // A missing object, or one outside the served class, leaves without succeed() and with the
    // flags untouched.
    if (!_object || !_object->isOfType(served)) return out.getValue();
    // Position in this array is the column in the row. A change of order here must be made in the
    // table rows and in kPropertyFlags as well.
    bool* flags[] = {&_canTransformByMatrix, &_canAddAttr,     &_canRemoveAttr,  &_canRemoveChild,
                     &_canAddChild,          &_canReplaceAttr, &_canReplaceChild};
    // The test of row[i] ends the loop at the terminator of a row shorter than seven characters.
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
    // getProperty() evaluates the row before answer() checks the object, so the cast's result is
    // tested here. Whatever is not a shader in the ALL_PER_PASS mode gets the second row, which
    // differs in two columns, RemoveChild and AddChild; replacing a child stays allowed in both.
    auto* shader = Qel::Sg::zuShader::dynamicCast(object);
    bool perPass = shader && shader->getChildMode() == Qel::Sg::zuShader::ALL_PER_PASS;
    return perPass ? "TTTTTTT" : "TTTFFTT";
}

} // namespace

// The node classes' property items: name, served class, flag row.
#define ZUOPT_PROPERTY_RULES(X)                                                                              \
    X(Transform, Qel::Sg::zuTransform, kGroupRow)                                                            \
    X(Group, Qel::Sg::zuGroup, kGroupRow)                                                                    \
    X(Switch, Qel::Sg::zuSwitch, "TFFFF-T")                                                                  \
    X(Lod, Qel::Sg::zuLod, "TFFFF-T")                                                                        \
    X(AttrSet, Qel::Sg::zuAttrSet, "TTTTTTT")                                                                \
    X(Joint, Qel::Sg::zuJoint, kGroupRow)                                                                    \
    X(LightSet, Qel::Sg::zuLightSet, "TTTFF--")                                                              \
    X(LightStateSet, Qel::Sg::zuLightStateSet, "TTTTT-T")                                                    \
    X(Segment, Qel::Sg::zuSegment, "FFFFF-T")                                                                \
    X(ProjectiveShadowShader, Qel::Sg::zuProjectiveShadowShader, kGroupRow)                                  \
    X(UserInfo, Qel::Sg::zuUserInfo, kGroupRow)                                                              \
    X(CompiledGraph, Qel::Sg::zuCompiledGraph, kGroupRow)                                                    \
    X(TimeTransform, Qel::Sg::zuTimeTransform, kGroupRow)                                                    \
    X(TransformRecorder, Qel::Sg::zuTransformRecorder, kGroupRow)                                            \
    X(TimeSwitch, Qel::Sg::zuTimeSwitch, kGroupRow)                                                          \
    X(Geometry, Qel::Sg::zuGeometry, "TTTFFT-")                                                              \
    X(Actor, Qel::Sg::zuActor, "TFFFF--")                                                                    \
    X(CartoonShader, Qel::Sg::zuCartoonShader, kGroupRow)                                                    \
    X(BumpMapShader, Qel::Sg::zuBumpMapShader, kGroupRow)                                                    \
    X(EnvironmentMapShader, Qel::Sg::zuEnvironmentMapShader2, "FFFTT-T")                                     \
    X(DOFShader, Qel::Sg::zuDOFShader, kGroupRow)                                                            \
    X(ModelViewMatrixBoneSelect, Qel::Sg::zuModelViewMatrixBoneSelect, kGroupRow)                            \
    X(Billboard, Qel::Sg::zuBillboard, "FFFTT-T")                                                            \
    X(PlanarShadowShader, Qel::Sg::zuPlanarShadowShader, kGroupRow)                                          \
    X(OverrideAttrSet, Qel::Sg::zuOverrideAttrSet, "TTTTT-T")                                                \
    X(BlendMatrixSelect, Qel::Sg::zuBlendMatrixSelect, "TFFTTTT")                                            \
    X(MultiTextureShader, Qel::Sg::zuMultiTextureShader, kGroupRow)                                          \
    X(Shader, Qel::Sg::zuShader, shaderRow(object))                                                          \
    X(Camera, Qel::Sg::zuCamera, "FFFFF-F")

// Defines the members of one item class and registers it. The row is pasted in as an expression
// and may use the local named `object`, as the Shader row does; literal rows ignore it, hence
// maybe_unused. The other expansion of the table relies on a parameter of the same name.
#define ZUOPT_DEFINE_PROPERTY_ITEM(Name, Served, row)                                                        \
    zuMetaObject* zuObjectPropertyFor##Name::getInterfacedType() { return Served::getClassMetaSafe(); }      \
    zuSmartPointer<zuParameterSet> zuObjectPropertyFor##Name::getProperty(zuParameterSet*)                   \
    {                                                                                                        \
        [[maybe_unused]] zuObject* object = _object.get();                                                   \
        return answer(Served::getClassMetaSafe(), (row));                                                    \
    }                                                                                                        \
    ZU_CLASS(zuObjectPropertyFor##Name, zuObjectPropertyForNode, ZU_CONCRETE, ZU_RESTRICT(object, Served))
// The members are defined outside their classes, so a new table row also needs a matching
// zuObjectPropertyFor class declared beforehand.
ZUOPT_PROPERTY_RULES(ZUOPT_DEFINE_PROPERTY_ITEM)
#undef ZUOPT_DEFINE_PROPERTY_ITEM

namespace {
// The flag fields in row order.
const char* const kPropertyFlags[] = {"_canTransformByMatrix", "_canAddAttr",  "_canRemoveAttr",
                                      "_canRemoveChild",       "_canAddChild", "_canReplaceAttr",
                                      "_canReplaceChild"};
} // namespace

// Reads one flag straight from the table. For the Transform item, a zuTransform and
// "_canAddChild", the name is found at index 4, kGroupRow[4] is 'T' and `value` becomes true.
// Names need their leading underscore. On a false return, from an unknown name, an unlisted item
// class or an object of the wrong class, `value` is left as it was.
bool zuReadOwnObjectProperty(const zuMetaObject* itemClass, zuObject* object, const char* field, bool& value)
{
    if (!itemClass || !object || !field) return false;
    int flag = -1;
    for (int i = 0; i < 7 && flag < 0; ++i)
        if (std::strcmp(field, kPropertyFlags[i]) == 0) flag = i;
    if (flag < 0) return false;
    const char* row = nullptr;
    // Item classes are compared by identity, so a class derived from a listed one matches no
    // branch.
    if (itemClass == zuObjectPropertyForNode::getClassMeta()) {
        if (object->isOfType(Qel::Sg::zuNode::getClassMetaSafe())) row = "-------";
    }
// Each expansion begins with `else if` and continues the chain opened above, so no statement may
// come between that block and the expansion.
#define ZUOPT_ROW_OF_PROPERTY_ITEM(Name, Served, rowOf)                                                      \
    else if (itemClass == zuObjectPropertyFor##Name::getClassMeta())                                         \
    {                                                                                                        \
        if (object->isOfType(Served::getClassMetaSafe())) row = (rowOf);                                     \
    }
    ZUOPT_PROPERTY_RULES(ZUOPT_ROW_OF_PROPERTY_ITEM)
#undef ZUOPT_ROW_OF_PROPERTY_ITEM
    if (!row) return false;
    // A '-' gives false here, the same answer a freshly reset item would hold after getProperty().
    value = row[flag] == 'T';
    return true;
}

// The object field is declared once, on the abstract base. The node class restricts it to zuNode,
// and the macro above restricts it further to each served class.
ZU_CLASS(zuObjectProperty, zuItemBase, ZU_ABSTRACT, ZU_FIELD(object))
ZU_CLASS(zuObjectPropertyForNode, zuObjectProperty, ZU_CONCRETE, ZU_RESTRICT(object, Qel::Sg::zuNode),
         ZU_FIELD(canTransformByMatrix).runTime(), ZU_FIELD(canAddAttr).runTime(),
         ZU_FIELD(canRemoveAttr).runTime(), ZU_FIELD(canRemoveChild).runTime(),
         ZU_FIELD(canAddChild).runTime(), ZU_FIELD(canReplaceAttr).runTime(),
         ZU_FIELD(canReplaceChild).runTime())

} // namespace Qel::Opt
