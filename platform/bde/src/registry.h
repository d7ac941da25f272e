// Data sets alive in this process (sessions close theirs).
#pragma once

#include <vector>

namespace bde {
class TDataSet;
namespace detail {

inline std::vector<TDataSet*>& dataSets()
{
    static std::vector<TDataSet*> all;
    return all;
}

} // namespace detail
} // namespace bde
