// Tree builders: one per node of an exporter-side scene description. A tree
// builder collects a node's name, transform keys, light switches, culling
// and material modes, user properties and shadow, and makes the scene-graph
// node that stands for it when it is validated. Group builders add child
// builders; empty and external builders are the two smallest kinds.
//
// The chain a builder leaves in `_node` after createMorvaneGraph, from the
// top: user info, segment, light state set, transform, the builder's own
// node.
#pragma once

#include <zuexp/zuImpShadowBuilder.h>
#include <zuexp/zuImpSortedObjectPool.h>
#include <zuexp/zuImpTransformBuilder.h>

#include <zusg/zuSg.h>

#include <string>
#include <vector>

namespace Qel::Exp {

using Qel::Sg::zuGroup;
using Qel::Sg::zuNode;

class zuImpSceneGraphBuilder;
class zuImpLightBuilder;

class zuImpTreeBuilder : public Qel::Core::zuNamedObject {
    ZU_DECLARE_CLASS(zuImpTreeBuilder)
public:
    enum FaceCullingState {
        DontSpecifyFaceCulling = 0,
        BackFaceCulling = 1,
        FrontFaceCulling = 2,
        DisableFaceCulling = 3,
        DontSpecifyBackFaceCulling = 0,
        CullBackFace = 1,
        CullFrontFace = 2,
        DontCullBackFace = 3
    };
    enum MaterialMode {
        UseMaterialOnly = 0,
        UseVertexAsDiffuseColor = 1,
        UseVertexAsEmissiveColor = 2,
        DontSpecifyMaterialMode = 3
    };
    enum LigtingState { DisableLighting = 0, EnableLighting = 1, DontSpecifyLighting = 2 };
    enum LightListBehavior { kInLightList = 0, kNoInLightList = 1, kNoCare = 2 };
    static Qel::Core::zuMetaEnum* getFaceCullingStateMetaEnum();
    static Qel::Core::zuMetaEnum* getMaterialModeMetaEnum();
    static Qel::Core::zuMetaEnum* getLigtingStateMetaEnum();
    static Qel::Core::zuMetaEnum* getLightListBehaviorMetaEnum();

    // The node flag that marks dynamic nodes.
    static constexpr int kDynamicNodeFlag = 64;
    // A user-property line is cut after this many characters; the rest is
    // read as the next line.
    static constexpr int kMaxUserPropertyLine = 510;

    // ---- virtual operations after zuObject's, in slot order ----
    // The builder's own checks before its graph is made; empty here.
    virtual void validate() {}
    // Makes the builder's nodes; false drops the builder from its parent.
    virtual bool createMorvaneGraph();
    // Applies one light to this subtree; empty here.
    virtual void createMorvaneLighting(zuImpLightBuilder* /*light*/) {}
    virtual LightListBehavior isInLightList(zuImpLightBuilder* /*light*/) { return kNoCare; }
    // Validation deferred until the whole scene is described; empty here.
    virtual void delayedValidate() {}
    // The builders' XML dump through the root's dump file: a tree builder
    // writes and reads its transform part only (a matrices element). The
    // reader always answers true; without a matrices element the builder
    // gets a fresh transform builder.
    virtual void writeXMLFile();
    virtual bool readXMLFile(zuImpSceneGraphBuilder* root, const char* folder);

