/*
 * Checks how key, button, axis and hat bindings are read from configuration text and what they do
 * when applied. The fixture maps variable names to its own numbers, so a test reads a short list,
 * applies the resulting table and looks at those numbers. A recording prompt replaces the real one
 * and shows which problems were reported. The last test reads the shipped files and expects no
 * message at all.
 */
#include <gtest/gtest.h>

#include <QStringList>

#include "nuvra/common.h"
#include "parse_helpers.h"
#include "volantra/BindingReaders.h"
#include "volantra/Shared.h"
#include "volantra/UserPrompt.h"

using namespace nuvra::volantra;
using nuvra::common::ControlBit;
using nuvra::common::ShiftBit;

namespace {

// The tests compare whole strings, so this wording must match the reader's message exactly.
const QString KEYBOARD_MESSAGE = "Bad keyboard config file format. Keyboard controls may not work properly.";
const QString CONTROLLER_MESSAGE =
    "Bad controller config file format. Controllers controls may not work properly.";

struct RecordingPrompt : UserPrompt {
    void critical(const QString& caption, const QString& text) override { shown << caption + "|" + text; }
    void warning(const QString& caption, const QString& text) override { shown << caption + "|" + text; }
    QStringList shown;
};

struct NamedCase {
    const char* name;
    const char* text;
};
// GoogleTest builds the test name from this, so each name must be unique within its suite and hold
// only letters, digits or underscores.
std::string caseName(const testing::TestParamInfo<NamedCase>& info) { return info.param.name; }
// GoogleTest finds this function by its name and uses it to show the entry's text instead of raw
// bytes when a case fails.
void PrintTo(const NamedCase& c, std::ostream* os) { *os << c.text; }

// Holds three double variables and one int. The map stores their addresses, so an applied binding
// shows up directly in the members. The destructor takes the prompt back out because it is a
// member and is about to be destroyed.
class BindingTest : public testing::Test {
protected:
    BindingTest()
    {
        setUserPrompt(&prompt);
        variables["DA"] = &da;
        variables["DF"] = &df;
        variables["DG"] = &dg;
        variables["HUDEnabled"] = &hud;
    }
    ~BindingTest() override { setUserPrompt(nullptr); }

    cpl::util::registry file(const std::string& text)
    {
        cpl::util::registry reg;
        cpl_test::read_text(reg, text);
        return reg;
    }
    KeyBindingTable keys(const std::string& list)
    {
        return readKeyBindings(file("key_press = [" + list + "]"), "key_press", variables);
    }
    ButtonBindingTable buttons(const std::string& list)
    {
        return readButtonBindings(file("button_press = [" + list + "]"), "button_press", variables);
    }
    // The letter is the one that names in the section must start with: A for axes, P for hats.
    AxisBindingTable axes(const std::string& list, char letter = 'A')
    {
        return readAxisBindings(file("axes = [" + list + "]"), "axes", variables, letter);
    }
    // Builds the full list of expected messages, with times for tests in which several reads
    // report the same one.
    QStringList shown(const QString& message, int times = 1)
    {
        QStringList boxes;
        for (int i = 0; i < times; ++i) boxes << displayName() + "|" + message;
        return boxes;
    }

    double da = 0, df = 0, dg = 0;
    int hud = 1;
    ControlVariableMap variables;
    RecordingPrompt prompt;
};

} // namespace

// The table key is the pair of key code and modifier bits. One modifier too few or too many finds
// nothing, while bits that are no modifiers are masked out before the lookup.
TEST_F(BindingTest, TwoModifiersActOnlyWhenExactlyBothAreHeld)
{
    const KeyBindingTable table = keys("Shift Ctrl H toggle(HUDEnabled)");
    ASSERT_EQ(table.size(), 1u);
    EXPECT_EQ(table.begin()->first, std::make_pair(int('H'), int(ShiftBit | ControlBit)));
    EXPECT_EQ(applyKeyBindings(table, 'H', ShiftBit), 0);
    EXPECT_EQ(applyKeyBindings(table, 'H', ShiftBit | ControlBit | nuvra::common::AltBit), 0);
    EXPECT_EQ(hud, 1);
    EXPECT_EQ(applyKeyBindings(table, 'H', ShiftBit | ControlBit | 0x4000), 1); // bits beyond the modifiers
    EXPECT_EQ(hud, 0);
    EXPECT_TRUE(prompt.shown.isEmpty());
}

