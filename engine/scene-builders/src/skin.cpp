/*
 * Holds the skinning data of a mesh: a list of float weights for each bone, indexed by vertex
 * position, the joints that act as bones, and a transform with its inverse. setBoneCount makes
 * empty lists, so setVertexCount has to follow it to give them room; until then setWeight and
 * addWeight do nothing and getWeight returns 0. The free functions at the end compare a matrix
 * with the identity, tidy a blend weight and turn a normal.
 */
#include <zuexp/zuImpSkin.h>

#include <cfloat>

namespace Qel::Exp {

using Qel::Core::zuAdopt;

void zuImpSkin::userResetFields(bool fromCreation)
{
    zuObject::userResetFields(fromCreation);
    _transform.makeIdentity();
    _inverseTransform.makeIdentity();
}

void zuImpSkin::setBoneCount(int n)
{
    if (n < 0 || !_weights) return;
    // Dropping the old lists first means that all earlier weights are lost, even when the count
    // stays the same.
    _weights->truncate(0);
    if (!_weights->setCount(n)) { // the load's budget refused it
        _boneCount = 0;
        return;
    }
    for (int b = 0; b < n; ++b) _weights->set(b, zuAdopt(zuFloatList::_instantiateFromPool(nullptr)));
    _boneCount = n;
    if (_bones) (void)_bones->setCount(n); // bones past the count are refused by the getters
}

void zuImpSkin::setVertexCount(int n)
{
    if (n < 0) return;
    _vertexCount = n;
    for (int b = 0; _weights && b < _weights->getCount(); ++b)
        if (zuFloatList* list = _weights->get(b)) {
            // Weights already set survive a resize: going from 3 to 5 vertices zeroes just
            // positions 3 and 4.
            const int before = list->getCount();
            if (!list->setCount(n)) return; // the load's budget refused it
            for (int p = before; p < n; ++p) list->set(p, 0.f);
        }
}

zuFloatList* zuImpSkin::getWeightList(int bone) const
{
    return (_weights && bone >= 0 && bone < _weights->getCount()) ? _weights->get(bone) : nullptr;
}

void zuImpSkin::setWeight(int bone, int position, float w)
{
    zuFloatList* list = getWeightList(bone);
    if (list && position >= 0 && position < list->getCount()) list->set(position, w);
}

void zuImpSkin::addWeight(int bone, int position, float w)
{
    zuFloatList* list = getWeightList(bone);
    // Adds to what is there, so two influences of 0.25 and 0.5 from one bone on one position give
    // 0.75.
    if (list && position >= 0 && position < list->getCount()) list->set(position, list->get(position) + w);
}

float zuImpSkin::getWeight(int bone, int position) const
{
    const zuFloatList* list = getWeightList(bone);
    return (list && position >= 0 && position < list->getCount()) ? list->get(position) : 0.f;
}

void zuImpSkin::resetWeight()
{
    for (int b = 0; _weights && b < _weights->getCount(); ++b)
        if (zuFloatList* list = _weights->get(b))
            for (int p = 0; p < list->getCount(); ++p) list->set(p, 0.f);
}

void zuImpSkin::setBone(int i, zuImpJointBuilder* joint)
{
    if (_bones && i >= 0 && i < _bones->getCount()) _bones->set(i, joint);
}

void zuImpSkin::setTransform(const zuMatrix44f& transform, const zuMatrix44f& inverse)
{
    // The inverse is stored as given, not computed, so the caller must pass a matching pair.
    _transform = transform;
    _inverseTransform = inverse;
}

void zuImpSkin::getTransform(zuMatrix44f& transform, zuMatrix44f& inverse) const
{
    transform = _transform;
    inverse = _inverseTransform;
}

bool zuImpIsIdentityTransform(const zuMatrix44f& m)
{
    zuMatrix44f difference = m;
    const zuMatrix44f identity = zuMatrix44f::identity();
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) difference[r][c] -= identity[r][c];
    return difference.getMaxElement() < FLT_MIN;
}

// Removes rounding excess just above one: 1.00005 becomes 1, while 1.001 and anything below 1 stay
// unchanged.
float zuImpBlendWeight(float w) { return (w > 1.f && w - 1.f < 0.0001f) ? 1.f : w; }

zuVec3f zuImpTransformNormal(const zuMatrix44f& normalMatrix, const zuVec3f& n)
{
    zuVec3f turned = normalMatrix.transformVector(n);
    const float length = turned.length();
    // A zero-length result is returned as it is, which avoids a division by zero.
    return length > 0.f ? turned * (1.f / length) : turned;
}

ZU_CLASS(
    zuImpSkin, zuObject, ZU_CONCRETE, ZU_FIELD(weights).created(), ZU_FIELD(offsets), ZU_FIELD(boneCount),
    ZU_FIELD(vertexCount), ZU_FIELD(bones).created(),
    ZU_FIELD(transform).setDefaultElements<float>({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}),
    ZU_FIELD(inverseTransform).setDefaultElements<float>({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}))

} // namespace Qel::Exp
