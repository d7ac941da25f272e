// The vertex-array helper's triangle stripper: a greedy stripper over
// edge-adjacent triangles. Triangles wait in four bins by how many unused
// neighbours they have; each strip starts from the emptiest bin and each
// step moves to the cheapest neighbour, the cost favouring neighbours with
// few neighbours left and exits that keep the strip's alternation. Where a
// strip turns against its alternation the output repeats a vertex.
#include <zusg/zuVertexArrayHelper.h>

#include "primitivelayout.h"
#include "scratcharena.h"

#include <algorithm>
#include <span>

namespace Qel::Sg {

using namespace Layout;

namespace {

constexpr int kNone = -1;
constexpr int kBins = 4;
// Higher than any candidate's cost: 1 + 1 + 3 + 1.
constexpr float kNoCandidateCost = 10.0f;

int nextCorner(int e) { return e == 2 ? 0 : e + 1; }
int prevCorner(int e) { return e == 0 ? 2 : e - 1; }

// A quarter of a cache line: a triangle's record never straddles two. The
// corners stay in the caller's list.
struct alignas(16) Triangle {
    // The neighbour across edge e (corner e to corner e + 1).
    int neighbour[3];
    // Neither degenerate nor used yet.
    bool live;
    // Neighbours when last counted: the bin it waits in.
    uint8_t binCount;
    // Neighbours not used yet, kept up to date.
    uint8_t liveNeighbours;

    int edgeTo(int other) const
    {
        for (int e = 0; e < 3; ++e)
            if (neighbour[e] == other) return e;
        return kNone;
    }
};
static_assert(sizeof(Triangle) == 16);

// An edge of a live triangle leaving a vertex: the vertex it goes to and
// the corner it leaves from (3 t + e for edge e of triangle t).
struct Edge {
    uint32_t to;
    int corner;
};

class Stripper {
public:
    // `corners` holds three vertex numbers a triangle; it is read until the
    // stripper is done.
    Stripper(const uint32_t* corners, size_t triangles)
        : _corners(corners), _arena(measure(corners, triangles))
    {
        if (_arena.ok()) makeRecords();
    }

    // False when the working memory could not be had.
    bool run()
    {
        if (!_arena.ok()) return false;
        linkNeighbours();
        countLiveUses();
        fillBins();
        buildStrips();
        return true;
    }

    // After run(): the strips' indices one strip after another, and the
    // index count of each strip.
    const uint32_t* indices() const { return _indices; }
    size_t indexCount() const { return _indexCount; }
    const int* lengths() const { return _stripLengths; }
    size_t stripCount() const { return _stripCount; }

private:
    // The bins a triangle can come back to once its count drops: 0, 1, 2.
    static constexpr int kLaterBins = 3;

    const uint32_t* _corners;
    size_t _triangles = 0, _vertices = 0, _live = 0;
    ScratchArena _arena;
    Triangle* _t = nullptr;
    // The neighbours each triangle was linked with (kBins for a degenerate
    // one), a byte a triangle for the search of the bins' first fill.
    uint8_t* _linked = nullptr;
    // Edges leaving each vertex, in triangle order: _edges[_edgeStart[v]] ...
    int* _edgeStart = nullptr;
    Edge* _edges = nullptr;
    // Unused triangles of each vertex, in the edges' starts' place.
    int* _liveUses = nullptr;
    // Each bin holds, newest first, the triangles put in it since the bins
    // were filled (a stack) and then those it was filled with (every live
    // triangle whose first count was the bin's, last triangle first). An
    // entry whose triangle has been used or has moved to a lower bin since
    // is stale and skipped. The stacks take the second half of the edges'
    // place.
    int* _binStack[kBins] = {};
    size_t _binStackSize[kBins] = {};
    int _binFilledFrom[kBins] = {kNone, kNone, kNone, kNone};
    // The strips' indices, written as the strips are built in the first
    // half of the edges' place, and the index count of each strip.
    uint32_t* _indices = nullptr;
    size_t _indexCount = 0;
    int* _stripLengths = nullptr;
    size_t _stripCount = 0;

