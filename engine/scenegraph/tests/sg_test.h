// Helpers shared by the scene-graph tests.
#pragma once

#include <zusg/zuSg.h>

#include <zutest/ReportRecorder.h>
#include <zutest/make.h>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace sgtest {

using namespace Qel::Sg;
using Qel::Core::zuAdopt;
using Qel::Core::zuSmartPointer;
using zutest::make;
using zutest::ReportRecorder;

// Builds a graph from text such as "r(a b(c d) e)": each word is a node
// named by it, a word followed by parentheses is a group of `G` holding the
// nodes inside. The nodes by name go to `byName`.
struct GraphText {
    std::map<std::string, zuNode*> byName;
    zuSmartPointer<zuNode> root;

    explicit GraphText(const std::string& text)
    {
        size_t pos = 0;
        root = parse(text, pos);
    }

private:
    static void skip(const std::string& t, size_t& pos)
    {
        while (pos < t.size() && t[pos] == ' ') ++pos;
    }
    zuSmartPointer<zuNode> parse(const std::string& t, size_t& pos)
    {
        skip(t, pos);
        size_t start = pos;
        while (pos < t.size() && t[pos] != ' ' && t[pos] != '(' && t[pos] != ')') ++pos;
        std::string name = t.substr(start, pos - start);
        zuSmartPointer<zuNode> node;
        if (pos < t.size() && t[pos] == '(') {
            ++pos;
            zuSmartPointer<zuGroup> g = make<zuGroup>(name.c_str());
            for (skip(t, pos); pos < t.size() && t[pos] != ')'; skip(t, pos)) {
                zuSmartPointer<zuNode> child = parse(t, pos);
                g->appendChild(child);
            }
            ++pos;
            node = g;
        } else {
            node = make<zuNode>(name.c_str());
        }
        byName[name] = node;
        return node;
    }
};

} // namespace sgtest
