// Fixtures of the render-state tests: an attribute stack manager set up
// with generic managers, named attributes, and display lists written as
// text ("mat:red tex0:a geo:g1 default:zuMaterialAttr").
#pragma once

#include "sg_test.h"

#include <zusg/zuAttrStack.h>
#include <zusg/zuCommonTraversal.h>
#include <zusg/zuSorter.h>

#include <sstream>

namespace sgtest {

using namespace Qel::Attrs;

inline void registerRenderClasses()
{
    // The registrations sit in the initializer of a static, so they run once per process, on the
    // first call. Later calls only read the flag, which is why the SetUp of each test may call
    // this again.
    static bool done = [] {
        zuZezRegisterForZUBFiles();
        zuAttrStackManager::zezRegister();
        zuSorter::zezRegister();
        return true;
    }();
    (void)done;
}

struct RenderFixture : ::testing::Test {
    zuSmartPointer<zuAttrStackManager> manager;
    zuSmartPointer<zuGenericAttrDefaultManager> defaults;
    zuSmartPointer<Qel::Gfx::zuGenericCapabilityManager> capabilities;
    // Holds a reference to each attribute made by named(), so the raw pointers handed out and the
    // keys of names stay valid until the fixture goes.
    std::vector<zuSmartPointer<zuAttr>> kept;
    // Keyed by address, not by value: two attributes may share one text, as two calls of
    // blend(true) do.
    std::map<const zuAttr*, std::string> names;

    void SetUp() override
    {
        registerRenderClasses();
        defaults = make<zuGenericAttrDefaultManager>();
        capabilities = make<Qel::Gfx::zuGenericCapabilityManager>();
        // The core's state attributes default to on; blending starts off on a device.
        static_cast<zuStateAttr*>(defaults->getDefaultAttr(zuBlendStateAttr::getClassMeta()))
            ->setState(false);
        manager = make<zuAttrStackManager>();
        manager->setup(nullptr, defaults, capabilities);
    }

    template <class T> T* named(const std::string& name, int unit = 0)
    {
        zuSmartPointer<T> a = make<T>();
        // Units are 16 bits wide here, so a value outside 0 to 65535 would wrap.
        a->setUnit(uint16_t(unit));
        names[a.get()] = name;
        // The local pointer lets go at the return, and this reference is what keeps the attribute
        // alive for the caller.
        kept.push_back(a);
        return a.get();
    }
    zuMaterialAttr* material(const std::string& name) { return named<zuMaterialAttr>("mat:" + name); }
    zuTextureBindAttr* texture(const std::string& name, int unit = 0)
    {
        // The unit is part of the text, so texture("a", 1) reads "tex1:a" in a dump and differs
        // from the same name on unit 0.
        return named<zuTextureBindAttr>("tex" + std::to_string(unit) + ":" + name, unit);
    }
    zuBlendStateAttr* blend(bool on)
    {
        zuBlendStateAttr* b = named<zuBlendStateAttr>(on ? "blend:on" : "blend:off");
        b->setState(on);
        return b;
    }
    // A geometry node drawing one named geometry attribute.
    zuSmartPointer<zuGeometry> geometry(const std::string& name, zuVec3f centre = zuVec3f(0, 0, 0))
    {
        zuSmartPointer<zuGeometry> g = make<zuGeometry>(name.c_str());
        g->appendAttr(named<zuGeometryAttr>("geo:" + name));
        zuSmartPointer<Qel::Math::zuAABox> box = make<Qel::Math::zuAABox>();
        // A new box is empty, so taking in one point makes a bound of no size at centre, and the
        // node gets a position without any vertices.
        box->extendBy(centre);
        g->setBound(box);
        return g;
    }

