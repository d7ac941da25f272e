// Shader factories, the "shaderInfo" record, the shader folder, and the
// description factory's file loading with its cache.
#include <zucore/zuFiles.h>
#include <zusg/zuIniShaderFactory.h>
#include <zusg/zuSgEnums.h>
#include <zusg/zuShaderProcessor.h>

#include <strings.h>

#include <filesystem>

namespace Qel::Sg {

using Qel::Core::zuAdopt;
using Qel::Core::zuMetaField;

namespace fs = std::filesystem;
using Qel::Core::zuFolder;
using Qel::Core::zuStringObj;
using Qel::Core::zuStringRef;
using Qel::Core::zuZUBResource;

// Keeps a registry of shader factories in one info record of the system directory, and builds
// description-driven factories from text files in the shader folder. refreshFactoryList picks the
// folder first, then gives each implementation name to a new zuIniShaderFactory, which loads its
// implementation registry, finds the interface section in it or in a second file, and takes its
// own name and attributes from there. File text passes through loadTextFile, which checks the
// name, consults the per-factory cache and resolves the path in the shared folder. Lookups by name
// fall back to the factory called "empty".
const char* const zuShaderInfo::emptyName = "empty";
const char* const zuShaderInfo::infoName = "shaderInfo";

namespace {

// Shared by the path lookups of all description factories. It is null when refreshFactoryList
// found no folder and after the class destructor has run; getShaderFilePath then returns an empty
// string, so uncached file loads fail.
zuSmartPointer<zuFolder> gShaderFolder;

// The base configuration: one pass, one empty list pushed and popped,
// drawing the shader's children.
bool applyBaseConfiguration(zuSimpleShader* shader, Qel::Core::zuMemoryPool* pool)
{
    zuShaderData* data = shader->getShaderData();
    // Without shader data the function fails before touching anything, so the shader keeps its
    // state.
    if (!data) return false;
    zuSmartPointer<zuAttrList> list = zuAdopt(zuAttrList::_instantiateFromPool(pool));
    // Old passes go first, so configuring the same shader twice still leaves one pass instead of
    // adding a second.
    data->removeAll();
    data->appendPass(list, list, nullptr);
    shader->reset();
    return true;
}

// A file name or path component matched without regard to case inside
// `dir`: the real name, or "" when there is none.
std::string findEntryIgnoringCase(const fs::path& dir, const std::string& name)
{
    std::error_code ec;
    // An exact match wins outright and saves the directory scan.
    if (fs::exists(dir / name, ec)) return name;
    std::string found;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        std::string n = it->path().filename().string();
        // Directory order is unspecified, so among several matches the smallest in byte order is
        // kept to make the result repeatable. With "Foo.asd" and "FOO.asd" on disk, a request for
        // "foo.asd" gives "FOO.asd".
        if (strcasecmp(n.c_str(), name.c_str()) == 0 && (found.empty() || n < found)) found = n;
    }
    return found;
}

} // namespace

// ---- zuShaderFactory -------------------------------------------------------------------------

zuMetaEnum* zuShaderFactory::getFILE_CACHING_MODEMetaEnum()
{
    return zuGetSgMetaEnum(zuSgEnum::ShaderFactoryFileCachingMode);
}

// The base factory ignores the interpreted data and the capability manager. A null shader gives
// false, since the && stops before the helper dereferences it.
bool zuShaderFactory::configureShader(zuSimpleShader* shader, zuInterpretedShaderData*, zuCapabilityManager*)
{
    return shader && applyBaseConfiguration(shader, getMemoryPool());
}

zuSmartPointer<zuStringValue> zuShaderFactory::getInterfaceParameterString(const char*) { return {}; }

// Moving to NO_CACHING drops the texts held so far; a change between the other modes keeps them.
// Setting the current mode again returns early and clears nothing.
void zuShaderFactory::setFileCachingMode(FILE_CACHING_MODE mode)
{
    if (int(mode) == _fileCachingMode) return;
    _fileCachingMode = int(mode);
    if (mode == NO_CACHING) resetFileCache();
}

