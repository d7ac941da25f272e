#include <zuopt/zuBlendPaletteSplit.h>

#include <zusg/zuVertexArrayHelper.h>

#include <algorithm>

namespace Qel::Opt {

using Qel::Attrs::zuAttr;
using Qel::Attrs::zuGeometryAttr;
using Qel::Core::zuAdopt;
using Qel::Core::zuIntList;
using Qel::Core::zuMemoryPool;

namespace {

constexpr int kTriangleList = Qel::Gfx::ZU_GFX_DRAW_TRIANGLES;

// The distinct blend indices of the given vertices, sorted.
void blendIndicesOf(const zuVertexArray* a, const int* vertices, int count, std::vector<int>& out)
{
    out.clear();
    const int slots = a->getBlendIndexCount();
    for (int c = 0; c < count; ++c)
        for (int k = 0; k < slots; ++k) out.push_back(a->getBlendIndex(vertices[c], k));
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
}

// A piece: a plain geometry named and flagged like the split one, holding
// its other attributes (shared) and one geometry attribute.
zuSmartPointer<zuGeometry> makePiece(const zuGeometry* from, const std::vector<zuAttr*>& others, zuAttr* attr,
                                     zuMemoryPool* pool)
{
    zuSmartPointer<zuGeometry> piece = zuAdopt(zuGeometry::_instantiateFromPool(pool));
    piece->setName(from->getName());
    piece->setFlags(from->getFlags());
    for (zuAttr* a : others) piece->appendAttr(a);
    piece->addGeometryAttr(attr);
    return piece;
}

// The triangle list `attr` cut into piles of at most `limit` matrices: the
// pile number of each triangle and the triangle count of each pile.
void fillPiles(const zuVertexArray* vertices, int triangles, unsigned int limit, std::vector<int>& pileOf,
               std::vector<int>& counts)
{
    pileOf.assign(size_t(triangles), 0);
    counts.clear();
    std::vector<int> pile;
    int placed = 0;
    for (int p = 0; placed < triangles; ++p) {
        pile.clear();
        int count = 0;
        for (int t = 0; t < triangles; ++t) {
            if (pileOf[size_t(t)] != p) continue;
            if (addTriangleToPile(t, vertices, pile, limit))
                ++count;
            else
                pileOf[size_t(t)] = p + 1;
        }
        counts.push_back(count);
        placed += count;
        // A pile that takes no triangle would repeat for ever; the caller
        // has made sure that every triangle fits an empty pile.
        if (count == 0) break;
    }
}

} // namespace

bool addTriangleToPile(int triangle, const zuVertexArray* vertices, std::vector<int>& pile,
                       unsigned int limit)
{
    // The triangle's indices that the pile lacks, without repeats (at most
    // 3 corners x 15 slots).
    int added[3 * 15];
    int count = 0;
    const int slots = std::min(vertices->getBlendIndexCount(), 15);
    for (int c = 0; c < 3; ++c)
        for (int k = 0; k < slots; ++k) {
            const int index = vertices->getBlendIndex(3 * triangle + c, k);
            if (std::find(added, added + count, index) != added + count ||
                std::binary_search(pile.begin(), pile.end(), index))
                continue;
            added[count++] = index;
        }
    if (pile.size() + size_t(count) > size_t(limit)) return false;
    for (int i = 0; i < count; ++i)
        pile.insert(std::lower_bound(pile.begin(), pile.end(), added[i]), added[i]);
    return true;
}

int largestTrianglePalette(const zuGeometry* geometry)
{
    int largest = 0;
    std::vector<int> indices;
    for (int k = 0; geometry && k < geometry->getGeometryAttrCount(); ++k) {
        const zuGeometryAttr* attr = zuGeometryAttr::dynamicCast(geometry->getGeometryAttr(k));
        const zuVertexArray* a = attr ? attr->getVertexArray() : nullptr;
        if (!a || a->getBlendIndexCount() == 0) continue;
        for (int t = 0, n = attr->getTriangleCount(); t < n; ++t) {
            int corners[3];
            if (!attr->getTriangle(t, corners)) break;
            blendIndicesOf(a, corners, 3, indices);
            largest = std::max(largest, int(indices.size()));
        }
    }
    return largest;
}

bool seperateGeometry(zuGeometry* geometry, zuGroup* parent, unsigned int limit, zuMemoryPool* pool)
{
    if (!geometry || !parent || parent->getChild(geometry) < 0) return false;
    zuSmartPointer<zuGeometry> keep(geometry);
    // The geometry attributes are normalised on copies of their own: the
    // split geometry may be drawn elsewhere too.
    std::vector<zuAttr*> others;
    zuSmartPointer<zuGeometry> work = zuAdopt(zuGeometry::_instantiateFromPool(pool));
    for (int k = 0; k < geometry->getAttrCount(); ++k) {
        zuAttr* a = geometry->getAttr(k);
        if (!a) continue;
        if (zuGeometryAttr::dynamicCast(a))
            work->addGeometryAttr(zuGeometryAttr::dynamicCast(a->createCopyRef(Qel::Core::kCopyDeep).get()));
        else
            others.push_back(a);
    }
    zuSmartPointer<Qel::Sg::zuVertexArrayHelper> helper =
        zuAdopt(Qel::Sg::zuVertexArrayHelper::_instantiateFromPool(pool));
    helper->deindex(work);
    helper->unStripGeometry(work, 0x7FFFFFFF);
    helper->compactGeometryAttr(work);

    std::vector<zuSmartPointer<zuGeometry>> pieces;
    std::vector<int> pileOf, counts;
    for (int k = 0; k < work->getGeometryAttrCount(); ++k) {
        zuGeometryAttr* attr = zuGeometryAttr::dynamicCast(work->getGeometryAttr(k));
        const zuVertexArray* source = attr ? attr->getVertexArray() : nullptr;
        if (!source) continue;
        if (attr->getPrimitiveType() != kTriangleList || attr->getIndexArray()) {
            // Lines, points or what could not be normalised: one piece as it is.
            pieces.push_back(makePiece(geometry, others, attr, pool));
            continue;
        }
        const int first = std::max(0, attr->getStartOffset());
        const int triangles =
            std::max(0, std::min(attr->getPrimitiveCount(), (source->getVertexCount() - first) / 3));
        // Triangles from vertex 0 on, for the piles.
        zuSmartPointer<zuVertexArray> list = const_cast<zuVertexArray*>(source);
        if (first != 0) {
            list = zuAdopt(zuVertexArray::create(source->getFormat(), 3 * triangles, pool));
            for (int v = 0; v < 3 * triangles; ++v)
                zuVertexArray::copyVertex(list, v, source, first + v, source->getFormat());
        }
        fillPiles(list, triangles, limit, pileOf, counts);
        for (int p = 0; p < int(counts.size()); ++p) {
            if (counts[size_t(p)] == 0) continue;
            zuSmartPointer<zuVertexArray> vertices =
                zuAdopt(zuVertexArray::create(source->getFormat(), 3 * counts[size_t(p)], pool));
            vertices->setUsage(source->getUsage());
            vertices->setStorage(source->getStorage());
            int next = 0;
            for (int t = 0; t < triangles; ++t) {
                if (pileOf[size_t(t)] != p) continue;
                for (int c = 0; c < 3; ++c)
                    zuVertexArray::copyVertex(vertices, next++, list, 3 * t + c, source->getFormat());
            }
            vertices->finish();
            zuSmartPointer<zuGeometryAttr> piece = zuAdopt(zuGeometryAttr::_instantiateFromPool(pool));
            piece->setVertexArray(vertices);
            piece->setPrimitive(kTriangleList, counts[size_t(p)], 0);
            pieces.push_back(makePiece(geometry, others, piece, pool));
        }
    }
    // Nothing drawable came out: the geometry stays as it is.
    if (pieces.empty()) return false;
    for (auto& piece : pieces) parent->appendChild(piece);
    parent->removeChild(geometry);
    return true;
}

std::vector<zuVertexArray*> collectVertexArrays(const zuGeometry* geometry)
{
    std::vector<zuVertexArray*> arrays;
    for (int k = 0; geometry && k < geometry->getGeometryAttrCount(); ++k) {
        const zuGeometryAttr* attr = zuGeometryAttr::dynamicCast(geometry->getGeometryAttr(k));
        zuVertexArray* a = attr ? attr->getVertexArray() : nullptr;
        if (a && std::find(arrays.begin(), arrays.end(), a) == arrays.end()) arrays.push_back(a);
    }
    return arrays;
}

int reIndexBlendMatrices(const std::vector<zuVertexArray*>& arrays, int oldMatrixCount, zuIntList* newToOld,
                         int* badIndex)
{
    // Every stored index is checked before any is rewritten.
    for (const zuVertexArray* a : arrays) {
        const int slots = a->getBlendIndexCount();
        const auto* indices = static_cast<const uint8_t*>(const_cast<zuVertexArray*>(a)->openComponent(
            zuVertexArray::kBlendIndexComponent, zuVertexArray::kRead));
        const size_t n = indices ? size_t(a->getVertexCount()) * size_t(slots) : 0;
        for (size_t i = 0; i < n; ++i)
            if (int(indices[i]) >= oldMatrixCount) {
                if (badIndex) *badIndex = indices[i];
                return -1;
            }
    }
    if (newToOld) newToOld->removeAll();
    std::vector<int> map(size_t(std::max(0, oldMatrixCount)), -1);
    int next = 0;
    for (zuVertexArray* a : arrays) {
        const int slots = a->getBlendIndexCount();
        auto* indices = static_cast<uint8_t*>(
            a->openComponent(zuVertexArray::kBlendIndexComponent, zuVertexArray::kReadWrite));
        const size_t n = indices ? size_t(a->getVertexCount()) * size_t(slots) : 0;
        for (size_t i = 0; i < n; ++i) {
            int& mapped = map[indices[i]];
            if (mapped < 0) {
                mapped = next++;
                if (newToOld) newToOld->append(indices[i]);
            }
            indices[i] = uint8_t(mapped);
        }
        if (indices) a->closeComponent(zuVertexArray::kBlendIndexComponent);
    }
    return next;
}

namespace {

// The geometry step: the geometry at `index` of `parent` goes below a new
// palette node of its own, in its place.
void giveOwnPalette(zuGeometry* geometry, int index, zuGroup* parent, const zuBlendPaletteSource& source,
                    zuInterfaced* out)
{
    zuSmartPointer<zuGeometry> keep(geometry);
    zuSmartPointer<zuIntList> newToOld = zuAdopt(zuIntList::_instantiate());
    int bad = 0;
    if (reIndexBlendMatrices(collectVertexArrays(geometry), source.getMatrixCount(), newToOld, &bad) < 0) {
        if (out)
            out->printf(
                "  WARNING : zuGeometry \"%s\" uses blend index %d outside its palette of %d matrices; "
                "it keeps the whole palette.\n",
                geometry->getName(), bad, source.getMatrixCount());
        newToOld->removeAll();
        for (int i = 0; i < source.getMatrixCount(); ++i) newToOld->append(i);
    }
    zuSmartPointer<zuGroup> palette = source.makePaletteNode(newToOld);
    if (!palette) return;
    palette->appendChild(geometry);
    parent->removeChild(index);
    parent->insertChild(index, palette);
}

// True when the geometry's stored indices all lie inside the palette.
bool indicesInsidePalette(const zuGeometry* geometry, int matrixCount)
{
    for (const zuVertexArray* a : collectVertexArrays(geometry)) {
        const int slots = a->getBlendIndexCount();
        for (int v = 0; v < a->getVertexCount(); ++v)
            for (int k = 0; k < slots; ++k)
                if (a->getBlendIndex(v, k) >= matrixCount) return false;
    }
    return true;
}

} // namespace

void removeMatrices(zuGroup* group, const zuBlendPaletteSource& source, unsigned int limit, zuInterfaced* out,
                    zuMemoryPool* pool)
{
    limit = std::min(limit, kMaxBlendPaletteSize);
    // Groups are taken from a work list, not by recursion: graphs may be deep.
    std::vector<zuSmartPointer<zuGroup>> work{zuSmartPointer<zuGroup>(group)};
    while (!work.empty()) {
        zuSmartPointer<zuGroup> g = work.back();
        work.pop_back();
        // Splitting: the pieces are appended at the end and not examined again.
        int count = g->getChildCount();
        for (int i = 0; i < count;) {
            // Geometry of a derived class (morphs, meshes of several
            // resolutions) would lose its behaviour as plain pieces: it is
            // not split, like protected geometry.
            zuGeometry* geometry = zuGeometry::dynamicCast(g->getChild(i));
            if (!geometry || geometry->getType() != zuGeometry::getClassMetaSafe() ||
                source.isProtected(geometry) || !indicesInsidePalette(geometry, source.getMatrixCount())) {
                ++i;
                continue;
            }
            const int needed = largestTrianglePalette(geometry);
            if (needed > int(limit)) {
                if (out)
                    out->printf(
                        "  WARNING : zuGeometry \"%s\" has a triangle using %d blend matrices, more than %u; "
                        "it is not split.\n",
                        geometry->getName(), needed, limit);
                ++i;
                continue;
            }
            if (seperateGeometry(geometry, g, limit, pool))
                --count;
            else
                ++i;
        }
        // Palettes: each geometry in its own; other groups are walked in turn.
        for (int i = 0; i < g->getChildCount(); ++i) {
            zuNode* child = g->getChild(i);
            if (zuGeometry* geometry = zuGeometry::dynamicCast(child))
                giveOwnPalette(geometry, i, g, source, out);
            else if (zuGroup* inner = zuGroup::dynamicCast(child); inner && !source.hasOwnPalette(inner))
                work.emplace_back(inner);
        }
    }
}

} // namespace Qel::Opt
