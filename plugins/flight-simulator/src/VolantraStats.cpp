/*
 * Keeps usage counts for the simulator: how often it is entered and with which aircraft, how long
 * flights last, and the range each controller axis has covered. One shared object holds the
 * settings. Entering stores a start time, and the end of a flight turns the time passed into one
 * step of a duration counter. Axis readings pass through a conversion to whole numbers before they
 * widen the stored ranges.
 */
#include "volantra/VolantraStats.h"

#include <cmath>
#include <limits>

#include "nuvra/system.h"

namespace nuvra::volantra {

namespace {

const QString AIRCRAFT_1 = QStringLiteral("F16");
const QString AIRCRAFT_2 = QStringLiteral("SR22");
constexpr double AXIS_RANGE_SCALE = 1000;

// Takes v into the range pair: the first value sets both, later ones widen it.
void widenRange(nuvra::IntSetting& minimum, nuvra::IntSetting& maximum, bool& seen, int v)
{
    // A flag is needed because a stored 0 could be a real reading. The first value sets both ends,
    // so a later one can lie outside at most one of them: 200, -50, 300 gives -50 to 300.
    if (!seen) {
        seen = true;
        minimum = v;
        maximum = v;
    } else if (minimum.get() > v) {
        minimum = v;
    } else if (maximum.get() < v) {
        maximum = v;
    }
}

} // namespace

// Returns the index of the first limit not below the duration, so a time equal to a limit falls in
// that limit's bucket. Beyond the last limit the result is -1.
int flightDurationBucket(double seconds)
{
    for (std::size_t i = 0; i < FLIGHT_DURATION_LIMITS.size(); ++i)
        if (seconds <= FLIGHT_DURATION_LIMITS[i]) return int(i);
    return -1;
}

// Keeps three decimals as an integer, cut toward zero: 0.7345 becomes 734 and -0.7345 becomes
// -734.
int axisRangeValue(double value)
{
    const double scaled = std::trunc(value * AXIS_RANGE_SCALE);
    // Outside int (or not a number) there is no sensible reading to keep.
    if (!(scaled >= double(std::numeric_limits<int>::min()) &&
          scaled <= double(std::numeric_limits<int>::max())))
        return 0;
    return int(scaled);
}

VolantraStats* VolantraStats::sSingleton = nullptr;

VolantraStats* VolantraStats::GetSingleton()
{
    if (!sSingleton) new VolantraStats; // the constructor sets sSingleton
    return sSingleton;
}

VolantraStats* VolantraStats::CheckSingleton() { return sSingleton; }

// Deleting null does nothing, and the destructor clears the pointer, so a later GetSingleton
// builds a new object.
void VolantraStats::DeleteSingleton() { delete sSingleton; }

VolantraStats::VolantraStats() : nuvra::SettingGroup(QStringLiteral("VolantraStats")) { sSingleton = this; }

VolantraStats::~VolantraStats()
{
    if (sSingleton == this) sSingleton = nullptr;
}

void VolantraStats::countEntry(const QString& configurationName)
{
    if (configurationName == AIRCRAFT_1)
        ++enterWithaircraft1VT;
    else if (configurationName == AIRCRAFT_2)
        ++enterWithaircraft2VT;
    ++enterVT;
    recordFlightStart();
}

void VolantraStats::recordFlightStart() { flightStart = nuvra::System::getTime(); }

void VolantraStats::recordFlightEnd()
{
    if (flightStart == NO_FLIGHT_START) return;
    // The order must match FLIGHT_DURATION_LIMITS, since the bucket number indexes this array
    // directly.
    nuvra::CountSetting* const counters[] = {&time10VT,  &time30VT,  &time60VT,
                                             &time300VT, &time900VT, &time3600VT};
    const int bucket = flightDurationBucket(nuvra::System::getTime() - flightStart);
    if (bucket >= 0) ++*counters[bucket];
}

void VolantraStats::markControllerSettings()
{
    for (nuvra::Setting* s : std::initializer_list<nuvra::Setting*>{
             &joystick, &joystickXMinVT, &joystickXMaxVT, &joystickYMinVT, &joystickYMaxVT})
        s->markInUse();
}

// The flags are cleared along with the values. Otherwise the zeros would count as readings, and a
// first value of 300 would leave the minimum at 0.
void VolantraStats::resetControllerRange()
{
    joystickXMinVT = 0;
    joystickXMaxVT = 0;
    joystickYMinVT = 0;
    joystickYMaxVT = 0;
    xRangeSeen = false;
    yRangeSeen = false;
}

// Axes other than 0 and 1 are ignored.
void VolantraStats::recordAxis(int axis, double value)
{
    if (axis == 0)
        widenRange(joystickXMinVT, joystickXMaxVT, xRangeSeen, axisRangeValue(value));
    else if (axis == 1)
        widenRange(joystickYMinVT, joystickYMaxVT, yRangeSeen, axisRangeValue(value));
}

} // namespace nuvra::volantra
