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
    // `corners` holds three vertex numbers a triangle and outlives the
    // stripper.
    Stripper(const uint32_t* corners, size_t triangles) : _corners(corners) { makeRecords(triangles); }

    Strips run()
    {
        linkNeighbours();
        fillBins();
        buildStrips();
        return writeStrips();
    }

private:
    const uint32_t* _corners;
    std::vector<Triangle> _t;
    // Triangles of each vertex, in triangle order: _uses[_useStart[v]] ...
    std::vector<int> _useStart, _uses;
    // Unused triangles of each vertex.
    std::vector<int> _liveUses;
    int _binHead[kBins] = {kNone, kNone, kNone, kNone};
    // Triangles of every strip one after another, and where each strip ends.
    std::vector<int> _stripTriangles, _stripEnds;

    const uint32_t* vertexOf(int t) const { return _corners + 3 * size_t(t); }

    void makeRecords(size_t n)
    {
        // Vertex records reach the largest vertex number in use.
        const uint32_t vertices = n ? *std::max_element(_corners, _corners + 3 * n) + 1 : 0;
        _t.resize(n);
        _useStart.assign(size_t(vertices) + 1, 0);
        _liveUses.assign(vertices, 0);
        for (size_t t = 0; t < n; ++t) {
            const uint32_t* v = vertexOf(int(t));
            const bool live = v[0] != v[1] && v[1] != v[2] && v[0] != v[2];
            _t[t] = {{kNone, kNone, kNone}, kNone, kNone, 0, live};
            if (!live) continue;
            for (int k = 0; k < 3; ++k) {
                ++_useStart[v[k] + 1];
                ++_liveUses[v[k]];
            }
        }
        for (size_t v = 0; v < vertices; ++v) _useStart[v + 1] += _useStart[v];
        _uses.resize(size_t(_useStart[vertices]));
        std::vector<int> fill(_useStart.begin(), _useStart.end() - 1);
        for (size_t t = 0; t < n; ++t)
            if (_t[t].live)
                for (int k = 0; k < 3; ++k) _uses[size_t(fill[vertexOf(int(t))[k]]++)] = int(t);
    }

    // Each edge a -> b of a live triangle meets the first live triangle of
    // a's list that has a free edge b -> a.
    void linkNeighbours()
    {
        for (int t = 0; t < int(_t.size()); ++t) {
            if (!_t[size_t(t)].live) continue;
            const uint32_t* v = vertexOf(t);
            for (int e = 0; e < 3; ++e) {
                Triangle& tri = _t[size_t(t)];
                if (tri.neighbour[e] != kNone) continue;
                const uint32_t a = v[e], b = v[nextCorner(e)];
                for (int u = _useStart[a]; u < _useStart[a + 1]; ++u) {
                    const int h = _uses[size_t(u)];
                    Triangle& other = _t[size_t(h)];
                    if (h == t || !other.live) continue;
                    const int k = freeEdge(h, b, a);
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

    // The edge of triangle t from vertex `from` to `to` without neighbour.
    int freeEdge(int t, uint32_t from, uint32_t to) const
    {
        const uint32_t* v = vertexOf(t);
        for (int k = 0; k < 3; ++k)
            if (_t[size_t(t)].neighbour[k] == kNone && v[k] == from && v[nextCorner(k)] == to) return k;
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
        _stripTriangles.reserve(_t.size());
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
            for (int k = 0; k < 3; ++k) --_liveUses[vertexOf(c)[k]];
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
        const uint32_t* first = vertexOf(s[0]);
        if (n == 1) {
            out.insert(out.end(), first, first + 3);
            return;
        }
        const int j = _t[size_t(s[0])].edgeTo(s[1]);
        out.insert(out.end(), {first[prevCorner(j)], first[j], first[nextCorner(j)]});
        bool swapped = false;
        int position = 1;
        for (int k = 1; k + 1 < n; ++k) {
            const Triangle& h = _t[size_t(s[k])];
            const uint32_t* v = vertexOf(s[k]);
            const int l = h.edgeTo(s[k - 1]);
            const bool odd = position % 2 == 1;
            if (h.neighbour[nextCorner(l)] == s[k + 1]) {
                if (odd != swapped) {
                    out.push_back(v[nextCorner(l)]);
                    swapped = !swapped;
                }
            } else if (odd == swapped) {
                out.push_back(v[l]);
                swapped = !swapped;
            }
            out.push_back(v[prevCorner(l)]);
            ++position;
        }
        const int m = _t[size_t(s[n - 1])].edgeTo(s[n - 2]);
        out.push_back(vertexOf(s[n - 1])[prevCorner(m)]);
    }

    Strips writeStrips() const
    {
        Strips strips;
        // A strip of k triangles takes k + 2 indices and one per swap.
        strips.indices.reserve(_stripTriangles.size() + 3 * _stripEnds.size());
        strips.lengths.reserve(_stripEnds.size());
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
    // A 32-bit list is read in place; other index arrays are copied out.
    const zuIndexArray* ia = triangles->getIndexArray();
    const size_t count = size_t(triangles->getPrimitiveCount());
    const int64_t start = triangles->getStartOffset();
    std::vector<uint32_t> copied;
    const uint32_t* corners = ia->getData32() ? ia->getData32() + start : nullptr;
    if (!corners) {
        const IndexReader indices(ia);
        copied.resize(3 * count);
        for (size_t i = 0; i < copied.size(); ++i) copied[i] = indices[start + int64_t(i)];
        corners = copied.data();
    }
    const Strips strips = Stripper(corners, count).run();

    constexpr size_t kMostIndicesFor16Bit = 65534;
    zuSmartPointer<zuGeometryAttr> out =
        newGeometryAttr(getMemoryPool(), kTriangleStrip, int(strips.lengths.size()));
    zuSmartPointer<zuIndexArray> written =
        newIndexArray(getMemoryPool(), strips.indices, strips.indices.size() > kMostIndicesFor16Bit);
    if (!out || !written) return;
    out->setPrimitiveLengths(newLengths(getMemoryPool(), strips.lengths));
    out->setIndexArray(written);
    out->setVertexArray(va);
    va->finish();
    result = out;
}

} // namespace Qel::Sg
