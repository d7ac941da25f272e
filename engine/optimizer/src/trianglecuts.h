// Cutting the triangles of one non-indexed triangle list at the midpoints of
// their edges, in time linear in the list and the pieces made.
//
// The list is read as a sequence of vertices taken three at a time from the
// first (a start offset and the primitive count are not looked at). Until
// the first cut the vertices are the drawable's own array (a caller may
// write into it, e.g. shifted texture coordinates); from the first cut on
// they are an array of this object's own, and each cut appends the four
// pieces of its triangle at the end (the room doubles as it fills). A cut
// triangle stays where it is, marked, so the triangles are met in list
// order: the given ones, then the pieces in the order they were made. At
// the end the drawable gets what was not cut, in that order, in one array of
// its size: the same vertices, in the same order, as cutting each triangle
// out of the list and appending its pieces to the list's end.
#pragma once

#include <zusg/zuVertexArrayHelper.h>

#include <functional>
#include <vector>

namespace Qel::Opt {

class TriangleCuts {
public:
    // Vertices a cut appends: four triangles.
    static constexpr int kPieces = 4;
    static constexpr int kAppendedVertices = 3 * kPieces;
    // One component block of a vertex array: its first element and the
    // bytes from one vertex to the next.
    struct Block {
        unsigned char* data;
        size_t stride;
    };

    // Whether the caller will cut the triangle at vertex `first` of the
    // array, as its values stand; it sizes the room made for pieces.
    using CutTest = std::function<bool(Qel::Gfx::zuVertexArray* vertices, int first)>;

    // `attr`: a non-indexed triangle list holding a vertex array; the
    // helper interpolates the vertices of the pieces.
    TriangleCuts(Qel::Attrs::zuGeometryAttr* attr, Qel::Sg::zuVertexArrayHelper* helper, CutTest isToCut);

    // Vertices in list order, cut triangles included.
    int getVertexCount() const { return _count; }
    // The array holding them now (positions as in the list).
    Qel::Gfx::zuVertexArray* getVertices() const { return _work; }
    int getCutCount() const { return _cutCount; }

    // Cuts the triangle at vertex `first` (a multiple of three) through the
    // points at `t` along its edges: the middle piece (P, Q, R), then
    // (P, B, Q), (Q, C, R), (R, A, P) for corners A, B, C and P on AB, Q on
    // BC, R on CA. False when memory ran out (the triangle stays).
    bool cut(int first, float t);

    // Gives the drawable the triangles that were not cut (and any vertices
    // past the last whole triangle) from position 0; nothing changes when
    // no triangle was cut.
    void handOver();

private:
    Qel::Core::zuSmartPointer<Qel::Gfx::zuVertexArray> newArray(int count) const;
    // Room for the pieces of the triangle at `first` in an array of this
    // object's own. A new array has room for the pieces of every triangle
    // from `first` on that is to be cut as it stands (so it is made about
    // once per depth of cutting), and at least half as much again as the
    // vertices so far (so growing stays linear).
    bool makeRoom(int first);

    Qel::Attrs::zuGeometryAttr* _attr;
    Qel::Sg::zuVertexArrayHelper* _helper;
    CutTest _isToCut;
    Qel::Core::zuSmartPointer<Qel::Gfx::zuVertexArray> _source;
    Qel::Core::zuSmartPointer<Qel::Gfx::zuVertexArray> _own;
    Qel::Gfx::zuVertexArray* _work;
    int _count;
    uint32_t _format;
    int _cutCount = 0;
    // The blocks of the array of this object's own.
    std::vector<Block> _blocks;
    // Per triangle position in list order: cut.
    std::vector<bool> _isCut;
};

} // namespace Qel::Opt
