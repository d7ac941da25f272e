// Appearances: one look of a character. A main skin, further skins and
// bone-attached graphs drawn with the actor's palettes, and named segment
// overrides that replace segments of the skinned graph while it is drawn.
#pragma once

#include <zusg/zuSkin.h>

namespace Qel::Sg {

// Segment override names are kept lower-cased and sorted byte-wise, each
// graph at its name's position. (The names are a zuStringRefList, which
// the core writes to files.)
class zuAppearance : public Qel::Core::zuNamedObject {
    ZU_DECLARE_CLASS(zuAppearance)
public:
    void configure(zuSkin* skin) { _skin = skin; }
    zuSkin* getSkin() const { return _skin; }
    void setSkin(zuSkin* skin) { _skin = skin; }

    void attachSkin(zuSkin* skin);
    // Removes every entry of that skin; false when there was none.
    bool removeAttachedSkin(zuSkin* skin);
    void attachGraph(zuModelViewMatrixBoneSelect* graph);
    bool removeAttachedGraph(zuModelViewMatrixBoneSelect* graph);
    zuSkinList* getAttachedSkins() const { return _attachedSkins; }
    zuModelViewMatrixBoneSelectList* getAttachedGraphs() const { return _attachedGraphs; }

    // A name given again gets a further entry after the earlier ones.
    void addSegmentOverride(const char* name, zuNode* graph);
    // Letter case ignored; false when the name has no override.
    bool removeSegmentOverride(const char* name);
    int getSegmentOverrideCount() const { return _segmentOverrideGraphList->getCount(); }
    const char* getSegmentOverrideName(int i) const;
    Qel::Core::zuStringRefList* getSegmentOverrideNameList() const { return _segmentOverrideNameList; }
    zuNodeList* getSegmentOverrideGraphList() const { return _segmentOverrideGraphList; }

    // Pushes the segment overrides, draws the main skin (its result is the
    // answer), then the attached skins and graphs, and pops the overrides.
    ZU_TRAVERSAL_RETURN traverse(zuCommonTraversal* t);

    // The two override lists cut to the shorter one, names lower-cased
    // and re-sorted with their graphs (each repair reported).
    void postFileRead() override;

    ZU_FIELD_HANDLE(ObjectRef, skin);
    ZU_FIELD_HANDLE(ObjectRef, attachedSkins);
    ZU_FIELD_HANDLE(ObjectRef, attachedGraphs);
    ZU_FIELD_HANDLE(ObjectRef, segmentOverrideNameList);
    ZU_FIELD_HANDLE(ObjectRef, segmentOverrideGraphList);

protected:
    // The first position whose name is not below `lowered`.
    int lowerBound(const std::string& lowered) const;

    zuSmartPointer<zuSkin> _skin;
    zuSmartPointer<zuSkinList> _attachedSkins;
    zuSmartPointer<zuModelViewMatrixBoneSelectList> _attachedGraphs;
    zuSmartPointer<Qel::Core::zuStringRefList> _segmentOverrideNameList;
    zuSmartPointer<zuNodeList> _segmentOverrideGraphList;
};

class zuAppearanceList : public Qel::Core::zuTObjectList<zuAppearance> {
    ZU_DECLARE_CLASS(zuAppearanceList)
};

} // namespace Qel::Sg
