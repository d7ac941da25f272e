// The vertex-array helper's triangle stripper: a greedy stripper over
// edge-adjacent triangles. Triangles wait in four bins by how many unused
// neighbours they have; each strip starts from the emptiest bin and each
// step moves to the cheapest neighbour, the cost favouring neighbours with
// few neighbours left and exits that keep the strip's alternation. Where a
// strip turns against its alternation the output repeats a vertex.
#include <zusg/zuVertexArrayHelper.h>

#include "primitivelayout.h"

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

struct Triangle {
    // The neighbour across edge e (corner e to corner e + 1).
    int neighbour[3];
    // Links of the bin the triangle waits in.
    int previous, next;
    uint32_t vertex[3];
    // Neighbours when last counted; the bin it waits in.
    int neighbourCount;
    // Neither degenerate nor used yet.
    bool live;

    int edgeTo(int other) const
    {
        for (int e = 0; e < 3; ++e)
            if (neighbour[e] == other) return e;
        return kNone;
    }
};

struct Strips {
    std::vector<uint32_t> indices;
    std::vector<int> lengths;
};

class Stripper {
public:
    explicit Stripper(const std::vector<uint32_t>& corners) { makeRecords(corners); }

    Strips run()
    {
        linkNeighbours();
        fillBins();
        buildStrips();
        return writeStrips();
    }

private:
    std::vector<Triangle> _t;
    // Triangles of each vertex, in triangle order: _uses[_useStart[v]] ...
    std::vector<int> _useStart, _uses;
    // Unused triangles of each vertex.
    std::vector<int> _liveUses;
    int _binHead[kBins] = {kNone, kNone, kNone, kNone};
    // Triangles of every strip one after another, and where each strip ends.
    std::vector<int> _stripTriangles, _stripEnds;

    void makeRecords(const std::vector<uint32_t>& corners)
    {
        const size_t n = corners.size() / 3;
        // Vertex records reach the largest vertex number in use.
        const uint32_t vertices = corners.empty() ? 0 : *std::max_element(corners.begin(), corners.end()) + 1;
        _t.resize(n);
        _useStart.assign(size_t(vertices) + 1, 0);
        _liveUses.assign(vertices, 0);
        for (size_t t = 0; t < n; ++t) {
            Triangle& tri = _t[t];
            const uint32_t a = corners[3 * t], b = corners[3 * t + 1], c = corners[3 * t + 2];
            tri = {{kNone, kNone, kNone}, kNone, kNone, {a, b, c}, 0, a != b && b != c && a != c};
            if (!tri.live) continue;
            for (uint32_t v : tri.vertex) {
                ++_useStart[v + 1];
                ++_liveUses[v];
            }
        }
        for (size_t v = 0; v < vertices; ++v) _useStart[v + 1] += _useStart[v];
        _uses.resize(size_t(_useStart[vertices]));
        std::vector<int> fill(_useStart.begin(), _useStart.end() - 1);
        for (size_t t = 0; t < n; ++t)
            if (_t[t].live)
                for (uint32_t v : _t[t].vertex) _uses[size_t(fill[v]++)] = int(t);
    }

    // Each edge a -> b of a live triangle meets the first live triangle of
    // a's list that has a free edge b -> a.
    void linkNeighbours()
    {
        for (int t = 0; t < int(_t.size()); ++t) {
            if (!_t[size_t(t)].live) continue;
            for (int e = 0; e < 3; ++e) {
                Triangle& tri = _t[size_t(t)];
                if (tri.neighbour[e] != kNone) continue;
                const uint32_t a = tri.vertex[e], b = tri.vertex[nextCorner(e)];
                for (int u = _useStart[a]; u < _useStart[a + 1]; ++u) {
                    const int h = _uses[size_t(u)];
                    Triangle& other = _t[size_t(h)];
                    if (h == t || !other.live) continue;
                    const int k = matchingFreeEdge(other, b, a);
                    if (k == kNone) continue;
                    tri.neighbour[e] = h;
                    other.neighbour[k] = t;
                    ++tri.neighbourCount;
                    ++other.neighbourCount;
                    break;
                }
            }
        }
    }

    static int matchingFreeEdge(const Triangle& tri, uint32_t from, uint32_t to)
    {
        for (int k = 0; k < 3; ++k)
            if (tri.neighbour[k] == kNone && tri.vertex[k] == from && tri.vertex[nextCorner(k)] == to)
                return k;
        return kNone;
    }

    void pushBin(int t)
    {
        Triangle& tri = _t[size_t(t)];
        int& head = _binHead[tri.neighbourCount];
        tri.previous = kNone;
        tri.next = head;
        if (head != kNone) _t[size_t(head)].previous = t;
        head = t;
    }

    void takeFromBin(int t)
    {
        Triangle& tri = _t[size_t(t)];
        if (tri.previous != kNone)
            _t[size_t(tri.previous)].next = tri.next;
        else
            _binHead[tri.neighbourCount] = tri.next;
        if (tri.next != kNone) _t[size_t(tri.next)].previous = tri.previous;
        tri.previous = tri.next = kNone;
    }

    void fillBins()
    {
        for (int t = 0; t < int(_t.size()); ++t)
            if (_t[size_t(t)].live) pushBin(t);
    }

