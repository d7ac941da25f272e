/*
 * Defines the InitialState destructor out of line, with the default behaviour.
 */
#include "volantra/StartPositions.h"

namespace nuvra::volantra {

InitialState::~InitialState() = default;

} // namespace nuvra::volantra
