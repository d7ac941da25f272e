// The progressive-mesh builder's collapse run: generate works on plain
// arrays (vertices, triangles and edges numbered in vectors, an edge heap
// over edge numbers) and writes the output arrays once at the end.
#include <zusg/zuMultiResolutionMesh.h>

#include <zucore/zuLoadBudget.h>
#include <zucore/zuReport.h>

#include "heaporder.h"
#include "mrmfan.h"
#include "mrmlist.h"
#include "mrmrules.h"

#include <algorithm>
#include <memory_resource>
#include <vector>

namespace Qel::Sg {

using Qel::Core::zuResult;
using Qel::Gfx::zuVertexFormat;
using namespace mrm;

// ---- the collapse run -----------------------------------------------------------------------

// One run of generate over plain arrays: vertices (those of the input, then
// those the collapses make), triangles and edges by number, the heap, the
// collapse loops and the history they leave.
struct zuMultiResolutionMeshBuilder {
    // A vertex's list, with its first numbers in the vertex's record and
    // the rest in `lists`.
    using List = zuMrmList;
    // Laid out in two 64-byte blocks: what the costs and the edge moves
    // read, then the lists. What fans and the output read is kept apart.
    struct alignas(64) Vertex {
        zuVec3f position;
        float quadric[kQuadricSize] = {};
        int lastTurned = -1; // see turnsOver
        uint32_t mark = 0;   // see markNeighbours
        uint16_t index = 0;
        List faces; // corner entries (see cornerEntry), in the order they join
        List edges; // in edge order
    };
    static_assert(sizeof(Vertex) == 128);
    // A vertex's stamps for its fan.
    struct Stamps {
        uint64_t changed = 0;               // when its triangles last changed (see touch)
        uint64_t testedWhen = ~uint64_t(0); // its `changed` when its many triangles were last tested
    };
    // What a vertex carries to the output.
    struct Carried {
        int parent = -1; // the vertex it collapsed into
        zuVec3f normal;
        zuVec4f colors;
    };
    struct alignas(64) Face {
        // What the flip test reads, in one 64-byte block.
        int corners[3];
        zuVec3f position[3]; // of the corners now
        zuVec3f normal;      // faceNormal of those positions
        int folding = -1;    // the vertex whose collapse removed it
    };
    struct Corners {
        int original[3]; // a triangle's corners at full detail
    };
    // 32 bytes: an edge's fields in one half of a cache line.
    struct alignas(32) Edge {
        float key = 0.0f;
        uint32_t heapPosition = 0;
        int ends[2];        // the smaller index first
        uint32_t order = 0; // the ends' indices, the first in the high half
        uint8_t which = 0;  // substitution: the end that survives
        int otherEnd(int v) const { return ends[0] == v ? ends[1] : ends[0]; }
    };
    // One heap entry: an edge number with a copy of its key, so that the
    // sifts read the heap alone.
    struct HeapEntry {
        float key;
        int edge;
    };
    // The heap as heaporder sees it.
    struct HeapSlots {
        std::vector<HeapEntry>& slots;
        std::vector<Edge>& edges;
        uint32_t count() const { return uint32_t(slots.size()); }
        float key(uint32_t p) const { return slots[p].key; }
        HeapEntry hold(uint32_t p) const { return slots[p]; }
        void fill(uint32_t hole, uint32_t from) { settle(hole, slots[from]); }
        void settle(uint32_t p, const HeapEntry& entry)
        {
            slots[p] = entry;
            edges[size_t(entry.edge)].heapPosition = p;
        }
        void pop() { slots.pop_back(); }
    };

    zuMultiResolutionMeshCore& core;
    // What does not fit in the lists' records: storage that the run takes
    // from one growing block and gives back at its end (a list left behind
    // by a collapse is not reused).
    std::pmr::monotonic_buffer_resource lists;
    uint32_t format = 0;
    bool hasPosition = false, hasNormal = false, hasColor = false;
    int textureFloats = 0, weights = 0, blendIndices = 0; // per vertex
    std::vector<Vertex> vertices;
    std::vector<Stamps> stamps;                // by vertex
    std::vector<Carried> carried;              // by vertex
    std::vector<float> textures, blendWeights; // textureFloats and weights a vertex
    std::vector<uint8_t> indices;              // blendIndices a vertex
    std::vector<int> meshVertices;             // in the order they joined the mesh
    std::vector<Face> faces;
    std::vector<Corners> originals; // by triangle number
    std::vector<Edge> edges;
    std::vector<HeapEntry> heap{{0.0f, -1}};
    std::vector<int> vertexHistory;
    std::vector<int> faceHistory;
    int liveVertices = 0;
    int liveFaces = 0;
    uint32_t stamp = 0;
    List moving, merged; // moveEdges' lists, kept for their storage
    // Moves on after each time a vertex's `changed` is recorded (a test, a
    // fan made or carried), so that a later change gives a new stamp.
    uint64_t clock = 0;
    // The fans of the two vertices whose flip tests ran last (see turnsOver).
    struct FanSlot {
        zuMrmFan fan;
        int vertex = -1;
        uint64_t built = 0; // the vertex's `changed` when the fan was made
        uint64_t used = 0;
    };
    FanSlot fans[2];
    std::vector<int> joining; // see carryFan
    // The triangles of the vertex the collapse under way made, while its
    // edges are costed, when it has no fan.
    zuMrmRing ring;
    int ringVertex = -1;
    // Vertices with at least this many triangles test them through a fan
    // (below it the single tests cost less than making the fan).
    static constexpr size_t kFanMinimum = 8;
    // A new vertex with up to this many triangles and no fan to carry has
    // them laid out in a ring instead (two blocks of lanes at the most).
    static constexpr size_t kRingMaximum = 16;
    // Lists up to this long have their entries' records read ahead (longer
    // ones, around a vertex that grew large, stay in the caches anyway).
    static constexpr size_t kReadAheadMaximum = 12;
    // Fans pay off where each collapse makes a vertex whose triangles are
    // tested once per edge it has; a substitution survivor's triangles
    // change between most of its tests.
    const bool useFans;

