// Engine settings and optimization scripts written as text in a test.
#pragma once

#include <zucore/zuRegistry.h>

#include <memory>
#include <string>

namespace zutest {

// A registry loaded from `text`; a text the registry refuses fails the
// running test.
std::unique_ptr<Qel::Core::zuRegistry> script(const std::string& text);

} // namespace zutest