// Names and types live in two parallel lists, where index i of one belongs to index i of the
// other, so both must grow together. A name already present, compared with regard to case, gets
// its new type in place instead of a second entry.
void zuShaderFactory::appendAttr(const char* name, const char* type)
{
    for (int i = 0, n = _attrNames->getCount(); i < n; ++i) {
        Qel::Core::zuNamedObject* entry = _attrNames->get(i);
        if (!entry || strcmp(entry->getName(), name ? name : "") != 0) continue;
        entry->setName(name);
        if (Qel::Core::zuNamedObject* t = _attrTypes->get(i)) t->setName(type);
        return;
    }
    zuSmartPointer<Qel::Core::zuNamedObject> n =
        zuAdopt(Qel::Core::zuNamedObject::_instantiateFromPool(getMemoryPool()));
    n->setName(name);
    zuSmartPointer<Qel::Core::zuNamedObject> t =
        zuAdopt(Qel::Core::zuNamedObject::_instantiateFromPool(getMemoryPool()));
    t->setName(type);
    _attrNames->append(n);
    _attrTypes->append(t);
}

// ---- zuShaderInfo ----------------------------------------------------------------------------

zuShaderInfo* zuShaderInfo::getSystemInfo()
{
    return zuShaderInfo::dynamicCast(
        zuZUBResource::getGlobal()->getSystemDirectory()->getInfoByName(infoName));
}

// Returns the first factory whose name matches exactly, case included, or null for no match or a
// null name.
zuShaderFactory* zuShaderInfo::findFactory(const char* name) const
{
    for (int i = 0, n = _factoryList->getCount(); i < n; ++i) {
        zuShaderFactory* f = _factoryList->get(i);
        if (f && name && strcmp(f->getName(), name) == 0) return f;
    }
    return nullptr;
}

// An unknown or null name yields the "empty" factory, so the result is null only when that one is
// absent from the list too.
zuObject* zuShaderInfo::resolve(const char* name)
{
    if (zuShaderFactory* f = findFactory(name)) return f;
    return findFactory(emptyName);
}

// A factory counts as external when it is in this record's list and does not use PERSISTENT_CACHE.
// One with a persistent cache, or one that was never registered here, gives false.
bool zuShaderInfo::writesAsExternal(const zuObject* object)
{
    auto* factory = zuShaderFactory::dynamicCast(object);
    return factory && _factoryList->find(factory) >= 0 &&
           factory->getFileCachingMode() != zuShaderFactory::PERSISTENT_CACHE;
}

// The untyped pointer is cast straight to zuObject, so callers must pass an address that really is
// one. When the object qualifies, this record becomes the directory's external dependency, and
// resolve can later find the factory by name.
bool zuShaderInfo::attemptResolve(Qel::Core::zuDirectory* directory, void* object)
{
    if (!directory || !object || !writesAsExternal(static_cast<zuObject*>(object))) return false;
    directory->addExternalDependency(this);
    return true;
}

void zuShaderInfo::zezRegisterUser()
{
    // An existing record is kept with its factories, so repeated registration neither duplicates
    // nor empties it.
    if (getSystemInfo()) return;
    zuSmartPointer<zuShaderInfo> info = zuAdopt(zuShaderInfo::_instantiateFromPool(nullptr));
    info->setName(infoName);
    zuSmartPointer<zuShaderFactory> empty = zuAdopt(zuShaderFactory::_instantiateFromPool(nullptr));
    // This entry is what resolve falls back to, so it is put in place before the record is
    // published.
    empty->setName(emptyName);
    info->_factoryList->append(empty);
    zuZUBResource::getGlobal()->getSystemDirectory()->appendInfo(info);
}

void zuShaderInfo::_classDestructor()
{
    zuZUBResource::getGlobal()->getSystemDirectory()->removeInfo(infoName);
}

// ---- zuIniShaderManager ----------------------------------------------------------------------

zuFolder* zuIniShaderManager::getShaderFolder() { return gShaderFolder; }