    explicit zuMultiResolutionMeshBuilder(zuMultiResolutionMeshCore& c)
        : core(c), useFans(c._placementPolicy != zuMultiResolutionMeshCore::PLACEMENT_SUBSTITUTION)
    {}

    Vertex& vertex(int v) { return vertices[size_t(v)]; }
    const Vertex& vertex(int v) const { return vertices[size_t(v)]; }
    Edge& edge(int e) { return edges[size_t(e)]; }
    Face& face(int f) { return faces[size_t(f)]; }
    const Face& face(int f) const { return faces[size_t(f)]; }
    // A vertex's list names each of its triangles with the corner it
    // holds there: a triangle's corner keeps its place when it changes
    // hands, so the entry moves unchanged to the vertex that takes it.
    static int cornerEntry(int f, int k) { return f << 2 | k; }
    static int faceOf(int entry) { return entry >> 2; }
    static int cornerOf(int entry) { return entry & 3; }
    bool holds(int f, int v) const
    {
        const int* c = face(f).corners;
        return c[0] == v || c[1] == v || c[2] == v;
    }

    // ---- vertices and edges ----

    int addVertex()
    {
        vertices.emplace_back();
        stamps.emplace_back();
        carried.emplace_back();
        textures.resize(textures.size() + size_t(textureFloats));
        blendWeights.resize(blendWeights.size() + size_t(weights));
        indices.resize(indices.size() + size_t(blendIndices));
        return int(vertices.size() - 1);
    }
    float* texturesOf(int v) { return textures.data() + size_t(v) * size_t(textureFloats); }
    float* weightsOf(int v) { return blendWeights.data() + size_t(v) * size_t(weights); }
    uint8_t* indicesOf(int v) { return indices.data() + size_t(v) * size_t(blendIndices); }

    // Edge order: by the first end's index, then the second's.
    bool edgeBefore(int x, int y) const { return edges[size_t(x)].order < edges[size_t(y)].order; }
    // Sets the ends of e, the one of smaller index first, and its order.
    // `ordered`: a has the smaller index.
    void setEnds(int e, int a, int b, bool ordered = false)
    {
        if (!ordered && vertex(b).index < vertex(a).index) std::swap(a, b);
        Edge& x = edge(e);
        x.ends[0] = a;
        x.ends[1] = b;
        x.order = uint32_t(vertex(a).index) << 16 | vertex(b).index;
    }
    void insertEdge(List& list, int e)
    {
        list.insert(
            std::upper_bound(list.begin(), list.end(), e, [this](int x, int y) { return edgeBefore(x, y); }),
            e, lists);
    }
    static void removeFirst(List& list, int value)
    {
        auto it = std::find(list.begin(), list.end(), value);
        if (it != list.end()) list.erase(it);
    }
    // Marks the vertices v has an edge to with a new stamp.
    void markNeighbours(int v)
    {
        ++stamp;
        for (int e : vertex(v).edges) vertex(edge(e).otherEnd(v)).mark = stamp;
    }

    // ---- the heap ----

    void heapInsert(int e)
    {
        const uint32_t p = edge(e).heapPosition = uint32_t(heap.size());
        heap.push_back({edge(e).key, e});
        HeapSlots s{heap, edges};
        heaporder::siftUp(s, p);
    }
    bool inHeap(int e) const
    {
        const uint32_t p = edges[size_t(e)].heapPosition;
        return p >= 1 && p < heap.size() && heap[p].edge == e;
    }
    void heapRemove(int e)
    {
        if (!inHeap(e)) return;
        HeapSlots s{heap, edges};
        heaporder::removeAt(s, edge(e).heapPosition);
    }
    void heapUpdate(int e)
    {
        if (!inHeap(e)) return;
        const uint32_t p = edge(e).heapPosition;
        heap[p].key = edge(e).key;
        HeapSlots s{heap, edges};
        heaporder::rekeyAt(s, p);
    }
    int heapRemoveTop()
    {
        const int top = heap[1].edge;
        HeapSlots s{heap, edges};
        heaporder::removeTop(s);
        return top;
    }

    // ---- costs ----

    // True when triangle f, a live one of v's, turns over as v goes to
    // `to`; false when it holds `other` (it vanishes with the collapse).
    bool turnsOverAt(int f, int v, const zuVec3f& to, int other) const
    {
        const int* c = face(f).corners;
        const int k = c[0] == v ? 0 : c[1] == v ? 1 : c[2] == v ? 2 : -1;
        return k >= 0 && cornerTurnsOver(f, k, to, other);
    }
    // turnsOverAt for the triangle and corner of one of v's list entries.
    bool entryTurnsOver(int entry, const zuVec3f& to, int other) const
    {
        return cornerTurnsOver(faceOf(entry), cornerOf(entry), to, other);
    }
    // turnsOverAt for corner k of triangle f.
    bool cornerTurnsOver(int f, int k, const zuVec3f& to, int other) const
    {
        const Face& x = face(f);
        const int* c = x.corners;
        if (c[0] == other || c[1] == other || c[2] == other) return false;
        return flips(x.position, x.normal, k, to);
    }
    // Notes that v's triangles (the list or a triangle's corners) changed.
    void touch(int v)
    {
        if (useFans) stamps[size_t(v)].changed = clock;
    }

