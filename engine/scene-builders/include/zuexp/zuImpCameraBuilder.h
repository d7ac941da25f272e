// Camera builders: one camera of the scene. validate makes the camera node
// (a plain camera, or a depth-of-field camera with its focus distance and
// blurriness) with the builder's field of view and clip planes; the root
// builder later puts a depth-of-field shader above the scene for the first
// depth-of-field camera it finds.
//
// Users: the model loader, the root builder's depth-of-field step.
#pragma once

#include <zuexp/zuImpTreeBuilder.h>

namespace Qel::Exp {

class zuImpCameraBuilder : public zuImpTreeBuilder {
    ZU_DECLARE_CLASS(zuImpCameraBuilder)
public:
    void setFov(float degrees) { _hfov = degrees; }
    float getFov() const { return _hfov; }
    void setZNear(float d) { _znear = d; }
    float getZNear() const { return _znear; }
    void setZFar(float d) { _zfar = d; }
    float getZFar() const { return _zfar; }
    void setDOFState(bool on) { _dofEnabled = on; }
    bool getDOFState() const { return _dofEnabled; }
    void setDOFFocusDistance(float d) { _dofFocusDistance = d; }
    float getDOFFocusDistance() const { return _dofFocusDistance; }
    void setDOFBlurinessFactor(float b) { _dofBlurinessFactor = b; }
    float getDOFBlurinessFactor() const { return _dofBlurinessFactor; }
    // Kept with the builder; the camera node does not use them.
    void setPosition(const zuVec3f& p) { _position = p; }
    const zuVec3f& getPosition() const { return _position; }
    void setClearColor(const zuVec4f& c) { _clearColor = c; }
    const zuVec4f& getClearColor() const { return _clearColor; }
    Qel::Sg::zuCamera* getCamera() const { return _camera; }

    // The camera node becomes `_node`: with depth of field a new
    // depth-of-field camera (focus distance, blurriness) replaces the
    // constructed camera; far plane, near plane and horizontal field of
    // view are copied in and the node is named like the builder.
    void validate() override;

    ZU_FIELD_HANDLE(Float, hfov);
    ZU_FIELD_HANDLE(Float, znear);
    ZU_FIELD_HANDLE(Float, zfar);
    ZU_FIELD_HANDLE(Bool, dofEnabled);
    ZU_FIELD_HANDLE(Float, dofFocusDistance);
    ZU_FIELD_HANDLE(Float, dofBlurinessFactor);
    ZU_FIELD_HANDLE(Vec3f, position);
    ZU_FIELD_HANDLE(Vec4f, clearColor);
    ZU_FIELD_HANDLE(ObjectRef, camera);

protected:
    float _hfov;
    float _znear;
    float _zfar;
    bool _dofEnabled;
    float _dofFocusDistance;
    float _dofBlurinessFactor;
    zuVec3f _position;
    zuVec4f _clearColor;
    zuSmartPointer<Qel::Sg::zuCamera> _camera; // created
};

} // namespace Qel::Exp
