// The vertex-data passes: colour scaling, component removal, vertex-array
// gathering and the conversion to new-style geometry attributes.
#include <zuoptext/zuConvertGeometryAttr.h>
#include <zuoptext/zuGatherVertexArray.h>
#include <zuoptext/zuRemoveVertexComponent.h>
#include <zuoptext/zuScalePerVertexColors.h>

#include <zucore/zuGeometryAttrs.h>
#include <zusg/zuVertexArrayHelper.h>

#include <unordered_set>

namespace Qel::OptExtension {

using Qel::Attrs::zuGeometryAttr;
using Qel::Core::zuAdopt;
using Qel::Gfx::zuIndexArray;
using Qel::Gfx::zuVertexArray;
using Qel::Gfx::zuVertexFormat;

// ---- zuScalePerVertexColors -------------------------------------------------

bool zuScalePerVertexColors::preTraverse()
{
    _nodeType = zuGeometry::getClassMetaSafe();
    _exactType = false;
    _firstNodeName = Qel::Core::zuStringRef();
    // Starts each run with no array marked as done; a leftover entry would make dispatch skip that
    // array.
    _scaledArrays->removeAll();
    return true;
}

// Multiplies red, green and blue and leaves alpha alone: a factor of 0.5 turns (0.8, 0.4, 0.2, 1)
// into (0.4, 0.2, 0.1, 1). Results are not clamped here. A null array or one without colours is
// left untouched.
void zuScalePerVertexColors::scaleColors(zuVertexArray* vertexArray, float factor)
{
    if (!vertexArray || !zuVertexFormat(vertexArray->getFormat()).hasColor()) return;
    for (int i = 0, n = vertexArray->getVertexCount(); i < n; ++i) {
        Qel::Math::zuVec4f c = vertexArray->getColorVec4(i);
        c[0] *= factor;
        c[1] *= factor;
        c[2] *= factor;
        vertexArray->setColor(i, c);
    }
    // Called once after the last write, not for each vertex.
    vertexArray->finish();
}

zuScalePerVertexColors::GRAPH_TRAVERSAL zuScalePerVertexColors::dispatch(zuSmartPointer<zuNode>& node)
{
    zuGeometry* geometry = zuGeometry::dynamicCast(node.get());
    for (int i = 0, n = geometry ? geometry->getGeometryAttrCount() : 0; i < n; ++i) {
        auto* attr = zuGeometryAttr::dynamicCast(geometry->getGeometryAttr(i));
        zuVertexArray* va = attr ? attr->getVertexArray() : nullptr;
        // Attributes may share a vertex array. Without this check a factor of 0.5 would be applied
        // twice and leave a quarter of the colour.
        if (!va || _scaledArrays->find(va) >= 0) continue;
        _scaledArrays->append(va);
        scaleColors(va, _scaleFactor);
    }
    return RECURSE_TREE;
}

// ---- zuRemoveVertexComponent ------------------------------------------------

zuMetaObject* zuRemoveVertexComponent::getVisitedObjectMeta()
{
    return Qel::Attrs::zuGeometryAttr1_5::getClassMetaSafe();
}

// Clears the format bits of the components chosen for removal and keeps all others. The texture
// mask takes out the whole texture field, not a single set. With no switch on, the format comes
// back unchanged.
uint32_t zuRemoveVertexComponent::reducedFormat(uint32_t format) const
{
    if (_normal) format &= ~uint32_t(zuVertexFormat::kNormal);
    if (_color) format &= ~uint32_t(zuVertexFormat::kColor);
    if (_texture) format &= ~uint32_t(zuVertexFormat::kTextureMask);
    return format;
}

// Builds a new vertex array in the reduced format and gives it to the attribute; the old array is
// only read. Attributes that shared one array therefore end up with separate ones.
void zuRemoveVertexComponent::removeComponents(zuGeometryAttr* attr) const
{
    const zuVertexArray* old = attr ? attr->getVertexArray() : nullptr;
    if (!old) return;
    const uint32_t format = reducedFormat(old->getFormat());
    zuSmartPointer<zuVertexArray> made =
        zuAdopt(zuVertexArray::_instantiateFromPool(getCreationMemoryPool()));
    // On failure the attribute keeps its old array, as nothing has been changed yet.
    if (!made->configure(format, old->getVertexCount(), old->getUsage())) return;
    zuSmartPointer<Qel::Sg::zuVertexArrayHelper> helper =
        zuAdopt(Qel::Sg::zuVertexArrayHelper::_instantiateFromPool(getCreationMemoryPool()));
    // Vertex i stays vertex i, so the attribute's indices still name the same vertices.
    for (int i = 0, n = old->getVertexCount(); i < n; ++i) helper->copyVertex(old, made, i, i, format);
    made->finish();
    // Must come last: old is a plain pointer, and the attribute may hold the last reference to
    // that array.
    attr->setVertexArray(made);
}

void zuRemoveVertexComponent::visitor(zuObject* object)
{
    removeComponents(zuGeometryAttr::dynamicCast(object));
}

// ---- zuGatherVertexArray ----------------------------------------------------

zuMetaObject* zuGatherVertexArray::getVisitedObjectMeta() { return zuGeometryAttr::getClassMetaSafe(); }

// Orders attributes by format, then usage, then the address of the vertex array. Arrays that can
// be merged thus stand next to each other, and 0 means the very same array. Both attributes must
// have a vertex array, which visitor checks first. The address part can differ from one run of the
// program to the next.
int zuGatherVertexArray::compareAttrs(const zuGeometryAttr* a, const zuGeometryAttr* b)
{
    const zuVertexArray* va = a->getVertexArray();
    const zuVertexArray* vb = b->getVertexArray();
    const uint32_t fa = va->getFormat(), fb = vb->getFormat();
    if (fa != fb) return fa < fb ? -1 : 1;
    if (va->getUsage() != vb->getUsage()) return va->getUsage() < vb->getUsage() ? -1 : 1;
    const auto pa = reinterpret_cast<uintptr_t>(va), pb = reinterpret_cast<uintptr_t>(vb);
    return pa < pb ? -1 : pa > pb ? 1 : 0;
}

void zuGatherVertexArray::preVisit() { _geometryList->removeAll(); }

// Keeps the list sorted by compareAttrs while it grows, so postVisit needs no separate sort.
void zuGatherVertexArray::visitor(zuObject* object)
{
    zuGeometryAttr* attr = zuGeometryAttr::dynamicCast(object);
    if (!attr || !attr->getVertexArray()) return;
    // Binary search for the first entry not less than attr. When every entry is less, lo ends at
    // the count and attr goes to the end.
    int lo = 0, hi = _geometryList->getCount();
    while (lo < hi) {
        const int mid = (lo + hi) / 2;
        if (compareAttrs(static_cast<zuGeometryAttr*>(_geometryList->get(mid)), attr) < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    if (lo < _geometryList->getCount() &&
        compareAttrs(static_cast<zuGeometryAttr*>(_geometryList->get(lo)), attr) == 0)
        return;
    // Inserting at lo moves the later entries up and keeps the order that the next search depends
    // on.
    _geometryList->insert(lo, attr);
}

namespace {

// Whether every index of the attribute names one of its vertices.
bool indicesInRange(const zuIndexArray* indices, int vertexCount)
{
    for (int i = 0, n = indices->getCount(); i < n; ++i)
        if (indices->get(i) >= uint32_t(vertexCount)) return false;
    return true;
}

} // namespace

// Walks the sorted list and appends each vertex array to the current shared one as long as format,
// usage and size allow. The attribute then points to the shared array with its indices raised by
// the place where its vertices begin.
void zuGatherVertexArray::postVisit()
{
    zuSmartPointer<Qel::Sg::zuVertexArrayHelper> helper =
        zuAdopt(Qel::Sg::zuVertexArrayHelper::_instantiateFromPool(getCreationMemoryPool()));
    zuSmartPointer<zuVertexArray> shared;
    const zuVertexArray* lastAppended = nullptr;
    int lastOffset = 0;
    // Index arrays raised in this run: one shared by two attributes is
    // copied before it is raised again.
    std::unordered_set<const zuIndexArray*> raised;
    for (int k = _geometryList->getCount() - 1; k >= 0; --k) {
        zuGeometryAttr* attr = zuGeometryAttr::dynamicCast(_geometryList->get(k));
        if (!attr || !attr->getVertexArray()) continue;
        // Merging works by raising indices, so an attribute without any is first given an index
        // array and matching vertices. If either cannot be made, it is left as it was.
        if (!attr->getIndexArray()) {
            zuSmartPointer<zuVertexArray> vertices;
            zuSmartPointer<zuIndexArray> indices;
            helper->reindexTriangles(attr->getVertexArray(), vertices, indices);
            if (!vertices || !indices) continue;
            attr->setVertexArray(vertices);
            attr->setIndexArray(indices);
        }
        zuVertexArray* own = attr->getVertexArray();
        const int count = own->getVertexCount();
        // Must be checked before merging: once raised, an index past the attribute's own vertices
        // could name a vertex of another attribute.
        if (!indicesInRange(attr->getIndexArray(), count)) {
            printf(
                "zuGatherVertexArray: an index of an attribute reaches past its %d vertices; the attribute "
                "keeps its vertex array\n",
                count);
            continue;
        }
        // The vertex limit applies to the sum of both arrays. Comparing shared with own keeps an
        // array from being appended to itself.
        const bool fits = shared && shared.get() != own && shared->getFormat() == own->getFormat() &&
                          shared->getUsage() == own->getUsage() &&
                          shared->getVertexCount() + count <= kMaxSharedVertices;
        // This array becomes the new target. Its vertices begin at 0, so its indices need no
        // change.
        if (!fits) {
            shared = own;
            lastAppended = nullptr;
            continue;
        }
        int base = lastOffset;
        if (own != lastAppended) {
            // The old vertex count is read before the array grows and marks where the new vertices
            // start.
            base = shared->getVertexCount();
            // Only the vertices from base on are written below, so this relies on configure
            // keeping the earlier ones.
            if (!shared->configure(shared->getFormat(), base + count, shared->getUsage())) continue;
            for (int i = 0; i < count; ++i)
                zuVertexArray::copyVertex(shared, base + i, own, i, shared->getFormat());
            shared->finish();
            lastAppended = own;
            lastOffset = base;
        }
        zuSmartPointer<zuIndexArray> indices(attr->getIndexArray());
        if (!raised.insert(indices.get()).second) {
            indices = zuAdopt(static_cast<zuIndexArray*>(indices->createCopy(Qel::Core::kCopyDeep)));
            attr->setIndexArray(indices);
            raised.insert(indices.get());
        }
        // With 100 vertices already in the shared array, base is 100 and index 7 becomes 107.
        for (int i = 0, n = indices->getCount(); i < n; ++i)
            indices->set(i, uint32_t(base) + indices->get(i));
        attr->setVertexArray(shared);
    }
}

// ---- zuConvertGeometryAttr --------------------------------------------------

zuMetaObject* zuConvertGeometryAttr::getVisitedObjectMeta() { return zuGeometry::getClassMetaSafe(); }

// Makes a zuGeometryAttr2 with the same vertices, indices and primitive data. It returns null when
// there is no vertex array, when the attribute is not a zuGeometryAttr1_5, or when the new array
// cannot be configured.
zuSmartPointer<zuGeometryAttr> zuConvertGeometryAttr::convert(const zuGeometryAttr* old)
{
    const zuVertexArray* va = old ? old->getVertexArray() : nullptr;
    if (!va || !old->isOfType(Qel::Attrs::zuGeometryAttr1_5::getClassMetaSafe())) return {};
    Qel::Gfx::zuVertexArray2Helper helper;
    if (!helper.configure(va->getFormat(), va->getVertexCount(), va->getUsage(), getCreationMemoryPool()))
        return {};
    for (int i = 0, n = va->getVertexCount(); i < n; ++i) helper.copyVertex(i, va, i);
    zuSmartPointer<zuGeometryAttr> made =
        zuAdopt(Qel::Attrs::zuGeometryAttr2::_instantiateFromPool(getCreationMemoryPool()));
    made->setVertexArray(helper.getVertexArray());
    // The index array can be passed on as it is, because the copy kept every vertex at its
    // position.
    made->setIndexArray(old->getIndexArray());
    made->setPrimitive(old->getPrimitiveType(), old->getPrimitiveCount(), old->getStartOffset());
    // The strip and fan lengths the renderer needs.
    made->setPrimitiveLengths(old->getPrimitiveLengths());
    return made;
}

// Replaces converted attributes in their own slots, so the count and the attribute numbers stay
// the same. A null result from convert leaves the slot alone.
void zuConvertGeometryAttr::visitor(zuObject* object)
{
    zuGeometry* geometry = zuGeometry::dynamicCast(object);
    for (int i = 0, n = geometry ? geometry->getGeometryAttrCount() : 0; i < n; ++i)
        if (zuSmartPointer<zuGeometryAttr> made =
                convert(zuGeometryAttr::dynamicCast(geometry->getGeometryAttr(i))))
            geometry->setGeometryAttr(i, made);
}

std::span<const Qel::Opt::zuFieldRange> zuScalePerVertexColors::getFieldRanges() const
{
    using Qel::Opt::zuFieldRange;
    // Declares 0 as the lowest scale factor; a factor of 0 turns the colours black. The array is
    // static so that the returned span outlives the call.
    static constexpr zuFieldRange kRanges[] = {zuFieldRange::atLeast("_scaleFactor", 0)};
    return kRanges;
}

// The default factor of 1.0 leaves colour values as they are.
ZU_CLASS(zuScalePerVertexColors, Qel::Opt::zuOptTraverseGraph, ZU_CONCRETE,
         ZU_FIELD(scaleFactor).setDefault(1.0f), ZU_FIELD(scaledArrays).created().runTime())
ZU_CLASS(zuRemoveVertexComponent, Qel::Opt::zuOptVisitObject, ZU_CONCRETE, ZU_FIELD(normal), ZU_FIELD(color),
         ZU_FIELD(texture))
ZU_CLASS(zuGatherVertexArray, Qel::Opt::zuOptVisitObject, ZU_CONCRETE, ZU_FIELD(geometryList).created())
ZU_CLASS(zuConvertGeometryAttr, Qel::Opt::zuOptVisitObject, ZU_CONCRETE)

} // namespace Qel::OptExtension
