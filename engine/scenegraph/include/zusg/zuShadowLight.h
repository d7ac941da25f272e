// The light a shadow shader casts from and the projection of its view, as
// the projective and the self shadow keep them (their persistent light
// fields live in this struct), with the light matrices both compute.
#pragma once

#include <zucore/zuAttr.h>
#include <zucore/zuLightAttrs.h>

namespace Qel::Sg {

using Qel::Math::zuMatrix44f;
using Qel::Math::zuVec3f;

// Light matrices shared by the shadow shaders (row vectors): the view from
// `position` toward position + direction with `up`, and an orthographic
// projection over the bounds or a perspective one of 2 x cutoff degrees
// both ways, aspect 1.
zuMatrix44f zuShadowLightView(const zuVec3f& position, const zuVec3f& direction, const zuVec3f& up);
zuMatrix44f zuShadowLightProjection(bool orthographic, float left, float right, float bottom, float top,
                                    float cutoffDegrees, float zNear, float zFar);

// Plain values only: an engine object's all-zero state is a valid one.
struct zuShadowLight {
    zuVec3f position;
    zuVec3f direction;
    float cutoff; // degrees
    float zNear;
    float zFar;
    zuVec3f up;
    bool orthographic;
    float top;
    float bottom;
    float right;
    float left;

    // Position, direction and cutoff taken from a light attribute.
    void takeFrom(const Qel::Attrs::zuLightAttr& light);
    zuMatrix44f view() const { return zuShadowLightView(position, direction, up); }
    zuMatrix44f projection() const
    {
        return zuShadowLightProjection(orthographic, left, right, bottom, top, cutoff, zNear, zFar);
    }
};

} // namespace Qel::Sg
