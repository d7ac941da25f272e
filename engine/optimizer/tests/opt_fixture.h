// Helpers shared by the optimizer tests: graphs written as text, test-only
// pass classes, scripts run by a manager (the engine-wide helpers come from
// zutest).
#pragma once

#include <zuopt/zuOpt.h>

#include <zucore/zuRegistry.h>
#include <zusg/zuSg.h>
#include <zutest/TempFolder.h>
#include <zutest/captured.h>
#include <zutest/make.h>
#include <zutest/nodes.h>
#include <zutest/script.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace optest {

using namespace Qel::Opt;
using Qel::Core::zuAdopt;
using Qel::Core::zuRegistry;
using Qel::Core::zuSmartPointer;
using Qel::Sg::zuGroup;
using Qel::Sg::zuNode;
using Qel::Sg::zuSceneInfo;
using zutest::captured;
using zutest::childNames;
using zutest::make;
using zutest::names;
using zutest::script;
using zutest::TempFolder;

// A graph from text such as "r(a b(c) d)": a word is a node named by it; a
// word followed by parentheses is a group holding the nodes inside. A word
// starting with "S" makes a zuSegment, with "W" a zuSwitch; a word seen a
// second time is the same node again (a node under two parents); "f#2" is
// another node named "f".
struct Graph {
    std::map<std::string, zuNode*> byName;
    zuSmartPointer<zuNode> root;

    // Words after the first node's closing parenthesis are further roots
    // (nodes outside the graph of `root`).
    explicit Graph(const std::string& text)
    {
        size_t pos = 0;
        root = parse(text, pos);
        while (text.find_first_not_of(' ', pos) != std::string::npos) parse(text, pos);
    }
    zuNode* operator[](const std::string& name) const { return byName.at(name); }
    zuGroup* group(const std::string& name) const { return zuGroup::dynamicCast(byName.at(name)); }

private:
    std::vector<zuSmartPointer<zuNode>> _held;
    zuSmartPointer<zuNode> parse(const std::string& t, size_t& pos)
    {
        while (pos < t.size() && t[pos] == ' ') ++pos;
        size_t start = pos;
        while (pos < t.size() && t[pos] != ' ' && t[pos] != '(' && t[pos] != ')') ++pos;
        std::string name = t.substr(start, pos - start);
        bool isGroup = pos < t.size() && t[pos] == '(';
        zuSmartPointer<zuNode> node;
        auto known = byName.find(name);
        if (known != byName.end()) {
            node = known->second;
        } else {
            std::string shown = name.substr(0, name.find('#'));
            if (name[0] == 'S')
                node = make<Qel::Sg::zuSegment>(shown.c_str());
            else if (name[0] == 'W')
                node = make<Qel::Sg::zuSwitch>(shown.c_str());
            else if (isGroup)
                node = make<zuGroup>(shown.c_str());
            else
                node = make<zuNode>(shown.c_str());
            byName[name] = node;
            _held.push_back(node);
        }
        if (isGroup) {
            ++pos;
            for (;;) {
                while (pos < t.size() && t[pos] == ' ') ++pos;
                if (pos >= t.size() || t[pos] == ')') break;
                zuSmartPointer<zuNode> child = parse(t, pos);
                zuGroup::dynamicCast(node.get())->appendChild(child);
            }
            ++pos;
        }
        return node;
    }
};

// ---- test-only passes ------------------------------------------------------

// Records the names of the nodes it dispatches (in `visits`, shared by all
// instances) and answers `decisionFor` for a node of that name.
class zuTestWalkPass : public zuOptTraverseGraph {
    ZU_DECLARE_CLASS(zuTestWalkPass)
public:
    static std::vector<std::string> visits;
    static std::map<std::string, GRAPH_TRAVERSAL> decisionFor;
    static int preCount, postCount;
    // The class of the configuration each configured pass was given.
    static std::vector<std::string> configurations;
    static void resetRecords();
    GRAPH_TRAVERSAL dispatch(zuSmartPointer<zuNode>& node) override;
    bool preTraverse() override;
    bool postTraverse() override;
    bool configure(int) override;
};

// Fails every application.
class zuTestFailingPass : public zuOptTraverseGraph {
    ZU_DECLARE_CLASS(zuTestFailingPass)
public:
    GRAPH_TRAVERSAL dispatch(zuSmartPointer<zuNode>&) override { return RECURSE_TREE; }
    bool apply(zuSmartPointer<zuNode>&) override { return false; }
    bool configure(int) override { return true; }
};

// Refuses its configuration.
class zuTestRefusingPass : public zuOptTraverseGraph {
    ZU_DECLARE_CLASS(zuTestRefusingPass)
public:
    GRAPH_TRAVERSAL dispatch(zuSmartPointer<zuNode>&) override { return RECURSE_TREE; }
    bool configure(int) override
    {
        printf("refused\n");
        return false;
    }
};

// Puts a new group named "newRoot" above the root.
class zuTestNewRootPass : public zuOptBase {
    ZU_DECLARE_CLASS(zuTestNewRootPass)
public:
    bool apply(zuSmartPointer<zuNode>& root) override;
    bool configure(int) override { return true; }
};

