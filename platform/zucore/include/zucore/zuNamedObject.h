// Named objects and infos (the named roots of ZUB files that resolve
// references by name).
#pragma once

#include <zucore/zuLists.h>

namespace Qel::Core {

class zuDirectory;

class zuNamedObject : public zuObject {
    ZU_DECLARE_CLASS(zuNamedObject)
public:
    // Copies the text (UTF-8); null clears the name.
    void setName(const char* name) { _name = name ? zuStringRef(name) : zuStringRef(); }
    // "" when the object has no name.
    const char* getName() const { return _name.c_str(); }
    const zuStringRef& getNameRef() const { return _name; }
    bool hasName() const { return !_name.isEmpty(); }

    ZU_FIELD_HANDLE(String, name);

protected:
    zuStringRef _name;
};

class zuNamedObjectList : public zuTObjectList<zuNamedObject> {
    ZU_DECLARE_CLASS(zuNamedObjectList)
};
class zuMetaObjectList : public zuObjectList {
    ZU_DECLARE_CLASS(zuMetaObjectList)
public:
    zuMetaObject* get(int i) const { return reinterpret_cast<zuMetaObject*>(zuObjectList::get(i)); }
};

// An info: a named object that stands for the content of a file (a scene,
// an animation database, the shaders) and resolves names in it.
class zuInfo : public zuNamedObject {
    ZU_DECLARE_CLASS(zuInfo)
public:
    // The object named `name` among the objects reachable from this info
    // (named objects only; the info itself for its own name); null if none.
    virtual zuObject* resolve(const char* name);
    // Gives the info a chance to resolve what the directory could not;
    // true when it did. The base answers false.
    virtual bool attemptResolve(zuDirectory* directory, void* data);
    // Whether a named object reachable from this info is written by name
    // when the info is an external dependency of a file being written
    // (false: the object is written in full). The base answers true.
    virtual bool writesAsExternal(const zuObject* /*object*/) { return true; }
};

class zuInfoList : public zuTObjectList<zuInfo> {
    ZU_DECLARE_CLASS(zuInfoList)
};

} // namespace Qel::Core
