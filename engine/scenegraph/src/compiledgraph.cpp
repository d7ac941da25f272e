#include <zusg/zuCompileTraversal.h>
#include <zusg/zuCompiledGraph.h>

#include <algorithm>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Qel::Sg {

using Qel::Attrs::zuBlendMatricesAttr;
using Qel::Attrs::zuBlendMatrixPaletteAttr;
using Qel::Attrs::zuClearAttr;
using Qel::Attrs::zuDisplayListAttr;
using Qel::Attrs::zuMatrixOptStateAttr;
using Qel::Attrs::zuVertexBlendMatrixListAttr;
using Qel::Core::zuAdopt;

bool zuCompiledGraph::_generateBound = true;

namespace {

zuSmartPointer<zuAttr> copyOf(const zuAttr* a)
{
    zuSmartPointer<zuObject> made = a->getType()->createInstanceRef(a->getMemoryPool());
    auto* copy = zuAttr::dynamicCast(made.get());
    if (!copy) return {};
    copy->copyFrom(a);
    return zuSmartPointer<zuAttr>(copy);
}

} // namespace

// ---- compiling ---------------------------------------------------------------------------------

void zuCompiledGraph::appendDisplayListAttr(zuAttr* attr, const zuAttr* skip)
{
    // Nested display lists are expanded in order with a stack of their
    // lists; a list already being expanded is not entered again.
    std::vector<std::pair<const zuAttrList*, int>> open;
    auto enter = [&](zuAttr* a) {
        auto* nested = zuDisplayListAttr::dynamicCast(a);
        if (!nested) {
            if (a && a != skip) list()->append(a);
            return;
        }
        const zuAttrList* attrs = nested->getAttrs();
        for (const auto& entry : open)
            if (entry.first == attrs) return;
        open.emplace_back(attrs, 0);
    };
    enter(attr);
    while (!open.empty()) {
        const zuAttrList* attrs = open.back().first;
        const int i = open.back().second++;
        if (i >= attrs->getCount()) {
            open.pop_back();
            continue;
        }
        enter(attrs->get(i));
    }
}

void zuCompiledGraph::processDefaultAttrs(const zuAttrStackManager* stacks)
{
    auto isDefault = [&](const zuAttr* a) {
        return a && stacks->getDefaultAttr(a->getType(), a->getUnit()) == a;
    };
    if (_priorStateUsage == kNotUsed) {
        for (int i = list()->getCount() - 1; i >= 0; --i)
            if (isDefault(list()->get(i))) list()->remove(i);
        return;
    }
    if (_priorStateUsage == kUsed)
        while (list()->getCount() && isDefault(list()->getLast())) list()->pop();
    for (int i = 0, n = list()->getCount(); i < n; ++i) {
        zuAttr* a = list()->get(i);
        if (!isDefault(a)) continue;
        zuAttr* placed = nullptr;
        if (!zuLightStateAttr::dynamicCast(a)) {
            for (int k = 0; k < _dupDefaultAttrs->getCount() && !placed; ++k) {
                zuAttr* dup = _dupDefaultAttrs->get(k);
                if (dup->getType() == a->getType() && dup->isAlikeShallow(a)) placed = dup;
            }
        }
        if (!placed) {
            zuSmartPointer<zuAttr> copy = copyOf(a);
            if (!copy) continue;
            _dupDefaultAttrs->append(copy);
            placed = copy;
        }
        _destRestoreAttrPtr->append(i);
        setSlot(i, placed);
        _restoreAttrs->append(placed);
    }
}

void zuCompiledGraph::processMvms(const zuCompileTraversal* t)
{
    std::unordered_map<const zuAttr*, int> recorded;
    const Qel::Attrs::zuModelViewMatrixAttrList* mvms = t->getMvmList();
    for (int i = 0; i < mvms->getCount(); ++i) recorded.emplace(mvms->get(i), i);
    std::vector<std::pair<int, int>> slots; // (record, slot)
    for (int k = 0; k < list()->getCount(); ++k) {
        auto it = recorded.find(list()->get(k));
        if (it != recorded.end()) slots.emplace_back(it->second, k);
    }
    std::stable_sort(slots.begin(), slots.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [record, slot] : slots) {
        _srcMvmAttrIdx->append(record);
        _destMvmAttrPtr->append(slot);
    }
}

