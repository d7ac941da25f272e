#include "walk_seeds.h"

#include <zucore/zuDirectory.h>
#include <zucore/zuMetaObject.h>
#include <zusg/zuSg.h>

#include <cstdint>
#include <cstdio>
#include <set>

#include "grid_geometry.h"

namespace vfuzz {

namespace {

using Qel::Core::zuAdopt;
using Qel::Core::zuSmartPointer;

// ---- COLLADA documents

const std::string kHead = "<?xml version=\"1.0\"?>\n"
                          "<COLLADA xmlns=\"http://www.collada.org/2005/11/COLLADASchema\" version=\"1.4.1\">"
                          "<asset><up_axis>Z_UP</up_axis></asset>\n";
const std::string kSceneEnd = "<scene><instance_visual_scene url=\"#s\"/></scene></COLLADA>\n";

std::string withScene(const std::string& libraries, const std::string& nodes)
{
    return kHead + libraries + "<library_visual_scenes><visual_scene id=\"s\">" + nodes +
           "</visual_scene></library_visual_scenes>" + kSceneEnd;
}

// A document whose node holds free-form content (an extra's technique).
std::string freeFormDocument(const std::string& content)
{
    return withScene("", "<node id=\"n\"><extra><technique profile=\"x\">" + content +
                             "</technique></extra></node>");
}

std::string attribute(int i) { return " a" + std::to_string(i) + "=\"" + std::to_string(i) + "\""; }

// One free-form element of as many attributes as the size takes.
std::string oneElementOfManyAttributes(size_t mostBytes)
{
    const size_t frame = freeFormDocument("<big/>").size();
    std::string attributes;
    for (int i = 0; frame + attributes.size() + attribute(i).size() <= mostBytes; ++i)
        attributes += attribute(i);
    return freeFormDocument("<big" + attributes + "/>");
}

// As many free-form elements of 1,000 attributes as the size takes.
std::string elementsOfAThousandAttributes(size_t mostBytes)
{
    constexpr int kAttributes = 1000;
    std::string element = "<big";
    for (int i = 0; i < kAttributes; ++i) element += attribute(i);
    element += "/>";
    const size_t frame = freeFormDocument("").size();
    std::string elements;
    while (frame + elements.size() + element.size() <= mostBytes) elements += element;
    return freeFormDocument(elements.empty() ? element : elements);
}

// As many plain nodes as the size takes.
std::string plainNodes(size_t mostBytes)
{
    const std::string node = "<node/>";
    const size_t frame = withScene("", "").size();
    std::string nodes;
    while (frame + nodes.size() + node.size() <= mostBytes) nodes += node;
    return withScene("", nodes);
}

// Entities that expand ten-fold at each of ten levels, in a node's name.
std::string entityExpansion()
{
    std::string declarations = "<!ENTITY l0 \"lol\">";
    for (int level = 1; level < 10; ++level) {
        std::string expansion;
        for (int i = 0; i < 10; ++i) expansion += "&l" + std::to_string(level - 1) + ";";
        declarations += "<!ENTITY l" + std::to_string(level) + " \"" + expansion + "\">";
    }
    std::string document = withScene("", "<node id=\"n\" name=\"&l9;\"/>");
    return document.insert(document.find("<COLLADA"), "<!DOCTYPE COLLADA [" + declarations + "]>\n");
}

// An external entity naming a system file, in a node's name.
std::string externalEntity()
{
    std::string document = withScene("", "<node id=\"n\" name=\"&e;\"/>");
    return document.insert(document.find("<COLLADA"),
                           "<!DOCTYPE COLLADA [<!ENTITY e SYSTEM \"file:///etc/hostname\">]>\n");
}

// One triangle with texture coordinates, bound to material i of `count`,
// each binding the texture of the image reference i.
std::string texturedDocument(const std::vector<std::string>& images)
{
    std::string imageLibrary, effects, materials, nodes;
    for (size_t i = 0; i < images.size(); ++i) {
        const std::string n = std::to_string(i);
        imageLibrary += "<image id=\"i" + n + "\"><init_from>" + images[i] + "</init_from></image>";
        effects += "<effect id=\"fx" + n +
                   "\"><profile_COMMON><newparam sid=\"s\"><surface type=\"2D\"><init_from>i" + n +
                   "</init_from></surface></newparam><newparam sid=\"t\"><sampler2D><source>s</source>"
                   "</sampler2D></newparam><technique sid=\"c\"><phong><diffuse><texture texture=\"t\" "
                   "texcoord=\"uv\"/></diffuse></phong></technique></profile_COMMON></effect>";
        materials += "<material id=\"m" + n + "\"><instance_effect url=\"#fx" + n + "\"/></material>";
        nodes += "<node><instance_geometry url=\"#g\"><bind_material><technique_common><instance_material "
                 "symbol=\"mm\" target=\"#m" +
                 n + "\"/></technique_common></bind_material></instance_geometry></node>";
    }
    const std::string geometry =
        "<geometry id=\"g\"><mesh><source id=\"p\"><float_array id=\"pa\" count=\"9\">0 0 0 1 0 0 0 1 0"
        "</float_array><technique_common><accessor source=\"#pa\" count=\"3\" "
        "stride=\"3\"/></technique_common>"
        "</source><source id=\"u\"><float_array id=\"ua\" count=\"6\">0 0 1 0 0 1</float_array>"
        "<technique_common><accessor source=\"#ua\" count=\"3\" stride=\"2\"/></technique_common></source>"
        "<vertices id=\"v\"><input semantic=\"POSITION\" source=\"#p\"/></vertices><triangles "
        "material=\"mm\" "
        "count=\"1\"><input semantic=\"VERTEX\" source=\"#v\" offset=\"0\"/><input semantic=\"TEXCOORD\" "
        "source=\"#u\" offset=\"0\" set=\"0\"/><p>0 1 2</p></triangles></mesh></geometry>";
    return withScene("<library_images>" + imageLibrary + "</library_images><library_effects>" + effects +
                         "</library_effects><library_materials>" + materials +
                         "</library_materials><library_geometries>" + geometry + "</library_geometries>",
                     nodes);
}

// Textures and documents named by references that try to leave the
// model's place: through an archive's "..", out of the folder, to another
// server, with a query, through a nested archive.
std::string referencesLeavingThePlace()
{
    std::string document = texturedDocument({
        "b.kmz/../decoy_beside.tga",
        "../decoy.tga",
        "ldir/../../decoy.tga",
        "/etc/hostname",
        "file:///etc/hostname",
        "http://127.0.0.1:8772/x.png",
        "//127.0.0.1:8772/x.png",
        "\\\\127.0.0.1:8772\\x.png",
        "duckCM.tga?x=1",
        "http://user:secret@127.0.0.1:8772/y.png",
        "outer.kmz/inner.kmz/t.png",
        "models.kmz/t.png",
    });
    const std::string documents =
        "<node><instance_node url=\"b.kmz/../other.dae#n\"/><instance_node "
        "url=\"outer.kmz/inner.kmz/doc.dae#n\"/>"
        "<instance_node url=\"http://127.0.0.1:8772/x.dae#n\"/><instance_node url=\"file:///etc/x.dae#n\"/>"
        "<instance_node url=\"../up.dae#n\"/></node>";
    return document.insert(document.find("</visual_scene>"), documents);
}

// Textures of large images: several names of one size, several sizes.
std::string largeTextures()
{
    return texturedDocument({"1024x1024.png", "1024x1024.png", "a_1024x1024.png", "b_1024x1024.png",
                             "c_1024x1024.png", "d_1024x1024.png", "e_1024x1024.png", "f_1024x1024.png",
                             "g_1024x1024.png", "1000x700.png", "1x1024.png"});
}

// Library nodes each instancing the next twice, in a second document
// (served as the document itself): 2^64 paths.
std::string libraryNodeChain()
{
    constexpr int kNodes = 64;
    std::string nodes;
    for (int i = 0; i < kNodes; ++i) {
        const std::string next = "<instance_node url=\"#L" + std::to_string(i + 1) + "\"/>";
        nodes += "<node id=\"L" + std::to_string(i) + "\">" + (i + 1 < kNodes ? next + next : "") + "</node>";
    }
    return withScene("<library_nodes>" + nodes + "</library_nodes>",
                     "<node><instance_node url=\"lib.dae#L0\"/></node>");
}

// A node instancing its namesake in the document one folder down twice:
// the document served there is this one, so the documents form a lattice.
std::string documentsNamingThemselves()
{
    return withScene("<library_nodes><node id=\"n\"><instance_node url=\"d/m.dae#n\"/>"
                     "<instance_node url=\"d/m.dae#n\"/></node></library_nodes>",
                     "<node><instance_node url=\"#n\"/></node>");
}

// A grid geometry instanced by as many nodes as the size takes, each
// binding a material of its own (each instance builds the geometry again).
std::string materialsThatDiffer(size_t mostBytes)
{
    constexpr int kSide = 30;
    const std::string geometry = "<library_geometries>" +
                                 importtest::gridGeometry("g", kSide, 2 * kSide * kSide) +
                                 "</library_geometries>";
    const std::string frame = withScene(
        geometry + "<library_effects></library_effects><library_materials></library_materials>", "");
    std::string effects, materials, nodes;
    for (int i = 0;; ++i) {
        const std::string n = std::to_string(i);
        const std::string effect = "<effect id=\"fx" + n +
                                   "\"><profile_COMMON><technique sid=\"t\"><phong>"
                                   "<diffuse><color>" +
                                   std::to_string(i % 100) +
                                   " 0 0 1</color></diffuse></phong></technique></profile_COMMON></effect>";
        const std::string material =
            "<material id=\"mat" + n + "\"><instance_effect url=\"#fx" + n + "\"/></material>";
        const std::string node = "<node><instance_geometry url=\"#g\"><bind_material><technique_common>"
                                 "<instance_material symbol=\"m\" target=\"#mat" +
                                 n + "\"/></technique_common></bind_material></instance_geometry></node>";
        const size_t size = frame.size() + effects.size() + materials.size() + nodes.size();
        if (i > 0 && size + effect.size() + material.size() + node.size() > mostBytes) break;
        effects += effect;
        materials += material;
        nodes += node;
    }
    return withScene(geometry + "<library_effects>" + effects + "</library_effects><library_materials>" +
                         materials + "</library_materials>",
                     nodes);
}

// Primitives whose offsets and counts lie.
std::string lyingPrimitives()
{
    return withScene("<library_geometries><geometry id=\"g\"><mesh><source id=\"p\"><float_array id=\"pa\" "
                     "count=\"9\">0 0 0 1 0 0 0 1 0</float_array><technique_common><accessor source=\"#pa\" "
                     "count=\"3\" stride=\"3\"/></technique_common></source><vertices id=\"v\"><input "
                     "semantic=\"POSITION\" source=\"#p\"/></vertices><triangles count=\"4294967295\"><input "
                     "semantic=\"VERTEX\" source=\"#v\" offset=\"4294967295\"/><p>0 1 2</p></triangles>"
                     "<polylist count=\"2\"><input semantic=\"VERTEX\" source=\"#v\" offset=\"0\"/><vcount>"
                     "2147483647 3</vcount><p>0 1 2</p></polylist></mesh></geometry></library_geometries>",
                     "<node><instance_geometry url=\"#g\"/></node>");
}

// ---- ZUB files

void appendU32(std::string& out, uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8) out.push_back(char((value >> shift) & 0xff));
}

void appendName(std::string& out, const std::string& name)
{
    appendU32(out, uint32_t(name.size()));
    out += name;
}

// A file of no class and no object whose external table names images.
std::string imageTable(const std::vector<std::string>& images)
{
    std::string bytes("ZUB\x1a", 4);
    appendU32(bytes, 1); // version
    appendU32(bytes, 0);
    appendU32(bytes, 0); // classes
    appendU32(bytes, uint32_t(images.size()));
    for (const std::string& image : images) {
        appendName(bytes, ""); // no info: an image beside the file
        appendName(bytes, image);
    }
    appendU32(bytes, 0); // objects
    appendU32(bytes, 0); // roots
    appendU32(bytes, 0); // infos
    Qel::Core::zuZUBFile::sealWrittenMemory(bytes);
    return bytes;
}

// A group "root" whose children are the roots of "d/a.zub" and "d/b.zub":
// the file served there is this one, so each level names both files of the
// next, one folder down.
std::string latticeOfItself()
{
    zuSmartPointer<Qel::Sg::zuGroup> root = zuAdopt(Qel::Sg::zuGroup::_instantiate());
    zuSmartPointer<Qel::Core::zuZUBFile> file = zuAdopt(Qel::Core::zuZUBFile::_instantiate());
    for (const char* next : {"d/a.zub", "d/b.zub"}) {
        zuSmartPointer<Qel::Sg::zuGroup> child = zuAdopt(Qel::Sg::zuGroup::_instantiate());
        root->appendChild(child);
        auto entry = zuAdopt(Qel::Core::zuExternalDirEntry::_instantiate());
        entry->setInfoName(next);
        entry->setObjectName("root");
        entry->setObject(child);
        file->insertExternalEntry(entry);
    }
    file->addObject(root, "root");
    std::string bytes;
    return file->writeToMemory(bytes) == 1 ? bytes : std::string();
}

// ---- the dictionary

// A dictionary entry: printable bytes as they are, others escaped.
std::string dictionaryEntry(const std::string& bytes)
{
    std::string line = "\"";
    for (unsigned char c : bytes) {
        if (c == '"' || c == '\\') {
            line += '\\';
            line += char(c);
        } else if (c >= 0x20 && c < 0x7f) {
            line += char(c);
        } else {
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
            line += escaped;
        }
    }
    return line + "\"\n";
}

} // namespace

