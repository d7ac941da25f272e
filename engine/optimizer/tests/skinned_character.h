// A small skinned character made in code, shared by the tests of the skin
// passes: a chain of joints, each with its bind pose and blending matrix,
// and skinned triangles below an attribute set whose vertex-blend matrix
// list holds the joints' blending matrices (or below a blend-matrix select
// whose palette names bones). Vertex data is pseudo-random from a seed, so
// each case is repeatable. ActorCharacter puts such a character's skin into
// an actor, an animation database and the infos of a file.
#pragma once

#include <zucore/zuGeometryAttrs.h>
#include <zucore/zuMatrixAttrs.h>
#include <zucore/zuUtils.h>
#include <zusg/zuActor.h>
#include <zusg/zuAppearance.h>
#include <zusg/zuAttrSet.h>
#include <zusg/zuJoint.h>
#include <zusg/zuSceneInfo.h>
#include <zusg/zuSg.h>
#include <zusg/zuSkin.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace skinned {

using Qel::Attrs::zuGeometryAttr;
using Qel::Attrs::zuVertexBlendMatrixListAttr;
using Qel::Core::zuAdopt;
using Qel::Core::zuSmartPointer;
using Qel::Gfx::zuVertexArray;
using Qel::Gfx::zuVertexFormat;
using Qel::Math::zuMatrix44f;
using Qel::Math::zuVec2f;
using Qel::Math::zuVec3f;
using Qel::Sg::zuAttrSet;
using Qel::Sg::zuBlendMatrixSelect;
using Qel::Sg::zuGeometry;
using Qel::Sg::zuGroup;
using Qel::Sg::zuJoint;

// A small repeatable generator (xorshift).
struct Random {
    uint32_t state;
    explicit Random(uint32_t seed) : state(seed ? seed : 0x9E3779B9u) {}
    uint32_t next()
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    }
    float unit() { return float(next() >> 8) * (1.0f / 16777216.0f); } // [0, 1)
    int below(int n) { return n > 0 ? int(next() % uint32_t(n)) : 0; }
};

// The layout of generated vertices: position, normal, one texture set,
// `weights` weights and as many blend indices.
inline uint32_t skinnedFormat(int weights)
{
    return zuVertexFormat::make(true, true, false, 1, weights, weights);
}

// One vertex's blend data, slot by slot.
struct Influences {
    std::vector<float> weights;
    std::vector<int> indices;
};

// A non-indexed vertex array of the given vertices' blend data; vertex v
// sits at (v, v mod 7, v mod 3) with its own normal and texture coordinate.
inline zuSmartPointer<zuVertexArray> makeVertices(const std::vector<Influences>& vertices, int weights)
{
    zuSmartPointer<zuVertexArray> a =
        zuAdopt(zuVertexArray::create(skinnedFormat(weights), int(vertices.size())));
    for (int v = 0; v < int(vertices.size()); ++v) {
        a->setPosition(v, zuVec3f(float(v), float(v % 7), float(v % 3)));
        a->setNormal(v, zuVec3f(0, 0, 1));
        a->setTextureCoord(0, v, zuVec2f(float(v) * 0.5f, 1.0f));
        for (int k = 0; k < weights; ++k) {
            const auto& in = vertices[size_t(v)];
            a->setWeight(v, k, k < int(in.weights.size()) ? in.weights[size_t(k)] : 0.0f);
            a->setBlendIndex(v, k, uint8_t(k < int(in.indices.size()) ? in.indices[size_t(k)] : 0));
        }
    }
    return a;
}

// A geometry attribute drawing `array` as a triangle list.
inline zuSmartPointer<zuGeometryAttr> makeTriangleAttr(zuVertexArray* array)
{
    zuSmartPointer<zuGeometryAttr> attr = zuAdopt(zuGeometryAttr::_instantiate());
    attr->setVertexArray(array);
    attr->setPrimitive(Qel::Gfx::ZU_GFX_DRAW_TRIANGLES, array->getVertexCount() / 3, 0);
    return attr;
}

inline zuSmartPointer<zuGeometry> makeGeometry(const char* name, zuGeometryAttr* attr)
{
    zuSmartPointer<zuGeometry> g = zuAdopt(zuGeometry::_instantiate());
    g->setName(name);
    if (attr) g->addGeometryAttr(attr);
    return g;
}

