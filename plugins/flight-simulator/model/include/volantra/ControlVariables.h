#pragma once
// Named control variables: bindings act on the flight model's doubles (and
// the simulator's ints) through this map. The map never owns its targets.

#include <map>
#include <string>
#include <vector>

#include <boost/any.hpp>

namespace nuvra::volantra {

// name -> double* or int*
using ControlVariableMap = std::map<std::string, boost::any>;

// "DA", "DE", "DR", "DE_T", "DF", "DG" -> controls[0..5]
void registerControlVariables(ControlVariableMap& map, double* controls);
// "AltitudeFreeze", "AttitudeFreeze", "PositionFreeze", "TotalFreeze",
// "TimeStretch" -> freeze[0..4]
void registerFreezeVariables(ControlVariableMap& map, double* freeze);
// prefix + i -> &values[i]. Resizing values afterwards invalidates them.
void registerIndexedVariables(ControlVariableMap& map, const std::string& prefix,
                              std::vector<double>& values);

} // namespace nuvra::volantra
