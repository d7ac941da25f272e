/*
 * Defines the test passes' shared statics and out-of-line methods, and enters the test classes
 * into the class system. The walk pass writes each dispatched node name, each traversal hook call
 * and each configuration's class name into statics common to its instances, while answers a test
 * puts in decisionFor steer the same walk. Because the records outlive a pass, a test calls
 * resetRecords() before the run it wants to check and reads them afterwards. registerTestClasses()
 * comes before passes are created, which newManager() sees to.
 */
#include "opt_fixture.h"

namespace optest {

std::vector<std::string> zuTestWalkPass::visits;
std::map<std::string, zuOptTraverseGraph::GRAPH_TRAVERSAL> zuTestWalkPass::decisionFor;
int zuTestWalkPass::preCount = 0;
int zuTestWalkPass::postCount = 0;
std::vector<std::string> zuTestWalkPass::configurations;

void zuTestWalkPass::resetRecords()
{
    visits.clear();
    decisionFor.clear();
    configurations.clear();
    preCount = postCount = 0;
}

bool zuTestWalkPass::configure(int)
{
    // A pass without a configuration records "-", so the list still gets one entry per configure()
    // call.
    configurations.emplace_back(_configuration ? _configuration->getType()->getName() : "-");
    return true;
}
zuSmartPointer<zuTestFieldsPass> zuTestFieldsPass::lastConfigured;

zuOptTraverseGraph::GRAPH_TRAVERSAL zuTestWalkPass::dispatch(zuSmartPointer<zuNode>& node)
{
    visits.emplace_back(node->getName());
    auto d = decisionFor.find(node->getName());
    // A node with no entry answers RECURSE_TREE, so an empty map lets the walk reach the whole
    // graph. The lookup uses the node's own name: "f" and "f#2" in a Graph text share one
    // decision.
    return d == decisionFor.end() ? RECURSE_TREE : d->second;
}

bool zuTestWalkPass::preTraverse()
{
    ++preCount;
    return true;
}

bool zuTestWalkPass::postTraverse()
{
    ++postCount;
    return true;
}

bool zuTestNewRootPass::apply(zuSmartPointer<zuNode>& root)
{
    zuSmartPointer<zuGroup> top = make<zuGroup>("newRoot");
    // Append while `root` still holds the old graph; assigning first would drop the caller's
    // reference to it. A null root gives an empty "newRoot".
    if (root) top->appendChild(root);
    root = top;
    return true;
}

ZU_CLASS(zuTestWalkPass, zuOptTraverseGraph, ZU_CONCRETE)
ZU_CLASS(zuTestFailingPass, zuOptTraverseGraph, ZU_CONCRETE)
ZU_CLASS(zuTestRefusingPass, zuOptTraverseGraph, ZU_CONCRETE)
ZU_CLASS(zuTestNewRootPass, zuOptBase, ZU_CONCRETE)
std::function<bool(zuTestBodyPass&)> zuTestBodyPass::body;
int zuTestBodyPass::applied = 0;
ZU_CLASS(zuTestBodyPass, zuOptBase, ZU_CONCRETE)
Qel::Core::zuMetaEnum* zuTestFieldsPass::getShapeMetaEnum()
{
    static const char* const names[] = {"ROUND", "SQUARE"};
    static const int values[] = {0, 1};
    // Created on the first call and reused afterwards. Names and values pair up by position, and
    // the last argument must equal the length of both arrays.
    static Qel::Core::zuMetaEnum* e = Qel::Core::zuMetaEnum::createMetaEnum("zuTestShape", names, values, 2);
    return e;
}

std::span<const zuFieldRange> zuTestFieldsPass::getFieldRanges() const
{
    // Static because the returned span points into the array after the call ends. between() takes
    // in both ends (count = -5 is accepted), above() leaves its bound out (scale = 0 is refused).
    static constexpr zuFieldRange kRanges[] = {zuFieldRange::between("_count", -5, 100),
                                               zuFieldRange::between("_limit", 0, 9),
                                               zuFieldRange::above("_scale", 0)};
    return kRanges;
}

// The defaults 7, 3 and 2.5 are what the field reading cases expect after a refused or unread key.
ZU_CLASS(zuTestFieldsPass, zuOptBase, ZU_CONCRETE, ZU_FIELD(count).setDefault(7), ZU_FIELD(mode),
         ZU_FIELD(limit).setDefault(3u), ZU_FIELD(scale), ZU_FIELD(enabled), ZU_FIELD(label),
         ZU_FIELD(kind).setting2(), ZU_FIELD(precise).setDefault(2.5),
         ZU_FIELD(shape).setEnum(&zuTestFieldsPass::getShapeMetaEnum))
ZU_CLASS(zuTestConfiguration, zuOptConfiguration, ZU_CONCRETE)
ZU_CLASS(zuTestCancellingInterface, zuOptInterface, ZU_CONCRETE)
ZU_CLASS(zuTestCancelAfterInterface, zuOptInterface, ZU_CONCRETE)
ZU_CLASS(zuTestNamedLock, zuInstanceLock, ZU_CONCRETE)
std::set<const Qel::Core::zuObject*> zuTestNamedLock::locked;

void registerTestClasses()
{
    // The libraries come first, since the test classes derive from theirs. Every newManager() runs
    // the whole list again.
    Qel::Sg::zuZezRegisterForZUBFiles();
    Qel::libZUOpt_zezRegister();
    zuTestWalkPass::zezRegister();
    zuTestFailingPass::zezRegister();
    zuTestRefusingPass::zezRegister();
    zuTestNewRootPass::zezRegister();
    zuTestBodyPass::zezRegister();
    zuTestFieldsPass::zezRegister();
    zuTestConfiguration::zezRegister();
    zuTestCancellingInterface::zezRegister();
    zuTestCancelAfterInterface::zezRegister();
    zuTestNamedLock::zezRegister();
}

} // namespace optest
