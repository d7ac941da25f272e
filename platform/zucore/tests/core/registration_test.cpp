// Class registration, generated members and instance creation.
#include "test_classes.h"

#include <gtest/gtest.h>

using namespace Qel::Core;
using namespace tc;

// Engine classes are not standard-layout (they have a dispatch table); the
// offsets of their members are what field tables hold, as ZU_CLASS takes them.
#pragma GCC diagnostic ignored "-Winvalid-offsetof"

TEST(Registration, PlaceholderFromLazyLookupIsCompletedInPlace)
{
    // Nothing else in the test program may register tcLazy before this point: the null here and
    // the failed name lookup below only hold for a class nobody has asked for yet.
    EXPECT_EQ(tcLazy::getClassMeta(), nullptr);
    // The lazy lookup makes a meta object without registering it. getClassMeta returns it from
    // then on, but findType does not know its name.
    zuMetaObject* placeholder = tcLazy::getClassTypeLazy();
    ASSERT_NE(placeholder, nullptr);
    EXPECT_EQ(tcLazy::getClassMeta(), placeholder);
    EXPECT_FALSE(placeholder->isRegistered());
    EXPECT_EQ(zuMetaObject::findType("tcLazy"), nullptr);

    // Registration must fill in this same object rather than make a new one, or every pointer
    // taken from the lazy lookup would be left on a dead placeholder.
    zuMetaObject* registered = tcLazy::getClassMetaSafe();
    EXPECT_EQ(registered, placeholder);
    EXPECT_TRUE(registered->getFlags() & 4);
    EXPECT_STREQ(registered->getName(), "tcLazy");
    EXPECT_EQ(registered->getParent(), zuObject::getClassMeta());
    EXPECT_EQ(zuMetaObject::findType("tcLazy"), registered);
    zuSmartPointer<tcLazy> made = tcLazy::_instantiateRef(); // a protected constructor is enough
    EXPECT_TRUE(made);
}

TEST(Registration, RegisteringTwiceRegistersOnce)
{
    // The base class is registered first so that it cannot add to the count; the rise of one at
    // the end is then tcTwice alone.
    zuObject::getClassMetaSafe();
    int before = zuMetaObject::getRegisteredTypeCount();
    tcTwice::zezRegister();
    zuMetaObject* m = tcTwice::getClassMeta();
    tcTwice::zezRegister();
    // The third attempt hands the internal function to zuZezRegister and so goes round
    // zezRegister; it must find the class already registered too.
    zuZezRegister(&tcTwice::zezRegisterInternal);
    EXPECT_EQ(tcTwice::getClassMeta(), m);
    EXPECT_EQ(zuMetaObject::getRegisteredTypeCount(), before + 1);
    // The total alone does not show which class was added, so the entries bearing this name are
    // counted as well.
    int named = 0;
    for (int i = 0; i < zuMetaObject::getRegisteredTypeCount(); ++i)
        named += std::string(zuMetaObject::getRegisteredType(i)->getName()) == "tcTwice";
    EXPECT_EQ(named, 1);
}

TEST(Registration, ReferencedClassRegistersWithItsReferrer)
{
    // This needs tcReferenced to be untouched so far. Only then does its later registration prove
    // that tcReferrer brought it in.
    EXPECT_EQ(zuMetaObject::findType("tcReferenced"), nullptr);
    tcReferrer::zezRegister();
    ASSERT_NE(tcReferenced::getClassMeta(), nullptr);
    EXPECT_TRUE(tcReferenced::getClassMeta()->isRegistered());
    // The field must point to the very meta object the class uses, not to a second one of the same
    // name.
    EXPECT_EQ(tcReferrer::k_target->getReferencedType(), tcReferenced::getClassMeta());
}

TEST(Registration, UserHookRunsOnceAndClassDestructorAtShutdown)
{
    tcUserHooked::zezRegister();
    tcUserHooked::zezRegister();
    EXPECT_EQ(tcUserHooked::userCalls, 1);
    EXPECT_EQ(tcUserHooked::destructorCalls, 0);
    // Registering leaves the destructor count at 0, the first shutdown raises it to 1, and the
    // second must leave it there.
    ZezCore::shutdown();
    ZezCore::shutdown();
    EXPECT_EQ(tcUserHooked::destructorCalls, 1);
}

