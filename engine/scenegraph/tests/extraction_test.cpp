// Skeletons, animations and skins extracted from a character graph, and the
// database's bone edits that keep them in step.
#include "character_fixture.h"
#include "mesh_fixtures.h"
#include "sequence_fixture.h"

#include <zusg/zuCompileTraversal.h>

#include <string>

namespace sgtest {

// A source that is no key-frame sequence: a fixed translation.
class zuTestFixedSource : public zuTransformSource {
    ZU_DECLARE_CLASS(zuTestFixedSource)
public:
    using zuTransformSource::getMatrix;
    // The time is ignored, so the result is (3, 0, 0) at any moment, the rest translation the
    // skeleton test expects for "fixed". The using line above keeps the base's other getMatrix
    // overloads visible, which this override would otherwise hide.
    bool getMatrix(zuMatrix44f& m, int64_t) override
    {
        m.makeTranslation(3, 0, 0);
        return true;
    }
};
ZU_CLASS(zuTestFixedSource, zuTransformSource, Qel::Core::ZU_CONCRETE)

namespace {

using Qel::Utils::zuMatrixObject;

// Has to run before a test makes objects of these classes. The Character constructor calls it,
// while tests that build Records by hand call it themselves.
void registerExtractionClasses()
{
    registerAnimationTestClasses();
    zuTestFixedSource::zezRegister();
    zuTestTurnSource::zezRegister();
}

// Makes a sequence with key i at 1 + i seconds, turned by 10 * i degrees about Z. Three keys lie
// at 1, 2 and 3 seconds and last 2 seconds. At least one key is needed, since the duration is the
// key count less one and is stored unsigned.
zuSmartPointer<zuTransformSequence1_5> keyed(unsigned char channels, const std::vector<zuVec3f>& translations,
                                             const std::vector<zuVec3f>& scales = {})
{
    const size_t n = std::max(translations.size(), scales.size());
    auto s = make<zuTransformSequence1_5>();
    s->setComponentChannels(channels);
    s->setKeyFrameCount(int(n));
    for (int i = 0; i < int(n); ++i) {
        s->setTimeAsLong(i, seconds(1 + i));
        const zuQuaternionf q = aboutZ(10.f * float(i));
        s->setQuaternion(i, &q);
        // The longer list sets the key count, so each list is checked against its own size before
        // it is read. Keys beyond the shorter list get no value from here.
        if (size_t(i) < translations.size()) s->setTranslation(i, &translations[size_t(i)]);
        if (size_t(i) < scales.size()) s->setScale(i, &scales[size_t(i)]);
    }
    s->setKeyFrameTimeOffset(seconds(0.25));
    s->setDuration(uint64_t(seconds(double(n) - 1)));
    return s;
}

zuMatrix44f translation(float x, float y, float z)
{
    zuMatrix44f m;
    m.makeTranslation(x, y, z);
    return m;
}

// A compile traversal whose records are written by hand, as a walk would
// leave them: record 0 is the root entry.
struct Records {
    zuSmartPointer<zuCompileTraversal> t = make<zuCompileTraversal>();
    // The root entry comes first with parent -1, so records added by a test start at index 1 and a
    // parent of 0 means the root.
    Records() { add("", -1, nullptr, zuMatrix44f::identity()); }
    // Appends one matrix and one record together, so that both lists keep the same length and
    // index i describes the same node in each. parent is a record index, not a bone index; entries
    // that are no node use -2.
    zuCompiledTransform* add(const char* name, int parent, zuTransformSource* source, const zuMatrix44f& m,
                             bool isNode = true)
    {
        auto attr = make<zuModelViewMatrixAttr>();
        attr->setMatrix(m);
        auto record = make<zuCompiledTransform>();
        record->_name = name;
        record->_parentIdx = parent;
        record->_source = source;
        record->_isNode = isNode;
        t->getMvmList()->append(attr);
        t->getXformInfoList()->append(record);
        // Returned so that a test can pass it to joint() later. The list holds the record once the
        // local smart pointer is gone.
        return record;
    }
    // A joint's record: its inverse bind matrix and matrix object.
    void joint(zuCompiledTransform* record, const zuMatrix44f* inverse, zuMatrixObject* blending)
    {
        // The inverse matrix is handed over by address, so the caller keeps it alive until the
        // extraction has run.
        record->_invJoint = inverse;
        // The count is read before the append and is therefore the index the new matrix object
        // will get.
        record->_moIdx = t->getMatrixObjects()->getCount();
        t->getMatrixObjects()->append(blending);
    }
};

// ---- skeleton -----------------------------------------------------------------------------------

TEST(SkeletonExtraction, NodeRecordsBecomeBonesWithJointsInBoneOrder)
{
    registerExtractionClasses();
    Records r;
    // The spine stands at (0, 3, 0), the hips' (0, 1, 0) plus its own (0, 2, 0), so its inverse
    // bind matrix moves by (0, -3, 0).
    zuMatrix44f invSpine = translation(0, -3, 0), invArm = translation(-1, -3, 0);
    auto moArm = make<zuMatrixObject>(), moSpine = make<zuMatrixObject>();
    r.add("hips", 0, keyed(zuTransformSequence::TRANSLATION, {{0, 1, 0}, {0, 2, 0}}),
          zuMatrix44f::identity());
    r.add("", -2, nullptr, zuMatrix44f::identity(), false); // a vertex-blend entry, no node
    // This is record 3 but becomes bone 2, because the vertex-blend entry before it gives no bone.
    // The arm names its parent as record 3, and extraction has to turn that into bone 2.
    zuCompiledTransform* spine = r.add("spine", 1, nullptr, translation(0, 2, 0));
    zuCompiledTransform* arm = r.add("arm", 3, makeTurn(0), zuMatrix44f::identity());
    r.add("fixed", 3, zuAdopt(zuTestFixedSource::_instantiate()), zuMatrix44f::identity());
    // The keys hold (9, 9, 9), but the translation channel is not switched on. The rest
    // translation must come out as 0 and not as the key value.
    r.add("noTranslation", 1, keyed(zuTransformSequence::QUATERNION_ROTATION, {{9, 9, 9}}),
          zuMatrix44f::identity());
    // Matrix objects in walk order: the arm's first, the spine's second.
    r.joint(arm, &invArm, moArm);
    r.joint(spine, &invSpine, moSpine);
    auto hipsNode = make<zuTransform>("hips"), spineNode = make<zuTransform>("spine");
    spineNode->setFlags(zuNode::IS_DYNAMIC | 1);
    // This list has no entry for the root, so entry 1, the spine, belongs to bone 2. The odd flag
    // value on the spine shows below that flags reach the right bone.
    r.t->getTransformList()->append(hipsNode);
    r.t->getTransformList()->append(spineNode);

    auto s = make<zuSkeleton>();
    ASSERT_TRUE(s->extractFromCompileTraversal(r.t, "Hero"));
    EXPECT_STREQ(s->getName(), "Hero");
    const std::vector<std::string> names = {"", "hips", "spine", "arm", "fixed", "noTranslation"};
    const std::vector<int> parents = {-1, 0, 1, 2, 2, 1};
    // Rest translations come from different places: the hips' from the first key, the spine's from
    // its matrix and that of "fixed" from its source.
    const std::vector<zuVec3f> rest = {{0, 0, 0}, {0, 1, 0}, {0, 2, 0}, {0, 0, 0}, {3, 0, 0}, {0, 0, 0}};
    // Blend indices follow the order of the matrix objects, so the arm has 0 and the spine 1. The
    // inverse joint matrices below follow bone order instead, with the spine first. The test uses
    // opposite orders so that a mix-up of the two shows.
    const std::vector<int> blend = {-1, -1, 1, 0, -1, -1};
    ASSERT_EQ(s->getBoneCount(), int(names.size()));
    for (int i = 0; i < s->getBoneCount(); ++i) {
        SCOPED_TRACE(names[size_t(i)]);
        EXPECT_EQ(s->getBoneName(i), names[size_t(i)]);
        EXPECT_EQ(s->getParent(i), parents[size_t(i)]);
        EXPECT_TRUE(s->getBoneTranslation(i)->equals(rest[size_t(i)], 1e-6f));
        EXPECT_EQ(s->getBoneInfo(i)->getBlendMatrixIndex(), blend[size_t(i)]);
    }
    EXPECT_EQ(s->getJointCount(), 2);
    EXPECT_EQ(*s->getInverseJointMatrix(0), invSpine); // the spine comes first in bone order
    EXPECT_EQ(*s->getInverseJointMatrix(1), invArm);
    EXPECT_EQ(s->getBoneInfo(0)->getFlags(), zuNode::IS_DYNAMIC);
    EXPECT_EQ(s->getBoneInfo(2)->getFlags(), zuNode::IS_DYNAMIC | 1);
}

// ---- animation ----------------------------------------------------------------------------------

struct PruneCase {
    const char* name;
    unsigned char channels;
    std::vector<zuVec3f> translations, scales;
    // Which channels the track's copy of the source should still have after extraction. A dropped
    // translation also clears the bone's translation bit.
    bool keepsTranslation, keepsScale;
};

void PrintTo(const PruneCase& c, std::ostream* os) { *os << c.name; }

class TrackPruning : public ::testing::TestWithParam<PruneCase> {};

TEST_P(TrackPruning, ChannelsThatBarelyMoveAreDropped)
{
    registerExtractionClasses();
    const PruneCase& c = GetParam();
    Records r;
    auto source = keyed(c.channels, c.translations, c.scales);
    // The single bone is record 1 and so track 1; the root's track 0 brings the track count to 2.
    r.add("bone", 0, source, zuMatrix44f::identity());
    auto a = make<zuAnimation>();
    ASSERT_TRUE(a->extractFromCompileTraversal(r.t, "Walk"));
    ASSERT_EQ(a->getTrackCount(), 2);
    auto* copy = zuTransformSequence1_5::dynamicCast(a->getAnimationTrack(1)->getSource());
    ASSERT_NE(copy, nullptr);
    // Pruning clears channels, so it must work on a copy. The graph still plays the source, and
    // its channels are compared again at the end.
    EXPECT_NE(copy, source.get());
    EXPECT_EQ((copy->getComponentChannels() & zuTransformSequence::TRANSLATION) != 0, c.keepsTranslation);
    EXPECT_EQ((copy->getComponentChannels() & zuTransformSequence::SCALE) != 0, c.keepsScale);
    // The translation bit and the translation channel have to agree. The root has no source, so
    // its bit stays clear.
    EXPECT_EQ(a->getUseAnimationTranslationBool(1), c.keepsTranslation);
    EXPECT_FALSE(a->getUseAnimationTranslationBool(0));
    EXPECT_EQ(source->getComponentChannels(), c.channels); // the graph's source is left alone
}

constexpr unsigned char kT = zuTransformSequence::TRANSLATION;
constexpr unsigned char kS = zuTransformSequence::SCALE;

// The limit is one percent. Translations are measured against the first key: 0.019 on a length of
// 2 is 0.95 percent and goes, 0.021 is 1.05 percent and stays. A first key of zero counts as
// length 1. Scales are measured against 1 and not against the first key, so a constant scale of 2
// stays. In ScaleNearOne two components are off by 0.009, about 0.0127 as a vector length, and the
// channel still goes, so the components are judged one by one.
INSTANTIATE_TEST_SUITE_P(
    Cases, TrackPruning,
    ::testing::Values(
        PruneCase{"MovesTwoPercent", kT, {{0, 2, 0}, {0, 2.04f, 0}}, {}, true, false},
        PruneCase{"MovesJustUnderOnePercent", kT, {{0, 2, 0}, {0, 2.019f, 0}}, {}, false, false},
        PruneCase{"MovesJustOverOnePercent", kT, {{0, 2, 0}, {0, 2.021f, 0}}, {}, true, false},
        PruneCase{"ZeroFirstKeyMeasuresAgainstOne", kT, {{0, 0, 0}, {0.009f, 0, 0}}, {}, false, false},
        PruneCase{"ZeroFirstKeyMovingMore", kT, {{0, 0, 0}, {0.011f, 0, 0}}, {}, true, false},
        PruneCase{"OnlyALaterKeyMoves", kT, {{4, 0, 0}, {4, 0, 0}, {4.2f, 0, 0}}, {}, true, false},
        PruneCase{"OneKeyIsNoMotion", kT, {{5, 0, 0}}, {}, false, false},
        PruneCase{"ScaleNearOne", kS, {}, {{1, 1, 1}, {0.991f, 1.009f, 1}}, false, false},
        PruneCase{"ScaleMovesOffOne", kS, {}, {{1, 1, 1}, {1, 1, 1.011f}}, false, true},
        PruneCase{"ScaleOffOneThroughout", kS, {}, {{2, 2, 2}, {2, 2, 2}}, false, true},
        PruneCase{"BothChannels", kT | kS, {{0, 1, 0}, {0, 3, 0}}, {{1, 1, 1}, {1, 1, 1}}, true, false}),
    [](const ::testing::TestParamInfo<PruneCase>& info) { return std::string(info.param.name); });

TEST(AnimationExtraction, ConstantTracksAndTheFirstSourceTimes)
{
    registerExtractionClasses();
    Records r;
    // A quarter turn about Z with a translation on top. The head has no source, so this matrix is
    // what its constant track is made from.
    zuMatrix44f turned;
    turned.makeRotationRadians(float(M_PI) / 2, zuVec3f(0, 0, 1));
    turned.setTranslation(0, 5, 0);
    r.add("head", 0, nullptr, turned);
    // An entry that is no node gives no track, so five records including the root become four
    // tracks and the hips end up as track 3.
    r.add("", -2, nullptr, zuMatrix44f::identity(), false);
    r.add("fixed", 1, zuAdopt(zuTestFixedSource::_instantiate()), zuMatrix44f::identity());
    r.add("hips", 1, keyed(kT, {{0, 1, 0}, {0, 2, 0}, {0, 1, 0}}), zuMatrix44f::identity());
    auto a = make<zuAnimation>();
    ASSERT_TRUE(a->extractFromCompileTraversal(r.t, "Idle"));
    EXPECT_STREQ(a->getName(), "Idle");
    ASSERT_EQ(a->getTrackCount(), 4);
    EXPECT_STREQ(a->getTrackName(1), "head");
    EXPECT_STREQ(a->getTrackName(2), "fixed");
    EXPECT_EQ(a->getAnimationTrack(1)->getSource(), nullptr);
    // The constant is stored as x, y, z, w. It is turned back into a matrix for the comparison
    // because a quaternion and its negative stand for the same rotation.
    const zuVec4f& c = *a->getAnimationTrack(1)->getConstantQuaternion();
    zuMatrix44f back = zuMatrix44f::identity();
    back.setRotation(zuQuaternionf(c.x, c.y, c.z, c.w));
    // The constant quaternion holds no translation, so the (0, 5, 0) has to be taken out before
    // the matrices can be equal.
    turned.removeTranslation();
    EXPECT_TRUE(back.equals(turned, 1e-6f));
    // The first source is no sequence: the times stay 0.
    EXPECT_EQ(a->getStartTime(), 0);
    EXPECT_EQ(a->getDuration(), 0);
    EXPECT_TRUE(a->getUseAnimationTranslationBool(3));
    ASSERT_NE(a->getUseAnimationTransBoolArray(), nullptr);
    // One bit for each track, the root included.
    EXPECT_EQ(a->getUseAnimationTransBoolArray()->getBitCount(), 4u);

    // Runs a second extraction into the same animation, to show that tracks, times and translation
    // bits are replaced. The null name leaves "Idle" in place.
    Records timed;
    timed.add("hips", 0, keyed(kT, {{0, 1, 0}, {0, 1, 0}, {0, 1, 0}}), zuMatrix44f::identity());
    ASSERT_TRUE(a->extractFromCompileTraversal(timed.t, nullptr));
    EXPECT_STREQ(a->getName(), "Idle");
    EXPECT_EQ(a->getTrackCount(), 2); // the earlier tracks are replaced
    EXPECT_EQ(a->getKeyFrameTimeOffset(), seconds(0.25));
    // The times come from the first source: keys at 1, 2 and 3 seconds give a start of 1 and a
    // duration of 2.
    EXPECT_EQ(a->getStartTime(), seconds(1));
    EXPECT_EQ(a->getDuration(), seconds(2));
    // The three keys are equal, so the translation is pruned. With no track left that moves its
    // bone, the bit array goes too.
    EXPECT_EQ(a->getUseAnimationTransBoolArray(), nullptr);
}

// ---- a character graph --------------------------------------------------------------------------

// character( hips( spine( head( hat( hatMesh ) ) ) leg ) body( uvScroll( bodyMesh ) ) ): hips, spine, head
// and leg are the bones (joints when asked), hat a rigid transform, body an attribute set whose
// vertex-blend list names the blending matrices of hips, spine and head and one of no joint, uvScroll a
// texture-matrix transform. Walk order numbers the bones hips 1, spine 2, head 3, hat 4, leg 5.
struct Character {
    zuSmartPointer<zuGroup> root = make<zuGroup>("character");
    // Kept as members because skin extraction takes the bone transforms out of the graph, and the
    // tests still look at them afterwards.
    zuSmartPointer<zuTransform> hips, spine, head, hat, leg, uvScroll;
    zuSmartPointer<zuAttrSet> body = make<zuAttrSet>("body");
    zuSmartPointer<zuMaterialAttr> material = make<zuMaterialAttr>();
    // A matrix that belongs to no joint, used to see what a blend entry gets when it cannot be
    // matched.
    zuSmartPointer<zuMatrixObject> stray = make<zuMatrixObject>();
    zuMatrix44f skeletonTransform = translation(0, 0, 7);

