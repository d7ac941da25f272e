/*
 * Checks how flights, entries and joystick axes turn into the counters and settings of one
 * statistics group. The group is a singleton, and the tests move time by changing the
 * environment's clock instead of waiting. A flight's length is the clock at its end minus the
 * start recorded earlier, sorted into one of six counters. Axis values take another path: they are
 * scaled to whole thousandths and widen a stored minimum and maximum.
 */
#include "shell_fixture.h"

using namespace shell_test;

namespace {

class StatsTest : public ::testing::Test {
protected:
    // Fetched anew on each call, so the fixture holds no pointer that would dangle once a test
    // deletes the singleton.
    VolantraStats& stats() { return *VolantraStats::GetSingleton(); }
    // The six duration counters, shortest first.
    std::vector<int> durationCounts()
    {
        VolantraStats& s = stats();
        // The order must match the index in DurationCase: 0 is the ten second counter, 5 the one
        // hour counter.
        return {s.time10VT, s.time30VT, s.time60VT, s.time300VT, s.time900VT, s.time3600VT};
    }

    ShellEnvironment env;
};

struct DurationCase {
    const char* name;
    double seconds;
    int counter; // index into the six counters; -1 none
};

void PrintTo(const DurationCase& c, std::ostream* os) { *os << c.name; }

class FlightDuration : public StatsTest, public ::testing::WithParamInterface<DurationCase> {};

} // namespace

TEST_P(FlightDuration, CountsInTheFirstCounterWhoseLimitItDoesNotExceed)
{
    stats().recordFlightStart();
    // Moves the clock by the length of the flight; the start recorded above stays where it was.
    env.now += GetParam().seconds;
    stats().recordFlightEnd();

    // All six counters are compared, so a flight counted twice or in a neighbouring counter fails
    // too. For 10.001 seconds the expected list is 0, 1, 0, 0, 0, 0, and for 3600.5 it is all
    // zeros.
    std::vector<int> expected(6, 0);
    if (GetParam().counter >= 0) expected[std::size_t(GetParam().counter)] = 1;
    EXPECT_EQ(durationCounts(), expected);
}

