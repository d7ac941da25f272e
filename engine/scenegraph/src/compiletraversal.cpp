#include <zusg/zuCompileTraversal.h>

#include <zusg/zuJoint.h>
#include <zusg/zuSkin.h>
#include <zusg/zuTransform.h>

#include <algorithm>

namespace Qel::Sg {

using Qel::Attrs::zuBlendMatricesAttr;
using Qel::Attrs::zuBlendMatrixPaletteAttr;
using Qel::Attrs::zuClearAttr;
using Qel::Attrs::zuVertexBlendMatrixListAttr;
using Qel::Attrs::zuVertexBlendStateAttr;
using Qel::Math::zuAABox;

zuTraversalFunctionList* zuCompileTraversal::travProcs = nullptr;

namespace {

zuCompileTraversal* compiler(zuTraversal* t) { return static_cast<zuCompileTraversal*>(t); }

ZU_TRAVERSAL_RETURN wrap(ZU_TRAVERSAL_RETURN r)
{
    return r == ZU_TRAVERSAL_STOP ? ZU_TRAVERSAL_STOP : ZU_TRAVERSAL_CONTINUE;
}

int modelViewHandle() { return zuAttrStackManager::getAttrHandle(zuModelViewMatrixAttr::getClassMeta(), 0); }

// A shader below: the compilation ends and the graph is drawn through its children.
ZU_TRAVERSAL_RETURN compileShaderStop(zuTraversal* traversal, zuObject*)
{
    compiler(traversal)->setContainsShader(true);
    return ZU_TRAVERSAL_STOP;
}

// An environment-map shader is drawn into the compiled list and kept for
// its per-frame update at replay.
ZU_TRAVERSAL_RETURN compileEnvironmentShader(zuTraversal* traversal, zuObject* object)
{
    auto* shader = static_cast<zuEnvironmentMapShader2*>(object);
    compiler(traversal)->getEnvironmentShaders()->append(shader);
    shader->shade(compiler(traversal));
    return ZU_TRAVERSAL_CONTINUE;
}

// Geometry: gathers its bound, then is drawn as the render traversal draws
// it, with its skinning matrices recorded: under a vertex-blend matrix list
// an identity entry and the list itself (its matrix objects are the
// joints' recorded ones); with vertex blending on, an entry that replay sets
// to the first bone matrix inside an actor and to the matrix in force
// elsewhere, as the render traversal draws.
ZU_TRAVERSAL_RETURN compileGeometry(zuTraversal* traversal, zuObject* object)
{
    zuCompileTraversal* t = compiler(traversal);
    auto* geometry = static_cast<zuGeometry*>(object);
    if (!geometry->getTriggerState()) return ZU_TRAVERSAL_CONTINUE;
    zuVec3f min(1e20f, 1e20f, 1e20f), max(-1e20f, -1e20f, -1e20f);
    bool any = false;
    for (int i = 0, n = geometry->getGeometryAttrCount(); i < n; ++i) {
        auto* attr = Qel::Attrs::zuGeometryAttr::dynamicCast(geometry->getGeometryAttr(i));
        zuVec3f a, b;
        if (!attr || !attr->getMinMax(a, b)) continue;
        min.set(std::min(min.x, a.x), std::min(min.y, a.y), std::min(min.z, a.z));
        max.set(std::max(max.x, b.x), std::max(max.y, b.y), std::max(max.z, b.z));
        any = true;
    }
    if (any) t->extendBound(min, max);
    if (geometry->getFlags() & zuNode::IS_INVISIBLE) return ZU_TRAVERSAL_CONTINUE;

    zuAttrStackManager* m = t->getAttrStackManager();
    const int listHandle = zuAttrStackManager::getAttrHandle(zuVertexBlendMatrixListAttr::getClassMeta(), 0);
    enum { kNothing, kMatrixList, kBoneMatrix } pushed = kNothing;
    if (auto* list = zuVertexBlendMatrixListAttr::dynamicCast(m->getTop(listHandle))) {
        t->recordSkinningMatrix(zuCompiledTransform::kIdentityParent, -1);
        m->fastPushAttr(list, listHandle);
        pushed = kMatrixList;
    } else if (auto* blend = zuVertexBlendStateAttr::dynamicCast(
                   m->getTopOrDefault(zuVertexBlendStateAttr::getClassMeta()));
               blend && blend->getState()) {
        t->recordSkinningMatrix(t->getTopRecordIndex(), -1);
        pushed = kBoneMatrix;
    }
    t->getSorter()->addGeometry(geometry, m);
    if (pushed == kMatrixList) m->fastPopAttr(listHandle);
    if (pushed != kNothing) m->fastPopAttr(modelViewHandle());
    return ZU_TRAVERSAL_CONTINUE;
}

// A joint: noted as the start of a joint chain when it is the outermost
// one, then recorded as a transform with its inverse bind matrix and
// matrix object.
ZU_TRAVERSAL_RETURN compileJoint(zuTraversal* traversal, zuObject* object)
{
    zuCompileTraversal* t = compiler(traversal);
    if (t->getJointChainCount() == 0) t->setJointBaseMvmIndex(t->getTopRecordIndex());
    t->incrementJointChainCount();
    const ZU_TRAVERSAL_RETURN r = zuCompileTraverseTransform(t, object);
    t->decrementJointChainCount();
    return r;
}

// A bone select: an entry that replay sets to the select's bone matrix
// over the actor's root matrix. A select of no bone draws nothing, as in
// the render traversal.
ZU_TRAVERSAL_RETURN compileBoneSelect(zuTraversal* traversal, zuObject* object)
{
    zuCompileTraversal* t = compiler(traversal);
    auto* select = static_cast<zuModelViewMatrixBoneSelect*>(object);
    t->setIsSkin(true);
    if (select->getMatrixIndex() < 0) return ZU_TRAVERSAL_CONTINUE;
    zuCompiledTransform* record = t->recordSkinningMatrix(t->getTopRecordIndex(), select->getMatrixIndex());
    record->_name = select->getName() ? select->getName() : "";
    const ZU_TRAVERSAL_RETURN r = zuTraverseGroup(t, select);
    t->getAttrStackManager()->fastPopAttr(modelViewHandle());
    return wrap(r);
}

// A blend select: a palette of the select's blend-matrix indices stands
// where the render traversal pushes the selected blend matrices; replay
// fills it from the actor's blend palette.
ZU_TRAVERSAL_RETURN compileBlendSelect(zuTraversal* traversal, zuObject* object)
{
    zuCompileTraversal* t = compiler(traversal);
    auto* select = static_cast<zuBlendMatrixSelect*>(object);
    t->setIsSkin(true);
    zuSmartPointer<zuBlendMatrixPaletteAttr> palette =
        Qel::Core::zuAdopt(zuBlendMatrixPaletteAttr::_instantiateFromPool(t->getMemoryPool()));
    Qel::Core::zuIntList* indices = palette->getPalette();
    const int n = select->getBlendMatrixIndexCount();
    if (!indices->setCount(n)) return ZU_TRAVERSAL_STOP;
    for (int i = 0; i < n; ++i) indices->set(i, select->getBlendMatrixIndex(i));
    t->getBmpaList()->append(palette);
    const int handle = zuAttrStackManager::getAttrHandle(zuBlendMatricesAttr::getClassMeta(), 0);
    t->getAttrStackManager()->fastPushAttr(palette, handle);
    const ZU_TRAVERSAL_RETURN r = zuCommonTraverseAttributeSet(t, select);
    t->getAttrStackManager()->fastPopAttr(handle);
    return wrap(r);
}

// A compiled graph inside: its own compiled form is dropped and its
// children become part of the outer compilation.
ZU_TRAVERSAL_RETURN compileNestedGraph(zuTraversal* traversal, zuObject* object)
{
    auto* graph = static_cast<zuCompiledGraph*>(object);
    if (graph->compiled()) graph->reset();
    return wrap(zuTraverseGroup(traversal, graph));
}

// First match wins; a row without a function keeps the render traversal's.
// Morph and progressive-mesh instances take the geometry row: they are
// compiled with the drawables they hold, neither evaluated nor refined.
const zuCommonTraversal::TableRow kCompileTable[] = {
    {"zuProjectiveShadowShader", &compileShaderStop},
    {"zuDOFShader", &compileShaderStop},
    {"zuEnvironmentMapShader2", &compileEnvironmentShader},
    {"zuMultiTextureShader", &compileShaderStop},
    {"zuCartoonShader", &compileShaderStop},
    {"zuBumpMapShader", &compileShaderStop},
    {"zuPlanarShadowShader", &compileShaderStop},
    {"zuShader", &compileShaderStop},
    {"zuGeometry", &compileGeometry},
    {"zuJoint", &compileJoint},
    {"zuTransform", &zuCompileTraverseTransform},
    {"zuCompiledGraph", &compileNestedGraph},
    {"zuModelViewMatrixBoneSelect", &compileBoneSelect},
    {"zuBlendMatrixSelect", &compileBlendSelect},
    {"zuActor", &zuTraverseNode},
};

} // namespace

// ---- recording --------------------------------------------------------------------------------

zuCompiledTransform* zuCompileTraversal::appendRecord(const zuMatrix44f& local)
{
    zuSmartPointer<zuModelViewMatrixAttr> attr =
        Qel::Core::zuAdopt(zuModelViewMatrixAttr::_instantiateFromPool(getMemoryPool()));
    attr->setMatrix(local);
    zuSmartPointer<zuCompiledTransform> record =
        Qel::Core::zuAdopt(zuCompiledTransform::_instantiateFromPool(getMemoryPool()));
    _mvmList->append(attr);
    _xformInfoList->append(record);
    _attrStack->fastPushAttr(attr, modelViewHandle());
    return record;
}

int zuCompileTraversal::getTopRecordIndex() const
{
    zuModelViewMatrixAttr* top = getTopModelViewAttr();
    return top ? _mvmList->find(top) : -1;
}

zuModelViewMatrixAttr* zuCompileTraversal::recordMatrix(const zuMatrix44f& local, zuTransformSource* source,
                                                        const char* name)
{
    const int parent = getTopRecordIndex();
    zuCompiledTransform* record = appendRecord(local);
    record->_source = source;
    record->_name = name ? name : "";
    record->_parentIdx = parent;
    record->_boneIndex = _currentBoneIndex++;
    return _mvmList->getLast();
}

zuCompiledTransform* zuCompileTraversal::recordSkinningMatrix(int parentIdx, int boneIndex)
{
    zuCompiledTransform* record = appendRecord(zuMatrix44f::identity());
    record->_parentIdx = parentIdx;
    record->_boneIndex = boneIndex;
    record->_isNode = false;
    return record;
}

void zuCompileTraversal::extendBound(const zuVec3f& min, const zuVec3f& max)
{
    // The recorded matrices hold local matrices: the box goes through each
    // of them up to the root entry.
    zuMatrix44f m = zuMatrix44f::identity();
    int i = _mvmList->find(getTopModelViewAttr());
    for (int guard = _mvmList->getCount(); i >= 0 && guard > 0; --guard) {
        m.postMultiply(_mvmList->get(i)->getMatrix());
        const int parent = _xformInfoList->get(i)->_parentIdx;
        if (parent >= i) break;
        i = parent;
    }
    if (!_bound) {
        _bound = Qel::Core::zuAdopt(zuAABox::_instantiateFromPool(getMemoryPool()));
        _bound->makeEmpty();
    }
    for (int corner = 0; corner < 8; ++corner)
        _bound->extendBy(m.transformPoint(
            zuVec3f(corner & 4 ? max.x : min.x, corner & 2 ? max.y : min.y, corner & 1 ? max.z : min.z)));
}

ZU_TRAVERSAL_RETURN zuCompileTraverseTransform(zuTraversal* traversal, zuObject* object)
{
    zuCompileTraversal* t = compiler(traversal);
    auto* node = static_cast<zuTransform*>(object);
    if (node->getTarget() != zuTransform::MODEL_VIEW_MATRIX) return zuCommonTraverseTransform(t, node);
    node->update(t->getTimeAsLong());
    zuModelViewMatrixAttr* attr =
        t->recordMatrix(*node->getMatrix(), node->getTransformSource(), node->getName());
    if (auto* joint = zuJoint::dynamicCast(node)) {
        // The joint's skinning matrix: its matrix object, recomputed at
        // replay from the inverse bind matrix and the joint's new matrix.
        zuCompiledTransform* record = t->getXformInfoList()->getLast();
        record->_isJointChainStart = t->getJointChainCount() == 1;
        if (Qel::Utils::zuMatrixObject* object = joint->getBlendingMatrix()) {
            record->_invJoint = joint->getInverseTransform();
            record->_joint = joint;
            record->_moIdx = t->getMatrixObjects()->getCount();
            t->getMatrixObjects()->append(object);
        }
    }
    t->getTransformList()->append(node);
    node->setCachedAttr(attr);
    ZU_TRAVERSAL_RETURN r = zuTraverseGroup(t, node);
    t->getAttrStackManager()->fastPopAttr(modelViewHandle());
    return wrap(r);
}

// ---- walk --------------------------------------------------------------------------------------

void zuCompileTraversal::begin(zuNode*)
{
    if (_vc)
        if (zuAttr* clear = _attrStack->getDefaultAttr(zuClearAttr::getClassMeta())) clear->draw(_vc);
    _viewMat.makeIdentity();
    _viewMatInv.makeIdentity();
    _currentBoneIndex = 0;
    _jointChainCount = 0;
    _jointBaseMvmIndex = -1;
    recordMatrix(_viewMat, nullptr, nullptr);
    if (_userTimeState) pushTime(_timeLong);
}

void zuCompileTraversal::end(zuNode*)
{
    _attrStack->fastPopAttr(modelViewHandle());
    _attrStack->flushUpdateAttrsNoReset(_sorter->getDisplayList()->getAttrs());
    if (_userTimeState) popTime();
}

void zuCompileTraversal::reset()
{
    zuCommonTraversal::reset();
    _mvmList->removeAll();
    _xformInfoList->removeAll();
    _transformList->removeAll();
    _bmpaList->removeAll();
    _environmentShader2List->removeAll();
    _moList->removeAll();
    _bound = nullptr;
    _containsShader = false;
    _isSkin = false;
    _currentBoneIndex = 0;
}

// ---- life cycle --------------------------------------------------------------------------------

void zuCompileTraversal::userInstantiate(bool fromFile)
{
    zuCommonTraversal::userInstantiate(fromFile);
    _travProcs = travProcs;
}

void zuCompileTraversal::userRelease()
{
    zuCommonTraversal::userRelease();
    reset();
}

// ---- class-wide table ---------------------------------------------------------------------------

void zuCompileTraversal::_registerClass(zuTraversalFunctionList* table, zuMetaObject* nodeClass)
{
    zuCommonTraversal::_registerClass(table, nodeClass);
    installFirstRow(table, nodeClass, kCompileTable, int(sizeof(kCompileTable) / sizeof(kCompileTable[0])));
}

void zuCompileTraversal::userRegister()
{
    zuTraversalFunctionList::zezRegister();
    if (!travProcs) travProcs = zuTraversalFunctionList::_instantiate();
    zuCompiledTransformList::zezRegister();
    Qel::Attrs::zuModelViewMatrixAttrList::zezRegister();
    Qel::Attrs::zuBlendMatrixPaletteAttrList::zezRegister();
    Qel::Utils::zuNonRefCountedMatrixObjectList::zezRegister();
}

void zuCompileTraversal::zezRegisterUser()
{
    userRegister();
    zuMetaObject::registerClassRegistrationCallback(&zuCompileTraversal::registerClass);
}

void zuCompileTraversal::userUnregister()
{
    zuMetaObject::unregisterClassRegistrationCallback(&zuCompileTraversal::registerClass);
    zuObject::release(travProcs);
    travProcs = nullptr;
}

ZU_CLASS(zuCompileTraversal, zuCommonTraversal, ZU_CONCRETE | ZU_USER_HOOK | ZU_CLASS_DESTRUCTOR,
         ZU_FIELD(mvmList).created().runTime(), ZU_FIELD(xformInfoList).created().runTime(),
         ZU_FIELD(moList).created().runTime(), ZU_FIELD(containsShader).runTime(), ZU_FIELD(bound).runTime(),
         ZU_FIELD(transformList).created().runTime(), ZU_FIELD(isSkin).runTime(),
         ZU_FIELD(environmentShader2List).created().runTime(), ZU_FIELD(bmpaList).created().runTime(),
         ZU_FIELD(jointBaseMvmIndex).runTime(), ZU_FIELD(currentBoneIndex).runTime())

} // namespace Qel::Sg
