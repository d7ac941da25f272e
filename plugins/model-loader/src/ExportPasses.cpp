/*
 * Creates a new set of export passes from two constant tables of factory functions and hands them
 * to the caller, who owns them.
 */
#include "collada/ExportPasses.h"

#include "collada/GeometryExport.h"
#include "collada/GeometryInstanceExport.h"
#include "collada/HierarchyPasses.h"
#include "collada/ScenePasses.h"

namespace collada {
namespace {

using PassFactory = std::unique_ptr<ExportPass> (*)();
template <class Pass> std::unique_ptr<ExportPass> makePass() { return std::make_unique<Pass>(); }

const PassFactory kWritePasses[] = {&makePass<SceneWrite>};
const PassFactory kElementPasses[] = {&makePass<NodeExport>,     &makePass<GeometryInstanceExport>,
                                      &makePass<InstanceExport>, &makePass<GeometryExport>,
                                      &makePass<SceneExport>,    &makePass<GroupExport>};

} // namespace

std::vector<std::unique_ptr<ExportPass>> makeExportPasses()
{
    std::vector<std::unique_ptr<ExportPass>> passes;
    // The write pass goes in ahead of the element passes, and each table keeps its own order, so
    // reordering a table reorders the result.
    for (PassFactory make : kWritePasses) passes.push_back(make());
    for (PassFactory make : kElementPasses) passes.push_back(make());
    return passes;
}

} // namespace collada