    // True when v's triangles are tested again without having changed
    // since (a fan pays off only then).
    bool testedAgain(int v)
    {
        Stamps& x = stamps[size_t(v)];
        const bool again = x.testedWhen == x.changed;
        x.testedWhen = x.changed;
        ++clock;
        return again || fans[0].vertex == v || fans[1].vertex == v;
    }

    // The fan slot of v when it is up to date, else nullptr.
    FanSlot* currentFan(int v)
    {
        for (FanSlot& slot : fans)
            if (slot.vertex == v && slot.built == stamps[size_t(v)].changed) return &slot;
        return nullptr;
    }

    // Makes the fan of an end of the collapse that made n, up to date
    // before it, n's: the triangles of that end that are left keep their
    // other corners (only their normals change), and those of the other
    // end (`joining`) that are left are added.
    void carryFan(FanSlot& slot, int n)
    {
        slot.fan.retarget([this](int t) { return face(t).folding >= 0 ? nullptr : &face(t).normal; });
        for (int entry : joining) {
            const int f = faceOf(entry);
            const Face& t = face(f);
            if (t.folding >= 0) continue;
            slot.fan.add(f, t.position, t.corners, t.normal, cornerOf(entry));
        }
        slot.vertex = n;
        slot.built = stamps[size_t(n)].changed;
        slot.used = ++clock;
    }

    // The fan of v's triangles as they are now: kept while they do not
    // change, so that the flip tests of one collapse share it.
    const zuMrmFan& fanOf(int v)
    {
        const uint64_t changed = stamps[size_t(v)].changed;
        FanSlot* slot = fans[0].vertex == v ? &fans[0] : fans[1].vertex == v ? &fans[1] : nullptr;
        if (!slot) slot = fans[0].used <= fans[1].used ? &fans[0] : &fans[1];
        slot->used = ++clock;
        if (slot->vertex == v && slot->built == changed) return slot->fan;
        slot->vertex = v;
        slot->built = changed;
        layOut(slot->fan, v);
        return slot->fan;
    }
    // Makes `lanes` (a fan or a ring) that of v's triangles as they are now.
    template <class Lanes> void layOut(Lanes& lanes, int v) const
    {
        lanes.clear();
        for (int entry : vertex(v).faces) {
            const int f = faceOf(entry);
            const Face& t = face(f);
            lanes.add(f, t.position, t.corners, t.normal, cornerOf(entry));
        }
    }

    // True when the triangle of v that turned over last still does as v
    // goes to `to` (and survives the collapse).
    bool lastTurnsOver(int v, const zuVec3f& to, int other) const
    {
        const int f = vertex(v).lastTurned;
        return f >= 0 && face(f).folding < 0 && turnsOverAt(f, v, to, other);
    }
    // One of v's triangles that survive the collapse (those not holding
    // `other`) that turns over when v moves to `to`, -1 when none does.
    // Whether there is one does not depend on the order the triangles are
    // tried in.
    int scanTurning(int v, const zuVec3f& to, int other)
    {
        int turned;
        if (v == ringVertex)
            turned = ring.turningTriangle(to, other);
        else if (useFans && vertex(v).faces.size() >= kFanMinimum)
            turned = turningFaceOfMany(v, to, other);
        else
            turned = firstTurning(v, to, other);
        if (turned >= 0) vertex(v).lastTurned = turned;
        return turned;
    }
    // scanTurning for a vertex of many triangles: through its fan when they
    // are tested again unchanged.
    [[gnu::noinline]] int turningFaceOfMany(int v, const zuVec3f& to, int other)
    {
        return testedAgain(v) ? fanOf(v).turningTriangle(to, other) : firstTurning(v, to, other);
    }
    // The first of v's surviving triangles, in its list's order, that turns
    // over when v moves to `to`, tested one at a time; -1 when none does.
    int firstTurning(int v, const zuVec3f& to, int other) const
    {
        for (int entry : vertex(v).faces)
            if (entryTurnsOver(entry, to, other)) return faceOf(entry);
        return -1;
    }
    // True when one of v's surviving triangles turns over: the one that
    // turned over last is tried first.
    bool turnsOver(int v, const zuVec3f& to, int other)
    {
        return lastTurnsOver(v, to, other) || scanTurning(v, to, other) >= 0;
    }

    // True when moving a and b to `to`, the position of a vertex not made
    // yet, turns a triangle over. The triangles of either end that turned
    // over last are tried before any other, then b's (the end of higher
    // index: the vertex the last collapse made, whose triangles are in a
    // fan) before a's.
    bool turns(int a, int b, const zuVec3f& to)
    {
        return lastTurnsOver(a, to, b) || lastTurnsOver(b, to, a) || scanTurning(b, to, a) >= 0 ||
               scanTurning(a, to, b) >= 0;
    }

