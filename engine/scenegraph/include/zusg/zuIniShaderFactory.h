// Shader descriptions: the factory of one implementation file (".asd") of
// the shader folder, which reads its interface, configuration (driver
// database) and text files and interprets the description into the passes,
// processor, user values and data pumps of a simple shader; and the manager
// that chooses the shader folder and makes one factory per file.
//
// Descriptions are outside input (persistent caches travel in ZUB files):
//   - file names stay inside the shader folder (relative, no "..", not
//     absolute); others are not found;
//   - object sections create only registered, concrete classes derived from
//     zuAttr, zuAttrList, zuAttrListList, zuNodeList, zuNodeListList,
//     zuShaderProcessor, zuShaderFunction, the value objects (int, float,
//     bool, vector and matrix objects) and zuDataPumpInterface; another
//     class fails like an unknown one, with one warning naming it;
//   - list values hold at most kMaxListWords words, each converted to the
//     list's element kind (a word that does not fit fails);
//   - cached files read from ZUB files pass the same checks.
// Every failure leaves the shader one empty pass that draws its children.
#pragma once

#include <zucore/zuDriverDatabase.h>
#include <zusg/zuShader2.h>
#include <zusg/zuShaderFactory.h>

#include <memory>
#include <string>

namespace Qel::Sg {

using Qel::Core::zuMetaField;
using Qel::Core::zuObjectStringMap;
using Qel::Core::zuRegistry;
using Qel::Core::zuStringRefList;
using Qel::Gfx::zuDriverDatabase;

class zuIniShaderFactory : public zuShaderFactory {
    ZU_DECLARE_CLASS(zuIniShaderFactory)
public:
    static constexpr int kMaxListWords = 4096;

    // True only when the description configured the shader; otherwise the
    // base configuration (one empty pass) is applied and false returned.
    bool configureShader(zuSimpleShader* shader, zuInterpretedShaderData* data,
                         zuCapabilityManager* capabilities) override;
    zuSmartPointer<zuStringValue> getInterfaceParameterString(const char* name) override;
    void resetFileCache() override;
    // With caching on: reads every file that configuring could need.
    void preloadFileCache() override;

    // Loads the implementation and its interface; the factory takes the
    // interface section's name and its attributes. False when either does
    // not load or the interface has no "attrs".
    bool setImplementationName(const char* name);
    const char* getImplementationName() const { return _implementationName.c_str(); }
    zuObjectStringMap* getCachedObjects(const char* = nullptr) const { return _cachedObjects; }
    zuObjectStringMap* getFileCache() const { return _fileCache; }
    // How many times a file was read from disk (not from the cache).
    int getDiskReadCount() const { return _diskReads; }

    // Writes the user values of `map` (int, float and bool objects) into the
    // database as parameters of kinds 10, 11 and 12.
    static void addUserParameters(zuDriverDatabase* database, zuObjectStringMap* map);
    // Replaces entry `name` of the map by the group's child list.
    static void addChildMappings(zuObjectStringMap* map, const char* name, zuGroup* group);
    // Sets processor fields to the objects of `objects` read under a name
    // that `values` pairs with a field of `fields`, when the kinds match.
    static void mapProcessorFields(zuShaderProcessor* processor, Qel::Core::zuObjectListBase* objects,
                                   zuStringRefList* names, zuStringRefList* values, zuStringRefList* fields);
    // Assigns `value` to one field of `target` (an object of the field's
    // class, or an object whose "_value" has the field's kind), and binds
    // the pump when given. False on a mismatch.
    bool setValueCheck(zuObject* target, zuMetaField* field, zuObject* value,
                       Qel::Utils::zuDataPumpInterface* pump);

    void preWrite() override;
    void postFileRead() override;
    void userRelease() override;

    // ---- interpretation helpers (also used by tests) ----
    zuRegistry* getImplementation() const { return _implementation; }
    zuRegistry* getInterface() const { return _interface; }
    int getInterfaceSection() const { return _interfaceSection; }

