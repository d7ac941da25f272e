/*
 * Renders a scene graph through a common traversal with no visual context and turns the attribute
 * list it puts out into triangles that can be compared as text. The collector replays that list in
 * order, holding the current model-view matrix and the state per class and unit, and stamps both
 * onto the triangles of each geometry it meets. Comparison works on sorted lines, so it ignores
 * draw order but counts repeats. The scene builders below share one geometry helper and store the
 * attributes they make in the kit. Drawing and building both register the needed classes first, so
 * a test may start with either.
 */
#include "drawn_scene.h"

#include "opt_fixture.h"

#include <zusg/zuAttrStack.h>
#include <zusg/zuCommonTraversal.h>
#include <zusg/zuSorter.h>
#include <zusg/zuTransform.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

namespace optest {

using namespace Qel::Attrs;
using Qel::Gfx::zuVertexArray;
using Qel::Gfx::zuVertexFormat;
using Qel::Math::zuMatrix44f;
using Qel::Math::zuVec2f;
using Qel::Math::zuVec3f;
using Qel::Sg::zuAttrSet;
using Qel::Sg::zuAttrStackManager;
using Qel::Sg::zuCommonTraversal;
using Qel::Sg::zuGeometry;
using Qel::Sg::zuTransform;

namespace {

// Called at the start of drawing and of the builders. The static's initializer runs the
// registrations on the first call; later calls find it set and return.
void registerDrawingClasses()
{
    static bool done = [] {
        registerTestClasses();
        Qel::Sg::zuAttrStackManager::zezRegister();
        Qel::Sg::zuSorter::zezRegister();
        zuCommonTraversal::zezRegister();
        return true;
    }();
    (void)done;
}

// A coordinate at 0.001, never "-0.000".
std::string rounded(float v)
{
    // Rounding a small negative gives negative zero: -0.0004 becomes -0.4, rounds to -0.0 and
    // would print as "-0.000". As -0.0 == 0.0 holds, the next line swaps in plain zero, so the two
    // read the same.
    double r = std::round(double(v) * 1000.0) / 1000.0;
    if (r == 0.0) r = 0.0;
    // The largest float has 39 digits before the point; with sign, point, three decimals and the
    // terminator that is 45 characters.
    char text[48];
    std::snprintf(text, sizeof text, "%.3f", r);
    return text;
}

// Gives for example "(1.000,0.000,0.000 uv 0.500,0.000)", with " c" and eight hex digits before
// the bracket when the colour is not 0. The text doubles as the sort key in DrawnTriangle::text,
// so a change of format can change which corner comes first.
std::string cornerText(const DrawnTriangle::Corner& c)
{
    std::string s = "(" + rounded(c.position.x) + "," + rounded(c.position.y) + "," + rounded(c.position.z);
    for (const zuVec2f& uv : c.textureCoords) s += " uv " + rounded(uv.x) + "," + rounded(uv.y);
    if (c.color) {
        char text[16];
        std::snprintf(text, sizeof text, " c%08x", unsigned(c.color));
        s += text;
    }
    return s + ")";
}

// The drawn list walked in order (nested display lists and geometry sets
// expanded): the state is kept per class and unit, and each geometry
// attribute adds its triangles.
class DrawingCollector {
public:
    // Both the manager and the drawing are borrowed and must outlive the collector. A null manager
    // is allowed: no attribute then counts as a default.
    DrawingCollector(zuAttrStackManager* manager, Drawing& out) : _manager(manager), _out(out) {}

    // State and matrix are not restored when a nested list ends. What it sets stays in force for
    // the attributes that follow it in the outer list.
    void walk(const zuAttrList* list)
    {
        // Each entry is a list and the index of its next attribute, so an outer list resumes where
        // it stopped once the nested one is popped.
        std::vector<std::pair<const zuAttrList*, int>> open{{list, 0}};
        while (!open.empty()) {
            // These names refer into the last stack entry, and emplace_back may move the entries.
            // The index is therefore advanced in the stack before anything is pushed, and neither
            // name is used after a push in the same turn.
            auto& [attrs, i] = open.back();
            if (!attrs || i >= attrs->getCount()) {
                open.pop_back();
                continue;
            }
            const zuAttr* a = attrs->get(i++);
            if (!a) continue;
            if (auto* d = zuDisplayListAttr::dynamicCast(a)) {
                open.emplace_back(d->getAttrs(), 0);
            } else if (auto* set = zuGeometrySetAttr::dynamicCast(a)) {
                open.emplace_back(set->getGeometryAttrs(), 0);
            } else if (auto* g = zuGeometryAttr::dynamicCast(a)) {
                addTriangles(g);
            } else {
                noteState(a);
            }
        }
    }

private:
    // Compares by identity, not by value: a separate attribute with the same values as the default
    // is still listed as state.
    bool isDefault(const zuAttr* a) const
    {
        return _manager && _manager->getDefaultAttr(a->getType(), a->getUnit()) == a;
    }