// Accepts relative names only. Null, empty, rooted and drive-letter names fail, and so does any
// component that is exactly "..": "a/../b" is refused while "a..b/c" passes. Both slash styles
// separate components, whatever the platform.
bool zuIniShaderManager::isShaderFileName(const char* name)
{
    if (!name || !*name || name[0] == '/' || name[0] == '\\') return false;
    if (std::isalpha(static_cast<unsigned char>(name[0])) && name[1] == ':') return false; // drive letter
    // No component may climb out of the folder.
    const char* p = name;
    while (*p) {
        const char* end = p;
        while (*end && *end != '/' && *end != '\\') ++end;
        if (end - p == 2 && p[0] == '.' && p[1] == '.') return false;
        p = *end ? end + 1 : end;
    }
    return true;
}

// Walks the name down from the shader folder and returns the full path of a regular file that
// could be opened, or an empty string on any failure. For "Sub\.\x.asd" the separators become "/",
// the "." is skipped, and "Sub" and "x.asd" are each matched against the disk.
std::string zuIniShaderManager::getShaderFilePath(const char* name)
{
    if (!gShaderFolder || !isShaderFileName(name)) return {};
    // Each component by its real name, matched without regard to case.
    fs::path path(gShaderFolder->getFullName());
    std::string rest(name);
    for (char& c : rest)
        if (c == '\\') c = '/';
    size_t start = 0;
    while (start < rest.size()) {
        size_t slash = rest.find('/', start);
        std::string part = rest.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        start = slash == std::string::npos ? rest.size() : slash + 1;
        // Doubled slashes and "." add nothing to the path, so "a//b" and "a/./b" both resolve as
        // "a/b".
        if (part.empty() || part == ".") continue;
        std::string real = findEntryIgnoringCase(path, part);
        if (real.empty()) return {};
        path /= real;
    }
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) return {};
    zuSmartPointer<Qel::Core::zuFile> file = zuAdopt(Qel::Core::zuFile::_instantiateFromPool(nullptr));
    // Opening the file proves it can be read, and the full name is then taken from the open file
    // object.
    if (!file->open(path.string().c_str(), "r")) return {};
    std::string full = file->getFullName();
    file->close();
    return full;
}

// Looks one level below the given path for a sub-folder called "shaders" in any letter case, and
// returns its full name. A null or empty path, or one without sub-folders, gives an empty string,
// which lets the caller go on to its next candidate.
std::string zuIniShaderManager::findShaderPath(const char* path)
{
    if (!path || !*path) return {};
    zuSmartPointer<zuFolder> folder = zuAdopt(zuFolder::_instantiateFromPool(nullptr));
    folder->setFolderName(path);
    zuSmartPointer<zuStringRefList> names = zuAdopt(zuStringRefList::_instantiateFromPool(nullptr));
    if (folder->listSubFolders(names) == 0) return {};
    for (int i = 0, n = names->getCount(); i < n; ++i) {
        const char* entry = names->get(i).c_str();
        if (strcasecmp(entry, "shaders") != 0) continue;
        if (!folder->appendRelativePath(entry)) return {};
        return folder->getFullName();
    }
    return {};
}

void zuIniShaderManager::registerImplementations(zuShaderInfo* info, const zuStringRefList* names)
{
    if (!info || !names) return;
    for (int i = 0, n = names->getCount(); i < n; ++i) {
        zuSmartPointer<zuIniShaderFactory> factory =
            zuAdopt(zuIniShaderFactory::_instantiateFromPool(nullptr));
        // A file that fails to load is skipped before the list is touched, so a factory registered
        // earlier under the same name stays in use.
        if (!factory->setImplementationName(names->get(i).c_str())) continue;
        zuShaderFactoryList* list = info->getFactoryList();
        // Same-named factories are removed before the new one is appended, because findFactory
        // returns the first match and would otherwise keep finding the old one. Counting down
        // keeps the remaining indices valid after a removal.
        for (int k = list->getCount() - 1; k >= 0; --k)
            if (list->get(k) && strcmp(list->get(k)->getName(), factory->getName()) == 0) list->remove(k);
        list->append(factory);
    }
}

