/*
 * Finds blend-matrix palettes larger than a set limit and hands them to removeMatrices, which
 * splits the geometry below and puts each geometry under a smaller palette of its own. One visitor
 * looks at zuBlendMatrixSelect nodes, the other at attribute sets that carry a matrix list. Each
 * wraps its palette in a zuBlendPaletteSource, through which the shared splitting code asks for
 * the matrix count, for protection and for a reduced palette node without knowing which form it
 * deals with.
 */
#include <zuopt/zuLimitActorBlendPalettes.h>
#include <zuopt/zuLocks.h>
#include <zuopt/zuVertexBlending.h>

#include <zucore/zuMatrixAttrs.h>
#include <zusg/zuSkin.h>

#include <algorithm>

namespace Qel::Opt {

using Qel::Attrs::zuVertexBlendMatrixListAttr;
using Qel::Core::zuAdopt;
using Qel::Core::zuIntList;
using Qel::Sg::zuAttrSet;
using Qel::Sg::zuBlendMatrixSelect;

namespace {

// The visitors compare with the capped value, not the raw field. Otherwise a field above
// kMaxBlendPaletteSize would let a palette between the two pass as small enough.
unsigned int cappedLimit(unsigned int limit) { return std::min(limit, kMaxBlendPaletteSize); }

// The first attribute of the set of exactly the class
// zuVertexBlendMatrixListAttr, with its index; null when none.
zuVertexBlendMatrixListAttr* findMatrixList(const zuAttrSet* set, int* index = nullptr)
{
    // Derived list classes do not match, as makePaletteNode below can only rebuild a plain list.
    zuMetaObject* exact = zuVertexBlendMatrixListAttr::getClassMetaSafe();
    // A null set counts as empty, so hasOwnPalette can pass on a failed cast directly.
    for (int i = 0, n = set ? set->getAttrCount() : 0; i < n; ++i) {
        Qel::Attrs::zuAttr* a = set->getAttr(i);
        if (a && a->getType() == exact) {
            // Written only on a match; otherwise the caller's value stays as it was.
            if (index) *index = i;
            return static_cast<zuVertexBlendMatrixListAttr*>(a);
        }
    }
    return nullptr;
}

// The palette of a blend-matrix select: bone indices.
class SelectPalette : public zuBlendPaletteSource {
public:
    // Neither pointer is owned here; the visitor holds the select for as long as this source is
    // used.
    SelectPalette(zuBlendMatrixSelect* select, zuMemoryPool* pool) : _select(select), _pool(pool) {}
    int getMatrixCount() const override { return _select->getBlendMatrixIndexCount(); }
    bool isProtected(zuNode* geometry) const override
    {
        // Protection only prevents splitting. removeMatrices still puts such a geometry below a
        // palette node and renumbers its blend indices.
        return (geometry->getFlags() & zuNode::IS_DYNAMIC) != 0;
    }
    bool hasOwnPalette(zuNode* node) const override
    {
        // Geometry below another select is indexed against that select, so removeMatrices does not
        // walk into it.
        return zuBlendMatrixSelect::dynamicCast(node) != nullptr;
    }
    zuSmartPointer<zuGroup> makePaletteNode(const zuIntList* newToOld) const override
    {
        zuSmartPointer<zuBlendMatrixSelect> select =
            zuAdopt(zuBlendMatrixSelect::_instantiateFromPool(_pool));
        select->setName(_select->getName());
        // The new select goes below the original, which stays in the graph with its own skeleton
        // transform, so this one gets identity for both matrices.
        select->setSkeletonTransform(Qel::Math::zuMatrix44f::identity(), Qel::Math::zuMatrix44f::identity());
        zuSmartPointer<zuIntList> bones = zuAdopt(zuIntList::_instantiateFromPool(_pool));
        // The order must be kept, because the vertices were already renumbered to match it: with
        // newToOld {5, 2}, blend index 0 now means the bone at old position 5 and index 1 the one
        // at 2.
        for (int k = 0; k < newToOld->getCount(); ++k)
            bones->append(_select->getBlendMatrixIndex(newToOld->get(k)));
        select->setBlendMatrixIndices(bones);
        return select;
    }

private:
    zuBlendMatrixSelect* _select;
    zuMemoryPool* _pool;
};

// The palette of a vertex-blend matrix list: matrix objects.
class MatrixListPalette : public zuBlendPaletteSource {
public:
    MatrixListPalette(zuVertexBlendMatrixListAttr* list, zuLockInterface* locks, zuMemoryPool* pool)
        : _list(list), _locks(locks), _pool(pool)
    {}
    int getMatrixCount() const override { return _list->getMatrixCount(); }
    // Without a lock interface nothing is protected.
    bool isProtected(zuNode* geometry) const override { return _locks && _locks->isLocked(geometry); }
    bool hasOwnPalette(zuNode* node) const override
    {
        return findMatrixList(zuAttrSet::dynamicCast(node)) != nullptr;
    }
    zuSmartPointer<zuGroup> makePaletteNode(const zuIntList* newToOld) const override
    {
        zuSmartPointer<zuVertexBlendMatrixListAttr> list =
            zuAdopt(zuVertexBlendMatrixListAttr::_instantiateFromPool(_pool));
        list->setMatrixCount(newToOld->getCount());
        // Unlike the select, the old list is taken off its set, so its skeleton transform has to
        // be carried over.
        list->setSkeletonTransform(_list->getSkeletonTransform());
        for (int k = 0; k < newToOld->getCount(); ++k) list->setMatrix(k, _list->getMatrix(newToOld->get(k)));
        zuSmartPointer<zuAttrSet> set = zuAdopt(zuAttrSet::_instantiateFromPool(_pool));
        set->setName("VertexBlending");
        set->appendAttr(list);
        return set;
    }

private:
    zuVertexBlendMatrixListAttr* _list;
    zuLockInterface* _locks;
    zuMemoryPool* _pool;
};

} // namespace

// ---- zuLimitActorBlendPalettes --------------------------------------------------------

zuMetaObject* zuLimitActorBlendPalettes::getVisitedObjectMeta()
{
    return zuBlendMatrixSelect::getClassMetaSafe();
}

void zuLimitActorBlendPalettes::visitor(zuObject* object)
{
    zuBlendMatrixSelect* select = zuBlendMatrixSelect::dynamicCast(object);
    // The limit itself is still allowed: at the default of 16, a palette of 16 is left alone and
    // one of 17 is reworked.
    if (!select || unsigned(select->getBlendMatrixIndexCount()) <= cappedLimit(_maxBlendMatrixCount)) return;
    zuSmartPointer<zuBlendMatrixSelect> keep(select);
    removeMatrices(select, SelectPalette(select, getCreationMemoryPool()), cappedLimit(_maxBlendMatrixCount),
                   this, getCreationMemoryPool());
}

// ---- zuVertexBlending -----------------------------------------------------------------

zuMetaObject* zuVertexBlending::getVisitedObjectMeta() { return zuAttrSet::getClassMetaSafe(); }

void zuVertexBlending::visitor(zuObject* object)
{
    zuAttrSet* set = zuAttrSet::dynamicCast(object);
    // A geometry can be an attribute set too, but removeMatrices needs a group whose children are
    // the geometries.
    if (!set || Qel::Sg::zuGeometry::dynamicCast(set)) return;
    int index = -1;
    // This reference keeps the list alive after removeAttr, while the palette source still reads
    // its matrices.
    zuSmartPointer<zuVertexBlendMatrixListAttr> list = findMatrixList(set, &index);
    if (!list || unsigned(list->getMatrixCount()) <= cappedLimit(_maxBlendMatrixCount)) return;
    zuSmartPointer<zuAttrSet> keep(set);
    // The index is good only until the set's attributes change, so it is used at once.
    set->removeAttr(index);
    removeMatrices(set, MatrixListPalette(list, _lockInterface, getCreationMemoryPool()),
                   cappedLimit(_maxBlendMatrixCount), this, getCreationMemoryPool());
}

std::span<const Qel::Opt::zuFieldRange> zuLimitActorBlendPalettes::getFieldRanges() const
{
    using Qel::Opt::zuFieldRange;
    // Static storage keeps the returned span valid after the call.
    static constexpr zuFieldRange kRanges[] = {
        zuFieldRange::between("_maxBlendMatrixCount", 1, kMaxBlendPaletteSize)};
    return kRanges;
}

ZU_CLASS(zuLimitActorBlendPalettes, zuOptVisitObject, ZU_CONCRETE,
         ZU_FIELD(maxBlendMatrixCount).setDefault(16u))
std::span<const Qel::Opt::zuFieldRange> zuVertexBlending::getFieldRanges() const
{
    using Qel::Opt::zuFieldRange;
    static constexpr zuFieldRange kRanges[] = {
        zuFieldRange::between("_maxBlendMatrixCount", 1, kMaxBlendPaletteSize)};
    return kRanges;
}

ZU_CLASS(zuVertexBlending, zuOptVisitObject, ZU_CONCRETE, ZU_FIELD(maxBlendMatrixCount).setDefault(16u))

} // namespace Qel::Opt