    // The summed quadric of a and b and the point their collapse moves them
    // to: the quadric's minimum under OPTIMAL when it has one, else the
    // midpoint. It depends on the ends alone, whose quadrics and positions
    // never change in these policies, so the vertex a collapse makes is
    // worked out again when the edge collapses rather than kept per edge.
    void place(int a, int b, float (&quadric)[kQuadricSize], zuVec3f& position) const
    {
        const Vertex &va = vertex(a), &vb = vertex(b);
        addQuadrics(va.quadric, vb.quadric, quadric);
        const bool solved = core._placementPolicy == zuMultiResolutionMeshCore::PLACEMENT_OPTIMAL &&
                            optimalPoint(quadric, position);
        if (!solved) position = (va.position + vb.position) * 0.5f;
    }

    // The vertex the collapse of a and b makes: placed as above, the
    // normal, colour and texture coordinates half way, the blend weights
    // and indices of a.
    int makeCollapseVertex(int a, int b)
    {
        const int n = addVertex();
        Vertex& vn = vertex(n);
        place(a, b, vn.quadric, vn.position);
        Carried &ca = carried[size_t(a)], &cb = carried[size_t(b)], &cn = carried[size_t(n)];
        if (hasNormal) cn.normal = (ca.normal + cb.normal) * 0.5f;
        if (hasColor) cn.colors = (ca.colors + cb.colors) * 0.5f;
        const float *ta = texturesOf(a), *tb = texturesOf(b);
        float* tn = texturesOf(n);
        for (int k = 0; k < textureFloats; ++k) tn[k] = (ta[k] + tb[k]) * 0.5f;
        std::copy_n(weightsOf(a), weights, weightsOf(n));
        std::copy_n(indicesOf(a), blendIndices, indicesOf(n));
        return n;
    }

    // The edge's heap key and, for substitution, the end that survives,
    // once it is known whether the collapse turns a triangle over: `to` is
    // where the ends go (substitution: where b goes, onto a).
    void setKey(int e, bool turned, const zuVec3f& to)
    {
        Edge& x = edge(e);
        const Vertex &a = vertex(x.ends[0]), &b = vertex(x.ends[1]);
        if (core._placementPolicy == zuMultiResolutionMeshCore::PLACEMENT_SUBSTITUTION) {
            // When b turns a triangle over, a survives whatever b's cost (no
            // quadric is needed). Else the summed quadric is worked out once
            // for both ends.
            if (turned) {
                chooseSurvivor(zuMultiResolutionMeshCore::kRefused, 0.0f, x.key, x.which);
                return;
            }
            double q[kQuadricSize];
            sumQuadrics(a.quadric, b.quadric, q);
            chooseSurvivor(evaluateQuadric(q, a.position), evaluateQuadric(q, b.position), x.key, x.which);
            return;
        }
        x.key = turned ? zuMultiResolutionMeshCore::kRefused : evaluateQuadric(a.quadric, b.quadric, to);
    }

    // The edge's heap key and, for substitution, the end that survives.
    void computeOptimal(int e)
    {
        const int a = edge(e).ends[0], b = edge(e).ends[1];
        if (core._placementPolicy == zuMultiResolutionMeshCore::PLACEMENT_SUBSTITUTION) {
            setKey(e, turnsOver(b, vertex(a).position, a), vertex(a).position);
            return;
        }
        float quadric[kQuadricSize];
        zuVec3f position;
        place(a, b, quadric, position);
        setKey(e, turns(a, b, position), position);
    }

    // An edge whose key comes out the same keeps its place: the sifts
    // would move it nowhere.
    void recost(int e)
    {
        const float before = edge(e).key;
        computeOptimal(e);
        if (edge(e).key != before) heapUpdate(e);
    }

    // ---- reading the input ----

    // One vertex per vertex of the input.
    void readVertices(const zuVertexArray* va)
    {
        const zuVertexFormat f(format);
        hasPosition = f.hasPosition();
        hasNormal = f.hasNormal();
        hasColor = f.hasColor();
        textureFloats = 2 * f.getTextureSetCount();
        weights = f.getWeightCount();
        blendIndices = f.getBlendIndexCount();
        const int n = va->getVertexCount();
        // Each collapse makes one vertex at the most.
        vertices.reserve(2 * size_t(n));
        stamps.reserve(2 * size_t(n));
        carried.reserve(2 * size_t(n));
        for (int i = 0; i < n; ++i) {
            const int v = addVertex();
            Vertex& x = vertex(v);
            if (hasPosition) x.position = va->getPosition(i);
            if (hasNormal) carried[size_t(v)].normal = va->getNormal(i);
            if (hasColor) carried[size_t(v)].colors = va->getColorVec4(i);
            for (int s = 0; 2 * s < textureFloats; ++s) {
                const Qel::Math::zuVec2f uv = va->getTextureCoord(s, i);
                texturesOf(v)[2 * s] = uv.x;
                texturesOf(v)[2 * s + 1] = uv.y;
            }
            for (int k = 0; k < weights; ++k) weightsOf(v)[k] = va->getWeight(i, k);
            for (int k = 0; k < blendIndices; ++k) indicesOf(v)[k] = va->getBlendIndex(i, k);
            x.index = uint16_t(i);
            meshVertices.push_back(v);
        }
        liveVertices = n;
    }

