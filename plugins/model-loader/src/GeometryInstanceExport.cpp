/*
 * Turns each reference to a geometry into a group that holds the geometry's tree, and shares one
 * tree between references whose materials come out the same. build resolves the reference, lists
 * the geometry's primitives, forms a key from the geometry and the materials its primitives would
 * get, and looks that key up in instanced. A miss builds the geometry and binds materials to the
 * fresh builders; a hit takes the stored tree as it is. What counts as a primitive, and which
 * builder belongs to it, is asked of the GeometryExport pass, so without that pass nothing is
 * built.
 */
#include "collada/GeometryInstanceExport.h"

#include <algorithm>
#include <cstdint>
#include <zuexp/zuImpGeometryBuilder2.h>
#include <zuexp/zuImpSceneGraphBuilder.h>

#include "DomAccess.h"
#include "collada/ColladaImporter.h"
#include "collada/GeometryExport.h"
#include "collada/HierarchyPasses.h"
#include "collada/MaterialBinding.h"

namespace collada {

using Qel::Exp::zuImpGeometryBuilder2;

bool GeometryInstanceExport::attach(ColladaImporter& importer)
{
    driver = &importer;
    importer.addPass(ColladaImporter::PassList::Element, this);
    return true;
}

bool GeometryInstanceExport::isNamed(const char* name) const
{
    return name && std::strcmp(name, "GeometryInstanceExport") == 0;
}

bool GeometryInstanceExport::accepts(daeElement* element)
{
    return driver && !driver->geometryOff() && isType(element, "instance_geometry");
}

zuImpGeometryBuilder2* GeometryInstanceExport::primitiveBuilder(const ColladaImporter* driver,
                                                                daeElement* primitive)
{
    // The group the walk made for the primitive is registered first; the
    // primitive's builder is its child.
    zuImpTreeBuilder* tree = GroupExport::registered(driver, primitive);
    // The registered tree may be the geometry builder itself; otherwise the first one among a
    // group's direct children is taken, and deeper levels are not searched.
    if (auto* builder = zuImpGeometryBuilder2::dynamicCast(tree)) return builder;
    if (auto* group = Qel::Exp::zuImpGroupBuilder::dynamicCast(tree))
        for (int i = 0; i < group->getChildCount(); ++i)
            if (auto* builder = zuImpGeometryBuilder2::dynamicCast(group->getChild(i))) return builder;
    return nullptr;
}

GeometryExport* GeometryInstanceExport::primitivePass()
{
    return driver ? static_cast<GeometryExport*>(driver->subPassNamed("GeometryExport")) : nullptr;
}

std::vector<daeElement*> GeometryInstanceExport::primitiveElements(daeElement* geometry)
{
    std::vector<daeElement*> found;
    GeometryExport* primitives = primitivePass();
    std::vector<daeElement*> pending{geometry};
    while (!pending.empty()) {
        daeElement* e = pending.back();
        pending.pop_back();
        // The geometry itself is not tested as a primitive, and the search does not go below a
        // primitive it has found.
        if (primitives && e != geometry && primitives->isSupportedPrimitive(e)) {
            found.push_back(e);
            continue;
        }
        std::vector<daeElement*> kids = childElements(e);
        // The children go on the stack in reverse so that the first is popped first: for a, b, c
        // the stack ends in c, b, a. bindingKey joins its parts in the resulting order, so the
        // order must stay stable.
        pending.insert(pending.end(), kids.rbegin(), kids.rend());
    }
    return found;
}

std::vector<GeometryInstanceExport::PrimitiveBuilder>
GeometryInstanceExport::collectPrimitives(daeElement* geometry)
{
    std::vector<PrimitiveBuilder> found;
    GeometryExport* primitives = primitivePass();
    if (!primitives) return found;
    for (daeElement* e : primitiveElements(geometry))
        if (zuImpGeometryBuilder2* builder = primitives->latestBuild(e)) found.emplace_back(builder, e);
    return found;
}

GeometryInstanceExport::GeometryFacts& GeometryInstanceExport::factsOf(daeElement* geometry)
{
    const auto [found, added] = geometries.try_emplace(geometry);
    // The search runs once for each geometry; its later instances reuse the list.
    if (added) found->second.primitives = primitiveElements(geometry);
    return found->second;
}

const std::string& GeometryInstanceExport::unboundKey(GeometryFacts& facts)
{
    // A document read since may hold a material the key names by id.
    daeDatabase* database = driver->database();
    // The database's document count plus one, or 1 without a database. With two documents it is 3;
    // reading a third makes it 4, and the key is formed again.
    const daeUInt documents = database ? database->getDocumentCount() + 1 : 1;
    if (facts.unboundDocuments != documents) {
        facts.unboundKey = bindingKey(nullptr, facts.primitives);
        facts.unboundDocuments = documents;
    }
    return facts.unboundKey;
}

std::string GeometryInstanceExport::bindingKey(daeElement* bind, const std::vector<daeElement*>& primitives)
{
    // Each primitive adds the address of its material, a colon, the position of the chosen texture
    // coordinates if a texture needs them, and a bar. "4096:1|0:|" stands for a first primitive
    // whose material at 4096 takes the second coordinate set, and a second one without a material.
    std::string key;
    for (daeElement* primitive : primitives) {
        const BoundMaterial bound =
            findMaterial(bind, GeometryExport::primitiveMaterial(primitive), driver->database());
        key += std::to_string(reinterpret_cast<std::uintptr_t>(bound.material)) + ':';
        // The vertex inputs an instance binds choose only which of the
        // primitive's texture coordinates the material's texture takes (the
        // first of the set they name, else the first): bindings that choose
        // the same build the same.
        const std::vector<int> sets = GeometryExport::textureCoordinateSets(primitive);
        if (!sets.empty())
            if (daeElement* texture = diffuseTexture(shadingOf(bound.material))) {
                const int set = boundUvSet(attributeText(texture, "texcoord"), bound.instanceMaterial);
                const auto chosen = std::find(sets.begin(), sets.end(), set);
                // For the sets 0 and 2, a bound set 2 gives 1. A bound set 5 gives 0, because
                // bindUvSet falls back to the first module in the same way.
                key += std::to_string(chosen == sets.end() ? 0 : chosen - sets.begin());
            }
        key += '|';
    }
    return key;
}

ExportPass::BuilderRef GeometryInstanceExport::build(daeElement* instance)
{
    const std::string reference = referenceText(instance, "url");
    daeElement* geometry = driver ? driver->resolve(instance, "url") : nullptr;
    if (!geometry || !driver) {
        if (driver) driver->warnUnresolved(reference, instance);
        return {};
    }
    GeometryFacts& facts = factsOf(geometry);
    const std::vector<daeElement*>& primitives = facts.primitives;
    if (primitives.empty()) return {};
    daeElement* bind = firstChild(instance, "bind_material");
    // Instances without a bind_material share the key kept in the facts; one with its own bindings
    // has its key formed here.
    const auto key = std::make_pair(geometry, bind ? bindingKey(bind, primitives) : unboundKey(facts));
    BuilderRef tree;
    if (auto known = instanced.find(key); known != instanced.end()) {
        tree = known->second;
    } else {
        // A build of its own: the materials go to the builders made for it.
        tree = driver->buildElement(geometry);
        // The early returns come before emplace, so an aborted or empty build is not stored and
        // handed to later instances.
        if (driver->abortRequested() || !tree) return {};
        const std::vector<PrimitiveBuilder> built = collectPrimitives(geometry);
        if (built.empty()) return {};
        for (const auto& [builder, primitive] : built) bindMaterial(*driver, *builder, primitive, instance);
        instanced.emplace(key, tree);
    }
    // The group is counted for a reused tree as well. If the budget refuses it, this instance is
    // left out, but a tree stored just above stays available.
    if (!driver->countBuilt(Qel::Core::zuLoadBudget::kSceneObjects, 1)) return {};
    auto group = Qel::Core::zuAdopt(Qel::Exp::zuImpGroupBuilder::_instantiateFromPool(nullptr));
    group->setRoot(root);
    group->appendChild(tree);
    ColladaImporter::setJoinedName(group, instance->getTypeName(), reference);
    return group;
}

} // namespace collada
