// Cameras, paths of nodes from a root down to one node, and the scene
// information that travels with a graph (its root, textures, camera paths,
// animation span and up direction).
#pragma once

#include <zucore/zuAttr.h>
#include <zusg/zuGroup.h>

namespace Qel::Sg {

class zuCamera : public zuNode {
    ZU_DECLARE_CLASS(zuCamera)
public:
    virtual void activate() {}
    virtual void deactivate() {}

    bool isTransformable() const override { return false; }
    void transform(const zuMatrix44f&) override {}

    int getCameraType() const { return _cameraType; }
    void setCameraType(int t) { _cameraType = t; }
    float getHorizontalFieldOfView() const { return _horizontalFieldOfView; }
    void setHorizontalFieldOfView(float degrees) { _horizontalFieldOfView = degrees; }
    float getNearPlane() const { return _nearPlane; }
    void setNearPlane(float d) { _nearPlane = d; }
    float getFarPlane() const { return _farPlane; }
    void setFarPlane(float d) { _farPlane = d; }

    ZU_FIELD_HANDLE(Enum, cameraType);
    ZU_FIELD_HANDLE(Float, horizontalFieldOfView);
    ZU_FIELD_HANDLE(Float, nearPlane);
    ZU_FIELD_HANDLE(Float, farPlane);
    ZU_FIELD_HANDLE(Bool, deadfield1);
    ZU_FIELD_HANDLE(Float, deadfield2);
    ZU_FIELD_HANDLE(Float, deadfield3);

protected:
    int32_t _cameraType;
    float _horizontalFieldOfView;
    float _nearPlane;
    float _farPlane;
    // Stored and read with the camera, used by nothing.
    bool _deadfield1;
    float _deadfield2;
    float _deadfield3;
};

// Nodes from a root (first) down to the path's top (last).
class zuGraphPath : public zuObject {
    ZU_DECLARE_CLASS(zuGraphPath)
public:
    // Appends the node / copies the other path's nodes / takes the list's.
    void configure(zuNode* node);
    void configure(const zuGraphPath* other);
    void configure(const zuNodeList* nodes);
    zuNodeList* getPath() const { return _path; }
    int getNodeCount() const { return _path ? _path->getCount() : 0; }
    zuNode* getNode(int i) const { return _path ? _path->get(i) : nullptr; }
    zuNode* getTop() const { return _path ? _path->getLast() : nullptr; }
    // Exactly one node.
    bool isTop() const { return getNodeCount() == 1; }
    // Appends child `index` of the top; false when the top has no such child.
    bool pushNode(int index);
    // Removes and answers the top (still referenced by the answer); empty
    // for a path of one node or none.
    zuSmartPointer<zuNode> popNode();
    // The group below the top; null for a path of one node.
    zuGroup* getParent() const;
    // The top's index among its parent's children; -1 for a path of one
    // node or when the top is not a child there.
    int getTopIndex() const;
    // The model matrix along the path at `time` (nanoseconds), from the root
    // down: every model-view transform is updated at the time in force and
    // its matrix put in front of the product (node matrix x parent's, row
    // vectors); a time transform changes the time for the nodes after it.
    // Inclusive takes every node, exclusive all but the top; out is the
    // identity for a path without transforms.
    void getTransformMatrixInclusive(zuMatrix44f& out, int64_t time) const;
    void getTransformMatrixExclusive(zuMatrix44f& out, int64_t time) const;
    const zuVec3f& getCenter() const { return _center; }
    void setCenter(const zuVec3f& c) { _center = c; }
    float getLength() const { return _length; }
    void setLength(float l) { _length = l; }

    ZU_FIELD_HANDLE(ObjectRef, path);
    ZU_FIELD_HANDLE(Vec3f, center);
    ZU_FIELD_HANDLE(Float, length);

protected:
    zuSmartPointer<zuNodeList> _path;
    zuVec3f _center;
    float _length;
};

class zuGraphPathList : public Qel::Core::zuTObjectList<zuGraphPath> {
    ZU_DECLARE_CLASS(zuGraphPathList)
};

class zuSceneInfo : public Qel::Core::zuInfo {
    ZU_DECLARE_CLASS(zuSceneInfo)
public:
    zuNode* getSceneGraph() const { return _sceneGraph; }
    void setSceneGraph(zuNode* root) { _sceneGraph = root; }
    Qel::Attrs::zuTextureList* getTextures() const { return _textures; }
    void setTextures(Qel::Attrs::zuTextureList* t) { _textures = t; }
    zuGraphPathList* getCameras() const { return _cameras; }
    int64_t getAnimationBegin() const { return _animationBegin; }
    void setAnimationBegin(int64_t t) { _animationBegin = t; }
    int64_t getAnimationEnd() const { return _animationEnd; }
    void setAnimationEnd(int64_t t) { _animationEnd = t; }
    const zuVec3f& getUpVector() const { return _upVector; }
    void setUpVector(const zuVec3f& up) { _upVector = up; }
    zuNodeList* getSceneGraphList() const { return _sceneGraphList; }

    // The root for the info's own name, else the core's lookup.
    zuObject* resolve(const char* name) override;
    // An up vector read from a file that points nowhere (zero) is the
    // default (0, 1, 0), named in an error report.
    void postRead() override;
    // The animation span: from 0 or the earliest first-frame time of the
    // transform sources in the directory (or reachable from the root) to 0
    // or the latest last-frame time (a key-frame sequence ends no earlier
    // than its first frame + its duration).
    void updateAnimationTime(Qel::Core::zuDirectory* directory);
    void updateAnimationTime();
    // A new list: every texture attribute reachable from the root.
    void updateTextureList();
    // A new list: one path from the root per camera met depth first
    // (a camera reached along two paths is listed twice).
    void updateCameraList();

    ZU_FIELD_HANDLE(ObjectRef, sceneGraph);
    ZU_FIELD_HANDLE(ObjectRef, textures);
    ZU_FIELD_HANDLE(ObjectRef, cameras);
    ZU_FIELD_HANDLE(Long, animationBegin);
    ZU_FIELD_HANDLE(Long, animationEnd);
    ZU_FIELD_HANDLE(Vec3f, upVector);
    ZU_FIELD_HANDLE(ObjectRef, sceneGraphList);

protected:
    zuSmartPointer<zuNode> _sceneGraph;
    zuSmartPointer<Qel::Attrs::zuTextureList> _textures;
    zuSmartPointer<zuGraphPathList> _cameras;
    int64_t _animationBegin;
    int64_t _animationEnd;
    zuVec3f _upVector;
    zuSmartPointer<zuNodeList> _sceneGraphList;
};

} // namespace Qel::Sg