    const uint32_t* vertexOf(int t) const { return _corners + 3 * size_t(t); }

    static bool isLive(const uint32_t* v) { return v[0] != v[1] && v[1] != v[2] && v[0] != v[2]; }

    // Counts the vertices (up to the largest number in use) and the live
    // triangles, and returns the working memory they need.
    size_t measure(const uint32_t* corners, size_t n)
    {
        _triangles = n;
        uint32_t largest = 0;
        for (size_t t = 0; t < n; ++t) {
            const uint32_t* v = corners + 3 * t;
            largest = std::max({largest, v[0], v[1], v[2]});
            _live += isLive(v);
        }
        _vertices = n ? size_t(largest) + 1 : 0;
        // A strip of k triangles takes at most 2 k indices (3 for one) and
        // a triangle enters each lower bin at most once, so the strips and
        // the stacks fit in the edges' place.
        static_assert(3 * sizeof(Edge) == (3 + kLaterBins) * sizeof(uint32_t));
        return ScratchArena::bytesFor<Triangle>(n) + ScratchArena::bytesFor<uint8_t>(n) +
               ScratchArena::bytesFor<int>(_vertices + 1) + ScratchArena::bytesFor<Edge>(3 * _live) +
               ScratchArena::bytesFor<int>(_live);
    }

    static constexpr size_t kFillAhead = 16;

    void makeRecords()
    {
        const size_t n = _triangles;
        _t = _arena.take<Triangle>(n);
        _linked = _arena.take<uint8_t>(n);
        _edgeStart = _arena.take<int>(_vertices + 1);
        std::fill_n(_edgeStart, _vertices + 1, 0);
        for (size_t t = 0; t < n; ++t) {
            const uint32_t* v = vertexOf(int(t));
            const bool live = isLive(v);
            _t[t] = {{kNone, kNone, kNone}, live, 0, 0};
            if (!live) continue;
            for (int k = 0; k < 3; ++k) ++_edgeStart[v[k]];
        }
        // Each vertex's count is its live uses; the running sum marks where
        // its edges end, and filling from the last triangle back leaves it
        // marking where they start.
        int sum = 0;
        for (size_t v = 0; v < _vertices; ++v) {
            sum += _edgeStart[v];
            _edgeStart[v] = sum;
        }
        _edgeStart[_vertices] = sum;
        _edges = _arena.take<Edge>(size_t(sum));
        for (size_t t = n; t-- > 0;) {
            // The edges go to scattered places: those of a triangle a few
            // places on are asked for now.
            if (t >= kFillAhead)
                for (uint32_t w : std::span(vertexOf(int(t - kFillAhead)), 3))
                    __builtin_prefetch(&_edges[_edgeStart[w]], 1);
            if (!_t[t].live) continue;
            const uint32_t* v = vertexOf(int(t));
            for (int k = 2; k >= 0; --k)
                _edges[size_t(--_edgeStart[v[k]])] = {v[nextCorner(k)], int(3 * t) + k};
        }
        _stripLengths = _arena.take<int>(_live);
    }

    // Each edge a -> b of a live triangle meets the first live triangle
    // (in triangle order) that has a free edge b -> a. The triangles go in
    // blocks: the candidate edges of a whole block are looked up first, so
    // that their memory is fetched side by side, and then paired in order.
    void linkNeighbours()
    {
        for (size_t first = 0; first < _triangles; first += kLinkBlock) {
            const size_t count = std::min(kLinkBlock, _triangles - first);
            findCandidates(first, count);
            pairCandidates(first, count);
        }
    }

    // The first edge b -> a for each edge a -> b of the block's live
    // triangles, and whether there are more.
    struct Candidate {
        int corner;
        bool more;
    };
    static constexpr size_t kLinkBlock = 128;
    Candidate _candidates[3 * kLinkBlock];
    // The block's edges without a neighbour yet: the candidate they fill,
    // their vertices, and then where the edges leaving b lie.
    struct OpenEdge {
        uint32_t slot;
        uint32_t a, b;
        int begin, end;
    };
    OpenEdge _open[3 * kLinkBlock];

