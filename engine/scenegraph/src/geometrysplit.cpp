// The vertex-array helper's geometry splitting: drawables above 65,534
// vertices or indices become balanced pieces that draw the same
// primitives. Strips are cut with the overlap that keeps them continuous,
// fans go on from their hub, and runs of small strips share pieces.
#include <zusg/zuVertexArrayHelper.h>

#include "primitivelayout.h"

#include <zucore/zuReport.h>

#include <algorithm>

namespace Qel::Sg {

using namespace Layout;
using Qel::Attrs::zuAttrList;

namespace {

// The most vertices or indices an attribute keeps unsplit.
constexpr int kMostUnsplit = 0xFFFE;
// The piece size that the piece count is computed from.
constexpr int kPieceSize = 0xFFFC;
// The longest chunk of a triangle list, and of every other type.
constexpr int kTriangleChunkLimit = 0xFFFC;
constexpr int kChunkLimit = 0xFFFE;
constexpr int kLastKnownType = kTriangleFan;

// A stretch of one strip: `count` positions from `first` (counted from the
// strip's start). A fan run that goes on from an earlier piece begins with
// the fan's hub, its first vertex.
struct Run {
    int strip;
    int first;
    int count;
    bool hub;
    int length() const { return count + (hub ? 1 : 0); }
};

struct Piece {
    int size = 0;
    std::vector<Run> runs;
};

// Cuts strips of `lengths` (a list type is one strip of all its vertices)
// into pieces of about equal size.
std::vector<Piece> planPieces(int type, const std::vector<int>& lengths)
{
    int64_t total = 0;
    for (int length : lengths) total += length;
    const int64_t count = std::max<int64_t>(2, (total + kPieceSize - 1) / kPieceSize);
    int64_t target = total / count;
    // A cut triangle strip goes on from an even vertex so that every
    // triangle keeps its winding.
    if (type == kLines || type == kTriangleStrip) target -= target % 2;
    if (type == kTriangles) target -= target % 3;
    const int limit = type == kTriangles ? kTriangleChunkLimit : kChunkLimit;

    std::vector<Piece> pieces;
    for (int j = 0; j < int(lengths.size()); ++j) {
        int left = lengths[size_t(j)], first = 0;
        bool hub = false;
        while (left > 0) {
            const int chunk = left + (hub ? 1 : 0) > limit ? int(target) : left;
            const Run run{j, first, chunk, hub};
            auto fits = [&](const Piece& p) {
                return p.size < target && p.size + run.length() < kMostUnsplit;
            };
            auto piece = std::find_if(pieces.begin(), pieces.end(), fits);
            if (piece == pieces.end()) piece = pieces.insert(pieces.end(), Piece{});
            piece->runs.push_back(run);
            piece->size += run.length();
            left -= chunk;
            first += chunk;
            if (left == 0) break;
            // Cut strips share their joint vertices; a fan goes on from its
            // hub and the last vertex written.
            const int overlap = type == kLineStrip       ? 1
                                : type == kTriangleStrip ? 2
                                : type == kTriangleFan   ? 1
                                                         : 0;
            left += overlap;
            first -= overlap;
            hub = type == kTriangleFan;
        }
    }
    return pieces;
}

// The array positions of a run, in drawing order.
void runPositions(const Run& run, const std::vector<int64_t>& stripStarts, std::vector<int64_t>& out)
{
    const int64_t start = stripStarts[size_t(run.strip)];
    if (run.hub) out.push_back(start);
    for (int k = 0; k < run.count; ++k) out.push_back(start + run.first + k);
}

} // namespace

void zuVertexArrayHelper::split(zuGeometry* geometry)
{
    zuAttrList* attrs = geometry ? geometry->getAttrs() : nullptr;
    if (!attrs) return;
    zuSmartPointer<zuAttrList> pieces = Qel::Core::zuAdopt(zuAttrList::_instantiateFromPool(getMemoryPool()));
    std::vector<zuSmartPointer<zuAttr>> result;
    bool anySplit = false;
    for (int i = 0; i < attrs->getCount(); ++i) {
        zuGeometryAttr* g = zuGeometryAttr::dynamicCast(attrs->get(i));
        const bool tooLarge = g && (g->getVertexCount() > kMostUnsplit ||
                                    (g->getIndexArray() && g->getIndexArray()->getCount() > kMostUnsplit));
        if (!tooLarge) {
            result.push_back(attrs->get(i));
            continue;
        }
        anySplit = true;
        pieces->removeAll();
        splitGeometryAndAppend(g, pieces);
        result.insert(result.end(), pieces->getData(), pieces->getData() + pieces->getCount());
    }
    if (!anySplit) return;
    attrs->removeAll();
    for (const auto& a : result) attrs->append(a);
}

void zuVertexArrayHelper::splitGeometryAndAppend(zuGeometryAttr* attr, zuAttrList* out)
{
    const int type = attr->getPrimitiveType();
    if (type < 0 || type > kLastKnownType) {
        zuReportWarning("split: a geometry attribute of primitive type %d is kept whole", type);
        out->append(attr);
        return;
    }
    const zuVertexArray* va = attr->getVertexArray();
    if (!va || !checkArrays(attr, "split")) {
        out->append(attr);
        return;
    }
    const int per = verticesPerPrimitive(type);
    const std::vector<int> lengths =
        per ? std::vector<int>{per * attr->getPrimitiveCount()} : stripLengths(attr);
    std::vector<int64_t> stripStarts(lengths.size());
    for (size_t j = 0, s = size_t(attr->getStartOffset()); j < lengths.size(); s += size_t(lengths[j]), ++j)
        stripStarts[j] = int64_t(s);

    const zuIndexArray* ia = attr->getIndexArray();
    const IndexReader indices(ia);
    // Old vertex number -> piece vertex number, -1 outside the piece.
    std::vector<int> remap(ia ? size_t(va->getVertexCount()) : 0, -1);
    std::vector<int64_t> positions;
    std::vector<uint32_t> used, pieceIndices;
    std::vector<zuSmartPointer<zuGeometryAttr>> made;
    const std::vector<Piece> plan = planPieces(type, lengths);
    const size_t planned = plan.size();
    for (const Piece& piece : plan) {
        positions.clear();
        std::vector<int> pieceLengths;
        for (const Run& run : piece.runs) {
            runPositions(run, stripStarts, positions);
            pieceLengths.push_back(run.length());
        }
        zuSmartPointer<zuGeometryAttr> g = newGeometryAttr(
            getMemoryPool(), type, per ? int(positions.size()) / per : int(pieceLengths.size()));
        if (!per) g->setPrimitiveLengths(newLengths(getMemoryPool(), pieceLengths));
        zuSmartPointer<zuVertexArray> vertices;
        if (ia) {
            // The vertices the runs use, each once in rising order.
            used.clear();
            for (int64_t p : positions) used.push_back(indices[p]);
            std::sort(used.begin(), used.end());
            used.erase(std::unique(used.begin(), used.end()), used.end());
            vertices = newVertexArray(getMemoryPool(), va->getFormat(), int(used.size()), va->getUsage(),
                                      va->getStorage());
            if (!vertices) break;
            for (size_t k = 0; k < used.size(); ++k) {
                remap[used[k]] = int(k);
                copyVertex(va, vertices, int(used[k]), int(k), va->getFormat());
            }
            pieceIndices.clear();
            for (int64_t p : positions) pieceIndices.push_back(uint32_t(remap[indices[p]]));
            for (uint32_t v : used) remap[v] = -1;
            g->setIndexArray(newIndexArray(getMemoryPool(), pieceIndices, ia->is32Bit()));
        } else {
            vertices = newVertexArray(getMemoryPool(), va->getFormat(), int(positions.size()), va->getUsage(),
                                      va->getStorage());
            if (!vertices) break;
            for (size_t k = 0; k < positions.size(); ++k)
                copyVertex(va, vertices, int(positions[k]), int(k), va->getFormat());
        }
        vertices->finish();
        g->setVertexArray(vertices);
        made.push_back(g);
    }
    if (made.size() != planned) {
        // Out of memory: the attribute stays whole rather than lose pieces.
        out->append(attr);
        return;
    }
    for (const auto& g : made) out->append(g);
}

} // namespace Qel::Sg