TEST(Registration, DynamicCastUpAndAcross)
{
    zuSmartPointer<tcShape> shape = tcShape::_instantiateRef();
    // The raw pointer holds no reference, so shape has to stay alive for all the casts below.
    zuObject* asObject = shape;
    EXPECT_EQ(tcNode::dynamicCast(asObject), shape.get());
    EXPECT_EQ(zuNamedObject::dynamicCast(asObject), shape.get());
    EXPECT_EQ(tcShape::dynamicCast(asObject), shape.get());
    // tcShape and tcLight both derive from tcNode, but neither from the other, so a cast across
    // gives null.
    EXPECT_EQ(tcLight::dynamicCast(asObject), nullptr);
    // A null object is a valid argument and casts to null.
    EXPECT_EQ(tcNode::dynamicCast(static_cast<const zuObject*>(nullptr)), nullptr);
    EXPECT_TRUE(shape->isOfType(tcNode::getClassMeta()));
    // The Safe getter registers tcLight if no earlier test did; plain getClassMeta may still
    // return null for it, as the first test shows for tcLazy.
    EXPECT_FALSE(shape->isOfType(tcLight::getClassMetaSafe()));
}

TEST(Registration, InstantiateRefCreatesOnReceiptWithOneReference)
{
    zuMetaObject* m = tcHooked::getClassMetaSafe();
    int before = m->getInstanceCount();
    // The tag is only a request: the instance count stays put until a smart pointer receives it.
    auto tag = tcHooked::_instantiateRef();
    EXPECT_EQ(m->getInstanceCount(), before);
    {
        zuSmartPointer<tcHooked> p = tag;
        EXPECT_EQ(m->getInstanceCount(), before + 1);
        // The receiving pointer holds the only reference, so leaving the block destroys the
        // instance and the count returns to its start.
        EXPECT_EQ(p->getRefCount(), 1);
        EXPECT_EQ(p->getMemoryPool(), zuMemoryPool::getDefaultPool());
    }
    EXPECT_EQ(m->getInstanceCount(), before);

    // The pool is declared outside the block so that it outlives the instance, which gives its
    // memory back on release. One allocation inside the block must become zero allocations and
    // zero bytes after it.
    zuMemoryPool pool("test");
    {
        zuSmartPointer<tcHooked> p = tcHooked::_instantiateRefFromPool(&pool);
        EXPECT_EQ(p->getMemoryPool(), &pool);
        EXPECT_EQ(pool.getAllocationCount(), 1u);
    }
    EXPECT_EQ(pool.getAllocationCount(), 0u);
    EXPECT_EQ(pool.getAllocatedBytes(), 0u);
}

TEST(Registration, CreationRunsDefaultsThenHooksWithoutConstructor)
{
    // The counters are shared by all tcHooked instances, including those of other tests, so they
    // start from zero here.
    HookLog::clear();
    // zuAdopt takes over the reference the raw instance already carries. If it added one of its
    // own, clearing p below would leave one behind and the release hook would not run.
    zuSmartPointer<tcHooked> p = zuAdopt(tcHooked::_instantiate());
    EXPECT_EQ(p->_value, 3);
    EXPECT_EQ(HookLog::instantiate, 1);
    EXPECT_EQ(HookLog::construct, 1);
    EXPECT_EQ(HookLog::resetFields, 1);
    p = nullptr;
    EXPECT_EQ(HookLog::release, 1);
}