// `triangles` skinned triangles over `matrixCount` matrices, `weights`
// slots per vertex (each in use, weights adding up to 1). Triangle t draws
// on matrices near t x matrixCount / triangles, at most `spread` distinct
// ones, so that neighbouring triangles share their matrices.
inline zuSmartPointer<zuVertexArray> makeSkinnedTriangles(int triangles, int matrixCount, int weights,
                                                          uint32_t seed, int spread = 4)
{
    Random random(seed);
    std::vector<Influences> vertices(size_t(triangles) * 3);
    for (int t = 0; t < triangles; ++t) {
        const int base = int(int64_t(t) * matrixCount / std::max(1, triangles));
        for (int c = 0; c < 3; ++c) {
            Influences& in = vertices[size_t(t) * 3 + size_t(c)];
            float sum = 0.0f;
            for (int k = 0; k < weights; ++k) {
                const float w = 0.05f + random.unit();
                in.weights.push_back(w);
                sum += w;
                in.indices.push_back((base + random.below(spread)) % matrixCount);
            }
            for (float& w : in.weights) w /= sum;
        }
    }
    return makeVertices(vertices, weights);
}

// A rigid transform that differs from matrix to matrix.
inline zuMatrix44f boneMatrix(int i)
{
    zuMatrix44f m;
    m.makeRotation(float(7 * i % 90), zuVec3f(float(i % 3), 1.0f, float(i % 5) * 0.5f));
    m.setTranslation(float(i) * 0.25f, float(i % 4), -float(i % 6) * 0.5f);
    return m;
}

// The skinned position of vertex v: the sum over its slots of weight x the
// position moved by the matrix that `matrixOf` gives for the stored index.
inline zuVec3f skinnedPosition(const zuVertexArray* a, int v, const std::function<zuMatrix44f(int)>& matrixOf)
{
    zuVec3f p = a->getPosition(v), sum(0, 0, 0);
    for (int k = 0; k < a->getWeightCount(); ++k) {
        const int index = k < a->getBlendIndexCount() ? a->getBlendIndex(v, k) : 0;
        sum = sum + matrixOf(index).transformPoint(p) * a->getWeight(v, k);
    }
    return sum;
}

// A character: a root group holding a chain of joints (joint i at height
// i, its blending matrix `boneMatrix(i)`) and the skin, an attribute set
// whose vertex-blend matrix list holds the joints' blending matrices in
// joint order, with one geometry "body".
struct Character {
    zuSmartPointer<zuGroup> root;
    std::vector<zuSmartPointer<zuJoint>> joints;
    zuSmartPointer<zuAttrSet> skin;
    zuSmartPointer<zuVertexBlendMatrixListAttr> palette;
    zuSmartPointer<zuGeometry> body;

    zuGeometryAttr* bodyAttr() const { return zuGeometryAttr::dynamicCast(body->getGeometryAttr(0)); }
};

inline Character makeCharacter(int jointCount, zuVertexArray* bodyVertices)
{
    Character c;
    c.root = zuAdopt(zuGroup::_instantiate());
    c.root->setName("character");
    c.palette = zuAdopt(zuVertexBlendMatrixListAttr::_instantiate());
    c.palette->setMatrixCount(jointCount);
    zuGroup* parent = c.root;
    for (int i = 0; i < jointCount; ++i) {
        zuSmartPointer<zuJoint> joint = zuAdopt(zuJoint::_instantiate());
        joint->setName(("joint" + std::to_string(i)).c_str());
        zuMatrix44f inverseBind;
        inverseBind.makeTranslation(0.0f, -float(i), 0.0f);
        joint->setInverseTransform(&inverseBind);
        zuSmartPointer<Qel::Utils::zuMatrixObject> blending =
            zuAdopt(Qel::Utils::zuMatrixObject::_instantiate());
        blending->setMatrix(boneMatrix(i));
        joint->setBlendingMatrix(blending);
        c.palette->setMatrix(i, blending);
        parent->appendChild(joint);
        parent = joint;
        c.joints.push_back(joint);
    }
    c.skin = zuAdopt(zuAttrSet::_instantiate());
    c.skin->setName("skin");
    c.skin->appendAttr(c.palette);
    c.body = makeGeometry("body", bodyVertices ? makeTriangleAttr(bodyVertices).get() : nullptr);
    c.skin->appendChild(c.body);
    c.root->appendChild(c.skin);
    return c;
}

