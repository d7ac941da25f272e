// The flight simulator's configuration language and aircraft files.
#include "fuzz/entries.h"

#include <cpl/util/lexer.h>
#include <cpl/util/registry.h>
#include <volantra/VehicleModel.h>

#include <sstream>
#include <stdexcept>

namespace vfuzz {

namespace {

// Reads one file's statements the way the simulator reads its files.
void readStatements(cpl::util::registry& reg, std::string_view bytes)
{
    // The one syntax gives the lexer style to both the lexer and the parse, so the two cannot
    // disagree on how the text is split.
    const cpl::util::syntax syn = cpl::util::bracket_syntax();
    std::istringstream is{std::string(bytes)};
    cpl::util::lexer lex(is, "fuzz.ini", syn.lexer_style);
    reg.read_from_lexer(lex, syn.lexer_style, syn.parser_style);
    // The registry may stop reading before the text ends, so the end is asked for here and
    // statements left over are not passed over.
    lex.expect(cpl::util::END_OF_FILE, true);
}

// The standard planet file the aircraft are read against.
const cpl::util::registry& planet()
{
    // Read at the first call and shared by the later ones; if the read throws, the static stays
    // unmade and the next call tries again.
    static const cpl::util::registry earth = [] {
        cpl::util::registry reg;
        const cpl::util::syntax syn = cpl::util::bracket_syntax();
        reg.read_from_file(FUZZ_PLANET_FILE, syn.lexer_style, syn.parser_style);
        return reg;
    }();
    return earth;
}

} // namespace

Outcome readConfigText(std::string_view bytes)
{
    try {
        cpl::util::registry reg;
        readStatements(reg, bytes);
        // The description of each key is made for the run of its code alone, and its text is
        // dropped.
        for (const auto& [key, entry] : reg.entries()) (void)reg.key_description(key);
        return Outcome::ok();
    } catch (const std::runtime_error& e) {
        return Outcome::refused(e.what());
    }
}

Outcome readAircraftText(std::string_view bytes)
{
    // Taken before the try, so an error in reading the planet file leaves this function and is not
    // counted as a refusal of the input.
    const cpl::util::registry& environment = planet();
    try {
        cpl::util::registry aircraft;
        readStatements(aircraft, bytes);
        nuvra::volantra::VehicleModel model;
        model.readAircraft(aircraft, environment);
        model.validate();
        return Outcome::ok();
    } catch (const std::runtime_error& e) {
        return Outcome::refused(e.what());
    }
}

} // namespace vfuzz
