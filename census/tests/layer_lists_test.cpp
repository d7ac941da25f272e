// The layer lists that the inserted-layer window and the identify window
// share: the map order and the removal of an inserted layer.
#include "common/LayerLists.h"

#include <gtest/gtest.h>

#include <ostream>

namespace census::test {
namespace {

// Three inserted layers after the table's own layer "base".
LayerLists threeLayers()
{
    // The paths, names and shown names run in parallel, in order of insertion. The two identify
    // lists start with the table's own layer, so inserted layer k stands at k + 1 there: "vias" is
    // entry 1 of paths and entry 2 of identifyPaths.
    LayerLists l;
    l.paths = {QStringLiteral("C:\\a\\rios.shp"), QStringLiteral("C:\\a\\vias.shp"),
               QStringLiteral("C:\\a\\toponimia.shp")};
    l.names = {QStringLiteral("Rios"), QStringLiteral("Vias"), QStringLiteral("Nomes")};
    l.shownNames = {QStringLiteral("rios.shp"), QStringLiteral("vias.shp"), QStringLiteral("toponimia.shp")};
    l.identifyPaths = {QStringLiteral("C:\\dados\\base.shp")};
    l.identifyPaths += l.paths;
    l.identifyShown = {QStringLiteral("base.shp")};
    l.identifyShown += l.shownNames;
    return l;
}

TEST(LayerListsMapOrder, PutsTheMostRecentLayerFirst)
{
    // The map draws from the newest layer down, so the order of insertion is reversed: rios, vias,
    // toponimia becomes toponimia, vias, rios.
    EXPECT_EQ(MapOrder(threeLayers().paths),
              QStringList({QStringLiteral("C:\\a\\toponimia.shp"), QStringLiteral("C:\\a\\vias.shp"),
                           QStringLiteral("C:\\a\\rios.shp")}));
    EXPECT_EQ(MapOrder({}), QStringList());
}

// One removal from the three layers above, with the lists expected afterwards.
struct RemovalCase {
    const char* name;
    // Index among the inserted layers, so 0 is "rios" and never the table's own layer.
    int k;
    const char* identified; // the layer being identified
    // The expected return value: true when the layer taken out is the one being identified, which
    // tells the caller to choose another.
    bool wasIdentified;
    QStringList paths;         // left
    QStringList identifyShown; // left
};

void PrintTo(const RemovalCase& c, std::ostream* os) { *os << c.name; }

class LayerListsRemoval : public testing::TestWithParam<RemovalCase> {};

TEST_P(LayerListsRemoval, TakesTheLayerOutOfEveryList)
{
    const RemovalCase& c = GetParam();
    LayerLists l = threeLayers();
    // The lists are changed in place; the return value reports only on the identified layer, not
    // on whether something was removed.
    EXPECT_EQ(RemoveInsertedLayer(l, c.k, QString::fromLatin1(c.identified)), c.wasIdentified);
    EXPECT_EQ(l.paths, c.paths);
    EXPECT_EQ(l.identifyShown, c.identifyShown);
    // The lists of one window stay in step.
    EXPECT_EQ(l.names.size(), l.paths.size());
    EXPECT_EQ(l.shownNames.size(), l.paths.size());
    // The identify lists are compared with each other and not with paths, because they hold one
    // entry more.
    EXPECT_EQ(l.identifyPaths.size(), l.identifyShown.size());
    // The table's own layer is never removed.
    EXPECT_EQ(l.identifyPaths.value(0), QStringLiteral("C:\\dados\\base.shp"));
}

// Index 0 and index 2 are the ends of the valid range, 3 and -1 the first values outside it. In
// the case for 3 the identified layer is an inserted one, and the result is still false because
// nothing was removed.
INSTANTIATE_TEST_SUITE_P(
    Cases, LayerListsRemoval,
    testing::Values(RemovalCase{"FirstInsertedWhileIdentified",
                                0,
                                "C:\\a\\rios.shp",
                                true,
                                {QStringLiteral("C:\\a\\vias.shp"), QStringLiteral("C:\\a\\toponimia.shp")},
                                {QStringLiteral("base.shp"), QStringLiteral("vias.shp"),
                                 QStringLiteral("toponimia.shp")}},
                    RemovalCase{
                        "LastInsertedWhileTheBaseIsIdentified",
                        2,
                        "C:\\dados\\base.shp",
                        false,
                        {QStringLiteral("C:\\a\\rios.shp"), QStringLiteral("C:\\a\\vias.shp")},
                        {QStringLiteral("base.shp"), QStringLiteral("rios.shp"), QStringLiteral("vias.shp")}},
                    RemovalCase{"MiddleWhileAnotherIsIdentified",
                                1,
                                "C:\\a\\toponimia.shp",
                                false,
                                {QStringLiteral("C:\\a\\rios.shp"), QStringLiteral("C:\\a\\toponimia.shp")},
                                {QStringLiteral("base.shp"), QStringLiteral("rios.shp"),
                                 QStringLiteral("toponimia.shp")}},
                    RemovalCase{"BeyondTheListsChangesNothing",
                                3,
                                "C:\\a\\rios.shp",
                                false,
                                {QStringLiteral("C:\\a\\rios.shp"), QStringLiteral("C:\\a\\vias.shp"),
                                 QStringLiteral("C:\\a\\toponimia.shp")},
                                {QStringLiteral("base.shp"), QStringLiteral("rios.shp"),
                                 QStringLiteral("vias.shp"), QStringLiteral("toponimia.shp")}},
                    RemovalCase{"NegativeChangesNothing",
                                -1,
                                "C:\\dados\\base.shp",
                                false,
                                {QStringLiteral("C:\\a\\rios.shp"), QStringLiteral("C:\\a\\vias.shp"),
                                 QStringLiteral("C:\\a\\toponimia.shp")},
                                {QStringLiteral("base.shp"), QStringLiteral("rios.shp"),
                                 QStringLiteral("vias.shp"), QStringLiteral("toponimia.shp")}}),
    [](const testing::TestParamInfo<RemovalCase>& i) { return std::string(i.param.name); });

TEST(LayerListsRemoval, ListsShorterThanTheEntryKeepWhatTheyHave)
{
    // The identify list may hold the table's own layer only (a reset).
    LayerLists l = threeLayers();
    // Inserted layer 0 would stand at entry 1 of the identify lists, but one now ends at entry 0
    // and the other is empty, so the removal has to check each list's length by itself.
    l.identifyPaths = {QStringLiteral("C:\\dados\\base.shp")};
    l.identifyShown.clear();
    // The result is false although the path given is that of the removed layer, since the identify
    // lists no longer hold it.
    EXPECT_FALSE(RemoveInsertedLayer(l, 0, QStringLiteral("C:\\a\\rios.shp")));
    // The layer still leaves the lists that do have it, so three paths become two.
    EXPECT_EQ(l.paths.size(), 2);
    EXPECT_EQ(l.identifyPaths, QStringList({QStringLiteral("C:\\dados\\base.shp")}));
    EXPECT_TRUE(l.identifyShown.isEmpty());
}

} // namespace
} // namespace census::test
