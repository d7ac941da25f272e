/*
 * Builds the scene graph's hierarchy from the document: plain groups, nodes with their transforms,
 * and instances that point at other elements. The passes add themselves to the importer's element
 * passes. Groups and nodes are registered under their element, and later lookups depend on that: a
 * node met again hands out its existing tree, and an instance appends its target's registered tree
 * or has the importer build one. An element still being built is refused with a warning, which is
 * what ends a cycle of references.
 */
#include "collada/HierarchyPasses.h"

#include <cstring>
#include <dom/domMatrix.h>
#include <dom/domRotate.h>
#include <dom/domScale.h>
#include <dom/domTranslate.h>
#include <zuexp/zuImpSceneGraphBuilder.h>

#include "DomAccess.h"
#include "collada/ColladaImporter.h"

namespace collada {

using Qel::Core::zuAdopt;
using Qel::Exp::zuImpGroupBuilder;
using Qel::Math::zuMatrix44f;
using Qel::Math::zuVec3f;

namespace {

bool attachToElementPasses(ExportPass& pass, ColladaImporter& importer)
{
    importer.addPass(ColladaImporter::PassList::Element, &pass);
    return true;
}

// The values of a list-valued element when it holds at least `needed`.
const daeTArray<double>* valuesOf(daeElement* element, size_t needed)
{
    // The four types keep their numbers in the same kind of list, so one pointer serves them all.
    // Another type, or a list that is too short, gives null; extra values are let through and
    // ignored by transformMatrix.
    const daeTArray<double>* values = nullptr;
    if (auto* t = daeSafeCast<ColladaDOM141::domTranslate>(element))
        values = &t->getValue();
    else if (auto* r = daeSafeCast<ColladaDOM141::domRotate>(element))
        values = &r->getValue();
    else if (auto* s = daeSafeCast<ColladaDOM141::domScale>(element))
        values = &s->getValue();
    else if (auto* m = daeSafeCast<ColladaDOM141::domMatrix>(element))
        values = &m->getValue();
    return values && values->getCount() >= needed ? values : nullptr;
}

// The matrix of one transform element; false for elements that are not
// understood or hold too few values.
bool transformMatrix(daeElement* element, zuMatrix44f& out)
{
    const char* tag = element->getElementName();
    if (std::strcmp(tag, "translate") == 0) {
        const daeTArray<double>* v = valuesOf(element, 3);
        if (!v) return false;
        out.makeTranslation(float((*v)[0]), float((*v)[1]), float((*v)[2]));
        return true;
    }
    if (std::strcmp(tag, "rotate") == 0) {
        const daeTArray<double>* v = valuesOf(element, 4);
        if (!v) return false;
        // The list holds the axis first and the angle last: for 0 0 1 90, makeRotation gets 90 and
        // then the axis (0, 0, 1).
        out.makeRotation(float((*v)[3]), zuVec3f(float((*v)[0]), float((*v)[1]), float((*v)[2])));
        return true;
    }
    if (std::strcmp(tag, "scale") == 0) {
        const daeTArray<double>* v = valuesOf(element, 3);
        if (!v) return false;
        out.makeScale(float((*v)[0]), float((*v)[1]), float((*v)[2]));
        return true;
    }
    if (std::strcmp(tag, "matrix") == 0) {
        const daeTArray<double>* v = valuesOf(element, 16);
        if (!v) return false;
        float values[16];
        for (int i = 0; i < 16; ++i) values[i] = float((*v)[size_t(i)]);
        out.set(values);
        // COLLADA writes a matrix row by row, with the translation at values 3, 7 and 11, counted
        // from 0. Transposing moves it to 12, 13 and 14, the row-vector layout that nodeMatrix's
        // order of multiplication needs.
        out.transpose();
        return true;
    }
    return false;
}

} // namespace

// ---- group ----------------------------------------------------------------------------------

zuImpTreeBuilder* GroupExport::registered(const ColladaImporter* driver, const daeElement* element)
{
    return driver && element ? driver->registeredTree(element) : nullptr;
}

zuSmartPointer<zuImpGroupBuilder>
GroupExport::registeredGroup(ColladaImporter* driver, zuImpSceneGraphBuilder* root, daeElement* element)
{
    auto group = zuAdopt(zuImpGroupBuilder::_instantiateFromPool(nullptr));
    group->setRoot(root);
    if (driver) {
        // Registered while the group is still empty, so a reference back to the element from
        // inside its own content already finds it.
        driver->registerTree(element, group);
        driver->countBuilt(Qel::Core::zuLoadBudget::kSceneObjects, 1);
    }
    return group;
}

bool GroupExport::attach(ColladaImporter& importer)
{
    driver = &importer;
    return attachToElementPasses(*this, importer);
}
bool GroupExport::isNamed(const char* name) const { return name && std::strcmp(name, "GroupExport") == 0; }
// This pass makes no group for a geometry library; a geometry is built when GeometryInstanceExport
// asks for it. Other non-null elements are accepted.
bool GroupExport::accepts(daeElement* element) { return element && !isType(element, "library_geometries"); }
ExportPass::BuilderRef GroupExport::build(daeElement* element)
{
    return registeredGroup(driver, root, element);
}

// ---- node -----------------------------------------------------------------------------------

bool NodeExport::attach(ColladaImporter& importer)
{
    driver = &importer;
    return attachToElementPasses(*this, importer);
}
bool NodeExport::isNamed(const char* name) const { return name && std::strcmp(name, "NodeExport") == 0; }
bool NodeExport::accepts(daeElement* element) { return isType(element, "node"); }

zuMatrix44f NodeExport::nodeMatrix(daeElement* node)
{
    zuMatrix44f matrix = zuMatrix44f::identity();
    for (daeElement* child : childElements(node)) {
        zuMatrix44f m;
        // COLLADA applies the last listed transform to a point first: with a translate followed by
        // a rotate, the point is turned and then moved. Each later matrix therefore goes in front
        // of the product. Children that are not usable transforms are skipped, and a node without
        // transforms keeps the identity.
        if (transformMatrix(child, m)) matrix.preMultiply(m);
    }
    return matrix;
}

ExportPass::BuilderRef NodeExport::build(daeElement* node)
{
    // Cleared on each call, so that it speaks only of the latest build.
    reused = false;
    if (zuImpTreeBuilder* existing = GroupExport::registered(driver, node)) {
        // A registered node is met again either through a later reference, when its tree can be
        // shared, or from inside itself, when adding the tree would close a loop.
        if (driver && driver->isBeingBuilt(node)) {
            zuReportWarning("The node %s contains itself and is left out there.", node->getID());
            return {};
        }
        reused = true;
        return BuilderRef(existing);
    }
    auto group = GroupExport::registeredGroup(driver, root, node);
    Qel::Exp::zuImpTransformBuilder* transform = group->getTransformBuilder();
    if (transform) {
        transform->setName(node->getID() ? node->getID() : "");
        // The node's whole transform is one key at time 0, with the separate transform elements
        // already multiplied together.
        transform->addKeyFrame(0.f, nodeMatrix(node));
    }
    group->validateTransform();
    return group;
}

// ---- instance -------------------------------------------------------------------------------

bool InstanceExport::attach(ColladaImporter& importer)
{
    driver = &importer;
    return attachToElementPasses(*this, importer);
}
bool InstanceExport::isNamed(const char* name) const
{
    return name && std::strcmp(name, "InstanceExport") == 0;
}

bool InstanceExport::isInstance(const daeElement* element)
{
    // Each of the types below starts with an i, small or capital.
    const char* name = element ? const_cast<daeElement*>(element)->getTypeName() : nullptr;
    // Refuses an element that can match none of the types below without comparing them. A type
    // added to the list must start with an i as well, or this test would hide it.
    if (!name || (name[0] != 'i' && name[0] != 'I')) return false;
    for (const char* type : {"InstanceWithExtra", "instance_camera", "instance_light", "instance_node",
                             "InstanceWithExtra_complexType"})
        if (isType(element, type)) return true;
    return false;
}

ExportPass::BuilderRef InstanceExport::build(daeElement* instance)
{
    const std::string reference = referenceText(instance, "url");
    daeElement* target = driver ? driver->resolve(instance, "url") : resolveReference(instance, "url");
    if (!target) {
        if (driver) driver->warnUnresolved(reference, instance);
        return {};
    }
    // This has to come before the lookup of the registered tree: a target that is being built may
    // already be registered, and appending its tree would put it inside itself.
    if (driver && driver->isBeingBuilt(target)) {
        zuReportWarning("The reference %s names an element that contains it and is left out.",
                        reference.c_str());
        return {};
    }
    // A target built earlier is shared; otherwise the importer builds it now. Without a driver
    // there is neither a lookup nor a build, so the result is empty.
    BuilderRef tree(GroupExport::registered(driver, target));
    if (!tree && driver) tree = driver->buildElement(target);
    if (!tree || (driver && !driver->countBuilt(Qel::Core::zuLoadBudget::kSceneObjects, 1))) return {};
    auto group = zuAdopt(zuImpGroupBuilder::_instantiateFromPool(nullptr));
    group->setRoot(root);
    group->appendChild(tree);
    const char* tag = instance->getElementName();
    // The tag is preferred for the name and the type name stands in when the tag is empty; the
    // reference is used as the document writes it.
    ColladaImporter::setJoinedName(group, tag && *tag ? tag : instance->getTypeName(), reference);
    return group;
}

} // namespace collada
