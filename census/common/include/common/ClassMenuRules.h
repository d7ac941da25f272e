// The class-count menus' rule for small tables: a table of two to five units
// takes one class per unit, and the automatic-range item that asked for
// another count says so.
#pragma once
#include <QString>

namespace census {

// The message for the automatic-range item `classes` (2 to 5) on a table of
// `unitCount` units; empty when the count is accepted.
QString SmallTableMessage(int classes, int unitCount);

} // namespace census
