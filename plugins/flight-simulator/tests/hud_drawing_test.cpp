/*
 * Runs the HUD drawing on a recording canvas and checks the calls it makes. A compact layout and a
 * level-flight frame are the shared starting point; a test changes the few readings it is about,
 * draws, and searches the returned calls by position, text or index. The calls keep their drawing
 * order and begin with the view transform, so the drawn elements start at index 1. Colours are
 * 32-bit values with alpha in the top byte, which is where fading shows.
 */
#include <gtest/gtest.h>

#include <QStringList>

#include <cmath>
#include <numbers>

#include "nuvra/vorn_recording.h"
#include "volantra/HUDRenderer.h"

using namespace nuvra::volantra;
using Call = nuvra::vorn::RecordingCanvas::Call;
using std::numbers::pi;

namespace {

constexpr double DEG = pi / 180;
constexpr std::uint32_t GREEN = 0xFF00FF00u;
constexpr std::uint32_t RED = 0xFFFF0000u;

// A small layout: few ticks per scale, every element at its own place.
HUDLayout smallLayout()
{
    HUDLayout l;
    // This tape spans 20 units from y -0.2 to 0.2, with a tick every 10 and every second one
    // labelled. Its labels sit at x -0.5 - 0.1 = -0.6.
    l.airSpeed = {-0.5, 1, 20, 10, 2, -0.2, 0.2, -0.04, 0, -0.02, 0, -0.1, 2, 0.01, pi, 0.03};
    l.altitude = {0.5, 1, 40, 10, 2, -0.2, 0.2, 0, 0.04, 0, 0.02, 0.1, 1, -0.01, 0, 0.03};
    l.verticalSpeedX = 0.5;
    l.verticalSpeedY = 0.3;
    l.verticalSpeedTextParams = 1;
    l.verticalSpeedFactor = 196.85;
    l.verticalSpeedRound = 50;
    l.velocityMark = {0, 0, 0.01, 0};
    l.velocityMinSpeed = 5;
    l.compassSmallInLarge = 1;
    // Every third large tick is huge and gets a label. These are 30 degrees apart, so a range of
    // 60 holds three of them.
    l.compassLargeInHuge = 3;
    l.compassTextParams = 16;
    l.compassY0 = {0.8, 0.8, 0.8};
    l.compassY1 = {0.81, 0.82, 0.83};
    l.compassTextY = 0.9;
    l.compassRange = 60;
    l.compassX0 = -0.3;
    l.compassX1 = 0.3;
    l.rollScaleAngles = {std::vector<double>{10}, std::vector<double>{30}};
    l.rollScaleR0 = {0, 0};
    l.rollScaleR1 = {-0.02, -0.04};
    l.rollScaleHalfAngle = 30;
    l.rollScaleR = 0.25;
    l.rollScaleSegments = 5;
    l.rollScaleCenterY = -0.5;
    // Added for the moving pointer and subtracted for the fixed one: with the radius of 0.25 their
    // tips lie 0.2 and 0.3 from the centre.
    l.rollScalePointerR = -0.05;
    l.rollScalePointerL = 0.03;
    l.skidIndicatorMark = {0, 0, 0, 0.01};
    l.skidIndicatorY = -0.9;
    l.skidIndicatorX0 = -0.1;
    l.skidIndicatorX1 = 0.1;
    l.skidIndicatorMin = -0.2;
    l.skidIndicatorMax = 0.2;
    l.planeMark = {-0.05, 0, 0.05, 0};
    l.pitchLadderDV = 10;
    l.pitchLadderSmallInLarge = 1;
    l.pitchLadderSmallMark = {-0.1, 0, -0.05, 0};
    l.pitchLadderLargeMark = {-0.2, 0.01, -0.1, 0, 0.1, 0, 0.2, 0};
    l.pitchLadderY0 = -1;
    l.pitchLadderY1 = 1;
    l.pitchLadderXOffset = 0.02;
    l.pitchLadderLetterOffset = 8;
    l.hudColor = GREEN;
    l.stallColor = RED;
    l.gearText = "GEAR";
    l.flapsText = "FLAPS";
    l.stallText = "STALL";
    l.gearX = -0.65;
    // Gear and flaps share this x, so one search at -0.65 finds either text and also shows that
    // the other is absent.
    l.flapsX = -0.65;
    l.flapsY = -0.1;
    l.stallY = 0.4;
    l.stallMinSpeed = 20;
    l.hudLineSmooth = true;
    l.hudLineWidth = 1.5;
    l.throttle = {-0.9, -0.9, -0.6, 0.02};
    l.elevator = {-0.8, -0.6, -0.9, 0.02};
    l.aileron = {-0.95, -0.75, -0.55, 0.02};
    l.rudder = {-0.95, -0.5, -0.3, 0.02};
    return l;
}

HudFrame levelFlight()
{
    HudFrame f;
    f.visible = f.hudEnabled = f.showControls = true;
    f.viewportWidth = 800;
    f.readouts.equivalentAirspeed = 100;
    f.readouts.altitude = 1000;
    f.readouts.velocityBody = {100, 0, 0};
    f.readouts.acceleration = {0, 0, -9.8};
    return f;
}

std::vector<Call> draw(const HudFrame& frame, const HUDLayout& layout = smallLayout())
{
    nuvra::vorn::RecordingCanvas canvas;
    drawHud(layout, frame, {&canvas, 800, 600, 1.0});
    return canvas.calls;
}

// The texts drawn at x (within 1e-9), in order.
QStringList textsAt(const std::vector<Call>& calls, double x)
{
    QStringList texts;
    for (const Call& c : calls)
        if (c.kind == Call::Text && std::abs(c.numbers[0] - x) < 1e-9) texts << c.text;
    return texts;
}

// The result points into calls, so a caller that reads through it must keep that vector in a
// variable. With a temporary, only the comparison with null is possible.
const Call* findText(const std::vector<Call>& calls, const QString& text)
{
    for (const Call& c : calls)
        if (c.kind == Call::Text && c.text == text) return &c;
    return nullptr;
}

bool hasLine(const std::vector<Call>& calls, double x0, double y0, double x1, double y1)
{
    for (const Call& c : calls)
        if (c.kind == Call::Line && std::abs(c.numbers[0] - x0) < 1e-9 &&
            std::abs(c.numbers[1] - y0) < 1e-9 && std::abs(c.numbers[2] - x1) < 1e-9 &&
            std::abs(c.numbers[3] - y1) < 1e-9)
            return true;
    return false;
}

} // namespace

