#include "collada/GeometryInstanceExport.h"

#include <zuexp/zuImpGeometryBuilder2.h>
#include <zuexp/zuImpSceneGraphBuilder.h>

#include "DomAccess.h"
#include "collada/ColladaImporter.h"
#include "collada/GeometryExport.h"
#include "collada/HierarchyPasses.h"

namespace collada {

using Qel::Exp::zuImpGeometryBuilder2;

bool GeometryInstanceExport::attach(ColladaImporter& importer)
{
    driver = &importer;
    importer.elementPasses.push_back(this);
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

zuImpGeometryBuilder2* GeometryInstanceExport::primitiveBuilder(zuImpSceneGraphBuilder* root,
                                                                daeElement* primitive)
{
    // The group the walk made for the primitive is registered first; the
    // primitive's builder is its child.
    zuImpTreeBuilder* tree = GroupExport::registered(root, primitive);
    if (auto* builder = zuImpGeometryBuilder2::dynamicCast(tree)) return builder;
    if (auto* group = Qel::Exp::zuImpGroupBuilder::dynamicCast(tree))
        for (int i = 0; i < group->getChildCount(); ++i)
            if (auto* builder = zuImpGeometryBuilder2::dynamicCast(group->getChild(i))) return builder;
    return nullptr;
}

std::vector<GeometryInstanceExport::PrimitiveBuilder>
GeometryInstanceExport::collectPrimitives(daeElement* geometry)
{
    std::vector<PrimitiveBuilder> found;
    GeometryExport* primitives = nullptr;
    if (driver)
        for (ExportPass* pass : driver->subPasses)
            if (pass->isNamed("GeometryExport")) primitives = static_cast<GeometryExport*>(pass);
    std::vector<daeElement*> pending{geometry};
    while (!pending.empty()) {
        daeElement* e = pending.back();
        pending.pop_back();
        if (primitives && e != geometry && primitives->isSupportedPrimitive(e)) {
            if (zuImpGeometryBuilder2* builder = primitiveBuilder(root, e)) found.emplace_back(builder, e);
            continue;
        }
        std::vector<daeElement*> kids = childElements(e);
        pending.insert(pending.end(), kids.rbegin(), kids.rend());
    }
    return found;
}

ExportPass::BuilderRef GeometryInstanceExport::build(daeElement* instance)
{
    const std::string reference = referenceText(instance, "url");
    daeElement* geometry = resolveReference(instance, "url");
    if (!geometry || !driver) {
        if (driver) driver->warnUnresolved(reference);
        return {};
    }
    BuilderRef tree(GroupExport::registered(root, geometry));
    if (!tree) tree = driver->buildElement(geometry);
    if (driver->abortRequested() || !tree) return {};
    if (collectPrimitives(geometry).empty()) return {};
    auto group = Qel::Core::zuAdopt(Qel::Exp::zuImpGroupBuilder::_instantiateFromPool(nullptr));
    group->setRoot(root);
    group->appendChild(tree);
    QString name =
        QString::fromUtf8(instance->getTypeName()) + QLatin1Char(':') + QString::fromStdString(reference);
    group->setName(ColladaImporter::cutName(name).constData());
    return group;
}

} // namespace collada