    // One edge per pair of vertices a triangle joins, numbered in edge order
    // (the input vertices' numbers are their indices): vertex by vertex, its
    // neighbours of larger number, found through its triangles, in
    // increasing order. Taken in that order, each vertex's list comes out in
    // edge order too: the edges to smaller numbers first, then those to
    // larger ones.
    void buildEdges()
    {
        std::vector<uint64_t> pairs; // the smaller number in the high half
        pairs.reserve(2 * faces.size() + vertices.size());
        std::vector<int> count(vertices.size());
        std::vector<int> larger;
        std::vector<int> seenBy(vertices.size(), -1); // the last vertex that listed it
        for (int v = 0, n = int(vertices.size()); v < n; ++v) {
            larger.clear();
            for (const int entry : vertex(v).faces)
                for (const int c : face(faceOf(entry)).corners)
                    if (c > v && seenBy[size_t(c)] != v) {
                        seenBy[size_t(c)] = v;
                        larger.push_back(c);
                    }
            std::sort(larger.begin(), larger.end());
            for (const int c : larger) {
                pairs.push_back(uint64_t(v) << 32 | uint32_t(c));
                ++count[size_t(v)];
                ++count[size_t(c)];
            }
        }
        edges.resize(pairs.size());
        for (size_t v = 0; v < count.size(); ++v) vertices[v].edges.reserve(size_t(count[v]), lists);
        for (size_t i = 0; i < pairs.size(); ++i) {
            const int e = int(i), a = int(pairs[i] >> 32), b = int(pairs[i] & 0xffffffffu);
            setEnds(e, a, b);
            vertex(a).edges.push_back(e, lists);
            vertex(b).edges.push_back(e, lists);
        }
    }

    // The triangle's area-weighted plane quadric, added to its corners.
    void addPlaneQuadric(const Face& face)
    {
        const zuVec3f &A = vertex(face.corners[0]).position, &B = vertex(face.corners[1]).position,
                      &C = vertex(face.corners[2]).position;
        const zuVec3f e1 = B - A, e2 = C - A;
        const float l1 = std::sqrt(dot(e1, e1));
        float h = 0.0f;
        if (l1 > 0.0f) {
            const zuVec3f across = e2 - e1 * (dot(e2, e1) / (l1 * l1));
            h = std::sqrt(dot(across, across));
        }
        const float area = l1 * h / 2.0f;
        zuVec3f n = cross(e1, e2);
        const float len = std::sqrt(dot(n, n));
        n = len > 0.0f ? n * (1.0f / len) : zuVec3f(0, 0, 0);
        const float d = -dot(n, B);
        const float scale = area * core._weightingPolicy[zuMultiResolutionMeshCore::WEIGHT_AREA] *
                            core._weightingPolicy[zuMultiResolutionMeshCore::WEIGHT_POSITION];
        const float plane[kQuadricSize] = {n.x * n.x, n.x * n.y, n.x * n.z, n.x * d, n.y * n.y,
                                           n.y * n.z, n.y * d,   n.z * n.z, n.z * d, d * d};
        for (int v : face.corners) {
            float* q = vertex(v).quadric;
            for (int k = 0; k < kQuadricSize; ++k) q[k] += scale * plane[k];
        }
    }

    // One triangle per index triple (triangles with a repeated corner are
    // left out), its edges and quadric.
    void readTriangles(const std::vector<int>& corners, int& degenerate)
    {
        const int count = int(corners.size() / 3);
        faces.reserve(size_t(count));
        originals.reserve(size_t(count));
        // Each vertex's list sized to its triangles.
        std::vector<int> uses(vertices.size());
        for (const int c : corners) ++uses[size_t(c)];
        for (size_t v = 0; v < uses.size(); ++v) vertices[v].faces.reserve(size_t(uses[v]), lists);
        for (int t = 0; t < count; ++t) {
            const int* c = &corners[3 * size_t(t)];
            if (c[0] == c[1] || c[1] == c[2] || c[0] == c[2]) {
                ++degenerate;
                continue;
            }
            const int f = int(faces.size());
            faces.emplace_back();
            originals.emplace_back();
            for (int k = 0; k < 3; ++k) {
                face(f).corners[k] = originals[size_t(f)].original[k] = c[k];
                vertex(c[k]).faces.push_back(cornerEntry(f, k), lists);
            }
            placeCorners(face(f));
            addPlaneQuadric(face(f));
        }
        liveFaces = int(faces.size());
        buildEdges();
    }

    // The first keys, the edges put in the heap in edge order. The flip
    // tests run vertex by vertex, so that the triangles of a vertex are laid
    // out in lanes once for all its edges (whether an edge turns a triangle
    // over does not depend on the order of the tests).
    void fillHeap()
    {
        const bool substitution = core._placementPolicy == zuMultiResolutionMeshCore::PLACEMENT_SUBSTITUTION;
        const size_t count = edges.size();
        std::vector<zuVec3f> to(count);
        std::vector<uint8_t> turned(count);
        for (size_t e = 0; e < count; ++e) {
            const int a = edges[e].ends[0], b = edges[e].ends[1];
            if (substitution) {
                to[e] = vertex(a).position;
            } else {
                float quadric[kQuadricSize];
                place(a, b, quadric, to[e]);
            }
        }
        for (int v = 0, n = int(vertices.size()); v < n; ++v) {
            const Vertex& x = vertex(v);
            bool laidOut = false;
            for (const int e : x.edges) {
                if (turned[size_t(e)]) continue;
                const int other = edge(e).otherEnd(v);
                if (substitution) {
                    // The second end alone moves, onto the first; most such
                    // moves are refused at one of the first triangles tried.
                    if (edge(e).ends[1] == v) turned[size_t(e)] = firstTurning(v, to[size_t(e)], other) >= 0;
                    continue;
                }
                if (!laidOut) {
                    layOut(ring, v);
                    laidOut = true;
                }
                turned[size_t(e)] = ring.turningTriangle(to[size_t(e)], other) >= 0;
            }
        }
        heap.reserve(count + 1);
        for (size_t e = 0; e < count; ++e) {
            setKey(int(e), turned[e] != 0, to[e]);
            heapInsert(int(e));
        }
    }

