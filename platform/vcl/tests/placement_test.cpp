// Where a window opens: whole on the screen and clear of the program's
// windows that stay on top of it, the rule every form passes when shown.
#include "vcl/placement.h"
#include "vcl/vcl.h"

#include <gtest/gtest.h>

#include <ostream>

using namespace vcl;

namespace {

const QRect kScreen(0, 0, 1280, 1024);

struct PlaceCase {
    const char* name;
    QRect wanted;
    std::vector<QRect> above;
    QRect placed;
};

void PrintTo(const PlaceCase& c, std::ostream* os) { *os << c.name; }

const QRect kLegend(400, 500, 237, 223); // a window on top

const PlaceCase kPlaceCases[] = {
    {"InsideStays", {100, 100, 200, 300}, {}, {100, 100, 200, 300}},
    // The slot list placed past the right edge: only 64 pixels showed.
    {"PastTheRightEdgeMovesIn", {1216, 200, 160, 240}, {}, {1120, 200, 160, 240}},
    {"PastTheBottomMovesUp", {100, 900, 200, 300}, {}, {100, 724, 200, 300}},
    {"AboveAndLeftOfTheScreenMovesIn", {-50, -20, 200, 300}, {}, {0, 0, 200, 300}},
    {"LargerThanTheScreenKeepsItsTitleOnIt", {100, -30, 1400, 1100}, {}, {0, 0, 1400, 1100}},
    {"ClearOfAWindowOnTopStays", {100, 100, 200, 300}, {kLegend}, {100, 100, 200, 300}},
    // The map with a legend over one corner is not under it.
    {"ALargeWindowALegendCoversLittleOfStays", {330, 120, 690, 640}, {kLegend}, {330, 120, 690, 640}},
    {"AWindowAQuarterCoveredStays", {587, 500, 200, 223}, {kLegend}, {587, 500, 200, 223}},
    {"AWindowMoreThanAQuarterCoveredMoves", {586, 500, 200, 223}, {kLegend}, {645, 500, 200, 223}},
    // Opened right where the legend stands: beside it, on its nearest side
    // (below it here).
    {"UnderAWindowOnTopMovesBesideIt", {410, 510, 266, 248}, {kLegend}, {410, 731, 266, 248}},
    {"UnderAWindowOnTopAtTheScreensEdgeMovesToTheOtherSide",
     {1000, 10, 260, 200},
     {{990, 0, 290, 1024}},
     {722, 10, 260, 200}},
    // Two windows on top side by side: past both.
    {"UnderTwoWindowsOnTopMovesPastBoth",
     {300, 300, 100, 100},
     {{250, 0, 200, 1024}, {0, 250, 1280, 200}},
     {458, 458, 100, 100}},
    // No room clear of them: it stays where it was put, on the screen.
    {"NoRoomStaysOnTheScreen", {1300, 100, 200, 300}, {kScreen}, {1080, 100, 200, 300}},
};

class OpeningPlaces : public ::testing::TestWithParam<PlaceCase> {};

TEST_P(OpeningPlaces, WholeOnTheScreenAndClearOfTheWindowsOnTop)
{
    const PlaceCase& c = GetParam();
    const QRect placed = OpeningPlace(c.wanted, kScreen, c.above);
    EXPECT_EQ(placed, c.placed);
    EXPECT_EQ(placed.size(), c.wanted.size()) << "never resized";
}

INSTANTIATE_TEST_SUITE_P(Places, OpeningPlaces, ::testing::ValuesIn(kPlaceCases),
                         [](const ::testing::TestParamInfo<PlaceCase>& i) {
                             return std::string(i.param.name);
                         });

class OpeningForms : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetApplication();
        useScriptedPrompts();
        Screen->SetSize(1280, 1024);
    }
    void TearDown() override { ResetApplication(); }
    // A tool window of `w` x `h` at (`left`, `top`).
    static void place(TForm& f, int left, int top, int w, int h, TFormStyle style = fsNormal)
    {
        f.SetBorderStyle(bsToolWindow);
        f.SetFormStyle(style);
        f.SetBounds(left, top, w, h);
    }
};

// A form that its own activation places past the screen's edge (the slot
// lists place themselves under their button) opens whole on the screen.
TEST_F(OpeningForms, AFormItsActivationPlacesPastTheEdgeOpensWholeOnTheScreen)
{
    TForm list(nullptr);
    place(list, 0, 0, 160, 240);
    list.OnActivate = [&](TObject*) { list.SetBounds(1216, 950, list.Width(), list.Height()); };
    list.Show();
    EXPECT_EQ(list.Left(), 1280 - 160);
    EXPECT_EQ(list.Top(), 1024 - 240);
}

// A window opened where a window on top stands (the statistics where the
// legend is) moves beside it; a window on top itself, one that only the
// program places and a frameless hint strip are not moved off their place.
TEST_F(OpeningForms, AFormOpenedUnderAWindowOnTopMovesBesideIt)
{
    TForm legend(nullptr);
    place(legend, 400, 500, 237, 223, fsStayOnTop);
    legend.Show();
    TForm strip(nullptr);
    strip.SetBorderStyle(bsNone);
    strip.SetFormStyle(fsStayOnTop);
    strip.SetBounds(0, 800, 1280, 16);
    strip.Show();

    TForm statistics(nullptr);
    place(statistics, 410, 510, 266, 248);
    statistics.Show();
    const QRect shown(statistics.Left(), statistics.Top(), statistics.Width(), statistics.Height());
    EXPECT_FALSE(shown.intersects(QRect(400, 500, 237, 223))) << shown.x() << "," << shown.y();
    EXPECT_EQ(shown.topLeft(), QPoint(410, 500 + 223 + kWindowClearance)) << "the nearest side";

    TForm ranges(nullptr);
    place(ranges, 410, 510, 266, 248, fsStayOnTop);
    ranges.Show();
    EXPECT_EQ(QPoint(ranges.Left(), ranges.Top()), QPoint(410, 510));
    TForm fixed(nullptr);
    place(fixed, 410, 510, 266, 248);
    SetClientAreaHitTest(&fixed, true);
    fixed.Show();
    EXPECT_EQ(QPoint(fixed.Left(), fixed.Top()), QPoint(410, 510));
    SetClientAreaHitTest(&fixed, false);

    // Hidden or minimized windows on top are no obstacle; shown again over
    // the same place, the form is moved again.
    legend.Hide();
    statistics.Hide();
    place(statistics, 410, 510, 266, 248);
    ranges.Hide();
    statistics.Show();
    EXPECT_EQ(QPoint(statistics.Left(), statistics.Top()), QPoint(410, 510));
}

} // namespace
