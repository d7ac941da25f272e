// The vertex-array helper's operations on lists of primitives: copying,
// deleting, appending and splitting triangles, strips to triangles,
// stitching strips, and merging the drawables of a node.
#include <zusg/zuVertexArrayHelper.h>

#include "primitivelayout.h"

#include <climits>
#include <numeric>

namespace Qel::Sg {

using namespace Layout;
using Qel::Attrs::zuAttrList;

namespace {

// The array position where each strip starts (strips follow each other
// from the start offset).
std::vector<int64_t> stripStarts(const zuGeometryAttr* attr, const std::vector<int>& lengths)
{
    // Example: start offset 4 and lengths {5, 0, 3} give {4, 9, 9}; an empty strip shares its
    // start with the next one. The lengths must come from stripLengths of the same attribute so
    // that both vectors have the same indices.
    std::vector<int64_t> starts(lengths.size());
    int64_t s = attr->getStartOffset();
    for (size_t j = 0; j < lengths.size(); ++j) {
        starts[j] = s;
        s += lengths[j];
    }
    return starts;
}

// The vertices of the destination's primitives (from its start offset)
// followed by vertices `added` of `source`, copied with `format` into a
// new array that the destination takes from position 0. An array of that
// format that only the destination holds, starting at 0, with room behind
// its primitives, receives the vertices in place instead (merging many
// drawables then copies each vertex once). False when memory runs out.
bool rebuildWithAppended(zuVertexArrayHelper& helper, zuGeometryAttr* destination,
                         const zuVertexArray* source, const std::vector<int64_t>& added, uint32_t format)
{
    zuVertexArray* own = destination->getVertexArray();
    // The destination must be a non-indexed list type, because its own vertices are counted as
    // vertices per primitive times primitive count. Without a vertex array it has none, whatever
    // its count says.
    const int per = verticesPerPrimitive(destination->getPrimitiveType());
    const int ownCount = own ? per * std::max(0, destination->getPrimitiveCount()) : 0;
    // Writing in place needs every one of these conditions. A second holder of the array would see
    // its vertices change, copying an array into itself would mix reading and writing, and a start
    // offset other than 0 would put the new vertices in the wrong place. The sizes are added in 64
    // bits.
    if (own && own != source && own->getRefCount() == 1 && destination->getStartOffset() == 0 &&
        own->getFormat() == format &&
        int64_t(own->getVertexCount()) >= int64_t(ownCount) + int64_t(added.size())) {
        // Example: 2 triangles in an array with room for 12 vertices fill positions 0 to 5, so 2
        // more go to 6 to 11. They belong to the destination only once the caller raises its
        // primitive count.
        for (size_t k = 0; k < added.size(); ++k)
            helper.copyVertex(source, own, int(added[k]), ownCount + int(k), format);
        own->finish();
        return true;
    }
    const zuVertexArray* like = own ? own : source;
    zuSmartPointer<zuVertexArray> fresh =
        newVertexArray(helper.getMemoryPool(), format, ownCount + int(added.size()),
                       like ? like->getUsage() : 0, like ? like->getStorage() : 0);
    if (!fresh) return false;
    const int start = destination->getStartOffset();
    // The destination's own vertices move down to position 0, which drops its start offset and
    // whatever lay behind its primitives. Both loops write with `format`, so the new array has one
    // format throughout.
    for (int i = 0; i < ownCount; ++i) helper.copyVertex(own, fresh, start + i, i, format);
    for (size_t k = 0; k < added.size(); ++k)
        helper.copyVertex(source, fresh, int(added[k]), ownCount + int(k), format);
    fresh->finish();
    // The array and the offset change together, after the last read from the old array; the old
    // offset would skip vertices of the new one. The primitive count is left to the caller, which
    // is why a false return leaves the destination unchanged.
    destination->setVertexArray(fresh);
    destination->setStartOffset(0);
    return true;
}

// Vertices `kept` of the attribute's array copied into a new array that
// the attribute takes from position 0.
bool rebuildFrom(zuVertexArrayHelper& helper, zuGeometryAttr* attr, const std::vector<int64_t>& kept)
{
    // The attribute must have a vertex array, which the callers test first. Primitive count and
    // strip lengths still describe the old array afterwards, so the caller has to set them on
    // success.
    const zuVertexArray* va = attr->getVertexArray();
    zuSmartPointer<zuVertexArray> fresh = newVertexArrayLike(helper.getMemoryPool(), va, int(kept.size()));
    if (!fresh) return false;
    for (size_t k = 0; k < kept.size(); ++k)
        helper.copyVertex(va, fresh, int(kept[k]), int(k), va->getFormat());
    fresh->finish();
    attr->setVertexArray(fresh);
    attr->setStartOffset(0);
    return true;
}

// The first drawable of a merge group gets an array of its own at the
// merged size (its vertices copied once), so that each copyPrimitives of
// the others appends in place. Left as it is when memory runs out.
void giveRoomForAll(zuVertexArrayHelper& helper, const std::vector<zuGeometryAttr*>& group)
{
    // The group must not be empty. Example: drawables of 2, 3 and 5 triangles give an array of 30
    // vertices with the first 6 filled.
    zuGeometryAttr* front = group.front();
    const zuVertexArray* own = front->getVertexArray();
    const int per = verticesPerPrimitive(front->getPrimitiveType());
    if (!own || !per) return;
    int64_t total = 0;
    for (const zuGeometryAttr* g : group) total += int64_t(per) * std::max(0, g->getPrimitiveCount());
    // The total is summed in 64 bits and tested before it is narrowed to the int that
    // newVertexArray takes.
    if (total > INT32_MAX) return;
    const int ownCount = per * std::max(0, front->getPrimitiveCount());
    zuSmartPointer<zuVertexArray> fresh = newVertexArray(helper.getMemoryPool(), own->getFormat(), int(total),
                                                         own->getUsage(), own->getStorage());
    if (!fresh) return;
    const int start = front->getStartOffset();
    for (int i = 0; i < ownCount; ++i) helper.copyVertex(own, fresh, start + i, i, own->getFormat());
    fresh->finish();
    // The primitive count stays as it was, so the unfilled rest of the array is not drawn yet.
    // Once `fresh` goes out of scope the attribute can be the only holder, which the in-place
    // branch of rebuildWithAppended requires.
    front->setVertexArray(fresh);
    front->setStartOffset(0);
}

// True for a listed number (the list is rising); `cursor` walks the list.
bool takeListed(const zuIntList* list, int number, int& cursor)
{
    // Callers start the cursor at 0 and ask for each number in rising order without gaps. With the
    // list {1, 3}, the numbers 0 to 3 answer false, true, false, true. A listed number that is
    // never asked for would hold the cursor there for good.
    if (cursor < list->getCount() && list->get(cursor) == number) {
        ++cursor;
        return true;
    }
    return false;
}

bool isPlain(const zuGeometryAttr* attr, int type)
{
    // Null counts as not plain, so callers can pass the result of a dynamicCast directly.
    return attr && attr->getPrimitiveType() == type && !attr->getIndexArray();
}

// Strips in stitching order: even lengths first, last strip first; then
// odd lengths in order. Empty strips add nothing.
std::vector<int> stitchOrder(const std::vector<int>& lengths)
{
    // Example: lengths {4, 3, 6, 5} give the order 2, 0, 1, 3. stitchStrips depends on the even
    // strips coming first, because they leave the write position even for the odd ones.
    std::vector<int> order;
    for (int j = int(lengths.size()) - 1; j >= 0; --j)
        if (lengths[size_t(j)] > 0 && lengths[size_t(j)] % 2 == 0) order.push_back(j);
    for (int j = 0; j < int(lengths.size()); ++j)
        if (lengths[size_t(j)] % 2 == 1) order.push_back(j);
    return order;
}

} // namespace

// ---- copying --------------------------------------------------------------------------------

void zuVertexArrayHelper::copyPrimitives(zuGeometryAttr* source, zuGeometryAttr* destination,
                                         const zuIntList* list)
{
    // Unsuitable attributes are passed over without a message; only the array and list checks
    // below warn.
    if (!source || !destination || source->getIndexArray() || destination->getIndexArray()) return;
    const int type = source->getPrimitiveType(), per = verticesPerPrimitive(type);
    if (!per || destination->getPrimitiveType() != type) return;
    if (!checkArrays(source, "copyPrimitives") || !checkArrays(destination, "copyPrimitives") ||
        !checkRisingList(list, source->getPrimitiveCount(), "copyPrimitives"))
        return;
    std::vector<int64_t> added;
    auto addPrimitive = [&](int p) {
        // Example: start offset 6 and triangle 2 give positions 12, 13 and 14. Positions are
        // gathered before the destination changes, so source and destination may be the same
        // attribute; the shared array then makes rebuildWithAppended use a new one.
        for (int k = 0; k < per; ++k) added.push_back(source->getStartOffset() + int64_t(p) * per + k);
    };
    if (list)
        for (int i = 0; i < list->getCount(); ++i) addPrimitive(list->get(i));
    else
        for (int p = 0; p < source->getPrimitiveCount(); ++p) addPrimitive(p);
    const zuVertexArray* va = source->getVertexArray();
    // The source's format wins: the destination's own vertices are rewritten in it when the two
    // differ.
    const uint32_t format = va ? va->getFormat() : destination->getVertexFormat();
    // This has to be read before the rebuild, which gives an array to a destination that had none
    // and would make its old primitive count seem valid.
    const int ownCount = destination->getVertexArray() ? per * destination->getPrimitiveCount() : 0;
    if (!rebuildWithAppended(*this, destination, va, added, format)) return;
    destination->setPrimitiveCount((ownCount + int(added.size())) / per);
}

void zuVertexArrayHelper::copyTriangles(zuGeometryAttr* source, zuGeometryAttr* destination,
                                        const zuIntList* list)
{
    // No test for triangles is made here; copyPrimitives goes by the source's type.
    copyPrimitives(source, destination, list);
}

void zuVertexArrayHelper::copyStripsToTriangle(zuGeometryAttr* strips, zuGeometryAttr* triangles,
                                               const zuIntList* list)
{
    // A null list means no work here, while copyPrimitives takes null as all primitives.
    if (!list || !isPlain(strips, kTriangleStrip) || !isPlain(triangles, kTriangles)) return;
    if (!checkArrays(strips, "copyStripsToTriangle") || !checkArrays(triangles, "copyStripsToTriangle") ||
        !checkRisingList(list, strips->getPrimitiveCount(), "copyStripsToTriangle"))
        return;
    const std::vector<int> lengths = stripLengths(strips);
    const std::vector<int64_t> starts = stripStarts(strips, lengths);
    std::vector<int64_t> added;
    for (int i = 0; i < list->getCount(); ++i) {
        const int j = list->get(i);
        const int64_t s = starts[size_t(j)];
        // A strip of n vertices has n - 2 triangles and fewer than 3 vertices give none. Example:
        // length 5 at position 10 gives (10, 11, 12), (13, 12, 11) and (12, 13, 14).
        for (int k = 0; k + 2 < lengths[size_t(j)]; ++k) {
            // Odd triangles are written backwards to keep the winding.
            if (k & 1)
                added.insert(added.end(), {s + k + 2, s + k + 1, s + k});
            else
                added.insert(added.end(), {s + k, s + k + 1, s + k + 2});
        }
    }
    // Read before the rebuild for the same reason as in copyPrimitives: afterwards the destination
    // has an array in any case.
    const int count = triangles->getVertexArray() ? triangles->getPrimitiveCount() : 0;
    if (!rebuildWithAppended(*this, triangles, strips->getVertexArray(), added, strips->getVertexFormat()))
        return;
    triangles->setPrimitiveCount(count + int(added.size() / 3));
}

void zuVertexArrayHelper::appendTriangle(zuGeometryAttr* triangles, int count)
{
    // An existing array is required because the new vertices take their format, usage and storage
    // from it.
    if (count <= 0 || !isPlain(triangles, kTriangles) || !triangles->getVertexArray()) return;
    const zuVertexArray* va = triangles->getVertexArray();
    // A temporary attribute carries the new triangles through copyPrimitives, which brings its
    // checks and its in-place append along. Nothing is written to these vertices here, so the
    // caller has to fill in the positions.
    zuSmartPointer<zuGeometryAttr> added = newGeometryAttr(getMemoryPool(), kTriangles, count);
    zuSmartPointer<zuVertexArray> vertices = newVertexArrayLike(getMemoryPool(), va, 3 * count);
    if (!added || !vertices) return;
    added->setVertexArray(vertices);
    copyPrimitives(added, triangles, nullptr);
}

// ---- deleting -------------------------------------------------------------------------------

void zuVertexArrayHelper::deleteTriangles(zuGeometryAttr* triangles, const zuIntList* list)
{
    if (!list || !isPlain(triangles, kTriangles) || !triangles->getVertexArray()) return;
    if (!checkArrays(triangles, "deleteTriangles") ||
        !checkRisingList(list, triangles->getPrimitiveCount(), "deleteTriangles"))
        return;
    std::vector<int64_t> kept;
    int cursor = 0;
    for (int t = 0; t < triangles->getPrimitiveCount(); ++t) {
        if (takeListed(list, t, cursor)) continue;
        // Example: with 4 triangles from offset 0 and the list {1}, the kept positions are 0 to 2
        // and 6 to 11.
        for (int k = 0; k < 3; ++k) kept.push_back(triangles->getStartOffset() + 3 * int64_t(t) + k);
    }
    if (!rebuildFrom(*this, triangles, kept)) return;
    // The subtraction is right because checkRisingList has ruled out repeats and numbers that are
    // not there, so each entry removed exactly one triangle.
    triangles->setPrimitiveCount(triangles->getPrimitiveCount() - list->getCount());
}

void zuVertexArrayHelper::deleteStrips(zuGeometryAttr* strips, const zuIntList* list)
{
    if (!list || !isPlain(strips, kTriangleStrip) || !strips->getVertexArray()) return;
    if (!checkArrays(strips, "deleteStrips") ||
        !checkRisingList(list, strips->getPrimitiveCount(), "deleteStrips"))
        return;
    const std::vector<int> lengths = stripLengths(strips);
    const std::vector<int64_t> starts = stripStarts(strips, lengths);
    std::vector<int64_t> kept;
    std::vector<int> keptLengths;
    int cursor = 0;
    // Kept vertices and kept lengths grow side by side. Example: lengths {4, 3, 5} from offset 0
    // with strip 1 deleted keep positions 0 to 3 and 7 to 11 and the lengths {4, 5}.
    for (int j = 0; j < int(lengths.size()); ++j) {
        if (takeListed(list, j, cursor)) continue;
        for (int k = 0; k < lengths[size_t(j)]; ++k) kept.push_back(starts[size_t(j)] + k);
        keptLengths.push_back(lengths[size_t(j)]);
    }
    // The vertices go first: when this fails, lengths and count still match the untouched array.
    if (!rebuildFrom(*this, strips, kept)) return;
    strips->setPrimitiveLengths(newLengths(getMemoryPool(), keptLengths));
    strips->setPrimitiveCount(int(keptLengths.size()));
}

// ---- splitting and stitching ---------------------------------------------------------------

void zuVertexArrayHelper::splitTriangle(zuGeometryAttr* triangles, int firstVertex, float t0, float t1,
                                        float t2)
{
    if (!isPlain(triangles, kTriangles) || !triangles->getVertexArray()) return;
    const zuVertexArray* va = triangles->getVertexArray();
    const int n = va->getVertexCount();
    // firstVertex is a position in the array, not a triangle number. For arrays of fewer than 3
    // vertices n - 3 is negative, so every value is rejected.
    if (firstVertex < 0 || firstVertex > n - 3) return;
    const uint32_t format = va->getFormat();
    // The size adds up as n - 3 vertices of the other triangles, 3 edge points and 9 corners,
    // which is n + 9.
    zuSmartPointer<zuVertexArray> fresh = newVertexArrayLike(getMemoryPool(), va, n + 9);
    if (!fresh) return;
    int out = 0;
    for (int i = 0; i < n; ++i)
        if (i < firstVertex || i >= firstVertex + 3) copyVertex(va, fresh, i, out++, format);
    // The corners A, B, C and the edge points P on AB, Q on BC, R on CA.
    const int a = firstVertex, b = firstVertex + 1, c = firstVertex + 2;
    // The edge points follow the other triangles directly, so P, Q, R are themselves the middle
    // triangle of the split. With the three corner triangles one triangle becomes four.
    const int p = out, q = out + 1, r = out + 2;
    interpolateVertex(va, fresh, a, b, p, t0, format);
    interpolateVertex(va, fresh, b, c, q, t1, format);
    interpolateVertex(va, fresh, c, a, r, t2, format);
    out += 3;
    // (P, B, Q), (Q, C, R), (R, A, P).
    const struct {
        bool fromSource;
        int vertex;
    } corners[] = {{false, p}, {true, b},  {false, q}, {false, q}, {true, c},
                   {false, r}, {false, r}, {true, a},  {false, p}};
    // A, B and C were left out of the new array and are read from the old one; the edge points
    // exist only in the new one.
    for (const auto& k : corners) copyVertex(k.fromSource ? va : fresh.get(), fresh, k.vertex, out++, format);
    fresh->finish();
    triangles->setVertexArray(fresh);
    triangles->setStartOffset(0);
    // Example: 6 vertices become 15, so 2 triangles become 5.
    triangles->setPrimitiveCount((n + 9) / 3);
}

void zuVertexArrayHelper::stitchStrips(zuGeometryAttr* strips, zuSmartPointer<zuGeometryAttr>& result)
{
    if (!isPlain(strips, kTriangleStrip) || !checkArrays(strips, "stitchStrips")) return;
    if (strips->getPrimitiveCount() <= 1) {
        // With nothing to join, the result is the same attribute and not a copy, so later changes
        // to one show in the other.
        result = strips;
        return;
    }
    const std::vector<int> lengths = stripLengths(strips);
    const std::vector<int64_t> starts = stripStarts(strips, lengths);
    std::vector<int64_t> written;
    // Set: the next odd strip may go forwards without turning the winding.
    bool forwardsKeepsWinding = true;
    for (int j : stitchOrder(lengths)) {
        const int length = lengths[size_t(j)];
        const int64_t s = starts[size_t(j)];
        // A strip starting at an odd position has its winding turned, and so has an odd-length
        // strip written backwards; both together cancel out. Even strips come first and keep the
        // position even, so they always go forwards. Example: two strips of 3 are written 0 1 2, 2
        // 5, 5 4 3; the second starts at position 5, and its triangle comes out as (4, 5, 3), the
        // same winding as (3, 4, 5).
        const bool forwards = length % 2 == 0 || forwardsKeepsWinding;
        const int64_t first = forwards ? s : s + length - 1;
        if (!written.empty()) {
            // Two degenerate triangles join the strips.
            const int64_t last = written.back();
            // The last vertex is repeated and the next strip's first is written ahead of it, so
            // each triangle across the joint has two equal corners and no area. `first` has to be
            // the vertex that the loop below starts with.
            written.push_back(last);
            written.push_back(first);
        }
        for (int k = 0; k < length; ++k) written.push_back(forwards ? s + k : s + length - 1 - k);
        // An odd strip written forwards leaves the next start at an odd position, so the next odd
        // strip goes backwards; that one makes the position even again.
        forwardsKeepsWinding = forwards ? length % 2 == 0 : true;
    }
    const zuVertexArray* va = strips->getVertexArray();
    zuSmartPointer<zuGeometryAttr> joined = newGeometryAttr(getMemoryPool(), kTriangleStrip, 1);
    zuSmartPointer<zuVertexArray> fresh = newVertexArrayLike(getMemoryPool(), va, int(written.size()));
    // On failure `result` keeps whatever the caller had in it.
    if (!joined || !fresh) return;
    for (size_t k = 0; k < written.size(); ++k)
        copyVertex(va, fresh, int(written[k]), int(k), va->getFormat());
    fresh->finish();
    joined->setVertexArray(fresh);
    joined->setPrimitiveLengths(newLengths(getMemoryPool(), {int(written.size())}));
    result = joined;
}

// With this limit the comparison in the other overload holds for any strip length, so all strips
// are converted.
void zuVertexArrayHelper::unStripGeometry(zuGeometry* geometry) { unStripGeometry(geometry, 2147483647); }

void zuVertexArrayHelper::unStripGeometry(zuGeometry* geometry, int maximum)
{
    if (!geometry) return;
    // Changes to the geometry wait until the loop is done, because adding or removing attributes
    // would shift the indices it walks.
    std::vector<zuSmartPointer<zuGeometryAttr>> made, emptied;
    for (int i = 0, n = geometry->getGeometryAttrCount(); i < n; ++i) {
        zuGeometryAttr* g = zuGeometryAttr::dynamicCast(geometry->getGeometryAttr(i));
        if (!isPlain(g, kTriangleStrip) || !g->getVertexArray() || !checkArrays(g, "unStripGeometry"))
            continue;
        const std::vector<int> lengths = stripLengths(g);
        zuSmartPointer<zuIntList> list = Qel::Core::zuAdopt(zuIntList::_instantiateFromPool(getMemoryPool()));
        for (int j = 0; j < int(lengths.size()); ++j)
            if (int64_t(lengths[size_t(j)]) - 2 < maximum) list->append(j);
        // The limit is exclusive and counts triangles: with a maximum of 3, a strip of 4 vertices
        // is listed and one of 5 is not. An attribute with no listed strip stays untouched.
        if (list->getCount() == 0) continue;
        zuSmartPointer<zuGeometryAttr> triangles = newGeometryAttr(getMemoryPool(), kTriangles, 0);
        // Copying comes before deleting, since the list numbers the strips as they stand before
        // any is removed.
        copyStripsToTriangle(g, triangles, list);
        deleteStrips(g, list);
        if (g->getPrimitiveCount() == 0) emptied.push_back(g);
        made.push_back(triangles);
    }
    for (const auto& g : emptied) geometry->removeAttr(static_cast<zuAttr*>(g.get()));
    for (const auto& t : made) geometry->addGeometryAttr(t);
}

// ---- merging --------------------------------------------------------------------------------

void zuVertexArrayHelper::compactGeometryAttr(zuGeometry* geometry)
{
    // The type must be zuGeometry itself; a derived class is left alone.
    if (!geometry || geometry->getType() != zuGeometry::getClassMeta() || !geometry->getAttrs()) return;
    zuAttrList* attrs = geometry->getAttrs();
    // These smart pointers keep the attributes alive through removeAll() below and behind the raw
    // pointers in the groups.
    std::vector<zuSmartPointer<zuAttr>> pending(attrs->getData(), attrs->getData() + attrs->getCount()), kept;
    // Each round merges the non-indexed triangle and line lists of one
    // vertex format (the first such attribute of the round chooses it).
    while (!pending.empty()) {
        // Example: formats A, B, A merge the first and third in round one and leave the second for
        // round two. Each round takes at least the attribute that chose the format, so the loop
        // ends.
        bool chosen = false;
        uint32_t format = 0;
        std::vector<zuSmartPointer<zuAttr>> later;
        std::vector<zuGeometryAttr*> triangles, lines;
        for (const auto& a : pending) {
            zuGeometryAttr* g = zuGeometryAttr::dynamicCast(a.get());
            const int type = g ? g->getPrimitiveType() : -1;
            if (!g || g->getIndexArray() || (type != kTriangles && type != kLines) ||
                !checkArrays(g, "compactGeometryAttr")) {
                kept.push_back(a);
                continue;
            }
            if (!chosen) {
                chosen = true;
                format = g->getVertexFormat();
            }
            if (g->getVertexFormat() != format)
                later.push_back(a);
            else
                (type == kTriangles ? triangles : lines).push_back(g);
        }
        for (auto* group : {&triangles, &lines}) {
            if (group->empty()) continue;
            if (group->size() > 1) giveRoomForAll(*this, *group);
            // From the second member on, the null list appends all primitives to the front one,
            // and only the front one is kept.
            for (size_t k = 1; k < group->size(); ++k) copyPrimitives((*group)[k], group->front(), nullptr);
            kept.push_back(group->front());
        }
        pending.swap(later);
    }
    // The list is refilled from `kept`: attributes that were not candidates come first, in their
    // old order, then the merged ones round by round, triangles before lines.
    attrs->removeAll();
    for (const auto& a : kept)
        if (zuGeometryAttr::dynamicCast(a.get())) attrs->append(a);
}

} // namespace Qel::Sg
