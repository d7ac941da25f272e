#include <zucore/zuLoadBudget.h>
#include <zuopt/zuLocks.h>
#include <zuopt/zuOptInterface.h>
#include <zuopt/zuOptPassBases.h>
#include <zuopt/zuSpatialPartition.h>

#include <zusg/zuBoundingBoxesMaker.h>
#include <zusg/zuTransform.h>
#include <zusg/zuVertexArrayHelper.h>

#include <algorithm>
#include <optional>
#include <climits>
#include <cmath>
#include <string>
#include <vector>

namespace Qel::Opt {

using namespace Qel::Core;
using Qel::Attrs::zuGeometryAttr;
using Qel::Gfx::ZU_GFX_DRAW_TRIANGLE_STRIP;
using Qel::Gfx::ZU_GFX_DRAW_TRIANGLES;
using Qel::Math::zuAABox;
using Qel::Math::zuVec3f;
using Qel::Sg::zuBoundingBoxesMaker;
using Qel::Sg::zuGeometry;
using Qel::Sg::zuGroup;
using Qel::Sg::zuVertexArrayHelper;

namespace {

bool isFlat(float extent) { return std::fabs(extent) < zuSpatialPartition::kFlatExtent; }

bool isEmptyBox(const zuVec3f& min, const zuVec3f& max)
{
    return min.x > max.x || min.y > max.y || min.z > max.z;
}

// The share of box B inside box C, with the core's containment answers
// (boundaries count as inside): outside 0, wholly inside 1, else the
// intersection's measure over B's, flat axes left out of both.
float overlapOf(const zuVec3f& bMin, const zuVec3f& bMax, const zuVec3f& cMin, const zuVec3f& cMax)
{
    if (isEmptyBox(bMin, bMax) || isEmptyBox(cMin, cMax)) return 0;
    for (int a = 0; a < 3; ++a)
        if (bMin[a] > cMax[a] || bMax[a] < cMin[a]) return 0;
    bool inside = true;
    for (int a = 0; a < 3; ++a) inside = inside && bMin[a] >= cMin[a] && bMax[a] <= cMax[a];
    if (inside) return 1;
    double measureI = 1, measureB = 1;
    for (int a = 0; a < 3; ++a) {
        const float eI = std::min(bMax[a], cMax[a]) - std::max(bMin[a], cMin[a]);
        const float eB = bMax[a] - bMin[a];
        // Boxes that only touch on an axis where the child has depth.
        if (isFlat(eI) != isFlat(eB)) return 0;
        if (!isFlat(eB)) {
            measureI *= std::fabs(double(eI));
            measureB *= std::fabs(double(eB));
        }
    }
    return float(measureI / measureB);
}

// Only drawables that become plain triangle lists when normalised.
bool holdsOnlyTrianglesAndStrips(const zuGeometry* geometry)
{
    for (int i = 0, n = geometry->getGeometryAttrCount(); i < n; ++i) {
        const auto* g = zuGeometryAttr::dynamicCast(geometry->getGeometryAttr(i));
        if (!g) return false;
        const int type = g->getPrimitiveType();
        if (type != ZU_GFX_DRAW_TRIANGLES && type != ZU_GFX_DRAW_TRIANGLE_STRIP) return false;
    }
    return true;
}

bool holdsOnlyPlainTriangleLists(const zuGeometry* geometry)
{
    for (int i = 0, n = geometry->getGeometryAttrCount(); i < n; ++i) {
        const auto* g = zuGeometryAttr::dynamicCast(geometry->getGeometryAttr(i));
        if (!g || g->getPrimitiveType() != ZU_GFX_DRAW_TRIANGLES || g->getIndexArray()) return false;
    }
    return true;
}

bool isExactGeometry(const zuNode* node) { return node && node->getType() == zuGeometry::getClassMeta(); }

} // namespace

zuMetaEnum* zuSpatialPartition::getzuPartitionTypeMetaEnum()
{
    static const char* const names[] = {"zuOctTree", "zuQuadTree", "zuBiTree"};
    static const int values[] = {zuOctTree, zuQuadTree, zuBiTree};
    static zuMetaEnum* e = zuMetaEnum::createMetaEnum("zuPartitionType", names, values, 3);
    return e;
}

float zuSpatialPartition::overlap(const zuAABox* child, const zuAABox* cell)
{
    if (!child || !cell) return 0;
    return overlapOf(child->getMin(), child->getMax(), cell->getMin(), cell->getMax());
}

bool zuSpatialPartition::isUsable(const zuAABox* box)
{
    if (!box || box->getMin().x > box->getMax().x) return false;
    const zuVec3f e = box->getExtent();
    return e.x >= kFlatExtent || e.y >= kFlatExtent || e.z >= kFlatExtent;
}

zuSpatialPartition::zuPartitionType zuSpatialPartition::chooseType(const zuVec3f& e, short axes[3]) const
{
    const short wider = e.x >= e.y ? 0 : 1, narrower = short(1 - wider);
    if (e.z > e[wider]) {
        axes[0] = narrower, axes[1] = wider, axes[2] = 2;
    } else if (e.z < e[narrower]) {
        axes[0] = 2, axes[1] = narrower, axes[2] = wider;
    } else {
        axes[0] = narrower, axes[1] = 2, axes[2] = wider;
    }
    if (e[axes[2]] <= e[axes[0]] * _maxMinRatio) return zuOctTree;
    if (e[axes[1]] <= e[axes[0]] * _midMinRatio) return zuBiTree;
    return zuQuadTree;
}

short zuSpatialPartition::getSubSpaceNum(short axis, zuPartitionType type, short* axes)
{
    switch (type) {
    case zuOctTree: return 2;
    case zuQuadTree: return axis == axes[0] ? 1 : 2;
    case zuBiTree: return axis == axes[2] ? 2 : 1;
    }
    return 0;
}

zuSmartPointer<zuGeometry> zuSpatialPartition::splitGeometry(zuGeometry* geometry, zuAABox* cell)
{
    if (!geometry || !cell || (_lockInterface && _lockInterface->isLocked(geometry))) return nullptr;
    // Drawables that normalising cannot make triangle lists: the geometry
    // is refused before anything of it changes.
    if (!holdsOnlyTrianglesAndStrips(geometry)) return nullptr;
    zuSmartPointer<zuVertexArrayHelper> helper =
        zuAdopt(zuVertexArrayHelper::_instantiateFromPool(getMemoryPool()));
    helper->deindex(geometry);
    helper->unStripGeometry(geometry, INT_MAX);
    helper->compactGeometryAttr(geometry);
    if (isStopped() || !holdsOnlyPlainTriangleLists(geometry)) return nullptr;

    zuMemoryPool* pool = getCreationMemoryPool();
    zuSmartPointer<zuGeometry> piece = zuAdopt(zuGeometry::_instantiateFromPool(pool));
    piece->setName(geometry->getName());
    piece->setFlags(geometry->getFlags());
    const float least = 1.0f - _loose;
    zuSmartPointer<zuIntList> listed = zuAdopt(zuIntList::_instantiateFromPool(getMemoryPool()));
    for (int i = 0, n = geometry->getGeometryAttrCount(); i < n; ++i) {
        auto* source = static_cast<zuGeometryAttr*>(geometry->getGeometryAttr(i));
        const Qel::Gfx::zuVertexArray* va = source->getVertexArray();
        if (!va) continue;
        const int first = source->getStartOffset(), vertices = va->getVertexCount();
        listed->removeAll();
        for (int t = 0; t < source->getPrimitiveCount(); ++t) {
            const int v = first + 3 * t;
            if (v < 0 || v + 2 >= vertices) break;
            zuVec3f min = va->getPosition(v), max = min;
            for (int k = 1; k < 3; ++k) {
                const zuVec3f p = va->getPosition(v + k);
                for (int a = 0; a < 3; ++a) min[a] = std::min(min[a], p[a]), max[a] = std::max(max[a], p[a]);
            }
            if (overlapOf(min, max, cell->getMin(), cell->getMax()) >= least) listed->append(t);
        }
        if (listed->getCount() == 0) continue;
        zuSmartPointer<zuGeometryAttr> taken = zuAdopt(zuGeometryAttr::_instantiateFromPool(pool));
        taken->setPrimitive(ZU_GFX_DRAW_TRIANGLES, 0);
        taken->configureVertexArray(va->getFormat(), 0, va->getUsage());
        helper->copyTriangles(source, taken, listed);
        // A copy the load's budget refused may be short: the triangles stay
        // where they were, and the pass stops.
        if (isStopped()) break;
        helper->deleteTriangles(source, listed);
        piece->addGeometryAttr(taken);
        // The stored bound no longer fits what is left; the next bounds
        // computation makes a new one.
        geometry->setBound(nullptr);
    }
    return piece;
}

bool zuSpatialPartition::partition(zuSmartPointer<zuGroup>& group)
{
    if (!group) return false;
    zuMemoryPool* pool = getCreationMemoryPool();
    // Step 1: big triangle geometry gets a plain group above it, whose
    // cells then receive its pieces.
    zuSmartPointer<zuGroup> wrapper;
    if (isExactGeometry(group)) {
        auto* geometry = static_cast<zuGeometry*>(group.get());
        if (geometry->hasSkinnedAttr()) return false;
        if (!_splitGeometry || geometry->getTotalTriangles() <= _minTriangles) return true;
        wrapper = zuAdopt(zuGroup::_instantiateFromPool(pool));
        wrapper->setName(kCellName);
        zuOptReplaceNode::doReplaceNode(zuSmartPointer<zuNode>(geometry),
                                        zuSmartPointer<zuNode>(wrapper.get()));
        wrapper->appendChild(geometry);
        group = wrapper;
    } else if (group->isChildrenOrdered()) {
        return false;
    }

    // The box: the group's bound, or the union of its children's. The bound
    // of a transform lies in its parent's space, its children's in its own.
    zuSmartPointer<zuBoundingBoxesMaker> maker =
        zuAdopt(zuBoundingBoxesMaker::_instantiateFromPool(getMemoryPool()));
    maker->apply(zuSmartPointer<zuNode>(group.get()));
    zuSmartPointer<zuAABox> box = zuAABox::dynamicCast(group->getBound());
    if (!box || Qel::Sg::zuTransform::dynamicCast(group.get())) {
        box = zuAdopt(zuAABox::_instantiateFromPool(getMemoryPool()));
        box->makeEmpty();
        for (int c = 0, n = group->getChildCount(); c < n; ++c)
            if (zuNode* child = group->getChild(c); child && child->getBound())
                box->extendBy(child->getBound());
    }
    if (!isUsable(box)) return false;

    // The cells: their corners now; a cell's group only once it holds two
    // children or more, its box only when a geometry is cut along it.
    short axes[3];
    const zuVec3f extent = box->getExtent();
    const zuPartitionType type = chooseType(extent, axes);
    const short counts[3] = {getSubSpaceNum(0, type, axes), getSubSpaceNum(1, type, axes),
                             getSubSpaceNum(2, type, axes)};
    struct Cell {
        zuVec3f min, max;
        int i, j, k;
        zuSmartPointer<zuAABox> box;
        std::vector<zuSmartPointer<zuNode>> members;
    };
    std::vector<Cell> cells;
    if (counts[0] > 0 && counts[1] > 0 && counts[2] > 0) {
        const zuVec3f size(extent.x / counts[0], extent.y / counts[1], extent.z / counts[2]);
        const zuVec3f& min = box->getMin();
        cells.resize(size_t(counts[0]) * size_t(counts[1]) * size_t(counts[2]));
        for (int i = 0; i < counts[0]; ++i)
            for (int j = 0; j < counts[1]; ++j)
                for (int k = 0; k < counts[2]; ++k) {
                    Cell& cell = cells[size_t(i + j * counts[0] + k * counts[0] * counts[1])];
                    cell.min = zuVec3f(min.x + float(i) * size.x, min.y + float(j) * size.y,
                                       min.z + float(k) * size.z);
                    cell.max = zuVec3f(min.x + float(i + 1) * size.x, min.y + float(j + 1) * size.y,
                                       min.z + float(k + 1) * size.z);
                    cell.i = i, cell.j = j, cell.k = k;
                }
    }

    // Distribution of the children: a child lying mostly inside a cell goes
    // to the first such cell, a cut geometry leaves the group once nothing
    // of it is left. The group's list is rewritten once.
    const float least = 1.0f - _loose;
    const int childCount = group->getChildCount();
    std::vector<bool> leaving(size_t(childCount), false);
    for (int c = 0; c < childCount && !isStopped(); ++c) {
        zuNode* child = group->getChild(c);
        const zuAABox* bound = child ? zuAABox::dynamicCast(child->getBound()) : nullptr;
        if (!isUsable(bound)) continue;
        const zuVec3f childMin = bound->getMin(), childMax = bound->getMax();
        zuGeometry* geometry = isExactGeometry(child) ? static_cast<zuGeometry*>(child) : nullptr;
        for (Cell& cell : cells) {
            const float f = overlapOf(childMin, childMax, cell.min, cell.max);
            if (f <= 0) continue;
            if (_splitGeometry && geometry && geometry->getTotalTriangles() > _minTriangles) {
                if (!cell.box) {
                    cell.box = zuAdopt(zuAABox::_instantiateFromPool(pool));
                    cell.box->set(cell.min, cell.max);
                }
                // Each cut of a large geometry is long: none starts past a
                // refusal or a cancel.
                if (isStopped()) break;
                zuSmartPointer<zuGeometry> piece = splitGeometry(geometry, cell.box);
                if (!piece) continue;
                if (piece->getTotalTriangles() > 0) cell.members.emplace_back(piece.get());
                if (geometry->getTotalTriangles() == 0) {
                    leaving[size_t(c)] = true;
                    break;
                }
                continue;
            }
            if (f >= least) {
                cell.members.emplace_back(child);
                leaving[size_t(c)] = true;
                break;
            }
        }
    }
    group->removeChildren(leaving);
    // Once the load's budget refused a count, what the cut made still goes
    // into the graph: a few slots of child lists, not counted, so that no
    // triangle cut out is lost.
    std::optional<Qel::Core::zuLoadBudget::Use> puttingBack;
    if (isStopped()) puttingBack.emplace(nullptr);

    // The cells into the graph after the children that stay: a cell with
    // one child gives it to the group. When everything went into one cell
    // the cut made no progress (possible with a stale bound or `_loose` of
    // 0.5 and more): the children come back to the group, else the walk
    // would nest cells without end.
    size_t filled = 0, only = 0;
    for (size_t k = 0; k < cells.size(); ++k)
        if (!cells[k].members.empty()) ++filled, only = k;
    const bool noProgress = filled == 1 && group->getChildCount() == 0;
    for (size_t k = 0; k < cells.size(); ++k) {
        const Cell& cell = cells[k];
        if (cell.members.empty()) continue;
        if (cell.members.size() == 1 || (noProgress && k == only)) {
            for (const zuSmartPointer<zuNode>& child : cell.members) group->appendChild(child);
            continue;
        }
        const std::string name =
            kCellName + std::to_string(cell.i) + std::to_string(cell.j) + std::to_string(cell.k);
        zuSmartPointer<zuGroup> holder = zuAdopt(zuGroup::_instantiateFromPool(pool));
        holder->setName(name.c_str());
        for (const zuSmartPointer<zuNode>& child : cell.members)
            if (holder->appendChild(child) < 0) group->appendChild(child);
        group->appendChild(holder);
    }

    // A wrapper left with one child gives its place back to it.
    if (wrapper && wrapper->getChildCount() == 1) {
        zuSmartPointer<zuNode> only = wrapper->removeChild(0);
        zuOptReplaceNode::doReplaceNode(zuSmartPointer<zuNode>(wrapper.get()), only);
        group = zuGroup::dynamicCast(only.get());
    }
    return true;
}

bool zuSpatialPartition::apply(zuSmartPointer<zuNode>& root)
{
    if (!root) return false;
    auto cancelled = [this] { return isStopped(); };
    // Children still to walk: the group, the next child and the children's level.
    struct Open {
        zuSmartPointer<zuGroup> group;
        int next;
        int level;
    };
    std::vector<Open> open;
    // Partitions the node (which may take another node's place) and opens
    // its children; false when cancelled.
    auto visit = [&](zuSmartPointer<zuNode> node, int level, zuSmartPointer<zuNode>* reference) {
        if (cancelled()) return false;
        if (_lockInterface && _lockInterface->isLocked(node)) return true;
        zuSmartPointer<zuGroup> group = zuGroup::dynamicCast(node.get());
        if (!group) return true;
        partition(group);
        if (!group) return true;
        if (reference) *reference = group.get();
        const int childLevel = group->getChildCount() > 1 ? level + 1 : level;
        if (childLevel != _depth) open.push_back({group, 0, childLevel});
        return true;
    };
    if (!visit(root, 0, &root)) return false;
    while (!open.empty()) {
        Open& top = open.back();
        if (top.next >= top.group->getChildCount()) {
            open.pop_back();
            continue;
        }
        zuSmartPointer<zuNode> child = top.group->getChild(top.next++);
        const int level = top.level;
        if (child && !visit(child, level, nullptr)) return false;
    }
    return !cancelled();
}

std::span<const Qel::Opt::zuFieldRange> zuSpatialPartition::getFieldRanges() const
{
    using Qel::Opt::zuFieldRange;
    static constexpr zuFieldRange kRanges[] = {
        zuFieldRange::atLeast("_depth", -1), zuFieldRange::between("_loose", 0, 1),
        zuFieldRange::atLeast("_maxMinRatio", 1), zuFieldRange::atLeast("_midMinRatio", 1)};
    return kRanges;
}

ZU_CLASS(zuSpatialPartition, zuOptBase, ZU_CONCRETE, ZU_FIELD(depth).setDefault(-1),
         ZU_FIELD(loose).setDefault(0.49f), ZU_FIELD(maxMinRatio).setDefault(3.0f),
         ZU_FIELD(midMinRatio).setDefault(2.0f), ZU_FIELD(splitGeometry),
         ZU_FIELD(minTriangles).setDefault(48u))

} // namespace Qel::Opt
