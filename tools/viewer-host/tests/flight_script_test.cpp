/*
 * Pins down the text format that parseFlightScript reads, from both sides. One test parses a
 * script that is accepted and checks the resulting commands field by field; a parameterized test
 * feeds short faulty scripts and compares the whole refusal message. The tests share no state, so
 * a new faulty script needs only another row in the table.
 */
#include "FlightScript.h"

#include "nuvra/common.h"

#include <gtest/gtest.h>

using namespace viewer_host;
using Kind = ScriptCommand::Kind;

TEST(FlightScript, ReadsEveryCommandInTimeOrder)
{
    QString error;
    // The key press at 2 s stands first in the text but must come out sixth, after the commands at
    // 0 s and 1 s. Commands with equal times keep their order in the text: enter before dialog,
    // then axis, button and mouse.
    const auto script = parseFlightScript("# a flight\n"
                                          "2 key press Ctrl+Shift+R repeat\n"
                                          "0 enter 3 1   # the second airport\n"
                                          "0 dialog SR22 airport 2 joystick start\n"
                                          "1 axis 4 2 -0.5\n"
                                          "1 button 4 1 release\n"
                                          "1 mouse move -1 0.25\n"
                                          "5 answer resume\n"
                                          "9 stop\n",
                                          error);
    ASSERT_TRUE(script) << error.toStdString();
    EXPECT_EQ(script->stopTime, 9);
    const std::vector<ScriptCommand>& c = script->commands;
    // The stop counts as a command, so eight command lines give eight entries and the comment line
    // gives none. An assertion that ends the test here keeps the indexing below within bounds.
    ASSERT_EQ(c.size(), 8u);
    EXPECT_EQ(c[0].kind, Kind::Enter);
    EXPECT_EQ(c[0].index, 3);
    EXPECT_EQ(c[0].location, 1);
    // The kept text has lost the time, the trailing comment and the spaces before it.
    EXPECT_EQ(c[0].text, "enter 3 1");
    EXPECT_EQ(c[1].kind, Kind::Dialog);
    EXPECT_EQ(c[1].dialog.aircraft, "SR22");
    EXPECT_EQ(c[1].dialog.start, ScriptCommand::DialogAnswer::Start::Airport);
    EXPECT_EQ(c[1].dialog.airportRow, 2);
    EXPECT_TRUE(c[1].dialog.joystick);
    EXPECT_TRUE(c[1].dialog.accept);
    EXPECT_EQ(c[2].kind, Kind::Axis);
    EXPECT_EQ(c[2].controller, 4);
    EXPECT_EQ(c[2].index, 2);
    EXPECT_EQ(c[2].x, -0.5);
    EXPECT_EQ(c[3].kind, Kind::Button);
    EXPECT_FALSE(c[3].pressed);
    EXPECT_EQ(c[4].kind, Kind::MouseMove);
    EXPECT_EQ(c[4].y, 0.25);
    EXPECT_EQ(c[5].kind, Kind::KeyPress);
    EXPECT_EQ(c[5].key, 0x52);
    EXPECT_EQ(c[5].modifiers, nuvra::common::ControlBit | nuvra::common::ShiftBit);
    EXPECT_TRUE(c[5].repeat);
    EXPECT_EQ(c[6].kind, Kind::Answer);
    EXPECT_TRUE(c[6].resume);
    EXPECT_EQ(c[7].kind, Kind::Stop);
}

namespace {

struct BadScript {
    const char* name;
    const char* text;
    // The complete expected message, compared for equality, so rewording a message in the parser
    // means changing its row here.
    const char* error;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// BadScript.
void PrintTo(const BadScript& b, std::ostream* os) { *os << b.name; }

class BadFlightScript : public ::testing::TestWithParam<BadScript> {};

} // namespace

TEST_P(BadFlightScript, IsRefusedWithTheLineAndTheReason)
{
    QString error;
    EXPECT_FALSE(parseFlightScript(GetParam().text, error));
    EXPECT_EQ(error.toStdString(), GetParam().error);
}

// Most rows have no stop either, yet expect the error of their line: a faulty line is reported
// ahead of the missing stop. Names become part of the test names, so they must be unique and hold
// no spaces or punctuation.
INSTANTIATE_TEST_SUITE_P(
    Scripts, BadFlightScript,
    ::testing::Values(
        BadScript{"NoStop", "0 activate\n", "the script has no stop"},
        BadScript{"TwoStops", "1 stop\n2 stop\n", "line 2: a second stop"},
        BadScript{"UnknownCommand", "0 jump\n1 stop", "line 1: unknown command 'jump'"},
        BadScript{"NegativeTime", "-1 activate\n", "line 1: time out of range"},
        BadScript{"TimeNotANumber", "soon activate\n", "line 1: 'soon' is not a number"},
        BadScript{"UnknownKey", "0 key press Ctrl+Blah\n", "line 1: unknown key 'Blah'"},
        BadScript{"KeyAsModifier", "0 key press A+B\n", "line 1: 'A' is not a modifier"},
        BadScript{"AxisIndexTooLarge", "0 axis 1 70000 0\n", "line 1: index 70000 out of range"},
        BadScript{"InfiniteValue", "0 mouse move inf 0\n", "line 1: 'inf' is not a number"},
        BadScript{"AxisBeyondItsRange", "0 axis 0 0 1e308\n",
                  "line 1: axis value 1e308 is not within -1 to 1"},
        BadScript{"HatNoDirection", "0 hat 0 0 36000\n",
                  "line 1: hat value 36000 is neither -1 (centred) nor a direction from 0 to below 36000"},
        BadScript{"HatBelowCentred", "0 hat 0 0 -2\n",
                  "line 1: hat value -2 is neither -1 (centred) nor a direction from 0 to below 36000"},
        BadScript{"DialogWithoutEnd", "0 dialog F16 view\n", "line 1: 'dialog' takes 3 to 5 arguments"},
        BadScript{"AirportWithoutRow", "0 dialog F16 airport start\n", "line 1: 'airport' needs a row"},
        BadScript{"AnswerUnknown", "0 answer maybe\n", "line 1: 'maybe' is not one of: exit, resume"}),
    [](const auto& info) { return std::string(info.param.name); });
