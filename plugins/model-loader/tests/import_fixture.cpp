/*
 * Builds COLLADA documents as text, runs them through the parser and the importer, and reads back
 * what was built and reported. The text helpers nest: elements such as cubeGeometry, material and
 * instance go into a body, sceneWith adds the scene, and colladaText closes the document. They
 * refer to each other by plain id strings, so the ids passed to them must agree. importText parses
 * first and then runs the importer on the resulting root, with one set of notices for both. The
 * settings classes change state that outlives an importer and put it back in their destructors, so
 * a test keeps them as locals for as long as it imports.
 */
#include "import_fixture.h"

#include <QFile>
#include <cstring>
#include <gtest/gtest.h>
#include <zucore/zuGeometryAttrs.h>
#include <zucore/zuImage.h>

#include "collada/ImporterSettings.h"
#include "nuvra/system.h"

namespace importtest {
namespace {
// The settings and optimization scripts of the plug-in's sources stand for
// the installed ones.
const bool installFolderSet = [] {
    // Runs while the static objects of this file are initialised, ahead of the tests; the bool
    // exists only to make that happen. The order against static objects of other files is not
    // fixed, so none of those should read the install folder.
    nuvra::System::setInstallDirectory(QStringLiteral(MODEL_LOADER_SOURCE_DIR));
    return true;
}();
} // namespace

using Qel::Sg::zuGeometry;
using Qel::Sg::zuGroup;
using Qel::Sg::zuNode;

// Counts messages, not occurrences: a message that holds the text twice counts once. An empty text
// is found in every message, so it gives the number of failures.
int RecordedNotices::count(const std::string& part) const
{
    int n = 0;
    for (const Failure& f : failures)
        if (f.message.find(part) != std::string::npos) ++n;
    return n;
}

bool RecordedNotices::fetch(Qel::Core::zuLoadContext*, QByteArray& bytes,
                            const Qel::Core::zuReferenceTarget& target)
{
    // Noted before the lookup, so a location that turns out to be unreadable is listed too.
    fetched.push_back(target.location);
    // Pages are matched by the exact location string, so a key in `web` must be escaped just as
    // the importer asks for it, with "%20" for a blank.
    if (const auto page = web.find(target.location); page != web.end()) {
        bytes = QByteArray::fromStdString(page->second);
        return true;
    }
    // Local files are opened by the target's path, not by its location. On failure the bytes are
    // left as they were and only the result tells.
    QFile file(QString::fromStdString(target.path));
    if (!file.open(QIODevice::ReadOnly)) return false;
    bytes = file.readAll();
    return true;
}

std::vector<int> RecordedNotices::percents(int phase) const
{
    std::vector<int> out;
    for (auto [p, percent] : progressed)
        if (p == phase) out.push_back(percent);
    return out;
}

std::string repeated(const std::string& text, int times)
{
    std::string out;
    for (int i = 0; i < times; ++i) out += text;
    return out;
}

daeElement* Document::parse(const std::string& text, const std::string& path)
{
    // The text is handed over as a C string, so it ends at its first null byte.
    root = dom.load(path, text.c_str());
    result = dom.lastResult();
    return root;
}

// Null when the document was only parsed, and also when the run ended without scene info, as a
// cancelled one does.
zuNode* Imported::graph() const
{
    Qel::Sg::zuSceneInfo* info = importer ? importer->sceneInfo() : nullptr;
    return info ? info->getSceneGraph() : nullptr;
}

std::unique_ptr<Imported> importText(const std::string& text, int flags, bool parseOnly)
{
    // The importer keeps the address of the notices inside this object, so it lives on the heap,
    // where handing it to the caller does not move it. Imported declares the document ahead of the
    // importer, so the importer is destroyed first.
    auto out = std::make_unique<Imported>();
    out->document.parse(text);
    if (parseOnly) return out;
    out->importer =
        std::make_unique<collada::ColladaImporter>(Qel::Core::zuOutsideLoads, &out->document.notices);
    // After a failed parse the root is null; run then returns false, and `ran` tells the test so.
    out->ran = out->importer->run(out->document.root, out->document.database(), {.flags = flags});
    return out;
}

std::string cubeWithSymbol(const std::string& id)
{
    std::string g = cubeGeometry(id);
    // The 16 characters replaced are exactly "<triangles count", so cubeGeometry must keep writing
    // count as the first attribute; if it did not, replace would throw std::out_of_range.
    g.replace(g.find("<triangles count"), 16, "<triangles material=\"m\" count");
    return g;
}

std::string effect(const std::string& id, const std::string& technique, const std::string& before,
                   const std::string& params, const std::string& extras)
{
    // The extra texts land in three places: `before` ahead of the profile, `params` inside it
    // ahead of the technique, and `extras` behind it. COLLADA's schema fixes the order of child
    // elements, so they are not interchangeable.
    return "<effect id=\"" + id + "\">" + before + "<profile_COMMON>" + params +
           "<technique sid=\"common\">" + technique + "</technique></profile_COMMON>" + extras + "</effect>";
}

std::string material(const std::string& id, const std::string& effectId)
{
    return "<material id=\"" + id + "\"><instance_effect url=\"#" + effectId + "\"/></material>";
}

std::string instance(const std::string& geometry, const std::string& target, const std::string& inputs)
{
    // Without a target the whole binding is left out, `inputs` included. The symbol "m" takes
    // effect only on triangles that carry it, as those of cubeWithSymbol do.
    const std::string bind = target.empty()
                                 ? ""
                                 : "<bind_material><technique_common><instance_material symbol=\"m\" "
                                   "target=\"#" +
                                       target + "\">" + inputs +
                                       "</instance_material></technique_common></bind_material>";
    return "<instance_geometry url=\"#" + geometry + "\">" + bind + "</instance_geometry>";
}

std::string colladaText(const std::string& body, const std::string& asset)
{
    // Tests edit this text by searching for the XML declaration's end and for the whole created
    // element, so a change to either has to be made there too.
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
           "<COLLADA xmlns=\"http://www.collada.org/2005/11/COLLADASchema\" version=\"1.4.1\">\n"
           "<asset><created>2026-01-01T00:00:00</created><modified>2026-01-01T00:00:00</modified>" +
           asset + "</asset>\n" + body + "</COLLADA>\n";
}

std::string cubeGeometry(const std::string& id)
{
    // 8 corners, 6 face normals, 4 texture coordinates; 12 triangles with
    // (position, normal, uv) per corner.
    const int faces[6][4] = {{0, 2, 6, 4}, {1, 5, 7, 3}, {0, 4, 5, 1},
                             {2, 3, 7, 6}, {0, 1, 3, 2}, {4, 6, 7, 5}};
    std::string p;
    // The face number serves as normal index as well, so row f of `faces` must lie on the side
    // that normal f points to. Row 0 holds the corners with x = 0, and normal 0 is -1 0 0.
    for (int f = 0; f < 6; ++f) {
        const int* q = faces[f];
        // Each square is split along the diagonal from its first to its third corner, and the
        // texture corners are split alike. Face 0 with corners 0 2 6 4 gives "0 0 0 2 0 1 6 0 2"
        // and then "0 0 0 6 0 2 4 0 3".
        const int tri[2][3] = {{q[0], q[1], q[2]}, {q[0], q[2], q[3]}};
        const int uv[2][3] = {{0, 1, 2}, {0, 2, 3}};
        for (int t = 0; t < 2; ++t)
            for (int c = 0; c < 3; ++c)
                p += std::to_string(tri[t][c]) + " " + std::to_string(f) + " " + std::to_string(uv[t][c]) +
                     " ";
    }
    // Inner ids start with the geometry's id, so several cubes fit in one document. The offsets 0,
    // 1 and 2 follow the order in which the loop wrote position, normal and texture coordinate.
    return "<geometry id=\"" + id + "\" name=\"" + id +
           "\"><mesh>"
           "<source id=\"" +
           id + "-pos\"><float_array id=\"" + id +
           "-pos-a\" count=\"24\">0 0 0 1 0 0 0 1 0 1 1 0 0 0 1 1 0 1 0 1 1 1 1 1</float_array>"
           "<technique_common><accessor source=\"#" +
           id +
           "-pos-a\" count=\"8\" stride=\"3\"><param name=\"X\" type=\"float\"/><param name=\"Y\" "
           "type=\"float\"/><param name=\"Z\" type=\"float\"/></accessor></technique_common></source>"
           "<source id=\"" +
           id + "-nrm\"><float_array id=\"" + id +
           "-nrm-a\" count=\"18\">-1 0 0 1 0 0 0 -1 0 0 1 0 0 0 -1 0 0 1</float_array>"
           "<technique_common><accessor source=\"#" +
           id +
           "-nrm-a\" count=\"6\" stride=\"3\"/></technique_common></source>"
           "<source id=\"" +
           id + "-uv\"><float_array id=\"" + id +
           "-uv-a\" count=\"8\">0 0 1 0 1 1 0 1</float_array>"
           "<technique_common><accessor source=\"#" +
           id +
           "-uv-a\" count=\"4\" stride=\"2\"/></technique_common></source>"
           "<vertices id=\"" +
           id + "-vtx\"><input semantic=\"POSITION\" source=\"#" + id +
           "-pos\"/></vertices>"
           "<triangles count=\"12\"><input semantic=\"VERTEX\" source=\"#" +
           id + "-vtx\" offset=\"0\"/><input semantic=\"NORMAL\" source=\"#" + id +
           "-nrm\" offset=\"1\"/><input semantic=\"TEXCOORD\" source=\"#" + id +
           "-uv\" offset=\"2\" set=\"0\"/><p>" + p + "</p></triangles></mesh></geometry>";
}

std::string sceneWith(const std::string& nodes)
{
    // The scene's id is fixed, so a document can take this text only once.
    return "<library_visual_scenes><visual_scene id=\"vs\">" + nodes +
           "</visual_scene></library_visual_scenes><scene><instance_visual_scene url=\"#vs\"/></scene>";
}

int trianglesBelow(zuNode* node)
{
    int n = 0;
    for (zuGeometry* g : geometriesBelow(node))
        for (int i = 0; i < g->getGeometryAttrCount(); ++i)
            if (auto* attr = Qel::Attrs::zuGeometryAttr::dynamicCast(g->getGeometryAttr(i)))
                n += attr->getTriangleCount();
    return n;
}

std::vector<std::string> childNames(zuNode* node)
{
    std::vector<std::string> out;
    if (zuGroup* group = zuGroup::dynamicCast(node))
        for (int i = 0; i < group->getChildCount(); ++i) out.emplace_back(group->getChild(i)->getName());
    return out;
}

std::string fixturePath(const std::string& name) { return std::string(MODEL_LOADER_TEST_DATA) + "/" + name; }

DefaultSettings::DefaultSettings()
{
    // Loading comes first so that the reset has the last word on the options.
    collada::ensureImporterSettingsLoaded();
    collada::resetUiOptions();
}
DefaultSettings::~DefaultSettings() { collada::resetUiOptions(); }

GlobalSettingsFile::GlobalSettingsFile(const std::string& lines)
{
    // The lines need their own line ends, as only the section header gets one here. The file is
    // closed before the folder is set, so its whole text is on disk when the settings are read.
    // EXPECT is used because ASSERT cannot return from a constructor.
    collada::ensureImporterSettingsLoaded();
    QFile file(folder.filePath(collada::kGlobalSettingsFile));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray("[") + collada::kSettingsSection + "]\n" + QByteArray::fromStdString(lines));
    file.close();
    EXPECT_TRUE(collada::setGlobalSettingsFolder(folder.path()));
}

