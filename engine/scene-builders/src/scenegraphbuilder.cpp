/*
 * Drives an import from collected builders to a finished scene: trees, lights and infos are
 * registered first, then validate builds the graph, optimize may rework it and writeToDisk hands
 * it to the file structure. The graph root is held twice, in _node and in the scene info, and
 * steps that replace the root have to update both. Validation checks for a stopped load between
 * its long steps and leaves no scene info from a run it breaks off. The shared pools for textures,
 * materials, colors and the like are made on first request.
 */
#include <zuexp/zuImpSceneGraphBuilder.h>
#include <zuexp/zuImpGeometryBuilder.h>
#include <zuexp/zuImpJointBuilder.h>
#include <zuexp/zuImpSkin.h>

#include <zuopt/zuDefaultManager.h>

#include <zusg/zuDOFShader.h>

#include <zucore/zuLoadContext.h>
#include <zucore/ZezCore.h>
#include <zucore/zuRegistry.h>
#include <zucore/zuReport.h>

#include <cerrno>
#include <cstring>

namespace Qel::Exp {

using Qel::Core::zuAdopt;
using Qel::Core::zuMetaEnum;

namespace {

// Once the graph is made, the skinned geometries of the delayed trees hold
// their blend matrices: their skins let the joint builders go, which hold
// those geometries as children (the two would keep each other alive).
void releaseSkinJoints(zuImpTreeBuilderList* delayed)
{
    // Entries that are not geometry builders, and geometries without a skin, are passed over. Only
    // the bone slots are cleared; the skins themselves stay.
    for (int i = 0; delayed && i < delayed->getCount(); ++i)
        if (auto* geometry = zuImpGeometryBuilder::dynamicCast(delayed->get(i)))
            if (zuImpSkin* skin = geometry->getSkin())
                for (int b = 0; b < skin->getBoneCount(); ++b) skin->setBone(b, nullptr);
}

} // namespace

// The enum object is made on the first call and shared afterwards. The two arrays run in parallel,
// and the last argument has to match their length.
zuMetaEnum* zuImpSceneGraphBuilder::getOPTIMIZATION_TARGETMetaEnum()
{
    static const char* const names[] = {"Psx2", "Xbox", "Pc", "Custom", "Gamecube"};
    static const int values[] = {0, 1, 2, 3, 4};
    static zuMetaEnum* e = zuMetaEnum::createMetaEnum("OPTIMIZATION_TARGET", names, values, 5);
    return e;
}

// Custom has no script name because optimize takes its path from _optimizationFile. Values outside
// the enum fall back to the Pc script, which optimize counts on after its warning.
const char* zuImpSceneGraphBuilder::getScriptName(int target)
{
    switch (target) {
    case Psx2: return "Psx2Morvane.ini";
    case Xbox: return "XboxMorvane.ini";
    case Custom: return nullptr;
    case Gamecube: return "GamecubeMorvane.ini";
    default: return "PcMorvane.ini";
    }
}

void zuImpSceneGraphBuilder::userResetFields(bool fromCreation)
{
    zuImpGroupBuilder::userResetFields(fromCreation);
    // Joints counted when the builder was reset; the joint-graph check
    // compares against it.
    zuMetaObject* joint = zuMetaObject::findType("zuJoint");
    _systemJointCount = joint ? joint->getInstanceCount() : 0;
}

// ---- set-up -------------------------------------------------------------------------------

void zuImpSceneGraphBuilder::setOptimizationCustomFile(const char* path)
{
    _optimizationFile = path ? zuStringRef(path) : zuStringRef();
    // Setting a file also selects the Custom target, even when path is null and the stored name is
    // cleared.
    _optimizationTarget = Custom;
}

void zuImpSceneGraphBuilder::extendAnimationTime(double t)
{
    // The two tests are independent, and the range can only grow. From 0 to 2, a time of -1 gives
    // -1 to 2, and a time of 1 changes nothing.
    if (t < _animationBegin) _animationBegin = t;
    if (t > _animationEnd) _animationEnd = t;
}

// Registers the tree for getTree. If the identifier is already taken, the pool keeps the earlier
// tree.
void zuImpSceneGraphBuilder::addTree(zuImpTreeBuilder* tree, zuImpId* id)
{
    if (tree && id && _treePool) _treePool->insert(tree, id);
}

zuImpTreeBuilder* zuImpSceneGraphBuilder::getTree(const zuImpId* id) const
{
    return _treePool ? _treePool->get(id) : nullptr;
}

void zuImpSceneGraphBuilder::addDelayedTree(zuImpTreeBuilder* tree)
{
    if (tree && _delayedTreeList) _delayedTreeList->append(tree);
}

void zuImpSceneGraphBuilder::validateDelayed()
{
    // The count is read anew on each round, so a tree queued by a delayedValidate call is still
    // reached. validateForRun, by contrast, fixes the count before its loop.
    for (int i = 0; _delayedTreeList && i < _delayedTreeList->getCount(); ++i)
        if (zuImpTreeBuilder* tree = _delayedTreeList->get(i)) tree->delayedValidate();
}

void zuImpSceneGraphBuilder::appendLightAttr(zuImpLightBuilder* light)
{
    if (light && _lightList) _lightList->append(light);
}

// ---- infos and sub-files -----------------------------------------------------------------

zuImpSubfileStructure* zuImpSceneGraphBuilder::appendInfoList(Qel::Core::zuInfoList* infos, bool externalFile,
                                                              bool writeFile, const char* name,
                                                              const char* path)
{
    auto entry = zuAdopt(zuImpSubfileStructure::_instantiateFromPool(nullptr));
    entry->setExternalFile(externalFile);
    entry->setWriteFile(writeFile);
    entry->setFileName(path, name);
    for (int i = 0; infos && i < infos->getCount(); ++i) {
        Qel::Core::zuInfo* info = infos->get(i);
        if (!info) continue;
        // An info goes both to the scene-wide list and to the entry for its sub-file; null infos
        // go to neither.
        if (_infos) _infos->append(info);
        entry->appendInfo(info);
    }
    if (_fileStructure) _fileStructure->addExternalDependency(entry);
    return entry; // held by the file structure
}

zuImpSubfileStructure* zuImpSceneGraphBuilder::appendInfo(Qel::Core::zuInfo* info, bool externalFile,
                                                          bool writeFile, const char* path)
{
    // Wraps the single info in a list so that appendInfoList does the work. A null info still
    // makes an entry, with no infos and a null name.
    auto list = zuAdopt(Qel::Core::zuInfoList::_instantiateFromPool(nullptr));
    if (info) list->append(info);
    return appendInfoList(list, externalFile, writeFile, info ? info->getName() : nullptr, path);
}

void zuImpSceneGraphBuilder::addExternalEntry(zuImpTreeBuilder* tree, const char* name)
{
    if (_fileStructure) _fileStructure->addExternalEntry(tree, name);
}

// ---- validate -----------------------------------------------------------------------------

void zuImpSceneGraphBuilder::createMorvaneLighting(zuImpLightBuilder*)
{
    // The argument is unused here; the scene walks its own light list instead. An including light
    // is only passed down to the group's version, a light for all is only switched on at the root,
    // and an excluding light gets both.
    for (int i = 0; _lightList && i < _lightList->getCount(); ++i) {
        zuImpLightBuilder* light = _lightList->get(i);
        if (!light) continue;
        switch (light->getListBehavior()) {
        case zuImpLightBuilder::kInclude: zuImpGroupBuilder::createMorvaneLighting(light); break;
        case zuImpLightBuilder::kExclude:
            appendLightStateAttr(light, true);
            zuImpGroupBuilder::createMorvaneLighting(light);
            break;
        case zuImpLightBuilder::kAll: appendLightStateAttr(light, true); break;
        default: break;
        }
    }
}

void zuImpSceneGraphBuilder::makeSceneInfo()
{
    _sceneInfo = zuAdopt(Qel::Sg::zuSceneInfo::_instantiateFromPool(nullptr));
    _sceneInfo->setSceneGraph(_node);
    // The range is kept in seconds and stored in nanoseconds, so 1.5 becomes 1500000000.
    _sceneInfo->setAnimationBegin(int64_t(_animationBegin * 1000000000.0));
    _sceneInfo->setAnimationEnd(int64_t(_animationEnd * 1000000000.0));
    _sceneInfo->setUpVector(_upVector);
    _sceneInfo->updateTextureList();
}

void zuImpSceneGraphBuilder::makeBoundingBoxes()
{
    auto maker = zuAdopt(Qel::Sg::zuBoundingBoxesMaker::_instantiateFromPool(nullptr));
    // Boxes already in the graph are removed first, so that the new ones are made on a graph
    // without them.
    maker->removeAll(_node);
    maker->apply(_node);
    maker->optimize(_node);
}

void zuImpSceneGraphBuilder::validate(Qel::Core::zuLoadContext* load)
{
    // The scene is built once: a second call keeps it.
    if (_sceneInfo && _hasBeenValidated) return;
    // The load context is held only while the run lasts, so the builder keeps no pointer to it
    // afterwards.
    _runLoad = load;
    validateForRun();
    _runLoad = nullptr;
}

// Does the build in a fixed order. Lights and delayed trees come before the graph is made, the
// scene info before depth of field, which reads its cameras, and the joint check last, because it
// resets the joint builders.
void zuImpSceneGraphBuilder::validateForRun()
{
    _root = this;
    auto rootNode = zuAdopt(Qel::Sg::zuAttrSet::_instantiateFromPool(nullptr));
    rootNode->setName(kRootNodeName);
    _node = rootNode;
    // Delayed validation over the trees queued so far; a load that stopped
    // builds no further tree and no scene.
    const int delayed = _delayedTreeList ? _delayedTreeList->getCount() : 0;
    // Trees that are queued while this loop runs lie beyond the fixed count and are not validated
    // here.
    for (int i = 0; i < delayed; ++i) {
        if (loadStopped()) return;
        if (zuImpTreeBuilder* tree = _delayedTreeList->get(i)) tree->delayedValidate();
    }
    if (loadStopped()) return;
    createMorvaneLighting(nullptr);
    zuImpGroupBuilder::createMorvaneGraph();
    releaseSkinJoints(_delayedTreeList);
    if (loadStopped()) return;
    makeSceneInfo();
    handleDepthOfField();
    // Each walk of the whole graph is a long step of its own.
    if (loadStopped()) {
        // Dropping the scene info keeps a half-finished scene from being taken for a complete one:
        // optimize and writeToDisk both refuse without it.
        _sceneInfo = nullptr;
        return;
    }
    makeBoundingBoxes();
    // _node may be the depth-of-field shader by now; setting it again keeps the scene info on the
    // same root.
    _sceneInfo->setSceneGraph(_node);
    checkJointGraphs();
}

// Puts a depth-of-field shader above the whole graph if the scene has a camera of that kind. The
// first match in the camera list supplies the settings and the name. A graph whose root is already
// such a shader is left alone, so it is not wrapped twice.
void zuImpSceneGraphBuilder::handleDepthOfField()
{
    _sceneInfo->updateCameraList();
    zuNode* graph = _sceneInfo->getSceneGraph();
    if (!graph || Qel::Sg::zuDOFShader::dynamicCast(graph)) return;
    Qel::Sg::zuDOFCamera* camera = nullptr;
    Qel::Sg::zuGraphPathList* cameras = _sceneInfo->getCameras();
    for (int i = 0; cameras && i < cameras->getCount() && !camera; ++i)
        if (Qel::Sg::zuGraphPath* path = cameras->get(i))
            camera = Qel::Sg::zuDOFCamera::dynamicCast(path->getTop());
    if (!camera) return;
    auto shader = zuAdopt(Qel::Sg::zuDOFShader::_instantiateFromPool(nullptr));
    shader->setName(camera->getName());
    // The old root is attached before _node lets go of it below, so the shader holds it by then.
    shader->appendChild(graph);
    _sceneInfo->setSceneGraph(shader);
    _node = shader;
    shader->setBlurriness(camera->getBlurriness());
    shader->setFocusRange(camera->getFocusDistance());
    shader->setFieldOfView(camera->getHorizontalFieldOfView(), kDOFVerticalFieldOfView);
    shader->setNearFarClip(camera->getNearPlane(), camera->getFarPlane());
    shader->setAspectRatio(kDOFAspectRatio);
    shader->setState(true);
    camera->setShader(shader);
    // The root has changed since the list was last built, so the camera paths are collected again.
    _sceneInfo->updateCameraList();
}

void zuImpSceneGraphBuilder::checkJointGraphs()
{
    bool warn = true;
    // warn starts as true, so the check also runs when there is no global registry.
    if (Qel::Core::zuRegistry* registry = Qel::Core::ZezCore::getGlobalRegistry())
        registry->getValue("Importer", "warnOnJointGraphs", warn, true);
    if (!warn) return;
    // Joint builders let their joints go, so only joints the exported graph
    // holds are counted.
    for (int i = 0; _treePool && i < _treePool->getCount(); ++i)
        if (zuImpJointBuilder* builder = zuImpJointBuilder::dynamicCast(_treePool->getObject(i)))
            builder->reset();
    zuMetaObject* joint = zuMetaObject::findType("zuJoint");
    const int joints = joint ? joint->getInstanceCount() : 0;
    // Compares with the count taken at reset, so joints that existed before are not reported. With
    // 3 joints then and 5 now the warning appears; with 3 again it does not.
    if (joints != _systemJointCount)
        zuReportWarning(
            "A joint graph is being exported. You must convert your skinned geometries to actors. "
            "Consult the content guide documentation for more information.");
}

// ---- optimize -----------------------------------------------------------------------------

bool zuImpSceneGraphBuilder::optimize(Qel::Core::zuLoadContext* load)
{
    if (!_sceneInfo) {
        zuReportError("Scene info is NULL\nYou must validate the scene graph builder before optimizing it.");
        return false;
    }
    if (_fileStructure && !_fileStructure->enableOptimization()) {
        zuReportWarning("Export settings do not allow optimizations.");
        return false;
    }
    auto defaultManager = zuAdopt(Qel::Opt::zuDefaultManager::_instantiateFromPool(nullptr));
    zuSmartPointer<Qel::Opt::zuOptManager> manager = defaultManager->getOptManager();
    if (!manager) return false;

    Qel::Core::zuStringObj path;
    if (!_pluginPath.isNull()) path.set(_pluginPath.c_str());
    // The range test relies on the enum values running without gaps from Psx2 to Gamecube.
    const bool known = _optimizationTarget >= Psx2 && _optimizationTarget <= Gamecube;
    if (!known) zuReportWarning("Optimization target not supported, using PcMorvane.ini");
    // A custom file replaces the plugin path entirely. Otherwise the script name is appended to
    // it, so "tools/" and Xbox give "tools/XboxMorvane.ini"; no separator is added here.
    if (known && _optimizationTarget == Custom)
        path.set(_optimizationFile.c_str());
    else
        path.append(getScriptName(_optimizationTarget));

    Qel::Core::zuRegistry registry;
    if (!registry.load(path.c_str(), "")) {
        // A file there that is none to read (a folder, a device) is named with why.
        if (registry.getLoadError() == std::strerror(ENOENT))
            zuReportWarning(
                "There is no %s file.\nThis file contains the optimization parameters to be performed.\n",
                path.c_str());
        else
            zuReportWarning(
                "The file %s: %s.\nThis file contains the optimization parameters to be performed.\n",
                path.c_str(), registry.getLoadError().c_str());
        return false;
    }
    manager->setRegistry(&registry);
    _sceneInfo->setSceneGraph(_node);
    if (manager->apply(_sceneInfo, load)) _sceneInfo->updateCameraList();
    // The registry is a local object, so the manager must let go of it before this method returns.
    manager->setRegistry(nullptr);
    // The optimizer may have put another root into the scene info. Without taking it over,
    // writeToDisk would find the two roots different and refuse.
    _node = _sceneInfo->getSceneGraph();
    return true;
}

// ---- write --------------------------------------------------------------------------------

bool zuImpSceneGraphBuilder::writeToDisk()
{
    // Writes only when the scene info and the builder agree on the root, so a graph replaced on
    // one side alone is not written.
    if (!_sceneInfo || !_node || _sceneInfo->getSceneGraph() != _node.get() || !_fileStructure) return false;
    return _fileStructure->writeToDisk(this);
}

bool zuImpSceneGraphBuilder::writeToDisk(const char* masterFileName)
{
    if (_fileStructure) _fileStructure->setMasterFileName(masterFileName);
    return writeToDisk();
}

namespace {

// Fills the slot on the first call and returns the same object afterwards. The slot keeps
// ownership; callers get a plain pointer.
template <class T> T* poolOnce(zuSmartPointer<T>& slot)
{
    if (!slot) slot = Qel::Core::zuAdopt(T::_instantiateFromPool(nullptr));
    return slot;
}

} // namespace

zuImpTextureMapBuilder* zuImpSceneGraphBuilder::getTextureMapPool()
{
    // This outer test limits the texture list to the moment of creation. Setting it on each call
    // would replace the list that earlier textures went into.
    if (!_textureMapPool) {
        poolOnce(_textureMapPool);
        _textureMapPool->setTextureInfo(zuAdopt(Qel::Attrs::zuTextureList::_instantiateFromPool(nullptr)));
    }
    return _textureMapPool;
}

zuImpMaterialBuilder* zuImpSceneGraphBuilder::getMaterialPool()
{
    // The root is set once, when the pool is made, and the same holds for the color pool.
    if (!_materialPool) poolOnce(_materialPool)->setRoot(this);
    return _materialPool;
}

zuImpColorBuilder* zuImpSceneGraphBuilder::getColorPool()
{
    if (!_colorPool) poolOnce(_colorPool)->setRoot(this);
    return _colorPool;
}

zuImpAttrBuilder* zuImpSceneGraphBuilder::getAttributePool() { return poolOnce(_attributePool); }
zuImpTextureSourceBuilder* zuImpSceneGraphBuilder::getTextureSourcePool()
{
    return poolOnce(_textureSourcePool);
}
zuImpShaderManager* zuImpSceneGraphBuilder::getShaderFactoryPool() { return poolOnce(_shaderFactoryPool); }

// The default optimization target 2 is Pc in the enum above.
ZU_CLASS(zuImpSceneGraphBuilder, zuImpGroupBuilder, ZU_CONCRETE, ZU_FIELD(textureMapPool).runTime(),
         ZU_FIELD(materialPool).runTime(), ZU_FIELD(colorPool).runTime(), ZU_FIELD(attributePool).runTime(),
         ZU_FIELD(textureSourcePool).runTime(), ZU_FIELD(shaderFactoryPool).runTime(),
         ZU_FIELD(sceneInfo).runTime(), ZU_FIELD(lightList).created(), ZU_FIELD(fileStructure).created(),
         ZU_FIELD(infos).created().runTime(), ZU_FIELD(treePool).created(),
         ZU_FIELD(delayedTreeList).created(),
         ZU_FIELD(optimizationTarget)
             .setEnum(&zuImpSceneGraphBuilder::getOPTIMIZATION_TARGETMetaEnum)
             .setDefault(2),
         ZU_FIELD(optimizationFile), ZU_FIELD(pluginPath), ZU_FIELD(animationBegin), ZU_FIELD(animationEnd),
         ZU_FIELD(upVector).setDefault(zuVec3f(0.f, 0.1f, 0.f)), ZU_FIELD(ikSolverList),
         ZU_FIELD(systemJointCount))

} // namespace Qel::Exp
