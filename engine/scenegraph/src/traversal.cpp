/*
 * Walks a scene graph by handing each node to a function found in a table under the handle of the
 * node's class. apply() brackets one dispatch of the root with begin() and end(); dispatch() asks
 * the optional select function first and then the table, and zuTraverseGroup calls dispatch()
 * again for its children, which makes the walk depth-first. The class-wide travProcs table is
 * filled by a class registration callback, so the table has to exist before that callback is
 * installed.
 */
#include <zusg/zuTraversal.h>

namespace Qel::Sg {

ZU_TRAVERSAL_RETURN zuTraverseGroup(zuTraversal* traversal, zuObject* object)
{
    zuNodeList* list = static_cast<zuGroup*>(object)->getChildList();
    if (!list) return ZU_TRAVERSAL_CONTINUE;
    // Count and storage are read per step: a node function may edit the list.
    for (int i = 0; i < list->getCount(); ++i) {
        zuNode* child = (*list)[i];
        if (!child) continue;
        ZU_TRAVERSAL_RETURN r = traversal->dispatch(child);
        // A prune skips the remaining siblings and goes no further: the parent sees a continue and
        // moves on to its next child. A stop is handed up through each enclosing group and ends
        // the walk.
        if (r == ZU_TRAVERSAL_PRUNE) break;
        if (r == ZU_TRAVERSAL_STOP) return ZU_TRAVERSAL_STOP;
    }
    return ZU_TRAVERSAL_CONTINUE;
}

ZU_TRAVERSAL_RETURN zuTraverseNode(zuTraversal*, zuObject*) { return ZU_TRAVERSAL_CONTINUE; }

zuTraversalFunctionList* zuTraversal::travProcs = nullptr;

void zuTraversal::begin(zuNode*) {}
void zuTraversal::end(zuNode*) {}

void zuTraversal::apply(zuNode* root)
{
    if (!root) return;
    begin(root);
    dispatch(root);
    end(root);
}

int64_t zuTraversal::getTimeAsLong()
{
    // Setting a time is not enough to use it: while _userTimeState is off, the global timer
    // answers.
    return _userTimeState ? _timeLong : Qel::Core::zuTimer::getGlobalTimeAsLong();
}

void zuTraversal::setTimeAsLong(int64_t t) { _timeLong = t; }

ZU_TRAVERSAL_RETURN zuTraversal::dispatch(zuObject* object)
{
    if (!object) return ZU_TRAVERSAL_CONTINUE;
    if (_nodeSelectProcEnabled && _nodeSelectProc) {
        switch (_nodeSelectProc(this, static_cast<zuNode*>(object))) {
        case ZU_SELECT_NODE_TRAVERSE: break;
        case ZU_SELECT_NODE_PASS_THROUGH:
            // A plain zuNode takes the table path, as for a full traverse. Other groups have their
            // children walked without their own function being called.
            if (object->getType() == zuNode::getClassMeta()) break;
            // Only groups have children to pass to.
            if (!zuGroup::dynamicCast(object)) return ZU_TRAVERSAL_CONTINUE;
            return zuTraverseGroup(this, object) == ZU_TRAVERSAL_STOP ? ZU_TRAVERSAL_STOP
                                                                      : ZU_TRAVERSAL_CONTINUE;
        default: return ZU_TRAVERSAL_CONTINUE;
        }
    }
    return _dispatch(_travProcs, this, object);
}

zuTraversalFunction zuTraversal::_getFunction(const zuTraversalFunctionList* table,
                                              const zuMetaObject* nodeClass)
{
    if (!table || !nodeClass) return nullptr;
    // A class without a handle carries a negative one, which becomes a huge unsigned number (-1
    // gives 4294967295), so one comparison rejects it together with handles past the end.
    unsigned h = unsigned(nodeClass->getClassHandle());
    return h < unsigned(table->getCount()) ? table->getData()[h] : nullptr;
}

void zuTraversal::_setFunction(zuTraversalFunctionList* table, zuMetaObject* nodeClass,
                               zuTraversalFunction fn)
{
    if (!table || !nodeClass || !zuNode::getClassMeta() || !nodeClass->isDerivedFrom(zuNode::getClassMeta()))
        return;
    int h = nodeClass->getClassHandle();
    if (h < 0) {
        // A class seen for the first time takes the next free slot: with 12 entries it gets handle
        // 12 and the table grows to 13.
        h = table->getCount();
        nodeClass->setClassHandle(h);
    }
    if (h >= table->getCount() && !table->setCount(h + 1)) return;
    table->getData()[h] = fn;
}

void zuTraversal::_registerClass(zuTraversalFunctionList* table, zuMetaObject* nodeClass)
{
    zuNode::getClassMetaSafe();
    zuGroup::getClassMetaSafe();
    if (!nodeClass || !nodeClass->isDerivedFrom(zuNode::getClassMeta())) return;
    _setFunction(table, nodeClass,
                 nodeClass->isDerivedFrom(zuGroup::getClassMeta()) ? &zuTraverseGroup : &zuTraverseNode);
}

void zuTraversal::registerClass(zuMetaObject* nodeClass) { _registerClass(travProcs, nodeClass); }

void zuTraversal::userRegister()
{
    zuTraversalFunctionList::zezRegister();
    if (!travProcs) travProcs = zuTraversalFunctionList::_instantiate();
}

void zuTraversal::zezRegisterUser()
{
    userRegister();
    zuMetaObject::registerClassRegistrationCallback(&zuTraversal::registerClass);
}

void zuTraversal::userUnregister()
{
    // The callback goes first because registerClass writes through travProcs; the null pointer
    // then lets userRegister() build a new table.
    zuMetaObject::unregisterClassRegistrationCallback(&zuTraversal::registerClass);
    zuObject::release(travProcs);
    travProcs = nullptr;
}

void zuTraversal::userInstantiate(bool fromFile)
{
    zuObject::userInstantiate(fromFile);
    cacheTravProcs();
}

void zuTraversal::postFileRead()
{
    zuObject::postFileRead();
    // Function addresses never come from a file.
    cacheTravProcs();
    _nodeSelectProc = nullptr;
    _nodeSelectProcEnabled = false;
}

ZU_CLASS(zuTraversalFunctionList, Qel::Core::zuDataList, ZU_CONCRETE)
ZU_CLASS(zuTraversal, zuObject, ZU_CONCRETE | ZU_USER_HOOK | ZU_CLASS_DESTRUCTOR,
         ZU_FIELD(nodeSelectProcEnabled), ZU_FIELD(nodeSelectProc),
         ZU_FIELD(timeLong).setDefault(int64_t(-1)), ZU_FIELD(userTimeState), ZU_FIELD(travProcs))

} // namespace Qel::Sg