TEST(HudGate, NothingIsDrawnWhileTheHudIsNotVisible)
{
    HudFrame frame = levelFlight();
    frame.visible = false;
    // A full crash fade would otherwise draw the veil, so the empty list shows that visibility
    // gates the veil too.
    frame.readouts.crashFade = 1;
    EXPECT_TRUE(draw(frame).empty());
}

TEST(HudFade, TheHudFadesAndShiftsWithTheViewTurn)
{
    HudFrame frame = levelFlight();
    frame.readouts.verticalView = 0.1; // k = 1 - 30 * 0.01 = 0.7
    const std::vector<Call> calls = draw(frame);
    ASSERT_EQ(calls.front().kind, Call::Transform);
    EXPECT_DOUBLE_EQ(calls.front().transform(3, 1), -0.1);
    EXPECT_EQ(calls.front().transform(3, 0), 0);
    ASSERT_EQ(calls[1].kind, Call::Line);
    // 0.7 x 255 = 178.5, cut to 178 = 0xB2 in the alpha byte; the green is unchanged. Each end
    // point of the line has its own colour.
    EXPECT_EQ(calls[1].colours, (std::vector<std::uint32_t>{0xB200FF00u, 0xB200FF00u}));
}

TEST(HudFade, AFullTurnHidesTheHudButNotTheStallTextOrTheVeil)
{
    HudFrame frame = levelFlight();
    // k = 1 - 30 x 0.04 = -0.2 is held at 0, so the lines are still issued but with alpha 0. The
    // stall text keeps its full alpha, and the veil gets 0.5 x 255, cut to 127 = 0x7F.
    frame.readouts.horizontalView = 2 * pi + 0.2; // reduced to 0.2: k below 0
    frame.readouts.stalled = true;
    frame.readouts.crashFade = 0.5;
    const std::vector<Call> calls = draw(frame);
    EXPECT_EQ(calls[1].colours[0], 0x0000FF00u);
    EXPECT_NEAR(calls.front().transform(3, 0), -0.2, 1e-12);
    const Call* stall = findText(calls, "STALL");
    ASSERT_NE(stall, nullptr);
    EXPECT_EQ(stall->colours[0], RED);
    EXPECT_EQ(calls.back().colours[0], 0x7F000000u);
}