    int liveNeighbours(const Triangle& tri) const
    {
        int n = 0;
        for (int q : tri.neighbour) n += q != kNone && _t[size_t(q)].live;
        return n;
    }

    int firstWaiting() const
    {
        for (int head : _binHead)
            if (head != kNone) return head;
        return kNone;
    }

    // The step costs of leaving `c` (entered from `previous` across edge
    // i) through each edge: vertex weights, neighbour weights and the swap
    // penalty of exits other than the natural one. All zero at a strip's
    // start.
    struct ExitCosts {
        int weight[3] = {0, 0, 0};
        int penalty[3] = {0, 0, 0};
    };
    ExitCosts exitCosts(const Triangle& c, int previous, int swapMark, int length) const
    {
        ExitCosts costs;
        if (previous == kNone) return costs;
        const int i = c.edgeTo(previous), j1 = nextCorner(i), j2 = prevCorner(i);
        const int ui = _liveUses[c.vertex[i]], uj1 = _liveUses[c.vertex[j1]];
        const int across = c.neighbour[j1];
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
                if (!_stripTriangles.empty()) _stripEnds.push_back(int(_stripTriangles.size()));
                previous = kNone;
                length = 0;
            }
            const int c = next;
            Triangle& tri = _t[size_t(c)];
            takeFromBin(c);
            tri.live = false;
            tri.neighbourCount = 0;
            const ExitCosts costs = exitCosts(tri, previous, swapMark, length);
            float best = kNoCandidateCost;
            int choice = kNone, choiceSwap = 0;
            for (int e = 0; e < 3; ++e) {
                const int q = tri.neighbour[e];
                if (q == kNone || q == previous || !_t[size_t(q)].live) continue;
                Triangle& candidate = _t[size_t(q)];
                // Bin counts are brought up to date when a triangle is looked at.
                const int live = liveNeighbours(candidate);
                if (live != candidate.neighbourCount) {
                    takeFromBin(q);
                    candidate.neighbourCount = live;
                    pushBin(q);
                }
                const float cost = float(costs.weight[e] + live + costs.penalty[e]);
                if (cost < best) {
                    best = cost;
                    choice = q;
                    choiceSwap = costs.penalty[e];
                }
            }
            _stripTriangles.push_back(c);
            ++length;
            for (uint32_t v : tri.vertex) --_liveUses[v];
            if (choice != kNone) {
                previous = c;
                next = choice;
                swapMark = choiceSwap;
            } else {
                next = kNone;
            }
        }
        if (!_stripTriangles.empty()) _stripEnds.push_back(int(_stripTriangles.size()));
    }

    // The indices of one strip of triangles s[0] ... s[n - 1].
    void writeStrip(const int* s, int n, std::vector<uint32_t>& out) const
    {
        const Triangle& first = _t[size_t(s[0])];
        if (n == 1) {
            out.insert(out.end(), first.vertex, first.vertex + 3);
            return;
        }
        const int j = first.edgeTo(s[1]);
        out.insert(out.end(), {first.vertex[prevCorner(j)], first.vertex[j], first.vertex[nextCorner(j)]});
        bool swapped = false;
        int position = 1;
        for (int k = 1; k + 1 < n; ++k) {
            const Triangle& h = _t[size_t(s[k])];
            const int l = h.edgeTo(s[k - 1]);
            const bool odd = position % 2 == 1;
            if (h.neighbour[nextCorner(l)] == s[k + 1]) {
                if (odd != swapped) {
                    out.push_back(h.vertex[nextCorner(l)]);
                    swapped = !swapped;
                }
            } else if (odd == swapped) {
                out.push_back(h.vertex[l]);
                swapped = !swapped;
            }
            out.push_back(h.vertex[prevCorner(l)]);
            ++position;
        }
        const Triangle& last = _t[size_t(s[n - 1])];
        out.push_back(last.vertex[prevCorner(last.edgeTo(s[n - 2]))]);
    }

    Strips writeStrips() const
    {
        Strips strips;
        int begin = 0;
        for (int end : _stripEnds) {
            const size_t before = strips.indices.size();
            writeStrip(_stripTriangles.data() + begin, end - begin, strips.indices);
            strips.lengths.push_back(int(strips.indices.size() - before));
            begin = end;
        }
        return strips;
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
    const IndexReader indices(triangles->getIndexArray());
    std::vector<uint32_t> corners(size_t(3) * size_t(triangles->getPrimitiveCount()));
    forEachTriangle(triangles, [&, t = size_t(0)](int64_t a, int64_t b, int64_t c) mutable {
        corners[t++] = indices[a];
        corners[t++] = indices[b];
        corners[t++] = indices[c];
    });
    const Strips strips = Stripper(corners).run();

    constexpr size_t kMostIndicesFor16Bit = 65534;
    zuSmartPointer<zuGeometryAttr> out =
        newGeometryAttr(getMemoryPool(), kTriangleStrip, int(strips.lengths.size()));
    zuSmartPointer<zuIndexArray> ia =
        newIndexArray(getMemoryPool(), strips.indices, strips.indices.size() > kMostIndicesFor16Bit);
    if (!out || !ia) return;
    out->setPrimitiveLengths(newLengths(getMemoryPool(), strips.lengths));
    out->setIndexArray(ia);
    out->setVertexArray(va);
    va->finish();
    result = out;
}

} // namespace Qel::Sg