const std::vector<WalkSeedRecipe>& walkSeedRecipes()
{
    static const std::vector<WalkSeedRecipe> recipes = {
        {"collada", "free_form_one_element.dae", oneElementOfManyAttributes},
        {"collada", "free_form_elements_of_1000.dae", elementsOfAThousandAttributes},
        {"collada", "plain_nodes.dae", plainNodes},
        {"collada", "materials_that_differ.dae", materialsThatDiffer},
        {"collada", "entity_expansion.dae", [](size_t) { return entityExpansion(); }},
        {"collada", "external_entity.dae", [](size_t) { return externalEntity(); }},
        {"collada", "references_leaving_the_place.dae", [](size_t) { return referencesLeavingThePlace(); }},
        {"collada", "large_textures.dae", [](size_t) { return largeTextures(); }},
        {"collada", "library_node_chain.dae", [](size_t) { return libraryNodeChain(); }},
        {"collada", "documents_naming_themselves.dae", [](size_t) { return documentsNamingThemselves(); }},
        {"collada", "lying_primitives.dae", [](size_t) { return lyingPrimitives(); }},
        {"zub", "lattice_of_itself.zub", [](size_t) { return latticeOfItself(); }},
        {"zub", "image_named_many_times.zub",
         [](size_t) { return imageTable(std::vector<std::string>(12, "1024x1024.png")); }},
        {"zub", "images_apart.zub",
         [](size_t) {
             return imageTable({"a_1024x1024.png", "b_1024x1024.png", "c_1024x1024.png", "d_1024x1024.png",
                                "e_1024x1024.png", "f_1024x1024.png", "g_1024x1024.png", "h_1024x1024.png",
                                "i_1024x1024.png"});
         }},
    };
    return recipes;
}

