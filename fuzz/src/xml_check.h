// Whether bytes are one well-formed XML document, by expat (an XML parser
// apart from the writers it checks).
#pragma once

#include <string>
#include <string_view>

namespace vfuzz {

// Empty when `bytes` are well-formed XML, else expat's message and where.
std::string xmlMalformation(std::string_view bytes);

} // namespace vfuzz
