/*
 * Redirects the render functions of registered types derived from zuGeometry to a caller's
 * function while a scope object lives. The constructor saves each old function before replacing
 * it, and the destructor puts them back. Nested scopes must end in reverse order, since each
 * restores what it found.
 */
#include <zusg/zuAttrSet.h>
#include <zusg/zuCommonTraversal.h>
#include <zusg/zuGeometryCollector.h>

namespace Qel::Sg {

namespace {
// Shared by all scopes: it holds the innermost live scope's shader, and null outside them.
zuObject* gCurrentShader = nullptr;
} // namespace

zuGeometryCollectorScope::zuGeometryCollectorScope(zuTraversalFunction function, zuObject* shader)
    : _previousShader(gCurrentShader)
{
    gCurrentShader = shader;
    zuTraversalFunctionList* table = zuCommonTraversal::_getTraversalFunctions();
    zuMetaObject* geometry = zuGeometry::getClassMeta();
    if (!table || !geometry) return;
    for (int i = 0, n = zuMetaObject::getRegisteredTypeCount(); i < n; ++i) {
        zuMetaObject* type = zuMetaObject::getRegisteredType(i);
        if (!type || !type->isDerivedFrom(geometry)) continue;
        _saved.emplace_back(type, zuTraversal::_getFunction(table, type));
        zuTraversal::_setFunction(table, type, function);
    }
}

zuGeometryCollectorScope::~zuGeometryCollectorScope()
{
    if (zuTraversalFunctionList* table = zuCommonTraversal::_getTraversalFunctions())
        for (auto it = _saved.rbegin(); it != _saved.rend(); ++it)
            zuTraversal::_setFunction(table, it->first, it->second);
    gCurrentShader = _previousShader;
}

zuObject* zuGeometryCollectorScope::getCurrentShader() { return gCurrentShader; }

} // namespace Qel::Sg
