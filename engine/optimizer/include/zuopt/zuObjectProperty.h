// Object properties: the "zuObjectProperty" items tell a pass what it may do
// to a node ("getProperty" with "_object"): seven Bool answers
// `_canTransformByMatrix`, `_canAddAttr`, `_canRemoveAttr`, `_canRemoveChild`,
// `_canAddChild`, `_canReplaceAttr`, `_canReplaceChild`, copied into the
// output together with `_object` whether or not the object was of the
// item's class ("succeed" 0 then, all flags false).
//
// One item class per node class, each serving its class and the classes
// derived from it; the item interface scans general classes first, so a node
// gets the item of its nearest covered class (a multi-texture shader its
// own, a shader's child flags following its child mode).
#pragma once

#include <zuopt/zuItemBase.h>

namespace Qel::Opt {

class zuObjectProperty : public zuItemBase {
    ZU_DECLARE_CLASS(zuObjectProperty)
public:
    // Copies `_object` and the flags into the output.
    void userSetupOutput(zuParameterSet* output) override;
    // An empty list.
    zuSmartPointer<zuParameterSetConstraintList> getConstraints() override;
    zuMetaObject* getInterfacedType() override;
    // "zuObjectProperty" for every property class.
    zuStringRef getInterfaceName() override;
    zuSmartPointer<zuInterfaceDeclarationList> getFunctions() override;
    virtual zuSmartPointer<zuParameterSet> getProperty(zuParameterSet* input) = 0;

    zuObject* getObject() const { return _object; }
    void setObject(zuObject* o) { _object = o; }

    ZU_FIELD_HANDLE(ObjectRef, object);

protected:
    zuSmartPointer<zuObject> _object;
};

class zuObjectPropertyForNode : public zuObjectProperty {
    ZU_DECLARE_CLASS(zuObjectPropertyForNode)
public:
    // Every flag false.
    void userResetFields(bool fromCreation) override;
    zuMetaObject* getInterfacedType() override;
    bool getRecursiveInterface() override { return true; }
    // A node: "succeed" 1, no flag set.
    zuSmartPointer<zuParameterSet> getProperty(zuParameterSet* input) override;

#define ZUOPT_PROPERTY_FLAG(Name, field)                                                                     \
    void set##Name(bool on) { field = on; }                                                                  \
    bool get##Name() const { return field; }
    ZUOPT_PROPERTY_FLAG(CanTransformByMatrix, _canTransformByMatrix)
    ZUOPT_PROPERTY_FLAG(CanAddAttr, _canAddAttr)
    ZUOPT_PROPERTY_FLAG(CanRemoveAttr, _canRemoveAttr)
    ZUOPT_PROPERTY_FLAG(CanRemoveChild, _canRemoveChild)
    ZUOPT_PROPERTY_FLAG(CanAddChild, _canAddChild)
    ZUOPT_PROPERTY_FLAG(CanReplaceAttr, _canReplaceAttr)
    ZUOPT_PROPERTY_FLAG(CanReplaceChild, _canReplaceChild)
#undef ZUOPT_PROPERTY_FLAG

    ZU_FIELD_HANDLE(ObjectRef, object);
    ZU_FIELD_HANDLE(Bool, canTransformByMatrix);
    ZU_FIELD_HANDLE(Bool, canAddAttr);
    ZU_FIELD_HANDLE(Bool, canRemoveAttr);
    ZU_FIELD_HANDLE(Bool, canRemoveChild);
    ZU_FIELD_HANDLE(Bool, canAddChild);
    ZU_FIELD_HANDLE(Bool, canReplaceAttr);
    ZU_FIELD_HANDLE(Bool, canReplaceChild);

protected:
    // One row of flags, in field order: 'T' true, 'F' false, '-' not set
    // (false). When `_object` is a `served`, sets the row and answers
    // "succeed" 1; otherwise "succeed" 0 with the flags untouched.
    zuSmartPointer<zuParameterSet> answer(const zuMetaObject* served, const char* row);

    bool _canTransformByMatrix;
    bool _canAddAttr;
    bool _canRemoveAttr;
    bool _canRemoveChild;
    bool _canAddChild;
    bool _canReplaceAttr;
    bool _canReplaceChild;
};

// The property classes of the node classes: each serves its class and the
// classes derived from it, `_object` narrowed to that class.
#define ZUOPT_DECLARE_PROPERTY_ITEM(Name)                                                                    \
    class zuObjectPropertyFor##Name : public zuObjectPropertyForNode {                                       \
        ZU_DECLARE_CLASS(zuObjectPropertyFor##Name)                                                          \
    public:                                                                                                  \
        zuMetaObject* getInterfacedType() override;                                                          \
        zuSmartPointer<zuParameterSet> getProperty(zuParameterSet* input) override;                          \
        ZU_FIELD_HANDLE(ObjectRef, object);                                                                  \
    };
#define ZUOPT_PROPERTY_ITEMS(X)                                                                              \
    X(Transform)                                                                                             \
    X(Group)                                                                                                 \
    X(Switch)                                                                                                \
    X(Lod)                                                                                                   \
    X(AttrSet)                                                                                               \
    X(Joint)                                                                                                 \
    X(LightSet)                                                                                              \
    X(LightStateSet)                                                                                         \
    X(Segment)                                                                                               \
    X(ProjectiveShadowShader)                                                                                \
    X(UserInfo)                                                                                              \
    X(CompiledGraph)                                                                                         \
    X(TimeTransform)                                                                                         \
    X(TransformRecorder)                                                                                     \
    X(TimeSwitch)                                                                                            \
    X(Geometry)                                                                                              \
    X(Actor)                                                                                                 \
    X(CartoonShader)                                                                                         \
    X(BumpMapShader)                                                                                         \
    X(EnvironmentMapShader)                                                                                  \
    X(DOFShader)                                                                                             \
    X(ModelViewMatrixBoneSelect)                                                                             \
    X(Billboard)                                                                                             \
    X(PlanarShadowShader)                                                                                    \
    X(OverrideAttrSet)                                                                                       \
    X(BlendMatrixSelect)                                                                                     \
    X(MultiTextureShader)                                                                                    \
    X(Shader)                                                                                                \
    X(Camera)
ZUOPT_PROPERTY_ITEMS(ZUOPT_DECLARE_PROPERTY_ITEM)
#undef ZUOPT_DECLARE_PROPERTY_ITEM

// What `getProperty` of the library's own property items answers, without
// an item call: the flag named `field` ("_canAddChild", ...) in `value`,
// true when `itemClass` is exactly one of the classes above and serves
// `object`; false otherwise (`value` untouched), when the item is asked.
bool zuReadOwnObjectProperty(const zuMetaObject* itemClass, zuObject* object, const char* field, bool& value);

} // namespace Qel::Opt