zuCompiledGraph::zuCompileError zuCompiledGraph::convertVbmlas(const zuCompileTraversal* t)
{
    const Qel::Utils::zuNonRefCountedMatrixObjectList* recorded = t->getMatrixObjects();
    auto addRecord = [&](zuBlendMatrixPaletteAttr* palette, int slot) {
        zuSmartPointer<zuBlendListRecord> r =
            zuAdopt(zuBlendListRecord::_instantiateFromPool(getMemoryPool()));
        r->_attr = palette;
        r->_fwdPtr = slot;
        _bRecList->append(r);
    };
    for (int k = 0; k < list()->getCount(); ++k) {
        zuAttr* a = list()->get(k);
        if (auto* blendList = zuVertexBlendMatrixListAttr::dynamicCast(a)) {
            // Joint skinning beside bone and blend selects: one replay
            // cannot serve both matrix sources.
            if (_isSkin) return kSkinGraphEncountered;
            zuSmartPointer<zuBlendMatrixPaletteAttr> palette =
                zuAdopt(zuBlendMatrixPaletteAttr::_instantiateFromPool(getMemoryPool()));
            Qel::Core::zuIntList* indices = palette->getPalette();
            // Without room (the load's budget) the graph is drawn through its
            // children, as for a matrix it cannot name.
            if (!indices->setCount(blendList->getMatrixCount()))
                return kVertexBlendMatrixListUnknownMatrixObject;
            for (int j = 0; j < blendList->getMatrixCount(); ++j) {
                // A matrix the compilation did not record would be drawn
                // with the wrong bone: the graph is drawn through its children.
                const int at = recorded->find(blendList->getMatrix(j));
                if (at < 0) return kVertexBlendMatrixListUnknownMatrixObject;
                indices->set(j, at);
            }
            setSlot(k, palette);
            addRecord(palette, k);
        } else if (auto* palette = zuBlendMatrixPaletteAttr::dynamicCast(a)) {
            addRecord(palette, k);
        } else if (zuMatrixOptStateAttr::dynamicCast(a) && _matOptStateAttr) {
            setSlot(k, _matOptStateAttr);
        }
    }
    return kNone;
}

zuCompiledGraph::zuCompileError zuCompiledGraph::compile(zuVisualContext* vc)
{
    reset();
    zuSmartPointer<zuCompileTraversal> t = zuAdopt(zuCompileTraversal::_instantiateFromPool(getMemoryPool()));
    t->setVisualContext(vc);
    if (zuMatrixOptStateAttr* opt = t->getMatrixOptAttr()) {
        zuSmartPointer<zuAttr> copy = copyOf(opt);
        _matOptStateAttr = zuMatrixOptStateAttr::dynamicCast(copy.get());
    }
    // The children under a temporary group, which they accept as a further parent.
    zuSmartPointer<zuGroup> scratch = zuAdopt(zuGroup::_instantiateFromPool(getMemoryPool()));
    for (int i = 0, n = getChildCount(); i < n; ++i)
        if (zuNode* child = getChild(i)) scratch->appendChild(child);

    zuCompileError result = kNone;
    if (scratch->getChildCount() == 0) {
        result = kNothingToCompile;
    } else {
        t->reset();
        t->apply(scratch);
        zuDisplayListAttr* output = t->getOutput();
        zuAttrStackManager* stacks = t->getAttrStackManager();
        if (t->getContainsShader()) {
            result = kShaderEncountered;
        } else {
            // The frame's closing clear is not state: it stays out of the list.
            appendDisplayListAttr(output, stacks->getDefaultAttr(zuClearAttr::getClassMeta()));
            if (!compiled()) {
                result = kNoOutputGenerated;
            } else {
                for (int i = 0; i < t->getMvmList()->getCount(); ++i) {
                    _mvmList->append(t->getMvmList()->get(i));
                    _xformInfoList->append(t->getXformInfoList()->get(i));
                }
                _moCount = t->getMatrixObjects()->getCount();
                _isSkin = t->getIsSkin();
                // A skin's geometry moves with the bones: no bound is kept for it.
                if (_generateBound && !_isSkin && t->getBound() && !getBound()) {
                    zuSmartPointer<Qel::Math::zuAABox> box =
                        zuAdopt(Qel::Math::zuAABox::_instantiateFromPool(getMemoryPool()));
                    box->set(t->getBound()->getMin(), t->getBound()->getMax());
                    setBound(box);
                }
                for (int i = 0, n = t->getEnvironmentShaders()->getCount(); i < n; ++i)
                    _environmentShader2List->append(t->getEnvironmentShaders()->get(i));
                processDefaultAttrs(stacks);
                processMvms(t);
                result = convertVbmlas(t);
            }
        }
    }
    while (scratch->getChildCount()) scratch->removeChild(scratch->getChildCount() - 1);
    if (result != kNone) reset();
    _lastCompileResult = result;
    return result;
}

