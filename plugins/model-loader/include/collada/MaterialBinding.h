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

// The common profile's shading of a material: its effect, profile,
// technique and shading element by the preference "phong", "lambert",
// "blinn", "constant" (null from the first link missing on).
struct MaterialShading {
    daeElement* effect = nullptr;
    daeElement* profile = nullptr;
    daeElement* technique = nullptr;
    daeElement* shading = nullptr;
    const char* model = ""; // the shading element's name
};
MaterialShading shadingOf(daeElement* material);
// The "texture" of the shading's "diffuse" (none for "constant"), or null.
daeElement* diffuseTexture(const MaterialShading& shading);
// The UV set a texture's "texcoord" names: the "input_set" of the instance
// material's first TEXCOORD "bind_vertex_input" of that semantic (0 without
// one), or the name read as a number for a material found by id; 0 for an
// empty name.
int boundUvSet(const std::string& texcoord, daeElement* instanceMaterial);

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