TEST(Registration, AbstractClassMakesNoInstanceUnlessAConcreteClassIsNamed)
{
    // The catcher has to be in place before the failing creation, whose single report it counts.
    ReportCatcher reports;
    zuMetaObject* m = tcAbstract::getClassMetaSafe();
    EXPECT_TRUE(m->isAbstract());
    EXPECT_EQ(m->getVTablePointer(), nullptr);
    EXPECT_EQ(m->createInstance(nullptr), nullptr);
    EXPECT_EQ(reports.count, 1);
    EXPECT_FALSE(m->createInstanceRef());

    // With a concrete class named, the same abstract meta object creates an instance, whose type
    // is tcConcrete and not tcAbstract.
    m->setConcreteType(tcConcrete::getClassMetaSafe());
    zuSmartPointer<zuObject> o = m->createInstanceRef();
    ASSERT_TRUE(o);
    EXPECT_EQ(o->getType(), tcConcrete::getClassMeta());
    EXPECT_EQ(static_cast<tcAbstract*>(o.get())->kind(), 2);
    // The meta object lives on after the test, so the redirection is undone; otherwise a later run
    // would get an instance where it expects null.
    m->setConcreteType(nullptr);
}

TEST(Registration, DerivedTypesAndLookupByName)
{
    zuMetaObject* node = tcNode::getClassMetaSafe();
    // Both classes are registered before the walk, so that the result does not depend on which
    // tests ran earlier.
    tcShape::zezRegister();
    tcLight::zezRegister();
    std::vector<std::string> derived;
    for (int i = 0; i < node->getDerivedTypeCount(); ++i)
        derived.push_back(node->getDerivedType(i)->getName());
    EXPECT_NE(std::find(derived.begin(), derived.end(), "tcShape"), derived.end());
    EXPECT_NE(std::find(derived.begin(), derived.end(), "tcLight"), derived.end());
    EXPECT_EQ(std::find(derived.begin(), derived.end(), "tcNode"), derived.end());
    // Valid indices run from 0 to the count minus one; the count itself gives null.
    EXPECT_EQ(node->getDerivedType(node->getDerivedTypeCount()), nullptr);
    EXPECT_EQ(zuMetaObject::findType("tcShape"), tcShape::getClassMeta());
    EXPECT_EQ(zuMetaObject::findType("noSuchClass"), nullptr);
    zuSmartPointer<zuObject> byName = zuMetaObject::findType("tcLight")->createInstanceRef();
    EXPECT_TRUE(byName->isOfType(node));
}

namespace {
// The callback is a plain function without captured state, so the names it sees are kept here and
// each user clears them first.
std::vector<std::string> seen;
void recordClass(zuMetaObject* m) { seen.push_back(m->getName()); }
// Registered by the callback test alone, so that it is new to the registry
// whichever tests ran before.
class tcRegisteredLater : public zuObject {
    ZU_DECLARE_CLASS(tcRegisteredLater)
};
ZU_CLASS(tcRegisteredLater, zuObject, ZU_CONCRETE)
} // namespace

TEST(Registration, CallbacksSeeEarlierAndLaterClasses)
{
    tcNode::zezRegister();
    seen.clear();
    // Registering a callback also reports the classes already known, which is how tcNode,
    // registered above, gets into the list.
    zuMetaObject::registerClassRegistrationCallback(&recordClass);
    EXPECT_NE(std::find(seen.begin(), seen.end(), "tcNode"), seen.end());
    // Emptied again so that tcRegisteredLater can only come from a call made after this line.
    seen.clear();
    zuMetaObject* dyn = zuMetaObject::createDynamic("tcDynamicForCallback", tcNode::getClassMeta());
    ASSERT_NE(dyn, nullptr);
    tcRegisteredLater::zezRegister();
    EXPECT_NE(std::find(seen.begin(), seen.end(), "tcRegisteredLater"), seen.end());
    // Left in place, the callback would go on filling the list during later tests.
    zuMetaObject::unregisterClassRegistrationCallback(&recordClass);
}

TEST(Registration, ClassHandleAndUserFlags)
{
    zuMetaObject* m = tcShape::getClassMetaSafe();
    EXPECT_EQ(m->getClassHandle(), -1);
    m->setClassHandle(12);
    m->setUserFlags(3);
    EXPECT_EQ(tcShape::getClassMeta()->getClassHandle(), 12);
    EXPECT_EQ(m->getUserFlags(), 3);
    // The handle belongs to one class: setting 12 on tcShape leaves its parent tcNode at -1.
    EXPECT_EQ(tcNode::getClassMetaSafe()->getClassHandle(), -1);
}