// The quoted lower-case name means the same key as G. The order shows in the result: 0 is set to 1
// and then raised to 1.5, while the reverse order would end at 1.
TEST_F(BindingTest, TwoBindingsOfOneKeyBothActInFileOrder)
{
    const KeyBindingTable table = keys("G set(DA, 1) 'g' add(DA, 0.5)");
    EXPECT_EQ(applyKeyBindings(table, 'G', 0), 2);
    EXPECT_EQ(da, 1.5); // set first, then add
}

// Shift applies to the first action only, so the second is stored with modifiers 0. The table is
// sorted, which puts that second entry in front.
TEST_F(BindingTest, ABindingWithoutKeyIsStoredUnderTheUnknownCode)
{
    const KeyBindingTable table = keys("Shift toggle(DG) toggle(DF)");
    ASSERT_EQ(table.size(), 2u);
    EXPECT_EQ(table.begin()->first, std::make_pair(UNKNOWN_KEY_CODE, 0));
    EXPECT_EQ(std::next(table.begin())->first, std::make_pair(UNKNOWN_KEY_CODE, int(ShiftBit)));
}

// Toggle adds a step and falls back to the low value once the sum passes the high one. With the
// defaults 0.4 becomes 1.4 and so 0. A value below the low end is first raised to it, so -3 goes
// to 0 and then to 1.
TEST_F(BindingTest, ToggleFlipsBetweenLowAndHigh)
{
    const KeyBindingTable table = keys("G toggle(DG) T toggle(DF, -1, 1, 0.5)");
    const std::pair<double, double> cases[] = {{0, 1}, {1, 0}, {0.4, 0}, {-3, 1}};
    for (const auto& [before, after] : cases) {
        dg = before;
        applyKeyBindings(table, 'G', 0);
        EXPECT_EQ(dg, after) << before;
    }
    df = 0.75;
    applyKeyBindings(table, 'T', 0);
    EXPECT_EQ(df, -1); // 1.25 is above 1
}

// Numbers are cut toward zero, not rounded down: 2.9 gives 2 and -2.9 gives -2.
TEST_F(BindingTest, IntVariablesTakeTruncatedNumbers)
{
    const KeyBindingTable table = keys("S set(HUDEnabled, 2.9) N set(HUDEnabled, -2.9) T toggle(HUDEnabled)");
    applyKeyBindings(table, 'S', 0);
    EXPECT_EQ(hud, 2);
    applyKeyBindings(table, 'N', 0);
    EXPECT_EQ(hud, -2);
    applyKeyBindings(table, 'T', 0); // below 0: becomes 0, then 1
    EXPECT_EQ(hud, 1);
}

// 0.95 plus 0.1 is held at 1, and 0.05 minus 0.1 at 0. Without limits in the entry, the range of a
// double still applies: 1e308 added to 1e308 would be infinite and ends at the largest finite
// value.
TEST_F(BindingTest, AddHoldsTheVariableWithinItsLimits)
{
    const KeyBindingTable table = keys("U add(DF, 0.1, 0, 1) D add(DF, -0.1, 0, 1) X add(DA, 1e308)");
    df = 0.95;
    applyKeyBindings(table, 'U', 0);
    EXPECT_EQ(df, 1);
    df = 0.05;
    applyKeyBindings(table, 'D', 0);
    EXPECT_EQ(df, 0);
    da = 1e308;
    applyKeyBindings(table, 'X', 0);
    EXPECT_EQ(da, std::numeric_limits<double>::max());
}

class BadKeyboardEntry : public BindingTest, public testing::WithParamInterface<NamedCase> {};

// The bad entry stands between two good ones. Keeping F but not G shows that reading stops at the
// error instead of skipping it, and that it is reported once.
TEST_P(BadKeyboardEntry, EndsTheSectionKeepingTheBindingsBeforeIt)
{
    const KeyBindingTable table = keys(std::string("F toggle(DF) ") + GetParam().text + " G toggle(DG)");
    ASSERT_EQ(table.size(), 1u);
    EXPECT_EQ(table.begin()->first.first, int('F'));
    EXPECT_EQ(prompt.shown, shown(KEYBOARD_MESSAGE));
}

