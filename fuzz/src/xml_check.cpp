#include "xml_check.h"

#include <expat.h>

#include <climits>
#include <memory>

namespace vfuzz {

std::string xmlMalformation(std::string_view bytes)
{
    if (bytes.size() > size_t(INT_MAX)) return "too long to check";
    const std::unique_ptr<XML_ParserStruct, decltype(&XML_ParserFree)> parser(XML_ParserCreate(nullptr),
                                                                              &XML_ParserFree);
    if (!parser) return "no parser";
    if (XML_Parse(parser.get(), bytes.data(), int(bytes.size()), XML_TRUE) == XML_STATUS_OK) return {};
    return std::string(XML_ErrorString(XML_GetErrorCode(parser.get()))) + " at line " +
           std::to_string(XML_GetCurrentLineNumber(parser.get())) + ", column " +
           std::to_string(XML_GetCurrentColumnNumber(parser.get()));
}

} // namespace vfuzz
