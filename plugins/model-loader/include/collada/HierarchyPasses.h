#pragma once
// The passes that give an imported scene its hierarchy: nodes become
// transformed groups (a node reached twice is shared), instances become
// groups holding the referenced tree, and every other element except
// "library_geometries" an empty group, so that the walk descends through
// libraries and elements it does not understand.
#include <zucore/zuMath.h>

#include "collada/ExportPass.h"

namespace collada {

class NodeExport : public ExportPass {
public:
    bool attach(ColladaImporter& importer) override;
    bool isNamed(const char* name) const override;
    bool accepts(daeElement* element) override;
    BuilderRef build(daeElement* node) override;
    bool visitsChildren() override { return !reused; }
    bool runsSubPasses() override { return !reused; }

    // The product of the node's "translate", "rotate", "scale" and "matrix"
    // children in document order (row vectors: the last one leftmost);
    // "skew" and "lookat" are ignored.
    static Qel::Math::zuMatrix44f nodeMatrix(daeElement* node);

private:
    bool reused = false;
};

class InstanceExport : public ExportPass {
public:
    bool attach(ColladaImporter& importer) override;
    bool isNamed(const char* name) const override;
    bool accepts(daeElement* element) override { return isInstance(element); }
    BuilderRef build(daeElement* instance) override;

    // Whether the element is an instance whose group holds the tree of the
    // element it names: of a node, camera or light, or an instance with
    // extras such as the scene's visual scene.
    static bool isInstance(const daeElement* element);
};

class GroupExport : public ExportPass {
public:
    bool attach(ColladaImporter& importer) override;
    bool isNamed(const char* name) const override;
    bool accepts(daeElement* element) override;
    BuilderRef build(daeElement* element) override;
    bool visitsChildren() override { return true; }
    bool runsSubPasses() override { return true; }

    // A new group builder of the scene graph builder, registered with the
    // driver for the element (the first one registered for an element
    // stays).
    static zuSmartPointer<Qel::Exp::zuImpGroupBuilder>
    registeredGroup(ColladaImporter* driver, zuImpSceneGraphBuilder* root, daeElement* element);
    // The builder registered for the element, or null.
    static zuImpTreeBuilder* registered(const ColladaImporter* driver, const daeElement* element);
};

} // namespace collada
