/*
 * Checks how the scene-graph classes are entered in the meta-object registry: their fixed order,
 * parents, abstractness, creation by name and registration on first use. Two tables hold the
 * expectations, which the tests compare with the entries read through zuSgGetRegistration and with
 * the zuMetaObject that findType gives for a name. An entry with a null zezRegister counts as not
 * written, and the class tests pass over it. Registered types are process-wide state, so tests in
 * this process register the library before they look types up, while the two that depend on a
 * fresh registry run their statements in a child process.
 */
#include "sg_test.h"

#include <set>

namespace sgtest {
namespace {

// The library's registration order, as the system fixes it.
const char* const kExpectedOrder[] = {
    "zuVertexArrayHelper",
    "zuUserInfo",
    "zuTraversal",
    "zuTransientShaderData",
    "zuTransformSourceParameters",
    "zuTransformSource",
    "zuTransformSequence1_5",
    "zuTransformSequence",
    "zuTransformRecorder",
    "zuTransform",
    "zuTransformStack",
    "zuTransformList",
    "zuTransformListList",
    "zuNonRefCountedTransformList",
    "zuTimeTransform1_5",
    "zuTimeTransform",
    "zuSpecialDoubleList",
    "zuTimeSwitch",
    "zuTextureTransformMovieProcessor",
    "zuObjectPool",
    "zuSwitch",
    "zuStringValue",
    "zuStringKey",
    "zuRenderPackage",
    "zuRenderPackagePool",
    "zuRenderPackageList",
    "zuSorter",
    "zuSkin",
    "zuSkinList",
    "zuSkeletonBoneInfo",
    "zuSkeletonBoneInfoList",
    "zuSkeleton",
    "zuSkeletonList",
    "zuSimpleUserInfo",
    "zuSimpleShader",
    "zuShaderProcessor",
    "zuShaderInfo",
    "zuShaderFunction",
    "zuShaderFactory",
    "zuShaderFactoryList",
    "zuShaderData",
    "zuShader2",
    "zuShader",
    "zuTraversalFunctionList",
    "zuAttrStackManagerPopFunctionList",
    "zuLightStateAttrPool",
    "zuModelViewMatrixAttrPool",
    "zuTimeAttrPool",
    "zuProjectionMatrixAttrPool",
    "zuVertexBlendMatrixAttrPool",
    "zuVertexBlendMatrixListAttrPool",
    "zuMatrixObjectPool",
    "zuTextureMatrixAttrPool",
    "zuBlendMatricesAttrPool",
    "zuSelfShadowShader",
    "zuSegment",
    "zuSceneInfo",
    "zuPropertyValue",
    "zuPropertyKey",
    "zuProperty",
    "zuPropertyList",
    "zuProjectiveTextureProcessor",
    "zuProjectiveShadowShader",
    "zuPlanarShadowShader",
    "zuPlanarShadowProcessor",
    "zuOverrideAttrSet",
    "zuNode",
    "zuNodeList",
    "zuNodeListList",
    "zuNonRefCountedNodeList",
    "zuIntersectPathList",
    "zuMultiTextureShader",
    "_vertex",
    "_vertexList",
    "_face",
    "_faceList",
    "_edge",
    "_edgeList",
    "zuMultiResolutionMeshCore",
    "zuMultiResolutionMeshInstance",
    "zuMorphSequenceData",
    "zuMorphSequenceDataList",
    "zuMorphSequence",
    "zuMorphInstance2",
    "zuMorphInstance",
    "zuMorphBase",
    "zuModelViewMatrixBoneSelect",
    "zuModelViewMatrixBoneSelectList",
    "zuLod",
    "zuLightStateSet",
    "zuLightSet",
    "zuJoint",
    "zuInverseKinematicsSource",
    "zuInverseKinematicsSolver",
    "zuInverseKinematicsJointList",
    "zuInverseKinematicsJoint",
    "zuInverseKinematicsHandleList",
    "zuInverseKinematicsHandle",
    "zuInverseKinematicsAnimation",
    "zuProbe",
    "zuIntersectTraversal",
    "zuInterpretedShaderProcessor",
    "zuInterpretedShaderData",
    "zuInterpretedShader",
    "zuIniShaderManager",
    "zuIniShaderFactory",
    "zuHeapable",
    "zuHeapableList",
    "zuHeap",
    "zuHashedUserInfo",
    "zuGroup",
    "zuGraphPath",
    "zuGraphPathList",
    "zuGeometry",
    "zuGeometryList",
    "zuFrustCullTraversal",
    "zuEnvironmentMapShader2",
    "zuEnvironmentMapShader2List",
    "zuDOFShader",
    "zuCompressedTransformSequence1_5Data",
    "zuCompressedBezierAnimationSequenceQS",
    "zuCompressedAnimationSequenceQS",
    "zuBlendListRecord",
    "zuBlendListRecordList",
    "zuCompiledGraph",
    "zuCompiledTransform",
    "zuCompiledTransformList",
    "zuCompileTraversal",
    "zuCommonTraversal",
    "zuCartoonShaderProcessor",
    "zuCartoonShader",
    "zuCamera",
    "zuDOFCamera",
    "zuBumpMapShader",
    "zuBoundingBoxesMaker",
    "zuBlendMatrixSelect",
    "zuBitMask",
    "zuBillboardProcessor",
    "zuBillboard",
    "zuAttrStack",
    "zuAttrStackList",
    "zuAttrStackManager",
    "zuNonRefCountedAttrStackManagerList",
    "zuAttrSet",
    "zuNonRefCountedAttrSetList",
    "zuAppearance",
    "zuAppearanceList",
    "zuAnimationSystem",
    "zuAnimationState",
    "zuAnimationStateList",
    "zuAnimationStatePool",
    "zuAnimationSequence",
    "zuAnimationToken",
    "zuAnimationTokenList",
    "zuAnimationInfo",
    "zuAnimationModifier",
    "zuAnimationModifierList",
    "zuAnimationHierarchy",
    "zuAnimationDatabase",
    "zuAnimationDatabaseList",
    "zuAnimationCombinerBoneInfo",
    "zuAnimationCombinerBoneInfoList",
    "zuAnimationCombinerBoneInfoListList",
    "zuAnimationCombinerBoneInfoPool",
    "zuAnimationCombiner",
    "zuAnimationCombinerList",
    "zuAnimationBinding",
    "zuAnimationBindingList",
    "zuAnimationTrack",
    "zuAnimationTrackList",
    "zuAnimationTransitionParams",
    "zuAnimationTransitionPoint",
    "zuAnimationTransitionPointList",
    "zuAnimationTransitionDefinition",
    "zuAnimationTransitionDefinitionList",
    "zuAnimation",
    "zuAnimationList",
    "zuActorInfo",
    "zuActorInfoList",
    "zuActor",
    "zuActorList",
    "zuDx8EnvironmentMapShader",
};

// Compares names by position, so inserting, removing or moving a class in the library fails here
// until kExpectedOrder is changed to match. Entries without a register function take part too: the
// position of a class is fixed before the class is written.
TEST(Registration, OrderTableHoldsTheFixedList)
{
    // Taken from the array itself, so the loop bound follows the table when it is edited.
    constexpr int n = int(sizeof(kExpectedOrder) / sizeof(kExpectedOrder[0]));
    // Pins the length of the expected table as well. A name dropped from both the table and the
    // library would leave the two in agreement, and only this literal would notice.
    ASSERT_EQ(n, 182);
    // An ASSERT, because the loop below indexes both lists with the same i. With unequal lengths
    // it would report a long run of shifted names instead of the one real difference.
    ASSERT_EQ(zuSgGetRegistrationCount(), n);
    // EXPECT_STREQ compares the characters, not the pointers, and treats a null name as a plain
    // mismatch.
    for (int i = 0; i < n; ++i) EXPECT_STREQ(zuSgGetRegistration(i).name, kExpectedOrder[i]) << "entry " << i;
    // Valid indices run from 0 to 181, so n = 182 is the first one past the end. It must give an
    // entry with a null name rather than read beyond the table.
    EXPECT_EQ(zuSgGetRegistration(n).name, nullptr);
    // The same rule below the range. A null zezRegister is also what the loops in the other tests
    // treat as an entry to skip.
    EXPECT_EQ(zuSgGetRegistration(-1).zezRegister, nullptr);
}

// Each class's parent and whether it is abstract.
struct ClassShape {
    // Key for findType and for the match against the registration entries, so it has to be spelled
    // exactly as the class registers itself.
    const char* name;
    // The direct parent only. zuSkeleton, for instance, names zuAnimationHierarchy here, and the
    // step from there to zuNamedObject is in the row of zuAnimationHierarchy.
    const char* parent;
    // Expected result of isAbstract() on the meta object. A class can be abstract below a concrete
    // parent, as zuUserInfo is below zuGroup.
    bool abstract;
};
// Rows are looked up by name, so their order carries no meaning here, unlike in kExpectedOrder. A
// row may describe a class whose entry has no register function yet; it starts to be checked once
// that function is there.
const ClassShape kClassTree[] = {
    {"zuVertexArrayHelper", "zuObject", false},
    {"zuUserInfo", "zuGroup", true},
    {"zuTraversal", "zuObject", false},
    {"zuTransientShaderData", "zuShaderData", false},
    {"zuTransformSourceParameters", "zuObject", true},
    {"zuTransformSource", "zuObject", true},
    {"zuTransformSequence1_5", "zuTransformSequence", false},
    {"zuTransformSequence", "zuTransformSource", true},
    {"zuTransformRecorder", "zuGroup", false},
    {"zuTransform", "zuGroup", false},
    {"zuTransformStack", "zuNonRefCountedObjectStack", false},
    {"zuTransformList", "zuObjectList", false},
    {"zuTransformListList", "zuObjectList", false},
    {"zuNonRefCountedTransformList", "zuNonRefCountedObjectList", false},
    {"zuTimeTransform1_5", "zuTimeTransform", false},
    {"zuTimeTransform", "zuGroup", true},
    {"zuSpecialDoubleList", "zuDataList", false},
    {"zuTimeSwitch", "zuGroup", false},
    {"zuTextureTransformMovieProcessor", "zuShaderProcessor", false},
    {"zuObjectPool", "zuObjectList", false},
    {"zuSwitch", "zuGroup", false},
    {"zuStringValue", "zuPropertyValue", false},
    {"zuStringKey", "zuPropertyKey", false},
    {"zuRenderPackage", "zuObject", false},
    {"zuRenderPackagePool", "zuObjectPool", false},
    {"zuRenderPackageList", "zuNonRefCountedObjectList", false},
    {"zuSorter", "zuObject", false},
    {"zuSkin", "zuNamedObject", false},
    {"zuSkinList", "zuObjectList", false},
    {"zuSkeletonBoneInfo", "zuNamedObject", false},
    {"zuSkeletonBoneInfoList", "zuObjectList", false},
    {"zuSkeleton", "zuAnimationHierarchy", false},
    {"zuSkeletonList", "zuObjectList", false},
    {"zuSimpleUserInfo", "zuUserInfo", false},
    {"zuSimpleShader", "zuShader2", false},
    {"zuShaderProcessor", "zuObject", false},
    {"zuShaderInfo", "zuInfo", false},
    {"zuShaderFunction", "zuObject", true},
    {"zuShaderFactory", "zuNamedObject", false},
    {"zuShaderFactoryList", "zuObjectList", false},
    {"zuShaderData", "zuObject", false},
    {"zuShader2", "zuGroup", true},
    {"zuShader", "zuGroup", false},
    {"zuTraversalFunctionList", "zuDataList", false},
    {"zuAttrStackManagerPopFunctionList", "zuDataList", false},
    {"zuLightStateAttrPool", "zuObjectPool", false},
    {"zuModelViewMatrixAttrPool", "zuObjectPool", false},
    {"zuTimeAttrPool", "zuObjectPool", false},
    {"zuProjectionMatrixAttrPool", "zuObjectPool", false},
    {"zuVertexBlendMatrixAttrPool", "zuObjectPool", false},
    {"zuVertexBlendMatrixListAttrPool", "zuObjectPool", false},
    {"zuMatrixObjectPool", "zuObjectPool", false},
    {"zuTextureMatrixAttrPool", "zuObjectPool", false},
    {"zuBlendMatricesAttrPool", "zuObjectPool", false},
    {"zuSelfShadowShader", "zuGroup", false},
    {"zuSegment", "zuGroup", false},
    {"zuSceneInfo", "zuInfo", false},
    {"zuPropertyValue", "zuObject", true},
    {"zuPropertyKey", "zuObject", true},
    {"zuProperty", "zuObject", false},
    {"zuPropertyList", "zuObjectList", false},
    {"zuProjectiveTextureProcessor", "zuShaderProcessor", false},
    {"zuProjectiveShadowShader", "zuGroup", false},
    {"zuPlanarShadowShader", "zuAttrSet", false},
    {"zuPlanarShadowProcessor", "zuShaderProcessor", false},
    {"zuOverrideAttrSet", "zuAttrSet", false},
    {"zuNode", "zuNamedObject", false},
    {"zuNodeList", "zuObjectList", false},
    {"zuNodeListList", "zuObjectList", false},
    {"zuNonRefCountedNodeList", "zuNonRefCountedObjectList", false},
    {"zuIntersectPathList", "zuObjectList", false},
    {"zuMultiTextureShader", "zuShader", false},
    {"_vertex", "zuObject", false},
    {"_vertexList", "zuObjectList", false},
    {"_face", "zuObject", false},
    {"_faceList", "zuObjectList", false},
    {"_edge", "zuHeapable", false},
    {"_edgeList", "zuObjectList", false},
    {"zuMultiResolutionMeshCore", "zuObject", false},
    {"zuMultiResolutionMeshInstance", "zuGeometry", false},
    {"zuMorphSequenceData", "zuObject", false},
    {"zuMorphSequenceDataList", "zuObjectList", false},
    {"zuMorphSequence", "zuObject", false},
    {"zuMorphInstance2", "zuGeometry", false},
    {"zuMorphInstance", "zuGeometry", false},
    {"zuMorphBase", "zuObject", false},
    {"zuModelViewMatrixBoneSelect", "zuGroup", false},
    {"zuModelViewMatrixBoneSelectList", "zuObjectList", false},
    {"zuLod", "zuGroup", false},
    {"zuLightStateSet", "zuGroup", false},
    {"zuLightSet", "zuNode", false},
    {"zuJoint", "zuTransform", false},
    {"zuInverseKinematicsSource", "zuAnimationSequence", false},
    {"zuInverseKinematicsSolver", "zuNode", false},
    {"zuInverseKinematicsJointList", "zuObjectList", false},
    {"zuInverseKinematicsJoint", "zuJoint", false},
    {"zuInverseKinematicsHandleList", "zuObjectList", false},
    {"zuInverseKinematicsHandle", "zuTransform", false},
    {"zuInverseKinematicsAnimation", "zuAnimation", false},
    {"zuProbe", "zuObject", false},
    {"zuIntersectTraversal", "zuTraversal", false},
    {"zuInterpretedShaderProcessor", "zuShaderProcessor", false},
    {"zuInterpretedShaderData", "zuTransientShaderData", false},
    {"zuInterpretedShader", "zuSimpleShader", false},
    {"zuIniShaderManager", "zuObject", false},
    {"zuIniShaderFactory", "zuShaderFactory", false},
    {"zuHeapable", "zuObject", false},
    {"zuHeapableList", "zuObjectList", false},
    {"zuHeap", "zuObject", false},
    {"zuHashedUserInfo", "zuUserInfo", false},
    {"zuGroup", "zuNode", false},
    {"zuGraphPath", "zuObject", false},
    {"zuGraphPathList", "zuObjectList", false},
    {"zuGeometry", "zuAttrSet", false},
    {"zuGeometryList", "zuObjectList", false},
    {"zuFrustCullTraversal", "zuCommonTraversal", false},
    {"zuEnvironmentMapShader2", "zuGroup", true},
    {"zuEnvironmentMapShader2List", "zuObjectList", false},
    {"zuDOFShader", "zuGroup", false},
    {"zuCompressedTransformSequence1_5Data", "zuObject", false},
    {"zuCompressedBezierAnimationSequenceQS", "zuCompressedAnimationSequenceQS", false},
    {"zuCompressedAnimationSequenceQS", "zuAnimationSequence", false},
    {"zuBlendListRecord", "zuObject", false},
    {"zuBlendListRecordList", "zuObjectList", false},
    {"zuCompiledGraph", "zuGroup", false},
    {"zuCompiledTransform", "zuObject", false},
    {"zuCompiledTransformList", "zuObjectList", false},
    {"zuCompileTraversal", "zuCommonTraversal", false},
    {"zuCommonTraversal", "zuTraversal", false},
    {"zuCartoonShaderProcessor", "zuShaderProcessor", false},
    {"zuCartoonShader", "zuGroup", false},
    {"zuCamera", "zuNode", false},
    {"zuDOFCamera", "zuCamera", false},
    {"zuBumpMapShader", "zuGroup", false},
    {"zuBoundingBoxesMaker", "zuObject", false},
    {"zuBlendMatrixSelect", "zuAttrSet", false},
    {"zuBitMask", "zuUnsignedIntList", false},
    {"zuBillboardProcessor", "zuShaderProcessor", false},
    {"zuBillboard", "zuGroup", false},
    {"zuAttrStack", "zuNonRefCountedObjectStack", false},
    {"zuAttrStackList", "zuObjectList", false},
    {"zuAttrStackManager", "zuObject", false},
    {"zuNonRefCountedAttrStackManagerList", "zuNonRefCountedObjectList", false},
    {"zuAttrSet", "zuGroup", false},
    {"zuNonRefCountedAttrSetList", "zuNonRefCountedObjectList", false},
    {"zuAppearance", "zuNamedObject", false},
    {"zuAppearanceList", "zuObjectList", false},
    {"zuAnimationSystem", "zuNamedObject", true},
    {"zuAnimationState", "zuObject", false},
    {"zuAnimationStateList", "zuObjectList", false},
    {"zuAnimationStatePool", "zuObjectPool", false},
    {"zuAnimationSequence", "zuTransformSource", true},
    {"zuAnimationToken", "zuObject", false},
    {"zuAnimationTokenList", "zuObjectList", false},
    {"zuAnimationInfo", "zuInfo", false},
    {"zuAnimationModifier", "zuObject", false},
    {"zuAnimationModifierList", "zuObjectList", false},
    {"zuAnimationHierarchy", "zuNamedObject", true},
    {"zuAnimationDatabase", "zuInfo", false},
    {"zuAnimationDatabaseList", "zuObjectList", false},
    {"zuAnimationCombinerBoneInfo", "zuObject", false},
    {"zuAnimationCombinerBoneInfoList", "zuObjectList", false},
    {"zuAnimationCombinerBoneInfoListList", "zuObjectList", false},
    {"zuAnimationCombinerBoneInfoPool", "zuObjectPool", false},
    {"zuAnimationCombiner", "zuAnimationSystem", false},
    {"zuAnimationCombinerList", "zuObjectList", false},
    {"zuAnimationBinding", "zuObject", false},
    {"zuAnimationBindingList", "zuObjectList", false},
    {"zuAnimationTrack", "zuNamedObject", false},
    {"zuAnimationTrackList", "zuObjectList", false},
    {"zuAnimationTransitionParams", "zuObject", false},
    {"zuAnimationTransitionPoint", "zuObject", false},
    {"zuAnimationTransitionPointList", "zuObjectList", false},
    {"zuAnimationTransitionDefinition", "zuObject", false},
    {"zuAnimationTransitionDefinitionList", "zuObjectList", false},
    {"zuAnimation", "zuNamedObject", false},
    {"zuAnimationList", "zuObjectList", false},
    {"zuActorInfo", "zuInfo", false},
    {"zuActorInfoList", "zuObjectList", false},
    {"zuActor", "zuGroup", false},
    {"zuActorList", "zuObjectList", false},
    {"zuDx8EnvironmentMapShader", "zuEnvironmentMapShader2", false},
};

// Walks the expected tree rather than the registry. Each row first has to be matched with a
// registration entry that has a register function, and only then are its meta object, parent and
// abstract flag compared.
TEST(Registration, WrittenClassesHaveTheirParentsAndAbstractness)
{
    // Has to come before the lookups: tests can run alone or in another order, so this one cannot
    // count on an earlier test having registered the classes.
    Qel::libZUSg_zezRegister();
    for (const ClassShape& c : kClassTree) {
        // May be null for a class that is not written yet, so the pointer is not examined until
        // the row has passed the listed check.
        zuMetaObject* m = zuMetaObject::findType(c.name);
        bool listed = false;
        // Linear search for an entry with this name and a register function. The null test stands
        // first, so the name of an unwritten entry is not even turned into a string. The
        // std::string makes == compare text instead of addresses.
        for (int i = 0; i < zuSgGetRegistrationCount(); ++i)
            listed = listed || (zuSgGetRegistration(i).zezRegister &&
                                std::string(zuSgGetRegistration(i).name) == c.name);
        // Skipped rows are not failures. This lets the table hold the full class list while the
        // library is filled in class by class.
        if (!listed) continue;
        // Adds the class name to failure messages until the end of this iteration; the assertions
        // below do not mention it themselves.
        SCOPED_TRACE(c.name);
        // ASSERT leaves the whole test, not just this row, so later rows go unchecked after a
        // missing meta object. That is the price of not dereferencing null in the next lines.
        ASSERT_NE(m, nullptr);
        // Every row names a parent, so a null one is an error even for classes directly below
        // zuObject. It also guards the getName() call that follows.
        ASSERT_NE(m->getParent(), nullptr);
        // Compared by name, since the table holds text. The creation test further down compares
        // parent meta objects by address.
        EXPECT_STREQ(m->getParent()->getName(), c.parent);
        EXPECT_EQ(m->isAbstract(), c.abstract);
    }
}

// The reverse direction of the test above: it starts from the registry's own entries, so a written
// class is checked even if the class tree has no row for it.
TEST(Registration, EveryWrittenClassRegistersUnderItsListedName)
{
    Qel::libZUSg_zezRegister();
    EXPECT_TRUE(Qel::_libZUSg_IsInitialized());
    // Counts the entries that were really examined, for the check after the loop.
    int written = 0;
    for (int i = 0; i < zuSgGetRegistrationCount(); ++i) {
        const zuSgRegistration& r = zuSgGetRegistration(i);
        // No register function means the class is only reserved in the order, so there is no meta
        // object to demand.
        if (!r.zezRegister) continue;
        ++written;
        zuMetaObject* m = zuMetaObject::findType(r.name);
        ASSERT_NE(m, nullptr) << r.name;
        // Checked apart from the lookup because a meta object can exist before it is registered,
        // as the placeholder from getClassTypeLazy in the first-use test shows.
        EXPECT_TRUE(m->isRegistered()) << r.name;
    }
    // Keeps the test from passing emptily: if every zezRegister were null, the loop would skip
    // everything and report no failure. At least 16 entries must have been examined.
    EXPECT_GT(written, 15);
    // A second call registers nothing new.
    int before = zuMetaObject::getRegisteredTypeCount();
    // The count was taken after the first call, so the comparison sees only what this repeat adds.
    // Other tests rely on this, as they all call the function in the same process.
    Qel::libZUSg_zezRegister();
    EXPECT_EQ(zuMetaObject::getRegisteredTypeCount(), before);
}

// Creates objects through their meta objects alone, the way code that knows only a class name has
// to, and checks that they arrive with the right type and with their helper objects in place.
TEST(Registration, CreationByNameGivesInstancesWithTheirSetUp)
{
    // Must precede the cases array below: getClassMeta() returns null for a class not yet
    // registered, and the array stores those pointers when it is initialised.
    Qel::libZUSg_zezRegister();
    struct Case {
        const char* name;
        // A meta object rather than a name, so the check below is one of identity: the parent
        // reached through the child must be the very object the parent class itself hands out.
        zuMetaObject* parent;
    };
    const Case cases[] = {
        {"zuNode", Qel::Core::zuNamedObject::getClassMeta()},
        {"zuGroup", zuNode::getClassMeta()},
        {"zuSwitch", zuGroup::getClassMeta()},
        {"zuSegment", zuGroup::getClassMeta()},
        {"zuLod", zuGroup::getClassMeta()},
        {"zuTimeSwitch", zuGroup::getClassMeta()},
        {"zuBillboard", zuGroup::getClassMeta()},
        {"zuTraversal", zuObject::getClassMeta()},
        {"zuBitMask", Qel::Core::zuUnsignedIntList::getClassMeta()},
        {"zuObjectPool", Qel::Core::zuObjectList::getClassMeta()},
        {"zuMatrixObjectPool", zuObjectPool::getClassMeta()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        zuMetaObject* m = zuMetaObject::findType(c.name);
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->getParent(), c.parent);
        // The smart pointer owns the new instance, which goes away at the end of the iteration.
        zuSmartPointer<zuObject> o = m->createInstanceRef();
        ASSERT_TRUE(o);
        // Asked through a zuObject pointer, so this shows that the instance reports the class it
        // was created as and not a base class.
        EXPECT_EQ(o->getType(), m);
        // dynamicCast doubles as the filter. zuTraversal, zuBitMask and the pools do not descend
        // from zuNode, so they give null and skip the list checks. A zuNode gets the parent list
        // check only, and a zuSwitch gets both.
        if (zuNode* n = zuNode::dynamicCast(o.get())) {
            EXPECT_NE(n->getParentList(), nullptr); // created with the node
            if (zuGroup* g = zuGroup::dynamicCast(n)) {
                EXPECT_NE(g->getChildList(), nullptr);
            }
        }
    }
    // createInstance gives a raw pointer, so zuAdopt takes it over to have it released at the end
    // of the test. The static_cast is sound because the meta object was looked up as zuSwitch.
    auto sw = zuAdopt(static_cast<zuSwitch*>(zuMetaObject::findType("zuSwitch")->createInstance()));
    EXPECT_NE(sw->getChildMask(), nullptr);
    // Four casts in turn: to the object's own class, up to its parent, across to zuLod, which
    // shares the parent zuGroup but is no ancestor of zuSwitch, and from null, which must give
    // null rather than crash.
    EXPECT_EQ(zuSwitch::dynamicCast(sw.get()), sw.get());
    EXPECT_EQ(zuGroup::dynamicCast(sw.get()), sw.get());
    EXPECT_EQ(zuLod::dynamicCast(sw.get()), nullptr);
    EXPECT_EQ(zuLod::dynamicCast(static_cast<zuObject*>(nullptr)), nullptr);
}

// Follows one class from no meta object, through an unregistered placeholder, to a registered one.
// getClassMetaSafe must complete the placeholder in place, at the same address, so pointers taken
// earlier stay valid. The second half checks that _instantiateRef only describes an instance: kept
// in an auto variable it creates none, while a smart pointer initialised from it holds one with a
// count of 1.
TEST(Registration, ClassesRegisterOnFirstUseAndPlaceholdersAreCompleted)
{
    // In a fresh process: nothing has registered the classes yet.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Failed expectations in the child would not reach this process, so the conditions are
    // gathered in ok and sent back as the exit code, 0 when all held and 1 otherwise. The &&
    // chains also stop before a null pointer would be used.
    EXPECT_EXIT(
        {
            bool ok = zuBillboard::getClassMeta() == nullptr;
            zuMetaObject* lazy = zuBillboard::getClassTypeLazy();
            ok = ok && lazy && !lazy->isRegistered();
            ok = ok && zuBillboard::getClassMetaSafe() == lazy && lazy->isRegistered();
            // The parent chain and the referenced classes came with it.
            ok = ok && zuGroup::getClassMeta() && zuGroup::getClassMeta()->isRegistered();
            ok = ok && Qel::Math::zuVolume::getClassMeta() &&
                 Qel::Math::zuVolume::getClassMeta()->isRegistered();
            // A type tag creates nothing until a pointer receives it.
            auto tag = zuTimeSwitch::_instantiateRef();
            (void)tag;
            ok = ok &&
                 (!zuTimeSwitch::getClassMeta() || zuTimeSwitch::getClassMeta()->getInstanceCount() == 0);
            zuSmartPointer<zuTimeSwitch> ts = zuTimeSwitch::_instantiateRef();
            ok = ok && ts && ts->getRefCount() == 1;
            std::exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// A single call must make the classes of a scene file known. Several of the names, such as
// zuImage, zuVertexArray and zuAABox, are not in this library's own order table, so registering
// just that table would not be enough.
TEST(Registration, SceneFileClassesRegisterTogether)
{
    // The threadsafe style starts the test program anew for the child. A plain fork would inherit
    // the types that earlier tests registered, and the lookups could then succeed without the call
    // under test.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // As in the test above, the exit code carries the result. It tells that some name was not
    // found but not which one.
    EXPECT_EXIT(
        {
            zuZezRegisterForZUBFiles();
            bool ok = true;
            for (const char* name : {"zuGroup", "zuGeometry", "zuGeometryAttr", "zuVertexArray", "zuImage",
                                     "zuMatrixObject", "zuAABox", "zuNamedObject"})
                ok = ok && zuMetaObject::findType(name) != nullptr;
            std::exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// Passes in a smart pointer that already holds a library, to check that createLibraryObject
// replaces the object without leaking or over-releasing the old one, and that the new one
// registers these classes.
TEST(Registration, LibraryObjectCarriesTheRegisterFunction)
{
    zuSmartPointer<Qel::Core::zuLibrary> lib = make<Qel::Core::zuLibrary>();
    Qel::Core::zuLibrary* old = lib.get();
    // An extra reference keeps the old object alive through the replacement. Without it, reading
    // its count below would touch freed memory, and the new library could even be allocated at the
    // same address, which would defeat the comparison of the two pointers.
    old->ref();
    // Changes lib itself. The old object's count goes from 2 (lib and the extra reference) to 1.
    createLibraryObject(lib);
    ASSERT_TRUE(lib);
    EXPECT_NE(lib.get(), old);
    EXPECT_EQ(old->getRefCount(), 1); // the previous reference was dropped
    // Gives back the reference taken by hand above; it was the last one, so old must not be used
    // after this.
    old->release();
    // The new object is held by lib alone. A count of 2 would mean that a reference from its
    // creation was never given up.
    EXPECT_EQ(lib->getRefCount(), 1);
    // Compares addresses, so a different function with the same effect would not do.
    EXPECT_EQ(lib->getRegisterFunction(), &Qel::libZUSg_zezRegister);
    // Runs the stored function through the library object. It does not matter whether earlier
    // tests have registered the classes already, since a repeated registration adds no types.
    lib->registerLibrary();
    EXPECT_NE(zuMetaObject::findType("zuTimeSwitch"), nullptr);
}

} // namespace
} // namespace sgtest
