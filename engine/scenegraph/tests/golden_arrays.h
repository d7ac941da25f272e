// Output arrays kept in a golden file, for tests that pin an output by its
// hash: the file lets a mismatch name the first entry that differs (array,
// entry, component, expected and actual value). A golden file is text: per
// array a line "name width real count" and a line of its values.
#pragma once

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace sgtest {

struct NamedArray {
    std::string name;
    int width = 1;     // numbers per entry (3 for a position)
    bool real = false; // floats; otherwise whole numbers
    std::vector<double> values;
};
using NamedArrays = std::vector<NamedArray>;

inline void writeGolden(const std::string& path, const NamedArrays& arrays)
{
    std::ofstream out(path);
    char number[32];
    for (const NamedArray& a : arrays) {
        out << a.name << ' ' << a.width << ' ' << (a.real ? 1 : 0) << ' ' << a.values.size() << '\n';
        for (size_t i = 0; i < a.values.size(); ++i) {
            // Reals in the shortest form that reads back as the same float.
            const auto written = a.real ? std::to_chars(number, number + sizeof number, float(a.values[i]))
                                        : std::to_chars(number, number + sizeof number, int64_t(a.values[i]));
            out << (i ? " " : "") << std::string_view(number, size_t(written.ptr - number));
        }
        out << '\n';
    }
}

// False when the file is missing or not a golden file.
inline bool readGolden(const std::string& path, NamedArrays& arrays)
{
    std::ifstream in(path);
    if (!in) return false;
    arrays.clear();
    NamedArray a;
    int real = 0;
    size_t count = 0;
    while (in >> a.name >> a.width >> real >> count) {
        a.real = real != 0;
        a.values.assign(count, 0);
        for (double& v : a.values) {
            if (!(in >> v)) return false;
            if (a.real) v = double(float(v)); // as the float it was written from
        }
        arrays.push_back(a);
    }
    return in.eof();
}

// Empty when the arrays are the same; otherwise the first difference.
inline std::string firstDifference(const NamedArrays& expected, const NamedArrays& actual)
{
    std::ostringstream s;
    s.precision(9);
    for (size_t k = 0; k < expected.size() || k < actual.size(); ++k) {
        if (k >= expected.size()) return "array \"" + actual[k].name + "\" is not expected";
        if (k >= actual.size()) return "array \"" + expected[k].name + "\" is missing";
        const NamedArray& e = expected[k];
        const NamedArray& a = actual[k];
        if (e.name != a.name) return "array \"" + a.name + "\" where \"" + e.name + "\" is expected";
        for (size_t i = 0; i < e.values.size() && i < a.values.size(); ++i)
            if (e.values[i] != a.values[i]) {
                const size_t width = size_t(std::max(e.width, 1));
                s << e.name << '[' << i / width << ']';
                if (width > 1) s << " component " << i % width;
                s << ": expected " << e.values[i] << ", actual " << a.values[i];
                return s.str();
            }
        if (e.values.size() != a.values.size()) {
            s << e.name << ": " << e.values.size() << " numbers expected, " << a.values.size() << " actual";
            return s.str();
        }
    }
    return {};
}

} // namespace sgtest