    // ---- fields ----
    void setRoot(zuImpSceneGraphBuilder* root) { _root = root; }
    zuImpSceneGraphBuilder* getSceneGraphBuilder() const { return _root; }
    // Whether the load that the scene graph builder builds for stopped
    // (zuImpSceneGraphBuilder::loadStopped); false without one.
    bool buildStopped() const;
    zuNode* getNode() const { return _node; }
    void setTransformBuilder(zuImpTransformBuilder* t);
    // Made when first asked for: most builders of a large scene have no
    // transform of their own.
    zuImpTransformBuilder* getTransformBuilder() const;
    void setTransformNode(Qel::Sg::zuTransform* t);
    Qel::Sg::zuTransform* getTransformNode() const { return _transform; }
    Qel::Sg::zuLightStateSet* getLightEnableNode() const { return _lightEnableNode; }
    void setLightIdentifier(zuImpStringId* id);
    zuImpStringId* getLightIdentifier() const { return _lightIdentifier; }
    void setShadow(zuImpShadowBuilder* shadow);
    zuImpShadowBuilder* getShadow() const { return _shadow; }
    void setFaceCulling(FaceCullingState s) { _faceCulling = s; }
    FaceCullingState getFaceCulling() const { return FaceCullingState(_faceCulling); }
    void setMaterialMode(MaterialMode m) { _materialMode = m; }
    MaterialMode getMaterialMode() const { return MaterialMode(_materialMode); }
    void setLightingState(LigtingState s) { _lightingState = s; }
    LigtingState getLightingState() const { return LigtingState(_lightingState); }
    void setDynamic(bool on) { _isDynamic = on; }
    bool getIsDynamic() const { return _isDynamic; }
    void setIsSegment(bool on) { _isSegment = on; }
    bool getIsSegment() const { return _isSegment; }
    void setShadowReceiverState(bool on) { _receivesShadows = on; }
    bool getShadowReceiverState() const { return _receivesShadows; }
    bool getHasBeenValidated() const { return _hasBeenValidated; }
    void setUserPropertyBuffer(const char* text)
    {
        _userPropertyBuffer = text ? zuStringRef(text) : zuStringRef();
    }
    const char* getUserPropertyBuffer() const { return _userPropertyBuffer.c_str(); }
    // Appends a line ("\n" between lines).
    void appendUserProperty(const char* line);

    // More than one key matrix / at least one.
    bool isAnimated() const;
    bool hasTransform() const;
    // True when the first key matrix mirrors (negative determinant); false
    // without keys.
    bool hasNegativeScaling() const;

    // Switches `light` on or off for this subtree in the builder's light
    // state set (made on first use).
    void appendLightStateAttr(zuImpLightBuilder* light, bool on);
    // The node wrapped by the shadow builder, or `node` itself without one.
    zuSmartPointer<zuNode> insertShadow(zuNode* node, zuNode* other);
    // Whether `node` is met walking the graph below `root`.
    static bool isInSubGraph(zuNode* root, zuNode* node);
    // Moves every child of `group`, in order, under `inserted`, then appends
    // `inserted` to `group`.
    static void insertBelow(zuGroup* group, zuGroup* inserted);
    // Puts `group` between `node` and each of its parents, at the index
    // where `node` stood.
    static void insertAbove(zuNode* node, zuGroup* group);

    // Append the root's shared attribute of `_faceCulling` (back, front or
    // no culling; nothing for DontSpecifyFaceCulling) and of
    // `_lightingState` (nothing for DontSpecifyLighting) to the set; nothing
    // without a root.
    void insertBackFace(Qel::Sg::zuAttrSet* attributes);
    void insertLightingState(Qel::Sg::zuAttrSet* attributes);
    // The root's material mode of `_materialMode`: none (UseMaterialOnly),
    // ambient and diffuse, or emission from the vertex colours; nothing for
    // DontSpecifyMaterialMode.
    void insertMaterialMode(Qel::Sg::zuAttrSet* attributes);

    // Takes the transform of the transform builder's keys and widens the
    // root's animation interval to its key times.
    void validateTransform();

    // Splits a user-property buffer into (key, value) pairs: lines end at
    // "\n", "\r" or the end; a line longer than kMaxUserPropertyLine is cut
    // and continues as the next line; the key is the first word, the value
    // the text after " = " (empty when the line has no such separator).
    struct UserProperty {
        std::string key;
        std::string value;
    };
    static std::vector<UserProperty> parseUserProperties(const char* buffer);

