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

namespace Qel::Sg {

using namespace Layout;

namespace {

constexpr int kNone = -1;
constexpr int kBins = 4;
// Higher than any candidate's cost: 1 + 1 + 3 + 1.
constexpr float kNoCandidateCost = 10.0f;

int nextCorner(int e) { return e == 2 ? 0 : e + 1; }
int prevCorner(int e) { return e == 0 ? 2 : e - 1; }

// Half a cache line: a triangle's record never straddles two.
struct alignas(32) Triangle {
    // The neighbour across edge e (corner e to corner e + 1).
    int neighbour[3];
    // The vertex numbers of the corners.
    uint32_t corner[3];
    // Neighbours when last counted: the bin it waits in.
    int8_t neighbourCount;
    // Neither degenerate nor used yet.
    bool live;

    int edgeTo(int other) const
    {
        for (int e = 0; e < 3; ++e)
            if (neighbour[e] == other) return e;
        return kNone;
    }
    int linkedNeighbours() const
    {
        return (neighbour[0] != kNone) + (neighbour[1] != kNone) + (neighbour[2] != kNone);
    }
};

// An edge of a live triangle leaving a vertex: the vertex it goes to and
// the corner it leaves from (3 t + e for edge e of triangle t).
struct Edge {
    uint32_t to;
    int corner;
};

class Stripper {
public:
    // `corners` holds three vertex numbers a triangle.
    Stripper(const uint32_t* corners, size_t triangles) : _arena(measure(corners, triangles))
    {
        if (_arena.ok()) makeRecords(corners);
    }

    // False when the working memory could not be had.
    bool run()
    {
        if (!_arena.ok()) return false;
        linkNeighbours();
        fillBins();
        buildStrips();
        writeStrips();
        return true;
    }

    // After run(): the strips' indices one strip after another, and the
    // index count of each strip.
    const uint32_t* indices() const { return _indices; }
    size_t indexCount() const { return _indexCount; }
    const int* lengths() const { return _stripEnds; }
    size_t stripCount() const { return _stripCount; }

private:
    // The bins a triangle can come back to once its count drops: 0, 1, 2.
    static constexpr int kLaterBins = 3;

    size_t _triangles = 0, _vertices = 0, _live = 0;
    ScratchArena _arena;
    Triangle* _t = nullptr;
    // Edges leaving each vertex, in triangle order: _edges[_edgeStart[v]] ...
    int* _edgeStart = nullptr;
    Edge* _edges = nullptr;
    // Unused triangles of each vertex.
    int* _liveUses = nullptr;
    // Each bin holds, newest first, the triangles put in it since the bins
    // were filled (a stack) and then those it was filled with (every live
    // triangle whose first count was the bin's, last triangle first). An
    // entry whose triangle has been used or has moved to a lower bin since
    // is stale and skipped.
    int* _binStack[kBins] = {};
    size_t _binStackSize[kBins] = {};
    int _binFilledFrom[kBins] = {kNone, kNone, kNone, kNone};
    // Triangles of every strip one after another, and where each strip
    // ends (the index count of each strip once written).
    int* _stripTriangles = nullptr;
    int* _stripEnds = nullptr;
    size_t _stripTriangleCount = 0, _stripCount = 0;
    // The written strips, in the edges' place.
    uint32_t* _indices = nullptr;
    size_t _indexCount = 0;

    const uint32_t* vertexOf(int t) const { return _t[size_t(t)].corner; }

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
        // A strip of k triangles takes at most 2 k indices (3 for one), so
        // the strips fit in the edges' place.
        static_assert(3 * sizeof(Edge) >= 3 * sizeof(uint32_t));
        return ScratchArena::bytesFor<Triangle>(n) + ScratchArena::bytesFor<int>(_vertices + 1) +
               ScratchArena::bytesFor<int>(_vertices) + ScratchArena::bytesFor<Edge>(3 * _live) +
               (kLaterBins + 2) * ScratchArena::bytesFor<int>(_live);
    }