    // ---- reading ahead ----

    // What a collapse reads lies scattered over the arrays: the loads are
    // started a few at a time before they are needed, so that they overlap
    // instead of waiting one after the other.
    static void readAhead(const void* p) { __builtin_prefetch(p); }
    void readAheadVertex(int v) const
    {
        const auto* record = reinterpret_cast<const char*>(&vertex(v));
        for (size_t line = 0; line < sizeof(Vertex); line += 64) readAhead(record + line);
    }
    void readAheadFaces(int v) const
    {
        const List& list = vertex(v).faces;
        if (list.size() <= kReadAheadMaximum)
            for (int entry : list) readAhead(&face(faceOf(entry)));
    }
    // The records of a short list's edges.
    void readAheadEdges(const List& list) const
    {
        if (list.size() <= kReadAheadMaximum)
            for (int e : list) readAhead(&edges[size_t(e)]);
    }
    // The edges `from` hands on (see moveEdges) and their other ends.
    void readAheadMoves(const List& list, int from) const
    {
        if (list.size() > kReadAheadMaximum) return;
        readAheadEdges(list);
        for (int e : list) readAheadVertex(edges[size_t(e)].otherEnd(from));
    }
    // The edge on top of the heap, which the next collapse takes unless a
    // cost changes before: its record; its ends' records; their triangles
    // and edges. Each step reads what the one before brought in.
    void readAheadTop() const
    {
        if (heap.size() > 1) readAhead(&edges[size_t(heap[1].edge)]);
    }
    void readAheadTopEnds() const
    {
        if (heap.size() > 1)
            for (int v : edges[size_t(heap[1].edge)].ends) readAheadVertex(v);
    }
    void readAheadTopLists() const
    {
        if (heap.size() <= 1) return;
        for (int v : edges[size_t(heap[1].edge)].ends) {
            readAheadFaces(v);
            readAheadEdges(vertex(v).edges);
        }
    }

    // ---- collapses ----

    bool mayCollapse() const
    {
        return uint32_t(liveFaces) > core._minimumPolygonCount &&
               liveVertices > int(core._minimumVertexCount) && heap.size() > 1;
    }

    // The corner positions and normal after the corners changed.
    void placeCorners(Face& x)
    {
        for (int k = 0; k < 3; ++k) x.position[k] = vertex(x.corners[k]).position;
        x.normal = faceNormal(x.position);
    }
    // The corner of a list entry becomes `to`: only that corner's position
    // changes (vertices never move), then the normal.
    void replaceCorner(int entry, int to)
    {
        Face& x = face(faceOf(entry));
        const int k = cornerOf(entry);
        x.corners[k] = to;
        x.position[k] = vertex(to).position;
        for (const int c : x.corners) touch(c);
        x.normal = faceNormal(x.position);
    }

    // The faces of `removed`: those that also hold `survivor` vanish (they
    // record `folding`), the others take `survivor` in its place.
    // `survivorLists`: whether the survivor's list holds the faces that
    // vanish (they leave it then).
    void moveFaces(int removed, int survivor, int folding, bool survivorLists)
    {
        List& list = vertex(removed).faces;
        for (int entry : list) {
            const int f = faceOf(entry);
            if (holds(f, survivor)) {
                for (int k = 0; k < 3; ++k)
                    if (const int c = face(f).corners[k]; c != removed) {
                        if (survivorLists || c != survivor) removeFirst(vertex(c).faces, cornerEntry(f, k));
                        touch(c);
                    }
                face(f).folding = folding;
                faceHistory.push_back(f);
                --liveFaces;
            } else {
                replaceCorner(entry, survivor);
                vertex(survivor).faces.push_back(entry, lists);
            }
        }
        list.clear();
        touch(removed);
    }

    // The edges of `from` (but the collapsed one) go to `to`; an edge that
    // `to` already has to the same vertex leaves the heap and the lists.
    // The edges taken over join `to`'s list at its end and are merged into
    // edge order once all have moved (the costs never read that list).
    // `newest`: `to` has the highest index of all, so that its edges come
    // last in their other ends' lists.
    void moveEdges(int from, int to, bool dropDuplicates, int collapsed, bool newest)
    {
        List& list = moving;
        list.clear();
        list.swap(vertex(from).edges);
        if (dropDuplicates) markNeighbours(to);
        readAheadMoves(list, from);
        List& joined = vertex(to).edges;
        const auto before = std::ptrdiff_t(joined.size());
        for (int e : list) {
            if (e == collapsed) continue;
            const int other = edge(e).otherEnd(from);
            List& around = vertex(other).edges;
            if (dropDuplicates && vertex(other).mark == stamp) {
                removeFirst(around, e);
                heapRemove(e);
                continue;
            }
            // The triangles the flip tests of the edge's new cost read.
            readAheadFaces(other);
            setEnds(e, other, to, newest);
            if (newest)
                moveLast(around, e);
            else
                reorder(around, e);
            joined.push_back(e, lists);
            recost(e);
        }
        // `from`'s list is in the order of the other ends' indices, and so
        // are the edges it gives `to`: they are merged into `to`'s list
        // unless they all come after it.
        const auto order = [this](int x, int y) { return edgeBefore(x, y); };
        const auto middle = joined.begin() + before;
        if (before == 0 || middle == joined.end() || !order(*middle, *(middle - 1))) return;
        merged.resize(joined.size(), lists);
        std::merge(joined.begin(), middle, middle, joined.end(), merged.begin(), order);
        joined.swap(merged);
    }
    // reorder for an edge that comes after all others in `list`.
    void moveLast(List& list, int e)
    {
        const auto at = std::find(list.begin(), list.end(), e);
        if (at == list.end()) {
            list.push_back(e, lists);
            return;
        }
        std::copy(at + 1, list.end(), at);
        list.back() = e;
    }
    // Moves e, whose ends changed, to its place in edge order in `list`
    // (as taking it out and inserting it again would): the edges it passes
    // shift by one.
    void reorder(List& list, int e)
    {
        const auto at = std::find(list.begin(), list.end(), e);
        if (at == list.end()) {
            insertEdge(list, e);
            return;
        }
        auto p = at;
        while (p + 1 != list.end() && edgeBefore(p[1], e)) {
            p[0] = p[1];
            ++p;
        }
        if (p == at)
            while (p != list.begin() && edgeBefore(e, p[-1])) {
                p[0] = p[-1];
                --p;
            }
        *p = e;
    }

