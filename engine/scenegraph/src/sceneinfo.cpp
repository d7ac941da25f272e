#include <zucore/zuAddressSet.h>
#include <zucore/zuReport.h>
#include <zusg/zuSceneInfo.h>
#include <zusg/zuTransform.h>
#include <zusg/zuTransformSource.h>

#include <cstring>
#include <vector>

namespace Qel::Sg {

// ---- zuGraphPath -------------------------------------------------------------------

void zuGraphPath::configure(zuNode* node)
{
    if (node && _path) _path->append(node);
}

void zuGraphPath::configure(const zuGraphPath* other)
{
    if (other && other != this) configure(other->getPath());
}

void zuGraphPath::configure(const zuNodeList* nodes)
{
    if (!_path || !nodes || nodes == _path.get()) return;
    _path->removeAll();
    for (int i = 0, n = nodes->getCount(); i < n; ++i) _path->append(nodes->get(i));
}

bool zuGraphPath::pushNode(int index)
{
    zuGroup* top = zuGroup::dynamicCast(getTop());
    zuNode* child = top ? top->getChild(index) : nullptr;
    if (!child) return false;
    _path->append(child);
    return true;
}

zuSmartPointer<zuNode> zuGraphPath::popNode()
{
    if (getNodeCount() <= 1) return {};
    zuSmartPointer<zuNode> top(getTop());
    _path->pop();
    return top;
}

zuGroup* zuGraphPath::getParent() const
{
    int n = getNodeCount();
    return n >= 2 ? zuGroup::dynamicCast(_path->get(n - 2)) : nullptr;
}

int zuGraphPath::getTopIndex() const
{
    zuGroup* parent = getParent();
    return parent ? parent->getChild(getTop()) : -1;
}

namespace {

// The product of the model-view transforms of the first `count` nodes.
void accumulatePath(const zuNodeList* path, int count, zuMatrix44f& out, int64_t time)
{
    out.makeIdentity();
    for (int i = 0; i < count; ++i) {
        zuNode* node = path->get(i);
        if (auto* t = zuTransform::dynamicCast(node)) {
            if (t->getTarget() != zuTransform::MODEL_VIEW_MATRIX) continue;
            t->update(time);
            out.multiply(*t->getMatrix());
        } else if (auto* tt = zuTimeTransform::dynamicCast(node)) {
            time = tt->getTransformedTime(time);
        }
    }
}

} // namespace

void zuGraphPath::getTransformMatrixInclusive(zuMatrix44f& out, int64_t time) const
{
    if (!_path) {
        out.makeIdentity();
        return;
    }
    accumulatePath(_path, getNodeCount(), out, time);
}

void zuGraphPath::getTransformMatrixExclusive(zuMatrix44f& out, int64_t time) const
{
    if (!_path) {
        out.makeIdentity();
        return;
    }
    accumulatePath(_path, getNodeCount() - 1, out, time);
}

// ---- zuSceneInfo ---------------------------------------------------------------------

zuObject* zuSceneInfo::resolve(const char* name)
{
    if (name && hasName() && std::strcmp(name, getName()) == 0) return _sceneGraph;
    return zuInfo::resolve(name);
}

void zuSceneInfo::postRead()
{
    // (A value that is not finite the reader has repaired already.)
    if (_upVector.length() > 0) return;
    Qel::Core::zuReportError(
        "zuSceneInfo \"%s\" read from a file holds the up vector (0, 0, 0), which points "
        "nowhere; (0, 1, 0) is used instead",
        getName());
    _upVector = zuVec3f(0.f, 1.f, 0.f);
}

void zuSceneInfo::updateAnimationTime(Qel::Core::zuDirectory* directory)
{
    _animationBegin = _animationEnd = 0;
    if (!directory) return;
    // Every object of the directory counts, not only those referenced twice.
    for (int i = 0, n = directory->getEntryCount(); i < n; ++i) {
        Qel::Core::zuObjectDirEntry* e = directory->getEntry(i);
        auto* source = e ? zuTransformSource::dynamicCast(e->getObject()) : nullptr;
        if (!source) continue;
        const int64_t first = source->getFirstFrameTime();
        int64_t last = source->getLastFrameTime();
        if (auto* sequence = zuTransformSequence1_5::dynamicCast(source)) {
            const int64_t duration = int64_t(sequence->getDuration());
            if (duration >= 0 && first <= INT64_MAX - duration && first + duration > last)
                last = first + duration;
        }
        if (first < _animationBegin) _animationBegin = first;
        if (last > _animationEnd) _animationEnd = last;
    }
}

void zuSceneInfo::updateAnimationTime()
{
    zuSmartPointer<Qel::Core::zuDirectory> dir = Qel::Core::zuAdopt(Qel::Core::zuDirectory::_instantiate());
    if (_sceneGraph) dir->addObject(_sceneGraph);
    updateAnimationTime(dir);
}

void zuSceneInfo::updateTextureList()
{
    _textures = Qel::Core::zuAdopt(Qel::Attrs::zuTextureList::_instantiateFromPool(getMemoryPool()));
    if (!_sceneGraph) return;
    // The objects a directory of the graph would hold, in its order; the
    // list takes the textures after the walk, which counts on the objects'
    // reference counts staying as they are.
    std::vector<Qel::Attrs::zuTextureAttr*> found;
    Qel::Core::zuDirectory::forEachReachable(
        _sceneGraph,
        [](zuObject* o, void* textures) {
            if (auto* t = Qel::Attrs::zuTextureAttr::dynamicCast(o))
                static_cast<std::vector<Qel::Attrs::zuTextureAttr*>*>(textures)->push_back(t);
        },
        &found);
    for (Qel::Attrs::zuTextureAttr* t : found) _textures->append(t);
}

void zuSceneInfo::updateCameraList()
{
    _cameras = Qel::Core::zuAdopt(zuGraphPathList::_instantiateFromPool(getMemoryPool()));
    if (!_sceneGraph) return;
    // Depth first without recursion, so deep graphs cannot exhaust the
    // stack; the working path holds the groups from the root down whose
    // children are being walked, each with its next child (the walk changes
    // no child list) and the cameras listed before it, and a node that holds
    // no children is looked at without joining it. A group held more than
    // once that holds no camera below it is walked into once only.
    struct Step {
        zuNode* node;
        zuGroup* group;
        int next;
        int count;
        int camerasBefore;
    };
    std::vector<Step> path;
    Qel::Core::zuAddressSet withoutCameras;
    // Looks at `n` below the path; answers the group to walk into, if any.
    auto visit = [&](zuNode* n) -> zuGroup* {
        if (zuCamera::dynamicCast(n)) {
            zuSmartPointer<zuGraphPath> p =
                Qel::Core::zuAdopt(zuGraphPath::_instantiateFromPool(getMemoryPool()));
            for (const Step& step : path) p->configure(step.node);
            p->configure(n);
            _cameras->append(p);
        }
        zuGroup* g = zuGroup::dynamicCast(n);
        return g && g->getChildCount() > 0 && !withoutCameras.contains(g) ? g : nullptr;
    };
    auto enter = [&](zuNode* n, zuGroup* g) {
        path.push_back({n, g, 0, g->getChildCount(), _cameras->getCount()});
    };
    if (zuGroup* g = visit(_sceneGraph)) enter(_sceneGraph, g);
    while (!path.empty()) {
        Step& step = path.back();
        if (step.next >= step.count) {
            if (step.group->getRefCount() > 1 && _cameras->getCount() == step.camerasBefore)
                withoutCameras.insert(step.group);
            path.pop_back();
            continue;
        }
        zuNode* child = step.group->getChild(step.next++);
        if (!child) continue;
        if (zuGroup* g = visit(child)) enter(child, g);
    }
}

ZU_CLASS(zuCamera, zuNode, ZU_CONCRETE,
         ZU_FIELD(cameraType).setDefault(int(CameraPoint)).setEnum(&getCameraTypeMetaEnum),
         ZU_FIELD(horizontalFieldOfView).setDefault(45.0f), ZU_FIELD(nearPlane), ZU_FIELD(farPlane),
         ZU_FIELD(deadfield1), ZU_FIELD(deadfield2), ZU_FIELD(deadfield3))
ZU_CLASS(zuGraphPath, zuObject, ZU_CONCRETE, ZU_FIELD(path).created(), ZU_FIELD(center),
         ZU_FIELD(length).setDefault(1.0f))
ZU_CLASS(zuGraphPathList, Qel::Core::zuObjectList, ZU_CONCRETE)
ZU_CLASS(zuSceneInfo, Qel::Core::zuInfo, ZU_CONCRETE, ZU_FIELD(sceneGraph), ZU_FIELD(textures).created(),
         ZU_FIELD(cameras).created(), ZU_FIELD(animationBegin), ZU_FIELD(animationEnd),
         ZU_FIELD(upVector).setDefaultElements({0.f, 1.f, 0.f}), ZU_FIELD(sceneGraphList).created())

} // namespace Qel::Sg