    // In three passes over the block, each asking for the memory the next
    // one reads: the edges' starts, then the edges, then the triangles.
    void findCandidates(size_t first, size_t count)
    {
        size_t open = 0;
        for (size_t i = 0; i < count; ++i) {
            const Triangle& tri = _t[first + i];
            const uint32_t* v = vertexOf(int(first + i));
            for (int e = 0; e < 3; ++e) {
                _candidates[3 * i + size_t(e)] = {kNone, false};
                if (!tri.live || tri.neighbour[e] != kNone) continue;
                const uint32_t b = v[nextCorner(e)];
                _open[open++] = {uint32_t(3 * i) + uint32_t(e), v[e], b, 0, 0};
                __builtin_prefetch(&_edgeStart[b]);
            }
        }
        for (size_t j = 0; j < open; ++j) {
            OpenEdge& edge = _open[j];
            edge.begin = _edgeStart[edge.b];
            edge.end = _edgeStart[edge.b + 1];
            __builtin_prefetch(&_edges[size_t(edge.begin)]);
        }
        for (size_t j = 0; j < open; ++j) {
            const OpenEdge& edge = _open[j];
            Candidate& found = _candidates[edge.slot];
            for (int u = edge.begin; u < edge.end; ++u) {
                if (_edges[size_t(u)].to != edge.a) continue;
                if (found.corner != kNone) {
                    found.more = true;
                    break;
                }
                found.corner = _edges[size_t(u)].corner;
                __builtin_prefetch(&_t[size_t(found.corner / 3)]);
            }
        }
    }

    void pairCandidates(size_t first, size_t count)
    {
        for (size_t i = 0; i < count; ++i) {
            const int t = int(first + i);
            Triangle& tri = _t[size_t(t)];
            if (!tri.live) {
                _linked[t] = kBins;
                continue;
            }
            const uint32_t* v = vertexOf(t);
            for (int e = 0; e < 3; ++e) {
                const Candidate& found = _candidates[3 * i + size_t(e)];
                if (tri.neighbour[e] != kNone || found.corner == kNone) continue;
                if (!found.more) {
                    pairWith(tri, e, t, found.corner);
                    continue;
                }
                const uint32_t a = v[e], b = v[nextCorner(e)];
                for (int u = _edgeStart[b], end = _edgeStart[b + 1]; u < end; ++u)
                    if (_edges[size_t(u)].to == a && pairWith(tri, e, t, _edges[size_t(u)].corner)) break;
            }
            // Later triangles find no free edge of this one: its count is final.
            _linked[t] = tri.binCount;
        }
    }

    // Makes edge e of triangle t and the edge that leaves `corner`
    // neighbours when the latter is free.
    bool pairWith(Triangle& tri, int e, int t, int corner)
    {
        const int h = corner / 3, k = corner % 3;
        Triangle& other = _t[size_t(h)];
        if (other.neighbour[k] != kNone) return false;
        tri.neighbour[e] = h;
        other.neighbour[k] = t;
        for (Triangle* linked : {&tri, &other}) {
            ++linked->liveNeighbours;
            ++linked->binCount;
        }
        return true;
    }

    // Once the triangles are linked the edges' starts give way to each
    // vertex's live uses (the length of its run of edges), and the edges
    // to the strips and the bins' stacks.
    void countLiveUses()
    {
        for (size_t v = 0; v < _vertices; ++v) _edgeStart[v] = _edgeStart[v + 1] - _edgeStart[v];
        _liveUses = _edgeStart;
        _indices = reinterpret_cast<uint32_t*>(_edges);
        int* const stacks = reinterpret_cast<int*>(_edges) + 3 * _live;
        for (int bin = 0; bin < kLaterBins; ++bin) _binStack[bin] = stacks + size_t(bin) * _live;
    }

    // Puts a triangle whose count dropped in the bin of its new count.
    void pushBin(int t)
    {
        const int bin = _t[size_t(t)].binCount;
        _binStack[bin][_binStackSize[bin]++] = t;
    }