    void collapseToNewVertex(int e)
    {
        const int a = edge(e).ends[0], b = edge(e).ends[1];
        const int n = makeCollapseVertex(a, b);
        carried[size_t(a)].parent = n;
        carried[size_t(b)].parent = n;
        vertexHistory.push_back(b);
        vertexHistory.push_back(a);
        liveVertices -= 2;
        vertex(n).index = uint16_t(int(vertexHistory.size()) + liveVertices);
        ++liveVertices;
        meshVertices.push_back(n);
        vertex(n).faces.reserve(vertex(a).faces.size() + vertex(b).faces.size(), lists);
        vertex(n).edges.reserve(vertex(a).edges.size() + vertex(b).edges.size(), lists);
        // A fan of b or a still up to date is carried over to n (b first:
        // the vertex a run of collapses grows has the higher index).
        FanSlot* carried = currentFan(b);
        const List* other = &vertex(a).faces;
        if (!carried) {
            carried = currentFan(a);
            other = &vertex(b).faces;
        }
        if (carried) joining.assign(other->begin(), other->end());
        // A's faces all move; those that also hold b vanish (below) and
        // are not listed for n.
        for (int entry : vertex(a).faces) {
            replaceCorner(entry, n);
            if (!holds(faceOf(entry), b)) vertex(n).faces.push_back(entry, lists);
        }
        vertex(a).faces.clear();
        touch(a);
        moveFaces(b, n, a, false);
        readAheadTopEnds();
        // n's triangles are tested once for each of its edges: its fan is
        // carried, or they are laid out now (a fan when they are many).
        if (carried) {
            carryFan(*carried, n);
        } else if (vertex(n).faces.size() > kRingMaximum) {
            fanOf(n);
        } else {
            layOut(ring, n);
            ringVertex = n;
        }
        moveEdges(a, n, false, e, true);
        moveEdges(b, n, true, e, true);
        ringVertex = -1;
        readAheadTopLists();
    }

    void collapseBySubstitution(int e)
    {
        const int kept = edge(e).ends[edge(e).which ? 1 : 0];
        const int removed = edge(e).ends[edge(e).which ? 0 : 1];
        float* q = vertex(kept).quadric;
        const float* r = vertex(removed).quadric;
        addQuadrics(q, r, q);
        carried[size_t(removed)].parent = kept;
        vertexHistory.push_back(removed);
        --liveVertices;
        moveFaces(removed, kept, removed, true);
        readAheadTopEnds();
        removeFirst(vertex(kept).edges, e);
        for (int own : vertex(kept).edges) recost(own);
        moveEdges(removed, kept, true, e, false);
        readAheadTopLists();
    }

    void collapse(bool substitution)
    {
        while (mayCollapse()) {
            const int e = heapRemoveTop();
            readAheadTop();
            if (substitution)
                collapseBySubstitution(e);
            else
                collapseToNewVertex(e);
        }
        // What is left: the coarsest level.
        core._minimumPolygonCount = uint32_t(liveFaces);
        for (int f = 0, n = int(faces.size()); f < n; ++f)
            if (face(f).folding < 0) faceHistory.push_back(f);
        core._minimumVertexCount = uint16_t(liveVertices > 0 ? liveVertices - 1 : 0);
        for (int v : meshVertices)
            if (carried[size_t(v)].parent < 0) vertexHistory.push_back(v);
    }

