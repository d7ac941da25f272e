// The statistics pass: counts, per node class and per attribute class, how
// many distinct objects of that class a graph holds, how often they are met
// in a walk from the root (a shared object once per path) and at what
// average depth, and prints the result. It changes nothing in the graph.
//
// Statistics work only in a process whose engine settings say
//   [OPTIMIZE]
//   stats = true
// when zuStatistics registers: enabling then gives every node and every
// attribute three run-time fields in which each object keeps its own counts
// ("nodeInstanceNumber", "nodeDepthAverage", "nodeDepthVariance" and the
// "attr..." three). There is no way to switch them off again.
#pragma once

#include <zucore/zuAttrBase.h>
#include <zuopt/zuOptBase.h>

namespace Qel::Opt {

using Qel::Attrs::zuAttr;
using Qel::Attrs::zuNonRefCountedAttrList;

class zuOptInterface;

// The record of one node class: the distinct nodes met (sorted by address),
// the number of meetings and their running mean depth.
class zuGenericNodeStatistics : public zuObject {
    ZU_DECLARE_CLASS(zuGenericNodeStatistics)
public:
    // One meeting at `depth`: the mean depth and the use count move on; a
    // node met for the first time joins the instance list with its three
    // run-time fields set to 0; then its own count and mean depth move on.
    void appendNode(const zuNode* node, int depth);
    // The class line, and at LEVEL2 one line per distinct node.
    void reportStatistics(int level, zuOptInterface* out) const;

    zuMetaObject* getNodeType() const { return _nodeType; }
    void setNodeType(zuMetaObject* t) { _nodeType = t; }
    Qel::Sg::zuNonRefCountedNodeList* getInstanceList() const { return _instanceList; }
    int getInstance() const { return _instance; }
    float getDepth() const { return _depth; }

    ZU_FIELD_HANDLE(RawRef, nodeType);
    ZU_FIELD_HANDLE(ObjectRef, instanceList);
    ZU_FIELD_HANDLE(Int, instance);
    ZU_FIELD_HANDLE(Float, depth);

protected:
    zuMetaObject* _nodeType;                                        // a class field
    zuSmartPointer<Qel::Sg::zuNonRefCountedNodeList> _instanceList; // created
    int _instance;
    float _depth;
};

// The same for one attribute class.
class zuGenericAttrStatistics : public zuObject {
    ZU_DECLARE_CLASS(zuGenericAttrStatistics)
public:
    // As zuGenericNodeStatistics::appendNode; `node` (the holder) is not used.
    void appendAttr(const zuAttr* attr, const zuNode* node, int depth);
    void reportStatistics(int level, zuOptInterface* out) const;

    zuMetaObject* getAttrType() const { return _attrType; }
    void setAttrType(zuMetaObject* t) { _attrType = t; }
    zuNonRefCountedAttrList* getInstanceList() const { return _instanceList; }
    int getInstance() const { return _instance; }
    float getDepth() const { return _depth; }

    ZU_FIELD_HANDLE(RawRef, attrType);
    ZU_FIELD_HANDLE(ObjectRef, instanceList);
    ZU_FIELD_HANDLE(Int, instance);
    ZU_FIELD_HANDLE(Float, depth);

protected:
    zuMetaObject* _attrType;                               // a class field
    zuSmartPointer<zuNonRefCountedAttrList> _instanceList; // created
    int _instance;
    float _depth;
};

class zuGenericNodeStatisticsList : public Qel::Core::zuTObjectList<zuGenericNodeStatistics> {
    ZU_DECLARE_CLASS(zuGenericNodeStatisticsList)
};
class zuGenericAttrStatisticsList : public Qel::Core::zuTObjectList<zuGenericAttrStatistics> {
    ZU_DECLARE_CLASS(zuGenericAttrStatisticsList)
};

// The records of every node class met, sorted by class name.
class zuAllNodeStatistics : public zuObject {
    ZU_DECLARE_CLASS(zuAllNodeStatistics)
public:
    // Hands the node to the record of its class, made when the class is new.
    void appendNode(const zuNode* node, int depth);
    // The record of that class, or null.
    zuGenericNodeStatistics* find(const zuMetaObject* type) const;
    // "NODE TYPE: %4d \n", then each record's report in list order.
    void reportStatistics(int level, zuOptInterface* out) const;
    void reset() { _nodeStatisticsList->removeAll(); }
    zuGenericNodeStatisticsList* getNodeStatisticsList() const { return _nodeStatisticsList; }

