/*
 * Answers run-time questions about the scene graph's enums from one constant table that lists, for
 * each enum, its owner, its name and its members with their values. A caller passes a zuSgEnum,
 * whose integer value picks the row. The zuMetaEnum object for that row is built on the first
 * request, kept in a parallel array of atomic pointers and returned from there afterwards. Several
 * threads may ask at once, because a mutex guards the building and the atomic pointers publish the
 * result. The owner's name comes straight from the table and builds nothing.
 */
#include <zusg/zuSgEnums.h>

#include <atomic>
#include <mutex>

namespace Qel::Sg {

namespace {

// The value is an explicit number because it may repeat or be a combined mask. In SORTER_MODE, for
// example, SORT_OPAQUE is 112 = 16 + 32 + 64, and REQUIRE_RENDER_PACKAGE is 127 = 114 | 13.
struct Member {
    const char* name;
    int value;
};

// Must stay an aggregate: brace initialization then gives the array behind `members` the lifetime
// of the table row. With a constructor taking the list, that array would be gone once the
// constructor call ended.
struct EnumDef {
    // Tells apart enums that share a name: PLAY_MODE alone occurs under four owners. Enums that
    // belong to no class carry the namespace here.
    const char* owner;
    const char* name;
    std::initializer_list<Member> members;
};

// Names and values exactly as stored in settings and files; several members
// share a value on purpose, and the bounds of some enums are bit numbers.
const EnumDef kEnums[kSgMetaEnumCount] = {
    {"Qel::Sg",
     "ZU_TRAVERSAL_SELECT_NODE_RETURN",
     {{"ZU_SELECT_NODE_TRAVERSE", 0}, {"ZU_SELECT_NODE_IGNORE", 1}, {"ZU_SELECT_NODE_PASS_THROUGH", 2}}},
    {"Qel::Sg",
     "ZU_TRAVERSAL_RETURN",
     {{"ZU_TRAVERSAL_CONTINUE", 0}, {"ZU_TRAVERSAL_PRUNE", 1}, {"ZU_TRAVERSAL_STOP", 2}}},
    {"Qel::Sg", "FIELD_MODE", {{"PUSH", 0}, {"PULL", 1}}},
    {"Qel::Sg", "CameraType", {{"CameraPoint", 0}, {"CameraTarget", 1}}},
    {"zuNode",
     "NODE_FLAGS",
     {{"START_BIT", 1},
      {"HAS_LIGHT", 1},
      {"HAS_TRANSFORM", 2},
      {"USE_RENDER_LIST", 4},
      {"USE_RENDER_LIST_DELETE_ORIGINAL", 8},
      {"IS_COLLIDABLE", 16},
      {"IS_INVISIBLE", 32},
      {"IS_DYNAMIC", 64},
      {"ENDBIT", 64}}},
    {"zuTransform",
     "TARGET",
     {{"MODEL_VIEW_MATRIX", 0},
      {"VERTEX_BLEND_MATRIX_0", 1},
      {"VERTEX_BLEND_MATRIX_1", 2},
      {"VERTEX_BLEND_MATRIX_2", 3},
      {"VERTEX_BLEND_MATRIX_3", 4},
      {"VERTEX_BLEND_MATRIX_4", 5},
      {"VERTEX_BLEND_MATRIX_5", 6},
      {"VERTEX_BLEND_MATRIX_6", 7},
      {"VERTEX_BLEND_MATRIX_7", 8},
      {"TEXTURE_MATRIX_0", 9},
      {"TEXTURE_MATRIX", 9},
      {"TEXTURE_MATRIX_1", 10},
      {"TEXTURE_MATRIX_2", 11},
      {"TEXTURE_MATRIX_3", 12},
      {"TEXTURE_MATRIX_4", 13},
      {"TEXTURE_MATRIX_5", 14},
      {"TEXTURE_MATRIX_6", 15},
      {"TEXTURE_MATRIX_7", 16}}},
    {"zuTransformSequence",
     "DRIVEN_CHANNEL",
     {{"TRANSLATION", 1}, {"QUATERNION_ROTATION", 2}, {"EULER_ROTATION", 4}, {"SCALE", 8}}},
    {"zuTransformSequence",
     "INTERPOLATION_METHOD",
     {{"NONE", 0}, {"LINEAR", 1}, {"BEZIER", 2}, {"SLERP", 3}}},
    {"zuTransformSequence", "PLAY_MODE", {{"REPEAT", 0}, {"CLAMP", 1}, {"BOUNCE", 2}, {"LOOP", 3}}},
    {"zuAnimationSequence",
     "DRIVEN_CHANNEL",
     {{"TRANSLATION", 1}, {"QUATERNION_ROTATION", 2}, {"EULER_ROTATION", 4}, {"SCALE", 8}}},
    {"zuAnimationSequence", "PLAY_MODE", {{"REPEAT", 0}, {"CLAMP", 1}, {"BOUNCE", 2}, {"LOOP", 3}}},
    {"zuMorphSequence", "INTERPOLATION_METHOD", {{"NONE", 0}, {"LINEAR", 1}, {"BEZIER", 2}}},
    {"zuMorphSequence",
     "PLAY_MODE",
     {{"REPEAT", 0}, {"CLAMP", 1}, {"BOUNCE", 2}, {"LOOP", 3}, {"BOUNCEONCE", 4}}},
    {"zuTimeSwitch", "PLAY_MODE", {{"REPEAT", 0}, {"CLAMP", 1}, {"BOUNCE", 2}}},
    {"zuSorter",
     "TRANSPARENCY_DRAW_MODE",
     {{"TRANSPARENCY_DRAW_DEFAULT", 0},
      {"TRANSPARENCY_DRAW_NO_DEPTH_WRITE", 1},
      {"TRANSPARENCY_DRAW_SEPARATE_FRONT_AND_BACK", 2}}},
    {"zuSorter",
     "SORTER_MODE",
     {{"START_BIT", 0},
      {"PACKAGE_TRANSPARENT", 1},
      {"PACKAGE_OPAQUE", 2},
      {"SORT_TRANSPARENT", 1},
      {"SORT_TRANSPARENT_DISTANCE", 4},
      {"SORT_TRANSPARENT_TEXTURE", 8},
      {"SORT_OPAQUE_DISTANCE_FTB", 16},
      {"SORT_OPAQUE_TEXTURE", 32},
      {"SORT_OPAQUE_TEXTURE_DISTANCE_FTB", 64},
      {"SORT_OPAQUE", 112},
      {"REQUIRE_OPAQUE_RENDER_PACKAGE", 114},
      {"REQUIRE_TRANSPARENT_RENDER_PACKAGE", 13},
      {"REQUIRE_RENDER_PACKAGE", 127},
      {"REQUIRE_OPAQUE_DISTANCE", 80},
      {"REQUIRE_TRANSPARENT_DISTANCE", 4},
      {"REQUIRE_DISTANCE", 84},
      {"FORCE_TEXTURE_PAGING", 128},
      {"END_BIT", 128}}},
    {"zuShaderFactory",
     "FILE_CACHING_MODE",
     {{"NO_CACHING", 0}, {"NON_PERSISTENT_CACHE", 1}, {"PERSISTENT_CACHE", 2}}},
    {"zuShader", "CHILD_MODE", {{"ONE_PER_PASS", 0}, {"ALL_PER_PASS", 1}}},
    {"zuMultiResolutionMeshInstance",
     "DETAIL_EVALUATION_POLICY",
     {{"EVALUATION_LINEAR", 0},
      {"EVALUATION_SQUARED", 1},
      {"EVALUATION_SQUARE_ROOT", 2},
      {"EVALUATION_NONE", 3}}},
    {"zuMultiResolutionMeshCore",
     "ATTRIBUTE_WEIGHTING_POLICY",
     {{"WEIGHT_POSITION", 0},
      {"WEIGHT_NORMAL", 1},
      {"WEIGHT_COLOR", 2},
      {"WEIGHT_TEXTURE0", 3},
      {"WEIGHT_TEXTURE1", 4},
      {"WEIGHT_TEXTURE2", 5},
      {"WEIGHT_TEXTURE3", 6},
      {"WEIGHT_AREA", 7},
      {"WEIGHT_ANGLE", 8},
      {"WEIGHT_VOLUME", 9}}},
    {"zuMultiResolutionMeshCore",
     "VERTEX_PLACEMENT_POLICY",
     {{"PLACEMENT_SUBSTITUTION", 0}, {"PLACEMENT_MIDPOINT", 1}, {"PLACEMENT_OPTIMAL", 2}}},
    {"zuIntersectTraversal",
     "ISECT_TRAVERSAL_MODE",
     {{"START_BIT", 0},
      {"VOLUME_VOLUME", 1},
      {"RAYS_VOLUME", 2},
      {"RAYS_POLYGON", 4},
      {"HIT_NORMAL", 16},
      {"END_BIT", 16}}},
    {"zuFrustCullTraversal",
     "FRUST_CULL_TRAVERSAL_FLAG",
     {{"START_BIT", 9},
      {"FRUST_CULL_START_BIT", 9},
      {"FRUST_CULL", 512},
      {"FRUST_CULL_END_BIT", 9},
      {"END_BIT", 9}}},
    {"zuCommonTraversal",
     "COMMON_TRAVERSAL_FLAG",
     {{"START_BIT", 0},
      {"TEX0", 1},
      {"TEX1", 2},
      {"TEX2", 4},
      {"TEX3", 8},
      {"TEX4", 16},
      {"TEX5", 32},
      {"TEX6", 64},
      {"TEX7", 128},
      {"ALL_TEX", 255},
      {"TIME_UPDATE_ONLY", 256},
      {"END_BIT", 8}}},
    {"zuCompiledGraph",
     "zuCompileError",
     {{"kNone", 0},
      {"kNothingToCompile", 1},
      {"kVertexBlendMatrixListUnknownMatrixObject", 2},
      {"kShaderEncountered", 3},
      {"kNoOutputGenerated", 4},
      {"kSkinGraphEncountered", 5}}},
    {"zuCompiledGraph", "PriorStateUsage", {{"kNotUsed", 0}, {"kUsed", 1}, {"kUsedAndRestored", 2}}},
    {"zuBillboard",
     "Mode",
     {{"ABOUT_UP", 0}, {"ABOUT_AXIS", 1}, {"ABOUT_POINT_WORLD_UP", 2}, {"ABOUT_POINT_EYE_UP", 3}}},
    {"zuBillboardProcessor",
     "BillboardMode",
     {{"ABOUT_UP", 0}, {"ABOUT_AXIS", 1}, {"ABOUT_POINT_WORLD_UP", 2}, {"ABOUT_POINT_EYE_UP", 3}}},
    {"zuAnimationState",
     "Status",
     {{"kPlaying", 0}, {"kPaused", 1}, {"kAwaitingTransitionPoint", 2}, {"kFinished", 3}}},
    {"zuAnimationState",
     "TransitionMode",
     {{"kEaseIn", 0},
      {"kEaseInReplace", 1},
      {"kEaseOut", 2},
      {"kManual", 3},
      {"kNone", 4},
      {"kEaseInReplaceAll", 5}}},
    {"zuAnimationState", "CombineMode", {{"kOverride", 0}, {"kBlend", 1}, {"kTween", 2}}},
    {"zuAnimationModifier",
     "ModifierType",
     {{"kPre", 0}, {"kPost", 1}, {"kOverride", 2}, {"kOverrideOrientation", 3}}},
    {"zuAnimationBinding", "ReflectionType", {{"PlaneYZ", 0}, {"PlaneXZ", 1}, {"PlaneXY", 2}}},
};

// Slot i belongs to row i of kEnums. Static storage starts these pointers at null, which means
// "not built yet"; nothing here sets a slot back to null.
std::atomic<zuMetaEnum*> gEnums[kSgMetaEnumCount];
// One lock serves all slots. It is taken only when a slot is found empty, so requests for enums
// already built don't wait on it.
std::mutex gEnumMutex;

} // namespace

// Returns null for a value outside the table. The rows of kEnums must therefore stay in the order
// of zuSgEnum: a row moved on one side alone would return another enum's members without an error.
zuMetaEnum* zuGetSgMetaEnum(zuSgEnum which)
{
    int i = int(which);
    if (i < 0 || i >= kSgMetaEnumCount) return nullptr;
    // The acquire load pairs with the release store below, so a thread that sees the pointer also
    // sees the finished object behind it.
    if (zuMetaEnum* e = gEnums[i].load(std::memory_order_acquire)) return e;
    // Built once even when two threads ask first at the same time.
    std::lock_guard<std::mutex> lock(gEnumMutex);
    // A second thread may have waited while the first one built the enum, so the slot is checked
    // again. Relaxed order is enough here, since the mutex already orders the two threads.
    if (zuMetaEnum* e = gEnums[i].load(std::memory_order_relaxed)) return e;
    const EnumDef& d = kEnums[i];
    // Fixed room for 32 members, with no check in the loop below. The largest rows, zuTransform's
    // TARGET and zuSorter's SORTER_MODE, have 18 each; a row with more than 32 needs larger
    // arrays.
    const char* names[32];
    int values[32];
    int n = 0;
    for (const Member& m : d.members) {
        names[n] = m.name;
        values[n] = m.value;
        ++n;
    }
    // Runs with the mutex held, and std::mutex is not recursive, so creation must not ask for
    // another enum that is still unbuilt. Only the enum's own name is passed; the owner stays in
    // the table.
    zuMetaEnum* e = zuMetaEnum::createMetaEnum(d.name, names, values, n);
    gEnums[i].store(e, std::memory_order_release);
    return e;
}

// Needs no lock, as it reads only constant data. Out-of-range values give null, as in
// zuGetSgMetaEnum.
const char* zuGetSgMetaEnumOwner(zuSgEnum which)
{
    int i = int(which);
    return (i >= 0 && i < kSgMetaEnumCount) ? kEnums[i].owner : nullptr;
}

// This getter and the three after it serve the enums declared in the namespace itself. They share
// the slots of zuGetSgMetaEnum, so both ways of asking return the same object.
zuMetaEnum* getZU_TRAVERSAL_SELECT_NODE_RETURNMetaEnum()
{
    return zuGetSgMetaEnum(zuSgEnum::TraversalSelectNodeReturn);
}
zuMetaEnum* getZU_TRAVERSAL_RETURNMetaEnum() { return zuGetSgMetaEnum(zuSgEnum::TraversalReturn); }
zuMetaEnum* getFIELD_MODEMetaEnum() { return zuGetSgMetaEnum(zuSgEnum::FieldMode); }
zuMetaEnum* getCameraTypeMetaEnum() { return zuGetSgMetaEnum(zuSgEnum::CameraType); }

} // namespace Qel::Sg
