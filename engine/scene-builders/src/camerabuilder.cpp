/*
 * Turns camera settings into a scene-graph camera: validate puts a depth-of-field camera in place
 * when that is enabled, then copies clip planes, field of view and name onto the resulting camera.
 */
#include <zuexp/zuImpCameraBuilder.h>

#include <zusg/zuDOFShader.h>

namespace Qel::Exp {

using Qel::Core::zuAdopt;

void zuImpCameraBuilder::validate()
{
    _node = _camera;
    if (_dofEnabled) {
        zuSmartPointer<Qel::Sg::zuDOFCamera> dof =
            zuAdopt(Qel::Sg::zuDOFCamera::_instantiateFromPool(nullptr));
        dof->setFocusDistance(_dofFocusDistance);
        dof->setBlurriness(_dofBlurinessFactor);
        // Both pointers move to the new camera, so the settings below reach it and not the one it
        // replaces.
        _camera = dof;
        _node = dof;
    }
    if (!_camera) return;
    _camera->setFarPlane(_zfar);
    _camera->setNearPlane(_znear);
    _camera->setHorizontalFieldOfView(_hfov);
    _camera->setName(getName());
}

ZU_CLASS(zuImpCameraBuilder, zuImpTreeBuilder, ZU_CONCRETE, ZU_FIELD(hfov).setDefault(45.f),
         ZU_FIELD(znear).setDefault(-1.f), ZU_FIELD(zfar).setDefault(-1.f), ZU_FIELD(dofEnabled),
         ZU_FIELD(dofFocusDistance).setDefault(5.f), ZU_FIELD(dofBlurinessFactor).setDefault(2.f),
         ZU_FIELD(position), ZU_FIELD(clearColor).setDefault(zuVec4f(0.2f, 0.2f, 0.2f, 1.f)),
         ZU_FIELD(camera).created().runTime())

} // namespace Qel::Exp
