#pragma once
// Values of the configuration language: a boost::any holding a double, a
// std::string, a list (std::vector<boost::any>) or an expression.

#include <string>
#include <vector>

#include <boost/any.hpp>

namespace cpl::util {

struct expression {
    std::string name;
    std::vector<boost::any> arguments;
};

} // namespace cpl::util
