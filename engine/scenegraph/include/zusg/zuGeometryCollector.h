// Geometry collectors of the effect shaders: while a collector scope lives,
// the render traversal's function of every geometry class is replaced by
// the scope's function and the scope's shader is the process-wide current
// shader that function serves. Scopes nest (the inner one wins while it
// lives); when a scope ends, whatever the walk returned, the functions and
// the current shader it replaced come back.
#pragma once

#include <zusg/zuTraversal.h>

#include <utility>
#include <vector>

namespace Qel::Sg {

class zuGeometryCollectorScope {
public:
    zuGeometryCollectorScope(zuTraversalFunction function, zuObject* shader);
    zuGeometryCollectorScope(const zuGeometryCollectorScope&) = delete;
    zuGeometryCollectorScope& operator=(const zuGeometryCollectorScope&) = delete;
    ~zuGeometryCollectorScope();

    // The shader of the innermost live scope (null outside every scope).
    static zuObject* getCurrentShader();

private:
    std::vector<std::pair<zuMetaObject*, zuTraversalFunction>> _saved;
    zuObject* _previousShader;
};

} // namespace Qel::Sg
