/*
 * Morphs geometry by adding weighted per-vertex displacements to a base shape, either on the CPU
 * or by handing a short list of weights to another geometry object. A base holds, per target, a
 * list of vertex numbers closed by an end marker and a parallel list of displacements, and these
 * are sorted and checked before blending relies on them. A CPU instance copies the base's vertices
 * in setBase, and rebuildVA later rewrites the vertices that active targets list. It does so when
 * a weight differs from the one last blended, which it remembers in a second list. The other
 * instance type blends nothing here and passes on the weights that are not negligible. During
 * traversal a sequence sets the weights first, then the blend or list update runs, and the
 * geometry is traversed last.
 */
#include <zusg/zuCommonTraversal.h>
#include <zusg/zuMorph.h>

#include <zucore/zuReport.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace Qel::Sg {

using Qel::Core::zuFloatList;
using Qel::Core::zuIntList;
using Qel::Core::zuIntListList;
using Qel::Gfx::zuVertexFormat;
using Qel::Math::zuVec3f;

namespace {

// The stored vertex-array usage flag of arrays rewritten every frame.
constexpr int kUsageRewritten = 4;

// Equal neighbours count as not rising, so a list with duplicates is sorted again on each call to
// sortWhenPaired. Empty and one-element lists pass. The end marker takes part in the comparison
// like any other number.
bool strictlyRising(const zuIntList* list)
{
    for (int i = 0; i + 1 < list->getCount(); ++i)
        if (!(list->get(i) < list->get(i + 1))) return false;
    return true;
}

// Sorts the numbers before the end marker, each displacement moving with
// its number.
void sortTogether(zuIntList* numbers, zuVec3fList* vectors)
{
    // The last number is the end marker and has no displacement, so it stays where it is. The
    // caller must have made sure that there is exactly one number more than there are vectors.
    const int n = numbers->getCount() - 1;
    std::vector<std::pair<int32_t, zuVec3f>> pairs;
    pairs.reserve(size_t(n));
    for (int i = 0; i < n; ++i) pairs.emplace_back(numbers->get(i), vectors->get(i));
    // The sort is stable, so several displacements for the same vertex keep their relative order.
    std::stable_sort(pairs.begin(), pairs.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (int i = 0; i < n; ++i) {
        numbers->set(i, pairs[size_t(i)].first);
        vectors->set(i, pairs[size_t(i)].second);
    }
}

// Sorts only once both lists are there and fit together, so numbers and displacements can be set
// in either order and the second call does the sorting. Numbers 5, 2, 7, marker with vectors a, b,
// c become 2, 5, 7, marker with b, a, c.
void sortWhenPaired(zuIntList* numbers, zuVec3fList* vectors)
{
    if (numbers && vectors && numbers->getCount() == vectors->getCount() + 1 && !strictlyRising(numbers))
        sortTogether(numbers, vectors);
}

// Keeps the entries before the first end marker that name a vertex below
// `vertexCount` and have a vector; closes the list with the marker. The
// number of entries dropped.
int keepValidEntries(zuIntList* numbers, zuVec3fList* vectors, int vertexCount)
{
    if (!numbers) return 0;
    // Anything behind the first marker is ignored here and cut off further down, as blending would
    // not get past that marker either.
    int end = 0;
    while (end < numbers->getCount() && numbers->get(end) != zuMorphBase::kEndMarker) ++end;
    // Without a vector list nothing is available, so all numbers count as dropped and only the
    // marker remains.
    const int available = vectors ? vectors->getCount() : 0;
    int kept = 0, dropped = 0;
    for (int i = 0; i < end; ++i) {
        const int32_t v = numbers->get(i);
        if (v < 0 || v >= vertexCount || i >= available) {
            ++dropped;
            continue;
        }
        // Entries are compacted in place. The write position never passes the read position, so no
        // entry is overwritten before it is read. With 8 vertices, the numbers 3, 9, 4, marker
        // become 3, 4, marker, and the second vector goes along with the 9.
        numbers->set(kept, v);
        if (vectors) vectors->set(kept, vectors->get(i));
        ++kept;
    }
    // True when the first marker is also the last element. A list without a marker, or with
    // numbers behind it, is rewritten even if no entry was dropped.
    const bool closed = end < numbers->getCount() && end + 1 == numbers->getCount();
    if (dropped || !closed) {
        numbers->truncate(kept);
        numbers->append(zuMorphBase::kEndMarker);
        // Vectors are cut only after a drop. Surplus vectors behind a complete number list stay,
        // since no number refers to them.
        if (vectors && dropped) vectors->truncate(kept);
    }
    return dropped;
}

} // namespace

// ---- the base ---------------------------------------------------------------------------------

bool zuMorphBase::configurePrimitive(int type, unsigned int count, unsigned int offset)
{
    // These three values are stored before the strip lengths are sized, so they are in place even
    // when the call returns false.
    _primType = type;
    _numPrims = count;
    _offset = offset;
    if (type == Qel::Gfx::ZU_GFX_DRAW_LINE_STRIP || type == Qel::Gfx::ZU_GFX_DRAW_TRIANGLE_STRIP ||
        type == Qel::Gfx::ZU_GFX_DRAW_TRIANGLE_FAN) {
        // Strips and fans vary in vertex count, so they need one length per primitive; the other
        // types follow from the primitive count alone. An existing length array is reused and
        // resized.
        if (!_stripLengths)
            _stripLengths =
                Qel::Core::zuAdopt(Qel::Gfx::zuPrimLengthArray::_instantiateFromPool(getMemoryPool()));
        if (!_stripLengths->setCount(int(count))) return false;
    }
    return true;
}

// Has an effect only after configurePrimitive has made the length array for a strip or fan type,
// and only for an index inside it. Other calls are ignored.
void zuMorphBase::setPrimitiveLength(unsigned int index, unsigned int length)
{
    if (_stripLengths && index < unsigned(_stripLengths->getCount()))
        _stripLengths->set(int(index), int32_t(length));
}

// A missing array or an index past its end reads as length 0, which lets setBase and transform
// loop over all primitives without checking first.
unsigned int zuMorphBase::getPrimitiveLength(unsigned int index)
{
    return (_stripLengths && index < unsigned(_stripLengths->getCount()))
               ? unsigned(_stripLengths->get(int(index)))
               : 0u;
}

// The number of targets is fixed by the first call with a positive count; later calls do nothing.
// Existing outer lists are kept and resized, and their entries are filled by the per-target
// setters.
void zuMorphBase::setMaxCoefficients(int count)
{
    if (_coefCount != 0 || count <= 0) return;
    _coefCount = count;
    if (!_posDispList) _posDispList = Qel::Core::zuAdopt(zuVec3fListList::_instantiate());
    if (!_posIndexList) _posIndexList = Qel::Core::zuAdopt(zuIntListList::_instantiate());
    if (!_normDispList) _normDispList = Qel::Core::zuAdopt(zuVec3fListList::_instantiate());
    if (!_normIndexList) _normIndexList = Qel::Core::zuAdopt(zuIntListList::_instantiate());
    if (!_posDispList->setCount(count)) return;
    if (!_posIndexList->setCount(count)) return;
    if (!_normDispList->setCount(count)) return;
    if (!_normIndexList->setCount(count)) return;
}

// Stores the vectors of one target and sorts them together with that target's numbers if these are
// already set. The sort works on the list passed in, so the caller sees its own vectors reordered.
// A null list is accepted and leaves nothing to sort.
void zuMorphBase::setDisplacements(zuVec3fListList* displacements, zuIntListList* indices, int target,
                                   zuVec3fList* vectors)
{
    if (!displacements || target < 0 || target >= displacements->getCount()) return;
    displacements->set(target, vectors);
    if (indices) sortWhenPaired(indices->get(target), vectors);
}

// Works on a copy because the numbers come in as const, while closing and sorting the list both
// change it. Changes the caller makes to its own list afterwards do not reach the target.
void zuMorphBase::setIndices(zuVec3fListList* displacements, zuIntListList* indices, int target,
                             const zuIntList* numbers)
{
    if (!indices || target < 0 || target >= indices->getCount()) return;
    zuSmartPointer<zuIntList> copy;
    if (numbers) {
        copy = Qel::Core::zuAdopt(static_cast<zuIntList*>(numbers->createCopy(Qel::Core::kCopyShallow)));
        // The marker is added only when the list does not end with one already. The pairing test
        // needs it, as it expects one number more than there are vectors, and blending stops at
        // it.
        if (copy->getCount() == 0 || copy->getLast() != kEndMarker) copy->append(kEndMarker);
    }
    indices->set(target, copy);
    if (displacements && copy) sortWhenPaired(copy, displacements->get(target));
}

void zuMorphBase::setPositionDisplacementVec(int target, zuVec3fList* vectors)
{
    setDisplacements(_posDispList, _posIndexList, target, vectors);
}
void zuMorphBase::setNormalDisplacementVec(int target, zuVec3fList* vectors)
{
    setDisplacements(_normDispList, _normIndexList, target, vectors);
}
void zuMorphBase::setPositionIndexArray(int target, const zuIntList* numbers)
{
    setIndices(_posDispList, _posIndexList, target, numbers);
}
void zuMorphBase::setNormalIndexArray(int target, const zuIntList* numbers)
{
    setIndices(_normDispList, _normIndexList, target, numbers);
}
// The four getters give null while the outer list does not exist, and otherwise the entry itself,
// not a copy. rebuildVA and validateTargets depend on this, as both change the number lists
// through it.
zuVec3fList* zuMorphBase::getPositionDisplacementVec(int target) const
{
    return _posDispList ? _posDispList->get(target) : nullptr;
}
zuIntList* zuMorphBase::getPositionIndexArray(int target) const
{
    return _posIndexList ? _posIndexList->get(target) : nullptr;
}
zuVec3fList* zuMorphBase::getNormalDisplacementVec(int target) const
{
    return _normDispList ? _normDispList->get(target) : nullptr;
}
zuIntList* zuMorphBase::getNormalIndexArray(int target) const
{
    return _normIndexList ? _normIndexList->get(target) : nullptr;
}

// Repairs the lists of all targets against the current vertex count and returns false if entries
// had to go. The lists are already repaired by then, so callers may ignore the result. Without a
// vertex array there is no count to check against, and the lists stay as they are.
bool zuMorphBase::validateTargets()
{
    if (!_vertexArray) return true;
    const int vertexCount = _vertexArray->getVertexCount();
    int dropped = 0;
    for (int k = 0; k < _coefCount; ++k) {
        dropped += keepValidEntries(getPositionIndexArray(k), getPositionDisplacementVec(k), vertexCount);
        dropped += keepValidEntries(getNormalIndexArray(k), getNormalDisplacementVec(k), vertexCount);
    }
    if (dropped)
        zuReportWarning(
            "morph base: %d target entries name vertices the base does not have (%d); they are dropped",
            dropped, vertexCount);
    return dropped == 0;
}

void zuMorphBase::postFileRead()
{
    zuObject::postFileRead();
    // Comes after the base class has finished its own work. The lists come from the file here and
    // have not passed through the setters that close and sort them.
    validateTargets();
}

// ---- the CPU-blended instance -----------------------------------------------------------------

void zuMorphInstance::setCoefficient(int target, float weight)
{
    // Only stores the weight. The vertices change at the next rebuildVA, which notices the
    // difference from the old weight.
    if (_coef && target >= 0 && target < _coef->getCount()) _coef->set(target, weight);
}

float zuMorphInstance::getCoefficient(int target) const
{
    return (_coef && target >= 0 && target < _coef->getCount()) ? _coef->get(target) : 0.0f;
}

void zuMorphInstance::setBase(zuMorphBase* base)
{
    // Holds a reference for the whole call, so the base stays alive while the members that may own
    // it are reassigned.
    zuSmartPointer<zuMorphBase> held(base);
    // Done before anything is built from the base, so that the target lists fit the vertices
    // copied below.
    if (base) base->validateTargets();
    _base = base;
    _morphVa.reset();
    const int targets = base ? base->getCoefficientCount() : 0;
    if (const zuVertexArray* source = base ? base->getVertexArray() : nullptr) {
        _morphVa = Qel::Core::zuAdopt(zuVertexArray::_instantiate());
        const int n = source->getVertexCount();
        // The copy has the base's format and storage, but its usage also carries the flag for
        // per-frame rewriting, since rebuildVA writes into it.
        if (!_morphVa->configure(source->getFormat(), n, source->getUsage() | kUsageRewritten,
                                 source->getStorage())) {
            // The growth was refused (the load's budget): no morphed copy.
            _morphVa.reset();
            return;
        }
        // The copy starts out equal to the base. rebuildVA depends on this, because it writes only
        // vertices named by active targets and leaves the rest untouched.
        for (int i = 0; i < n; ++i) zuVertexArray::copyVertex(_morphVa, i, source, i, source->getFormat());
        _morphVa->finish();
    }
    // Current and old weights both start at 0, which matches the unmorphed copy, so no rebuild
    // happens until a weight is changed.
    _coef = Qel::Core::zuAdopt(zuFloatList::_instantiate());
    _oldCoef = Qel::Core::zuAdopt(zuFloatList::_instantiate());
    _coefSource = Qel::Core::zuAdopt(Qel::Core::zuUnsignedCharList::_instantiate());
    for (int k = 0; k < targets; ++k) {
        _coef->append(0.0f);
        _oldCoef->append(0.0f);
        _coefSource->append(0);
    }
    // Removes the drawable of the previous base, so the instance ends up with just the one
    // appended below. A null base leaves it with none.
    setAttrCount(0);
    if (!base) return;
    zuSmartPointer<zuGeometryAttr> drawable = Qel::Core::zuAdopt(zuGeometryAttr::_instantiate());
    drawable->setVertexArray(_morphVa);
    // Indices and primitive layout come from the base; only the vertices are the instance's own.
    drawable->setIndexArray(base->getIndexArray());
    drawable->setPrimitive(base->getPrimitiveType(), int(base->getPrimitiveCount()), int(base->getOffset()));
    const int type = base->getPrimitiveType();
    if (type == Qel::Gfx::ZU_GFX_DRAW_LINE_STRIP || type == Qel::Gfx::ZU_GFX_DRAW_TRIANGLE_STRIP ||
        type == Qel::Gfx::ZU_GFX_DRAW_TRIANGLE_FAN) {
        zuSmartPointer<Qel::Gfx::zuPrimLengthArray> lengths =
            Qel::Core::zuAdopt(Qel::Gfx::zuPrimLengthArray::_instantiate());
        for (unsigned i = 0; i < base->getPrimitiveCount(); ++i)
            lengths->append(int32_t(base->getPrimitiveLength(i)));
        drawable->setPrimitiveLengths(lengths);
    }
    appendAttr(drawable);
}

// Tells whether one of the first `count` weights differs from the value last blended. If the
// weight lists do not exist yet, they are made here with zeros, and the answer is then false.
bool zuMorphInstance::updateCoef(int count)
{
    if (!_coef) {
        _coef = Qel::Core::zuAdopt(zuFloatList::_instantiate());
        _oldCoef = Qel::Core::zuAdopt(zuFloatList::_instantiate());
        _coefSource = Qel::Core::zuAdopt(Qel::Core::zuUnsignedCharList::_instantiate());
        for (int k = 0; k < getCoefficientCount(); ++k) {
            _coef->append(0.0f);
            _oldCoef->append(0.0f);
            _coefSource->append(0);
        }
    }
    if (!_oldCoef) return false;
    const int n = std::min({count, _coef->getCount(), _oldCoef->getCount()});
    for (int k = 0; k < n; ++k)
        if (_coef->get(k) != _oldCoef->get(k)) return true;
    return false;
}

bool zuMorphInstance::rebuildVA()
{
    zuMorphBase* base = activeBase();
    if (!base || !_morphVa) return false;
    const int count = base->getCoefficientCount();
    // Unchanged weights mean the copy is already right, so the vertex arrays are not even opened.
    if (!updateCoef(count)) return false;
    zuVertexArray* source = base->getVertexArray();
    if (!source) return false;
    const int targets = std::min({count, _coef->getCount(), _oldCoef->getCount()});

    // The getters are passed as member pointers so that one test serves positions and normals. A
    // component is opened only if some target has both a number list and at least one displacement
    // for it.
    auto hasTargetLists = [&](zuIntList* (zuMorphBase::*indices)(int) const,
                              zuVec3fList* (zuMorphBase::*vectors)(int) const) {
        for (int k = 0; k < targets; ++k) {
            const zuVec3fList* d = (base->*vectors)(k);
            if ((base->*indices)(k) && d && d->getCount() > 0) return true;
        }
        return false;
    };
    const zuVertexFormat morphFormat(_morphVa->getFormat()), baseFormat(source->getFormat());
    const bool positions =
        morphFormat.hasPosition() && baseFormat.hasPosition() &&
        hasTargetLists(&zuMorphBase::getPositionIndexArray, &zuMorphBase::getPositionDisplacementVec);
    const bool normals =
        morphFormat.hasNormal() && baseFormat.hasNormal() &&
        hasTargetLists(&zuMorphBase::getNormalIndexArray, &zuMorphBase::getNormalDisplacementVec);

    int morphCount = 0, baseCount = 0, normalCount = 0;
    auto* morphPositions =
        positions ? static_cast<zuVec3f*>(_morphVa->openComponent(
                        zuVertexArray::kPositionComponent, zuVertexArray::kWrite, nullptr, &morphCount))
                  : nullptr;
    auto* basePositions =
        positions ? static_cast<const zuVec3f*>(source->openComponent(
                        zuVertexArray::kPositionComponent, zuVertexArray::kRead, nullptr, &baseCount))
                  : nullptr;
    auto* morphNormals =
        normals ? static_cast<zuVec3f*>(_morphVa->openComponent(zuVertexArray::kNormalComponent,
                                                                zuVertexArray::kWrite, nullptr, &normalCount))
                : nullptr;
    auto* baseNormals = normals
                            ? static_cast<const zuVec3f*>(source->openComponent(
                                  zuVertexArray::kNormalComponent, zuVertexArray::kRead, nullptr, &baseCount))
                            : nullptr;
    // A vertex must exist in both arrays, because it is read from one and written to the other.
    const int vertices = std::min(_morphVa->getVertexCount(), source->getVertexCount());
    // One bit per vertex tells whether this rebuild has already written it. The first target to
    // touch a vertex starts from the base value and later ones add to the result. With base 1 and
    // contributions 0.5 x 2 and 0.25 x 4, the value goes from 1 to 2 to 3; without the bit, the
    // second target would start again at 1 and end at 2.
    _dirty->setBitCount(unsigned(_morphVa->getVertexCount()));
    _dirty->clearAll();
    _dirtyNormal->setBitCount(unsigned(_morphVa->getVertexCount()));
    _dirtyNormal->clearAll();

    // Adds w x displacement to each listed vertex, starting from the base
    // unless the vertex was already written in this rebuild.
    auto blend = [&](zuIntList* numbers, const zuVec3fList* vectors, float w, zuVec3f* out,
                     const zuVec3f* base, zuBitMask* dirty) {
        if (!numbers) return;
        if (numbers->getCount() == 0) {
            numbers->append(zuMorphBase::kEndMarker);
            return;
        }
        const int available = vectors ? vectors->getCount() : 0;
        for (int i = 0; i < numbers->getCount(); ++i) {
            const int32_t v = numbers->get(i);
            if (v == zuMorphBase::kEndMarker) break;
            // Checked again at blend time because the lists can be replaced after validateTargets
            // has run. A bad entry is skipped and the rest still apply.
            if (v < 0 || v >= vertices || i >= available) continue;
            zuVec3f p = dirty->isOn(unsigned(v)) ? out[v] : base[v];
            // A zero weight adds nothing, but the vertex is still written below, which puts it
            // back to its base value.
            if (w != 0.0f) p += vectors->get(i) * w;
            out[v] = p;
            dirty->setBit(unsigned(v));
        }
    };
    for (int k = 0; k < targets; ++k) {
        const float w = _coef->get(k);
        // A target is skipped only if it is 0 now and was 0 before. One that fell from 0.5 to 0
        // must run once more to take its displacement out. One with an unchanged weight other than
        // 0 must run too, since vertices it shares restart from the base.
        if (w == 0.0f && _oldCoef->get(k) == 0.0f) continue;
        if (morphPositions && basePositions)
            blend(base->getPositionIndexArray(k), base->getPositionDisplacementVec(k), w, morphPositions,
                  basePositions, _dirty);
        if (morphNormals && baseNormals)
            blend(base->getNormalIndexArray(k), base->getNormalDisplacementVec(k), w, morphNormals,
                  baseNormals, _dirtyNormal);
        // Remembers what was blended, so the next call with the same weights returns early from
        // updateCoef.
        _oldCoef->set(k, w);
    }
    // Adding displacements changes a normal's length, so the normals written in this pass are
    // scaled back to length 1. This happens only when positions are open as well; untouched
    // normals are left alone.
    if (morphPositions && morphNormals)
        for (int v = 0; v < std::min(morphCount, normalCount); ++v)
            if (_dirtyNormal->isOn(unsigned(v))) morphNormals[v].normalize();
    // Closing follows the same flags as opening, so each opened component is closed once in both
    // arrays.
    if (positions) {
        _morphVa->closeComponent(zuVertexArray::kPositionComponent);
        source->closeComponent(zuVertexArray::kPositionComponent);
    }
    if (normals) {
        _morphVa->closeComponent(zuVertexArray::kNormalComponent);
        source->closeComponent(zuVertexArray::kNormalComponent);
    }
    // Reports that weights had changed, even if neither component had anything to blend.
    return true;
}

void zuMorphInstance::update()
{
    if (_morphVa) rebuildVA();
}

void zuMorphInstance::update(int64_t time)
{
    // The sequence writes the weights before the blend reads them; the other way round, the shape
    // would lag one call behind.
    if (_morphSeq && _coef) _morphSeq->update(_coef, time);
    update();
}

void zuMorphInstance::transform(const zuMatrix44f& m)
{
    // The first transform takes a deep copy of the base, so other instances sharing it keep their
    // shape. Later calls change that private copy directly.
    if (!_privateBase) {
        if (!_base) return;
        _privateBase = Qel::Core::zuAdopt(static_cast<zuMorphBase*>(_base->createCopy(Qel::Core::kCopyDeep)));
        _base.reset();
    }
    zuMorphBase* base = _privateBase;
    // Displacements are offsets, not places, so they go through transformVectors rather than
    // transformPoints: a translation must move the base vertices but not lengthen the offsets.
    // Missing lists and empty targets are skipped.
    auto transformLists = [](zuVec3fListList* lists, const zuMatrix44f& by) {
        for (int k = 0; lists && k < lists->getCount(); ++k)
            if (zuVec3fList* l = lists->get(k); l && l->getCount() > 0)
                by.transformVectors(l->getData(), l->getData(), l->getCount());
    };
    // The vertices the primitives reach.
    auto reached = [&](int editCount) {
        // With an index array, no range is worked out and all vertices count as reached.
        if (base->getIndexArray()) return editCount;
        const unsigned prims = base->getPrimitiveCount();
        // Summed in 64 bits, because three times a large 32-bit primitive count would wrap. The
        // result is then limited to the vertices that exist. Five triangles over 12 vertices ask
        // for 15 and get 12.
        int64_t n = 0;
        switch (base->getPrimitiveType()) {
        case Qel::Gfx::ZU_GFX_DRAW_POINTS: n = prims; break;
        case Qel::Gfx::ZU_GFX_DRAW_LINES: n = 2 * int64_t(prims); break;
        case Qel::Gfx::ZU_GFX_DRAW_TRIANGLES: n = 3 * int64_t(prims); break;
        case Qel::Gfx::ZU_GFX_DRAW_LINE_STRIP:
        case Qel::Gfx::ZU_GFX_DRAW_TRIANGLE_STRIP:
        case Qel::Gfx::ZU_GFX_DRAW_TRIANGLE_FAN:
            for (unsigned i = 0; i < prims; ++i) n += base->getPrimitiveLength(i);
            break;
        default: n = 0; break;
        }
        return int(std::min<int64_t>(n, editCount));
    };
    zuVertexArray* va = base->getVertexArray();
    // Without a vertex array the format is 0, and both blocks below rely on that reporting neither
    // positions nor normals.
    const zuVertexFormat format(va ? va->getFormat() : 0);
    if (format.hasPosition()) {
        int stride = 0, count = 0;
        auto* p = static_cast<unsigned char*>(
            va->openComponent(zuVertexArray::kPositionComponent, zuVertexArray::kReadWrite, &stride, &count));
        const int n = reached(count);
        // Tightly packed positions are transformed in one call. Interleaved ones are stepped
        // through by the stride in bytes.
        if (stride == int(sizeof(zuVec3f)))
            m.transformPoints(reinterpret_cast<zuVec3f*>(p), reinterpret_cast<zuVec3f*>(p), n);
        else
            for (int i = 0; i < n; ++i) {
                auto* v = reinterpret_cast<zuVec3f*>(p + size_t(i) * size_t(stride));
                *v = m.transformPoint(*v);
            }
        va->closeComponent(zuVertexArray::kPositionComponent);
        transformLists(base->getPositionDisplacementLists(), m);
    }
    zuMatrix44f normalMatrix;
    // Normals need the inverse transpose to stay perpendicular to the surface: a scale of 2 along
    // x multiplies their x by 0.5. A matrix without an inverse leaves normals and their
    // displacements unchanged.
    if (format.hasNormal() && normalMatrix.invert(m) == Qel::Core::kSuccess) {
        normalMatrix.transpose();
        int stride = 0, count = 0;
        auto* p = static_cast<unsigned char*>(
            va->openComponent(zuVertexArray::kNormalComponent, zuVertexArray::kReadWrite, &stride, &count));
        const int n = reached(count);
        for (int i = 0; i < n; ++i) {
            auto* v = reinterpret_cast<zuVec3f*>(p + size_t(i) * size_t(stride));
            *v = normalMatrix.transformVector(*v);
        }
        va->closeComponent(zuVertexArray::kNormalComponent);
        transformLists(base->getNormalDisplacementLists(), normalMatrix);
    }
    // Builds the morphed copy anew from the transformed base, which also sets all weights back to
    // 0.
    setBase(base);
    // setBase holds the base as the shared one: the instance owns it alone.
    _base.reset();
}

void zuMorphInstance::postFileRead()
{
    zuGeometry::postFileRead();
    // Gives loaded geometry the same usage flag that setBase puts on the copy it makes.
    updateUsageFlags(kUsageRewritten, true);
}

// ---- the instance blended by the core ---------------------------------------------------------

void zuMorphInstance2::update(int64_t time)
{
    if (_morphSequence) _morphSequence->update(_coefficient, time);
    updateCoefficientList();
}

void zuMorphInstance2::updateCoefficientList()
{
    // The index list is built from scratch on each call, so targets whose weight has faded drop
    // out by themselves.
    _nonNullCoefficientIndex->removeAll();
    for (int i = 0; i < _coefficient->getCount(); ++i) {
        const float w = _coefficient->get(i);
        if (w > kNegligibleWeight || w < -kNegligibleWeight) _nonNullCoefficientIndex->append(i);
    }
    if (!_morphGeometry) return;
    const int n = _nonNullCoefficientIndex->getCount();
    // The count is set before the entries, which then fill it without gaps. If 0.5 and 1 are above
    // the threshold, weights 0, 0.5, 0, 1 give two entries: 0.5 for target 1 and 1 for target 3.
    _morphGeometry->setMorphListCount(n);
    for (int j = 0; j < n; ++j) {
        const int target = _nonNullCoefficientIndex->get(j);
        _morphGeometry->setMorphListEntry(j, _coefficient->get(target), target);
    }
}

// ---- render functions -------------------------------------------------------------------------

ZU_TRAVERSAL_RETURN zuCommonTraverseMorphInstance(zuTraversal* traversal, zuObject* object)
{
    // An invisible instance is left before its sequence or blend costs any time. Nothing is lost,
    // as the weights are computed from the absolute time when it is next seen.
    auto* morph = static_cast<zuMorphInstance*>(object);
    if (morph->getFlags() & zuNode::IS_INVISIBLE) return ZU_TRAVERSAL_CONTINUE;
    if (zuMorphSequence* sequence = morph->getMorphSequence())
        sequence->update(morph->getCoeffList(), traversal->getTimeAsLong());
    if (morph->getMorphVertexArray()) morph->rebuildVA();
    return zuCommonTraverseGeometry(traversal, object);
}

ZU_TRAVERSAL_RETURN zuCommonTraverseMorphInstance2(zuTraversal* traversal, zuObject* object)
{
    auto* t = static_cast<zuCommonTraversal*>(traversal);
    auto* morph = static_cast<zuMorphInstance2*>(object);
    if (morph->getFlags() & zuNode::IS_INVISIBLE) return ZU_TRAVERSAL_CONTINUE;
    if (zuMorphSequence* sequence = morph->getMorphSequence())
        sequence->update(morph->getCoefficient(), t->getTimeAsLong());
    morph->updateCoefficientList();
    zuAttrStackManager* m = t->getAttrStackManager();
    Qel::Attrs::zuNormalizeNormalsStateAttr* normalize = t->getNormalizeNormalsEnable();
    // The attribute is pushed only for this geometry. The traversal result is kept in a variable
    // so that the matching pop happens before returning.
    if (normalize) m->pushAttr(normalize);
    ZU_TRAVERSAL_RETURN r = zuCommonTraverseGeometry(traversal, object);
    if (normalize) m->popAttr(normalize);
    return r;
}

// The dirty masks and the two lists of the second instance type are marked as created and used
// above without null tests. The coefficient lists of the first type are not, which is why
// updateCoef makes them when needed.
ZU_CLASS(zuMorphBase, zuObject, ZU_CONCRETE, ZU_FIELD(vertexArray), ZU_FIELD(indexArray), ZU_FIELD(vertCount),
         ZU_FIELD(coefCount), ZU_FIELD(posDispList), ZU_FIELD(posIndexList), ZU_FIELD(normDispList),
         ZU_FIELD(normIndexList), ZU_FIELD(primType).setDefault(0).setEnum(&Qel::Gfx::getZU_GFX_DRAWMetaEnum),
         ZU_FIELD(numPrims), ZU_FIELD(offset), ZU_FIELD(primLengths), ZU_FIELD(stripLengths))
ZU_CLASS(zuMorphInstance, zuGeometry, ZU_CONCRETE, ZU_FIELD(base), ZU_FIELD(coef), ZU_FIELD(oldCoef),
         ZU_FIELD(coefSource), ZU_FIELD(dirty).created().runTime(), ZU_FIELD(morphVa), ZU_FIELD(morphSeq),
         ZU_FIELD(privateBase), ZU_FIELD(dirtyNormal).created().runTime())
ZU_CLASS(zuMorphInstance2, zuGeometry, ZU_CONCRETE, ZU_FIELD(coefficient).created(),
         ZU_FIELD(nonNullCoefficientIndex).created(), ZU_FIELD(morphSequence), ZU_FIELD(morphGeometry))

} // namespace Qel::Sg