// Can be called again to pick up changed settings or files: factories that load replace their
// namesakes, and others already in the list remain. The folder must be settled before the names
// are registered, because each factory reads its files through it.
void zuIniShaderManager::refreshFactoryList()
{
    zuShaderInfo::zezRegister();
    zuFolder::zezRegister();
    zuShaderInfo* info = zuShaderInfo::getSystemInfo();
    if (!info) return;
    zuRegistry* settings = Qel::Core::ZezCore::getGlobalRegistry();
    const int section = settings->findSection("Shaders");
    // The folder: the setting as given, else a "shaders" sub-folder.
    std::string folder;
    // The presence of the key decides, not its value: a key that is there but empty suppresses the
    // search and leaves no shader folder.
    if (section >= 0 && settings->hasKey(section, "shaderFilePath")) {
        settings->getValue(section, "shaderFilePath", folder, "");
    } else {
        // The bases are tried in this order and the first with a "shaders" sub-folder wins, so one
        // under the current directory takes precedence over the two others.
        for (const char* base :
             {".", Qel::Core::ZezCore::getMorvanePath(), Qel::Core::ZezCore::getApplicationPath()}) {
            folder = findShaderPath(base);
            if (!folder.empty()) break;
        }
    }
    gShaderFolder = nullptr;
    if (!folder.empty()) {
        gShaderFolder = zuAdopt(zuFolder::_instantiateFromPool(nullptr));
        gShaderFolder->setFolderName(folder.c_str());
    }
    // The implementation files: the setting, else every ".asd" file.
    zuSmartPointer<zuStringRefList> names = zuAdopt(zuStringRefList::_instantiateFromPool(nullptr));
    // An explicit list replaces the folder scan entirely, so files not named in it are not
    // registered.
    if (section >= 0 && settings->hasKey(section, "implementations")) {
        settings->getValue(section, "implementations", names.get());
    } else if (gShaderFolder) {
        zuSmartPointer<zuStringRefList> files = zuAdopt(zuStringRefList::_instantiateFromPool(nullptr));
        gShaderFolder->listFiles(files);
        for (int i = 0, n = files->getCount(); i < n; ++i) {
            const char* f = files->get(i).c_str();
            const char* dot = strrchr(f, '.');
            if (dot && strcasecmp(dot, ".asd") == 0) names->append(files->get(i));
        }
    }
    registerImplementations(info, names);
}

void zuIniShaderManager::zezRegisterUser() { refreshFactoryList(); }

void zuIniShaderManager::_classDestructor() { gShaderFolder = nullptr; }

// ---- zuIniShaderFactory: files ------------------------------------------------------------------

void zuIniShaderFactory::resetFileCache() { _fileCache->removeAll(); }

// Unless the cache is persistent, the texts are dropped before writing so that they do not go into
// the file. This empties the live cache as well, so the next load reads from disk again.
void zuIniShaderFactory::preWrite()
{
    zuShaderFactory::preWrite();
    if (getFileCachingMode() != PERSISTENT_CACHE) resetFileCache();
}

void zuIniShaderFactory::postFileRead()
{
    zuShaderFactory::postFileRead();
    // Both maps are made here if the read left them null, because the reset and the loop below use
    // the file cache unconditionally.
    if (!_fileCache) _fileCache = zuAdopt(zuObjectStringMap::_instantiateFromPool(getMemoryPool()));
    if (!_cachedObjects) _cachedObjects = zuAdopt(zuObjectStringMap::_instantiateFromPool(getMemoryPool()));
    if (getFileCachingMode() != PERSISTENT_CACHE) resetFileCache();
    // Cached entries read from a file are honoured only under names that
    // stay inside the shader folder, and only as texts.
    for (int i = _fileCache->getCount() - 1; i >= 0; --i)
        if (!zuIniShaderManager::isShaderFileName(_fileCache->getName(i)) ||
            !zuStringValue::dynamicCast(_fileCache->getObject(i)))
            _fileCache->remove(_fileCache->getName(i));
}

