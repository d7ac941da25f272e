// The root of an exporter-side scene description. An importer hands it tree
// builders, pools and an output layout, then drives it through validate
// (builders into a scene graph under a zuSceneInfo), optimize (the export
// target's optimization script) and writeToDisk (the master ZUB file and
// its sub-files). The root is itself a group builder: its children are the
// top-level trees and its node is the root of the scene graph.
#pragma once

#include <zuexp/zuImpAttrBuilder.h>
#include <zuexp/zuImpColorBuilder.h>
#include <zuexp/zuImpFileStructure.h>
#include <zuexp/zuImpIkBuilders.h>
#include <zuexp/zuImpLightBuilder.h>
#include <zuexp/zuImpMaterial.h>
#include <zuexp/zuImpShaderManager.h>
#include <zuexp/zuImpTextureMapBuilder.h>
#include <zuexp/zuImpTextureSourceBuilder.h>
#include <zuexp/zuImpTreeBuilder.h>

#include <zucore/zuFiles.h>
#include <zucore/zuLoadContext.h>

#include <string>

namespace Qel::Exp {

class zuImpJointBuilder;
class zuImpCameraBuilder;

class zuImpSceneGraphBuilder : public zuImpGroupBuilder {
    ZU_DECLARE_CLASS(zuImpSceneGraphBuilder)
public:
    enum OPTIMIZATION_TARGET { Psx2 = 0, Xbox = 1, Pc = 2, Custom = 3, Gamecube = 4 };
    static Qel::Core::zuMetaEnum* getOPTIMIZATION_TARGETMetaEnum();
    // The name of the root node that validate makes.
    static constexpr const char* kRootNodeName = "FileName";
    // The aspect ratio and vertical field of view (not set) that the
    // depth-of-field step gives its shader.
    static constexpr float kDOFAspectRatio = 4.f / 3.f;
    static constexpr float kDOFVerticalFieldOfView = -1.f;

    // The script file of a fixed target (null for Custom); the PC script for
    // values outside the enum.
    static const char* getScriptName(int target);

    // ---- set-up ----
    void setOptimizationTarget(OPTIMIZATION_TARGET t) { _optimizationTarget = t; }
    int getOptimizationTarget() const { return _optimizationTarget; }
    // Stores the script and sets the target to Custom.
    void setOptimizationCustomFile(const char* path);
    const char* getOptimizationFile() const { return _optimizationFile.c_str(); }
    // Folder prefix of the target scripts; the script name is appended
    // without a separator.
    void setPluginPath(const char* path) { _pluginPath = path ? zuStringRef(path) : zuStringRef(); }
    const char* getPluginPath() const { return _pluginPath.c_str(); }
    void setUpVector(const zuVec3f& up) { _upVector = up; }
    const zuVec3f& getUpVector() const { return _upVector; }
    void setAnimationTime(double begin, double end)
    {
        _animationBegin = begin;
        _animationEnd = end;
    }
    double getAnimationBegin() const { return _animationBegin; }
    double getAnimationEnd() const { return _animationEnd; }
    // Lowers the begin or raises the end to `t` (seconds).
    void extendAnimationTime(double t);

    // Enters the pair into the tree pool; the first tree under an
    // identifier stays; a null tree or identifier is ignored.
    void addTree(zuImpTreeBuilder* tree, zuImpId* id);
    zuImpTreeBuilder* getTree(const zuImpId* id) const;
    // The tree under the identifier when it is a joint builder, else null.
    zuImpJointBuilder* getJoint(const zuImpId* id) const;
    // The same operation as addTree.
    void addJoint(zuImpJointBuilder* joint, zuImpId* id);
    void addDelayedTree(zuImpTreeBuilder* tree);
    void validateDelayed();
    void appendLightAttr(zuImpLightBuilder* light);
    // Does nothing: cameras are part of the graph.
    void addCamera(const zuImpCameraBuilder*) {}
    // The console viewers are not part of this library: nothing is shown.
    void displayPsx2(const char*, bool, const char*) {}
    void displayXbox(const char*, const char*) {}
    void displayGamecube(const char*, const char*) {}