// ---- replay -------------------------------------------------------------------------------------

zuCompiledGraph::zuCompileError zuCompiledGraph::traverse(zuCommonTraversal* t)
{
    if (_lastCompileResult != kNone) return zuCompileError(_lastCompileResult);
    if (!compiled()) {
        const zuCompileError r = compile(t->getVisualContext());
        if (r != kNone) return r;
    }
    // A skin is drawn with the palettes of its actor; without them, or with
    // a bone outside them, the children are walked as the render
    // traversal walks them (its selects draw nothing there).
    if (_isSkin && !palettesServe(t)) return kSkinGraphEncountered;
    const zuMatrix44f* bones = t->getCurrentBoneMatrixPalette();
    zuAttrStackManager* stacks = t->getAttrStackManager();
    const zuMatrix44f* top = t->getTopMatrix();
    const zuMatrix44f view = top ? *top : zuMatrix44f::identity();
    const int64_t time = t->getTimeAsLong();
    _instMvmAttrPtr->removeAll();
    if (_compiledList->getRefCount() > 1) {
        // Drawn again while an earlier output still holds the list (the graph
        // under two parents in one frame): that output keeps its values.
        zuSmartPointer<zuDisplayListAttr> fresh =
            zuAdopt(zuDisplayListAttr::_instantiateFromPool(getMemoryPool()));
        for (int i = 0, n = list()->getCount(); i < n; ++i) fresh->append(list()->get(i));
        _compiledList = fresh;
    }

    // Restore slots take the state in force here (light states keep their copies).
    for (int k = 0; k < _destRestoreAttrPtr->getCount(); ++k) {
        zuAttr* restore = _restoreAttrs->get(k);
        if (!restore || zuLightStateAttr::dynamicCast(restore)) continue;
        if (zuAttr* current = stacks->getTopOrDefault(zuAttrStackManager::getAttrHandle(restore)))
            setSlot(_destRestoreAttrPtr->get(k), current);
    }

    // Environment-map shaders follow the view (cube-map texture matrices).
    for (int i = 0, n = _environmentShader2List->getCount(); i < n; ++i)
        if (zuEnvironmentMapShader2* shader = _environmentShader2List->get(i)) shader->update(t);

    // Matrix objects of joints, refilled from the traversal's pool.
    Qel::Utils::zuNonRefCountedMatrixObjectList* objects = t->getMatrixObjectList();
    objects->removeAll();
    for (int i = 0; i < _moCount; ++i) objects->append(t->getMatrixObjectPool()->allocate());

    // A model-view attribute per record: entry 0 the current model-view, a
    // bone select's its bone matrix over the actor's root matrix, a
    // vertex-blended geometry's inside an actor the root matrix, the others
    // local (animated) x parent's new matrix.
    const int records = _xformInfoList->getCount();
    for (int i = 0; i < records; ++i) {
        zuModelViewMatrixAttr* made = t->getModelViewMatrixAttrPool()->allocate();
        zuCompiledTransform* record = _xformInfoList->get(i);
        if (i == 0) {
            made->setMatrix(view);
        } else if (!record->_isNode && record->_boneIndex >= 0 && bones) {
            made->getMatrix().multiply(bones[record->_boneIndex], bones[0]);
        } else if (!record->_isNode && record->_boneIndex < 0 && bones &&
                   record->_parentIdx != zuCompiledTransform::kIdentityParent) {
            made->setMatrix(bones[0]);
        } else {
            zuMatrix44f& local = _mvmList->get(i)->getMatrix();
            if (record->_source) record->_source->getMatrix(local, time);
            const int parent = record->_parentIdx;
            if (parent >= 0 && parent < i)
                made->getMatrix().multiply(
                    local, static_cast<zuModelViewMatrixAttr*>(_instMvmAttrPtr->get(parent))->getMatrix());
            else
                made->setMatrix(local);
            const int mo = record->_moIdx;
            if (record->_invJoint && mo >= 0 && mo < objects->getCount())
                objects->get(mo)->getMatrix().multiply(*record->_invJoint, made->getMatrix());
        }
        _instMvmAttrPtr->append(made);
    }
    for (int k = 0; k < _destMvmAttrPtr->getCount(); ++k) {
        const int record = _srcMvmAttrIdx->get(k);
        if (record >= 0 && record < records) setSlot(_destMvmAttrPtr->get(k), _instMvmAttrPtr->get(record));
    }

    // Blend palettes: a skin's from the actor's blend matrices, others from
    // the recorded matrix objects.
    const zuMatrix44f* blend = t->getCurrentBlendMatrixPalette();
    for (int b = 0; b < _bRecList->getCount(); ++b) {
        zuBlendListRecord* rec = _bRecList->get(b);
        const Qel::Core::zuIntList* palette = rec->_attr->getPalette();
        zuBlendMatricesAttr* matrices = t->getBlendMatricesAttrPool()->allocate();
        // Without room for the palette the graph is drawn through its children.
        if (!matrices->resize(palette->getCount())) return kNoOutputGenerated;
        for (int i = 0; i < palette->getCount(); ++i) {
            const int at = palette->get(i);
            if (_isSkin)
                matrices->setEntry(i, blend[at]);
            else
                matrices->setEntry(i, at >= 0 && at < objects->getCount() ? objects->get(at)->getMatrix()
                                                                          : zuMatrix44f::identity());
        }
        setSlot(rec->_fwdPtr, matrices);
    }
    return kNone;
}