void zuIniShaderFactory::userRelease()
{
    // The interface goes first: if it is the same registry as the implementation, this only clears
    // the pointer, and the next call deletes the object once.
    setInterface(nullptr);
    setImplementation(nullptr);
    zuShaderFactory::userRelease();
}

// Takes ownership of the registry and deletes the previous one. An interface pointer that aliases
// the old registry is cleared first, or it would be left dangling; a separate interface registry
// is not touched.
void zuIniShaderFactory::setImplementation(zuRegistry* registry)
{
    if (_implementation == registry) return;
    if (_interface == _implementation) _interface = nullptr;
    delete _implementation;
    _implementation = registry;
}

// Takes ownership unless the registry is also the implementation. The two pointers may be equal,
// and the shared object is then deleted by setImplementation alone.
void zuIniShaderFactory::setInterface(zuRegistry* registry)
{
    if (_interface == registry) return;
    if (_interface != _implementation) delete _interface;
    _interface = registry;
}

// Returns the text of a file in the shader folder, or null. The name is checked before the cache
// is consulted, so a refused name fails even if it has an entry.
zuSmartPointer<zuStringValue> zuIniShaderFactory::loadTextFile(const char* name)
{
    if (!name || !zuIniShaderManager::isShaderFileName(name)) return {};
    const bool caching = getFileCachingMode() != NO_CACHING;
    // Entries are keyed by the name as the caller gave it, not by the resolved path. A hit needs
    // neither the disk nor the shader folder.
    if (caching)
        if (auto* cached = zuStringValue::dynamicCast(_fileCache->lookup(name))) return cached;
    std::string path = zuIniShaderManager::getShaderFilePath(name);
    if (path.empty()) return {};
    std::string bytes;
    // A shader description is a small text file, read as settings are.
    if (!Qel::Core::zuReadNamedFile(path.c_str(), Qel::Core::kSettingsFileKind, bytes)) return {};
    // Counts successful reads from disk; cache hits and failures leave it unchanged. Failures are
    // not cached either, so a file that appears later is found on the next call.
    ++_diskReads;
    zuSmartPointer<zuStringValue> text = zuAdopt(zuStringValue::_instantiateFromPool(getMemoryPool()));
    text->setValue(bytes.c_str());
    if (caching) _fileCache->add(name, text);
    return text;
}

// The cache holds text, not parsed registries, so each call parses anew and hands the caller a
// registry of its own. Both a missing file and a parse failure give null.
std::unique_ptr<zuRegistry> zuIniShaderFactory::loadRegistryFile(const char* name)
{
    zuSmartPointer<zuStringValue> text = loadTextFile(name);
    if (!text) return {};
    auto registry = std::make_unique<zuRegistry>();
    if (!registry->loadFromText(text->getValue())) return {};
    return registry;
}

zuSmartPointer<zuDriverDatabase> zuIniShaderFactory::loadDriverFile(const char* name)
{
    zuSmartPointer<zuStringValue> text = loadTextFile(name);
    if (!text) return {};
    // Loading goes into a deep copy of the global database, so the shader's file starts from the
    // global contents without altering them.
    zuSmartPointer<zuDriverDatabase> database = zuAdopt(
        static_cast<zuDriverDatabase*>(zuDriverDatabase::getGlobal()->createCopy(Qel::Core::kCopyDeep)));
    if (!database || !database->load(text->getValue(), name)) return {};
    return database;
}

// Unforced, it reuses the registry already held. Otherwise the old registry is replaced even when
// loading fails, so afterwards the implementation is either freshly read or null.
bool zuIniShaderFactory::loadImplementationFile(bool force)
{
    if (!force && _implementation) return true;
    std::unique_ptr<zuRegistry> loaded = loadRegistryFile(_implementationName.c_str());
    // A new implementation invalidates the interface found in the old one.
    setInterface(nullptr);
    _interfaceFileName = zuStringRef();
    _interfaceSection = -1;
    setImplementation(loaded.release());
    return _implementation != nullptr;
}