// The body runs before the member `folder` is destroyed, so the importer has let go of the folder
// by the time it is deleted.
GlobalSettingsFile::~GlobalSettingsFile() { collada::setGlobalSettingsFolder(QString()); }

std::string documentWithTextures(int count)
{
    std::string images, effects, materials, triangles, bindings;
    // One number ties each chain together: the triangles of symbol s3 are bound to material m3,
    // which uses effect f3, whose texture is image i3, the file t3.png. All triangles use the same
    // three corners, and one index selects both position and texture coordinate, since both inputs
    // have offset 0.
    for (int i = 0; i < count; ++i) {
        const std::string n = std::to_string(i);
        images += "<image id=\"i" + n + "\"><init_from>t" + n + ".png</init_from></image>";
        effects += "<effect id=\"f" + n +
                   "\"><profile_COMMON><technique sid=\"t\"><lambert><diffuse><texture "
                   "texture=\"i" +
                   n + "\" texcoord=\"UV\"/></diffuse></lambert></technique></profile_COMMON></effect>";
        materials += "<material id=\"m" + n + "\"><instance_effect url=\"#f" + n + "\"/></material>";
        triangles += "<triangles count=\"1\" material=\"s" + n +
                     "\"><input semantic=\"VERTEX\" source=\"#v\" offset=\"0\"/><input semantic=\"TEXCOORD\" "
                     "source=\"#uv\" offset=\"0\" set=\"0\"/><p>0 1 2</p></triangles>";
        bindings += "<instance_material symbol=\"s" + n + "\" target=\"#m" + n + "\"/>";
    }
    return colladaText(
        "<library_images>" + images + "</library_images><library_effects>" + effects +
        "</library_effects><library_materials>" + materials +
        "</library_materials><library_geometries><geometry id=\"g\"><mesh>"
        "<source id=\"pos\"><float_array id=\"pa\" count=\"9\">0 0 0 1 0 0 0 1 0</float_array>"
        "<technique_common><accessor source=\"#pa\" count=\"3\" stride=\"3\"/></technique_common></source>"
        "<source id=\"uv\"><float_array id=\"ua\" count=\"6\">0 0 1 0 0 1</float_array>"
        "<technique_common><accessor source=\"#ua\" count=\"3\" stride=\"2\"/></technique_common></source>"
        "<vertices id=\"v\"><input semantic=\"POSITION\" source=\"#pos\"/></vertices>" +
        triangles + "</mesh></geometry></library_geometries>" +
        sceneWith("<node id=\"n\"><instance_geometry url=\"#g\"><bind_material><technique_common>" +
                  bindings + "</technique_common></bind_material></instance_geometry></node>"));
}

QByteArray flatPng(int side, int shade)
{
    auto image = Qel::Core::zuAdopt(Qel::Gfx::zuImage::_instantiate());
    EXPECT_TRUE(image->allocateImageMemory(side, side, Qel::Gfx::ZU_GFX_TEXTURE_FORMAT_RGBA_8888_32));
    // Fills every byte, so alpha gets the shade as well: 128 gives pixels of 128, 128, 128, 128.
    // Only the low eight bits of the value count.
    std::memset(image->getPixels(), shade, image->getMemorySize());
    QTemporaryDir folder;
    const QString path = folder.filePath("flat.png");
    EXPECT_TRUE(image->saveAsPNG(path.toUtf8().constData()));
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    // The bytes are read before the temporary folder goes, which happens on return, after the file
    // has been closed.
    return file.readAll();
}

} // namespace importtest
