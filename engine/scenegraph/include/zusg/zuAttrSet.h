// Nodes that carry render state and drawables into the graph: attribute
// sets (state for everything below), override sets, geometry (the leaves
// that draw, with an optional prebuilt render list), light sets (lights,
// marking the graph above as lit) and light-state sets (lights on and off
// for a subgraph).
#pragma once

#include <zucore/zuAttr.h>
#include <zusg/zuGroup.h>

namespace Qel::Sg {

using Qel::Attrs::zuAttr;
using Qel::Attrs::zuAttrList;
using Qel::Attrs::zuLightAttr;
using Qel::Attrs::zuLightStateAttr;
using Qel::Gfx::zuVisualContext;

class zuAttrSet : public zuGroup {
    ZU_DECLARE_CLASS(zuAttrSet)
public:
    // ---- virtual operations added after isChildrenOrdered ----
    virtual void setAttrs(zuAttrList* attrs) { _attributes = attrs; }
    virtual void setTriggerState(bool on) { _trigger = on; }

    zuAttrList* getAttrs() const { return _attributes; }
    int getAttrCount() const { return _attributes ? _attributes->getCount() : 0; }
    // False when the growth was refused (the list is then as it was).
    bool setAttrCount(int n) { return _attributes && n >= 0 && _attributes->setCount(n); }
    // Null for an index out of range.
    zuAttr* getAttr(int i) const { return _attributes ? _attributes->get(i) : nullptr; }
    void setAttr(int i, zuAttr* a)
    {
        if (_attributes && i >= 0 && i < _attributes->getCount()) _attributes->set(i, a);
    }
    int appendAttr(zuAttr* a) { return _attributes ? _attributes->append(a) : -1; }
    bool removeAttr(int i) { return _attributes && _attributes->remove(i); }
    // Removes the first entry equal to `a`; its index or -1.
    int removeAttr(zuAttr* a) { return _attributes ? _attributes->removeByValue(a) : -1; }
    bool getTriggerState() const { return _trigger; }

    // Releases each attribute's device-side state, in list order; the
    // attributes keep their values.
    void reset() override;

    ZU_FIELD_HANDLE(ObjectRef, attributes);
    ZU_FIELD_HANDLE(Bool, trigger);

protected:
    zuSmartPointer<zuAttrList> _attributes;
    bool _trigger;
};

// Its attributes override those set further down.
class zuOverrideAttrSet : public zuAttrSet {
    ZU_DECLARE_CLASS(zuOverrideAttrSet)
};

class zuNonRefCountedAttrSetList : public Qel::Core::zuTNonRefCountedObjectList<zuAttrSet> {
    ZU_DECLARE_CLASS(zuNonRefCountedAttrSetList)
};

class zuGeometry : public zuAttrSet {
    ZU_DECLARE_CLASS(zuGeometry)
public:
    // Render-list usage of the geometry set.
    enum { USAGE_NONE = 0, USAGE_RENDER_LIST = 1, USAGE_RENDER_LIST_DELETE_ORIGINAL = 2 };

    virtual unsigned int getTotalTriangles() const;
    bool isChildrenOrdered() const override { return true; }

    zuAttrList* getGeometryAttrs() const { return getAttrs(); }
    int getGeometryAttrCount() const { return getAttrCount(); }
    void setGeometryAttrCount(int n) { setAttrCount(n); }
    zuAttr* getGeometryAttr(int i) const { return getAttr(i); }
    void setGeometryAttr(int i, zuAttr* a) { setAttr(i, a); }
    int addGeometryAttr(zuAttr* a) { return appendAttr(a); }
    bool removeGeometryAttr(int i) { return removeAttr(i); }

    Qel::Attrs::zuGeometrySetAttr* getGeoSet() const { return _geoSet; }
    // The render list's handle, -1 when there is none.
    int getRenderListHandle() const;
    // The render list is reached through its handle.
    Qel::Attrs::zuRenderListAttr* getRenderList() const { return nullptr; }
    // Records the attributes into a new render list of `vc`; true when a
    // list exists afterwards. Skinned geometry gets none.
    bool createRenderList(zuVisualContext* vc);
    // Deletes the list from `vc`; the handle goes back to -1.
    void deleteRenderList(zuVisualContext* vc);
    // Any geometry attribute with blending in its vertex format.
    bool hasSkinnedAttr() const;
    // The vertex arrays' usage flags: OR `flags` on, or clear them.
    void updateUsageFlags(unsigned int flags, bool on);