    // The scene's pools, each made on the first call: textures (its texture
    // list is the builder's own), materials and colours (with this builder
    // as their root), shared render states, texture-coordinate sources and
    // the shader factories.
    zuImpTextureMapBuilder* getTextureMapPool();
    zuImpMaterialBuilder* getMaterialPool();
    zuImpColorBuilder* getColorPool();
    zuImpAttrBuilder* getAttributePool();
    zuImpTextureSourceBuilder* getTextureSourcePool();
    zuImpShaderManager* getShaderFactoryPool();
    Qel::Sg::zuSceneInfo* getSceneInfo() const { return _sceneInfo; }
    zuImpLightBuilderList* getLightList() const { return _lightList; }
    zuImpFileStructure* getFileStructure() const { return _fileStructure; }
    Qel::Core::zuInfoList* getInfoList() const { return _infos; }
    impTreePool* getTreePool() const { return _treePool; }
    zuImpTreeBuilderList* getDelayedTreeList() const { return _delayedTreeList; }
    // The inverse-kinematics solver builders of the scene by identifier; null
    // until an importer sets a pool.
    impIkSolverPool* getIkSolverList() const { return _ikSolverList; }
    void setIkSolverList(impIkSolverPool* pool) { _ikSolverList = pool; }
    int getSystemJointCount() const { return _systemJointCount; }

    // Infos into sub-file entries: a new entry with the two switches and
    // setFileName(path, name), every info appended to `_infos` and to the
    // entry, the entry added to the file structure.
    zuImpSubfileStructure* appendInfoList(Qel::Core::zuInfoList* infos, bool externalFile, bool writeFile,
                                          const char* name, const char* path);
    // One info under its own name.
    zuImpSubfileStructure* appendInfo(Qel::Core::zuInfo* info, bool externalFile, bool writeFile,
                                      const char* path);
    zuImpSubfileStructure* appendInfo(Qel::Core::zuInfo* info)
    {
        return appendInfo(info, false, false, nullptr);
    }
    void addExternalEntry(zuImpTreeBuilder* tree, const char* name);

    // ---- the builders' XML dump ----
    // The name of the dump file when the caller names none.
    static constexpr const char* kDefaultXMLFileName = "dumpXML";
    // Names that the reader takes at most this long (bytes).
    static constexpr int kMaxXMLNameLength = 4096;
    // Groups nested deeper than this are neither written nor read.
    static constexpr int kMaxXMLGroupDepth = 256;
    // The dump file, made on first use with the name "dumpXML" (not opened).
    Qel::Core::zuFile* getFileXML();
    // The dump is this file object (an open one is written or read where it
    // stands and stays open) or the file of this path.
    void setFileXML(Qel::Core::zuFile* file);
    void setFileXML(const char* path);
    // Writes the scene's group element into the dump file (opened for
    // writing and closed again when it is not open).
    void writeXMLFile() override;
    using zuImpGroupBuilder::readXMLFile;
    // Reads a group element of the dump into this builder. The dump is read
    // into a separate tree first: when any part fails, the error is
    // reported and the builder, its children and pools stay as they were.
    // Texture names are prefixed with `folder`.
    bool readXMLFile(const char* folder);
    // The reason the last dump read failed, for its message ("" when none);
    // readers note the failure that lies farthest into the dump.
    const char* getXMLReadError() const { return _xmlReadError.c_str(); }
    void noteXMLReadError(const std::string& reason);
    // The nesting of groups in the current dump write or read.
    int& xmlGroupDepth() { return _xmlGroupDepth; }

    // ---- the three steps ----
    // Builds the scene graph under a new scene info for the load `load`
    // (zucore/zuLoadContext.h); a second call does nothing and keeps the
    // scene. Once the load is canceled or its budget refused, the build
    // stops at its next check (between the trees it validates, and within
    // a tree as loadStopped says) and makes no scene.
    // Outside loads (zuOutsideLoads) nothing stops it.
    void validate(Qel::Core::zuLoadContext* load);
    // The builders' own step, as for every tree: validate outside loads.
    void validate() override { validate(Qel::Core::zuOutsideLoads); }
    // Whether the load of the validate under way stopped (canceled, or its
    // budget refused): a tree builder asks it (buildStopped) as it goes, at
    // each node and once every kStepsPerStopCheck triangles or corners, and
    // stops building.
    bool loadStopped() const { return _runLoad && _runLoad->stopped(); }
    static constexpr int kStepsPerStopCheck = 1 << 14;
    void createMorvaneLighting(zuImpLightBuilder* light) override;
    // Runs the target's script over the validated scene for the load (the
    // optimization manager's run: once the load stopped, no further pass
    // starts). False before validate, when the file settings forbid it, or
    // when the script cannot be loaded; true otherwise, whatever the passes
    // answered.
    bool optimize(Qel::Core::zuLoadContext* load);
    // The file structure's writeToDisk; false unless the scene was
    // validated and `_node` is still the scene info's graph.
    bool writeToDisk();
    bool writeToDisk(const char* masterFileName);

