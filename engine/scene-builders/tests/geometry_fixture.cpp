/*
 * Builds small meshes for both builder generations and reads built geometry back into plain
 * vectors. The coordinates follow from the point numbers, so a test can tell from a position which
 * corner it came from. The module helpers set the entity size and count first, then append a
 * module, and write its indices last, because appending is what sizes the index lists. On the
 * reading side usedPositions goes through usedVertices, and a null geometry, attribute or list
 * gives null or an empty vector.
 */
#include "geometry_fixture.h"

namespace exptest {

zuSmartPointer<zuImpTriangle> triangle(int a, int b, int c, int shader)
{
    auto t = make<zuImpTriangle>();
    t->setPointIndices(a, b, c);
    t->setNormalIndices(a, b, c);
    t->setColorIndices(a, b, c);
    t->setShaderIndex(shader);
    return t;
}

zuSmartPointer<zuImpGeometryBuilder> gridBuilder(const char* name, int nx, int ny)
{
    auto b = make<zuImpGeometryBuilder>(name);
    // Points per row, one more than the quads. Point (x, y) has number y * w + x, so with nx = 2
    // the point (1, 1) is number 4.
    const int w = nx + 1;
    b->setVerticesCount(w * (ny + 1));
    b->setNormalCount(w * (ny + 1));
    for (int y = 0; y <= ny; ++y)
        for (int x = 0; x <= nx; ++x) {
            b->setVertex(y * w + x, zuVec3f(float(x), float(y), 0.f));
            b->setNormal(y * w + x, zuVec3f(0.f, 0.f, 1.f));
        }
    for (int y = 0; y < ny; ++y)
        for (int x = 0; x < nx; ++x) {
            const int p = y * w + x;
            // Both triangles share the diagonal from p to p + w + 1 and turn the same way. A 1 x 1
            // grid has w = 2 and gives 0 1 3 and 0 3 2.
            b->addTriangle(triangle(p, p + 1, p + w + 1));
            b->addTriangle(triangle(p, p + w + 1, p + w));
        }
    return b;
}

zuSmartPointer<zuImpGeometryBuilder> cubeBuilder(const char* name)
{
    auto b = make<zuImpGeometryBuilder>(name);
    b->setVerticesCount(8);
    // The bits of i are the coordinates: bit 0 is x, bit 1 is y, bit 2 is z, so vertex 5 is (1, 0,
    // 1).
    for (int i = 0; i < 8; ++i)
        b->setVertex(i, zuVec3f(float(i & 1), float((i >> 1) & 1), float((i >> 2) & 1)));
    const zuVec3f normals[6] = {zuVec3f(-1, 0, 0), zuVec3f(1, 0, 0),  zuVec3f(0, -1, 0),
                                zuVec3f(0, 1, 0),  zuVec3f(0, 0, -1), zuVec3f(0, 0, 1)};
    b->setNormalCount(6);
    for (int i = 0; i < 6; ++i) b->setNormal(i, normals[i]);
    // Each face: the four positions with the face's axis bit fixed.
    const int faces[6][4] = {{0, 2, 6, 4}, {1, 5, 7, 3}, {0, 4, 5, 1},
                             {2, 3, 7, 6}, {0, 1, 3, 2}, {4, 6, 7, 5}};
    for (int f = 0; f < 6; ++f) {
        const int* q = faces[f];
        auto t1 = triangle(q[0], q[1], q[2]);
        auto t2 = triangle(q[0], q[2], q[3]);
        for (zuImpTriangle* t : {t1.get(), t2.get()}) {
            // triangle() has set the normal indices to the position indices, which reach 7, while
            // there are only 6 normals. The face number replaces them, so normals and faces must
            // stay in the same order.
            t->setNormalIndices(f, f, f);
            b->addTriangle(t);
        }
    }
    return b;
}

zuSmartPointer<zuImpGeometryBuilder2> moduleGrid(const char* name, int nx, int ny, bool normals)
{
    auto b = make<zuImpGeometryBuilder2>(name);
    b->setEntitySize(3);
    b->setEntityCount(nx * ny * 2);
    const int w = nx + 1;
    auto positions = make<zuImpGeometryPositions>("positions");
    positions->setCount(w * (ny + 1));
    for (int y = 0; y <= ny; ++y)
        for (int x = 0; x <= nx; ++x) positions->setVertex(y * w + x, zuVec3f(float(x), float(y), 0.f));
    b->appendModule(positions);
    zuSmartPointer<zuImpGeometryNormals> normalModule;
    if (normals) {
        normalModule = make<zuImpGeometryNormals>("normals");
        normalModule->setCount(1);
        normalModule->setNormal(0, zuVec3f(0, 0, 1));
        b->appendModule(normalModule);
    }
    int c = 0;
    for (int y = 0; y < ny; ++y)
        for (int x = 0; x < nx; ++x) {
            const int p = y * w + x;
            // c counts corners across all quads, six per quad, and ends at the entity count times
            // 3.
            for (int corner : {p, p + 1, p + w + 1, p, p + w + 1, p + w}) {
                positions->setIndex(c, corner);
                if (normalModule) normalModule->setIndex(c, 0);
                ++c;
            }
        }
    return b;
}

zuSmartPointer<zuImpGeometryBuilder2> moduleStrip(const char* name, int entities, int size, int positions)
{
    auto b = make<zuImpGeometryBuilder2>(name);
    b->setEntitySize(size);
    b->setEntityCount(entities);
    auto p = make<zuImpGeometryPositions>("positions");
    p->setCount(positions);
    // x is the position's own number, which the tests read back. The square in y keeps any three
    // different positions off a common line.
    for (int i = 0; i < positions; ++i) p->setVertex(i, zuVec3f(float(i), float(i * i), 1.f));
    b->appendModule(p);
    // The index count comes from the append above: 6 entities of 3 corners give 18. With 7
    // positions, corner 7 wraps to position 0.
    for (int c = 0; c < p->getIndexCount(); ++c) p->setIndex(c, c % positions);
    return b;
}

zuSmartPointer<zuImpGeometryShaderModule> shaderModule(zuImpGeometryBuilder2* builder, int count,
                                                       const std::vector<int>& perEntity)
{
    auto m = make<zuImpGeometryShaderModule>("shaders");
    // Must precede the append: a width of one whole entity gives the list one index per entity
    // instead of one per corner.
    m->setWidth(builder->getEntitySize());
    m->setCount(count);
    builder->appendModule(m);
    for (size_t e = 0; e < perEntity.size(); ++e) m->setIndex(int(e), perEntity[e]);
    return m;
}

zuGeometryAttr* geometryAttr(zuGeometry* geometry)
{
    return geometry ? zuGeometryAttr::dynamicCast(geometry->getGeometryAttr(0)) : nullptr;
}

std::vector<int> usedVertices(zuGeometryAttr* attr)
{
    std::vector<int> out;
    for (int k = 0; attr && k < attr->getUsedVertexCount(); ++k) out.push_back(attr->getUsedVertex(k));
    return out;
}

std::vector<zuVec3f> usedPositions(zuGeometryAttr* attr)
{
    std::vector<zuVec3f> out;
    for (int v : usedVertices(attr)) out.push_back(attr->getVertexArray()->getPosition(v));
    return out;
}

std::vector<int> ints(const Qel::Core::zuIntList* list)
{
    std::vector<int> out;
    for (int i = 0; list && i < list->getCount(); ++i) out.push_back(list->get(i));
    return out;
}

} // namespace exptest