    ZU_FIELD_HANDLE(String, implementationName);
    ZU_FIELD_HANDLE(ObjectRef, fileCache);
    ZU_FIELD_HANDLE(String, interfaceFileName);
    ZU_FIELD_HANDLE(Int, interfaceSection);
    ZU_FIELD_HANDLE(ObjectRef, data);
    ZU_FIELD_HANDLE(ObjectRef, cachedObjects);

protected:
    // ---- files (through the shader folder, with the cache) ----
    // A registry of the caller's own (a fresh parse, also from the cache).
    std::unique_ptr<zuRegistry> loadRegistryFile(const char* name);
    zuSmartPointer<zuStringValue> loadTextFile(const char* name);
    zuSmartPointer<zuDriverDatabase> loadDriverFile(const char* name);
    bool loadImplementationFile(bool force);
    void setImplementation(zuRegistry* registry);
    void setInterface(zuRegistry* registry);
    bool loadInterfaceFile(bool force);
    std::string getConfigurationFileName();
    void cacheConfigFiles(const zuDriverDatabase* database);
    void cacheTokens(const Qel::Gfx::zuDriverToken* token, int depth);

    // ---- interpretation ----
    zuSmartPointer<zuObject> generateObject(const char* section, bool fromUser);
    bool readFieldValue(int section, const char* field, zuObject* object, zuMetaField* metaField,
                        bool& fromUser);
    zuSmartPointer<zuObject> readObjectValue(int section, const char* key, zuMetaObject* type,
                                             zuStringRefList* names);
    void applyConfigurationSettings(const char* file, zuRegistry* implementation, int section,
                                    zuCapabilityManager* capabilities, zuObjectStringMap* mappings);
    bool doConfigure(zuSimpleShader* shader, zuCapabilityManager* capabilities);

    // A list of `type` filled from words; null when a word does not fit.
    zuSmartPointer<zuObject> fillList(zuMetaObject* type, const zuStringRefList& words,
                                      zuStringRefList* names);
    zuSmartPointer<zuObject> evaluateFunction(const char* section);
    zuObject* findMapping(const char* name) const;

    Qel::Core::zuStringRef _implementationName;
    zuSmartPointer<zuObjectStringMap> _fileCache;
    // Run-time, owned: the loaded implementation and interface (the
    // interface may be the implementation itself).
    zuRegistry* _implementation;
    zuRegistry* _interface;
    Qel::Core::zuStringRef _interfaceFileName;
    int _interfaceSection;
    Qel::Core::zuMemoryPool* _mp; // run-time, set while configuring
    zuSmartPointer<zuInterpretedShaderData> _data;
    zuSmartPointer<zuObjectStringMap> _cachedObjects;
    int _diskReads;
    int _depth; // nesting of generateObject
};

// The shader folder and the factory list (static members only).
class zuIniShaderManager : public zuObject {
    ZU_DECLARE_CLASS(zuIniShaderManager)
public:
    // The folder, or null when none is known.
    static Qel::Core::zuFolder* getShaderFolder();
    // Chooses the folder ("shaderFilePath" of section "Shaders", else a
    // "shaders" sub-folder of ".", the engine path, the application path)
    // and makes one factory per implementation file.
    static void refreshFactoryList();
    // Full path of `name` inside the shader folder when that file can be
    // read (letter case of existing names is matched without regard to
    // case), else "". Names that leave the folder are never found.
    static std::string getShaderFilePath(const char* name);
    // The sub-folder of `path` named "shaders" without regard to case, else "".
    static std::string findShaderPath(const char* path);
    // Relative, without "..", not absolute.
    static bool isShaderFileName(const char* name);
    static void registerImplementations(zuShaderInfo* info, const zuStringRefList* names);

    static void zezRegisterUser();
    static void _classDestructor();
};

} // namespace Qel::Sg