std::vector<WalkSeed> walkSeeds(size_t mostBytes)
{
    std::vector<WalkSeed> seeds;
    for (const WalkSeedRecipe& recipe : walkSeedRecipes())
        seeds.push_back({recipe.reader, recipe.name, recipe.make(mostBytes)});
    return seeds;
}

std::string zubDictionary()
{
    std::string dictionary = "# ZUB files: the format's fixed words, then every registered class and its\n"
                             "# fields by name as a file writes them (a 32-bit length, then the name).\n";
    dictionary += dictionaryEntry(std::string("ZUB\x1a\x01\0\0\0", 8));
    for (const char* word : {".zub", "d/", "root", ".png", "1024x1024.png", "1x1024.png"})
        dictionary += dictionaryEntry(word);
    // libFuzzer takes entries of at most 64 bytes.
    constexpr size_t kMostEntry = 64;
    std::set<std::string> names;
    for (int i = 0; i < Qel::Core::zuMetaObject::getRegisteredTypeCount(); ++i) {
        const Qel::Core::zuMetaObject* type = Qel::Core::zuMetaObject::getRegisteredType(i);
        names.insert(type->getName());
        for (const auto& field : type->getMetaFields()) names.insert(field->getName());
    }
    for (const std::string& name : names) {
        std::string written;
        appendName(written, name);
        if (!name.empty() && written.size() <= kMostEntry) dictionary += dictionaryEntry(written);
    }
    return dictionary;
}

} // namespace vfuzz