// The argument counts mark the accepted forms: toggle takes one or four arguments, set takes two,
// and add takes two or four and needs a double variable.
INSTANTIATE_TEST_SUITE_P(Entries, BadKeyboardEntry,
                         testing::Values(NamedCase{"ToggleWithTwoArguments", "T toggle(DG, 1)"},
                                         NamedCase{"ToggleWithThreeArguments", "T toggle(DG, 0, 1)"},
                                         NamedCase{"SetWithOneArgument", "T set(DG)"},
                                         NamedCase{"SetWithThreeArguments", "T set(DG, 1, 2)"},
                                         NamedCase{"AddWithThreeArguments", "T add(DF, 1, 2)"},
                                         NamedCase{"AddOnAnIntVariable", "T add(HUDEnabled, 1)"},
                                         NamedCase{"UnknownVariable", "T toggle(Nothing)"},
                                         NamedCase{"UnknownAction", "T jump(DG)"},
                                         NamedCase{"NoArguments", "T toggle()"},
                                         NamedCase{"VariableNotAName", "T toggle(5)"},
                                         NamedCase{"ValueNotANumber", "T set(DG, 'up')"},
                                         NamedCase{"UnknownKeyName", "Frobnicate toggle(DG)"},
                                         NamedCase{"NumberAfterTheKey", "T 5"},
                                         NamedCase{"NumberInsteadOfAKey", "5 toggle(DG)"}),
                         caseName);

// Three reads give three messages: a missing section, a value that is no list, and a list that
// ends before H gets its action. In the last one the finished G binding is kept. An empty list is
// valid and adds no message.
TEST_F(BindingTest, SectionsThatAreMissingOrNoListOrEndEarlyAreReported)
{
    EXPECT_TRUE(readKeyBindings(file("x = 1"), "key_press", variables).empty());
    EXPECT_TRUE(readKeyBindings(file("key_press = 1"), "key_press", variables).empty());
    EXPECT_EQ(keys("G toggle(DG) Shift H").size(), 1u);
    EXPECT_EQ(prompt.shown, shown(KEYBOARD_MESSAGE, 3));
    EXPECT_TRUE(keys("").empty());
    EXPECT_EQ(prompt.shown.size(), 3);
}

// The second and third arguments are scale and offset. With 0.5 and 0.5 the axis range from -1 to
// 1 becomes 0 to 1: -1 gives 0, 0 gives 0.5 and 1 gives 1.
TEST_F(BindingTest, AxisBindingsScaleAndShiftTheValue)
{
    const AxisBindingTable table = axes("A0 set(DA, -1, 0) A1 set(DF, 0.5, 0.5)");
    applyAxisBindings(table, 0, 0.5);
    EXPECT_EQ(da, -0.5);
    const std::pair<double, double> cases[] = {{-1, 0}, {0, 0.5}, {1, 1}};
    for (const auto& [value, flaps] : cases) {
        applyAxisBindings(table, 1, value);
        EXPECT_EQ(df, flaps) << value;
    }
    EXPECT_EQ(applyAxisBindings(table, 2, 1), 0);
}

TEST_F(BindingTest, ACentredHatActsAsZero)
{
    const AxisBindingTable table = axes("P0 set(DA, 1, 0.25)", 'P');
    applyPovBindings(table, 0, -1);
    EXPECT_EQ(da, 0.25);
    applyPovBindings(table, 0, 9000);
    EXPECT_EQ(da, 9000.25);
}

// 65535 is the largest number that fits in 16 bits and must still work. Two bindings on button 0
// both act, as they do for keys.
TEST_F(BindingTest, ButtonsActOnTheirNumber)
{
    const ButtonBindingTable table = buttons("B0 toggle(DG) B65535 set(DF, 1) B0 set(DA, 1)");
    EXPECT_EQ(applyButtonBindings(table, 0), 2);
    EXPECT_EQ(dg, 1);
    EXPECT_EQ(da, 1);
    applyButtonBindings(table, 65535);
    EXPECT_EQ(df, 1);
    EXPECT_TRUE(prompt.shown.isEmpty());
}

class BadControllerEntry : public BindingTest, public testing::WithParamInterface<NamedCase> {};

// Only B1 survives: the bad entry ends the section before B2 is reached.
TEST_P(BadControllerEntry, EndsTheSectionWithTheControllerMessage)
{
    const ButtonBindingTable table =
        buttons(std::string("B1 toggle(DG) ") + GetParam().text + " B2 toggle(DF)");
    EXPECT_EQ(table.size(), 1u);
    EXPECT_EQ(prompt.shown, shown(CONTROLLER_MESSAGE));
}