    void makeRecords(const uint32_t* corners)
    {
        const size_t n = _triangles;
        _t = _arena.take<Triangle>(n);
        _edgeStart = _arena.take<int>(_vertices + 1);
        _liveUses = _arena.take<int>(_vertices);
        std::fill_n(_edgeStart, _vertices + 1, 0);
        for (size_t t = 0; t < n; ++t) {
            const uint32_t* v = corners + 3 * t;
            const bool live = isLive(v);
            _t[t] = {{kNone, kNone, kNone}, {v[0], v[1], v[2]}, 0, live};
            if (!live) continue;
            for (int k = 0; k < 3; ++k) ++_edgeStart[v[k]];
        }
        // Each vertex's count is its live uses; the running sum marks where
        // its edges end, and filling from the last triangle back leaves it
        // marking where they start.
        int sum = 0;
        for (size_t v = 0; v < _vertices; ++v) {
            _liveUses[v] = _edgeStart[v];
            sum += _edgeStart[v];
            _edgeStart[v] = sum;
        }
        _edgeStart[_vertices] = sum;
        _edges = _arena.take<Edge>(size_t(sum));
        for (size_t t = n; t-- > 0;) {
            if (!_t[t].live) continue;
            const uint32_t* v = vertexOf(int(t));
            for (int k = 2; k >= 0; --k)
                _edges[size_t(--_edgeStart[v[k]])] = {v[nextCorner(k)], int(3 * t) + k};
        }
        // A triangle enters each lower bin at most once.
        for (int bin = 0; bin < kLaterBins; ++bin) _binStack[bin] = _arena.take<int>(_live);
        _stripTriangles = _arena.take<int>(_live);
        _stripEnds = _arena.take<int>(_live);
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
    static constexpr size_t kLinkBlock = 256;
    Candidate _candidates[3 * kLinkBlock];

    void findCandidates(size_t first, size_t count)
    {
        for (size_t i = 0; i < count; ++i) {
            const size_t t = first + i;
            const uint32_t* v = vertexOf(int(t));
            for (int e = 0; e < 3; ++e) {
                Candidate& found = _candidates[3 * i + size_t(e)];
                found = {kNone, false};
                if (!_t[t].live || _t[t].neighbour[e] != kNone) continue;
                const uint32_t a = v[e], b = v[nextCorner(e)];
                for (int u = _edgeStart[b], end = _edgeStart[b + 1]; u < end; ++u) {
                    if (_edges[size_t(u)].to != a) continue;
                    if (found.corner != kNone) {
                        found.more = true;
                        break;
                    }
                    found.corner = _edges[size_t(u)].corner;
                    __builtin_prefetch(&_t[size_t(found.corner / 3)]);
                }
            }
        }
    }

    void pairCandidates(size_t first, size_t count)
    {
        for (size_t i = 0; i < count; ++i) {
            const int t = int(first + i);
            Triangle& tri = _t[size_t(t)];
            if (!tri.live) continue;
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
        ++tri.neighbourCount;
        ++other.neighbourCount;
        return true;
    }

    // Puts a triangle whose count dropped in the bin of its new count.
    void pushBin(int t)
    {
        const int bin = _t[size_t(t)].neighbourCount;
        _binStack[bin][_binStackSize[bin]++] = t;
    }

    void fillBins()
    {
        for (int& from : _binFilledFrom) from = int(_triangles) - 1;
    }

    bool waitsIn(int t, int bin) const { return _t[size_t(t)].live && _t[size_t(t)].neighbourCount == bin; }

    // The newest triangle of the lowest bin; stale entries on the way are
    // dropped.
    int firstWaiting()
    {
        for (int bin = 0; bin < kBins; ++bin) {
            size_t& size = _binStackSize[bin];
            while (size && !waitsIn(_binStack[bin][size - 1], bin)) --size;
            if (size) return _binStack[bin][size - 1];
            int& from = _binFilledFrom[bin];
            while (from != kNone && !(waitsIn(from, bin) && _t[size_t(from)].linkedNeighbours() == bin))
                --from;
            if (from != kNone) return from;
        }
        return kNone;
    }

    // A candidate may be the next step, which reads its vertices' counts
    // and its neighbours' neighbours: their memory is asked for now.
    void prefetchNextStep(const Triangle& candidate) const
    {
        for (uint32_t v : candidate.corner) __builtin_prefetch(&_liveUses[v]);
        for (int r : candidate.neighbour) {
            if (r == kNone) continue;
            for (int s : _t[size_t(r)].neighbour)
                if (s != kNone) __builtin_prefetch(&_t[size_t(s)]);
        }
    }

    int liveNeighbours(const Triangle& tri) const
    {
        int n = 0;
        for (int q : tri.neighbour) n += q != kNone && _t[size_t(q)].live;
        return n;
    }

    // The step costs of leaving triangle c (entered from `previous` across
    // edge i) through each edge: vertex weights, neighbour weights and the
    // swap penalty of exits other than the natural one. All zero at a
    // strip's start.
    struct ExitCosts {
        int weight[3] = {0, 0, 0};
        int penalty[3] = {0, 0, 0};
    };
    ExitCosts exitCosts(int c, int previous, int swapMark, int length) const
    {
        ExitCosts costs;
        if (previous == kNone) return costs;
        const Triangle& tri = _t[size_t(c)];
        const uint32_t* v = vertexOf(c);
        const int i = tri.edgeTo(previous), j1 = nextCorner(i), j2 = prevCorner(i);
        const int ui = _liveUses[v[i]], uj1 = _liveUses[v[j1]];
        const int across = tri.neighbour[j1];
        costs.weight[j1] = 1 + (ui <= uj1 ? 1 : 0);
        costs.weight[j2] =
            (ui >= uj1 ? 1 : 0) + (across != kNone && _t[size_t(across)].neighbourCount > 0 ? 1 : 0);
        const int natural = (1 + i + swapMark + length % 2) % 3;
        for (int e = 0; e < 3; ++e) costs.penalty[e] = e != natural;
        return costs;
    }

    void buildStrips()
    {
        int previous = kNone, next = kNone, length = 0, swapMark = 0;
        for (;;) {
            if (next == kNone) {
                next = firstWaiting();
                if (next == kNone) break;
                if (_stripTriangleCount) _stripEnds[_stripCount++] = int(_stripTriangleCount);
                previous = kNone;
                length = 0;
            }
            const int c = next;
            Triangle& tri = _t[size_t(c)];
            tri.live = false;
            tri.neighbourCount = 0;
            const ExitCosts costs = exitCosts(c, previous, swapMark, length);
            float best = kNoCandidateCost;
            int choice = kNone, choiceSwap = 0;
            for (int e = 0; e < 3; ++e) {
                const int q = tri.neighbour[e];
                if (q == kNone || q == previous || !_t[size_t(q)].live) continue;
                Triangle& candidate = _t[size_t(q)];
                // Bin counts are brought up to date when a triangle is looked at.
                const int live = liveNeighbours(candidate);
                if (live != candidate.neighbourCount) {
                    candidate.neighbourCount = int8_t(live);
                    pushBin(q);
                }
                prefetchNextStep(candidate);
                const float cost = float(costs.weight[e] + live + costs.penalty[e]);
                if (cost < best) {
                    best = cost;
                    choice = q;
                    choiceSwap = costs.penalty[e];
                }
            }
            _stripTriangles[_stripTriangleCount++] = c;
            ++length;
            for (int k = 0; k < 3; ++k) --_liveUses[vertexOf(c)[k]];
            if (choice != kNone) {
                previous = c;
                next = choice;
                swapMark = choiceSwap;
            } else {
                next = kNone;
            }
        }
        if (_stripTriangleCount) _stripEnds[_stripCount++] = int(_stripTriangleCount);
    }

    // Writes the indices of one strip of triangles s[0] ... s[n - 1] from
    // `out` on and returns where they end.
    uint32_t* writeStrip(const int* s, int n, uint32_t* out) const
    {
        const uint32_t* first = vertexOf(s[0]);
        if (n == 1) return std::copy(first, first + 3, out);
        const int j = _t[size_t(s[0])].edgeTo(s[1]);
        *out++ = first[prevCorner(j)];
        *out++ = first[j];
        *out++ = first[nextCorner(j)];
        bool swapped = false;
        int position = 1;
        for (int k = 1; k + 1 < n; ++k) {
            const Triangle& h = _t[size_t(s[k])];
            const uint32_t* v = vertexOf(s[k]);
            const int l = h.edgeTo(s[k - 1]);
            const bool odd = position % 2 == 1;
            if (h.neighbour[nextCorner(l)] == s[k + 1]) {
                if (odd != swapped) {
                    *out++ = v[nextCorner(l)];
                    swapped = !swapped;
                }
            } else if (odd == swapped) {
                *out++ = v[l];
                swapped = !swapped;
            }
            *out++ = v[prevCorner(l)];
            ++position;
        }
        const int m = _t[size_t(s[n - 1])].edgeTo(s[n - 2]);
        *out++ = vertexOf(s[n - 1])[prevCorner(m)];
        return out;
    }

    // The edges are no longer needed once the strips are built: the
    // indices take their place, and each strip's end gives way to its
    // index count.
    void writeStrips()
    {
        _indices = reinterpret_cast<uint32_t*>(_edges);
        uint32_t* out = _indices;
        int begin = 0;
        for (size_t i = 0; i < _stripCount; ++i) {
            const int end = _stripEnds[i];
            uint32_t* const stripEnd = writeStrip(_stripTriangles + begin, end - begin, out);
            _stripEnds[i] = int(stripEnd - out);
            out = stripEnd;
            begin = end;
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
