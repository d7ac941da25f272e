#include "sg_test.h"

#include <string>

namespace sgtest {
namespace {

using Qel::Core::zuZUBFile;

// A graph of every node class of the library, with a shared child.
zuSmartPointer<zuGroup> sampleGraph()
{
    auto root = make<zuGroup>("root");
    auto shared = make<zuNode>("shared");
    shared->setFlags(zuNode::IS_COLLIDABLE);
    auto box = make<Qel::Math::zuAABox>();
    box->set(zuVec3f(-1, -2, -3), zuVec3f(1, 2, 3));
    shared->setBound(box);

    auto sw = make<zuSwitch>("switch");
    sw->appendChild(make<zuNode>("off"));
    sw->appendChild(shared);
    sw->appendChild(make<zuNode>("on"));
    sw->activateChild(2);

    auto lod = make<zuLod>("lod");
    lod->appendRange(0);
    lod->appendRange(25);
    lod->setCenter(zuVec3f(1, 2, 3));
    auto h = make<Qel::Core::zuFloatList>();
    h->append({0.5f, 1.5f});
    lod->setHysteresisList(h);
    lod->appendChild(make<zuNode>("near"));
    lod->appendChild(shared);

    auto ts = make<zuTimeSwitch>("time");
    ts->appendChild(make<zuNode>("t2"), 2.0);
    ts->appendChild(make<zuNode>("t1"), 1.0);
    ts->setPlayMode(zuTimeSwitch::BOUNCE);

    auto bb = make<zuBillboard>("billboard");
    bb->setMode(zuBillboard::ABOUT_AXIS);
    bb->setAxis(zuVec3f(1, 0, 0));
    bb->setOrigin(zuVec3f(0, 0.5f, 0));
    auto seg = make<zuSegment>("segment");
    seg->appendChild(shared);
    bb->appendChild(seg);

    for (zuNode* n : {static_cast<zuNode*>(sw.get()), static_cast<zuNode*>(lod.get()),
                      static_cast<zuNode*>(ts.get()), static_cast<zuNode*>(bb.get())})
        root->appendChild(n);
    return root;
}

std::string writeGraph(zuNode* root)
{
    auto f = make<zuZUBFile>();
    f->addObject(root);
    std::string bytes;
    EXPECT_EQ(f->writeToMemory(bytes), 1) << f->getLastError();
    return bytes;
}

TEST(SceneFiles, GraphWrittenAndReadBackIsEqual)
{
    auto root = sampleGraph();
    // Run-time state that must not travel: a chosen level of detail.
    static_cast<zuLod*>(root->getChild(1))->select(4.f);
    std::string bytes = writeGraph(root);

    auto f = make<zuZUBFile>();
    ASSERT_EQ(f->readFromMemory(bytes.data(), bytes.size(), zuNode::getClassMetaSafe()), 1)
        << f->getLastError();
    ASSERT_EQ(f->getRootCount(), 1);
    zuGroup* back = zuGroup::dynamicCast(f->getRoot(0));
    ASSERT_NE(back, nullptr);
    static_cast<zuLod*>(root->getChild(1))->reset();
    EXPECT_TRUE(back->isAlikeDeep(root));

    // Sharing is kept, and parent lists are rebuilt from the child lists.
    auto* sw = zuSwitch::dynamicCast(back->getChild(0));
    auto* lod = zuLod::dynamicCast(back->getChild(1));
    auto* ts = zuTimeSwitch::dynamicCast(back->getChild(2));
    auto* bb = zuBillboard::dynamicCast(back->getChild(3));
    ASSERT_TRUE(sw && lod && ts && bb);
    zuNode* shared = sw->getChild(1);
    EXPECT_EQ(lod->getChild(1), shared);
    EXPECT_EQ(static_cast<zuGroup*>(bb->getChild(0))->getChild(0), shared);
    EXPECT_EQ(shared->getParentCount(), 3);
    EXPECT_EQ(back->getParentCount(), 0);
    EXPECT_EQ(sw->getParent(0), back);
    EXPECT_EQ(shared->getFlags(), zuNode::IS_COLLIDABLE);
    auto* box = Qel::Math::zuAABox::dynamicCast(shared->getBound());
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->getMax(), zuVec3f(1, 2, 3));

