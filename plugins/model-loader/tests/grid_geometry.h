// A COLLADA geometry of a flat grid of side by side squares, for documents
// that need many triangles: the loader's tests and the fuzz seeds.
#pragma once

#include <string>

namespace importtest {

// The geometry `id` of (side + 1)^2 positions "p" and `triangles`
// triangles of the material symbol "m", two per square, row by row (past
// the last square they start again at the first).
inline std::string gridGeometry(const std::string& id, int side, int triangles)
{
    std::string positions, corners;
    for (int y = 0; y <= side; ++y)
        for (int x = 0; x <= side; ++x) positions += std::to_string(x) + " " + std::to_string(y) + " 0 ";
    for (int t = 0; t < triangles; ++t) {
        const int q = (t / 2) % (side * side), a = q / side * (side + 1) + q % side;
        const int c[3] = {a, t % 2 ? a + side + 2 : a + 1, t % 2 ? a + side + 1 : a + side + 2};
        for (int k : c) corners += std::to_string(k) + " ";
    }
    const int vertices = (side + 1) * (side + 1);
    return "<geometry id=\"" + id + "\"><mesh><source id=\"p\"><float_array id=\"pa\" count=\"" +
           std::to_string(3 * vertices) + "\">" + positions +
           "</float_array><technique_common><accessor source=\"#pa\" count=\"" + std::to_string(vertices) +
           "\" stride=\"3\"/></technique_common></source><vertices id=\"v\"><input semantic=\"POSITION\" "
           "source=\"#p\"/></vertices><triangles material=\"m\" count=\"" +
           std::to_string(triangles) + "\"><input semantic=\"VERTEX\" source=\"#v\" offset=\"0\"/><p>" +
           corners + "</p></triangles></mesh></geometry>";
}

} // namespace importtest