    // The vertex history holds the collapsed vertices in collapse order, then
    // the vertices left; the face history the removed triangles in removal
    // order, then the triangles left. Both are written from their ends.
    // False when a list's growth was refused (the load's budget).
    bool writeArrays()
    {
        std::vector<int> output(vertexHistory.rbegin(), vertexHistory.rend());
        const int vertexCount = int(output.size());
        // Each vertex's place in the output, by vertex number, kept apart
        // from the records for the lookups of the writes below.
        std::vector<uint16_t> finalIndex(vertices.size());
        for (int i = 0; i < vertexCount; ++i) finalIndex[size_t(output[size_t(i)])] = uint16_t(i);
        for (int i = 0; i < vertexCount; ++i) {
            const int v = output[size_t(i)];
            const Vertex& x = vertex(v);
            if (hasPosition) core._vertexArray->setPosition(i, x.position);
            if (hasNormal) core._vertexArray->setNormal(i, carried[size_t(v)].normal);
            if (hasColor) core._vertexArray->setColor(i, carried[size_t(v)].colors);
            const float* uv = texturesOf(v);
            for (int s = 0; 2 * s + 1 < textureFloats; ++s)
                core._vertexArray->setTextureCoord(s, i, {uv[2 * s], uv[2 * s + 1]});
            for (int k = 0; k < weights; ++k) core._vertexArray->setWeight(i, k, weightsOf(v)[k]);
            for (int k = 0; k < blendIndices; ++k) core._vertexArray->setBlendIndex(i, k, indicesOf(v)[k]);
        }
        core._vertexArray->finish();

        if (!core._proxyArray->setCount(vertexCount)) return false;
        int leading = 0;
        while (leading < vertexCount && carried[size_t(output[size_t(leading)])].parent < 0) {
            core._proxyArray->set(leading, uint16_t(leading));
            ++leading;
        }
        core._minimumVertexCount = uint16_t(leading);
        for (int i = leading; i < vertexCount; ++i) {
            const int parent = carried[size_t(output[size_t(i)])].parent;
            core._proxyArray->set(i, parent >= 0 ? finalIndex[size_t(parent)] : uint16_t(i));
        }

        const int faceCount = int(faceHistory.size());
        if (!core._folderArray->setCount(faceCount)) return false;
        uint16_t* out = core._indexArray->getData16();
        for (int i = 0; i < faceCount; ++i) {
            const int number = faceHistory[size_t(faceCount - 1 - i)];
            const Face& f = face(number);
            core._folderArray->set(i,
                                   f.folding >= 0 ? finalIndex[size_t(f.folding)] : core._minimumVertexCount);
            for (int k = 0; k < 3; ++k)
                out[3 * i + k] = finalIndex[size_t(originals[size_t(number)].original[k])];
        }
        return true;
    }
};

// ---- generate ---------------------------------------------------------------------------------

namespace {

// The index array's whole triangles' corners (as get gives them: 0 where
// the array holds no data).
std::vector<int> triangleCorners(const zuIndexArray* ia)
{
    std::vector<int> corners(size_t(ia->getCount() / 3 * 3));
    if (const uint32_t* wide = ia->getData32())
        std::copy_n(wide, corners.size(), corners.begin());
    else if (const uint16_t* narrow = ia->getData16())
        std::copy_n(narrow, corners.size(), corners.begin());
    return corners;
}

} // namespace

zuResult zuMultiResolutionMeshCore::generate()
{
    if (!_vertexArray || !_indexArray) {
        zuReportWarning("multi-resolution mesh: generate needs a vertex array and an index array");
        return Qel::Core::kFailure;
    }
    const int vertexCount = _vertexArray->getVertexCount();
    const std::vector<int> corners = triangleCorners(_indexArray);
    for (size_t i = 0; i < corners.size(); ++i)
        if (uint32_t(corners[i]) >= uint32_t(vertexCount)) {
            zuReportWarning("multi-resolution mesh: index %d names vertex %u of %d", int(i),
                            uint32_t(corners[i]), vertexCount);
            return Qel::Core::kFailure;
        }
    // Every collapse to a new vertex adds one vertex number; the vertex
    // count falls by one a collapse down to the minimum.
    const int lowestLive = std::max(1, std::min(int(_minimumVertexCount), vertexCount - 1));
    const int collapses =
        _placementPolicy == PLACEMENT_SUBSTITUTION ? 0 : std::max(0, vertexCount - lowestLive);
    if (vertexCount + collapses > kMaximumVertices) {
        zuReportWarning(
            "multi-resolution mesh: %d vertices and %d collapse vertices pass the 16-bit limit of "
            "%d; split the mesh first",
            vertexCount, collapses, kMaximumVertices);
        return Qel::Core::kFailure;
    }

    zuMultiResolutionMeshBuilder b(*this);
    b.format = _vertexArray->getFormat();
    b.readVertices(_vertexArray);
    int degenerate = 0;
    b.readTriangles(corners, degenerate);
    if (degenerate)
        zuReportWarning("multi-resolution mesh: %d triangles with a repeated corner are left out",
                        degenerate);
    _maximumVertexCount = uint16_t(vertexCount);
    _maximumPolygonCount = uint32_t(b.faces.size());
    _vertexArray = Qel::Core::zuAdopt(zuVertexArray::_instantiate());
    _indexArray = Qel::Core::zuAdopt(zuIndexArray::_instantiate());

    b.fillHeap();
    if (_minimumPolygonCount >= _maximumPolygonCount)
        _minimumPolygonCount = _maximumPolygonCount > 0 ? _maximumPolygonCount - 1 : 0;
    if (_minimumVertexCount >= _maximumVertexCount)
        _minimumVertexCount = uint16_t(_maximumVertexCount > 0 ? _maximumVertexCount - 1 : 0);
    b.collapse(_placementPolicy == PLACEMENT_SUBSTITUTION);

    _maximumPolygonCount = uint32_t(b.faceHistory.size());
    _maximumVertexCount = uint16_t(b.vertexHistory.size());
    // A refused growth (the load's budget) fails the build before anything
    // is written into arrays that did not grow.
    if (Qel::Core::zuLoadBudget::currentRefused() ||
        !_vertexArray->configure(b.format, _maximumVertexCount) ||
        !_indexArray->configure(int(3 * _maximumPolygonCount), zuIndexArray::k16Bit) || !b.writeArrays())
        return Qel::Core::kFailure;
    return Qel::Core::kSuccess;
}

} // namespace Qel::Sg
