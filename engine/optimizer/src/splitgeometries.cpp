/*
 * Passes the geometries under a root to the vertex array helper's split, one at a time, provided
 * they are not dynamic and hold nothing but triangles or triangle strips. apply walks the graph,
 * split handles one node and canSplit decides; apply reports success whether or not a geometry was
 * split.
 */
#include <zuopt/zuSplitGeometries.h>

#include <zusg/zuVertexArrayHelper.h>

#include "geometrywalk.h"

namespace Qel::Opt {

using namespace Qel::Core;
using Qel::Attrs::zuGeometryAttr;
using Qel::Sg::zuGeometry;
using Qel::Sg::zuVertexArrayHelper;

bool zuSplitGeometries::canSplit(zuGeometry* geometry)
{
    // Null is refused here, so split can pass on the result of a failed cast.
    if (!geometry || (geometry->getFlags() & zuNode::IS_DYNAMIC)) return false;
    // One null entry or one other primitive type rules out the whole geometry; a geometry with no
    // entries passes.
    for (int i = 0, n = geometry->getGeometryAttrCount(); i < n; ++i) {
        const auto* g = zuGeometryAttr::dynamicCast(geometry->getGeometryAttr(i));
        if (!g) return false;
        const int type = g->getPrimitiveType();
        if (type != Qel::Gfx::ZU_GFX_DRAW_TRIANGLES && type != Qel::Gfx::ZU_GFX_DRAW_TRIANGLE_STRIP)
            return false;
    }
    return true;
}

void zuSplitGeometries::split(zuNode* node)
{
    zuGeometry* geometry = zuGeometry::dynamicCast(node);
    if (!canSplit(geometry)) return;
    zuSmartPointer<zuVertexArrayHelper> helper =
        zuAdopt(zuVertexArrayHelper::_instantiateFromPool(getMemoryPool()));
    helper->split(geometry);
}

bool zuSplitGeometries::apply(zuSmartPointer<zuNode>& root)
{
    forEachExactGeometry(root, getMemoryPool(), [this](zuGeometry* geometry) {
        split(geometry);
        return true;
    });
    return true;
}

ZU_CLASS(zuSplitGeometries, zuOptBase, ZU_CONCRETE)

} // namespace Qel::Opt