TEST(HudTapes, TheSpeedTapeDrawsNoTickBelowZeroButTheAltitudeTapeDoes)
{
    HudFrame frame = levelFlight();
    // Labels fall on multiples of 20, so 0 is the only one between -10 and 10.
    frame.readouts.equivalentAirspeed = 0; // ticks -10, 0, 10
    frame.readouts.altitude = 0;           // ticks -20 to 20
    const std::vector<Call> calls = draw(frame);
    EXPECT_EQ(textsAt(calls, -0.6), QStringList{"0"});
    EXPECT_FALSE(hasLine(calls, -0.52, -0.2, -0.5, -0.2)); // the small tick at -10
    EXPECT_TRUE(hasLine(calls, -0.52, 0.2, -0.5, 0.2));    // the one at 10
    EXPECT_EQ(textsAt(calls, 0.6), (QStringList{"-20", "0", "20"}));
    // Text flags of 2 belong to the speed tape and 1 to the altitude tape, so the first "0" in the
    // list is the speed tape's.
    const Call* zero = findText(calls, "0");
    EXPECT_EQ(zero->flags, 2);
    EXPECT_TRUE(hasLine(calls, -0.5, -0.2, -0.5, 0.2)); // the axis
}

TEST(HudClimbRate, TheReadoutIsRoundedToItsStep)
{
    HudFrame frame = levelFlight();
    // 618.1 / 50 = 12.4, rounded to 12 steps of 50, gives 600.
    frame.readouts.climbRate = 3.14; // 618.1 feet per minute
    EXPECT_EQ(textsAt(draw(frame), 0.5), QStringList{"600"});
}

TEST(HudHeading, HugeTicksAreLabelledWithLettersOrTensOfDegrees)
{
    const std::pair<double, QStringList> cases[] = {{0, {"33", "N", "3"}},
                                                    {90, {"6", "E", "12"}},
                                                    {180, {"15", "S", "21"}},
                                                    {-90, {"24", "W", "30"}},
                                                    {360, {"33", "N", "3"}}};
    for (const auto& [yaw, labels] : cases) {
        HudFrame frame = levelFlight();
        frame.readouts.yaw = yaw * DEG;
        QStringList texts;
        for (const Call& c : draw(frame))
            if (c.kind == Call::Text && c.numbers[1] == 0.9) texts << c.text;
        EXPECT_EQ(texts, labels) << yaw;
    }
    // -30 wraps to 330 and is written in tens; 360 wraps to 0, which has a letter.
    EXPECT_EQ(headingLabel(-30), "33");
    EXPECT_EQ(headingLabel(360), "N");
}