    std::string nameOf(const zuAttr* a) const
    {
        if (!a) return "null";
        // Given names are looked up first, so a named attribute shows its name even where the type
        // has a text by value further down.
        auto it = names.find(a);
        if (it != names.end()) return it->second;
        // A default is known by being the very object the manager hands out for this type and
        // unit. Another attribute with equal values is not one.
        if (manager && manager->getDefaultAttr(a->getType(), a->getUnit()) == a)
            return std::string("default:") + a->getType()->getName();
        if (auto* mv = zuModelViewMatrixAttr::dynamicCast(a)) {
            // Pooled model-view attributes by their translation.
            zuVec3f t = mv->getMatrix().getTranslation();
            std::ostringstream s;
            s << "mv(" << t.x << ',' << t.y << ',' << t.z << ')';
            return s.str();
        }
        // A time attribute that is the manager's default was already caught above and reads
        // "default:" with its type name; only others come this far.
        if (zuTimeAttr::dynamicCast(a)) return "time";
        if (auto* list = zuVertexBlendMatrixListAttr::dynamicCast(a)) {
            // Unnamed matrix lists by the x translation of each matrix.
            std::ostringstream s;
            s << "mats(";
            for (int i = 0; i < list->getMatrixCount(); ++i) {
                const zuMatrix44f* m = list->getMatrixPointer(i);
                // Translations of 1 and 2.5 give "mats(1,2.5)". A null matrix is written as 0, so
                // it reads the same as a matrix with no x translation.
                s << (i ? "," : "") << (m ? m->getTranslation().x : 0.0f);
            }
            s << ')';
            return s.str();
        }
        return a->getType()->getName();
    }
    // Entries in order, nested display lists expanded.
    void dumpInto(const Qel::Core::zuObjectListBase* list, std::ostringstream& out) const
    {
        for (int i = 0; i < list->getCount(); ++i) {
            // The cast is unchecked, so the list may hold nothing but attributes.
            auto* a = static_cast<const zuAttr*>((*list)[i]);
            if (auto* d = zuDisplayListAttr::dynamicCast(a)) {
                dumpInto(d->getAttrs(), out);
                continue;
            }
            // The stream is shared by the nested calls, so its position tells whether anything was
            // written at any depth. An empty nested list therefore adds no stray space.
            if (out.tellp() > 0) out << ' ';
            out << nameOf(a);
        }
    }
    std::string dump(const Qel::Core::zuObjectListBase* list) const
    {
        std::ostringstream out;
        dumpInto(list, out);
        return out.str();
    }
    std::string dump(const zuDisplayListAttr* d) const { return dump(d->getAttrs()); }