    void noteState(const zuAttr* a)
    {
        // Dropped before a key is made, so these two do not enter the state text.
        if (zuTimeAttr::dynamicCast(a) || zuClearAttr::dynamicCast(a)) return;
        // The matrix goes into the corner positions instead of the state. A scene that moves a
        // translation into its vertices thus draws the same lines as before.
        if (auto* mv = zuModelViewMatrixAttr::dynamicCast(a)) {
            _modelView = isDefault(a) ? zuMatrix44f::identity() : mv->getMatrix();
            return;
        }
        // Class and unit make the key, such as "zuTextureFunctionAttr/1", so a later attribute of
        // the same class and unit replaces the earlier one while other units stay in force.
        const std::string key = std::string(a->getType()->getName()) + "/" + std::to_string(a->getUnit());
        // Going back to the default removes the entry, so a state that was set and reset reads the
        // same as one that was not set.
        if (isDefault(a))
            _state.erase(key);
        else
            _state[key] = Qel::Gfx::zuVisualContext::describe(a);
    }

    // Uses the matrix and state as they stand at this point of the list, so attributes that come
    // later do not affect these triangles. A geometry without a vertex array adds nothing.
    void addTriangles(const zuGeometryAttr* g)
    {
        const zuVertexArray* va = g->getVertexArray();
        if (!va) return;
        std::string state;
        // The map is walked in key order, so the text does not depend on the order in which the
        // attributes were set. It is built once and copied to each triangle of the geometry.
        for (const auto& [key, text] : _state) state += (state.empty() ? "" : "; ") + key + ": " + text;
        const zuVertexFormat format(va->getFormat());
        const int sets = va->getTextureSetCount();
        const int count = g->getTriangleCount();
        for (int t = 0; t < count; ++t) {
            int index[3];
            // An index for which no triangle is given is skipped, so fewer than `count` triangles
            // may be added.
            if (!g->getTriangle(t, index)) continue;
            DrawnTriangle tri;
            tri.state = state;
            for (int k = 0; k < 3; ++k) {
                DrawnTriangle::Corner& c = tri.corners[size_t(k)];
                c.position = _modelView.transformPoint(va->getPosition(index[k]));
                for (int s = 0; s < sets; ++s) c.textureCoords.push_back(va->getTextureCoord(s, index[k]));
                if (format.hasColor()) c.color = va->getColor(index[k]);
            }
            _out.push_back(std::move(tri));
        }
    }

