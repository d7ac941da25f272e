/*
 * Checks how an aircraft and its environment are read from text into a VehicleModel: the order of
 * the keys, where values end up, and the exact error messages. orderedKeys() supplies a complete
 * valid set, and the fixture's read() turns it into two texts, optionally cut short or with values
 * replaced, and passes them through the registries to readAircraft(). where() works out the
 * position that a message should quote. The later tests go on to use the model that was read, and
 * the last one loads the sample aircraft files.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "flight_helpers.h"
#include "volantra/ControlVariables.h"

using namespace flight_test;

namespace {

struct Key {
    std::string name;
    std::string value;
    // Selects the text the key is written to: true for the environment, false for the aircraft.
    // Each text has its own line count.
    bool environment;
};

// Every key in the order the aircraft is read, with a valid value.
std::vector<Key> orderedKeys()
{
    // The order matters: the test of missing keys cuts this list at every position and expects the
    // key at the cut to be reported. The nine environment keys stand in the middle because they
    // are read between d_E_min and m.
    std::vector<Key> keys = {
        {"b", "10", false},
        {"c_bar", "1.5", false},
        {"v_ref", "1", false},
        {"d_ref", "0.1", false},
        {"F_ref", "1000", false},
        {"V_approach", "30", false},
        {"D_F_approach", "0.5", false},
        {"D_P_approach", "0.3", false},
        {"V_cruise", "60", false},
        {"D_F_cruise", "0", false},
        {"D_P_cruise", "0.7", false},
        {"p_E_v", "[0 0 -1]", false},
        {"p_CM_v", "[0 0 0]", false},
        {"p_AC_v", "[-0.1 0 0]", false},
        {"d_E_min", "0.2", false},
        {"R", "6371000", true},
        {"g", "9.8", true},
        {"P_0", "101325", true},
        {"rho_0", "1.225", true},
        {"ALT_ref", "10000", true},
        {"ALT_norm_min", "0", true},
        {"ALT_norm_max", "2", true},
        {"P_ratio_coefficients", "[1 -0.1]", true},
        {"rho_ratio_coefficients", "[1 -0.09]", true},
        {"m", "100", false},
        {"J", "[[10 0 0] [0 20 0] [0 0 30]]", false},
        {"p_v", "[[0 -1 1] [0 1 1] [2 0 1] [-3 0 0]]", false},
        {"spring_damper", "[[0.1 1 0.5 0.2 3] [0.1 1 0.5 0.2 3] [0.1 1 0.5 0.2 3]]", false},
        {"contact_patch", "[[0 0 0.2 0.3 0.5 10 0.8 0.7 1.5 0] [0 0 0.2 0.3 0.5 10 0.8 0.7 1.5 0]]", false},
        {"first_fixed", "3", false},
    };
    const char* aero[] = {"alpha_z_0_deg",
                          "dalpha_z_deg_dDF",
                          "C_D_0",
                          "dC_D_dDG",
                          "dC_D_dDF",
                          "dC_L_dalpha_deg",
                          "dC_L_dS",
                          "C_L_max_0",
                          "dC_L_max_dDF",
                          "d2C_D_dC_L2",
                          "d2C_D_dC_Y2",
                          "dC_Y_dDR",
                          "dC_Y_dbeta_deg",
                          "dC_Y_dp_hat",
                          "dC_Y_dr_hat",
                          "C_m_0",
                          "dC_m_dDE",
                          "dC_m_dDE_T",
                          "dC_m_dDF",
                          "dC_m_dDG",
                          "dC_m_dS",
                          "dC_m_dq_hat",
                          "dC_m_dalpha_deg",
                          "d2C_m_dbeta2",
                          "dC_l_dDA",
                          "dC_l_dDR",
                          "dC_l_dbeta_deg",
                          "dC_l_dp_hat_0",
                          "dC_l_dp_hat_max",
                          "dC_l_dr_hat_0",
                          "ddC_l_dp_hat_0_dS",
                          "ddC_l_dr_hat_0_dS",
                          "dC_n_dDA",
                          "dC_n_dDR",
                          "dC_n_dbeta_deg",
                          "dC_n_dp_hat",
                          "dC_n_dr_hat",
                          "d2C_l_dp_hat2",
                          "d2C_m_dq_hat2",
                          "d2C_n_dr_hat2"};
    int i = 0;
    // The n-th coefficient gets the value n / 1000, so no two are equal and a value stored in the
    // wrong field shows up. The tests rely on these positions: dC_m_dalpha_deg is the 23rd and
    // must read as 0.023.
    for (const char* name : aero) keys.push_back({name, std::to_string(++i) + "e-3", false});
    const std::vector<Key> rest = {
        {"P_max", "200000", false},        {"F_max", "5000", false},
        {"P_ratio_reverse", "0.5", false}, {"P_ratio_alpha", "1", false},
        {"p_T_v", "[[0 0 0]]", false},     {"d_T_v", "[[2 0 0]]", false},
        {"TC_e_T", "0.5", false},          {"spring_e_T", "4", false},
        {"damper_e_T", "3", false},        {"spring_vertical", "30", false},
        {"damper_vertical", "11", false},  {"spring_horizontal", "20", false},
        {"damper_horizontal", "9", false},
    };
    keys.insert(keys.end(), rest.begin(), rest.end());
    return keys;
}

class ReadAircraft : public ::testing::Test {
protected:
    // Reads the first `count` keys, with the values of `changed` in place of
    // the valid ones; one key per line, the aircraft file named "A", the
    // environment file "E". Returns the error message or "no error".
    std::string read(std::size_t count = SIZE_MAX, const std::map<std::string, std::string>& changed = {})
    {
        std::string aircraftText, environmentText;
        // Both limits are needed, since the default count of SIZE_MAX is far beyond the end of the
        // list.
        for (std::size_t i = 0; i < keys.size() && i < count; ++i) {
            const Key& k = keys[i];
            // A name in `changed` that matches no key is silently ignored, so a misspelt one would
            // leave the valid values in place.
            const auto it = changed.find(k.name);
            const std::string line = k.name + " = " + (it == changed.end() ? k.value : it->second) + "\n";
            (k.environment ? environmentText : aircraftText) += line;
        }
        // Parsing is inside the try block as well, so syntax errors are returned like reading
        // errors. Other exception types, such as std::out_of_range, pass through and fail the
        // test.
        try {
            cpl::util::registry aircraft, environment;
            readText(aircraft, aircraftText, "A");
            readText(environment, environmentText, "E");
            model.readAircraft(aircraft, environment);
        } catch (const std::runtime_error& e) {
            return e.what();
        }
        return "no error";
    }

    // "(line N in A)" of a key in the full file.
    std::string where(const std::string& name) const
    {
        int aircraftLine = 0, environmentLine = 0;
        for (const Key& k : keys) {
            int& line = k.environment ? environmentLine : aircraftLine;
            ++line;
            if (k.name == name)
                return "(line " + std::to_string(line) + " in " + (k.environment ? "E" : "A") + ")";
        }
        // Not part of any real message, so a misspelt name makes the comparison fail.
        return "?";
    }

    // GoogleTest builds a new fixture for every test, so changes to these members do not carry
    // over from one test to the next.
    std::vector<Key> keys = orderedKeys();
    VehicleModel model;
};

TEST_F(ReadAircraft, KeysAreReadInOrderAndTheFirstMissingOneIsNamed)
{
    // Stops at once if a key is added to or dropped from the list; new keys need this sum updated.
    ASSERT_EQ(keys.size(), 30u + 40u + 13u);
    // With i keys present, keys[i] is the first one absent, so its name must be in the message. If
    // readAircraft() asked for keys in another order, a different name would come up. The message
    // quotes no line, because a key that is not defined has none.
    for (std::size_t i = 0; i < keys.size(); ++i)
        EXPECT_EQ(read(i), "key " + keys[i].name + ": not defined") << "with " << i << " keys";
    EXPECT_EQ(read(), "no error");
}

TEST_F(ReadAircraft, ValuesGoWhereTheyBelong)
{
    ASSERT_EQ(read(), "no error");
    // S is not a key of its own: it is b * c_bar = 10 * 1.5.
    EXPECT_EQ(model.S, 15);
    EXPECT_EQ(model.F_ref, 1000);
    EXPECT_EQ(model.p_AC_v, (Vector3{-0.1, 0, 0}));
    EXPECT_EQ(model.environment.rho_ratio_coefficients, (std::vector<double>{1, -0.09}));
    // The inverses are stored next to the values read: 1 / 100 for the mass and 1 / 30 for the
    // last diagonal entry of J.
    EXPECT_EQ(model.rigidBody.m_inv, 0.01);
    EXPECT_NEAR(model.rigidBody.J_inv[8], 1.0 / 30, 1e-15);
    EXPECT_EQ(model.collision.p_v.size(), 4u);
    // C_max is the last of the five numbers in a spring_damper row, and K_d below is the sixth of
    // the ten in a contact_patch row.
    EXPECT_EQ(model.collision.springDampers[2].C_max, 3);
    EXPECT_EQ(model.collision.patches[1].K_d, 10);
    // One depth for each of the four vertices in p_v, sized during reading.
    EXPECT_EQ(model.collision.depths.size(), 4u);
    EXPECT_EQ(model.aerodynamics.alpha_z_0_deg, 1e-3);
    EXPECT_EQ(model.aerodynamics.dC_m_dalpha_deg, 23e-3);
    EXPECT_EQ(model.aerodynamics.d2C_n_dr_hat2, 40e-3);
    // The text has [2 0 0]; reading also normalises the engine directions.
    EXPECT_EQ(model.propulsion.d_T_v[0], (Vector3{1, 0, 0}));
    EXPECT_EQ(model.terrainFilter.damper, 3);
    EXPECT_EQ(model.horizontalFilter.spring, 20);
    // The period, 2 pi, does not come from any key; reading sets up the filter with it.
    EXPECT_EQ(model.horizontalFilter.period, 6.283185307179586);
    EXPECT_NO_THROW(model.validate());

    // Reading again replaces the lists instead of appending to them.
    ASSERT_EQ(read(), "no error");
    // Appending would have given 6 and 4 here.
    EXPECT_EQ(model.collision.springDampers.size(), 3u);
    EXPECT_EQ(model.collision.patches.size(), 2u);
}

TEST_F(ReadAircraft, BadValuesStopReadingWithTheirMessage)
{
    // Messages are compared in full, so their differences count: some begin with "key", and the
    // checks on C_d and d_T_v quote no line. Rows are numbered from 1. The second J has a
    // determinant of about 1e-13, which is not zero but must still be rejected as singular. The
    // upper limit for first_fixed is the largest 32-bit int as printed with six digits.
    const struct {
        const char* key;
        const char* value;
        std::string message;
    } cases[] = {
        {"V_cruise", "0", "key V_cruise " + where("V_cruise") + ": should be > 0"},
        {"D_F_cruise", "-0.1", "key D_F_cruise " + where("D_F_cruise") + ": should be >= 0"},
        {"p_E_v", "[1 2]", "key p_E_v " + where("p_E_v") + ": should have 3 element(s)"},
        {"g", "-1", "key g " + where("g") + ": should be >= 0"},
        {"ALT_norm_min", "'low'", "ALT_norm_min " + where("ALT_norm_min") + ": should be a number"},
        {"J", "[[1 0 0] [0 1 0] [2 0 0]]", "key J " + where("J") + ": should not be singular"},
        {"J", "[[1 0 0] [0 1 1] [0 1 1.0000000000001]]", "key J " + where("J") + ": should not be singular"},
        {"J", "[[1 0] [0 1] [0 0]]", "key J " + where("J") + ": row 1: should have 3 column(s)"},
        {"spring_damper", "[[0.1 1 -0.5 0.2 3]]", "C_d should be >= 0"},
        {"contact_patch", "[[0 0 0.2 0.3 0.5 10 0.8 0.7 1.5]]",
         "key contact_patch " + where("contact_patch") + ": row 1: should have 10 column(s)"},
        {"first_fixed", "-1",
         "first_fixed " + where("first_fixed") + ": should be between 0 and 2.14748e+09"},
        {"d_T_v", "[[0 0 0]]", "propulsion model: d_T_v vectors must be nonzero."},
        {"P_ratio_alpha", "0", "key P_ratio_alpha " + where("P_ratio_alpha") + ": should be > 0"},
        {"damper_horizontal", "-1",
         "key damper_horizontal " + where("damper_horizontal") + ": should be >= 0"},
    };
    for (const auto& c : cases) {
        // Starts each case from a new model, so nothing read in an earlier case can affect it.
        model = VehicleModel();
        EXPECT_EQ(read(SIZE_MAX, {{c.key, c.value}}), c.message) << c.key << " = " << c.value;
    }

    // Fields read before the failure keep their new values.
    model = VehicleModel();
    // The message was checked above; here only the state left behind matters. V_cruise is stored
    // before its check fails, so the rejected 0 stays in the model, and callers must not go on
    // using a model whose reading failed.
    read(SIZE_MAX, {{"V_cruise", "0"}});
    EXPECT_EQ(model.S, 15);
    EXPECT_EQ(model.V_approach, 30);
    EXPECT_EQ(model.V_cruise, 0);
}

TEST_F(ReadAircraft, EnginesSizeThePowerInputs)
{
    ASSERT_EQ(
        read(SIZE_MAX, {{"p_T_v", "[[0 -2 0] [0 2 0] [0 0 0]]"}, {"d_T_v", "[[1 0 0] [1 0 0] [1 0 0]]"}}),
        "no error");
    // One input per engine, all starting at zero. Registration numbers them from 0, so three
    // engines give DP_0 to DP_2 and no DP_3.
    EXPECT_EQ(model.powerInputs, (std::vector<double>{0, 0, 0}));
    ControlVariableMap map;
    registerIndexedVariables(map, "DP_", model.powerInputs);
    EXPECT_EQ(map.count("DP_2"), 1u);
    EXPECT_EQ(map.count("DP_3"), 0u);
}

TEST_F(ReadAircraft, FirstFixedBeyondTheVerticesLeavesNoContactWithGearUp)
{
    // There are only four vertices, so with first_fixed at 9 every one of them belongs to the
    // retractable gear. With the gear up none is left to touch the ground, and validate() must
    // still accept this.
    ASSERT_EQ(read(SIZE_MAX, {{"first_fixed", "9"}}), "no error");
    EXPECT_NO_THROW(model.validate());
    VehicleState s;
    std::vector<ContactState> contacts;
    model.setPositionHeading(0.1, 0.2, 0, 0, s, contacts);
    // With R = 6371000 the factor lowers the aircraft by about 6.4 m, deep enough that any active
    // vertex would be in contact.
    s.position = scale(s.position, 1 - 1e-6); // sunk some metres into the ground
    model.controls[control::DG] = 0;
    model.computeForces(s, contacts);
    EXPECT_EQ(model.collision.force, (Vector3{0, 0, 0}));
    EXPECT_EQ(model.collision.crash, 0);
    // A binding writing 1 through "DG" lowers the gear for the next evaluation.
    ControlVariableMap map;
    // The map holds pointers into model.controls, so the model must outlive it. The any_cast needs
    // the exact type double*; any other stored type would make it throw.
    registerControlVariables(map, model.controls.data());
    *boost::any_cast<double*>(map["DG"]) = 1;
    model.computeForces(s, contacts);
    // Same position and contacts as before: only the lowered gear turns the result into a crash.
    EXPECT_EQ(model.collision.crash, 1);
}

// Runs the whole path through files, including validate(), with the default earth.ini as
// environment. ASSERT_NO_THROW leaves the test at the first failure, so a later aircraft is then
// not tried.
TEST(SampleAircraft, ShippedFilesReadAndValidate)
{
    for (const char* file : {"sr22/sr22.ini", "f16/f16.ini"}) {
        SCOPED_TRACE(file);
        VehicleModel m;
        ASSERT_NO_THROW(loadAircraft(m, VOLANTRA_DATA, file));
        EXPECT_EQ(m.powerInputs.size(), 1u);
        EXPECT_GE(m.collision.patches.size(), m.brakeInputs.size());
        EXPECT_EQ(m.environment.R, 6378137); // the viewer's planet radius
    }
}

} // namespace
