// The passes of a simple shader, kept apart from the node: per pass the
// attributes pushed before it, the attributes popped after it and the nodes
// it draws (null: the shader's own children), as three parallel lists; and
// the data pumps that animate values of the pass attributes.
#pragma once

#include <zucore/zuAttr.h>
#include <zucore/zuUtils.h>
#include <zusg/zuNode.h>
#include <zusg/zuShaderFactory.h>

namespace Qel::Sg {

using Qel::Attrs::zuAttrList;
using Qel::Attrs::zuAttrListList;
using Qel::Utils::zuDataPumpInfo;

class zuShaderData : public zuObject {
    ZU_DECLARE_CLASS(zuShaderData)
public:
    // ---- virtual operations added after zuObject's, in slot order ----
    // Sets the count of the three lists (new entries null).
    virtual void setPassCount(int n);
    virtual void appendPass(zuAttrList* push, zuAttrList* pop, zuNodeList* children);
    // Empties the three lists and drops the data pumps.
    virtual void removeAll();

    int getPassCount() const { return _attrPushLists->getCount(); }
    zuAttrList* getPushList(int i) const { return _attrPushLists->get(i); }
    void setPushList(int i, zuAttrList* list) { _attrPushLists->set(i, list); }
    zuAttrList* getPopList(int i) const { return _attrPopLists->get(i); }
    void setPopList(int i, zuAttrList* list) { _attrPopLists->set(i, list); }
    zuNodeList* getChildList(int i) const { return _childLists->get(i); }
    zuNodeListList* getChildLists() const { return _childLists; }
    void setChildList(int i, zuNodeList* list) { _childLists->set(i, list); }
    zuDataPumpInfo* getDataPumps() const { return _dataPumps; }
    void setDataPumps(zuDataPumpInfo* pumps) { _dataPumps = pumps; }

    // The child lists are brought to the pass count after a read (new
    // entries null), so the three lists stay parallel.
    void postFileRead() override;

    ZU_FIELD_HANDLE(ObjectRef, attrPushLists);
    ZU_FIELD_HANDLE(ObjectRef, attrPopLists);
    ZU_FIELD_HANDLE(ObjectRef, dataPumps);
    ZU_FIELD_HANDLE(ObjectRef, childLists);

protected:
    zuSmartPointer<zuAttrListList> _attrPushLists;
    zuSmartPointer<zuAttrListList> _attrPopLists;
    zuSmartPointer<zuDataPumpInfo> _dataPumps;
    zuSmartPointer<zuNodeListList> _childLists;
};

// Shader data that is never written to files (its four fields are run-time).
class zuTransientShaderData : public zuShaderData {
    ZU_DECLARE_CLASS(zuTransientShaderData)
public:
    static void zezRegisterUser();
};

// The data of an interpreted shader: the factory that builds its passes and
// the application's named values handed to that factory.
class zuInterpretedShaderData : public zuTransientShaderData {
    ZU_DECLARE_CLASS(zuInterpretedShaderData)
public:
    zuShaderFactory* getFactory() const { return _factory; }
    void setFactory(zuShaderFactory* factory);
    Qel::Core::zuObjectStringMap* getObjectMappings() const { return _objectMappings; }
    void setObjectMappings(Qel::Core::zuObjectStringMap* map) { _objectMappings = map; }

    ZU_FIELD_HANDLE(ObjectRef, factory);
    ZU_FIELD_HANDLE(ObjectRef, objectMappings);

protected:
    zuSmartPointer<zuShaderFactory> _factory;
    zuSmartPointer<Qel::Core::zuObjectStringMap> _objectMappings;
};

} // namespace Qel::Sg