TEST(HudRollScale, TheMovingPointerTurnsWithTheBankAndTheFixedOneStays)
{
    for (double roll : {0.0, 30.0}) {
        HudFrame frame = levelFlight();
        frame.readouts.roll = roll * DEG;
        const std::vector<Call> calls = draw(frame);
        // Moving pointer: tip at radius 0.2 in the direction roll + 90 degrees.
        const double a = roll * DEG + pi / 2;
        // At 30 degrees of bank, a is 120 degrees and the tip lies at about (-0.1, -0.327). The
        // line checked is one edge of the pointer, 0.03 long and 30 degrees off its axis.
        const double tipX = 0.2 * std::cos(a), tipY = -0.5 + 0.2 * std::sin(a);
        const double c1 = (a - pi) + pi + pi / 6; // the pointer points at the centre
        EXPECT_TRUE(hasLine(calls, tipX, tipY, tipX + 0.03 * std::cos(c1), tipY + 0.03 * std::sin(c1)))
            << roll;
        // Fixed pointer: tip at (0, -0.5 + 0.25 + 0.05), pointing up.
        const double f1 = pi / 2 + pi + pi / 6;
        EXPECT_TRUE(hasLine(calls, 0, -0.2, 0.03 * std::cos(f1), -0.2 + 0.03 * std::sin(f1))) << roll;
    }
}

TEST(HudPitchLadder, LabelsFoldAboveNinetyDegrees)
{
    // Past the vertical the labels count back down: 100 becomes 180 - 100 = 80 with the sign kept,
    // while 90 itself stays.
    const std::pair<double, int> cases[] = {{100, 80}, {-100, -80}, {0, 0}, {45, 45}, {-45, -45}, {90, 90}};
    for (const auto& [degrees, label] : cases) EXPECT_EQ(pitchLabel(degrees * DEG), label) << degrees;
}

TEST(HudPitchLadder, RungsRollWithTheAircraftAndCarryLabelsOnBothSides)
{
    HudFrame frame = levelFlight();
    frame.readouts.pitch = 100 * DEG; // rungs from about 71 to 128 degrees
    frame.readouts.roll = 10 * DEG;
    const std::vector<Call> calls = draw(frame);
    const Call* rung = findText(calls, "80");
    ASSERT_NE(rung, nullptr);
    EXPECT_EQ(rung->flags, 18);
    EXPECT_FLOAT_EQ(float(rung->numbers[2]), 10.0f);
    // Left label: g0 - offset - 2 characters x 8 / 800 pixels.
    EXPECT_DOUBLE_EQ(rung->numbers[0], -0.2 - 0.02 - 2 * 8.0 / 800);
    // The second label of a rung starts at -0.1 + 0.02 = -0.08, after the inner end of the left
    // bar. The rungs in view are 80 to 120, and the last three fold to 80, 70 and 60.
    QStringList labels;
    for (const Call& c : calls)
        if (c.kind == Call::Text && c.flags == 18 && std::abs(c.numbers[0] + 0.08) < 1e-9) labels << c.text;
    EXPECT_EQ(labels, (QStringList{"80", "90", "80", "70", "60"}));
    int transforms = 0;
    for (const Call& c : calls)
        if (c.kind == Call::Transform) ++transforms;
    EXPECT_EQ(transforms, 3); // the offset, the ladder, the offset again
}

TEST(HudStatusTexts, FlapsShowTheirPercentage)
{
    // The fraction becomes a whole percentage held at 100, so 1.2 does not read 120.
    const std::pair<double, QString> cases[] = {{0.333, "FLAPS 33%"}, {1.2, "FLAPS 100%"}};
    for (const auto& [flaps, text] : cases) {
        HudFrame frame = levelFlight();
        frame.readouts.controls[control::DF] = flaps;
        EXPECT_EQ(textsAt(draw(frame), -0.65), (QStringList{text})) << flaps;
    }
    HudFrame gearDown = levelFlight();
    gearDown.readouts.controls[control::DG] = 1;
    EXPECT_EQ(textsAt(draw(gearDown), -0.65), (QStringList{"GEAR"}));
}

TEST(HudStatusTexts, TheStallWarningNeedsTheMinimumSpeed)
{
    HudFrame frame = levelFlight();
    frame.readouts.stalled = true;
    const std::vector<Call> calls = draw(frame);
    const Call* stall = findText(calls, "STALL");
    ASSERT_NE(stall, nullptr);
    EXPECT_EQ(stall->colours[0], RED);
    frame.readouts.equivalentAirspeed = 19;
    EXPECT_EQ(findText(draw(frame), "STALL"), nullptr);
}