// Finds the section that describes the shader's parameters, following the implementation's
// "Interface" section. On success _interface is set and _interfaceSection is a valid index; on
// failure _interface is null and the index negative. Forcing reloads the implementation too.
bool zuIniShaderFactory::loadInterfaceFile(bool force)
{
    if (!force && _interface) return true;
    if (!loadImplementationFile(force)) return false;
    setInterface(nullptr);
    _interfaceFileName = zuStringRef();
    _interfaceSection = -1;
    const int section = _implementation->findSection("Interface");
    if (section < 0) return false;
    std::string fileName, sectionName;
    // The file name is optional and defaults to the implementation file itself, but the section
    // name on the next line is required.
    _implementation->getValue(section, "fileName", fileName, _implementationName.c_str());
    if (!_implementation->getValue(section, "section", sectionName, "")) return false;
    const std::string implementationPath = zuIniShaderManager::getShaderFilePath(_implementationName.c_str());
    const std::string interfacePath = zuIniShaderManager::getShaderFilePath(fileName.c_str());
    if (interfacePath.empty()) return false;
    // Resolved paths are compared rather than names, so different spellings of one file count as
    // the same. With no "fileName" given, both paths are equal and the implementation registry is
    // shared instead of being parsed a second time.
    if (strcasecmp(implementationPath.c_str(), interfacePath.c_str()) != 0) {
        std::unique_ptr<zuRegistry> loaded = loadRegistryFile(fileName.c_str());
        if (!loaded) return false;
        setInterface(loaded.release());
    } else {
        setInterface(_implementation);
    }
    _interfaceSection = _interface->findSection(sectionName.c_str());
    if (_interfaceSection < 0) {
        // The pointer must be cleared here: an unforced call returns true as soon as _interface is
        // set, and would then report success with a negative section index.
        setInterface(nullptr);
        return false;
    }
    _interfaceFileName = fileName;
    return true;
}

std::string zuIniShaderFactory::getConfigurationFileName()
{
    if (!loadImplementationFile(false)) return {};
    std::string name;
    _implementation->getValue(_implementation->findSection("configuration"), "fileName", name, "");
    return name;
}

// Returns a new string object for each call. Null means a null name, no usable interface or a
// missing key, so a key with an empty value can be told apart from an absent one.
zuSmartPointer<zuStringValue> zuIniShaderFactory::getInterfaceParameterString(const char* name)
{
    if (!name || !loadInterfaceFile(false)) return {};
    std::string value;
    if (!_interface->getValue(_interfaceSection, name, value, "")) return {};
    zuSmartPointer<zuStringValue> text = zuAdopt(zuStringValue::_instantiateFromPool(getMemoryPool()));
    text->setValue(value.c_str());
    return text;
}

// Rebuilds the factory from the named file and returns false if the implementation, the interface
// or the "attrs" list is missing. The caller should discard a factory that returns false, as
// registerImplementations does, since the new file name is already stored by then.
bool zuIniShaderFactory::setImplementationName(const char* name)
{
    _implementationName = name ? zuStringRef(name) : zuStringRef();
    setInterface(nullptr);
    setImplementation(nullptr);
    _interfaceFileName = zuStringRef();
    _interfaceSection = -1;
    // Without this, the forced loads below could be answered with text cached earlier instead of
    // the file's present content.
    resetFileCache();
    if (!loadImplementationFile(true) || !loadInterfaceFile(true)) return false;
    // The factory is named after its interface section, not after its file, and this is the name
    // that registration and findFactory compare.
    setName(_interface->getSectionName(_interfaceSection));
    zuSmartPointer<zuStringRefList> attrs = zuAdopt(zuStringRefList::_instantiateFromPool(getMemoryPool()));
    if (!_interface->getValue(_interfaceSection, "attrs", attrs.get())) return false;
    for (int i = 0, n = attrs->getCount(); i < n; ++i) {
        const char* attr = attrs->get(i).c_str();
        std::string type;
        // An attribute "width" takes its type from the key "width.type" in the same section. One
        // without a type is reported and skipped, and the rest still load.
        if (_interface->getValue(_interfaceSection, (std::string(attr) + ".type").c_str(), type, ""))
            appendAttr(attr, type.c_str());
        else
            zuReportWarning("attr \"%s\" has no type.  Ignoring.", attr);
    }
    return true;
}