    // With joints false the bones are plain transforms, so the skeleton has no blend matrices.
    // With true, hips, spine, head and leg are joints, each with its own blending matrix.
    explicit Character(bool joints)
    {
        registerExtractionClasses();
        hips = bone("hips", joints, zuMatrix44f::identity());
        // The hips move by 0.5 on a length of 1, well over the pruning limit, so their translation
        // stays in the animation.
        hips->setTransformSource(keyed(kT, {{0, 1, 0}, {0, 1.5f, 0}}));
        spine = bone("spine", joints, zuMatrix44f::identity());
        // A move of 0.01 on a length of 2 is 0.5 percent, and a scale of 1.005 is 0.5 percent off
        // 1. Both channels fall under the limit and are dropped.
        spine->setTransformSource(keyed(kT | kS, {{0, 2, 0}, {0.01f, 2, 0}}, {{1, 1, 1}, {1.005f, 1, 1}}));
        head = bone("head", joints, translation(0, 0.5f, 0));
        leg = bone("leg", joints, zuMatrix44f::identity());
        // The leg's translation is the same in both keys and is dropped, while the scale of 1.5
        // stays, so one track shows both outcomes.
        leg->setTransformSource(keyed(kT | kS, {{0.5f, -1, 0}, {0.5f, -1, 0}}, {{1, 1, 1}, {1.5f, 1, 1}}));
        hat = bone("hat", false, translation(0, 0.25f, 0));
        uvScroll = make<zuTransform>("uvScroll");
        // Aiming at the texture matrix keeps this transform from becoming a bone; extraction has
        // to leave it in the graph.
        uvScroll->setTarget(zuTransform::TEXTURE_MATRIX);

        auto hatMesh = make<zuGeometry>("hatMesh");
        hatMesh->appendAttr(drawable(3, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, 1));
        auto bodyMesh = make<zuGeometry>("bodyMesh");
        bodyMesh->appendAttr(drawable(3, {{0, 0, 0}, {1, 0, 0}, {0, 2, 0}}, 1));
        auto blend = make<zuVertexBlendMatrixListAttr>();
        blend->setMatrixCount(4);
        zuTransform* named[] = {hips, spine, head};
        for (int i = 0; i < 3; ++i) {
            auto* joint = zuJoint::dynamicCast(named[i]);
            // Without joints each entry gets a new matrix object that nothing else knows. The
            // temporary lives until setMatrix() returns, so the list has to take its reference
            // within that call.
            blend->setMatrix(i, joint ? joint->getBlendingMatrix() : make<zuMatrixObject>().get());
        }
        blend->setMatrix(3, stray);
        blend->setSkeletonTransform(skeletonTransform);
        body->appendAttr(material);
        body->appendAttr(blend);

        hat->appendChild(hatMesh);
        head->appendChild(hat);
        spine->appendChild(head);
        hips->appendChild(spine);
        // The leg is appended after the spine, so the spine's whole branch is numbered first and
        // the leg comes last as 5. The tests also rely on the spine being child 0 and the leg
        // child 1.
        hips->appendChild(leg);
        uvScroll->appendChild(bodyMesh);
        body->appendChild(uvScroll);
        // The hips go in before the body. The tests reach them as children 0 and 1 of the root.
        root->appendChild(hips);
        root->appendChild(body);
    }