// Runs `body` when applied (a test sets it; none: the pass succeeds) and
// counts its applications, in `applied`, shared by all instances.
class zuTestBodyPass : public zuOptBase {
    ZU_DECLARE_CLASS(zuTestBodyPass)
public:
    static std::function<bool(zuTestBodyPass&)> body;
    static int applied;
    bool apply(zuSmartPointer<zuNode>&) override
    {
        ++applied;
        return body ? body(*this) : true;
    }
    bool configure(int) override { return true; }
};

// Fields of every kind the script reader knows, and one it does not.
class zuTestFieldsPass : public zuOptBase {
    ZU_DECLARE_CLASS(zuTestFieldsPass)
public:
    bool apply(zuSmartPointer<zuNode>&) override { return true; }
    bool configure(int) override { return true; }
    // count from -5 to 100, limit from 0 to 9, scale above 0.
    std::span<const zuFieldRange> getFieldRanges() const override;
    static Qel::Core::zuMetaEnum* getShapeMetaEnum();
    static zuSmartPointer<zuTestFieldsPass> lastConfigured;

    ZU_FIELD_HANDLE(Int, count);
    ZU_FIELD_HANDLE(Enum, mode);
    ZU_FIELD_HANDLE(UnsignedInt, limit);
    ZU_FIELD_HANDLE(Float, scale);
    ZU_FIELD_HANDLE(Bool, enabled);
    ZU_FIELD_HANDLE(String, label);
    ZU_FIELD_HANDLE(RawRef, kind);
    ZU_FIELD_HANDLE(Double, precise);
    ZU_FIELD_HANDLE(Enum, shape);

    int32_t _count;
    int32_t _mode;
    uint32_t _limit;
    float _scale;
    bool _enabled;
    Qel::Core::zuStringRef _label;
    Qel::Core::zuMetaObject* _kind;
    double _precise;
    int32_t _shape;
};

// Remembers the pool question of the passes it configures.
class zuTestConfiguration : public zuOptConfiguration {
    ZU_DECLARE_CLASS(zuTestConfiguration)
};

// An optimizer interface whose cancel state a test sets.
class zuTestCancellingInterface : public zuOptInterface {
    ZU_DECLARE_CLASS(zuTestCancellingInterface)
public:
    bool getOptCancelState() override { return _cancel; }
    void setOptCancelState(bool on) override { _cancel = on; }
    bool _cancel;
};

// Answers "not cancelled" `_answers` times, then "cancelled".
class zuTestCancelAfterInterface : public zuOptInterface {
    ZU_DECLARE_CLASS(zuTestCancelAfterInterface)
public:
    bool getOptCancelState() override { return _answers-- <= 0; }
    int _answers;
};

// Locks the objects a test names.
class zuTestNamedLock : public zuInstanceLock {
    ZU_DECLARE_CLASS(zuTestNamedLock)
public:
    static std::set<const Qel::Core::zuObject*> locked;
    bool isInstanceLocked(Qel::Core::zuObject* object) override { return locked.count(object) > 0; }
};

// The answer of an item call: the output set, its "succeed" (-1 when
// missing) and its "errorMessage".
struct Answer {
    zuSmartPointer<zuParameterSet> out;
    int succeed = -1;
    std::string message;
    int get(const char* name) const
    {
        int v = -1;
        out->getFieldValue(name, v);
        return v;
    }
    bool flag(const char* name) const
    {
        bool v = false;
        EXPECT_EQ(out->getFieldValue(name, v), Qel::Core::kSuccess) << name;
        return v;
    }
    Qel::Core::zuObject* object(const char* name) const
    {
        Qel::Core::zuObject* v = nullptr;
        out->getFieldValue(name, v);
        return v;
    }
};

// Registers the test classes (once).
void registerTestClasses();

// A default manager with the test classes registered.
inline zuSmartPointer<zuDefaultManager> newManager()
{
    registerTestClasses();
    zuSmartPointer<zuDefaultManager> m = make<zuDefaultManager>();
    m->getOptInterface()->updateOptList();
    return m;
}

// Runs the script text with the manager's optimization manager on the graph
// of `root` (which gets the resulting root) or, with no root given, on the
// infos of the loaded file, for `load`; answers the output, `result` the
// run's answer.
inline std::string runScript(zuDefaultManager* manager, const std::string& text,
                             zuSmartPointer<zuNode>* root = nullptr, bool* result = nullptr,
                             Qel::Core::zuLoadContext* load = Qel::Core::zuOutsideLoads)
{
    std::unique_ptr<zuRegistry> registry = script(text);
    zuOptManager* opt = manager->getOptManager();
    opt->setRegistry(registry.get());
    std::string out = captured([&] {
        bool r = root ? opt->apply(*root, load) : opt->apply(static_cast<Qel::Core::zuInfo*>(nullptr), load);
        if (result) *result = r;
    });
    opt->setRegistry(nullptr);
    return out;
}

} // namespace optest
