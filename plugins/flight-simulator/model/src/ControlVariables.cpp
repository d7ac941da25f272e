/*
 * Publishes model inputs by name as pointers into the caller's storage, so writing through the map
 * changes the model directly. That storage must outlive the map.
 */
#include "volantra/ControlVariables.h"

namespace nuvra::volantra {

namespace {

template <std::size_t N>
void registerNamed(ControlVariableMap& map, const char* const (&names)[N], double* values)
{
    for (std::size_t i = 0; i < N; ++i) map[names[i]] = values + i;
}

} // namespace

void registerControlVariables(ControlVariableMap& map, double* controls)
{
    // The order must match the control indices.
    static const char* const names[] = {"DA", "DE", "DR", "DE_T", "DF", "DG"};
    registerNamed(map, names, controls);
}

void registerFreezeVariables(ControlVariableMap& map, double* freeze)
{
    static const char* const names[] = {"AltitudeFreeze", "AttitudeFreeze", "PositionFreeze", "TotalFreeze",
                                        "TimeStretch"};
    registerNamed(map, names, freeze);
}

// Resizing the vector afterwards may leave these pointers dangling, so register again after such a
// change.
void registerIndexedVariables(ControlVariableMap& map, const std::string& prefix, std::vector<double>& values)
{
    for (std::size_t i = 0; i < values.size(); ++i) map[prefix + std::to_string(i)] = &values[i];
}

} // namespace nuvra::volantra