    static zuSmartPointer<zuTransform> bone(const char* name, bool joint, const zuMatrix44f& m)
    {
        if (!joint) {
            auto t = make<zuTransform>(name);
            t->setMatrix(&m);
            return t;
        }
        auto j = make<zuJoint>(name);
        j->setMatrix(&m);
        j->setBlendingMatrix(make<zuMatrixObject>());
        // The reference count sits in the object, so a second smart pointer made from the raw one
        // shares ownership with j.
        return zuSmartPointer<zuTransform>(j.get());
    }
};

// The position in this list is the bone index: the unnamed root at 0, then the transforms in walk
// order.
const std::vector<std::string> kBoneNames = {"", "hips", "spine", "head", "hat", "leg"};

// Every bone select of the skin names the bone whose index it holds.
void expectSelectsNameTheirBones(zuSkin* skin, zuSkeleton* s)
{
    // Walks the graph with a stack of its own. The order of visits does not matter, since each
    // select is checked by itself.
    std::vector<zuNode*> pending{skin->getSkinnedGraph()};
    int selects = 0;
    while (!pending.empty()) {
        zuNode* n = pending.back();
        pending.pop_back();
        if (auto* select = zuModelViewMatrixBoneSelect::dynamicCast(n)) {
            ++selects;
            // The range is asserted before the index is used to look up a name. A failure leaves
            // this helper, not the test that called it.
            ASSERT_GE(select->getMatrixIndex(), 0);
            ASSERT_LT(select->getMatrixIndex(), s->getBoneCount());
            EXPECT_STREQ(s->getBoneName(select->getMatrixIndex()), select->getName());
        }
        // Not an else branch: a select has children too, and further selects hang below it.
        if (auto* g = zuGroup::dynamicCast(n))
            for (int i = 0; i < g->getChildCount(); ++i) pending.push_back(g->getChild(i));
    }
    // Without this count a graph that holds no selects at all would pass.
    EXPECT_GT(selects, 0);
}

// Every bone of the plain binding holds the track of its name.
void expectBindingFollowsNames(zuAnimation* a, zuSkeleton* s)
{
    // getBinding() fills in the pointer and returns the binding's index; a negative result means
    // there is no binding, and b must not be used then.
    zuAnimationBinding* b = nullptr;
    ASSERT_GE(a->getBinding(s, b), 0);
    // A bone without a track has -1 on both sides, so the comparison also holds for a bone
    // inserted after the animation was made.
    for (int i = 0; i < s->getBoneCount(); ++i)
        EXPECT_EQ(b->getBoneTrackIndex(i), a->getTrackIndex(s->getBoneName(i))) << s->getBoneName(i);
}

TEST(CharacterExtraction, TheDatabaseMakesSkeletonAnimationAndSkinFromOneGraph)
{
    Character c(false);
    auto db = make<zuAnimationDatabase>("hero");
    zuSmartPointer<zuSkeleton> s;
    // Skeleton and animation come before the skin. Extracting the skin replaces the transforms in
    // this same graph, and the other two need them to be there.
    ASSERT_TRUE(db->extractSkeletonFromGraph(c.root, s, "Hero"));
    EXPECT_EQ(db->getSkeleton("Hero"), s.get());
    const std::vector<int> parents = {-1, 0, 1, 2, 3, 1};
    // Hips, spine and leg take the first key of their sequences; head and hat have no source and
    // take the translation of their matrix.
    const std::vector<zuVec3f> rest = {{0, 0, 0},    {0, 1, 0},     {0, 2, 0},
                                       {0, 0.5f, 0}, {0, 0.25f, 0}, {0.5f, -1, 0}};
    ASSERT_EQ(s->getBoneCount(), int(kBoneNames.size()));
    for (int i = 0; i < s->getBoneCount(); ++i) {
        EXPECT_EQ(s->getBoneName(i), kBoneNames[size_t(i)]);
        EXPECT_EQ(s->getParent(i), parents[size_t(i)]) << kBoneNames[size_t(i)];
        EXPECT_TRUE(s->getBoneTranslation(i)->equals(rest[size_t(i)], 1e-6f)) << kBoneNames[size_t(i)];
    }

    zuSmartPointer<zuAnimation> a;
    ASSERT_TRUE(db->extractAnimationFromGraph(c.root, a, "Walk"));
    EXPECT_EQ(db->getAnimation("Walk"), a.get());
    ASSERT_EQ(a->getTrackCount(), 6);
    EXPECT_TRUE(a->getUseAnimationTranslationBool(1));  // the hips move 50 %
    EXPECT_FALSE(a->getUseAnimationTranslationBool(2)); // the spine 0.5 %
    EXPECT_FALSE(a->getUseAnimationTranslationBool(5)); // the leg stands still
    auto* spineKeys = zuTransformSequence1_5::dynamicCast(a->getAnimationTrack(2)->getSource());
    auto* legKeys = zuTransformSequence1_5::dynamicCast(a->getAnimationTrack(5)->getSource());
    ASSERT_TRUE(spineKeys && legKeys);
    EXPECT_EQ(spineKeys->getComponentChannels() & (kT | kS), 0);
    EXPECT_EQ(legKeys->getComponentChannels() & (kT | kS), kS);
    EXPECT_EQ(a->bind(s), 6);

    // Made just before the skin extraction, so the count at the end covers that step and not the
    // two earlier ones.
    ReportRecorder reports;
    zuSmartPointer<zuSkin> skin;
    ASSERT_TRUE(db->extractSkinFromGraph(c.root, skin, "Body"));
    EXPECT_EQ(db->getSkin("Body"), skin.get());
    // The graph is changed in place: the skin's root is the node that was passed in, with new
    // nodes below it.
    EXPECT_EQ(skin->getSkinnedGraph(), c.root.get());
    ASSERT_NE(skin->getBound(), nullptr);
    EXPECT_GE(skin->getBound()->getMax().y, 2.f); // the body mesh and the hat above it
    // Bone selects stand where the transforms stood, the texture transform stays.
    ASSERT_EQ(c.root->getChildCount(), 2);
    auto* hips = zuModelViewMatrixBoneSelect::dynamicCast(c.root->getChild(0));
    ASSERT_NE(hips, nullptr);
    EXPECT_EQ(hips->getMatrixIndex(), 1);
    // The old transform has handed its children to the select and left its parent. It still exists
    // because the Character holds it.
    EXPECT_EQ(c.hips->getChildCount(), 0);
    EXPECT_EQ(c.hips->getParentCount(), 0);
    expectSelectsNameTheirBones(skin, s);
    auto* body = zuBlendMatrixSelect::dynamicCast(c.root->getChild(1));
    ASSERT_NE(body, nullptr);
    ASSERT_EQ(body->getChildCount(), 1);
    EXPECT_EQ(body->getChild(0), c.uvScroll.get());
    // The vertex-blend list has been taken up by the blend select, so of the two attributes on the
    // body the material remains.
    ASSERT_EQ(body->getAttrCount(), 1);
    EXPECT_EQ(body->getAttr(0), c.material.get());
    const zuMatrix44f *transform, *inverse;
    body->getSkeletonTransform(transform, inverse);
    EXPECT_EQ(*transform, c.skeletonTransform);
    // Without joints no blend matrix is known: each stands as matrix 0, with one warning.
    ASSERT_EQ(body->getBlendMatrixIndexCount(), 4);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(body->getBlendMatrixIndex(i), 0);
    EXPECT_EQ(reports.count(), 1);
}

TEST(CharacterExtraction, AJointGraphGivesInverseBindMatricesAndBlendIndices)
{
    Character c(true);
    // Each inverse undoes the sum of the translations down to its bone. The head stands at 1 + 2 +
    // 0.5 = 3.5, and the leg at (0.5, -1, 0) plus the hips' (0, 1, 0), which is (0.5, 0, 0).
    const zuMatrix44f inverse[] = {translation(0, -1, 0), translation(0, -3, 0), translation(0, -3.5f, 0),
                                   translation(-0.5f, 0, 0)};
    zuJoint* joints[] = {zuJoint::dynamicCast(c.hips.get()), zuJoint::dynamicCast(c.spine.get()),
                         zuJoint::dynamicCast(c.head.get()), zuJoint::dynamicCast(c.leg.get())};
    for (int i = 0; i < 4; ++i) joints[i]->setInverseTransform(&inverse[i]);
    auto db = make<zuAnimationDatabase>("hero");
    zuSmartPointer<zuSkeleton> s;
    ASSERT_TRUE(db->extractSkeletonFromGraph(c.root, s, "Hero"));
    ASSERT_EQ(s->getBoneCount(), int(kBoneNames.size()));
    for (int i = 0; i < s->getBoneCount(); ++i) EXPECT_EQ(s->getBoneName(i), kBoneNames[size_t(i)]);
    // Joints in walk order hips, spine, head, leg; the hat is no joint.
    EXPECT_EQ(s->getJointCount(), 4);
    // Joints are counted apart from bones, so the leg is bone 5 but blend matrix 3. The hat is a
    // bone without a blend matrix and has -1.
    const std::vector<int> blend = {-1, 0, 1, 2, -1, 3};
    for (int i = 0; i < s->getBoneCount(); ++i)
        EXPECT_EQ(s->getBoneInfo(i)->getBlendMatrixIndex(), blend[size_t(i)]) << kBoneNames[size_t(i)];
    for (int k = 0; k < 4; ++k) EXPECT_EQ(*s->getInverseJointMatrix(k), inverse[k]);

    ReportRecorder reports;
    zuSmartPointer<zuSkin> skin;
    ASSERT_TRUE(db->extractSkinFromGraph(c.root, skin, "Body"));
    auto* body = zuBlendMatrixSelect::dynamicCast(c.root->getChild(1));
    ASSERT_NE(body, nullptr);
    // The last 0 is the fallback for the stray matrix and looks the same as the hips' index. The
    // single report below is what tells the two apart.
    const std::vector<int> indices = {0, 1, 2, 0}; // hips, spine, head, then a matrix of no joint
    ASSERT_EQ(body->getBlendMatrixIndexCount(), 4);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(body->getBlendMatrixIndex(i), indices[size_t(i)]);
    EXPECT_EQ(reports.count(), 1);
    expectSelectsNameTheirBones(skin, s);
    EXPECT_EQ(body->getChild(0), c.uvScroll.get());
}

TEST(SkinExtraction, BlendListsMapToTheJointsOfTheWalk)
{
    Character c(true);
    Records r;
    // Fills the transform list in the order a walk would give. Position plus one is the bone
    // number, so the hat gets 4 and the leg 5. uvScroll is in the list too, to show that it is
    // passed over.
    for (zuTransform* t :
         {c.hips.get(), c.spine.get(), c.head.get(), c.hat.get(), c.leg.get(), c.uvScroll.get()})
        r.t->getTransformList()->append(t);
    ReportRecorder reports;
    auto skin = make<zuSkin>();
    ASSERT_TRUE(skin->extractFromCompileTraversal(r.t, c.root, "Body"));
    auto* body = zuBlendMatrixSelect::dynamicCast(c.root->getChild(1));
    ASSERT_NE(body, nullptr);
    const std::vector<int> expected = {0, 1, 2, 0}; // hips, spine, head, then a matrix of no joint
    ASSERT_EQ(body->getBlendMatrixIndexCount(), 4);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(body->getBlendMatrixIndex(i), expected[size_t(i)]);
    EXPECT_EQ(reports.count(), 1);
    // Joints and the rigid transform become selects numbered from 1; the texture transform stays.
    EXPECT_EQ(r.t->getTransformList()->getCount(), 0);
    EXPECT_EQ(body->getChild(0), c.uvScroll.get());
    auto* hips = zuModelViewMatrixBoneSelect::dynamicCast(c.root->getChild(0));
    ASSERT_NE(hips, nullptr);
    ASSERT_EQ(hips->getChildCount(), 2);
    auto* leg = zuModelViewMatrixBoneSelect::dynamicCast(hips->getChild(1));
    ASSERT_NE(leg, nullptr);
    EXPECT_EQ(leg->getMatrixIndex(), 5);
    auto* spine = zuModelViewMatrixBoneSelect::dynamicCast(hips->getChild(0));
    ASSERT_NE(spine, nullptr);
    auto* head = zuModelViewMatrixBoneSelect::dynamicCast(spine->getChild(0));
    ASSERT_NE(head, nullptr);
    auto* hat = zuModelViewMatrixBoneSelect::dynamicCast(head->getChild(0));
    ASSERT_NE(hat, nullptr);
    EXPECT_EQ(hat->getMatrixIndex(), 4);
    EXPECT_STREQ(hat->getChild(0)->getName(), "hatMesh");
}

TEST(CharacterExtraction, NothingJoinsTheDatabaseWithoutAGraph)
{
    registerExtractionClasses();
    auto db = make<zuAnimationDatabase>("hero");
    // Starts as a real skeleton, so that the null check below proves a failed extraction clears
    // the caller's pointer.
    zuSmartPointer<zuSkeleton> s = make<zuSkeleton>();
    zuSmartPointer<zuAnimation> a;
    zuSmartPointer<zuSkin> skin;
    EXPECT_FALSE(db->extractSkeletonFromGraph(nullptr, s, "Hero"));
    EXPECT_FALSE(db->extractAnimationFromGraph(nullptr, a, "Walk"));
    EXPECT_FALSE(db->extractSkinFromGraph(nullptr, skin, "Body"));
    EXPECT_EQ(s, nullptr);
    // None of the counts can be negative, so a sum of 0 means that all three lists are empty.
    EXPECT_EQ(db->getSkeletonList()->getCount() + db->getAnimationList()->getCount() +
                  db->getSkinList()->getCount(),
              0);
}

// ---- database bone edits --------------------------------------------------------------------------

struct BoneEdits : ::testing::Test {
    // Builds everything a bone edit has to keep in step. The skin is extracted last because that
    // step takes the transforms out of the graph which the other two read.
    void SetUp() override
    {
        db = make<zuAnimationDatabase>("hero");
        ASSERT_TRUE(db->extractSkeletonFromGraph(c.root, s, "Hero"));
        ASSERT_TRUE(db->extractAnimationFromGraph(c.root, a, "Walk"));
        ASSERT_TRUE(db->extractSkinFromGraph(c.root, skin, "Body"));
        ASSERT_EQ(a->bind(s), 6);
        // A second binding for the same skeleton, with hat and leg swapped and mirrored. It shows
        // whether an edit updates bindings beyond the plain one.
        a->createAndAppendNewBinding(s, mirrored);
        ASSERT_NE(mirrored, nullptr);
        ASSERT_TRUE(mirrored->swapAndReflectBones("hat", "leg", zuAnimationBinding::PlaneYZ));
        combiner = make<zuAnimationCombiner>("moves");
        ASSERT_TRUE(combiner->configure(s));
        // The database's edits reach the combiners in this list; a combiner that is not listed is
        // tested separately.
        db->getCombinerList()->append(combiner);
    }
    Character c{false};
    zuSmartPointer<zuAnimationDatabase> db;
    zuSmartPointer<zuSkeleton> s;
    zuSmartPointer<zuAnimation> a;
    zuSmartPointer<zuSkin> skin;
    zuSmartPointer<zuAnimationCombiner> combiner;
    zuAnimationBinding* mirrored = nullptr;
    ClockedTraversal clock;