    ZU_FIELD_HANDLE(String, userPropertyBuffer);
    ZU_FIELD_HANDLE(ObjectRef, root);
    ZU_FIELD_HANDLE(ObjectRef, node);
    ZU_FIELD_HANDLE(ObjectRef, transformBuilder);
    ZU_FIELD_HANDLE(ObjectRef, transform);
    ZU_FIELD_HANDLE(ObjectRef, lightEnableNode);
    ZU_FIELD_HANDLE(ObjectRef, lightIdentifier);
    ZU_FIELD_HANDLE(ObjectRef, shadow);
    ZU_FIELD_HANDLE(Enum, faceCulling);
    ZU_FIELD_HANDLE(Enum, materialMode);
    ZU_FIELD_HANDLE(Enum, lightingState);
    ZU_FIELD_HANDLE(Bool, isDynamic);
    ZU_FIELD_HANDLE(Bool, isSegment);
    ZU_FIELD_HANDLE(Bool, receivesShadows);
    ZU_FIELD_HANDLE(Bool, hasBeenValidated);

protected:
    void setNode(zuNode* node) { _node = node; }
    // The lighting answers of a builder listed by its own light identifier
    // (the geometry builders): kNoCare without an identifier, kInLightList
    // when the light lists it, else kNoInLightList; a listed builder gets the
    // light switched on (kInclude light) or off (other lights).
    LightListBehavior ownLightListAnswer(const zuImpLightBuilder* light) const;
    void applyOwnLightListing(zuImpLightBuilder* light);
    // Places the node that receives a switching builder's children
    // (level-of-detail or time switch), named like the builder: appended to
    // a preset group `_node` unless it is already below it, made `_node`
    // when there is none; a preset node that is not a group goes first under
    // a new group that then takes `holder` and becomes `_node`.
    void placeChildHolder(zuGroup* holder);
    // Puts `_node` under `holder` (when there is one) and makes `holder` the
    // new `_node`.
    void wrapNode(zuGroup* holder);
    // Makes the user-info node of `_userPropertyBuffer` above `_node`.
    void createUserInfo();

    zuStringRef _userPropertyBuffer;
    zuImpSceneGraphBuilder* _root; // not counted
    zuSmartPointer<zuNode> _node;
    zuSmartPointer<zuImpTransformBuilder> _transformBuilder; // created on use
    zuSmartPointer<Qel::Sg::zuTransform> _transform;
    zuSmartPointer<Qel::Sg::zuLightStateSet> _lightEnableNode;
    zuSmartPointer<zuImpStringId> _lightIdentifier;
    zuSmartPointer<zuImpShadowBuilder> _shadow;
    int32_t _faceCulling;
    int32_t _materialMode;
    int32_t _lightingState;
    bool _isDynamic;
    bool _isSegment;
    bool _receivesShadows;
    bool _hasBeenValidated;
};

class zuImpTreeBuilderList : public Qel::Core::zuTObjectList<zuImpTreeBuilder> {
    ZU_DECLARE_CLASS(zuImpTreeBuilderList)
};

class zuImpGroupBuilder : public zuImpTreeBuilder {
    ZU_DECLARE_CLASS(zuImpGroupBuilder)
public:
    // Appends a child (a builder may be a child of several groups); the
    // child takes this builder's root when it is set.
    void appendChild(zuImpTreeBuilder* child);
    zuImpTreeBuilder* getChild(int i) const { return _children ? _children->get(i) : nullptr; }
    int getChildCount() const { return _children ? _children->getCount() : 0; }
    zuImpTreeBuilderList* getChildList() const { return _children; }

    // The group node holds the children's nodes in child order; children
    // whose graph fails are dropped. A preset `_node` that is not a group
    // goes first under the new group, which becomes `_node`.
    bool createMorvaneGraph() override;
    // kNoInLightList as soon as a child answers it, else kInLightList when
    // one child did, else kNoCare.
    LightListBehavior isInLightList(zuImpLightBuilder* light) override;
    void createMorvaneLighting(zuImpLightBuilder* light) override;
    // The group element: the children that the dump holds (groups and
    // first-generation meshes; other builders are left out), then the
    // group's transform part.
    void writeXMLFile() override;
    // Reads a group element into this builder; false, with the dump back
    // at the element's start, when it does not match.
    bool readXMLFile(zuImpSceneGraphBuilder* root, const char* folder) override;

    ZU_FIELD_HANDLE(ObjectRef, children);

protected:
    zuSmartPointer<zuImpTreeBuilderList> _children; // created
};

class zuImpEmptyObjectBuilder : public zuImpTreeBuilder {
    ZU_DECLARE_CLASS(zuImpEmptyObjectBuilder)
};

// Stands for an object kept elsewhere: its node is a group "ExternalDummy".
class zuImpExternalObjectBuilder : public zuImpTreeBuilder {
    ZU_DECLARE_CLASS(zuImpExternalObjectBuilder)
public:
    bool createMorvaneGraph() override;
};

} // namespace Qel::Exp
