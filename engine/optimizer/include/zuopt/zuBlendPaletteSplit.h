// Splitting skinned geometry whose blend palette is too large: the routines
// the two palette-limiting passes share. Geometry below an oversized
// palette is cut into pieces whose triangles together use at most the
// allowed number of matrices; each geometry then gets a palette node of its
// own holding only the matrices it uses, its blend indices renumbered in
// order of first use.
#pragma once

#include <zuopt/zuInterfaced.h>

#include <zucore/zuGeometryAttrs.h>
#include <zusg/zuAttrSet.h>

#include <vector>

namespace Qel::Opt {

using Qel::Gfx::zuVertexArray;
using Qel::Sg::zuGeometry;
using Qel::Sg::zuGroup;
using Qel::Sg::zuNode;

// The most matrices a palette can address: blend indices are bytes.
constexpr unsigned int kMaxBlendPaletteSize = 256;

// What one palette-limiting pass knows of the palette it splits.
class zuBlendPaletteSource {
public:
    virtual ~zuBlendPaletteSource() = default;
    // Entries of the oversized palette.
    virtual int getMatrixCount() const = 0;
    // A geometry that must not be split (it still gets its own palette).
    virtual bool isProtected(zuNode* geometry) const = 0;
    // A node below the oversized palette that sets a palette of its own:
    // the geometry below it is left to that palette.
    virtual bool hasOwnPalette(zuNode* node) const = 0;
    // The node that gives one geometry the palette whose entry k is entry
    // newToOld[k] of the oversized palette.
    virtual zuSmartPointer<zuGroup> makePaletteNode(const Qel::Core::zuIntList* newToOld) const = 0;
};

// Adds the blend indices of triangle t (vertices 3t, 3t+1, 3t+2 of a
// triangle list) that the sorted `pile` lacks, when the pile then holds at
// most `limit` matrices; false, the pile unchanged, otherwise.
bool addTriangleToPile(int triangle, const zuVertexArray* vertices, std::vector<int>& pile,
                       unsigned int limit);

// The most distinct blend indices one triangle of the geometry's
// attributes uses (indexed, strips and fans included).
int largestTrianglePalette(const zuGeometry* geometry);

// Splits the geometry into pieces whose triangles use at most `limit`
// matrices each: the geometry's triangles are filled into piles in order, a
// triangle that does not fit waiting for the next pile. The pieces (plain
// zuGeometry, one per pile and geometry attribute, keeping the name, the
// flags and the other attributes of the geometry) are appended to `parent`
// and the geometry is removed from it; true then. The geometry itself is
// not changed; false (nothing done) when it holds nothing to draw or is not
// a child of `parent`. Every triangle must fit into an empty pile (see
// largestTrianglePalette).
bool seperateGeometry(zuGeometry* geometry, zuGroup* parent, unsigned int limit,
                      Qel::Core::zuMemoryPool* pool);

// The distinct vertex arrays of the geometry's geometry attributes, in
// attribute order (for geometry of any class).
std::vector<zuVertexArray*> collectVertexArrays(const zuGeometry* geometry);

// Renumbers the blend indices of every slot of every vertex of the arrays
// in order of first use; `newToOld` receives the old index of each new
// one. Answers the new palette size, or -1 (nothing changed) when a stored
// index is not below `oldMatrixCount`; `badIndex` then holds it.
int reIndexBlendMatrices(const std::vector<zuVertexArray*>& arrays, int oldMatrixCount,
                         Qel::Core::zuIntList* newToOld, int* badIndex = nullptr);

// The group step: splits every unprotected geometry child of `group` (of
// exactly the class zuGeometry) into pieces of at most `limit` matrices, then gives each geometry child its
// own palette node in its place; groups below without a palette of their
// own are treated alike. A geometry with a triangle that alone needs
// more than `limit` matrices is not split, and one whose stored indices
// fall outside the palette keeps the whole palette; both are reported
// through `out`.
void removeMatrices(zuGroup* group, const zuBlendPaletteSource& source, unsigned int limit, zuInterfaced* out,
                    Qel::Core::zuMemoryPool* pool);

} // namespace Qel::Opt