    // The skeleton, the skin's selects, both bindings and the combiner agree.
    void expectAllAgree(int hat, int leg)
    {
        // hat and leg are the indices these bones should have after the edit. Going through names
        // first shows that the skeleton itself is right before the other objects are compared with
        // it.
        expectSelectsNameTheirBones(skin, s);
        expectBindingFollowsNames(a, s);
        ASSERT_EQ(s->findBoneIndex("hat"), hat);
        ASSERT_EQ(s->findBoneIndex("leg"), leg);
        for (int i = 0; i < s->getBoneCount(); ++i) {
            const bool swapped = i == hat || i == leg;
            // In the mirrored binding the hat plays the leg's track and the leg the hat's; other
            // bones keep the track of their own name and have no reflection.
            const char* track = i == hat ? "leg" : i == leg ? "hat" : s->getBoneName(i);
            EXPECT_EQ(mirrored->getBoneTrackIndex(i), a->getTrackIndex(track)) << s->getBoneName(i);
            EXPECT_EQ(mirrored->getBoneReflectionType(i), swapped ? int(zuAnimationBinding::PlaneYZ) : -1);
        }
        const zuIntList* swaps = mirrored->getChainSwapList();
        ASSERT_EQ(swaps->getCount(), 3);
        // Bones are stored here as -(index + 1), so a hat at 5 is written as -6 and a leg at 6 as
        // -7. The added one lets index 0 be written as a negative number too. An edit that moves a
        // bone has to rewrite these entries.
        EXPECT_EQ((*swaps)[0], -(hat + 1));
        EXPECT_EQ((*swaps)[1], -(leg + 1));
        // The last bone has an info list and the index after it has none, so the combiner has
        // exactly as many entries as the skeleton has bones.
        ASSERT_NE(combiner->getBoneInfoList(s->getBoneCount() - 1), nullptr);
        EXPECT_EQ(combiner->getBoneInfoList(s->getBoneCount()), nullptr);
        ASSERT_TRUE(combiner->add(a, zuAnimationState::kOverride, zuAnimationState::kNone,
                                  zuAnimationState::kPlaying));
        const zuMatrix44f* local = combiner->update(clock.at(seconds(1)), nullptr);
        ASSERT_NE(local, nullptr);
        // The hat's local translation stays (0, 0.25, 0) wherever its index has moved. Data read
        // from an old slot would give the translation of another bone.
        EXPECT_TRUE(local[hat].getTranslation().equals(zuVec3f(0, 0.25f, 0), 1e-6f));
        std::vector<zuMatrix44f> bones(size_t(s->getBoneCount()), zuMatrix44f::identity());
        // Runs the skeleton over the combined matrices with an output array sized for the edited
        // bone count.
        s->update(clock.at(seconds(1)), nullptr, local, bones.data(), nullptr, nullptr);
    }
};

TEST_F(BoneEdits, InsertingABoneKeepsEveryIndexInStep)
{
    // The neck becomes a child of bone 2, the spine, and takes index 3. Head, hat and leg each
    // move up by one, to 4, 5 and 6.
    ASSERT_TRUE(db->insertBone(s, "neck", 2, zuVec3f(0, 0.1f, 0)));
    ASSERT_EQ(s->getBoneCount(), 7);
    EXPECT_EQ(s->findBoneIndex("neck"), 3);
    EXPECT_EQ(s->getParent(3), 2);
    EXPECT_EQ(s->getParent(4), 3); // the head hangs below the neck
    // The animation was made before the neck existed, so the new bone has no track to play.
    EXPECT_EQ(mirrored->getBoneTrackIndex(3), -1);
    expectAllAgree(5, 6);
}

// A combiner the database does not list, as an actor outside the database
// holds it, takes the edited skeleton's shape at its next update.
TEST_F(BoneEdits, ACombinerOutsideTheDatabaseFollowsTheEdit)
{
    auto outside = make<zuAnimationCombiner>("outside");
    ASSERT_TRUE(outside->configure(s));
    ASSERT_TRUE(
        outside->add(a, zuAnimationState::kOverride, zuAnimationState::kNone, zuAnimationState::kPlaying));
    ASSERT_TRUE(db->insertBone(s, "neck", 2, zuVec3f(0, 0.1f, 0)));
    // The combiner still has the old six entries, 0 to 5. It takes the new shape in the update()
    // below and not during the edit.
    EXPECT_EQ(outside->getBoneInfoList(6), nullptr);
    const zuMatrix44f* local = outside->update(clock.at(seconds(1)), nullptr);
    ASSERT_NE(local, nullptr);
    ASSERT_NE(outside->getBoneInfoList(6), nullptr);
    EXPECT_EQ(outside->getBoneInfoList(7), nullptr);
    std::vector<zuMatrix44f> blend(size_t(s->getBlendMatrixCount()), zuMatrix44f::identity());
    s->update(clock.at(seconds(1)), nullptr, local, outside->getBoneMatrixArray(), blend.data(), nullptr);
    // Adding the animation again has to work on the new shape as well, and the hat is then read at
    // the index it has now.
    ASSERT_TRUE(
        outside->add(a, zuAnimationState::kOverride, zuAnimationState::kNone, zuAnimationState::kPlaying));
    local = outside->update(clock.at(seconds(1)), nullptr);
    ASSERT_NE(local, nullptr);
    EXPECT_TRUE(local[s->findBoneIndex("hat")].getTranslation().equals(zuVec3f(0, 0.25f, 0), 1e-6f));
}

TEST_F(BoneEdits, RemovingABoneKeepsEveryIndexInStep)
{
    // The name is given in capitals while the bone is called "spine", so the lookup must ignore
    // case.
    ASSERT_TRUE(db->removeBone(s, "SPINE"));
    ASSERT_EQ(s->getBoneCount(), 5);
    EXPECT_EQ(s->findBoneIndex("head"), 2);
    EXPECT_EQ(s->getParent(2), 1); // the head moves up to the hips
    // The spine's select is gone; the head's now hangs below the hips' select.
    auto* hips = zuModelViewMatrixBoneSelect::dynamicCast(c.root->getChild(0));
    ASSERT_NE(hips, nullptr);
    ASSERT_EQ(hips->getChildCount(), 2);
    // The head takes the spine's place as child 0, and the leg stays child 1.
    EXPECT_STREQ(hips->getChild(0)->getName(), "head");
    expectAllAgree(3, 4);
}

TEST_F(BoneEdits, RemovingASwappedBoneDropsItsSwap)
{
    // A swap needs both of its bones. With the hat gone the whole entry is dropped, and the leg
    // goes back to its own track without reflection.
    ASSERT_TRUE(db->removeBone(s, "hat"));
    EXPECT_EQ(mirrored->getChainSwapList()->getCount(), 0);
    // Looked up after the removal, because the leg's index has moved down.
    const int leg = s->findBoneIndex("leg");
    EXPECT_EQ(mirrored->getBoneTrackIndex(leg), a->getTrackIndex("leg"));
    EXPECT_EQ(mirrored->getBoneReflectionType(leg), -1);
    expectSelectsNameTheirBones(skin, s);
    expectBindingFollowsNames(a, s);
}

TEST_F(BoneEdits, RefusedEditsChangeNothing)
{
    // Not part of the database, so edits to it are refused even though its bones and parents are
    // valid.
    auto other = make<zuSkeleton>("other");
    other->appendBone("root", -1);
    other->appendBone("a", 0);
    // Set by hand because this character has no joints. A bone with a blend index may not be
    // removed, as vertices depend on its matrix.
    s->getBoneInfo(3)->setBlendMatrixIndex(0); // the head drives vertices
    EXPECT_FALSE(db->removeBone(s, "head"));
    EXPECT_FALSE(db->removeBone(s, "nobody"));
    // Index 0 is the root, which cannot be removed.
    EXPECT_FALSE(db->removeBone(s, 0));
    EXPECT_FALSE(db->removeBone(other, "a"));
    // The bones run from 0 to 5, so 6 is one past the last and no valid parent; -1 in the next
    // line fails at the other end.
    EXPECT_FALSE(db->insertBone(s, "x", 6, zuVec3f(0, 0, 0)));
    EXPECT_FALSE(db->insertBone(s, "x", -1, zuVec3f(0, 0, 0)));
    EXPECT_FALSE(db->insertBone(other, "x", 0, zuVec3f(0, 0, 0)));
    EXPECT_EQ(s->getBoneCount(), 6);
    EXPECT_EQ(other->getBoneCount(), 2);
    // The counts alone would miss an edit that was begun and then given up, so names and indices
    // are compared as well.
    expectSelectsNameTheirBones(skin, s);
    expectBindingFollowsNames(a, s);
}

} // namespace
} // namespace sgtest
