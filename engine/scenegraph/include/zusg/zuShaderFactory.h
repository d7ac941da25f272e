// Shader factories: named objects that configure a simple shader (its
// passes, its processor) and publish the attributes the shader accepts; and
// the "shaderInfo" record of the core's system directory that lists every
// factory, so that files refer to a factory by name.
#pragma once

#include <zucore/zuCore.h>
#include <zucore/zuVisualContext.h>
#include <zusg/zuUserInfo.h>

namespace Qel::Sg {

using Qel::Gfx::zuCapabilityManager;

class zuSimpleShader;
class zuInterpretedShaderData;

class zuShaderFactory : public Qel::Core::zuNamedObject {
    ZU_DECLARE_CLASS(zuShaderFactory)
public:
    enum FILE_CACHING_MODE { NO_CACHING = 0, NON_PERSISTENT_CACHE = 1, PERSISTENT_CACHE = 2 };
    static zuMetaEnum* getFILE_CACHING_MODEMetaEnum();

    // ---- virtual operations added after zuObject's, in slot order ----
    // The base gives the shader one pass whose push and pop lists are one
    // new empty list and which draws the shader's children; true.
    virtual bool configureShader(zuSimpleShader* shader, zuInterpretedShaderData* data,
                                 zuCapabilityManager* capabilities);
    // The text of an interface parameter; null in the base.
    virtual zuSmartPointer<zuStringValue> getInterfaceParameterString(const char* name);
    // Nothing when unchanged; NO_CACHING empties the cache.
    virtual void setFileCachingMode(FILE_CACHING_MODE mode);
    virtual void resetFileCache() {}
    virtual void preloadFileCache() {}

    // Renames the entry of that name (its type replaced), else appends.
    void appendAttr(const char* name, const char* type);
    Qel::Core::zuNamedObjectList* getAttrNames() const { return _attrNames; }
    Qel::Core::zuNamedObjectList* getAttrTypes() const { return _attrTypes; }
    FILE_CACHING_MODE getFileCachingMode() const { return FILE_CACHING_MODE(_fileCachingMode); }

    ZU_FIELD_HANDLE(ObjectRef, attrNames);
    ZU_FIELD_HANDLE(ObjectRef, attrTypes);
    ZU_FIELD_HANDLE(Enum, fileCachingMode);

protected:
    zuSmartPointer<Qel::Core::zuNamedObjectList> _attrNames;
    zuSmartPointer<Qel::Core::zuNamedObjectList> _attrTypes;
    int _fileCachingMode;
};

class zuShaderFactoryList : public Qel::Core::zuTObjectList<zuShaderFactory> {
    ZU_DECLARE_CLASS(zuShaderFactoryList)
};

// The record named "shaderInfo" in the core's system directory. Its list
// starts with the fallback factory "empty".
class zuShaderInfo : public Qel::Core::zuInfo {
    ZU_DECLARE_CLASS(zuShaderInfo)
public:
    static const char* const emptyName;
    static const char* const infoName;

    // The record of the system directory (null before registration).
    static zuShaderInfo* getSystemInfo();

    // The factory of that name, else "empty", else null.
    zuObject* resolve(const char* name) override;
    // For a listed factory that is not cached persistently: makes the shader
    // record a dependency of `directory`, so that the factory is written by
    // name; true. Otherwise false (the factory is written in full).
    bool attemptResolve(Qel::Core::zuDirectory* directory, void* object) override;
    bool writesAsExternal(const zuObject* object) override;

    zuShaderFactoryList* getFactoryList() const { return _factoryList; }
    zuShaderFactory* findFactory(const char* name) const;

    static void zezRegisterUser();
    static void _classDestructor();

    ZU_FIELD_HANDLE(ObjectRef, factoryList);

protected:
    zuSmartPointer<zuShaderFactoryList> _factoryList;
};

} // namespace Qel::Sg
