/*
 * Turns the triangles of a geometry into triangle strips. For each geometry, preStrip first brings
 * existing strips back to separate triangles, strip then builds new strips, and postStrip breaks
 * up those too short to pay and, as the fields ask, stitches or indexes the rest. The steps share
 * no state but the geometry itself, whose attributes are replaced in place. Their order is fixed,
 * because unstripping and stitching work on strips without an index array.
 */
#include <zuopt/zuLocks.h>
#include <zuopt/zuOptInterface.h>
#include <zuopt/zuStripTriangles.h>

#include <zusg/zuVertexArrayHelper.h>

#include "geometrywalk.h"

#include <climits>

namespace Qel::Opt {

using namespace Qel::Core;
using Qel::Attrs::zuGeometryAttr;
using Qel::Gfx::ZU_GFX_DRAW_TRIANGLE_STRIP;
using Qel::Gfx::ZU_GFX_DRAW_TRIANGLES;
using Qel::Sg::zuGeometry;
using Qel::Sg::zuVertexArrayHelper;

namespace {

zuSmartPointer<zuVertexArrayHelper> newHelper(zuMemoryPool* pool)
{
    return zuAdopt(zuVertexArrayHelper::_instantiateFromPool(pool));
}

zuGeometryAttr* drawableOfType(zuGeometry* geometry, int i, int type)
{
    zuGeometryAttr* g = zuGeometryAttr::dynamicCast(geometry->getGeometryAttr(i));
    return g && g->getPrimitiveType() == type ? g : nullptr;
}

} // namespace

bool zuStripTriangles::canStrip(zuGeometry* geometry)
{
    // The lock interface is optional; without one, no geometry counts as locked.
    if (!geometry || (_lockInterface && _lockInterface->isLocked(geometry))) return false;
    for (int i = 0, n = geometry->getGeometryAttrCount(); i < n; ++i) {
        const zuGeometryAttr* g = zuGeometryAttr::dynamicCast(geometry->getGeometryAttr(i));
        if (!g) return false;
        const int type = g->getPrimitiveType();
        // One triangle or strip attribute is enough, and later entries are not looked at. A null
        // entry before it refuses the geometry, while another primitive type is merely passed
        // over.
        if (type == ZU_GFX_DRAW_TRIANGLES || type == ZU_GFX_DRAW_TRIANGLE_STRIP) return true;
    }
    return false;
}

void zuStripTriangles::preStrip(zuGeometry* geometry)
{
    zuSmartPointer<zuVertexArrayHelper> helper = newHelper(getMemoryPool());
    helper->deindex(geometry);
    // The highest limit there is, so that strips are turned back whatever their length. The index
    // arrays have to be gone by then, hence the deindex before it.
    helper->unStripGeometry(geometry, INT_MAX);
    helper->compactGeometryAttr(geometry);
    helper->reindex(geometry);
    helper->removeDegenerate(geometry);
}

void zuStripTriangles::postStrip(zuGeometry* geometry)
{
    zuSmartPointer<zuVertexArrayHelper> helper = newHelper(getMemoryPool());
    // The helper turns back only strips without an index array: the strips
    // lose theirs first, and get shared vertices again below when the
    // result stays indexed.
    helper->deindex(geometry);
    // The field is unsigned and the helper takes an int: 3000000000 would not fit, so it becomes
    // INT_MAX.
    const int limit = _minNumberOfTriangle > uint32_t(INT_MAX) ? INT_MAX : int(_minNumberOfTriangle);
    helper->unStripGeometry(geometry, limit);
    helper->compactGeometryAttr(geometry);
    // Must come before the reindexing, since stitch skips strips that have an index array.
    if (_stitch) stitch(geometry);
    if (_index) helper->reindex(geometry);
}

void zuStripTriangles::stitch(zuGeometry* geometry)
{
    zuSmartPointer<zuVertexArrayHelper> helper = newHelper(getMemoryPool());
    for (int i = 0, n = geometry->getGeometryAttrCount(); i < n; ++i) {
        zuGeometryAttr* strips = drawableOfType(geometry, i, ZU_GFX_DRAW_TRIANGLE_STRIP);
        if (!strips || strips->getIndexArray()) continue;
        zuSmartPointer<zuGeometryAttr> joined;
        helper->stitchStrips(strips, joined);
        // Replaces the entry at the same position, so the count read before the loop stays right.
        // If the helper gives nothing back, the old strips stay.
        if (joined && joined.get() != strips) geometry->setGeometryAttr(i, joined);
    }
}

void zuStripTriangles::index(zuGeometry* geometry)
{
    zuSmartPointer<zuVertexArrayHelper> helper = newHelper(getMemoryPool());
    for (int i = 0, n = geometry->getGeometryAttrCount(); i < n; ++i) {
        zuGeometryAttr* strips = drawableOfType(geometry, i, ZU_GFX_DRAW_TRIANGLE_STRIP);
        // Strips that are already indexed or have no vertices are left as they are.
        if (!strips || strips->getIndexArray() || strips->getVertexCount() < 1) continue;
        zuSmartPointer<Qel::Gfx::zuVertexArray> vertices;
        zuSmartPointer<Qel::Gfx::zuIndexArray> indices;
        helper->reindexTriangles(strips->getVertexArray(), vertices, indices);
        // Both arrays are needed together; if one is missing, the strips keep their old vertices,
        // which still match their primitive counts.
        if (!vertices || !indices) continue;
        strips->setVertexArray(vertices);
        strips->setIndexArray(indices);
        strips->setPrimitive(ZU_GFX_DRAW_TRIANGLE_STRIP, strips->getPrimitiveCount(), 0);
    }
}

void zuStripTriangles::strip(zuNode* node)
{
    zuGeometry* geometry = zuGeometry::dynamicCast(node);
    if (!canStrip(geometry)) return;
    preStrip(geometry);
    zuSmartPointer<zuVertexArrayHelper> helper = newHelper(getMemoryPool());
    for (int i = 0, n = geometry->getGeometryAttrCount(); i < n; ++i) {
        zuGeometryAttr* triangles = drawableOfType(geometry, i, ZU_GFX_DRAW_TRIANGLES);
        // Attributes of other types in a mixed geometry keep their place and are not stripped.
        if (!triangles) continue;
        zuSmartPointer<zuGeometryAttr> strips;
        helper->strip(triangles, strips);
        if (strips && strips.get() != triangles) geometry->setGeometryAttr(i, strips);
    }
    postStrip(geometry);
}

bool zuStripTriangles::apply(zuSmartPointer<zuNode>& root)
{
    return forEachExactGeometry(root, getMemoryPool(), [this](zuGeometry* geometry) {
        // The stop request is looked at between geometries, so none is left half way between
        // preStrip and postStrip.
        if (isStopped()) return false;
        strip(geometry);
        return true;
    });
}

ZU_CLASS(zuStripTriangles, zuOptBase, ZU_CONCRETE, ZU_FIELD(minNumberOfTriangle).setDefault(5u),
         ZU_FIELD(stitch), ZU_FIELD(index))

} // namespace Qel::Opt