    void userResetFields(bool fromCreation) override;

    ZU_FIELD_HANDLE(ObjectRef, textureMapPool);
    ZU_FIELD_HANDLE(ObjectRef, materialPool);
    ZU_FIELD_HANDLE(ObjectRef, colorPool);
    ZU_FIELD_HANDLE(ObjectRef, attributePool);
    ZU_FIELD_HANDLE(ObjectRef, textureSourcePool);
    ZU_FIELD_HANDLE(ObjectRef, shaderFactoryPool);
    ZU_FIELD_HANDLE(ObjectRef, sceneInfo);
    ZU_FIELD_HANDLE(ObjectRef, lightList);
    ZU_FIELD_HANDLE(ObjectRef, fileStructure);
    ZU_FIELD_HANDLE(ObjectRef, infos);
    ZU_FIELD_HANDLE(ObjectRef, treePool);
    ZU_FIELD_HANDLE(ObjectRef, delayedTreeList);
    ZU_FIELD_HANDLE(Enum, optimizationTarget);
    ZU_FIELD_HANDLE(String, optimizationFile);
    ZU_FIELD_HANDLE(String, pluginPath);
    ZU_FIELD_HANDLE(Double, animationBegin);
    ZU_FIELD_HANDLE(Double, animationEnd);
    ZU_FIELD_HANDLE(Vec3f, upVector);
    ZU_FIELD_HANDLE(ObjectRef, ikSolverList);
    ZU_FIELD_HANDLE(Int, systemJointCount);

protected:
    // Makes the scene info of the validated graph.
    void makeSceneInfo();
    // Stores bounds where they stay valid.
    void makeBoundingBoxes();
    // Puts a depth-of-field shader named like the first depth-of-field
    // camera of the scene info's camera paths above the whole graph (aspect
    // 4/3, vertical field of view -1, the camera's focus, blurriness, angle
    // and clip planes); the shader becomes the scene graph and `_node`.
    // Nothing without such a camera or when the graph already is one.
    void handleDepthOfField();
    // Unless "warnOnJointGraphs" of section "Importer" of the engine's
    // registry is false: warns when joints were made since the builder was
    // reset (joint graphs are exported instead of actors).
    void checkJointGraphs();

    zuSmartPointer<zuImpTextureMapBuilder> _textureMapPool;       // made on first use
    zuSmartPointer<zuImpMaterialBuilder> _materialPool;           // made on first use
    zuSmartPointer<zuImpColorBuilder> _colorPool;                 // made on first use
    zuSmartPointer<zuImpAttrBuilder> _attributePool;              // made on first use
    zuSmartPointer<zuImpTextureSourceBuilder> _textureSourcePool; // made on first use
    zuSmartPointer<zuImpShaderManager> _shaderFactoryPool;        // made on first use
    zuSmartPointer<Qel::Sg::zuSceneInfo> _sceneInfo;
    zuSmartPointer<zuImpLightBuilderList> _lightList;      // created
    zuSmartPointer<zuImpFileStructure> _fileStructure;     // created
    zuSmartPointer<Qel::Core::zuInfoList> _infos;          // created
    zuSmartPointer<impTreePool> _treePool;                 // created
    zuSmartPointer<zuImpTreeBuilderList> _delayedTreeList; // created
    int32_t _optimizationTarget;
    zuStringRef _optimizationFile;
    zuStringRef _pluginPath;
    double _animationBegin;
    double _animationEnd;
    zuVec3f _upVector;
    zuSmartPointer<impIkSolverPool> _ikSolverList;
    int32_t _systemJointCount;
    // Not persistent (and, as every member, zero at creation).
    zuSmartPointer<Qel::Core::zuFile> _xmlFile;
    zuStringRef _xmlFilePath;
    zuStringRef _xmlReadError;
    long _xmlReadErrorAt;
    int _xmlGroupDepth;
    Qel::Core::zuLoadContext* _runLoad; // of the validate under way

private:
    // validate's steps, for the load of the run (_runLoad).
    void validateForRun();
    // Moves the children, transform and textures of a dump read into
    // `staging` over to this builder and validates the meshes here.
    void adoptXMLTree(zuImpSceneGraphBuilder* staging);
};

} // namespace Qel::Exp
