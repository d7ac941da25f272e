// Matrix and value objects, vector packing, data pumps.
#include <zucore/zuUtils.h>
#include <zucore/zuReport.h>
#include "../zub_roundtrip.h"

#include <gtest/gtest.h>

using namespace Qel::Core;
using namespace Qel::Math;
using namespace Qel::Utils;

namespace {

TEST(MatrixObject, StartsAsIdentityAndCopies)
{
    zuSmartPointer<zuMatrixObject> m = zuAdopt(zuMatrixObject::_instantiate());
    EXPECT_TRUE(m->getMatrix().isIdentity());
    zuMatrix44f t;
    t.makeTranslation(1, 2, 3);
    m->setMatrix(t);
    // The copy comes back typed as the zuObject base, so reading the matrix needs a cast down to
    // zuMatrixObject.
    zuSmartPointer<zuObject> c = m->createCopyRef();
    EXPECT_EQ(static_cast<zuMatrixObject*>(c.get())->getMatrix(), t);
    EXPECT_TRUE(c->isAlikeShallow(m));
    m->resetFields();
    EXPECT_TRUE(m->getMatrix().isIdentity());
    EXPECT_EQ(zuMatrixObject::k_m->getName(), std::string("_m"));
}

TEST(Compression, RoundTripWithinOneStep)
{
    zuSmartPointer<zuVec3fList> l = zuAdopt(zuVec3fList::_instantiate());
    l->append({zuVec3f(-2, 0, 1), zuVec3f(6, 3.3f, -0.7f), zuVec3f(0.1f, 0.2f, 0.3f)});
    zuSmartPointer<zuUnsignedShortList> q = zuAdopt(zuUnsignedShortList::_instantiate());
    float base = 0, range = 0;
    // One base and one range serve all components of all vectors, not one pair per axis. Here the
    // smallest component is -2 and the largest is 6, so the range is 8, and three vectors give 9
    // codes in x, y, z order. Index 3 is therefore the x of the second vector, the 6.
    zuCompressVec3fList(l, q, base, range);
    EXPECT_FLOAT_EQ(base, -2);
    EXPECT_FLOAT_EQ(range, 8);
    ASSERT_EQ(q->getCount(), 9);
    EXPECT_EQ(q->get(0), 0);     // the minimum
    EXPECT_EQ(q->get(3), 65535); // the maximum
    zuVec3f back[3];
    zuUncompressVec3fArray(q->getData(), base, range, back, 3);
    // The tolerance is one full quantization step, 8 / 65535 or about 0.00012, so the test holds
    // whether the encoder rounds or truncates.
    for (int i = 0; i < 3; ++i)
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(back[i][k], l->get(i)[k], range / 65535.0f);

    // Constant components: range 0, every value decodes to the base.
    zuSmartPointer<zuVec4fList> c = zuAdopt(zuVec4fList::_instantiate());
    c->append(zuVec4f(2, 2, 2, 2));
    zuCompressVec4fList(c, q, base, range);
    EXPECT_EQ(range, 0);
    zuVec4f v;
    zuUncompressVec4fArray(q->getData(), base, range, &v, 1);
    EXPECT_EQ(v, zuVec4f(2, 2, 2, 2));
    // An empty list.
    EXPECT_TRUE(c->setCount(0));
    // q still holds the codes of the previous call, so a count of 0 shows that the output list is
    // replaced rather than appended to.
    zuCompressVec4fList(c, q, base, range);
    EXPECT_EQ(q->getCount(), 0);
    EXPECT_EQ(range, 0);
}

// Drops the report and keeps no tally, so refusals are judged by what update returns.
int countingHandler(int, const char*) { return 0; }

TEST(DataPump, MovesFieldValuesThroughTheManager)
{
    zuSmartPointer<zuVec4fObject> material = zuAdopt(zuVec4fObject::_instantiate());
    material->setValue(zuVec4f(1, 0.5f, 0.25f, 1));
    zuSmartPointer<zuVec4fObject> target = zuAdopt(zuVec4fObject::_instantiate());

    zuSmartPointer<zuDataPumpInterface> in = zuAdopt(zuDataPumpInterface::_instantiate());
    in->setSource(material, "_value");
    // The field name must have resolved to the class's own field descriptor. ASSERT stops here,
    // since a pump without a source field would make the later checks meaningless.
    ASSERT_EQ(in->getSourceMetaField(), zuVec4fObject::k_value);
    zuSmartPointer<zuDataPump> pump = zuAdopt(zuDataPump::_instantiate());
    pump->setInterface(in);
    pump->setDestination(target, "_value");
    EXPECT_EQ(pump->getDestObj(), target.get());

    zuSmartPointer<zuDataPumpInfo> info = zuAdopt(zuDataPumpInfo::_instantiate());
    info->setName("pumps");
    info->appendDataPump(pump);
    zuSmartPointer<zuDataPumpManager> mgr = zuAdopt(zuDataPumpManager::_instantiate());
    mgr->appendInfo(info);
    mgr->appendInfo(info); // once only
    EXPECT_EQ(mgr->getInfoCount(), 1);
    // The value travels from material through the interface and the pump into target. The manager
    // returns 1 with its single pump succeeding and 0 below when that pump is refused.
    EXPECT_EQ(mgr->update(0), 1);
    EXPECT_EQ(target->getValue(), zuVec4f(1, 0.5f, 0.25f, 1));

    // A destination of another kind is refused and left alone.
    zuSmartPointer<zuIntObject> wrong = zuAdopt(zuIntObject::_instantiate());
    wrong->setValue(7);
    pump->setDestination(wrong, "_value");
    // The handler covers just the updates that are expected to fail. Checks before the restore use
    // EXPECT, because a failing ASSERT would return early and leave this handler installed for
    // later tests.
    zuReportHandler old = zuSetReportHandler(&countingHandler);
    EXPECT_EQ(mgr->update(1), 0);
    // The second refusal has the right object but a field name it lacks.
    pump->setDestination(target, "_noSuchField");
    EXPECT_EQ(mgr->update(2), 0);
    zuSetReportHandler(old);
    EXPECT_EQ(wrong->getValue(), 7);
}

TEST(DataPump, InfoPersistsWithItsBindings)
{
    zuSmartPointer<zuFloatObject> src = zuAdopt(zuFloatObject::_instantiate());
    src->setValue(2.5f);
    zuSmartPointer<zuFloatObject> dst = zuAdopt(zuFloatObject::_instantiate());
    zuSmartPointer<zuDataPumpInterface> in = zuAdopt(zuDataPumpInterface::_instantiate());
    in->setSource(src, "_value");
    zuSmartPointer<zuDataPump> pump = zuAdopt(zuDataPump::_instantiate());
    pump->setInterface(in);
    pump->setDestination(dst, "_value");
    zuSmartPointer<zuDataPumpInfo> info = zuAdopt(zuDataPumpInfo::_instantiate());
    info->setName("scenePumps");
    info->appendDataPump(pump);

    // The root list is empty, so the pump, its interface and both float objects can reach the file
    // only through the info.
    const std::string bytes = zutest::zubBytes({}, info);
    ASSERT_FALSE(bytes.empty());
    zuSmartPointer<zuZUBFile> r = zutest::zubRead(bytes);
    ASSERT_EQ(r->getLastError(), std::string());
    // back and p are raw pointers into what was read, so r has to stay in scope while they are
    // used.
    auto* back = zuDataPumpInfo::dynamicCast(r->getInfoByName("scenePumps"));
    ASSERT_NE(back, nullptr);
    ASSERT_EQ(back->getDataPumpCount(), 1);
    zuDataPump* p = back->getDataPump(0);
    EXPECT_STREQ(p->getDestFieldName(), "_value");
    // The pump runs directly, without a manager. dst was given no value before writing, so the 2.5
    // has to come from this update through the restored bindings.
    ASSERT_TRUE(p->update(0));
    EXPECT_EQ(static_cast<zuFloatObject*>(p->getDestObj())->getValue(), 2.5f);
}

} // namespace