    void fillBins()
    {
        for (int& from : _binFilledFrom) from = int(_triangles) - 1;
    }

    bool waitsIn(int t, int bin) const { return _t[size_t(t)].live && _t[size_t(t)].binCount == bin; }

    // The newest triangle of the lowest bin; stale entries on the way are
    // dropped.
    int firstWaiting()
    {
        for (int bin = 0; bin < kBins; ++bin) {
            size_t& size = _binStackSize[bin];
            while (size && !waitsIn(_binStack[bin][size - 1], bin)) --size;
            if (size) return _binStack[bin][size - 1];
            int& from = _binFilledFrom[bin];
            while (from != kNone && !(_linked[from] == bin && waitsIn(from, bin))) --from;
            if (from != kNone) return from;
        }
        return kNone;
    }

    // A candidate may be the next step, which reads its corners, its
    // vertices' counts and its neighbours' records, and the step after
    // reads theirs: their memory is asked for now, two steps ahead.
    void prefetchNextStep(int q) const
    {
        for (uint32_t v : std::span(vertexOf(q), 3)) __builtin_prefetch(&_liveUses[v]);
        for (int r : _t[size_t(q)].neighbour) {
            if (r == kNone) continue;
            __builtin_prefetch(vertexOf(r));
            for (int s : _t[size_t(r)].neighbour)
                if (s != kNone) __builtin_prefetch(&_t[size_t(s)]);
        }
    }

    // Marks triangle c used: its neighbours have one live neighbour fewer
    // across each edge they share with it.
    void markUsed(Triangle& tri)
    {
        tri.live = false;
        tri.binCount = 0;
        for (int r : tri.neighbour)
            if (r != kNone) --_t[size_t(r)].liveNeighbours;
    }

    // The step costs of leaving triangle c (entered across edge i from the
    // previous one) through each edge: vertex weights, neighbour weights
    // and the swap penalty of exits other than the natural one. All zero at
    // a strip's start.
    struct ExitCosts {
        int weight[3] = {0, 0, 0};
        int penalty[3] = {0, 0, 0};
    };
    ExitCosts exitCosts(int c, int i, int swapMark, int length) const
    {
        ExitCosts costs;
        if (i == kNone) return costs;
        const Triangle& tri = _t[size_t(c)];
        const uint32_t* v = vertexOf(c);
        const int j1 = nextCorner(i), j2 = prevCorner(i);
        const int ui = _liveUses[v[i]], uj1 = _liveUses[v[j1]];
        const int across = tri.neighbour[j1];
        costs.weight[j1] = 1 + (ui <= uj1 ? 1 : 0);
        costs.weight[j2] = (ui >= uj1 ? 1 : 0) + (across != kNone && _t[size_t(across)].binCount > 0 ? 1 : 0);
        const int natural = (1 + i + swapMark + length % 2) % 3;
        for (int e = 0; e < 3; ++e) costs.penalty[e] = e != natural;
        return costs;
    }

    // Writes from `out` on the indices that triangle c adds to its strip,
    // after `length` triangles, entered across edge `entry` (kNone for the
    // first) and left to `next` (kNone for the last), and returns where
    // they end. `swapped` tells whether the strip's alternation is turned.
    uint32_t* writeStep(int c, int length, int entry, int next, bool& swapped, uint32_t* out) const
    {
        const uint32_t* v = vertexOf(c);
        const Triangle& tri = _t[size_t(c)];
        if (entry == kNone) {
            if (next == kNone) return std::copy(v, v + 3, out);
            const int j = tri.edgeTo(next);
            *out++ = v[prevCorner(j)];
            *out++ = v[j];
            *out++ = v[nextCorner(j)];
            return out;
        }
        if (next != kNone) {
            const bool odd = length % 2 == 1;
            if (tri.neighbour[nextCorner(entry)] == next) {
                if (odd != swapped) {
                    *out++ = v[nextCorner(entry)];
                    swapped = !swapped;
                }
            } else if (odd == swapped) {
                *out++ = v[entry];
                swapped = !swapped;
            }
        }
        *out++ = v[prevCorner(entry)];
        return out;
    }

