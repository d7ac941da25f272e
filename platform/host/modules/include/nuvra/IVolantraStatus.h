#pragma once
// What a headless host reports about the simulator's flight: a simulator
// may offer it beside nuvra::IVolantra (the host asks for it with a cast).
namespace nuvra {

struct FlightStatus {
    enum class Crash { None = 0, BrokeApart = 1, Crashed = 2 };

    bool flying = false;          // an aircraft is loaded
    double latitude = 0;          // degrees
    double longitude = 0;         // degrees
    double heightAboveGround = 0; // metres
    double airspeed = 0;          // equivalent airspeed, metres per second
    double heading = 0;           // degrees from north, clockwise
    double climbRate = 0;         // metres per second
    Crash crash = Crash::None;
    // Flights left whose saving did not reach the user's settings file (each
    // said to the user).
    int unsavedFlights = 0;
};

class IVolantraStatus {
public:
    virtual ~IVolantraStatus() = default;
    virtual FlightStatus flightStatus() = 0;
};

} // namespace nuvra
