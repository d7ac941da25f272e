/*
 * Gives the test classes their counters, hook bodies and registrations. Each ZU_CLASS line names a
 * class, its base, its flags and its fields with their defaults, and the hooks of tcHooked do
 * nothing but count their runs in HookLog. The counters are static and so shared by all tests of a
 * process: a test sets them back before the step it measures and reads them after it.
 * registerTestClasses runs most registrations together, so that class names in a file can be
 * found.
 */
#include "test_classes.h"

namespace tc {

int HookLog::instantiate, HookLog::instantiateFromFile, HookLog::construct, HookLog::release,
    HookLog::preWrite, HookLog::postRead, HookLog::postFileRead, HookLog::makeConcrete, HookLog::resetFields;
zuMetaObject* HookLog::concreteFrom;
// Called after a test has made its objects and before the measured step, since making objects may
// run the same hooks and bump the same counters.
void HookLog::clear()
{
    instantiate = instantiateFromFile = construct = release = preWrite = postRead = postFileRead =
        makeConcrete = resetFields = 0;
    concreteFrom = nullptr;
}

// Static because the report handler is a plain function pointer and has no instance to count in.
// Each new catcher sets them back, so a nested one also wipes the count of the outer one.
int ReportCatcher::count, ReportCatcher::answer;
std::string ReportCatcher::last;

// The list holds the count on the child, while the back pointer holds none, so parent and child do
// not keep each other alive. A node added to a second parent stays in the first one's list, but
// _parent names the last.
void tcNode::addChild(tcNode* n)
{
    _children->append(n);
    n->_parent = this;
}

// created() makes the child list together with the node, which is why addChild can append without
// a check for null.
ZU_CLASS(tcNode, zuNamedObject, ZU_CONCRETE, ZU_FIELD(children).created(), ZU_FIELD(parent),
         ZU_FIELD(flags).setDefault(7), ZU_FIELD(weight).setDefault(1.5f))
ZU_CLASS(tcNodeList, zuObjectList, ZU_CONCRETE)
ZU_CLASS(tcShape, tcNode, ZU_CONCRETE, ZU_FIELD(size).setDefaultElements({1.f, 2.f, 3.f}))
ZU_CLASS(tcLight, tcNode, ZU_CONCRETE, ZU_FIELD(intensity).setDefault(0.25))

zuMetaEnum* getTcModeMetaEnum()
{
    static zuMetaEnum* e = nullptr;
    if (!e) {
        static const char* names[] = {"kModeA", "kModeB", "kModeC"};
        static const int values[] = {1, 5, 9};
        // Names and values pair by position, so kModeB at index 1 gets 5; the count 3 must follow
        // the length of both arrays.
        e = zuMetaEnum::createMetaEnum("tcMode", names, values, 3);
    }
    return e;
}

// Several defaults fit only their own width and sign: 60000 is too large for int16_t, 4000000000
// for int32_t, and 1 << 63 for int64_t. The byte arrays name uint8_t because plain number literals
// would be deduced as int.
ZU_CLASS(tcAllKinds, zuObject, ZU_CONCRETE, ZU_FIELD(b).setDefault(true), ZU_FIELD(c).setDefault(-3),
         ZU_FIELD(s).setDefault(-300), ZU_FIELD(i).setDefault(42), ZU_FIELD(l).setDefault(int64_t(1) << 40),
         ZU_FIELD(uc).setDefault(200), ZU_FIELD(us).setDefault(60000), ZU_FIELD(ui).setDefault(4000000000u),
         ZU_FIELD(ul).setDefault(uint64_t(1) << 63), ZU_FIELD(f).setDefault(0.5f),
         ZU_FIELD(d).setDefault(-2.25), ZU_FIELD(mode).setDefault(int(kModeB)).setEnum(&getTcModeMetaEnum),
         ZU_FIELD(text).setDefault("hello"), ZU_FIELD(node), ZU_FIELD(nodes), ZU_FIELD(raw), ZU_FIELD(block),
         ZU_FIELD(fa).setDefaultElements({1.f, 2.f, 3.f, 4.f, 5.f, 6.f}),
         ZU_FIELD(uca).setDefaultElements<uint8_t>({9, 8, 7, 6}), ZU_FIELD(ia).setDefaultElements({-1, 0, 1}),
         ZU_FIELD(v2f).setDefaultElements({0.5f, 1.5f}), ZU_FIELD(v2d).setDefaultElements({2.5, 3.5}),
         ZU_FIELD(v3f).setDefaultElements({0.f, 1.f, 0.f}), ZU_FIELD(v3d).setDefaultElements({1.0, 2.0, 3.0}),
         ZU_FIELD(v3uc).setDefaultElements<uint8_t>({1, 2, 3}),
         ZU_FIELD(v4f).setDefaultElements({1.f, 1.f, 1.f, 1.f}),
         ZU_FIELD(v4d).setDefaultElements({0.0, 0.0, 0.0, 1.0}),
         ZU_FIELD(v4uc).setDefaultElements<uint8_t>({255, 0, 0, 255}),
         ZU_FIELD(m44f).setDefaultElements({1.f, 0.f, 0.f, 0.f, 0.f, 1.f, 0.f, 0.f, 0.f, 0.f, 1.f, 0.f, 0.f,
                                            0.f, 0.f, 1.f}),
         ZU_FIELD(m44d).setDefaultElements({2.0, 0.0, 0.0, 0.0, 0.0, 2.0, 0.0, 0.0, 0.0, 0.0, 2.0, 0.0, 0.0,
                                            0.0, 0.0, 1.0}),
         ZU_FIELD(owned).created(), ZU_FIELD(back), ZU_FIELD(scratch).setDefault(11).runTime())

void tcHooked::userInstantiate(bool fromFile)
{
    (fromFile ? HookLog::instantiateFromFile : HookLog::instantiate)++;
}
void tcHooked::userConstruct() { ++HookLog::construct; }
void tcHooked::userRelease() { ++HookLog::release; }
void tcHooked::userResetFields(bool) { ++HookLog::resetFields; }
void tcHooked::preWrite() { ++HookLog::preWrite; }
void tcHooked::postRead() { ++HookLog::postRead; }
void tcHooked::postFileRead() { ++HookLog::postFileRead; }
void tcHooked::makeConcrete(zuMetaObject*) { ++HookLog::makeConcrete; }
ZU_CLASS(tcHooked, zuNamedObject, ZU_CONCRETE, ZU_FIELD(value).setDefault(3))

ZU_CLASS(tcAbstract, zuNamedObject, ZU_ABSTRACT, ZU_FIELD(oldSeconds))
void tcConcrete::makeConcrete(zuMetaObject* stored)
{
    HookLog::concreteFrom = stored;
    ++HookLog::makeConcrete;
    // Needs _oldSeconds already filled from the file. 1.5 seconds gives 1500000000; the cast drops
    // any part of a nanosecond.
    _nanoseconds = int64_t(_oldSeconds * 1e9);
}
ZU_CLASS(tcConcrete, tcAbstract, ZU_CONCRETE, ZU_FIELD(nanoseconds))

ZU_CLASS(tcReferenced, zuObject, ZU_CONCRETE)
ZU_CLASS(tcReferrer, zuObject, ZU_CONCRETE, ZU_FIELD(target))
ZU_CLASS(tcLazy, zuObject, ZU_CONCRETE)
ZU_CLASS(tcTwice, zuObject, ZU_CONCRETE)

int tcUserHooked::userCalls, tcUserHooked::destructorCalls;
void tcUserHooked::zezRegisterUser() { ++userCalls; }
void tcUserHooked::_classDestructor() { ++destructorCalls; }
ZU_CLASS(tcUserHooked, zuObject, ZU_CONCRETE | ZU_USER_HOOK | ZU_CLASS_DESTRUCTOR)

ZU_CLASS(tcShapeHolder, zuObject, ZU_CONCRETE, ZU_FIELD(item))
ZU_CLASS(tcLightHolder, tcShapeHolder, ZU_CONCRETE, ZU_RESTRICT(item, tcLight))

ZU_CLASS(tcScene, zuInfo, ZU_CONCRETE, ZU_FIELD(root))

int tcGrownOnRead::reads;
// The flag belongs to the test and must live until this pointer is null again, as every postRead
// stores through it.
std::atomic<bool>* tcGrownOnRead::cancelAtRead;
void tcGrownOnRead::postRead()
{
    ++reads;
    if (cancelAtRead) cancelAtRead->store(true);
    (void)setCount(int(_cells)); // a refused growth keeps the list as it was
}
ZU_CLASS(tcGrownOnRead, zuIntList, ZU_CONCRETE, ZU_FIELD(cells))

int tcNeedsPart::partsCounted;
void tcNeedsPart::postFileRead() { partsCounted += _part->getCount(); }
// needed() makes the reader refuse a null part, which postFileRead relies on when it uses _part
// unchecked.
ZU_CLASS(tcNeedsPart, zuObject, ZU_CONCRETE, ZU_FIELD(part).created().needed())

void tcRecordField::userConstruct()
{
    appendMemberField(zuFieldKind::String, "_name", offsetof(tcRecord, name))->setDefault("unnamed");
    zuMetaField* node = appendMemberField(zuFieldKind::ObjectRef, "_node", offsetof(tcRecord, node));
    node->setReferencedType(tcNode::getClassMetaSafe());
    node->setCreated(true);
    appendMemberField(zuFieldKind::Int, "_count", offsetof(tcRecord, count))->setDefault(4);
}
ZU_CLASS(tcRecordField, zuCompoundMetaField, ZU_CONCRETE)

void registerTestClasses()
{
    // readBytes calls this for each file, so registering a class again must do no harm. The
    // classes kept for the registration-order tests are left out, because they must still be
    // untouched when those tests start.
    for (zuVoidFn f :
         {&tcNode::zezRegister, &tcNodeList::zezRegister, &tcShape::zezRegister, &tcLight::zezRegister,
          &tcAllKinds::zezRegister, &tcHooked::zezRegister, &tcAbstract::zezRegister,
          &tcConcrete::zezRegister, &tcShapeHolder::zezRegister, &tcLightHolder::zezRegister,
          &tcScene::zezRegister, &tcGrownOnRead::zezRegister, &tcNeedsPart::zezRegister})
        f();
}

} // namespace tc