bool zuCompiledGraph::palettesServe(const zuCommonTraversal* t) const
{
    const zuMatrix44f* bones = t->getCurrentBoneMatrixPalette();
    const int boneCount = t->getCurrentBoneMatrixPaletteLength();
    for (int i = 1; i < _xformInfoList->getCount(); ++i) {
        const zuCompiledTransform* record = _xformInfoList->get(i);
        if (record->_isNode || record->_boneIndex < 0) continue;
        if (!bones || (boneCount >= 0 && record->_boneIndex >= boneCount)) return false;
    }
    const int blendCount = t->getCurrentBlendMatrixPaletteLength();
    for (int b = 0; b < _bRecList->getCount(); ++b) {
        if (!t->getCurrentBlendMatrixPalette()) return false;
        const Qel::Core::zuIntList* palette = _bRecList->get(b)->_attr->getPalette();
        for (int i = 0; i < palette->getCount(); ++i)
            if (palette->get(i) < 0 || palette->get(i) >= blendCount) return false;
    }
    return true;
}

ZU_TRAVERSAL_RETURN zuCommonTraverseCompiledGraph(zuTraversal* traversal, zuObject* object)
{
    auto* t = static_cast<zuCommonTraversal*>(traversal);
    auto* graph = static_cast<zuCompiledGraph*>(object);
    zuSorter* sorter = t->getSorter();
    t->getAttrStackManager()->flushUpdateAttrsNoReset(sorter->getDisplayList()->getAttrs());
    switch (graph->traverse(t)) {
    case zuCompiledGraph::kNone:
        sorter->appendAttr(graph->getCompiledDisplayList());
        return ZU_TRAVERSAL_CONTINUE;
    case zuCompiledGraph::kNothingToCompile:
    case zuCompiledGraph::kNoOutputGenerated: return ZU_TRAVERSAL_CONTINUE;
    default:
        return zuTraverseGroup(t, graph) == ZU_TRAVERSAL_STOP ? ZU_TRAVERSAL_STOP : ZU_TRAVERSAL_CONTINUE;
    }
}

// ---- recorded matrices ---------------------------------------------------------------------------

bool zuCompiledGraph::getTransform(int i, zuMatrix44f*& m) const
{
    if (i < 0 || i >= _xformInfoList->getCount() || i >= _mvmList->getCount() ||
        _xformInfoList->get(i)->_source)
        return false;
    m = &_mvmList->get(i)->getMatrix();
    return true;
}

bool zuCompiledGraph::setTransform(int i, const zuMatrix44f* m)
{
    zuMatrix44f* stored = nullptr;
    if (!m || !getTransform(i, stored)) return false;
    *stored = *m;
    return true;
}

bool zuCompiledGraph::getTransformSource(int i, zuTransformSource*& source) const
{
    if (i < 0 || i >= _xformInfoList->getCount()) return false;
    source = _xformInfoList->get(i)->_source;
    return true;
}