// Groups are walked recursively. A leaf whose name carries the "file" extension has its value
// loaded as a file name; the returned text is ignored, as the purpose is to fill the cache.
void zuIniShaderFactory::cacheTokens(const Qel::Gfx::zuDriverToken* token, int depth)
{
    // Nesting is bounded by the database's own parser; a guard all the same.
    if (!token || depth > 64) return;
    if (token->getKind() == Qel::Gfx::zuDriverToken::kGroup) {
        for (int i = 0, n = token->getChildCount(); i < n; ++i) cacheTokens(token->getChild(i), depth + 1);
        return;
    }
    zuStringObj key(token->getName());
    if (key.checkFileExtension("file")) loadTextFile(token->getValue());
}

void zuIniShaderFactory::cacheConfigFiles(const zuDriverDatabase* database)
{
    for (int i = 0, n = database->getTokenCount(); i < n; ++i) cacheTokens(database->getToken(i), 0);
}

// Gathers into the cache the files this shader refers to: implementation, interface,
// configuration, the files named in the configuration's tokens, and those named by keys with the
// "file" extension in the implementation. Files that cannot be loaded are passed over silently.
void zuIniShaderFactory::preloadFileCache()
{
    // With caching off, loadTextFile stores nothing, so the reads would be wasted.
    if (getFileCachingMode() == NO_CACHING) return;
    // Loaded again so that the files pass through the cache.
    if (!loadImplementationFile(true)) return;
    loadInterfaceFile(true);
    const std::string configuration = getConfigurationFileName();
    if (!configuration.empty())
        if (zuSmartPointer<zuDriverDatabase> database = loadDriverFile(configuration.c_str()))
            cacheConfigFiles(database);
    // Covers all sections of the implementation registry. A separate interface file is cached as
    // text, but its own keys are not searched for further files.
    for (int s = 0, n = _implementation->getSectionCount(); s < n; ++s)
        for (int k = 0, keys = _implementation->getKeyCount(s); k < keys; ++k) {
            zuStringObj key(_implementation->getKeyName(s, k));
            if (key.checkFileExtension("file")) loadTextFile(_implementation->getKeyValue(s, k));
        }
}

// The interface section defaults to -1, the value the loaders use for "none". The two registry
// pointers are not among the declared fields, so their lifetime rests on setInterface,
// setImplementation and userRelease.
ZU_CLASS(zuShaderFactory, Qel::Core::zuNamedObject, ZU_CONCRETE, ZU_FIELD(attrNames).created(),
         ZU_FIELD(attrTypes).created(),
         ZU_FIELD(fileCachingMode).setEnum(&zuShaderFactory::getFILE_CACHING_MODEMetaEnum))
ZU_CLASS(zuShaderFactoryList, Qel::Core::zuObjectList, ZU_CONCRETE)
ZU_CLASS(zuShaderInfo, Qel::Core::zuInfo, ZU_CONCRETE | ZU_USER_HOOK | ZU_CLASS_DESTRUCTOR,
         ZU_FIELD(factoryList).created())
ZU_CLASS(zuIniShaderFactory, zuShaderFactory, ZU_CONCRETE, ZU_FIELD(implementationName),
         ZU_FIELD(fileCache).created(), ZU_FIELD(interfaceFileName).runTime(),
         ZU_FIELD(interfaceSection).setDefault(-1).runTime(), ZU_FIELD(data).runTime(),
         ZU_FIELD(cachedObjects).created().runTime())
ZU_CLASS(zuIniShaderManager, zuObject, ZU_CONCRETE | ZU_USER_HOOK | ZU_CLASS_DESTRUCTOR)

} // namespace Qel::Sg
