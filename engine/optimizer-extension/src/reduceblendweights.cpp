/*
 * Cuts down the number of blend weights per vertex in geometry and morph bases. An info enters
 * through applyInfo, which remembers an animation database if given one; the walk then brings
 * nodes to dispatch, which passes their vertex arrays to treatArray. There the weights are sorted,
 * the array is laid out again with fewer slots, handed back to its owner and normalized. The order
 * matters: reduction keeps the first slots, so the sort has to put the important weights there
 * beforehand.
 */
#include <zuoptext/zuBlendWeightRules.h>
#include <zuoptext/zuReduceBlendWeights.h>

#include <zusg/zuMorph.h>
#include <zusg/zuSkeleton.h>

#include <cfloat>
#include <cstdio>
#include <vector>

namespace Qel::OptExtension {

using Qel::Core::zuAdopt;
using Qel::Gfx::zuVertexFormat;
using Qel::Math::zuVec3f;

namespace {

// Size of the per-vertex buffers in VertexSlots; openSlots refuses arrays with more weights, so
// load cannot run past them.
constexpr int kMaxSlots = 16;
// A blend index is one byte, so tables of this size can be indexed by it without a range check.
constexpr int kBlendIndexRange = 256;

// Pointers print as their low 32 bits, as the messages have always shown them.
unsigned shortAddress(const void* p) { return unsigned(reinterpret_cast<uintptr_t>(p)); }

// The format must fit the arguments: address and name, plus a number when attribute is not
// negative. Text beyond 511 characters is cut off.
std::string label(const char* format, const void* node, const char* name, int attribute = -1)
{
    char text[512];
    if (attribute >= 0)
        std::snprintf(text, sizeof text, format, shortAddress(node), name, attribute);
    else
        std::snprintf(text, sizeof text, format, shortAddress(node), name);
    return text;
}

// One vertex's weights and blend indices, gathered for a rule and written back.
struct VertexSlots {
    // Both pointers lead into the opened array, where the slots of a vertex lie together: with 3
    // weights, slot 1 of vertex 2 is element 2 * 3 + 1 = 7.
    float* weights;
    uint8_t* indices;
    int weightCount;
    int indexCount;
    float w[kMaxSlots];
    uint8_t b[kMaxSlots];
    void load(int v)
    {
        for (int k = 0; k < weightCount; ++k) {
            w[k] = weights[size_t(v) * size_t(weightCount) + size_t(k)];
            // A weight without a blend index of its own is paired with index 0, so the sort always
            // has complete pairs to move.
            b[k] = k < indexCount ? indices[size_t(v) * size_t(indexCount) + size_t(k)] : 0;
        }
    }
    // Writes back only index slots the array has. The 0 that load supplied for a missing index is
    // not stored, unless sorting moved it into a slot that exists.
    void store(int v) const
    {
        for (int k = 0; k < weightCount; ++k) {
            weights[size_t(v) * size_t(weightCount) + size_t(k)] = w[k];
            if (k < indexCount) indices[size_t(v) * size_t(indexCount) + size_t(k)] = b[k];
        }
    }
};

// The weight and blend-index blocks of an array; false when it has no weights.
bool openSlots(zuVertexArray* array, VertexSlots& s)
{
    // Weights and indices may differ in number, so each block keeps its own stride.
    s.weightCount = array->getWeightCount();
    s.indexCount = array->getBlendIndexCount();
    s.weights =
        static_cast<float*>(array->openComponent(zuVertexArray::kWeightComponent, zuVertexArray::kReadWrite));
    s.indices = static_cast<uint8_t*>(
        array->openComponent(zuVertexArray::kBlendIndexComponent, zuVertexArray::kReadWrite));
    if (s.indexCount == 0) s.indices = nullptr;
    return s.weights && s.weightCount > 0 && s.weightCount <= kMaxSlots;
}

} // namespace

Qel::Core::zuMetaEnum* zuReduceBlendWeights::getWEIGHT_SORT_METHODMetaEnum()
{
    static const char* const names[] = {"NO_SORT", "SORT_BY_WEIGHT", "SORT_BY_DISTANCE_TO_BONE"};
    static const int values[] = {NO_SORT, SORT_BY_WEIGHT, SORT_BY_DISTANCE_TO_BONE};
    static Qel::Core::zuMetaEnum* e =
        Qel::Core::zuMetaEnum::createMetaEnum("WEIGHT_SORT_METHOD", names, values, 3);
    return e;
}

// Prints warnings for settings that may surprise but still work. The one combination refused is
// sorting by bone distance without a skeleton name, because there would be no bones to measure
// against.
bool zuReduceBlendWeights::configure(int)
{
    printf("\nNOTE: If there are several infos referring to the same data, \n");
    printf("such as zuActorInfos or zuSceneInfos referring to objects already \n");
    printf("in an zuAnimationDatabase, then the optimization pass may fail for \n");
    printf("that info, but succeed for the zuAnimationDatabase. Compare failure \n");
    printf("notification's pointer values with other success messages and run \n");
    printf("geometry statistics to ensure the process was applied to the data\n");
    printf("successfully.\n\n");
    fflush(stdout);
    if (_blendWeightCount == 0) {
        printf("WARNING: a new blend weight count of zero has been specified.\n");
        printf("The new vertex arrays will have zero blend weights, but still\n");
        printf("one blend index will remain, and it will be up to the platform\n");
        printf("to assume that the blend weight is 1.0\n");
        fflush(stdout);
    }
    if (_weightSortMethod == NO_SORT) {
        printf("WARNING: sorting of blend weights has been disabled. Any removing \n");
        printf("of blend weights will remove weights with the highest ordinal \n");
        printf("value in the vertex, meaning unless sorted from highest \n");
        printf("influence to lowest, very influential weights can potentially \n");
        printf("be removed.");
        fflush(stdout);
    }
    if (_weightSortMethod == SORT_BY_DISTANCE_TO_BONE && _skeletonName.isEmpty()) {
        printf("ERROR: A skeleton name must be specified for using \n");
        printf("SORT_BY_DISTANCE_TO_BONE.");
        fflush(stdout);
        return false;
    }
    return true;
}

// Adds animation databases to whatever the traversal base already accepts.
bool zuReduceBlendWeights::canOptimize(zuInfo* info)
{
    return zuOptTraverseGraph::canOptimize(info) ||
           Qel::Sg::zuAnimationDatabase::dynamicCast(info) != nullptr;
}

bool zuReduceBlendWeights::applyInfo(zuInfo* info)
{
    auto* database = Qel::Sg::zuAnimationDatabase::dynamicCast(info);
    if (!database) return zuOptTraverseGraph::applyInfo(info);
    // The database is the one whose skeletons the walk of its skins uses,
    // and its skins are walked once.
    _animationDatabase = database;
    // Runs after the database is stored, because treatArray looks the skeleton up there while the
    // skins are walked.
    return Qel::Opt::defaultApplyAnimationDatabase(database, this);
}

// Makes the walk stop at zuGeometry nodes, derived classes included, under no particular starting
// name. It also sets the error flag again, which treatArray clears when a skeleton is missing.
bool zuReduceBlendWeights::preTraverse()
{
    _nodeType = Qel::Sg::zuGeometry::getClassMetaSafe();
    _exactType = false;
    _firstNodeName = Qel::Core::zuStringRef();
    _notifyOfError = true;
    return true;
}

// Orders each vertex's weights by value, moving the blend indices along with them so every weight
// keeps its bone.
void zuReduceBlendWeights::sortBlendWeights(zuVertexArray* array)
{
    VertexSlots s;
    if (!array || !openSlots(array, s) || s.weightCount < 2) return;
    const size_t w = size_t(s.weightCount);
    for (int v = 0, n = array->getVertexCount(); v < n; ++v) {
        if (s.indexCount == s.weightCount) {
            // One index per weight: the pairs are sorted where they are.
            sortBlendWeightsByValue(s.weights + size_t(v) * w, s.indices + size_t(v) * w, s.weightCount);
            continue;
        }
        // With unequal counts the two blocks have different strides, so the pairs are gathered
        // into the local buffers, sorted there and written back.
        s.load(v);
        sortBlendWeightsByValue(s.w, s.b, s.weightCount);
        s.store(v);
    }
    array->finish();
}

// Orders each vertex's weights by how far their bones lie from the vertex. It first builds a table
// of bone positions by blend index, then sorts vertex by vertex against it.
void zuReduceBlendWeights::sortBlendWeightsByBoneDistance(zuVertexArray* array, Qel::Sg::zuSkeleton* skeleton)
{
    VertexSlots s;
    if (!array || !skeleton || !openSlots(array, s)) return;
    // Bone position per blend index: the translation of the inverse of the
    // bind (inverse joint) matrix of the bone that drives that index. A blend
    // index without a bone counts as infinitely far.
    std::vector<zuVec3f> positions(kBlendIndexRange, zuVec3f{FLT_MAX, FLT_MAX, FLT_MAX});
    std::vector<bool> hasBone(kBlendIndexRange, false);
    // Bone 0 is left out. The inverse joint matrices are numbered by k, which counts only bones
    // with a blend index: if bones 1, 2 and 3 have indices 0, -1 and 1, bone 1 uses matrix 0 and
    // bone 3 uses matrix 1.
    for (int bone = 1, k = 0; bone < skeleton->getBoneCount(); ++bone) {
        const int blendIndex = skeleton->getBoneInfo(bone)->getBlendMatrixIndex();
        if (blendIndex < 0) continue;
        // Advanced before the range test below, so a bone that is skipped there still uses up its
        // matrix and later bones stay aligned.
        const int joint = k++;
        if (blendIndex >= kBlendIndexRange || joint >= skeleton->getInvJointArrayCount()) continue;
        Qel::Math::zuMatrix44f world;
        // The stored matrix leads into the bone's space, so its inverse carries the bone's
        // position as translation. One that cannot be inverted leaves the index marked as having
        // no bone.
        if (world.invert(*skeleton->getInverseJointMatrix(joint)) != Qel::Core::kSuccess) continue;
        positions[size_t(blendIndex)] = world.getTranslation();
        hasBone[size_t(blendIndex)] = true;
    }
    // Limits the message to once per blend index for the whole array, however many vertices use
    // it.
    std::vector<bool> reported(kBlendIndexRange, false);
    for (int v = 0, n = array->getVertexCount(); v < n; ++v) {
        s.load(v);
        for (int k = 0; k < s.weightCount; ++k)
            if (!hasBone[s.b[k]] && !reported[s.b[k]]) {
                reported[s.b[k]] = true;
                printf("blend index %d does not have an associated bone in zuSkeleton 0x%08x \"%s\".", s.b[k],
                       shortAddress(skeleton), skeleton->getName());
                fflush(stdout);
            }
        // The qualified name is needed: inside this method the plain name would find the member
        // functions and hide the free one.
        Qel::OptExtension::sortBlendWeightsByBoneDistance(s.w, s.b, s.weightCount, array->getPosition(v),
                                                          positions.data());
        s.store(v);
    }
    array->finish();
}

// Works on the given array itself and returns a reference to it, changed or not; only a null array
// gives an empty result. It does not sort, so the caller must have put the weights to keep first.
zuSmartPointer<zuVertexArray> zuReduceBlendWeights::reduceBlendWeights(zuVertexArray* array, int count)
{
    if (!array) return {};
    const int weights = array->getWeightCount();
    const int vertices = array->getVertexCount();
    const float* w = static_cast<const float*>(
        array->openComponent(zuVertexArray::kWeightComponent, zuVertexArray::kRead));
    // The rule may settle on a count from the actual weights and the threshold; without a weight
    // block the requested count is used as it is.
    const int n = w ? reducedBlendWeightCount(w, vertices, weights, _weightThreshold, count) : count;
    // Never adds slots: an array already at or below the target is returned unchanged.
    if (n >= weights) return zuSmartPointer<zuVertexArray>(array);
    // A target of zero still keeps one slot, which the loop below fills with 1.0.
    const int kept = n == 0 ? 1 : n;
    // Clears both count fields and writes the same number into each, so afterwards there is one
    // blend index per weight; the other format bits pass through.
    const uint32_t format =
        (array->getFormat() & ~uint32_t(zuVertexFormat::kWeightMask | zuVertexFormat::kBlendIndexMask)) |
        (uint32_t(kept) << zuVertexFormat::kWeightShift) |
        (uint32_t(kept) << zuVertexFormat::kBlendIndexShift);
    // The array is laid out again for the new format: every other component
    // stays as it is and every vertex keeps its first slots. (Re-laying the
    // weight and index blocks alone costs a fraction of a whole new array.)
    if (!array->configure(format, vertices, array->getUsage(), 0))
        return zuSmartPointer<zuVertexArray>(array);
    zuVertexArray* reduced = array;
    // Opened again because the new layout has a different stride and may lie elsewhere; w must not
    // be used after configure. With 3 slots kept, the last slot of vertex 2 is element 2 * 3 + 2 =
    // 8.
    float* out = static_cast<float*>(
        reduced->openComponent(zuVertexArray::kWeightComponent, zuVertexArray::kReadWrite));
    for (int v = 0; out && v < vertices; ++v) {
        // Kept as the format has it: the last slot is implicit (0) when
        // several are kept; a single slot carries the whole weight.
        if (kept > 1)
            out[size_t(v) * size_t(kept) + size_t(kept - 1)] = 0.0f;
        else
            out[size_t(v)] = 1.0f;
    }
    reduced->finish();
    return zuSmartPointer<zuVertexArray>(reduced);
}

// Rescales the weights of each vertex in place. Blend indices play no part, so the per-vertex copy
// is not needed.
void zuReduceBlendWeights::normalizeBlendWeights(zuVertexArray* array)
{
    VertexSlots s;
    if (!array || !openSlots(array, s)) return;
    for (int v = 0, n = array->getVertexCount(); v < n; ++v)
        Qel::OptExtension::normalizeBlendWeights(s.weights + size_t(v) * size_t(s.weightCount),
                                                 s.weightCount);
    array->finish();
}

// Sorts, reduces and normalizes one array as the fields ask. The replace callback hands the result
// to the array's owner, so the same steps serve geometry attributes and morph bases.
template <class Replace>
void zuReduceBlendWeights::treatArray(zuVertexArray* array, const std::string& name,
                                      const std::string& reducedName, Replace replace)
{
    // Read first, because the reduction changes the array in place and the closing message needs
    // the old count.
    const int weights = array->getWeightCount();
    if (_weightSortMethod == SORT_BY_WEIGHT) {
        sortBlendWeights(array);
        printf("%s: blend weights sorted highest to lowest by value.\n", name.c_str());
        fflush(stdout);
    } else if (_weightSortMethod == SORT_BY_DISTANCE_TO_BONE) {
        if (!_animationDatabase) {
            printf("%s: failed to sort blend weights highest to lowest by bone distance because no animation "
                   "database is available. Reduction will be skipped.\n",
                   name.c_str());
            fflush(stdout);
            // Leaves before the reduction: without the requested order, the slots cut off could be
            // the influential ones.
            return;
        }
        Qel::Sg::zuSkeleton* skeleton = _animationDatabase->getSkeleton(_skeletonName.c_str());
        if (!skeleton) {
            printf("%s: ERROR: no skeleton \"%s\" found in animation database \"%s\".\n", name.c_str(),
                   _skeletonName.c_str(), _animationDatabase->getName());
            fflush(stdout);
            // Marks that the failure has already been reported here; preTraverse sets the flag
            // again for the next walk.
            _notifyOfError = false;
            return;
        }
        sortBlendWeightsByBoneDistance(array, skeleton);
        printf("%s: blend weights sorted highest to lowest by bone distance.\n", name.c_str());
        fflush(stdout);
    }
    // Both sides are widened to 64 bits, so the unsigned field and the signed count compare by
    // value. For 4 weights and a field of 4, nothing is reduced or normalized.
    if (int64_t(_blendWeightCount) < int64_t(weights)) {
        zuSmartPointer<zuVertexArray> reduced = reduceBlendWeights(array, int(_blendWeightCount));
        // Runs even when the reduction returned the array unchanged, so the callback must cope
        // with receiving the array the owner already has.
        replace(reduced);
        normalizeBlendWeights(reduced);
        printf("%s: blend weight count reduced from %d to %d.\n", reducedName.c_str(), weights,
               reduced->getWeightCount());
    } else {
        printf("%s: reduction skipped because current %d <= specified %d.\n", reducedName.c_str(), weights,
               int(_blendWeightCount));
    }
    fflush(stdout);
}

// Treats the arrays of one node and lets the walk go on below it in every case, even after a
// failed sort. Morph instances are tested first because their weights are taken from the active
// base, not from the attributes.
zuReduceBlendWeights::GRAPH_TRAVERSAL zuReduceBlendWeights::dispatch(zuSmartPointer<zuNode>& node)
{
    if (auto* morph = Qel::Sg::zuMorphInstance::dynamicCast(node.get())) {
        Qel::Sg::zuMorphBase* base = morph->activeBase();
        zuVertexArray* array = base ? base->getVertexArray() : nullptr;
        if (!array) return RECURSE_TREE;
        // Keeps the base alive while the callback sets it on the instance again.
        zuSmartPointer<Qel::Sg::zuMorphBase> held(base);
        const std::string name = label("MorphInstance 0x%08x \"%s\"", morph, morph->getName());
        // The skipped message names the node a geometry, the others a morph instance.
        const bool reduces = int64_t(_blendWeightCount) < int64_t(array->getWeightCount());
        const std::string reducedName =
            reduces ? name : label("Geometry 0x%08x \"%s\"", morph, morph->getName());
        treatArray(array, name, reducedName, [&](zuVertexArray* reduced) {
            base->setVertexArray(reduced);
            morph->setBase(base);
        });
        return RECURSE_TREE;
    }
    auto* geometry = Qel::Sg::zuGeometry::dynamicCast(node.get());
    // A node that is no geometry gives a count of zero and passes through untouched.
    for (int i = 0, n = geometry ? geometry->getAttrCount() : 0; i < n; ++i) {
        auto* attribute = Qel::Attrs::zuGeometryAttr::dynamicCast(geometry->getAttr(i));
        zuVertexArray* array = attribute ? attribute->getVertexArray() : nullptr;
        if (!array) continue;
        // Keeps the array alive while the callback sets the attribute's array.
        zuSmartPointer<zuVertexArray> held(array);
        treatArray(array, label("Geometry 0x%08x \"%s\" attr%d", geometry, geometry->getName(), i),
                   label("Geometry 0x%08x \"%s\", attr%d", geometry, geometry->getName(), i),
                   [&](zuVertexArray* reduced) { attribute->setVertexArray(reduced); });
    }
    return RECURSE_TREE;
}

std::span<const Qel::Opt::zuFieldRange> zuReduceBlendWeights::getFieldRanges() const
{
    using Qel::Opt::zuFieldRange;
    // Static, so the returned span stays valid after the call. The upper limit is the largest
    // number the format's weight field can hold, so an accepted count does not spill into
    // neighbouring bits in reduceBlendWeights.
    static constexpr zuFieldRange kRanges[] = {
        zuFieldRange::between("_blendWeightCount", 0,
                              zuVertexFormat::kWeightMask >> zuVertexFormat::kWeightShift),
        zuFieldRange::atLeast("_weightThreshold", 0)};
    return kRanges;
}

// The defaults sort by value and ask for one weight, so they need neither a skeleton name nor an
// animation database.
ZU_CLASS(zuReduceBlendWeights, Qel::Opt::zuOptTraverseGraph, ZU_CONCRETE,
         ZU_FIELD(weightSortMethod)
             .setDefault(int(zuReduceBlendWeights::SORT_BY_WEIGHT))
             .setEnum(&zuReduceBlendWeights::getWEIGHT_SORT_METHODMetaEnum),
         ZU_FIELD(skeletonName), ZU_FIELD(blendWeightCount).setDefault(1u), ZU_FIELD(weightThreshold),
         ZU_FIELD(notifyOfError).setDefault(true), ZU_FIELD(animationDatabase))

} // namespace Qel::OptExtension
