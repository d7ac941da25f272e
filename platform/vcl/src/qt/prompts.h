// The prompt service of the Qt front end on a screen.
#pragma once

#include "vcl/dialogs.h"

#include <memory>

namespace vcl::qt {

// Message boxes and the standard Qt dialogs.
std::unique_ptr<TPromptService> makeQtPrompts();

} // namespace vcl::qt