TEST(Registration, DynamicClassAppendsFieldsInAValueBlock)
{
    zuMetaObject* m = zuMetaObject::createDynamic("tcParams", tcNode::getClassMetaSafe());
    ASSERT_NE(m, nullptr);
    // All fields are appended before the first instance is made, because an instance fixes the
    // size of the block.
    zuMetaField* i = m->appendDynamicField(zuFieldKind::Int, "_count");
    zuMetaField* d = m->appendDynamicField(zuFieldKind::Double, "_scale");
    zuMetaField* s = m->appendDynamicField(zuFieldKind::String, "_label");
    ASSERT_TRUE(i && d && s);
    // The double follows an int, so the block must pad to the next multiple of 8. An int at offset
    // 64, for example, ends at 68, and the double goes to 72.
    EXPECT_EQ(d->getOffset() % 8, 0u);
    // The first dynamic field starts at or after the end of tcNode, so the block cannot overlap
    // the parent's own members.
    EXPECT_GE(i->getOffset(), sizeof(tcNode));
    zuSmartPointer<zuObject> o = m->createInstanceRef();
    ASSERT_TRUE(o);
    EXPECT_TRUE(o->isOfType(tcNode::getClassMeta()));
    EXPECT_TRUE(i->setFromText(o, "5"));
    EXPECT_TRUE(d->setFromText(o, "0.5"));
    s->setString(o, "x");
    EXPECT_EQ(i->getAsText(o), "5");
    EXPECT_EQ(d->getAsText(o), "0.5");
    EXPECT_STREQ(s->getString(o), "x");
    // Fields cannot grow the instances once some exist.
    ReportCatcher reports;
    EXPECT_EQ(m->appendDynamicField(zuFieldKind::Int, "_late"), nullptr);
}

TEST(Registration, UnsoundFieldTablesAreRefusedBeforeTheyTouchMemory)
{
    zuMetaObject* m = zuMetaObject::createDynamic("tcHandBuilt", tcNode::getClassMetaSafe());
    ASSERT_NE(m, nullptr);
    // The fields the class has before the append come first, so the new ones start at this index,
    // which the validation call needs.
    int first = m->getMetaFieldCount();
    // This table, the names, the handle addresses and the offsets below are matched by position,
    // so their order and length must agree.
    const zuMetaFieldFactory table[] = {&zuIntMetaField::create, &zuDoubleMetaField::create,
                                        &zuIntMetaField::create};
    m->instantiateAndAppendFields(table, 3);
    zuIntMetaField* handles[3] = {};
    // Validation reaches the handles through these addresses and stores each accepted field there.
    void* handleAddresses[] = {&handles[0], &handles[1], &handles[2]};
    const char* names[] = {"_inside", "_beyondTheEnd", "_misaligned"};
    // The first offset is a real member. The second is the first byte past the object, so a double
    // there would lie wholly outside it. The third is one byte off an aligned member, which no int
    // may be.
    const size_t offsets[] = {offsetof(tcNode, _flags), sizeof(tcNode), offsetof(tcNode, _flags) + 1};
    ReportCatcher reports;
    // One bad entry is enough for a false result, yet the good entry is kept and usable.
    EXPECT_FALSE(m->setMetaFieldBasicPropertiesAndValidateAll(names, handleAddresses, offsets, first));
    EXPECT_EQ(reports.count, 2);
    EXPECT_EQ(handles[0], m->getMetaField("_inside"));
    EXPECT_EQ(handles[1], nullptr);
    EXPECT_EQ(handles[2], nullptr);
    EXPECT_EQ(m->getMetaField("_beyondTheEnd"), nullptr);
    EXPECT_EQ(m->getMetaField("_misaligned"), nullptr);
    // Three fields were appended and two were refused; the refused ones are taken out again, so
    // the count ends at first + 1 and not first + 3.
    EXPECT_EQ(m->getMetaFieldCount(), first + 1);
    zuSmartPointer<zuObject> o = m->createInstanceRef();
    EXPECT_TRUE(o);
}