bool zuCompiledGraph::setTransformSource(int i, zuTransformSource* source)
{
    if (i < 0 || i >= _xformInfoList->getCount()) return false;
    _xformInfoList->get(i)->_source = source;
    return true;
}

// ---- life cycle ----------------------------------------------------------------------------------

void zuCompiledGraph::freeResources()
{
    // A graph whose read failed goes without its lists (the reader took its
    // references apart).
    const auto empty = [](auto& list) {
        if (list) list->removeAll();
    };
    empty(_mvmList);
    empty(_xformInfoList);
    empty(_bRecList);
    empty(_dupDefaultAttrs);
    empty(_destRestoreAttrPtr);
    empty(_environmentShader2List);
}

void zuCompiledGraph::reset()
{
    zuGroup::reset();
    freeResources();
    _restoreAttrs->removeAll();
    _srcMvmAttrIdx->removeAll();
    _destMvmAttrPtr->removeAll();
    _instMvmAttrPtr->removeAll();
    list()->removeAll();
    _moCount = 0;
    _lastCompileResult = kNone;
    _isSkin = false;
}

void zuCompiledGraph::userConstruct()
{
    zuGroup::userConstruct();
    if (Qel::Core::zuRegistry* r = Qel::Core::ZezCore::getGlobalRegistry()) {
        bool value = _generateBound;
        r->getValue(Qel::Core::zuRegistry::kSectionSceneGraph, "generateCompileGraphBounds", value,
                    _generateBound);
        _generateBound = value;
    }
}

void zuCompiledGraph::userRelease()
{
    freeResources();
    zuGroup::userRelease();
}

zuMetaEnum* zuCompiledGraph::getzuCompileErrorMetaEnum()
{
    return zuGetSgMetaEnum(zuSgEnum::CompiledGraphCompileError);
}
zuMetaEnum* zuCompiledGraph::getPriorStateUsageMetaEnum()
{
    return zuGetSgMetaEnum(zuSgEnum::CompiledGraphPriorStateUsage);
}

ZU_CLASS(zuCompiledTransform, zuObject, ZU_CONCRETE, ZU_FIELD(parentIdx).setDefault(-1).runTime(),
         ZU_FIELD(source).runTime(), ZU_FIELD(moIdx).setDefault(-1).runTime(), ZU_FIELD(invJoint).runTime(),
         ZU_FIELD(name).runTime(), ZU_FIELD(isNode).setDefault(true).runTime(),
         ZU_FIELD(isJointChainStart).runTime(), ZU_FIELD(boneIndex).runTime(), ZU_FIELD(joint).runTime())
ZU_CLASS(zuCompiledTransformList, Qel::Core::zuObjectList, ZU_CONCRETE)
ZU_CLASS(zuBlendListRecord, zuObject, ZU_CONCRETE, ZU_FIELD(attr).runTime(), ZU_FIELD(fwdPtr).runTime())
ZU_CLASS(zuBlendListRecordList, Qel::Core::zuObjectList, ZU_CONCRETE)
ZU_CLASS(zuCompiledGraph, zuGroup, ZU_CONCRETE, ZU_FIELD(compiledList).created().runTime(),
         ZU_FIELD(srcMvmAttrIdx).created().runTime(), ZU_FIELD(destMvmAttrPtr).created().runTime(),
         ZU_FIELD(instMvmAttrPtr).created().runTime(), ZU_FIELD(bRecList).created().runTime(),
         ZU_FIELD(priorStateUsage)
             .setDefault(int(zuCompiledGraph::kUsedAndRestored))
             .setEnum(&zuCompiledGraph::getPriorStateUsageMetaEnum),
         ZU_FIELD(destRestoreAttrPtr).created().runTime(), ZU_FIELD(restoreAttrs).created().runTime(),
         ZU_FIELD(dupDefaultAttrs).created().runTime(), ZU_FIELD(mvmList).created().runTime(),
         ZU_FIELD(xformInfoList).created().runTime(), ZU_FIELD(moCount).runTime(),
         ZU_FIELD(lastCompileResult).setEnum(&zuCompiledGraph::getzuCompileErrorMetaEnum).runTime(),
         ZU_FIELD(matOptStateAttr).runTime(), ZU_FIELD(environmentShader2List).created().runTime(),
         ZU_FIELD(isSkin).runTime())

} // namespace Qel::Sg
