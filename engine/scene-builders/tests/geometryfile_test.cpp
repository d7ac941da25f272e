// Built geometry written by the scene-graph builder and read back by the
// engine core's ZUB reader.
#include "geometry_fixture.h"

namespace exptest {
namespace {

using Qel::Core::zuZUBFile;
using Qel::Sg::zuSceneInfo;

TEST(GeometryFile, BothBuildersReadBackFromTheZubFile)
{
    TempFolder folder;
    auto root = rootWithGroups({});
    auto modules = moduleGrid("modules", 3, 2, true);
    auto table = cubeBuilder("table");
    // Forces shared vertices, so that the file also carries an index array, which is checked at
    // the end.
    table->setForceIndexGeometry(true);
    root->appendChild(modules);
    root->appendChild(table);
    // Both meshes are validated before the root, whose validation completes the geometry that is
    // written.
    modules->validate();
    table->validate();
    root->validate();
    // Holds copies of the positions taken before writing, so the comparison does not depend on the
    // scene graph afterwards.
    std::vector<std::vector<zuVec3f>> written;
    for (zuGeometry* g : geometriesBelow(root->getNode())) written.push_back(usedPositions(geometryAttr(g)));
    ASSERT_EQ(written.size(), 2u);

    // These options must be set before writeToDisk. The name is passed without extension, and
    // geometry.zub is what is read back.
    root->getFileStructure()->setWriteMaster(true);
    root->getFileStructure()->setForceFullZUB(true);
    ASSERT_TRUE(root->writeToDisk(folder.file("geometry").c_str()));
    auto file = make<zuZUBFile>();
    ASSERT_EQ(file->read(folder.file("geometry.zub").c_str()), 1) << file->getLastError();
    zuSceneInfo* info = nullptr;
    // The list may hold infos of other types, for which the cast gives null; the loop ends at the
    // first scene info.
    for (int i = 0; i < file->getInfoList()->getCount() && !info; ++i)
        info = zuSceneInfo::dynamicCast(file->getInfoList()->get(i));
    ASSERT_NE(info, nullptr);
    std::vector<zuGeometry*> read = geometriesBelow(info->getSceneGraph());
    ASSERT_EQ(read.size(), 2u);
    // Geometries are paired by walk order, so this also requires the file to keep the order of
    // children.
    for (size_t i = 0; i < read.size(); ++i) {
        const std::vector<zuVec3f> p = usedPositions(geometryAttr(read[i]));
        ASSERT_EQ(p.size(), written[i].size()) << i;
        for (size_t k = 0; k < p.size(); ++k) {
            // Exact comparison: the floats must come back unchanged.
            EXPECT_EQ(p[k].x, written[i][k].x);
            EXPECT_EQ(p[k].y, written[i][k].y);
            EXPECT_EQ(p[k].z, written[i][k].z);
        }
    }
    // The cube keeps its 16-bit index array and face normals.
    zuGeometryAttr* cube = geometryAttr(read[1]);
    // The table was appended second, so it is the second geometry read.
    ASSERT_NE(cube->getIndexArray(), nullptr);
    EXPECT_EQ(cube->getVertexCount(), 24);
    EXPECT_TRUE(Qel::Gfx::zuVertexFormat(cube->getVertexFormat()).hasNormal());
}

} // namespace
} // namespace exptest