// A blend-matrix select whose palette entry k names bone `bones[k]`.
inline zuSmartPointer<zuBlendMatrixSelect> makeSelect(const char* name, const std::vector<int>& bones)
{
    zuSmartPointer<zuBlendMatrixSelect> s = zuAdopt(zuBlendMatrixSelect::_instantiate());
    s->setName(name);
    zuSmartPointer<Qel::Core::zuIntList> list = zuAdopt(Qel::Core::zuIntList::_instantiate());
    for (int b : bones) list->append(b);
    s->setBlendMatrixIndices(list);
    return s;
}

// The character of makeCharacter with four joints, joint0 - joint3, whose
// body's vertices name matrices 0-2 only (joint3 drives nothing), and an
// actor beside it:
//
//   group "character"
//     joint0 - joint1 - joint2 - joint3
//     attribute set "skin" (the four blending matrices) > geometry "body"
//     actor "hero": appearance "look", skin "heroSkin" whose skinned graph
//                   is group "skinGraph" holding geometry "skinBody"
//   animation database "db" holding the skin; actor info "actors" listing
//   the actor with the database; scene info "sceneInfo" over the character.
struct ActorCharacter {
    static constexpr int kJoints = 4;
    static constexpr int kBlendSlots = 4;

    Character character;
    std::vector<zuSmartPointer<zuJoint>>& joints = character.joints;
    zuGroup* scene = nullptr;
    zuSmartPointer<zuGeometryAttr> bodyAttr;
    zuSmartPointer<Qel::Sg::zuActor> actor;
    zuSmartPointer<Qel::Sg::zuSkin> skin;
    zuSmartPointer<zuGroup> skinGraph;
    zuSmartPointer<Qel::Sg::zuAnimationDatabase> database;
    zuSmartPointer<Qel::Sg::zuActorInfo> actorInfo;
    zuSmartPointer<Qel::Sg::zuSceneInfo> sceneInfo;

    template <class T> static zuSmartPointer<T> named(const char* name)
    {
        zuSmartPointer<T> p = zuAdopt(T::_instantiate());
        p->setName(name);
        return p;
    }

    // Vertex v: weights (0.4, 0.3, 0.2, 0.1) on blend indices (v % 3,
    // (v + 1) % 3, (v + 2) % 3, v % 3).
    static zuSmartPointer<zuVertexArray> bodyVertices(int triangles)
    {
        std::vector<Influences> vertices(size_t(triangles) * 3);
        for (int v = 0; v < int(vertices.size()); ++v)
            vertices[size_t(v)] = {{0.4f, 0.3f, 0.2f, 0.1f}, {v % 3, (v + 1) % 3, (v + 2) % 3, v % 3}};
        return makeVertices(vertices, kBlendSlots);
    }
    static zuSmartPointer<zuGeometry> skinnedTriangles(const char* name, int triangles)
    {
        return makeGeometry(name, makeTriangleAttr(bodyVertices(triangles)));
    }

    ActorCharacter()
        : character((Qel::Sg::zuZezRegisterForZUBFiles(), makeCharacter(kJoints, bodyVertices(3))))
    {
        scene = character.root;
        bodyAttr = character.bodyAttr();
        skinGraph = named<zuGroup>("skinGraph");
        skinGraph->appendChild(skinnedTriangles("skinBody", 1));
        skin = named<Qel::Sg::zuSkin>("heroSkin");
        skin->setSkinnedGraph(skinGraph);
        auto appearance = named<Qel::Sg::zuAppearance>("look");
        appearance->setSkin(skin);
        actor = named<Qel::Sg::zuActor>("hero");
        actor->setAppearance(appearance);
        scene->appendChild(actor);
        database = named<Qel::Sg::zuAnimationDatabase>("db");
        database->getSkinList()->append(skin);
        actorInfo = named<Qel::Sg::zuActorInfo>("actors");
        actorInfo->getActorList()->append(actor);
        actorInfo->setAnimationDatabase(database);
        sceneInfo = named<Qel::Sg::zuSceneInfo>("sceneInfo");
        sceneInfo->setSceneGraph(scene);
    }
    ActorCharacter(const ActorCharacter&) = delete;
    ActorCharacter& operator=(const ActorCharacter&) = delete;
};

} // namespace skinned
