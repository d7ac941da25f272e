#include "nuvra/modules/RecordingController.h"
#include "nuvra/modules/RecordingLayerContext.h"
#include "nuvra/modules/RecordingNavigateContext.h"

#include <gtest/gtest.h>

using namespace nuvra::modules;
using nuvra::layer::ILayerItem;

namespace {

// "name(on|off)[children]" of a tree, walked through the interface only.
QString describe(ILayerItem* item)
{
    QString text;
    // The loop follows siblings and the recursion goes down to children, so a null item gives an
    // empty text.
    for (; item; item = item->getNextSibling()) {
        // Puts the space between siblings only, never before the first.
        if (!text.isEmpty()) text += ' ';
        text += item->getDescription().name + (item->isOn() ? "(on)" : "(off)");
        if (ILayerItem* child = item->getFirstChild()) text += '[' + describe(child) + ']';
    }
    return text;
}

} // namespace

TEST(RecordingLayerContext, StartsWithTheSampleTerrainTreeAndAHiddenImageryLayer)
{
    RecordingLayerContext layers;
    ASSERT_NE(layers.findLayer("Imagery"), nullptr);
    EXPECT_EQ(layers.findLayer("Imagery")->getRootItem(), nullptr);
    EXPECT_FALSE(layers.layer("Imagery")->visible);
    // Stops the test here on null, as the next check dereferences the layer.
    ASSERT_NE(layers.findLayer("Terrain"), nullptr);
    EXPECT_EQ(describe(layers.findLayer("Terrain")->getRootItem()),
              "Terrain(on)[A(on) 3D Buildings(on)[C(on)] B(off)]");
    EXPECT_EQ(layers.findLayer("Roads"), nullptr);
}

TEST(RecordingLayerContext, TreesAreBuiltRenamedAndSwitchedThroughTheirItems)
{
    RecordingLayerContext layers;
    layers.clear();
    EXPECT_EQ(layers.findLayer("Terrain"), nullptr);

    RecordingLayer& roads = layers.addLayer("Roads");
    EXPECT_EQ(&layers.addLayer("Roads"), &roads); // one layer per name
    RecordingLayerItem& root = roads.setRoot("Roads", true);
    // addChild returns the new child, so "Exits" lands below "Highways", not beside it.
    root.addChild("Highways", false).addChild("Exits", true);
    root.addChild("Streets", true);
    // Lookup goes by the current name: after this, child("Streets") would find nothing.
    root.child("Streets")->rename("Lanes");
    root.child("Highways")->setOn(true);
    // The state given to addChild is not counted, only the one setOn call.
    EXPECT_EQ(root.child("Highways")->switchCount, 1);
    EXPECT_EQ(describe(roads.getRootItem()), "Roads(on)[Highways(on)[Exits(on)] Lanes(on)]");

    roads.show(true);
    EXPECT_TRUE(roads.visible);
    EXPECT_EQ(roads.showCount, 1);
}

TEST(RecordingController, AnswersWhatTheTestScriptedAndRecordsWhatWasAsked)
{
    RecordingController input;
    EXPECT_EQ(input.getDescription(3), nullptr);
    input.devices[3] = {"Stick", 2, {0.5, -0.25}, {true, false}, 8};
    ASSERT_NE(input.getDescription(3), nullptr);
    EXPECT_EQ(input.getDescription(3)->name, "Stick");

    input.setEnabled(true);
    input.setOutput(3, 0, 0.0);
    input.deactivate(3);
    EXPECT_EQ(input.enabledCalls, std::vector<bool>{true});
    ASSERT_EQ(input.outputs.size(), 1u);
    EXPECT_EQ(input.outputs[0].channel, 0);
    // Braces make this a list holding the one value 3, not three zeros.
    EXPECT_EQ(input.deactivations, std::vector<int>{3});
}

TEST(RecordingNavigateContext, KeepsWhatIsSetAndLogsTheCallsInOrder)
{
    RecordingNavigateContext navigation;
    navigation.setMode(4);
    navigation.setFlag(false);
    navigation.setValue(3);
    navigation.reset();
    // Still 4 after reset(), which is only logged.
    EXPECT_EQ(navigation.getMode(), 4);
    EXPECT_FALSE(navigation.getFlag());
    EXPECT_EQ(navigation.getValue(), 3);
    // The getters log too, so the three checks above add the last three entries, in the order they
    // ran.
    EXPECT_EQ(navigation.calls, QStringList({"setMode 4", "setFlag false", "setValue 3", "reset", "getMode",
                                             "getFlag", "getValue"}));
}
