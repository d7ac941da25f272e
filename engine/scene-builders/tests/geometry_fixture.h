// Procedural meshes for the geometry builders' tests: quads, cubes and
// grids for both builder generations, and readers of the built nodes.
#pragma once

#include "exp_fixture.h"

#include <vector>

namespace exptest {

using Qel::Attrs::zuGeometryAttr;
using Qel::Math::zuVec2f;
using Qel::Math::zuVec4f;
using Qel::Sg::zuAttrSet;
using Qel::Sg::zuGeometry;

// ---- first generation ----
// A triangle with the three position indices (normal and colour indices
// the same) and a shader index.
zuSmartPointer<zuImpTriangle> triangle(int a, int b, int c, int shader = 0);
// A grid of nx x ny quads in the z = 0 plane: (nx + 1) x (ny + 1)
// positions, two triangles per quad, one normal per position (all (0, 0, 1)).
zuSmartPointer<zuImpGeometryBuilder> gridBuilder(const char* name, int nx, int ny);
// A cube of 8 positions and 6 face normals: each corner takes its face's
// normal, so 24 vertices.
zuSmartPointer<zuImpGeometryBuilder> cubeBuilder(const char* name);

// ---- module-based ----
// A module builder with positions (one per corner, width 1) and optional
// normals. The positions are a grid of nx x ny quads; corners of one grid
// point share the position index.
zuSmartPointer<zuImpGeometryBuilder2> moduleGrid(const char* name, int nx, int ny, bool normals = false);
// A module builder of `entities` entities of `size` corners whose position
// indices are the corner numbers modulo `positions`.
zuSmartPointer<zuImpGeometryBuilder2> moduleStrip(const char* name, int entities, int size, int positions);
// A shader module with `count` null shader entries and one index per entity.
zuSmartPointer<zuImpGeometryShaderModule> shaderModule(zuImpGeometryBuilder2* builder, int count,
                                                       const std::vector<int>& perEntity);

// ---- reading the result ----
// The entries of an int list.
std::vector<int> ints(const Qel::Core::zuIntList* list);
// The geometry attribute of a geometry (its first).
zuGeometryAttr* geometryAttr(zuGeometry* geometry);
// The positions the primitives use, through the index array when there is one.
std::vector<zuVec3f> usedPositions(zuGeometryAttr* attr);
// The corners of the primitives as vertex numbers.
std::vector<int> usedVertices(zuGeometryAttr* attr);

} // namespace exptest
