// What a scene draws, for tests that check that a pass leaves the picture
// alone: the scene is drawn by the scene graph's render traversal (walk
// order) and every triangle of the output is listed in world space with the
// attribute state it is drawn with. Also small building blocks for test
// scenes (triangles, strips, translations, attribute sets holding materials)
// and one scene of a few dozen nodes with the structure the hierarchy and
// attribute passes work on.
#pragma once

#include <zusg/zuSg.h>

#include <gtest/gtest.h>

#include <array>
#include <initializer_list>
#include <string>
#include <vector>

namespace optest {

// One drawn triangle: its three corners in world space (the model-view
// matrix of the draw applied) with their texture coordinates and colours,
// and the state it is drawn with.
struct DrawnTriangle {
    struct Corner {
        Qel::Math::zuVec3f position;
        std::vector<Qel::Math::zuVec2f> textureCoords; // one per texture set
        uint32_t color = 0;                            // 0 when the vertices have no colour
    };
    std::array<Corner, 3> corners;
    // "class/unit: description" of every attribute in force that is not the
    // traversal's default, in class order, separated by "; ". Attributes are
    // described by value (two equal materials read the same); model-view
    // matrices, time and clears are left out.
    std::string state;
    // The triangle as one line: corners rounded to 0.001, starting at the
    // smallest corner (the winding kept), then the state.
    std::string text() const;
};

using Drawing = std::vector<DrawnTriangle>;

// Draws the graph below `root` in one frame of a fresh render traversal at
// user time `time` (nanoseconds) and answers its triangles in draw order.
// Skinned vertices are listed as stored (their blend matrices count as
// state).
Drawing drawScene(Qel::Sg::zuNode* root, int64_t time = 0);

// The triangles' lines, sorted: two drawings that list the same lines draw
// the same picture (draw order aside).
std::vector<std::string> sortedLines(const Drawing& drawing);

// Passes when both drawings hold the same triangles with the same states
// (draw order aside) and at least one triangle; the message lists the lines
// only one of them holds.
testing::AssertionResult drawsTheSame(const Drawing& before, const Drawing& after);

// The drawing without its degenerate triangles (two corners at one
// position), which draw nothing: joined strips hold such triangles.
Drawing withoutDegenerate(const Drawing& drawing);

// Builds test scenes and keeps every attribute it made alive.
struct SceneKit {
    // A geometry node holding one triangle list of `count` triangles side
    // by side along x from `at` (unit right triangles, texture coordinates
    // set 0).
    Qel::Core::zuSmartPointer<Qel::Sg::zuGeometry> triangles(const char* name, Qel::Math::zuVec3f at,
                                                             int count = 1);
    // A geometry node holding one triangle list with these corners (three
    // per triangle; texture coordinates set 0 as for `triangles`).
    Qel::Core::zuSmartPointer<Qel::Sg::zuGeometry> mesh(const char* name,
                                                        const std::vector<Qel::Math::zuVec3f>& corners);
    // A geometry node holding one triangle strip of `count` triangles.
    Qel::Core::zuSmartPointer<Qel::Sg::zuGeometry> strip(const char* name, Qel::Math::zuVec3f at,
                                                         int count = 2);
    // A new material (a distinct object on every call) with this diffuse colour.
    Qel::Attrs::zuMaterialAttr* material(float r, float g, float b);
    // A new texture function attribute of this unit and function.
    Qel::Attrs::zuTextureFunctionAttr* textureFunction(int unit, int function);

    Qel::Core::zuSmartPointer<Qel::Sg::zuGroup> group(const char* name,
                                                      std::initializer_list<Qel::Sg::zuNode*> children);
    Qel::Core::zuSmartPointer<Qel::Sg::zuTransform>
    translate(const char* name, Qel::Math::zuVec3f by, std::initializer_list<Qel::Sg::zuNode*> children);
    Qel::Core::zuSmartPointer<Qel::Sg::zuAttrSet> attrSet(const char* name,
                                                          std::initializer_list<Qel::Attrs::zuAttr*> attrs,
                                                          std::initializer_list<Qel::Sg::zuNode*> children);

    // About forty nodes: chains of plain groups with one child, empty groups
    // and attribute sets, nested translations, attribute sets holding equal
    // but distinct materials (and one of another colour), texture function
    // attributes on two units, one geometry under two parents, list and
    // strip geometry.
    Qel::Core::zuSmartPointer<Qel::Sg::zuNode> sampleScene();

    std::vector<Qel::Core::zuSmartPointer<Qel::Core::zuObject>> kept;
};

} // namespace optest