// The limits are inclusive: 10 seconds exactly still belongs to the first counter and 3600 to the
// last. The 240 second case lies between limits and goes to the 300 second counter.
INSTANTIATE_TEST_SUITE_P(
    Limits, FlightDuration,
    ::testing::Values(DurationCase{"Instant", 0, 0}, DurationCase{"TenSeconds", 10, 0},
                      DurationCase{"JustOverTen", 10.001, 1}, DurationCase{"OneMinute", 60, 2},
                      DurationCase{"FourMinutes", 240, 3}, DurationCase{"FifteenMinutes", 900, 4},
                      DurationCase{"OneHour", 3600, 5}, DurationCase{"OverAnHour", 3600.5, -1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(StatsTest, LeavingBeforeAnyFlightStartedCountsNoDuration)
{
    stats().recordFlightEnd();
    EXPECT_EQ(durationCounts(), std::vector<int>(6, 0));
    // The marker shows that no start was recorded, so there is no length to compute and the end
    // must not be counted.
    EXPECT_EQ(stats().flightStart, VolantraStats::NO_FLIGHT_START);
}

TEST_F(StatsTest, EachFlightEndCountsFromTheSameStartAgain)
{
    stats().recordFlightStart();
    env.now += 5;
    stats().recordFlightEnd();
    env.now += 20;
    stats().recordFlightEnd(); // the start is kept: 25 s
    EXPECT_EQ(durationCounts(), (std::vector<int>{1, 1, 0, 0, 0, 0}));
}

TEST_F(StatsTest, AxisValuesWidenTheRangeOfTheirAxisInThousandths)
{
    // The first value becomes both ends of the range. If the minimum kept its initial 0, a
    // joystick that had only reported 0.25 would seem to have been at 0 as well.
    stats().recordAxis(0, 0.25);
    EXPECT_EQ(stats().joystickXMinVT.get(), 250);
    EXPECT_EQ(stats().joystickXMaxVT.get(), 250);
    stats().recordAxis(0, -0.5);
    stats().recordAxis(0, 0.75);
    EXPECT_EQ(stats().joystickXMinVT.get(), -500);
    EXPECT_EQ(stats().joystickXMaxVT.get(), 750);

    stats().recordAxis(1, 0.0004); // truncated to 0
    EXPECT_EQ(stats().joystickYMinVT.get(), 0);
    EXPECT_EQ(stats().joystickYMaxVT.get(), 0);
    // Scaled to -1.9 and cut toward zero, this gives -1; rounding would give -2.
    stats().recordAxis(1, -0.0019);
    EXPECT_EQ(stats().joystickYMinVT.get(), -1);

    stats().recordAxis(2, 0.9); // only X and Y are kept
    EXPECT_EQ(stats().joystickXMaxVT.get(), 750);
    EXPECT_EQ(stats().joystickYMaxVT.get(), 0);
}

TEST_F(StatsTest, ResettingTheRangeMakesTheNextValueTheWholeRange)
{
    stats().recordAxis(0, -0.5);
    stats().recordAxis(0, 0.5);
    stats().resetControllerRange();
    EXPECT_EQ(stats().joystickXMinVT.get(), 0);
    // The flag, not the stored 0, tells that the range is empty. With 0 taken as a real value, the
    // next 0.3 would give a range of 0 to 300 instead of 300 to 300.
    EXPECT_FALSE(stats().xRangeSeen);
    stats().recordAxis(0, 0.3);
    EXPECT_EQ(stats().joystickXMinVT.get(), 300);
    EXPECT_EQ(stats().joystickXMaxVT.get(), 300);
}

TEST_F(StatsTest, AxisValuesOutsideTheCountersRangeAreNotKeptAsNumbers)
{
    EXPECT_EQ(axisRangeValue(0.75), 750);
    EXPECT_EQ(axisRangeValue(-0.7509), -750);
    // Converting a NaN, or a double beyond the range of int, to int is undefined in C++. Such
    // values become 0 before they reach a counter: 1e12 would scale to 1e15, far beyond a 32-bit
    // int.
    EXPECT_EQ(axisRangeValue(std::nan("")), 0);
    EXPECT_EQ(axisRangeValue(1e12), 0);
}

TEST_F(StatsTest, AnEntryCountsItsAircraftThenTheEntryAndStartsTheFlightClock)
{
    stats().countEntry("F16");
    EXPECT_EQ(stats().enterWithaircraft1VT.get(), 1);
    EXPECT_EQ(stats().enterWithaircraft2VT.get(), 0);
    EXPECT_EQ(stats().enterVT.get(), 1);
    EXPECT_EQ(stats().flightStart, env.now);

    stats().countEntry("SR22");
    // An unknown aircraft still counts as an entry, so the total becomes 3 while the two aircraft
    // counters add up to 2.
    stats().countEntry("Glider"); // no aircraft counter of its own
    EXPECT_EQ(stats().enterWithaircraft1VT.get(), 1);
    EXPECT_EQ(stats().enterWithaircraft2VT.get(), 1);
    EXPECT_EQ(stats().enterVT.get(), 3);
}

TEST_F(StatsTest, TheGroupListsItsSeventeenSettingsInOrderWithTheirFlags)
{
    const QStringList names{"enterVT",
                            "enterWithCurrentViewVT",
                            "enterWithAirportVT",
                            "enterWithLastPositionVT",
                            "enterWithaircraft1VT",
                            "enterWithaircraft2VT",
                            "time10VT",
                            "time30VT",
                            "time60VT",
                            "time300VT",
                            "time900VT",
                            "time3600VT",
                            "joystick",
                            "joystickXMinVT",
                            "joystickXMaxVT",
                            "joystickYMinVT",
                            "joystickYMaxVT"};
    EXPECT_EQ(stats().getName(), "VolantraStats");
    // The loop below asks for one setting per expected name, so a different count has to stop the
    // test first.
    ASSERT_EQ(stats().getSettingCount(), names.size());
    for (int i = 0; i < names.size(); ++i) {
        nuvra::Setting* s = stats().getSetting(i);
        EXPECT_EQ(s->getName(), names[i]);
        // The first twelve, from enterVT to time3600VT, are statistics. The five joystick settings
        // after them are not.
        EXPECT_EQ(s->isStatistic(), i < 12) << names[i].toStdString(); // the counters
        EXPECT_FALSE(s->isHidden());
    }
}

TEST_F(StatsTest, MarkingTheControllerSettingsMarksExactlyTheFive)
{
    stats().markControllerSettings();
    QStringList marked;
    // Walks the whole group instead of asking the five settings by name, so one marked by mistake
    // shows up in the list.
    for (int i = 0; i < stats().getSettingCount(); ++i)
        if (stats().getSetting(i)->isInUse()) marked << stats().getSetting(i)->getName();
    EXPECT_EQ(marked, QStringList({"joystick", "joystickXMinVT", "joystickXMaxVT", "joystickYMinVT",
                                   "joystickYMaxVT"}));
}

TEST_F(StatsTest, TheGroupIsOnePerProcess)
{
    VolantraStats* first = VolantraStats::GetSingleton();
    EXPECT_EQ(VolantraStats::GetSingleton(), first);
    EXPECT_EQ(VolantraStats::CheckSingleton(), first);
    // After this the pointer in first dangles and must not be used. CheckSingleton() reports the
    // missing group as null and does not create a new one.
    VolantraStats::DeleteSingleton();
    EXPECT_EQ(VolantraStats::CheckSingleton(), nullptr);
}
