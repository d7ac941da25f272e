// A tool object without state that rewrites the drawables of geometry
// nodes: it copies and interpolates vertices, converts between triangle
// strips and triangle lists, removes, appends and splits primitives, drops
// degenerate triangles, welds identical vertices into indexed geometry and
// back, merges compatible drawables, changes vertex formats, creates flat
// normals, turns indexed triangle lists into strips, extracts border and
// crease edges, computes tangent frames and splits drawables that are too
// large for 16-bit indices.
//
// Every step that one operation takes through another goes through the
// other's virtual slot, so that a subclass can replace any step. `strip`
// and `split` are not virtual.
//
// Unsuitable input (a null attribute, a wrong primitive type, an index
// array where none is allowed) leaves the data unchanged. Input that would
// read outside the arrays (an index at or above the vertex count, strip
// lengths or a primitive count past the end of the arrays, a list of
// primitive numbers that is not rising or names a primitive that is not
// there) also leaves the data unchanged, with a warning report.
//
// Primitive types are the core's ZU_GFX_DRAW numbers: 0 point list, 1 line
// list, 2 line strip, 3 triangle list, 4 triangle strip, 5 triangle fan.
// Strips and fans have one length per primitive.
#pragma once

#include <zusg/zuAttrSet.h>

namespace Qel::Sg {

using Qel::Attrs::zuGeometryAttr;
using Qel::Core::zuIntList;
using Qel::Gfx::zuIndexArray;
using Qel::Gfx::zuVertexArray;

class zuVertexArrayHelper : public Qel::Core::zuObject {
    ZU_DECLARE_CLASS(zuVertexArrayHelper)
public:
    // ---- virtual operations, in slot order ----

    // For each non-indexed triangle-strip attribute of the node, the strips
    // with fewer than `maximum` triangles move into a new triangle-list
    // attribute appended to the node; a strip attribute left without strips
    // leaves the node. Without a maximum: every strip.
    virtual void unStripGeometry(zuGeometry* geometry);
    virtual void unStripGeometry(zuGeometry* geometry, int maximum);
    // Non-indexed triangle strips: drops the listed strips (rising numbers).
    virtual void deleteStrips(zuGeometryAttr* strips, const zuIntList* list);
    // Non-indexed triangle list: drops the listed triangles (rising numbers).
    virtual void deleteTriangles(zuGeometryAttr* triangles, const zuIntList* list);
    // The components of `format` of one vertex.
    virtual void copyVertex(const zuVertexArray* source, zuVertexArray* destination, int sourceIndex,
                            int destinationIndex, uint32_t format);
    // Appends every triangle of the listed strips (rising numbers, not null)
    // of a non-indexed strip attribute to a non-indexed triangle list, three
    // vertices each.
    virtual void copyStripsToTriangle(zuGeometryAttr* strips, zuGeometryAttr* triangles,
                                      const zuIntList* list);
    // Appends the vertices of the listed primitives (rising numbers; null:
    // all) to the destination. Both non-indexed, of one type: point, line or
    // triangle list.
    virtual void copyPrimitives(zuGeometryAttr* source, zuGeometryAttr* destination, const zuIntList* list);
    virtual void copyTriangles(zuGeometryAttr* source, zuGeometryAttr* destination, const zuIntList* list);
    // Merges the non-indexed triangle lists of one vertex format into one
    // attribute, likewise the line lists; only for a node of exactly class
    // zuGeometry. Attributes that are not geometry attributes are dropped.
    virtual void compactGeometryAttr(zuGeometry* geometry);
    // Writes the vertices out once per index and drops the index array.
    virtual void deindex(zuGeometry* geometry);
    virtual void deindex(zuGeometryAttr* attr);
    // Rewrites the vertices in the format (current AND kept) OR forced; each
    // count field becomes max(forced, min(current, kept)).
    virtual void forceFormat(zuGeometryAttr* attr, uint32_t forced, uint32_t kept);
    // True when format b holds every component of format a (the
    // tangent-frame bits are not compared).
    virtual bool isCompatible(uint32_t a, uint32_t b);
    // Welds identical vertices: `vertices` receives the distinct vertices in
    // order of first appearance (the source's format and usage), `indices`
    // one entry per source vertex (32-bit above 65535 distinct vertices).
    virtual void reindexTriangles(const zuVertexArray* source, zuSmartPointer<zuVertexArray>& vertices,
                                  zuSmartPointer<zuIndexArray>& indices);
    // Welds every non-indexed geometry attribute of the node.
    virtual void reindex(zuGeometry* geometry);
    // Joins the strips of a non-indexed strip attribute into one strip with
    // repeated vertices; with at most one strip the result is the attribute
    // itself.
    virtual void stitchStrips(zuGeometryAttr* strips, zuSmartPointer<zuGeometryAttr>& result);
    // Triangle lists: flat face normals on every vertex (deindexes first).
    virtual void createNormals(zuGeometryAttr* attr);
    // A line list (position and colour) of the border edges (negative
    // angle) or also of the crease edges whose faces turn by more than
    // `angle` degrees, pushed `offset` along the vertex normals; null when
    // there is no such edge.
    virtual zuSmartPointer<zuGeometryAttr> extractEdges(zuGeometryAttr* attr, float offset, float angle);
    // Non-indexed triangle list: the triangle at vertex `firstVertex`
    // becomes four through the points at t0, t1, t2 along its three edges.
    virtual void splitTriangle(zuGeometryAttr* triangles, int firstVertex, float t0, float t1, float t2);
    // Vertex c of the destination = a + t (b - a) for position, normal
    // (normalised), colour (per channel), texture coordinates and point
    // sizes; other components keep their values.
    virtual void interpolateVertex(const zuVertexArray* source, zuVertexArray* destination, int a, int b,
                                   int c, float t, uint32_t format);

protected:
    // Keeps the index triples whose three indices differ, packed in order.
    virtual void removeDegenerate(zuIndexArray* indices);

public:
    // Indexed triangle lists from start offset 0: drops degenerate triangles.
    virtual void removeDegenerate(zuGeometryAttr* attr);
    virtual void removeDegenerate(zuGeometry* geometry);
    // Non-indexed triangle list: `count` new triangles at the end.
    virtual void appendTriangle(zuGeometryAttr* triangles, int count);
    // Per-vertex tangents and binormals from the positions and the texture
    // coordinates of `textureUnit`; welds a non-indexed attribute first.
    virtual void generateTangentsAndBinormals(zuGeometryAttr* attr, int textureUnit);

    // ---- not virtual ----

    // An indexed triangle list as indexed triangle strips sharing its vertex
    // array; the source itself when it has no primitives or no vertices.
    void strip(zuGeometryAttr* triangles, zuSmartPointer<zuGeometryAttr>& result);
    // Replaces every attribute of more than 65,534 vertices or indices by
    // balanced pieces that draw the same primitives.
    void split(zuGeometry* geometry);

private:
    // Appends the pieces of `attr` (or `attr` itself when it cannot be
    // split) to `out`.
    void splitGeometryAndAppend(zuGeometryAttr* attr, Qel::Attrs::zuAttrList* out);
};

} // namespace Qel::Sg