    // Selections work on what was read.
    EXPECT_FALSE(sw->isChildActive(0));
    EXPECT_TRUE(sw->isChildActive(2));
    EXPECT_EQ(lod->getLastSelectedLod(), -1);
    EXPECT_EQ(lod->select(30.f * 30.f), shared);
    EXPECT_EQ(ts->getTime(0), 1.0);
    EXPECT_EQ(ts->getPlayMode(), zuTimeSwitch::BOUNCE);
    EXPECT_EQ(ts->getStartTime(), -1.0);
    EXPECT_EQ(bb->getAxis(), zuVec3f(1, 0, 0));
    EXPECT_EQ(bb->getMode(), zuBillboard::ABOUT_AXIS);
}

TEST(SceneFiles, DamagedFilesFailCleanly)
{
    std::string bytes = writeGraph(sampleGraph());
    // Cut short, and flipped bytes all through the file: a clear failure
    // or a graph whose invariants still hold, never a crash.
    for (size_t cut : {size_t(0), size_t(8), bytes.size() / 2, bytes.size() - 1}) {
        auto f = make<zuZUBFile>();
        EXPECT_EQ(f->readFromMemory(bytes.data(), cut), 0) << cut;
        EXPECT_STRNE(f->getLastError(), "");
    }
    for (size_t at = 0; at < bytes.size(); at += 7) {
        std::string bad = bytes;
        bad[at] = char(bad[at] ^ 0x5A);
        auto f = make<zuZUBFile>();
        if (f->readFromMemory(bad.data(), bad.size(), zuNode::getClassMetaSafe()) != 1) continue;
        for (int r = 0; r < f->getRootCount(); ++r) {
            zuGroup* g = zuGroup::dynamicCast(f->getRoot(r));
            if (!g) continue;
            for (int i = 0; i < g->getChildCount(); ++i) {
                if (auto* sw = zuSwitch::dynamicCast(g->getChild(i))) {
                    EXPECT_EQ(sw->getChildMask()->getBitCount(), unsigned(sw->getChildCount()));
                }
            }
        }
    }
}

TEST(SceneFiles, CyclesFromAFileAreBroken)
{
    auto g1 = make<zuGroup>("g1"), g2 = make<zuGroup>("g2");
    g1->appendChild(g2);
    g2->appendChild(make<zuNode>("leaf"));
    // Only a file (or code going around the group) can close the loop.
    g2->getChildList()->append(g1.get());
    std::string bytes = writeGraph(g1);
    g2->getChildList()->remove(1);

    static std::string warnings;
    warnings.clear();
    auto old = Qel::Core::zuSetReportHandler([](int, const char* message) {
        warnings += message;
        return 0;
    });
    auto f = make<zuZUBFile>();
    int ok = f->readFromMemory(bytes.data(), bytes.size(), zuNode::getClassMetaSafe());
    Qel::Core::zuSetReportHandler(old);
    ASSERT_EQ(ok, 1) << f->getLastError();
    EXPECT_NE(warnings.find("cycle"), std::string::npos) << warnings;
    zuGroup* back = zuGroup::dynamicCast(f->getRoot(0));
    ASSERT_NE(back, nullptr);
    int visited = 0;
    std::vector<zuNode*> todo{back};
    while (!todo.empty() && visited < 100) {
        zuNode* n = todo.back();
        todo.pop_back();
        ++visited;
        if (zuGroup* g = zuGroup::dynamicCast(n))
            for (int i = 0; i < g->getChildCount(); ++i) todo.push_back(g->getChild(i));
    }
    EXPECT_LT(visited, 100);
    zuNode::findNamedNodeOfType(back, "nowhere", zuNode::getClassMeta()); // ends
    zuSmartPointer<zuTraversal> t = make<zuTraversal>();
    t->apply(back); // ends
}

TEST(SceneFiles, ReadingExpectsNodes)
{
    auto pool = make<zuMatrixObjectPool>();
    auto f = make<zuZUBFile>();
    f->addObject(pool);
    std::string bytes;
    ASSERT_EQ(f->writeToMemory(bytes), 1);
    auto in = make<zuZUBFile>();
    EXPECT_EQ(in->readFromMemory(bytes.data(), bytes.size(), zuNode::getClassMetaSafe()), 0);
}

} // namespace
} // namespace sgtest
