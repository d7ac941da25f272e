#pragma once
// Materials of geometry instances: every primitive builder of an instanced
// geometry gets a "test_material" shader module whose one shader is made
// from the COLLADA material bound to the primitive: colours and opacity
// from the common profile of its effect ("phong", then "lambert", "blinn",
// "constant"), a diffuse texture channel, and the extra flags
// "double_sided", "faceted" and "wireframe". A primitive without a usable
// material gets the next colour of the palette.
#include <string>

class daeElement;
class daeDatabase;

namespace Qel::Exp {
class zuImpGeometryBuilder2;
class zuImpMultiTextureShaderBuilder;
} // namespace Qel::Exp

namespace collada {

class ColladaImporter;

struct BoundMaterial {
    daeElement* instanceMaterial = nullptr; // null: found by id
    daeElement* material = nullptr;         // null: none
};

// The material of the primitive's material symbol under the instance's
// "bind_material": the first "instance_material" of its common technique
// with that symbol and its target, else the material element whose id is
// the symbol.
BoundMaterial findMaterial(daeElement* bindMaterial, const std::string& symbol, daeDatabase* database);

// Fills the shader builder from the material; false when the chain from
// material to shading element breaks somewhere.
bool convertMaterial(ColladaImporter& importer, Qel::Exp::zuImpMultiTextureShaderBuilder& shader,
                     const BoundMaterial& bound, Qel::Exp::zuImpGeometryBuilder2& geometry);

// Gives the primitive's builder its shader module and shader.
void bindMaterial(ColladaImporter& importer, Qel::Exp::zuImpGeometryBuilder2& geometry, daeElement* primitive,
                  daeElement* instance);

} // namespace collada