    // A display list drawn into a recording context, attribute by attribute
    // (nested lists expanded): for each draw its line and the state the
    // device holds then. Model-view matrices and skinning matrices are
    // written by value, vertex-blend matrix lists and blend-matrix
    // attributes alike ("blend"); defaults count as no state.
    std::vector<std::string> drawnStates(const zuDisplayListAttr* list) const
    {
        zuSmartPointer<Qel::Gfx::zuVisualContext> vc = make<Qel::Gfx::zuVisualContext>();
        // Keyed by type name and unit. The map is sorted, so the text of a draw does not depend on
        // the order in which its states were set.
        std::map<std::string, std::string> state;
        std::vector<std::string> draws;
        auto matrixText = [](const zuMatrix44f& m) {
            // The stream keeps its usual six significant digits, so matrices that differ only
            // beyond them give the same text.
            std::ostringstream s;
            for (int r = 0; r < 4; ++r)
                for (int c = 0; c < 4; ++c) s << (r || c ? "," : "") << m.m[r][c];
            return s.str();
        };
        // A stack of open lists, each with the index of its next entry, takes the place of
        // recursion.
        std::vector<std::pair<const Qel::Core::zuObjectListBase*, int>> open{{list->getAttrs(), 0}};
        while (!open.empty()) {
            auto& [attrs, i] = open.back();
            if (i >= attrs->getCount()) {
                open.pop_back();
                continue;
            }
            // The index moves on before a nested list is pushed. attrs and i refer into the
            // vector, and emplace_back may move its elements, so neither may be used after it.
            auto* a = static_cast<const zuAttr*>((*attrs)[i++]);
            if (auto* d = zuDisplayListAttr::dynamicCast(a)) {
                open.emplace_back(d->getAttrs(), 0);
                continue;
            }
            if (!a || zuTimeAttr::dynamicCast(a) || zuClearAttr::dynamicCast(a)) continue;
            // Whether an attribute is a draw or a state is decided by what it does to the context:
            // if the draw count grows it is a draw, otherwise its text goes into state.
            const int before = vc->getDrawCount();
            a->draw(vc);
            if (vc->getDrawCount() > before) {
                std::string log = vc->getLog();
                // Without its closing newline the log ends in the last line, so "a\nb" gives "b".
                // With a single line rfind finds nothing, and npos + 1 wraps to 0, which takes the
                // whole text.
                log.pop_back();
                std::string d = log.substr(log.rfind('\n') + 1) + " {";
                for (const auto& [k, v] : state) d += " " + k + "=" + v;
                draws.push_back(d + " }");
                continue;
            }
            std::string key = a->getType()->getName();
            std::string text;
            if (auto* mv = zuModelViewMatrixAttr::dynamicCast(a)) {
                text = matrixText(mv->getMatrix());
            } else if (auto* l = zuVertexBlendMatrixListAttr::dynamicCast(a)) {
                // Both kinds of skinning attribute use this one key, so a later one of either kind
                // replaces the earlier.
                key = "blend";
                for (int k = 0; k < l->getMatrixCount(); ++k)
                    text += "[" + (l->getMatrixPointer(k) ? matrixText(*l->getMatrixPointer(k)) : "") + "]";
            } else if (auto* b = zuBlendMatricesAttr::dynamicCast(a)) {
                key = "blend";
                for (int k = 0; k < b->getCount(); ++k) text += "[" + matrixText(b->getEntry(k)) + "]";
            } else {
                text = Qel::Gfx::zuVisualContext::describe(a);
            }
            key += "/" + std::to_string(a->getUnit());
            // A default removes the entry instead of storing it, so a list that sets a default
            // outright compares equal to one that never touched that state.
            if (manager && manager->getDefaultAttr(a->getType(), a->getUnit()) == a)
                state.erase(key);
            else
                state[key] = text;
        }
        return draws;
    }
};

// What every frame ends with: the frame's defaults and the clear.
const char* const kFrameEnd = "default:zuModelViewMatrixAttr default:zuTimeAttr default:zuClearAttr";

// A render traversal over generic managers at user time 0, with frames
// written as text.
struct TraversalFixture : RenderFixture {
    zuSmartPointer<zuCommonTraversal> t;
    void SetUp() override
    {
        registerRenderClasses();
        zuCommonTraversal::zezRegister();
        t = make<zuCommonTraversal>();
        t->setVisualContext(nullptr);
        // The manager is the traversal's own, so nameOf() recognises the defaults that end up in
        // its output. The base SetUp is not called, and defaults and capabilities stay null here.
        manager = t->getAttrStackManager();
        static_cast<zuStateAttr*>(t->getDefaultManager()->getDefaultAttr(zuBlendStateAttr::getClassMeta()))
            ->setState(false);
        t->setUserTimeState(true);
        t->setTime(0);
    }
    // Members of this struct are destroyed before those of the base, so without the reset the
    // manager would still be held after the traversal has let go.
    void TearDown() override { manager.reset(); }
    // One full frame: reset, walk, output.
    zuDisplayListAttr* step(zuNode* root)
    {
        t->reset();
        t->apply(root);
        return t->getOutput();
    }
    std::string frame(zuNode* root) { return dump(step(root)); }
    zuSmartPointer<zuAttrSet> attrSet(std::initializer_list<zuAttr*> attrs,
                                      std::initializer_list<zuNode*> children)
    {
        zuSmartPointer<zuAttrSet> s = make<zuAttrSet>();
        for (zuAttr* a : attrs) s->appendAttr(a);
        for (zuNode* c : children) s->appendChild(c);
        return s;
    }
    // G may be another group class, as long as it is made from a name and takes children.
    template <class G = zuGroup>
    zuSmartPointer<G> group(std::initializer_list<zuNode*> children, const char* name = "")
    {
        zuSmartPointer<G> g = make<G>(name);
        for (zuNode* c : children) g->appendChild(c);
        return g;
    }
};

} // namespace sgtest