TEST(HudSideslip, TheSymbolIsHeldAtTheEndOfItsRange)
{
    HudFrame frame = levelFlight();
    // Held at 0.2, the symbol sits at the right end, x 0.1. Without vertical acceleration there is
    // no ratio to form, and it goes to the middle.
    frame.readouts.acceleration = {0, -5, -9.8}; // ratio 0.51, beyond 0.2
    EXPECT_TRUE(hasLine(draw(frame), 0.1, -0.9, 0.1, -0.89));
    frame.readouts.acceleration = {0, 1, 0}; // no vertical force: centred
    EXPECT_TRUE(hasLine(draw(frame), 0, -0.9, 0, -0.89));
}

TEST(HudControlIndicators, GoldenCallsOfTheFourBars)
{
    HudFrame frame = levelFlight();
    frame.hudEnabled = false;
    frame.readouts.power0 = 0.5;
    const std::vector<Call> calls = draw(frame);
    // One transform, then six calls for each bar: the bar itself, two end ticks and three for the
    // pointer.
    ASSERT_EQ(calls.size(), 1u + 4 * 6);
    // Throttle: the bar, the two end ticks, the pointer at half height.
    const double bar[][4] = {{-0.9, -0.9, -0.9, -0.6}, {-0.9, -0.9, -0.88, -0.9}, {-0.9, -0.6, -0.88, -0.6}};
    for (int i = 0; i < 3; ++i) EXPECT_EQ(calls[1 + i].numbers, std::vector<double>(bar[i], bar[i] + 4)) << i;
    EXPECT_DOUBLE_EQ(calls[4].numbers[1], -0.75);
    // Aileron at rest: the pointer tip in the middle, pointing up.
    EXPECT_DOUBLE_EQ(calls[1 + 2 * 6 + 3].numbers[0], -0.65);
    // The aileron is the third bar, so its calls start at index 13 and its pointer at 16. The bar
    // is horizontal, which makes y the fixed coordinate.
    EXPECT_DOUBLE_EQ(calls[1 + 2 * 6 + 3].numbers[1], -0.95);
}

TEST(HudCrashVeil, TwoBlackTrianglesCoverTheViewWithoutTransform)
{
    HudFrame frame = levelFlight();
    frame.hudEnabled = frame.showControls = false;
    frame.readouts.crashFade = 0.5;
    const std::vector<Call> calls = draw(frame);
    // The transform is reset before the veil, since a shifted view would leave an edge uncovered.
    // The two triangles share the diagonal from (-1, -1) to (1, 1) and together fill the square
    // from -1 to 1.
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[1].kind, Call::ResetTransform);
    EXPECT_EQ(calls[2].numbers, (std::vector<double>{-1, -1, -1, 1, 1, 1}));
    EXPECT_EQ(calls[3].numbers, (std::vector<double>{1, 1, 1, -1, -1, -1}));
    EXPECT_EQ(calls[3].colours, (std::vector<std::uint32_t>(3, 0x7F000000u)));
}

TEST(HudTicks, KindsCountTheDivisionsATickIsAMultipleOf)
{
    const int divisions[] = {2, 3};
    // The divisions apply in turn: -60 is 6 steps, a multiple of 2, and the 3 left is a multiple
    // of 3, hence kind 2. 20 passes only the first division.
    EXPECT_EQ(tickKind(10, 10, divisions), 0);
    EXPECT_EQ(tickKind(20, 10, divisions), 1);
    EXPECT_EQ(tickKind(-60, 10, divisions), 2);
    EXPECT_EQ(tickKind(30, 10, divisions), 0); // not a multiple of 20: the 60s are not looked at
}

TEST(HudTicks, ANonFiniteReadingDrawsNoTicks)
{
    HudFrame frame = levelFlight();
    // At the frame's usual 1000 this column would hold 980, 1000 and 1020.
    frame.readouts.altitude = std::nan("");
    EXPECT_TRUE(textsAt(draw(frame), 0.6).isEmpty());
}