    ZU_FIELD_HANDLE(ObjectRef, nodeStatisticsList);

protected:
    zuSmartPointer<zuGenericNodeStatisticsList> _nodeStatisticsList; // created
};

class zuAllAttrStatistics : public zuObject {
    ZU_DECLARE_CLASS(zuAllAttrStatistics)
public:
    // A null attribute is ignored.
    void appendAttr(const zuAttr* attr, const zuNode* node, int depth);
    zuGenericAttrStatistics* find(const zuMetaObject* type) const;
    // "ATTR TYPE: %4d \n", then each record's report in list order.
    void reportStatistics(int level, zuOptInterface* out) const;
    void reset() { _attrStatisticsList->removeAll(); }
    zuGenericAttrStatisticsList* getAttrStatisticsList() const { return _attrStatisticsList; }

    ZU_FIELD_HANDLE(ObjectRef, attrStatisticsList);

protected:
    zuSmartPointer<zuGenericAttrStatisticsList> _attrStatisticsList; // created
};

class zuStatistics : public zuOptBase {
    ZU_DECLARE_CLASS(zuStatistics)
public:
    enum STATISTICS_VERBOSE { LEVEL1 = 1, LEVEL2 = 2 };
    static Qel::Core::zuMetaEnum* getSTATISTICS_VERBOSEMetaEnum();

    // Registration hook: enables the statistics when the engine settings
    // (the core's global registry) say "stats = true" in "OPTIMIZE".
    static void zezRegisterUser();
    static void userZezRegister();
    // Once per process: registers the scene-graph and attribute classes and
    // appends the three run-time fields to zuNode and to zuAttr (and so to
    // every class derived from them).
    static void enableStatistics();
    static bool isEnabled();

    // An object's own counts (0 while statistics are not enabled).
    static int getNodeInstanceNumber(const zuNode* node);
    static float getNodeDepthAverage(const zuNode* node);
    static int getAttrInstanceNumber(const zuAttr* attr);
    static float getAttrDepthAverage(const zuAttr* attr);

    using zuOptBase::canOptimize;
    bool canOptimize(zuNode*) override { return true; }
    // True when statistics are enabled; otherwise prints how to enable them.
    bool configure(int section) override;
    // False (silently) when statistics are not enabled; true for a null
    // root; otherwise counts the graph from the root at depth 1 and prints
    // the attribute report, then the node report, at `_level`.
    bool apply(zuSmartPointer<zuNode>& root) override;

    // Counts the node, the attributes its object-reference fields hold
    // (directly or in object lists, at the node's depth) and, for a group,
    // its children one level deeper, in child order.
    void createStatitics(const zuNode* node, int depth);
    void reportStatistics(STATISTICS_VERBOSE level, zuOptInterface* out) const;

    int getLevel() const { return _level; }
    void setLevel(int level) { _level = level; }
    zuAllNodeStatistics* getNodeStatistics() const { return _nodeStatistics; }
    zuAllAttrStatistics* getAttrStatistics() const { return _attrStatistics; }

    ZU_FIELD_HANDLE(ObjectRef, nodeStatistics);
    ZU_FIELD_HANDLE(ObjectRef, attrStatistics);
    ZU_FIELD_HANDLE(Enum, level);

protected:
    void countAttributes(const zuObject* value, const zuNode* node, int depth);
    zuSmartPointer<zuAllNodeStatistics> _nodeStatistics; // created
    zuSmartPointer<zuAllAttrStatistics> _attrStatistics; // created
    int _level;
};

} // namespace Qel::Opt
