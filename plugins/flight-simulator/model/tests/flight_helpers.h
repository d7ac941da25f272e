#pragma once
// Shared pieces of the flight-model tests and benchmarks: reading aircraft
// from files or text, and one fixed integration step as the simulator
// takes it.

#include <functional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "cpl/util/lexer.h"
#include "cpl/util/registry.h"
#include "volantra/VehicleModel.h"

namespace flight_test {

using namespace nuvra::volantra;

inline void readText(cpl::util::registry& reg, const std::string& text, const std::string& name = "F")
{
    const cpl::util::syntax syn = cpl::util::bracket_syntax();
    std::istringstream is(text);
    cpl::util::lexer lex(is, name, syn.lexer_style);
    reg.read_from_lexer(lex, syn.lexer_style, syn.parser_style);
    lex.expect(cpl::util::END_OF_FILE, true);
}

inline void readFile(cpl::util::registry& reg, const std::string& path)
{
    const cpl::util::syntax syn = cpl::util::bracket_syntax();
    reg.read_from_file(path, syn.lexer_style, syn.parser_style);
}

// Reads, validates; data folder relative paths such as "sr22/sr22.ini".
inline void loadAircraft(VehicleModel& model, const std::string& dataFolder, const std::string& aircraftFile,
                         const std::string& environmentFile = "earth.ini")
{
    cpl::util::registry aircraft, environment;
    readFile(aircraft, dataFolder + "/" + aircraftFile);
    readFile(environment, dataFolder + "/" + environmentFile);
    model.readAircraft(aircraft, environment);
    model.validate();
}

// The message of the std::runtime_error that f throws, or "no error".
inline std::string errorOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "no error";
}

// One explicit Euler step: prepare, forces, contact update, derivative.
inline void step(VehicleModel& model, VehicleState& state, std::vector<ContactState>& contacts, double dt)
{
    model.prepare(state);
    model.computeForces(state, contacts);
    model.updateContactStates(contacts);
    VehicleState rate = model.derivative(state);
    rate *= dt;
    state += rate;
}

} // namespace flight_test