    // Moves the rigid geometry; skinned attributes stay as they are.
    void transform(const zuMatrix44f& m) override;
    void setFlags(int flags) override;
    void setFlags(int flags, bool on) override;
    void reset() override;
    void postFileRead() override;

    static void zezRegisterUser();

    ZU_FIELD_HANDLE(ObjectRef, renderList);
    ZU_FIELD_HANDLE(ObjectRef, geoSet);

protected:
    void updateRenderListUsage();
    zuSmartPointer<Qel::Attrs::zuRenderListAttr> _renderList;
    zuSmartPointer<Qel::Attrs::zuGeometrySetAttr> _geoSet;
};

class zuGeometryList : public Qel::Core::zuTObjectList<zuGeometry> {
    ZU_DECLARE_CLASS(zuGeometryList)
};

class zuLightSet : public zuNode {
    ZU_DECLARE_CLASS(zuLightSet)
public:
    Qel::Attrs::zuLightList* getLightAttrs() const { return _lights; }
    int getLightCount() const { return _lights ? _lights->getCount() : 0; }
    // False when the growth was refused (the list is then as it was).
    bool setLightCount(int n) { return _lights && n >= 0 && _lights->setCount(n); }
    zuLightAttr* getLight(int i) const { return _lights ? _lights->get(i) : nullptr; }
    void setLight(int i, zuLightAttr* l)
    {
        if (_lights && i >= 0 && i < _lights->getCount()) _lights->set(i, l);
    }
    int appendLightAttr(zuLightAttr* l) { return _lights ? _lights->append(l) : -1; }
    int removeLightAttr(zuLightAttr* l) { return _lights ? _lights->removeByValue(l) : -1; }

    unsigned int getInherantFlags() override { return HAS_LIGHT; }
    // Positions as points, directions as vectors.
    void transform(const zuMatrix44f& m) override;
    void reset() override;

    ZU_FIELD_HANDLE(ObjectRef, lights);

protected:
    zuSmartPointer<Qel::Attrs::zuLightList> _lights;
};

class zuLightStateSet : public zuGroup {
    ZU_DECLARE_CLASS(zuLightStateSet)
public:
    Qel::Attrs::zuLightStateAttrList* getLightStateAttrs() const { return _lightEnables; }
    void setLightStateAttrs(Qel::Attrs::zuLightStateAttrList* l) { _lightEnables = l; }
    int getLightStateAttrCount() const { return _lightEnables ? _lightEnables->getCount() : 0; }
    // False when the growth was refused (the list is then as it was).
    bool setLightStateAttrCount(int n) { return _lightEnables && n >= 0 && _lightEnables->setCount(n); }
    zuLightStateAttr* getLightStateAttr(int i) const
    {
        return _lightEnables ? _lightEnables->get(i) : nullptr;
    }
    void setLightStateAttr(int i, zuLightStateAttr* e)
    {
        if (_lightEnables && i >= 0 && i < _lightEnables->getCount()) _lightEnables->set(i, e);
    }
    int appendLightStateAttr(zuLightStateAttr* e) { return _lightEnables ? _lightEnables->append(e) : -1; }
    int removeLightStateAttr(zuLightStateAttr* e)
    {
        return _lightEnables ? _lightEnables->removeByValue(e) : -1;
    }

    // From `node` up through first parents: the light of the first entry
    // that is on and has a light, of the nearest light-state set that has
    // one; null when none.
    static zuLightAttr* findFirstActiveLight(zuNode* node);

    void reset() override;

    ZU_FIELD_HANDLE(ObjectRef, lightEnables);

protected:
    zuSmartPointer<Qel::Attrs::zuLightStateAttrList> _lightEnables;
};

} // namespace Qel::Sg