    zuAttrStackManager* _manager;
    Drawing& _out;
    zuMatrix44f _modelView = zuMatrix44f::identity();
    std::map<std::string, std::string> _state;
};

} // namespace

// Rotates the corners without reordering them: with A the smallest text, B C A finds first = 2 and
// is written A B C, while the opposite winding A C B stays different. Smallest means by text, not
// by number.
std::string DrawnTriangle::text() const
{
    std::array<std::string, 3> c;
    for (size_t k = 0; k < 3; ++k) c[k] = cornerText(corners[k]);
    const size_t first = size_t(std::min_element(c.begin(), c.end()) - c.begin());
    std::string s;
    for (size_t k = 0; k < 3; ++k) s += c[(first + k) % 3];
    return s + " {" + state + "}";
}

// Blending, time and reset are set up before apply, which fills the output list that the collector
// then reads. The traversal is held until the function returns, since the collector borrows its
// manager and list.
Drawing drawScene(Qel::Sg::zuNode* root, int64_t time)
{
    registerDrawingClasses();
    zuSmartPointer<zuCommonTraversal> t = make<zuCommonTraversal>();
    t->setVisualContext(nullptr);
    // The core's state attributes default to on; a device starts with blending off.
    static_cast<zuStateAttr*>(t->getDefaultManager()->getDefaultAttr(zuBlendStateAttr::getClassMeta()))
        ->setState(false);
    t->setUserTimeState(true);
    t->setTime(time);
    t->reset();
    t->apply(root);
    Drawing drawing;
    // Without an output list the drawing stays empty, which drawsTheSame refuses as its first
    // argument.
    if (zuDisplayListAttr* out = t->getOutput())
        DrawingCollector(t->getAttrStackManager(), drawing).walk(out->getAttrs());
    return drawing;
}

// Repeated lines are kept, so a triangle drawn twice counts twice.
std::vector<std::string> sortedLines(const Drawing& drawing)
{
    std::vector<std::string> lines;
    lines.reserve(drawing.size());
    for (const DrawnTriangle& t : drawing) lines.push_back(t.text());
    std::sort(lines.begin(), lines.end());
    return lines;
}

testing::AssertionResult drawsTheSame(const Drawing& before, const Drawing& after)
{
    // Two empty drawings would compare equal and let a test pass without checking anything. An
    // empty `after` needs no test of its own, as it differs from a `before` that holds triangles.
    if (before.empty()) return testing::AssertionFailure() << "the first drawing holds no triangle";
    const std::vector<std::string> a = sortedLines(before), b = sortedLines(after);
    if (a == b) return testing::AssertionSuccess();
    std::vector<std::string> onlyBefore, onlyAfter;
    // set_difference needs both inputs sorted and respects repeats: a line held twice before and
    // once after is listed once as only before.
    std::set_difference(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(onlyBefore));
    std::set_difference(b.begin(), b.end(), a.begin(), a.end(), std::back_inserter(onlyAfter));
    testing::AssertionResult r = testing::AssertionFailure();
    r << a.size() << " triangles before, " << b.size() << " after";
    for (const std::string& l : onlyBefore) r << "\n  only before: " << l;
    for (const std::string& l : onlyAfter) r << "\n  only after:  " << l;
    return r;
}

Drawing withoutDegenerate(const Drawing& drawing)
{
    Drawing kept;
    for (const DrawnTriangle& t : drawing) {
        const auto& c = t.corners;
        // Compares the exact transformed floats, not the rounded text, so corners that merely
        // print alike are kept. A flat triangle with three distinct corners is kept too.
        auto same = [](const zuVec3f& a, const zuVec3f& b) { return a.x == b.x && a.y == b.y && a.z == b.z; };
        if (!same(c[0].position, c[1].position) && !same(c[1].position, c[2].position) &&
            !same(c[0].position, c[2].position))
            kept.push_back(t);
    }
    return kept;
}

// ---- scene building ----------------------------------------------------------

namespace {

// `primitives` is the number of triangles for a list; for a strip the block below sets the count
// to one primitive.
zuSmartPointer<zuGeometry> geometryNode(const char* name, int type, int primitives,
                                        const std::vector<zuVec3f>& positions, SceneKit& kit)
{
    registerDrawingClasses();
    auto va = make<zuVertexArray>();
    EXPECT_TRUE(va->configure(zuVertexFormat::make(true, false, false, 1), int(positions.size())));
    for (int i = 0; i < int(positions.size()); ++i) {
        // Texture coordinates come from the local position, before any transform: the corner
        // (1,0,0) gets (0.5,0) wherever the node is placed.
        const zuVec3f& p = positions[size_t(i)];
        va->setPosition(i, p);
        va->setTextureCoord(0, i, zuVec2f(p.x * 0.5f, p.y * 0.5f));
    }
    auto attr = make<zuGeometryAttr>();
    attr->setVertexArray(va);
    attr->setPrimitive(type, primitives);
    // One length entry covers all vertices, for example 5 for a strip of three triangles.
    if (type == Qel::Gfx::ZU_GFX_DRAW_TRIANGLE_STRIP) {
        auto lengths = make<Qel::Gfx::zuPrimLengthArray>();
        lengths->append(int(positions.size()));
        attr->setPrimitiveLengths(lengths);
        attr->setPrimitiveCount(1);
    }
    auto g = make<zuGeometry>(name);
    g->appendAttr(attr);
    kit.kept.push_back(attr);
    return g;
}

} // namespace

zuSmartPointer<zuGeometry> SceneKit::triangles(const char* name, zuVec3f at, int count)
{
    std::vector<zuVec3f> p;
    for (int i = 0; i < count; ++i) {
        const float x = at.x + 1.5f * float(i);
        p.insert(p.end(), {zuVec3f(x, at.y, at.z), zuVec3f(x + 1, at.y, at.z), zuVec3f(x, at.y + 1, at.z)});
    }
    return geometryNode(name, Qel::Gfx::ZU_GFX_DRAW_TRIANGLES, count, p, *this);
}

// The division drops a remainder: seven corners give two triangles, and the last vertex is stored
// but not drawn.
zuSmartPointer<zuGeometry> SceneKit::mesh(const char* name, const std::vector<zuVec3f>& corners)
{
    return geometryNode(name, Qel::Gfx::ZU_GFX_DRAW_TRIANGLES, int(corners.size() / 3), corners, *this);
}

// Vertices zigzag between two rows, two more than there are triangles. A count of 3 gives the
// offsets (0,0), (0,1), (1,0), (1,1), (2,0).
zuSmartPointer<zuGeometry> SceneKit::strip(const char* name, zuVec3f at, int count)
{
    std::vector<zuVec3f> p;
    for (int i = 0; i < count + 2; ++i) p.push_back(zuVec3f(at.x + float(i / 2), at.y + float(i % 2), at.z));
    return geometryNode(name, Qel::Gfx::ZU_GFX_DRAW_TRIANGLE_STRIP, 1, p, *this);
}

// The plain pointer returned can be passed straight into attrSet. The reference in `kept` keeps
// the object alive, so use it only while the kit exists.
zuMaterialAttr* SceneKit::material(float r, float g, float b)
{
    registerDrawingClasses();
    auto m = make<zuMaterialAttr>();
    m->setDiffuse(Qel::Math::zuVec4f(r, g, b, 1));
    kept.push_back(m);
    return m.get();
}

zuTextureFunctionAttr* SceneKit::textureFunction(int unit, int function)
{
    registerDrawingClasses();
    auto f = make<zuTextureFunctionAttr>();
    f->setUnit(uint16_t(unit));
    f->setFunction(function);
    kept.push_back(f);
    return f.get();
}

// Children are drawn in the order given. Callers may pass temporaries, which end with the calling
// expression, so from then on the parent's hold keeps them alive.
zuSmartPointer<zuGroup> SceneKit::group(const char* name, std::initializer_list<zuNode*> children)
{
    registerDrawingClasses();
    auto g = make<zuGroup>(name);
    for (zuNode* c : children) g->appendChild(c);
    return g;
}

zuSmartPointer<zuTransform> SceneKit::translate(const char* name, zuVec3f by,
                                                std::initializer_list<zuNode*> children)
{
    registerDrawingClasses();
    auto t = make<zuTransform>(name);
    zuMatrix44f m;
    m.makeTranslation(by);
    t->setMatrix(&m);
    for (zuNode* c : children) t->appendChild(c);
    return t;
}

zuSmartPointer<zuAttrSet> SceneKit::attrSet(const char* name, std::initializer_list<zuAttr*> attrs,
                                            std::initializer_list<zuNode*> children)
{
    registerDrawingClasses();
    auto s = make<zuAttrSet>(name);
    for (zuAttr* a : attrs) s->appendAttr(a);
    for (zuNode* c : children) s->appendChild(c);
    return s;
}

// The comments at the count in TheSampleSceneDrawsEveryGeometry depend on this scene; adding or
// resizing a geometry changes that sum of 16.
zuSmartPointer<zuNode> SceneKit::sampleScene()
{
    const zuVec3f o(0, 0, 0);
    // One geometry drawn twice, under two translations.
    zuSmartPointer<zuGeometry> shared = triangles("shared", o, 2);
    auto left = translate("left", zuVec3f(-10, 0, 0), {group("g1", {group("g2", {shared})})});
    auto right = translate("right", zuVec3f(10, 0, 0), {shared});
    // Equal red materials on distinct objects, one green.
    auto redA =
        attrSet("redA", {material(1, 0, 0)},
                {triangles("ra", zuVec3f(0, 2, 0)), group("empty1", {}), strip("rs", zuVec3f(0, 4, 0), 3)});
    // Carries the same attribute values as redC below, on distinct objects, with green drawn
    // between them.
    auto redB = attrSet("redB", {material(1, 0, 0), textureFunction(1, 2)},
                        {group("g3", {translate("up", zuVec3f(0, 5, 0), {triangles("rb", o, 3)})})});
    // The set without attributes leaves its triangle in the green state. The strip lies under two
    // translations that add up to (1,1,3).
    auto green = attrSet(
        "green", {material(0, 1, 0), textureFunction(0, 2)},
        {attrSet("noAttrs", {}, {triangles("gn", zuVec3f(2, 0, 0))}),
         translate("nested", zuVec3f(0, 0, 3),
                   {translate("inner", zuVec3f(1, 1, 0), {strip("gs", o, 2), group("empty2", {})})})});
    auto redC = attrSet("redC", {material(1, 0, 0), textureFunction(1, 2)},
                        {group("g4", {triangles("rc", zuVec3f(5, 5, 5))}), group("g5", {group("g6", {})})});
    auto chain =
        group("c1", {group("c2", {group("c3", {group("c4", {triangles("deep", zuVec3f(-3, -3, 0))})})})});
    // The last set has a blue material but nothing to draw, so no triangle carries that state.
    auto root = group("root", {left, right, group("materials", {redA, redB, green, redC}), chain,
                               attrSet("emptySet", {material(0, 0, 1)}, {})});
    return root;
}

} // namespace optest
