// Traversals: one table of plain functions per traversal class, indexed by
// the node class's handle (kept in the class's meta object), so node classes
// know nothing of traversals and tables can be changed per class at run
// time. Dispatch asks an optional node-select function first.
//
// Return codes: CONTINUE goes on with the next sibling; PRUNE skips the
// remaining siblings (the group walk itself then answers CONTINUE); STOP
// ends the whole walk.
#pragma once

#include <zusg/zuGroup.h>

namespace Qel::Sg {

class zuTraversal;

typedef ZU_TRAVERSAL_RETURN (*zuTraversalFunction)(zuTraversal* traversal, zuObject* object);
typedef ZU_TRAVERSAL_SELECT_NODE_RETURN (*zuNodeSelectFunction)(zuTraversal* traversal, zuNode* node);

// Entry i is the function of the node class whose handle is i.
class zuTraversalFunctionList : public Qel::Core::zuTDataList<zuTraversalFunction> {
    ZU_DECLARE_CLASS(zuTraversalFunctionList)
};

// The default function of groups: dispatches the children in order.
ZU_TRAVERSAL_RETURN zuTraverseGroup(zuTraversal* traversal, zuObject* group);
// The default function of other nodes: does nothing.
ZU_TRAVERSAL_RETURN zuTraverseNode(zuTraversal* traversal, zuObject* node);

class zuTraversal : public zuObject {
    ZU_DECLARE_CLASS(zuTraversal)
public:
    // ---- virtual operations, in slot order ----
    virtual void begin(zuNode* root);
    virtual void end(zuNode* root);
    // begin, dispatch, end; the dispatch result is dropped.
    virtual void apply(zuNode* root);
    // The user time when the user time state is set, else the global
    // timer's (nanoseconds).
    virtual int64_t getTimeAsLong();
    virtual void setTimeAsLong(int64_t t);

    // Runs the object's function (after the node-select function, when
    // enabled). An object whose class has no entry is left alone
    // (CONTINUE).
    ZU_TRAVERSAL_RETURN dispatch(zuObject* object);

    zuTraversalFunction getFunction(zuMetaObject* nodeClass) const
    {
        return _getFunction(_travProcs, nodeClass);
    }
    // Changes the instance's table, which is the class's shared table
    // unless the instance was given one of its own.
    void setFunction(zuMetaObject* nodeClass, zuTraversalFunction fn)
    {
        _setFunction(_travProcs, nodeClass, fn);
    }
    zuTraversalFunctionList* getTraversalFunctions() const { return _travProcs; }
    void setTraversalFunctions(zuTraversalFunctionList* table) { _travProcs = table; }

    void setNodeSelectFunction(zuNodeSelectFunction fn) { _nodeSelectProc = fn; }
    zuNodeSelectFunction getNodeSelectFunction() const { return _nodeSelectProc; }
    void setNodeSelectFunctionState(bool on) { _nodeSelectProcEnabled = on; }
    bool getNodeSelectFunctionState() const { return _nodeSelectProcEnabled; }

    void setTime(int64_t t) { setTimeAsLong(t); }
    int64_t getTime() { return getTimeAsLong(); }
    void setUserTimeState(bool on) { _userTimeState = on; }
    bool getUserTimeState() const { return _userTimeState; }

    // ---- class-wide tables ----
    static zuTraversalFunction _getFunction(const zuTraversalFunctionList* table,
                                            const zuMetaObject* nodeClass);
    // Ignores classes that are not nodes; gives a class without a handle the
    // table's count as its handle; grows the table to cover the handle.
    static void _setFunction(zuTraversalFunctionList* table, zuMetaObject* nodeClass, zuTraversalFunction fn);
    static ZU_TRAVERSAL_RETURN _dispatch(const zuTraversalFunctionList* table, zuTraversal* traversal,
                                         zuObject* object)
    {
        const zuMetaObject* m = object->getType();
        unsigned h = unsigned(m->getClassHandle());
        if (!table || h >= unsigned(table->getCount())) return ZU_TRAVERSAL_CONTINUE;
        zuTraversalFunction fn = table->getData()[h];
        return fn ? fn(traversal, object) : ZU_TRAVERSAL_CONTINUE;
    }
    // Base rule: groups get zuTraverseGroup, other nodes zuTraverseNode.
    static void _registerClass(zuTraversalFunctionList* table, zuMetaObject* nodeClass);
    // The class-registration callback handed to the core.
    static void registerClass(zuMetaObject* nodeClass);
    static int getNodeHandle(const zuMetaObject* nodeClass)
    {
        return nodeClass ? nodeClass->getClassHandle() : -1;
    }
    static int getNodeHandle(const zuNode* node) { return node ? node->getType()->getClassHandle() : -1; }
    static void setNodeHandle(zuMetaObject* nodeClass, int h)
    {
        if (nodeClass) nodeClass->setClassHandle(h);
    }
    static void setNodeHandle(zuNode* node, int h)
    {
        if (node) node->getType()->setClassHandle(h);
    }
    static zuTraversalFunctionList* _getTraversalFunctions() { return travProcs; }
    static void _setTraversalFunctions(zuTraversalFunctionList* table) { travProcs = table; }

    static void userRegister();
    static void zezRegisterUser();
    static void userUnregister();
    static void _classDestructor() { userUnregister(); }

    void userInstantiate(bool fromFile) override;
    void postFileRead() override;

    ZU_FIELD_HANDLE(Bool, nodeSelectProcEnabled);
    ZU_FIELD_HANDLE(RawRef, nodeSelectProc);
    ZU_FIELD_HANDLE(Long, timeLong);
    ZU_FIELD_HANDLE(Bool, userTimeState);
    ZU_FIELD_HANDLE(ObjectRef, travProcs);

protected:
    void cacheTravProcs() { _travProcs = travProcs; }

    bool _nodeSelectProcEnabled;
    zuNodeSelectFunction _nodeSelectProc;
    int64_t _timeLong;
    bool _userTimeState;
    zuSmartPointer<zuTraversalFunctionList> _travProcs;

private:
    static zuTraversalFunctionList* travProcs;
};

} // namespace Qel::Sg
