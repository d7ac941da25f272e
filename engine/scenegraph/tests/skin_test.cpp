/*
 * Covers the nodes that tie drawn geometry to a skeleton. The first tests renumber or remove bones
 * and check that the selects inside a skin's graph follow. The drawing tests push small bone and
 * blend palettes on a traversal, walk a graph, and read the result from the dumped output or from
 * the attribute stack where the geometry is met. A select that cannot find its matrices hides its
 * subtree, leaving an output with nothing but the closing default. Joints are walked without
 * palettes and fill in their blending matrices on the way.
 */
#include "character_fixture.h"
#include "render_fixture.h"

namespace sgtest {
namespace {

zuSmartPointer<zuModelViewMatrixBoneSelect> boneSelect(int index, const char* name)
{
    auto s = make<zuModelViewMatrixBoneSelect>(name);
    s->setMatrixIndex(index);
    return s;
}

// root( s2 s3( s7 leaf ) none ) with bone selects at 2, 3 (holding 7) and -1.
struct SkinGraph : ::testing::Test {
    void SetUp() override
    {
        // The classes are registered before the first node of the graph is made.
        Qel::libZUSg_zezRegister();
        skin = make<zuSkin>("skin");
        root = make<zuGroup>("root");
        s2 = boneSelect(2, "s2");
        s3 = boneSelect(3, "s3");
        s7 = boneSelect(7, "s7");
        none = boneSelect(-1, "none");
        leaf = make<zuNode>("leaf");
        s3->appendChild(s7);
        s3->appendChild(leaf);
        root->appendChild(s2);
        root->appendChild(s3);
        root->appendChild(none);
        skin->setSkinnedGraph(root);
    }
    // The fixture holds its own references, so a node taken out of the graph can still be
    // inspected afterwards.
    zuSmartPointer<zuSkin> skin;
    zuSmartPointer<zuGroup> root;
    zuSmartPointer<zuModelViewMatrixBoneSelect> s2, s3, s7, none;
    zuSmartPointer<zuNode> leaf;
};

// Indices from the given one upward grow by one: 3 becomes 4 and the nested 7 becomes 8, while 2
// stays. Index -1 means no bone and stays even when counting from 0. A skin without a graph
// answers false.
TEST_F(SkinGraph, IncrementingFromBoneThreeRenumbersNestedSelectsButNeverMinusOne)
{
    ASSERT_TRUE(skin->incrementBoneIndices(3));
    EXPECT_EQ(s2->getMatrixIndex(), 2);
    EXPECT_EQ(s3->getMatrixIndex(), 4);
    EXPECT_EQ(s7->getMatrixIndex(), 8);
    EXPECT_EQ(none->getMatrixIndex(), -1);
    ASSERT_TRUE(skin->incrementBoneIndices(0));
    EXPECT_EQ(none->getMatrixIndex(), -1);
    EXPECT_FALSE(make<zuSkin>()->incrementBoneIndices(0));
}

// The select for bone 3 leaves the graph and its children s7 and leaf take its place in order,
// between s2 and none. Indices above 3 drop by one, so 7 becomes 6. The removed select must end up
// with neither children nor parents.
TEST_F(SkinGraph, RemovingABoneDropsItsSelectAndMovesItsChildrenUp)
{
    ASSERT_TRUE(skin->removeBone(3));
    EXPECT_EQ(s2->getMatrixIndex(), 2);
    EXPECT_EQ(s7->getMatrixIndex(), 6);
    ASSERT_EQ(root->getChildCount(), 4);
    EXPECT_EQ(root->getChild(0), s2.get());
    EXPECT_EQ(root->getChild(1), s7.get());
    EXPECT_EQ(root->getChild(2), leaf.get());
    EXPECT_EQ(root->getChild(3), none.get());
    EXPECT_EQ(s3->getChildCount(), 0);
    EXPECT_EQ(s3->getParentCount(), 0);
    EXPECT_EQ(leaf->getParent(0), root.get());
}

// Setting the count to 0 empties the list but keeps its capacity. With no index left, both
// transforms are answered as identity matrices rather than null.
TEST(Skin, BlendMatrixIndexCountKeepsItsStorage)
{
    Qel::libZUSg_zezRegister();
    auto select = make<zuBlendMatrixSelect>();
    select->setBlendMatrixIndexCount(4);
    const int capacity = select->getBlendMatrixIndices()->getCapacity();
    select->setBlendMatrixIndexCount(0);
    EXPECT_EQ(select->getBlendMatrixIndexCount(), 0);
    EXPECT_EQ(select->getBlendMatrixIndices()->getCapacity(), capacity);
    const zuMatrix44f *m, *inverse;
    select->getSkeletonTransform(m, inverse);
    EXPECT_TRUE(m->isIdentity());
    EXPECT_TRUE(inverse->isIdentity());
}

// Drawing with the palettes an actor pushes: bones of 4 entries, blend
// matrices of 2.
struct SelectDrawing : TraversalFixture {
    zuMatrix44f bones[4], blend[2];
    void SetUp() override
    {
        TraversalFixture::SetUp();
        for (int i = 0; i < 4; ++i) bones[i].makeTranslation(float(10 * i), 0, 0);
        // Entry 0 is overwritten with a move along y, so the root's share can be told apart from
        // the x of the other bones.
        bones[0].makeTranslation(0, 1, 0);
        for (int i = 0; i < 2; ++i) blend[i].makeTranslation(float(100 + i), 0, 0);
    }
    // A frame with the palettes pushed around the walk.
    std::string framed(zuNode* root, bool palettes = true)
    {
        t->reset();
        // The counts passed here are the limits the selects are held to: bone indices 0 to 3 and
        // blend indices 0 and 1.
        if (palettes) {
            t->pushBoneMatrixPalette(bones, 4);
            t->pushBlendMatrixPalette(blend, 2);
        }
        t->apply(root);
        return dump(t->getOutput());
    }
};

TEST_F(SelectDrawing, BoneSelectDrawsWithItsBoneOverTheRoot)
{
    auto select = boneSelect(2, "s");
    select->appendChild(geometry("g"));
    // Bone 2 gives x = 20 and the root adds y = 1.
    EXPECT_EQ(framed(select), std::string("mv(20,1,0) time geo:g ") + kFrameEnd);
}

TEST_F(SelectDrawing, BoneSelectsThatCannotDrawHideTheirSubtree)
{
    ReportRecorder reports;
    // With 4 entries, index 4 is the first one out of range.
    auto outside = boneSelect(4, "outside");
    outside->appendChild(geometry("g"));
    EXPECT_EQ(framed(outside), std::string("default:zuClearAttr"));
    EXPECT_EQ(framed(outside), std::string("default:zuClearAttr"));
    // Two frames with the same bad index make only one report, so a broken select does not report
    // again every frame.
    EXPECT_EQ(reports.count(), 1);
    auto noPalette = boneSelect(1, "free");
    noPalette->appendChild(geometry("h"));
    EXPECT_EQ(framed(noPalette, false), std::string("default:zuClearAttr"));
}

TEST_F(SelectDrawing, BlendSelectPicksItsPaletteOrDrawsNothing)
{
    ReportRecorder reports;
    auto select = make<zuBlendMatrixSelect>("skinned");
    select->setBlendMatrixIndexCount(2);
    select->setBlendMatrixIndex(0, 1);
    select->setBlendMatrixIndex(1, 0);
    select->appendChild(geometry("g"));
    t->reset();
    t->pushBoneMatrixPalette(bones, 4);
    t->pushBlendMatrixPalette(blend, 2);
    // The blend matrices in force where the geometry is met.
    static zuBlendMatricesAttr* seen;
    // The variable is static so that the lambda below can write to it without a capture. It is
    // cleared here because a static keeps its value between runs.
    seen = nullptr;
    t->setNodeSelectFunction([](zuTraversal* tr, zuNode* node) {
        if (zuGeometry::dynamicCast(node)) {
            const int h = zuAttrStackManager::getAttrHandle(zuBlendMatricesAttr::getClassMeta(), 0);
            seen = zuBlendMatricesAttr::dynamicCast(
                static_cast<zuCommonTraversal*>(tr)->getAttrStackManager()->getTop(h));
        }
        // The walk has to continue past each node, or the geometry below the select would never be
        // reached.
        return ZU_SELECT_NODE_TRAVERSE;
    });
    t->setNodeSelectFunctionState(true);
    t->apply(select);
    // The callback is switched off before the later frames, which are checked by their output
    // alone.
    t->setNodeSelectFunctionState(false);
    ASSERT_NE(seen, nullptr);
    ASSERT_EQ(seen->getCount(), 2);
    // Index list {1, 0} turns the palette order around, so entry 0 has x = 101 and entry 1 has x =
    // 100.
    EXPECT_EQ(seen->getEntry(0).getTranslation().x, 101.0f);
    EXPECT_EQ(seen->getEntry(1).getTranslation().x, 100.0f);
    EXPECT_EQ(reports.count(), 0);

    select->setBlendMatrixIndex(1, 2); // past the palette of 2
    EXPECT_EQ(framed(select), std::string("default:zuClearAttr"));
    EXPECT_EQ(framed(select, false), std::string("default:zuClearAttr"));
    // One bad index hides the whole select, and so does a missing palette. The two failed frames
    // together make one report.
    EXPECT_EQ(reports.count(), 1);
}

TEST_F(SelectDrawing, JointWalkComputesBlendingMatricesUnderItsParent)
{
    auto parent = make<zuTransform>("p");
    const zuMatrix44f p = [] {
        zuMatrix44f m;
        m.makeTranslation(0, 0, 5);
        return m;
    }();
    parent->setMatrix(&p);
    auto j1 = make<zuJoint>("j1"), j2 = make<zuJoint>("j2");
    zuMatrix44f m1, m2, inv;
    m1.makeTranslation(1, 0, 0);
    m2.makeTranslation(2, 0, 0);
    inv.makeTranslation(-1, 0, 0);
    j1->setMatrix(&m1);
    j2->setMatrix(&m2);
    j1->setInverseTransform(&inv);
    // A joint that was never given an inverse answers the identity, not null.
    EXPECT_TRUE(j2->getInverseTransform()->isIdentity());
    auto b1 = make<Qel::Utils::zuMatrixObject>(), b2 = make<Qel::Utils::zuMatrixObject>();
    j1->setBlendingMatrix(b1);
    j2->setBlendingMatrix(b2);
    parent->appendChild(j1);
    j1->appendChild(j2);
    j2->appendChild(geometry("g"));
    // The geometry is drawn with the plain product of the chain, 1 + 2 along x and 5 along z. The
    // inverse of j1 must not enter it.
    EXPECT_EQ(framed(parent, false), std::string("mv(3,0,5) time geo:g ") + kFrameEnd);
    // For j1 the inverse cancels its own move, 1 - 1 = 0, leaving the parent's z of 5. For j2 the
    // identity inverse changes nothing.
    EXPECT_EQ(b1->getMatrix().getTranslation(), zuVec3f(0, 0, 5));
    EXPECT_EQ(b2->getMatrix().getTranslation(), zuVec3f(3, 0, 5));
}

} // namespace
} // namespace sgtest
