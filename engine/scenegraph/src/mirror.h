// Rotations mirrored across a reflection plane of a binding.
#pragma once

#include <zucore/zuMath.h>

namespace Qel::Sg {

// (x, y, z, w) with x, y and z negated, then the component of the plane's
// index negated back: PlaneYZ (0) gives (x, -y, -z, w), PlaneXZ (1)
// (-x, y, -z, w), PlaneXY (2) (-x, -y, z, w). Other types change nothing.
inline Qel::Math::zuQuaternionf zuMirrorRotation(const Qel::Math::zuQuaternionf& q, int type)
{
    if (type < 0 || type > 2) return q;
    Qel::Math::zuQuaternionf r(-q.x, -q.y, -q.z, q.w);
    r[type] = -r[type];
    return r;
}

} // namespace Qel::Sg