    void buildStrips()
    {
        int previous = kNone, next = kNone, length = 0, swapMark = 0;
        bool swapped = false;
        uint32_t* out = _indices;
        uint32_t* stripBegin = out;
        for (;;) {
            if (next == kNone) {
                next = firstWaiting();
                if (next == kNone) break;
                previous = kNone;
                length = 0;
                swapped = false;
                stripBegin = out;
            }
            const int c = next;
            Triangle& tri = _t[size_t(c)];
            markUsed(tri);
            const int entry = previous == kNone ? kNone : tri.edgeTo(previous);
            const ExitCosts costs = exitCosts(c, entry, swapMark, length);
            float best = kNoCandidateCost;
            int choice = kNone, choiceSwap = 0;
            for (int e = 0; e < 3; ++e) {
                const int q = tri.neighbour[e];
                if (q == kNone || q == previous || !_t[size_t(q)].live) continue;
                Triangle& candidate = _t[size_t(q)];
                // Bin counts are brought up to date when a triangle is looked at.
                const int live = candidate.liveNeighbours;
                if (live != candidate.binCount) {
                    candidate.binCount = uint8_t(live);
                    pushBin(q);
                }
                prefetchNextStep(q);
                const float cost = float(costs.weight[e] + live + costs.penalty[e]);
                if (cost < best) {
                    best = cost;
                    choice = q;
                    choiceSwap = costs.penalty[e];
                }
            }
            out = writeStep(c, length, entry, choice, swapped, out);
            ++length;
            for (uint32_t v : std::span(vertexOf(c), 3)) --_liveUses[v];
            if (choice != kNone) {
                previous = c;
                next = choice;
                swapMark = choiceSwap;
            } else {
                _stripLengths[_stripCount++] = int(out - stripBegin);
                next = kNone;
            }
        }
        _indexCount = size_t(out - _indices);
    }
};

} // namespace

void zuVertexArrayHelper::strip(zuGeometryAttr* triangles, zuSmartPointer<zuGeometryAttr>& result)
{
    if (!triangles) return;
    zuVertexArray* va = triangles->getVertexArray();
    if (triangles->getPrimitiveCount() <= 0 || !va || va->getVertexCount() <= 0) {
        result = triangles;
        return;
    }
    if (triangles->getPrimitiveType() != kTriangles || !triangles->getIndexArray()) return;
    if (!checkArrays(triangles, "strip")) {
        result = triangles;
        return;
    }
    // A 32-bit list is read in place; other index arrays are copied out.
    const zuIndexArray* ia = triangles->getIndexArray();
    const size_t count = size_t(triangles->getPrimitiveCount());
    const int64_t start = triangles->getStartOffset();
    const uint32_t* corners = ia->getData32() ? ia->getData32() + start : nullptr;
    ScratchArena copied(corners ? 0 : ScratchArena::bytesFor<uint32_t>(3 * count));
    if (!corners) {
        uint32_t* copy = copied.take<uint32_t>(3 * count);
        if (!copy) return;
        const IndexReader indices(ia);
        for (size_t i = 0; i < 3 * count; ++i) copy[i] = indices[start + int64_t(i)];
        corners = copy;
    }
    Stripper stripper(corners, count);
    if (!stripper.run()) return;

    constexpr size_t kMostIndicesFor16Bit = 65534;
    zuSmartPointer<zuGeometryAttr> out =
        newGeometryAttr(getMemoryPool(), kTriangleStrip, int(stripper.stripCount()));
    zuSmartPointer<zuIndexArray> written =
        newIndexArray(getMemoryPool(), stripper.indices(), stripper.indexCount(),
                      stripper.indexCount() > kMostIndicesFor16Bit);
    if (!out || !written) return;
    out->setPrimitiveLengths(newLengths(getMemoryPool(), stripper.lengths(), stripper.stripCount()));
    out->setIndexArray(written);
    out->setVertexArray(va);
    va->finish();
    result = out;
}

} // namespace Qel::Sg
