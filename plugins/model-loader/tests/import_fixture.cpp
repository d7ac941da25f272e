#include "import_fixture.h"

#include <zucore/zuGeometryAttrs.h>

#include "collada/ImporterSettings.h"
#include "nuvra/system.h"

namespace importtest {
namespace {
// The settings and optimization scripts of the plug-in's sources stand for
// the installed ones.
const bool installFolderSet = [] {
    nuvra::System::setInstallDirectory(QStringLiteral(MODEL_LOADER_SOURCE_DIR));
    return true;
}();
} // namespace

using Qel::Sg::zuGeometry;
using Qel::Sg::zuGroup;
using Qel::Sg::zuNode;

int RecordedNotices::count(const std::string& part) const
{
    int n = 0;
    for (const Failure& f : failures)
        if (f.message.find(part) != std::string::npos) ++n;
    return n;
}

std::vector<int> RecordedNotices::percents(int phase) const
{
    std::vector<int> out;
    for (auto [p, percent] : progressed)
        if (p == phase) out.push_back(percent);
    return out;
}

daeElement* Document::parse(const std::string& text, const std::string& path)
{
    root = dom.load(path, text.c_str());
    result = dom.lastResult();
    return root;
}

zuNode* Imported::graph() const
{
    Qel::Sg::zuSceneInfo* info = importer ? importer->sceneInfo() : nullptr;
    return info ? info->getSceneGraph() : nullptr;
}

std::unique_ptr<Imported> importText(const std::string& text, int flags, bool parseOnly)
{
    auto out = std::make_unique<Imported>();
    out->document.parse(text);
    if (parseOnly) return out;
    out->importer = std::make_unique<collada::ColladaImporter>(&out->document.notices);
    out->ran = out->importer->run(QString(), out->document.root, out->document.database(), true, flags);
    return out;
}

std::string colladaText(const std::string& body, const std::string& asset)
{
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
    for (int f = 0; f < 6; ++f) {
        const int* q = faces[f];
        const int tri[2][3] = {{q[0], q[1], q[2]}, {q[0], q[2], q[3]}};
        const int uv[2][3] = {{0, 1, 2}, {0, 2, 3}};
        for (int t = 0; t < 2; ++t)
            for (int c = 0; c < 3; ++c)
                p += std::to_string(tri[t][c]) + " " + std::to_string(f) + " " + std::to_string(uv[t][c]) +
                     " ";
    }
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
    collada::ensureImporterSettingsLoaded();
    collada::resetUiOptions();
}
DefaultSettings::~DefaultSettings() { collada::resetUiOptions(); }

} // namespace importtest
