/*
 * Records which items of a layer tree are switched on, switches the tree off and restores it from
 * the record, leaving the buildings subtree untouched throughout. recordTerrainItems() yields one
 * path per item that is on, and applyTerrainItems() switches items to match a list of such paths,
 * an empty list meaning all off. The helpers turn paths and tree states into string lists, so a
 * whole tree is compared at once.
 */
#include <gtest/gtest.h>

#include <QStringList>

#include "nuvra/modules/RecordingLayerContext.h"
#include "volantra/TerrainItems.h"

using namespace nuvra::volantra;
using nuvra::modules::RecordingLayerContext;
using nuvra::modules::RecordingLayerItem;

namespace {

// Items are told apart by name, and this name marks the subtree that both functions must skip.
const QString BUILDINGS = QStringLiteral("3D Buildings");

// "name" or "name#n" per step, joined by '/'.
QStringList describe(const std::vector<TerrainItemPath>& paths)
{
    QStringList out;
    for (const TerrainItemPath& path : paths) {
        QStringList steps;
        // The number counts earlier siblings of the same name from 0, and 0 is left out of the
        // text: three items named Grid read as Grid, Grid#1 and Grid#2.
        for (const TerrainItemStep& s : path)
            steps << (s.occurrence ? QStringLiteral("%1#%2").arg(s.name).arg(s.occurrence) : s.name);
        out << steps.join('/');
    }
    return out;
}

// "name:on|off" of every item, depth first.
QStringList states(RecordingLayerItem& item)
{
    // A parent comes before its children, and they come before its next sibling, so the order of
    // the list shows the shape of the tree.
    QStringList out{item.name() + (item.on ? ":on" : ":off")};
    for (auto* c = static_cast<RecordingLayerItem*>(item.getFirstChild()); c;
         c = static_cast<RecordingLayerItem*>(c->getNextSibling()))
        out << states(*c);
    return out;
}

} // namespace

TEST(TerrainItems, TheSampleTreeIsRecordedSwitchedOffAndGivenBackWithoutTheBuildings)
{
    RecordingLayerContext layers;
    RecordingLayerItem& root = *layers.layer("Terrain")->root;

    const std::vector<TerrainItemPath> recorded = recordTerrainItems(&root, BUILDINGS);
    // B is missing because it is off, and 3D Buildings and C because they belong to the excluded
    // subtree, although both are on.
    EXPECT_EQ(describe(recorded), QStringList({"Terrain", "Terrain/A"}));

    applyTerrainItems(&root, {}, BUILDINGS);
    EXPECT_EQ(states(root), QStringList({"Terrain:off", "A:off", "3D Buildings:on", "C:on", "B:off"}));
    // The states alone would not show a buildings item that was switched off and on again. The
    // count of 0 does.
    EXPECT_EQ(root.child(BUILDINGS)->switchCount, 0);
    EXPECT_EQ(root.child(BUILDINGS)->child("C")->switchCount, 0);

    applyTerrainItems(&root, recorded, BUILDINGS);
    EXPECT_EQ(states(root), QStringList({"Terrain:on", "A:on", "3D Buildings:on", "C:on", "B:off"}));
}

TEST(TerrainItems, ARenamedItemIsSwitchedOffWhileTheItemsAfterItComeBack)
{
    RecordingLayerItem root("Terrain", true);
    root.addChild("Roads", true);
    root.addChild("Rivers", true).addChild("Lakes", true);
    root.addChild("Borders", true);
    const std::vector<TerrainItemPath> recorded = recordTerrainItems(&root, BUILDINGS);
    applyTerrainItems(&root, {}, BUILDINGS);

    // The recorded paths through Rivers no longer match, so Lakes stays off too, although its own
    // name is unchanged. Borders is found by its own path and comes back.
    root.child("Rivers")->rename("Waters");
    applyTerrainItems(&root, recorded, BUILDINGS);
    EXPECT_EQ(states(root), QStringList({"Terrain:on", "Roads:on", "Waters:off", "Lakes:off", "Borders:on"}));
}

TEST(TerrainItems, SiblingsOfTheSameNameKeepTheirOwnStates)
{
    // The root is off while descendants are on. The record holds each item's own switch, so
    // Terrain itself has no path but still appears as the first step of the others.
    RecordingLayerItem root("Terrain", false);
    root.addChild("Grid", false);
    root.addChild("Grid", true);
    root.addChild("Grid", false).addChild("Labels", true);
    const std::vector<TerrainItemPath> recorded = recordTerrainItems(&root, BUILDINGS);
    EXPECT_EQ(describe(recorded), QStringList({"Terrain/Grid#1", "Terrain/Grid#2/Labels"}));

    applyTerrainItems(&root, {}, BUILDINGS);
    applyTerrainItems(&root, recorded, BUILDINGS);
    EXPECT_EQ(states(root), QStringList({"Terrain:off", "Grid:off", "Grid:on", "Grid:off", "Labels:on"}));
}

TEST(TerrainItems, ABuildingsRootLeavesTheWholeTreeAlone)
{
    RecordingLayerItem root(BUILDINGS, true);
    root.addChild("C", true);
    // The exclusion applies to the root as well, so there is nothing to record and the empty list
    // below switches nothing off. A null root likewise gives an empty record.
    EXPECT_TRUE(recordTerrainItems(&root, BUILDINGS).empty());
    applyTerrainItems(&root, {}, BUILDINGS);
    EXPECT_EQ(states(root), QStringList({"3D Buildings:on", "C:on"}));
    EXPECT_TRUE(recordTerrainItems(nullptr, BUILDINGS).empty());
}

namespace {

// A host item whose sibling list runs back to itself.
struct LoopingItem : nuvra::layer::ILayerItem {
    // Stays on whatever setOn() was told, so every visit of a recording walk adds a path.
    bool isOn() override { return true; }
    void setOn(bool) override { ++switches; }
    const nuvra::layer::LayerItemDescription& getDescription() override { return description; }
    // The item is its own first child and its own sibling, so a walk without a limit would end
    // neither in depth nor along the siblings.
    nuvra::layer::ILayerItem* getFirstChild() override { return this; }
    nuvra::layer::ILayerItem* getNextSibling() override { return this; }

    nuvra::layer::LayerItemDescription description{"Loop"};
    long switches = 0;
};

} // namespace

TEST(TerrainItems, AHostTreeThatLoopsEndsTheWalkAtTheItemLimit)
{
    LoopingItem item;
    // One path is recorded per visit, so the size equals the number of items visited, and the
    // limit has to hold exactly.
    EXPECT_EQ(recordTerrainItems(&item, BUILDINGS).size(), std::size_t(MAX_TERRAIN_ITEMS));
    applyTerrainItems(&item, {}, BUILDINGS);
    EXPECT_EQ(item.switches, MAX_TERRAIN_ITEMS);
}