// The names are checked strictly: a capital B and then an unsigned number within 16 bits. B3
// followed by B4 fails because a name must be followed by its action.
INSTANTIATE_TEST_SUITE_P(Names, BadControllerEntry,
                         testing::Values(NamedCase{"LowerCaseLetter", "b1 toggle(DG)"},
                                         NamedCase{"LetterAlone", "B toggle(DG)"},
                                         NamedCase{"BeyondSixteenBits", "B70000 toggle(DG)"},
                                         NamedCase{"OtherLetter", "A1 toggle(DG)"},
                                         NamedCase{"SignedNumber", "'B-1' toggle(DG)"},
                                         NamedCase{"NameWithoutAction", "B3 B4 toggle(DG)"},
                                         NamedCase{"BadAction", "B3 add(DG, 1, 2)"}),
                         caseName);

// An axis accepts set with exactly three arguments on a double variable. The last entry is well
// formed but carries the hat letter in a section read for axes.
TEST_F(BindingTest, AxisActionsMustBeSetWithThreeArgumentsOnADouble)
{
    for (const char* entry : {"A1 toggle(DF)", "A1 set(DF, 1)", "A1 set(HUDEnabled, 1, 0)",
                              "A1 set(Nothing, 1, 0)", "A1 set(DF, 1, 0, 0)", "P1 set(DF, 1, 0)"}) {
        // The prompt lives through the whole loop, so old messages are removed to let each entry
        // be judged alone.
        prompt.shown.clear();
        EXPECT_EQ(axes(std::string("A0 set(DA, 1, 0) ") + entry).size(), 1u) << entry;
        EXPECT_EQ(prompt.shown, shown(CONTROLLER_MESSAGE)) << entry;
    }
}

// Here a bare number ends the section without a message, unlike in the keyboard section, where the
// same mistake is reported. B1 is dropped all the same.
TEST_F(BindingTest, AnElementThatIsNoNameEndsAControllerSectionSilently)
{
    EXPECT_EQ(buttons("B0 toggle(DG) 5 B1 toggle(DF)").size(), 1u);
    EXPECT_TRUE(prompt.shown.isEmpty());
}

// An unregistered name in a shipped file would produce a message, so the empty prompt at the end
// covers every name used in the sections read here. The map is filled by hand for two brakes and
// one engine.
TEST(ShippedBindings, TheKeyboardAndControllerFilesReadWithoutMessages)
{
    RecordingPrompt prompt;
    setUserPrompt(&prompt);
    // The map keeps addresses into these arrays and vectors, so they must stay in place, and must
    // not be resized, while it is in use.
    double controls[6] = {}, freezes[5] = {}, rates[16] = {};
    int switches[2] = {};
    std::vector<double> brakes(2), power(1), powerRates(1);
    ControlVariableMap variables;
    registerControlVariables(variables, controls);
    registerFreezeVariables(variables, freezes);
    registerIndexedVariables(variables, "DB_", brakes);
    registerIndexedVariables(variables, "DP_", power);
    registerIndexedVariables(variables, "dDP_", powerRates);
    const char* rateNames[] = {"dVAngle", "dHAngle", "VAngle", "HAngle", "dDA", "dDR", "dDE", "dDE_T"};
    for (int i = 0; i < 8; ++i) variables[rateNames[i]] = &rates[i];
    variables["HUDEnabled"] = &switches[0];
    variables["ControlsIndicationEnabled"] = &switches[1];

    const cpl::util::syntax syn = cpl::util::bracket_syntax();
    cpl::util::registry keyboard;
    keyboard.read_from_file(VOLANTRA_DATA "/keyboard.ini", syn.lexer_style, syn.parser_style);
    EXPECT_GT(readKeyBindings(keyboard, "key_press", variables).size(), 30u);
    EXPECT_GT(readKeyBindings(keyboard, "key_release", variables).size(), 15u);
    for (const char* name : {"default.ini", "twist-stick.ini", "yoke.ini"}) {
        cpl::util::registry controller;
        controller.read_from_file(std::string(VOLANTRA_DATA "/controllers/") + name, syn.lexer_style,
                                  syn.parser_style);
        EXPECT_FALSE(readButtonBindings(controller, "button_press", variables).empty()) << name;
        EXPECT_FALSE(readButtonBindings(controller, "button_release", variables).empty()) << name;
        EXPECT_GE(readAxisBindings(controller, "axes", variables, 'A').size(), 3u) << name;
        EXPECT_EQ(readAxisBindings(controller, "povs", variables, 'P').size(), 1u) << name;
    }
    EXPECT_TRUE(prompt.shown.isEmpty()) << prompt.shown.join("\n").toStdString();
    // The prompt is local to this test, so the global pointer is reset before it goes out of
    // scope. The checks above do not return early when they fail, so this line is still reached.
    setUserPrompt(nullptr);
}
