// The progressive-mesh instance: a resolution chosen by the caller or by
// the eye distance, shown through incremental rewrites of its own indices.
#include <zusg/zuCommonTraversal.h>
#include <zusg/zuMultiResolutionMesh.h>

#include <zucore/zuReport.h>

#include <algorithm>
#include <cmath>

namespace Qel::Sg {

zuMetaEnum* zuMultiResolutionMeshInstance::getDETAIL_EVALUATION_POLICYMetaEnum()
{
    return zuGetSgMetaEnum(zuSgEnum::MultiResolutionMeshDetailEvaluationPolicy);
}

// The drawable is recognised by its index array, the instance's own, and not by its position, so
// other attributes may stand before it. Null when no attribute uses that array.
zuGeometryAttr* zuMultiResolutionMeshInstance::instanceDrawable() const
{
    for (int i = 0, n = getAttrCount(); i < n; ++i)
        if (auto* g = zuGeometryAttr::dynamicCast(getAttr(i));
            g && g->getIndexArray() == _instanceArray.get())
            return g;
    return nullptr;
}

// A refused core leaves the previous one and its drawable in place, whereas null removes the
// drawable. The core is only read and the rewritten indices belong to the instance. Nothing is
// drawn after this until setTargetResolution picks a triangle count.
void zuMultiResolutionMeshInstance::setMultiResolutionMeshCore(zuMultiResolutionMeshCore* core)
{
    if (core && !core->isConsistent()) {
        zuReportWarning("multi-resolution mesh instance: the core's arrays disagree; it is not taken");
        return;
    }
    zuGeometryAttr* drawable = instanceDrawable();
    _mrmCore = core;
    // Zero for the last counts makes the next setTargetResolution take its finer path from
    // nothing, so it writes every index it shows afresh.
    _lastPolygonCount = _currentPolygonCount = 0;
    _lastVertexCount = _currentVertexCount = 0;
    if (!core) {
        if (drawable) removeAttr(drawable);
        return;
    }
    const zuIndexArray* source = core->getIndexArray();
    const int indexCount = int(3 * core->getMaximumPolygonCount());
    _currentPolygonCount = core->getMinimumPolygonCount();
    if (!_instanceArray->configure(indexCount, zuIndexArray::k16Bit) ||
        !_terminalArray->setCount(source->getCount())) {
        // The indices could not be had (the load's budget refused them).
        _mrmCore = nullptr;
        _currentPolygonCount = 0;
        if (drawable) removeAttr(drawable);
        return;
    }
    uint16_t* out = _instanceArray->getData16();
    for (int i = 0; i < indexCount; ++i) out[i] = uint16_t(source->get(i));
    // One mark per vertex number (the vertices can outnumber the indices).
    _terminalArrayBits->setBitCount(
        unsigned(std::max(source->getCount(), int(core->getMaximumVertexCount()))));
    // setTargetResolution expects every mark to be clear on entry and clears those it sets.
    _terminalArrayBits->clearAll();
    if (!drawable) {
        zuSmartPointer<zuGeometryAttr> g = Qel::Core::zuAdopt(zuGeometryAttr::_instantiate());
        g->setIndexArray(_instanceArray);
        appendAttr(g);
        drawable = g;
    }
    drawable->setVertexArray(core->getVertexArray());
    drawable->setPrimitive(Qel::Gfx::ZU_GFX_DRAW_TRIANGLES, 0, 0);
}

void zuMultiResolutionMeshInstance::setTargetResolution(float t)
{
    // Reset before the early returns, so that a call which rewrites nothing reports 0.
    _rewrittenIndexCount = 0;
    zuMultiResolutionMeshCore* core = _mrmCore;
    if (!core) return;
    // clamp would let a NaN through, and converting that to an unsigned count is undefined.
    t = std::isnan(t) ? 0.0f : std::clamp(t, 0.0f, 1.0f);
    const uint32_t lo = core->getMinimumPolygonCount(), hi = core->getMaximumPolygonCount();
    const uint16_t* folder = core->getFolderArray()->getData();
    const uint16_t* proxy = core->getProxyArray()->getData();
    const int vertexCount = core->getMaximumVertexCount();

    // The triangle count and the highest vertex it needs.
    uint32_t polygons = std::min(hi, uint32_t(double(t) * double(hi - lo) + double(lo)));
    uint32_t v;
    if (polygons == lo) {
        v = core->getMinimumVertexCount() > 0 ? core->getMinimumVertexCount() - 1u : 0u;
    } else {
        // The vertex of the last triangle decides v. If the next triangle has the same one it is
        // shown too: with 200 triangles asked for and folder[199] == folder[200] == 80, 201 are
        // shown and v is 80.
        v = folder[polygons - 1];
        if (polygons < hi && folder[polygons] == v) ++polygons;
    }
    // Full detail shows every vertex.
    if (polygons == hi && vertexCount > 0) v = uint32_t(vertexCount - 1);
    _currentPolygonCount = polygons;
    // Despite its name this holds the highest vertex number shown, not a count: 119 when all of
    // 120 vertices are.
    _currentVertexCount = uint16_t(v);
    if (_lastPolygonCount == _currentPolygonCount) return;

    uint16_t* out = _instanceArray->getData16();
    const zuIndexArray* source = core->getIndexArray();
    // Follows proxies down to a shown vertex. With v = 5, proxy[9] = 7 and proxy[7] = 3, index 9
    // becomes 3.
    auto walkUp = [&](uint32_t index) {
        while (index > v) index = proxy[index];
        return uint16_t(index);
    };
    uint32_t written = 0;
    // The walk can go on from the index already in place, since that lies on the same proxy chain
    // as the source index. Triangles past the new count keep stale indices, which are overwritten
    // when they appear again.
    if (v < _lastVertexCount) {
        // Coarser: every index above v goes to its proxy.
        for (uint32_t i = 0; i < 3 * polygons; ++i)
            if (out[i] > v) {
                out[i] = walkUp(out[i]);
                ++written;
            }
    } else {
        // Finer: indices that stand for a newly shown vertex are reloaded,
        // then the triangles that appear are copied.
        if (v > _lastVertexCount) {
            // An index that must change now holds the proxy of a vertex being shown, so marking
            // those proxies finds it. Going from v = 5 to 9 with proxy[9] = 8 and proxy[8] = 3, a
            // 3 that came from source index 9 is marked through 8 and reloaded as 9. An index
            // marked needlessly reloads to its old value.
            for (uint32_t u = _lastVertexCount; u <= v; ++u) _terminalArrayBits->setBit(proxy[u]);
            for (uint32_t i = 0; i < 3 * _lastPolygonCount; ++i)
                if (_terminalArrayBits->isOn(out[i])) {
                    out[i] = walkUp(source->get(int(i)));
                    ++written;
                }
            // Undoes just the marks set above, which spares clearing the whole array.
            for (uint32_t u = _lastVertexCount; u <= v; ++u) _terminalArrayBits->clearBit(proxy[u]);
        }
        // Does nothing when the count shrank with v unchanged; then only the drawn count changes.
        for (uint32_t i = 3 * _lastPolygonCount; i < 3 * polygons; ++i) {
            out[i] = walkUp(source->get(int(i)));
            ++written;
        }
    }
    _lastVertexCount = uint16_t(v);
    _rewrittenIndexCount = written;
    _lastPolygonCount = _currentPolygonCount;
    if (zuGeometryAttr* drawable = instanceDrawable())
        drawable->setPrimitive(Qel::Gfx::ZU_GFX_DRAW_TRIANGLES, int(_currentPolygonCount), 0);
}

// False, with t untouched, only for an unknown policy between the two distances.
bool zuMultiResolutionMeshInstance::resolutionForDistance(float d, float& t) const
{
    const float nearD = _nearEvaluationDistance, farD = _farEvaluationDistance;
    if (d <= nearD || _evaluationPolicy == EVALUATION_NONE) {
        t = 1.0f;
        return true;
    }
    if (d >= farD) {
        t = 0.0f;
        return true;
    }
    // Here d lies strictly between near and far, so the divisor is above 0. With near 0, far 100
    // and d = 75, r is 0.25: linear gives 0.25, squared 0.0625, square root 0.5.
    const float r = (farD - d) / (farD - nearD);
    switch (_evaluationPolicy) {
    case EVALUATION_LINEAR: t = r; return true;
    case EVALUATION_SQUARED: t = r * r; return true;
    case EVALUATION_SQUARE_ROOT: t = std::sqrt(r); return true;
    default: return false;
    }
}

void zuMultiResolutionMeshInstance::postFileRead()
{
    zuGeometry::postFileRead();
    zuSmartPointer<zuMultiResolutionMeshCore> core = _mrmCore;
    // Emptied first, because a refused core leaves the member as it was: null afterwards then
    // means that no core was taken. The local pointer keeps the core alive meanwhile.
    _mrmCore.reset();
    setMultiResolutionMeshCore(core);
    if (!_mrmCore) {
        _lastPolygonCount = _currentPolygonCount = 0;
        _lastVertexCount = _currentVertexCount = 0;
        if (zuGeometryAttr* drawable = instanceDrawable()) drawable->setPrimitiveCount(0);
        return;
    }
    // Starts at the coarsest level, rebuilding the indices rather than relying on those read.
    setTargetResolution(0.0f);
}

ZU_TRAVERSAL_RETURN zuCommonTraverseMultiResolutionMeshInstance(zuTraversal* traversal, zuObject* object)
{
    auto* t = static_cast<zuCommonTraversal*>(traversal);
    auto* mesh = static_cast<zuMultiResolutionMeshInstance*>(object);
    if (mesh->getFlags() & zuNode::IS_INVISIBLE) return ZU_TRAVERSAL_CONTINUE;
    const zuMatrix44f* mv = t->getTopMatrix();
    // With the matrix applied the eye is at the origin, so the point's length is the distance.
    // Without a matrix the centre is used as it stands.
    const zuVec3f c = mv ? mv->transformPoint(mesh->getEvaluationCenter()) : mesh->getEvaluationCenter();
    float resolution = 0.0f;
    if (mesh->resolutionForDistance(std::sqrt(c.x * c.x + c.y * c.y + c.z * c.z), resolution))
        mesh->setTargetResolution(resolution);
    // Comes after the resolution is set, so that the geometry is traversed with the new indices
    // and count.
    return zuCommonTraverseGeometry(traversal, object);
}

ZU_CLASS(zuMultiResolutionMeshInstance, zuGeometry, ZU_CONCRETE, ZU_FIELD(mrmCore),
         ZU_FIELD(instanceArray).created(), ZU_FIELD(terminalArray).created(),
         ZU_FIELD(terminalArrayBits).created(), ZU_FIELD(lastPolygonCount), ZU_FIELD(currentPolygonCount),
         ZU_FIELD(lastVertexCount), ZU_FIELD(currentVertexCount),
         ZU_FIELD(evaluationPolicy)
             .setDefault(int(zuMultiResolutionMeshInstance::EVALUATION_LINEAR))
             .setEnum(&zuMultiResolutionMeshInstance::getDETAIL_EVALUATION_POLICYMetaEnum),
         ZU_FIELD(evaluationCenter), ZU_FIELD(nearEvaluationDistance).setDefault(0.1f),
         ZU_FIELD(farEvaluationDistance).setDefault(1000.0f))

} // namespace Qel::Sg
