// The shader manager: the scene graph's shader factories by name.
//
// Each reset of its fields (its creation included) refreshes the scene
// graph's factory list (zuIniShaderManager) and copies the factories of the
// system's zuShaderInfo into `_factories`, sorted by name (the first factory
// of a name stays). The generic shader builder finds its factory with
// getFactory; importers list the shaders and ask for their attributes with
// the query operations, which answer 0, null or an empty text for a shader
// name without factory and report nothing.
#pragma once

#include <zuexp/zuImpSortedObjectPool.h>

#include <zusg/zuShaderFactory.h>

namespace Qel::Exp {

class impShaderFactoryPool : public zuImpSortedTObjectPool<Qel::Sg::zuShaderFactory> {
    ZU_DECLARE_CLASS(impShaderFactoryPool)
};

class zuImpShaderManager : public zuObject {
    ZU_DECLARE_CLASS(zuImpShaderManager)
public:
    // Empties the list, refreshes the scene graph's factories and takes
    // those of the system's shader info (nothing more without one).
    void updateShaders();
    int getShaderCount() const { return _factories ? _factories->getCount() : 0; }
    // The name of the i-th factory in name order; null out of range.
    const char* getShaderName(int i) const;
    // The factory of that name; when there is none, the warning "Replacing
    // shader %s by an empty one." and the factory of the empty shader (null
    // when that one is missing too).
    Qel::Sg::zuShaderFactory* getFactory(const char* name) const;
    // The factory of that name, or null, silently.
    Qel::Sg::zuShaderFactory* internalGetFactory(const char* name) const;
    int getAttrCount(const char* shader) const;
    // The i-th attribute name or type text; null for a shader without
    // factory or an index out of range.
    const char* getAttrName(const char* shader, int i) const;
    const char* getAttrType(const char* shader, int i) const;
    // The factory's interface parameter "<attribute>.<property>"; empty for
    // a shader without factory, a null attribute or a missing parameter.
    zuStringRef getAttrProperty(const char* shader, const char* attribute, const char* property) const;
    zuStringRef getAttrProperty(const char* shader, int i, const char* property) const;

    // Base reset, then updateShaders.
    void userResetFields(bool fromCreation) override;
    // Registers the scene graph's shader manager and shader info first.
    static void zezRegisterUser();

    ZU_FIELD_HANDLE(ObjectRef, factories);
    ZU_FIELD_HANDLE(ObjectRef, stringIdentifier);

protected:
    zuSmartPointer<impShaderFactoryPool> _factories; // created, not persistent
    zuSmartPointer<zuImpStringId> _stringIdentifier; // created, not persistent
};

} // namespace Qel::Exp
