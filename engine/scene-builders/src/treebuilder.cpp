/*
 * Turns a tree of scene builders into runtime graph nodes, with each builder holding its result in
 * _node and putting further nodes above it through wrapNode. createMorvaneGraph works from the
 * bottom up: a group first builds and attaches its children, then the base method stacks
 * transform, light states, segment and user info, and _hasBeenValidated makes a second call do
 * nothing. Light states are gathered in _lightEnableNode by the lighting methods, and the set must
 * exist before the graph is built to be placed in it. Static helpers edit finished graphs, and the
 * insert methods fill attribute sets from the root's shared pool.
 */
#include <zuexp/zuImpLightBuilder.h>
#include <zuexp/zuImpSceneGraphBuilder.h>
#include <zuexp/zuImpShadowBuilder.h>
#include <zuexp/zuImpTransformBuilder.h>
#include <zuexp/zuImpTreeBuilder.h>

#include <zuopt/zuIterateGraph.h>

#include <cctype>
#include <cstring>

namespace Qel::Exp {

using Qel::Core::zuAdopt;
using Qel::Core::zuMetaEnum;

namespace {

// Both arrays are deduced with the same N, so a name table and a value table of different lengths
// do not compile. The entries are paired by position.
template <size_t N>
zuMetaEnum* makeEnum(const char* name, const char* const (&names)[N], const int (&values)[N])
{
    return zuMetaEnum::createMetaEnum(name, names, values, int(N));
}

} // namespace

// Eight names share four values, so two spellings select the same state: "BackFaceCulling" and
// "CullBackFace" both give 1. The function-local static makes the meta enum on the first call, and
// later calls return that same object.
zuMetaEnum* zuImpTreeBuilder::getFaceCullingStateMetaEnum()
{
    static const char* const names[] = {
        "DontSpecifyFaceCulling",     "BackFaceCulling", "FrontFaceCulling", "DisableFaceCulling",
        "DontSpecifyBackFaceCulling", "CullBackFace",    "CullFrontFace",    "DontCullBackFace"};
    static const int values[] = {0, 1, 2, 3, 0, 1, 2, 3};
    static zuMetaEnum* e = makeEnum("FaceCullingState", names, values);
    return e;
}

// Value 3, "DontSpecifyMaterialMode", is the one the class registration below uses as the field's
// default, so the numbers here and the default there must change together.
zuMetaEnum* zuImpTreeBuilder::getMaterialModeMetaEnum()
{
    static const char* const names[] = {"UseMaterialOnly", "UseVertexAsDiffuseColor",
                                        "UseVertexAsEmissiveColor", "DontSpecifyMaterialMode"};
    static const int values[] = {0, 1, 2, 3};
    static zuMetaEnum* e = makeEnum("MaterialMode", names, values);
    return e;
}

// The registered default of the lighting field is 2, which is "DontSpecifyLighting" in this table.
// Reordering the values would silently change what an untouched builder does.
zuMetaEnum* zuImpTreeBuilder::getLigtingStateMetaEnum()
{
    static const char* const names[] = {"DisableLighting", "EnableLighting", "DontSpecifyLighting"};
    static const int values[] = {0, 1, 2};
    static zuMetaEnum* e = makeEnum("LigtingState", names, values);
    return e;
}

zuMetaEnum* zuImpTreeBuilder::getLightListBehaviorMetaEnum()
{
    static const char* const names[] = {"kInLightList", "kNoInLightList", "kNoCare"};
    static const int values[] = {0, 1, 2};
    static zuMetaEnum* e = makeEnum("LightListBehavior", names, values);
    return e;
}

// ---- fields -------------------------------------------------------------------------------

void zuImpTreeBuilder::setTransformBuilder(zuImpTransformBuilder* t) { _transformBuilder = t; }

// Creates the transform builder on first use, hence the const_cast in a const getter. Code that
// only wants to know whether a transform exists should ask hasTransform or isAnimated, which read
// the field directly and create nothing.
zuImpTransformBuilder* zuImpTreeBuilder::getTransformBuilder() const
{
    if (!_transformBuilder)
        const_cast<zuImpTreeBuilder*>(this)->_transformBuilder =
            zuAdopt(zuImpTransformBuilder::_instantiateFromPool(getMemoryPool()));
    return _transformBuilder;
}
// The node waits here until createMorvaneGraph puts it above the builder's own node and clears the
// field. Once the builder is validated, that method no longer picks it up.
void zuImpTreeBuilder::setTransformNode(Qel::Sg::zuTransform* t) { _transform = t; }
void zuImpTreeBuilder::setLightIdentifier(zuImpStringId* id) { _lightIdentifier = id; }
void zuImpTreeBuilder::setShadow(zuImpShadowBuilder* shadow) { _shadow = shadow; }

// Joins lines with "\n", the separator parseUserProperties splits on. The first line gets no
// leading break, and a null line counts as an empty one, which later yields no property.
void zuImpTreeBuilder::appendUserProperty(const char* line)
{
    std::string text = _userPropertyBuffer.c_str();
    if (!text.empty()) text += "\n";
    text += line ? line : "";
    _userPropertyBuffer = zuStringRef(text);
}

// One key is a fixed transform and two or more make an animation, so a builder with exactly one
// key answers true to hasTransform and false here.
bool zuImpTreeBuilder::isAnimated() const
{
    return _transformBuilder && _transformBuilder->getKeyCount() > 1;
}
bool zuImpTreeBuilder::hasTransform() const
{
    return _transformBuilder && _transformBuilder->getKeyCount() > 0;
}
bool zuImpTreeBuilder::hasNegativeScaling() const
{
    return _transformBuilder && _transformBuilder->hasNegativeScaling();
}

// ---- graph --------------------------------------------------------------------------------

void zuImpTreeBuilder::wrapNode(zuGroup* holder)
{
    if (!holder) return;
    if (_node) holder->appendChild(_node);
    _node = holder;
}

// A builder without a root has no load to ask and counts as not stopped.
bool zuImpTreeBuilder::buildStopped() const { return _root && _root->loadStopped(); }

// Each wrap goes above the one before, so the order of the steps is the order in the graph. With
// all parts present the result from the top is user info, segment, light states, transform, own
// node.
bool zuImpTreeBuilder::createMorvaneGraph()
{
    if (_hasBeenValidated) return true;
    // Transform above the own node.
    if (_transform) {
        // The local pointer holds the transform while the field is cleared, so the builder does
        // not keep it as pending after it has entered the graph.
        zuSmartPointer<Qel::Sg::zuTransform> transform = _transform;
        _transform = nullptr;
        wrapNode(transform);
    }
    // Light states above the transform (the set stays known to the builder).
    if (_lightEnableNode) wrapNode(_lightEnableNode);
    if (_isSegment) {
        zuSmartPointer<Qel::Sg::zuSegment> segment =
            zuAdopt(Qel::Sg::zuSegment::_instantiateFromPool(nullptr));
        segment->setName(getName());
        wrapNode(segment);
    }
    // Runs before createUserInfo, so the dynamic flag and the fallback name go to the topmost node
    // below the user info. A node that already has a name keeps it.
    if (_node) {
        _node->setFlags(kDynamicNodeFlag, _isDynamic);
        if (!_node->hasName()) _node->setName(getName());
    }
    createUserInfo();
    _hasBeenValidated = true;
    return true;
}

// Splits the buffer into lines and each line into key and value. For "mass = 12" the key ends at
// 4, the value starts at 4 + 3 = 7 and is "12". The three characters are skipped without being
// checked, so a line such as "a=b" is all key and has an empty value.
std::vector<zuImpTreeBuilder::UserProperty> zuImpTreeBuilder::parseUserProperties(const char* buffer)
{
    std::vector<UserProperty> out;
    if (!buffer) return out;
    const char* p = buffer;
    while (*p) {
        // One line: up to "\n", "\r", the end, or the longest line.
        const char* start = p;
        while (*p && *p != '\n' && *p != '\r' && p - start < kMaxUserPropertyLine) ++p;
        // A line cut at kMaxUserPropertyLine has no break to skip, so its remainder is read as the
        // next line with a key of its own.
        const std::string line(start, size_t(p - start));
        // Testing "\r" and then "\n" takes "\r\n" as a single break, while either character alone
        // also ends a line.
        if (*p == '\r') ++p;
        if (*p == '\n') ++p;
        // The key: the first run of characters up to white space.
        size_t k = 0;
        while (k < line.size() && std::isspace(static_cast<unsigned char>(line[k]))) ++k;
        // The cast to unsigned char is needed because std::isspace is undefined for negative
        // values, which plain char can hold for bytes above 127.
        size_t keyEnd = k;
        while (keyEnd < line.size() && !std::isspace(static_cast<unsigned char>(line[keyEnd]))) ++keyEnd;
        if (keyEnd == k) continue; // an empty line gives no property
        // The value starts after the three characters of " = "; a line that
        // ends before gives an empty value.
        const size_t valueAt = keyEnd + 3;
        out.push_back(
            {line.substr(k, keyEnd - k), valueAt <= line.size() ? line.substr(valueAt) : std::string()});
    }
    return out;
}

// Makes one property per parsed line and puts the whole set above the current node, so it must run
// after the other wraps to end up on top.
void zuImpTreeBuilder::createUserInfo()
{
    if (_userPropertyBuffer.isEmpty()) return;
    zuSmartPointer<Qel::Sg::zuHashedUserInfo> info =
        zuAdopt(Qel::Sg::zuHashedUserInfo::_instantiateFromPool(nullptr));
    info->setName(getName());
    for (const UserProperty& up : parseUserProperties(_userPropertyBuffer.c_str())) {
        auto key = zuAdopt(Qel::Sg::zuStringKey::_instantiateFromPool(nullptr));
        key->setValue(up.key.c_str());
        auto value = zuAdopt(Qel::Sg::zuStringValue::_instantiateFromPool(nullptr));
        value->setValue(up.value.c_str());
        auto property = zuAdopt(Qel::Sg::zuProperty::_instantiateFromPool(nullptr));
        property->setKey(key);
        property->setValue(value);
        info->insertProperty(property);
    }
    // A buffer of blank lines yields no property. Then no node is added, and the buffer keeps its
    // text.
    if (info->getPropertyCount() < 1) return;
    // The text now lives in the node, and emptying the buffer keeps another call from wrapping the
    // same properties again.
    _userPropertyBuffer = zuStringRef("");
    wrapNode(info);
}

// Keeps one state per light: a light already in the set has its enabled flag overwritten, so the
// last call wins. The set is made on the first call and named after the builder.
// createMorvaneGraph places it only if it exists by then, though states added later still reach a
// set already placed.
void zuImpTreeBuilder::appendLightStateAttr(zuImpLightBuilder* light, bool on)
{
    if (!light) return;
    if (!_lightEnableNode) {
        _lightEnableNode = zuAdopt(Qel::Sg::zuLightStateSet::_instantiateFromPool(nullptr));
        _lightEnableNode->setName(getName());
    }
    Qel::Attrs::zuLightAttr* lightAttr = light->getLight();
    for (int i = 0; i < _lightEnableNode->getLightStateAttrCount(); ++i) {
        Qel::Attrs::zuLightStateAttr* state = _lightEnableNode->getLightStateAttr(i);
        if (state && state->getLight() == lightAttr) {
            state->setEnabled(on);
            return;
        }
    }
    auto state = zuAdopt(Qel::Attrs::zuLightStateAttr::_instantiateFromPool(nullptr));
    _lightEnableNode->appendLightStateAttr(state);
    state->setLight(lightAttr);
    state->setEnabled(on);
}

// Without an identifier the builder has no opinion and answers kNoCare, whatever the light is.
// With one, a null light counts as not listed.
zuImpTreeBuilder::LightListBehavior zuImpTreeBuilder::ownLightListAnswer(const zuImpLightBuilder* light) const
{
    if (!_lightIdentifier) return kNoCare;
    return light && light->isInNodeList(_lightIdentifier) ? kInLightList : kNoInLightList;
}

// A listed light is switched on when its list includes nodes and off otherwise. The answers
// kNoInLightList and kNoCare leave no state behind.
void zuImpTreeBuilder::applyOwnLightListing(zuImpLightBuilder* light)
{
    if (ownLightListAnswer(light) == kInLightList)
        appendLightStateAttr(light, light->getListBehavior() == zuImpLightBuilder::kInclude);
}

// Makes holder reachable from the builder's node. An empty builder takes holder as its node, a
// group node receives it as a child, and a node of another kind is first put under a new group
// that replaces it.
void zuImpTreeBuilder::placeChildHolder(zuGroup* holder)
{
    if (!holder) return;
    holder->setName(getName());
    if (!_node) {
        _node = holder;
        return;
    }
    zuSmartPointer<zuGroup> group(zuGroup::dynamicCast(_node));
    if (!group) {
        group = zuAdopt(zuGroup::_instantiateFromPool(nullptr));
        group->setName(getName());
        group->appendChild(_node);
        _node = group;
    }
    // A holder already somewhere below the group is left where it is, as a second append would
    // make the same subgraph appear twice.
    if (!isInSubGraph(group, holder)) group->appendChild(holder);
}

// The attributes come from the root's pool and are shared between builders, so nothing is added
// without a root. An unspecified state adds nothing, which differs from DisableFaceCulling, where
// an explicit attribute is appended.
void zuImpTreeBuilder::insertBackFace(Qel::Sg::zuAttrSet* attributes)
{
    if (!attributes || !_root) return;
    zuImpAttrBuilder* pool = _root->getAttributePool();
    switch (_faceCulling) {
    case BackFaceCulling: attributes->appendAttr(pool->getBackFaceCullingEnable()); break;
    case FrontFaceCulling: attributes->appendAttr(pool->getFrontFaceCullingEnable()); break;
    case DisableFaceCulling: attributes->appendAttr(pool->getFaceCullingDisable()); break;
    default: break;
    }
}

// UseMaterialOnly still appends an attribute that says so, while an unspecified mode leaves the
// set untouched. The diffuse choice drives ambient and diffuse together.
void zuImpTreeBuilder::insertMaterialMode(Qel::Sg::zuAttrSet* attributes)
{
    if (!attributes || !_root) return;
    zuImpAttrBuilder* pool = _root->getAttributePool();
    switch (_materialMode) {
    case UseMaterialOnly: attributes->appendAttr(pool->getNoMaterialMode()); break;
    case UseVertexAsDiffuseColor: attributes->appendAttr(pool->getAmbientDiffuseMaterialMode()); break;
    case UseVertexAsEmissiveColor: attributes->appendAttr(pool->getEmissiveMaterialMode()); break;
    default: break;
    }
}

void zuImpTreeBuilder::insertLightingState(Qel::Sg::zuAttrSet* attributes)
{
    if (!attributes || !_root) return;
    zuImpAttrBuilder* pool = _root->getAttributePool();
    switch (_lightingState) {
    case DisableLighting: attributes->appendAttr(pool->getLightingDisable()); break;
    case EnableLighting: attributes->appendAttr(pool->getLightingEnable()); break;
    default: break;
    }
}

// Callers must go on with the returned node, since a shadow builder may hand back something other
// than the node passed in. Without a shadow it is the same node.
zuSmartPointer<zuNode> zuImpTreeBuilder::insertShadow(zuNode* node, zuNode* other)
{
    if (_shadow) return _shadow->insertShadow(this, node, other);
    return zuSmartPointer<zuNode>(node);
}

// Walks the graph from root until node turns up, so the cost grows with the size of the subgraph.
// A null on either side gives false.
bool zuImpTreeBuilder::isInSubGraph(zuNode* root, zuNode* node)
{
    if (!root || !node) return false;
    auto it = zuAdopt(Qel::Opt::zuIterateGraph::_instantiateFromPool(nullptr));
    for (zuNode* n = it->begin(root); n; n = it->getNext())
        if (n == node) return true;
    return false;
}

// Moves the children of group under inserted and makes inserted the group's only child. Taking
// child 0 each time keeps their order, and they land after children that inserted already had.
void zuImpTreeBuilder::insertBelow(zuGroup* group, zuGroup* inserted)
{
    if (!group || !inserted || group == inserted) return;
    while (group->getChildCount() > 0) {
        // The smart pointer keeps the child alive between its removal from one parent and its
        // arrival at the other.
        zuSmartPointer<zuNode> child = group->removeChild(0);
        inserted->appendChild(child);
    }
    group->appendChild(inserted);
}

// Gives node's place under its parents to group, with node below it. A parent with children a,
// node, b ends up with a, group, b.
void zuImpTreeBuilder::insertAbove(zuNode* node, zuGroup* group)
{
    if (!node || !group || node == group) return;
    zuSmartPointer<zuNode> keep(node);
    // The parents are collected before group adopts node. Afterwards group would be among them and
    // would be inserted into itself.
    std::vector<zuSmartPointer<zuGroup>> parents;
    for (int i = 0; i < node->getParentCount(); ++i)
        if (zuGroup* parent = zuGroup::dynamicCast(node->getParent(i))) parents.emplace_back(parent);
    group->appendChild(node);
    for (size_t i = parents.size(); i-- > 0;) {
        zuGroup* parent = parents[i];
        // The position is looked up again for each entry, and a parent that no longer holds node
        // is passed over.
        const int at = parent->getChild(node);
        if (at < 0) continue;
        parent->removeChild(at);
        parent->insertChild(at, group);
    }
}

// ---- group builders ---------------------------------------------------------------------

void zuImpGroupBuilder::appendChild(zuImpTreeBuilder* child)
{
    if (!child || !_children) return;
    _children->append(child);
    if (_root) child->setRoot(_root);
}

bool zuImpGroupBuilder::createMorvaneGraph()
{
    if (_hasBeenValidated) return true;
    // The group that receives the children.
    zuSmartPointer<zuGroup> group;
    if (zuGroup* existing = zuGroup::dynamicCast(_node)) {
        group = existing;
    } else if (_node) {
        // A preset node that is not a group goes first under the new group,
        // which takes its place as the builder's node.
        group = zuAdopt(zuGroup::_instantiateFromPool(nullptr));
        group->appendChild(_node);
        _node = group;
    } else if (_transform) {
        // With no preset node the transform itself serves as the group. The field is cleared so
        // that the base method does not wrap the same transform around itself.
        group = _transform;
        _transform = nullptr;
    } else {
        group = zuAdopt(zuGroup::_instantiateFromPool(nullptr));
    }
    if (!_node) _node = group;
    group->setFlags(kDynamicNodeFlag, _isDynamic);
    group->setName(getName());
    // The index advances only past a child that was built. Removing a null or failed child shifts
    // the next one into position i.
    for (int i = 0; i < getChildCount();) {
        // A build whose load stopped makes no further node.
        if (buildStopped()) return false;
        zuImpTreeBuilder* child = getChild(i);
        if (child && child->createMorvaneGraph()) {
            if (child->getNode()) group->appendChild(child->getNode());
            ++i;
        } else {
            _children->remove(i);
        }
    }
    // The base method comes last, so that transform, light states and the rest go above the group
    // with its children in place.
    return zuImpTreeBuilder::createMorvaneGraph();
}

// Merges the children's answers. A single kNoInLightList decides at once, as one state on the
// group would then be wrong for part of it. Answers kInLightList and kNoCare give kInLightList,
// and a group without children gives kNoCare.
zuImpTreeBuilder::LightListBehavior zuImpGroupBuilder::isInLightList(zuImpLightBuilder* light)
{
    bool listed = false;
    for (int i = 0; i < getChildCount(); ++i) {
        zuImpTreeBuilder* child = getChild(i);
        if (!child) continue;
        const LightListBehavior b = child->isInLightList(light);
        if (b == kNoInLightList) return kNoInLightList;
        listed = listed || b == kInLightList;
    }
    return listed ? kInLightList : kNoCare;
}

// Sets the light as high in the tree as possible. When the whole group agrees, one state on the
// group covers it. When it does not, the question passes down to each child, and kNoCare leaves no
// state at all.
void zuImpGroupBuilder::createMorvaneLighting(zuImpLightBuilder* light)
{
    if (!light) return;
    switch (isInLightList(light)) {
    case kInLightList:
        appendLightStateAttr(light, light->getListBehavior() == zuImpLightBuilder::kInclude);
        break;
    case kNoInLightList:
        for (int i = 0; i < getChildCount(); ++i)
            if (zuImpTreeBuilder* child = getChild(i)) child->createMorvaneLighting(light);
        break;
    default: break;
    }
}

// Replaces any preset node with an empty named group, which the base method then wraps like
// another node. The validated test keeps a second call from discarding the finished graph.
bool zuImpExternalObjectBuilder::createMorvaneGraph()
{
    if (!_hasBeenValidated) {
        zuSmartPointer<zuGroup> dummy = zuAdopt(zuGroup::_instantiateFromPool(nullptr));
        dummy->setName("ExternalDummy");
        _node = dummy;
    }
    return zuImpTreeBuilder::createMorvaneGraph();
}

// The root is registered without reference counting, so holding a builder does not keep its root
// alive. The defaults 3 and 2 are the "DontSpecify" entries of their enums.
ZU_CLASS(zuImpTreeBuilder, Qel::Core::zuNamedObject, ZU_CONCRETE, ZU_FIELD(userPropertyBuffer),
         ZU_FIELD(root).noRefCount(), ZU_FIELD(node).runTime(), ZU_FIELD(transformBuilder).createdOnUse(),
         ZU_FIELD(transform).runTime(), ZU_FIELD(lightEnableNode).runTime(), ZU_FIELD(lightIdentifier),
         ZU_FIELD(shadow), ZU_FIELD(faceCulling).setEnum(&zuImpTreeBuilder::getFaceCullingStateMetaEnum),
         ZU_FIELD(materialMode).setEnum(&zuImpTreeBuilder::getMaterialModeMetaEnum).setDefault(3),
         ZU_FIELD(lightingState).setEnum(&zuImpTreeBuilder::getLigtingStateMetaEnum).setDefault(2),
         ZU_FIELD(isDynamic), ZU_FIELD(isSegment), ZU_FIELD(receivesShadows), ZU_FIELD(hasBeenValidated))
ZU_CLASS(zuImpTreeBuilderList, Qel::Core::zuObjectList, ZU_CONCRETE)
ZU_CLASS(zuImpGroupBuilder, zuImpTreeBuilder, ZU_CONCRETE, ZU_FIELD(children).created())
ZU_CLASS(zuImpEmptyObjectBuilder, zuImpTreeBuilder, ZU_CONCRETE)
ZU_CLASS(zuImpExternalObjectBuilder, zuImpTreeBuilder, ZU_CONCRETE)

} // namespace Qel::Exp
