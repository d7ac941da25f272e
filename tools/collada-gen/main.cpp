// collada-gen: writes a COLLADA 1.4.1 document of a flat grid of n
// triangles, for tests and benchmarks of model importers.
//
//   collada-gen --triangles N [--normals] [--uv] [--materials K] [--images]
//               [--shared | --nodes M [--levels L]] [--up X_UP|Y_UP|Z_UP]
//               [--unit METRES] -o FILE
//
// The grid has ceil(N / 2) quads in rows of ceil(sqrt(N / 2)); the last
// quad keeps one triangle when N is odd. With --materials the triangles are
// split into K "triangles" primitives bound to K materials (phong effects
// of their own colour; with --images, a diffuse texture "texture<k>.png").
// With --shared the grid is a library node instanced twice by the scene.
// With --nodes M the scene holds M nodes, each with one instance of the
// grid; with --levels L as well, each of them instances instead a library
// node of M such nodes, L levels deep, so that the grid is used M^L times.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <zucore/zuFiles.h>

namespace {

// Bounds of --triangles, --materials, --nodes and --levels.
constexpr long long kMaxTriangles = 100000000;
constexpr int kMaxMaterials = 64;
constexpr long long kMaxNodes = 10000000;
constexpr int kMaxLevels = 8;

// Holds the command line once parse has read it. By default two triangles make one full quad,
// materials 0 means one primitive with no material, and nodes 0 means that --nodes was not given,
// since parse accepts no count below 1.
struct Options {
    long long triangles = 2;
    bool normals = false;
    bool uv = false;
    int materials = 0;
    bool images = false;
    bool shared = false;
    long long nodes = 0;
    int levels = 1;
    std::string up = "Z_UP";
    double unit = 1.0;
    std::string output;
};

void usage()
{
    std::fprintf(stderr, "usage: collada-gen --triangles N [--normals] [--uv] [--materials K] [--images] "
                         "[--shared | --nodes M [--levels L]] [--up X_UP|Y_UP|Z_UP] [--unit METRES] -o "
                         "FILE\n");
}

// A whole number from `least` to `most` in the whole word `text`.
bool wholeNumber(const char* text, long long least, long long most, long long& out)
{
    // strtoll reports overflow only through errno, which has to be cleared first because it may
    // hold an older error. end == text refuses a word with no digits, *end one with a tail: "5x"
    // stops at the x. out keeps its old value on failure.
    char* end = nullptr;
    errno = 0;
    const long long v = std::strtoll(text, &end, 10);
    if (errno || end == text || *end || v < least || v > most) return false;
    out = v;
    return true;
}

// False, with `error` naming the option or value, for a command line the
// program does not take.
bool parse(int argc, char** argv, Options& o, std::string& error)
{
    // Returns false in each case, so that a branch can set the message and leave parse at once.
    // The branches have moved i on by then, so argv[i] is the value.
    auto refuse = [&error](const std::string& option, const std::string& value, const std::string& what) {
        error = option + ": '" + value + "' is not " + what;
        return false;
    };
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // This list keeps argv[++i] below inside the array: a new option that reads a value has to
        // be named here too, or it would get the null pointer when it stands last.
        const bool takesValue = a == "--triangles" || a == "--materials" || a == "--nodes" ||
                                a == "--levels" || a == "--up" || a == "--unit" || a == "-o";
        if (takesValue && i + 1 >= argc) {
            error = a + " needs a value";
            return false;
        }
        long long n = 0;
        if (a == "--triangles") {
            if (!wholeNumber(argv[++i], 1, kMaxTriangles, n))
                return refuse(a, argv[i], "a whole number from 1 to " + std::to_string(kMaxTriangles));
            o.triangles = n;
        } else if (a == "--normals") {
            o.normals = true;
        } else if (a == "--uv") {
            o.uv = true;
        } else if (a == "--materials") {
            if (!wholeNumber(argv[++i], 0, kMaxMaterials, n))
                return refuse(a, argv[i], "a whole number from 0 to " + std::to_string(kMaxMaterials));
            o.materials = int(n);
        } else if (a == "--images") {
            o.images = true;
        } else if (a == "--shared") {
            o.shared = true;
        } else if (a == "--nodes") {
            if (!wholeNumber(argv[++i], 1, kMaxNodes, n))
                return refuse(a, argv[i], "a whole number from 1 to " + std::to_string(kMaxNodes));
            o.nodes = n;
        } else if (a == "--levels") {
            if (!wholeNumber(argv[++i], 1, kMaxLevels, n))
                return refuse(a, argv[i], "a whole number from 1 to " + std::to_string(kMaxLevels));
            o.levels = int(n);
        } else if (a == "--up") {
            o.up = argv[++i];
            if (o.up != "X_UP" && o.up != "Y_UP" && o.up != "Z_UP")
                return refuse(a, o.up, "X_UP, Y_UP or Z_UP");
        } else if (a == "--unit") {
            char* end = nullptr;
            const char* text = argv[++i];
            // strtod also reads inf and nan, and turns 1e999 into infinity. isfinite refuses
            // these, and nan needs it, since nan <= 0 is false.
            o.unit = std::strtod(text, &end);
            if (end == text || *end || !std::isfinite(o.unit) || o.unit <= 0)
                return refuse(a, text, "a number of metres above 0");
        } else if (a == "-o") {
            o.output = argv[++i];
        } else {
            error = a.size() > 1 && a[0] == '-' ? "unknown option " + a : "'" + a + "' is not an option";
            return false;
        }
    }
    // A texture hangs on an effect, so --images alone brings in one material. Done after the loop,
    // this works whatever the order of the options.
    if (o.images && o.materials < 1) o.materials = 1;
    // These rules span several options, so they wait until the whole line is read, and the first
    // broken one is reported. error has to be empty on entry, because an empty error means success
    // here.
    if (o.output.empty())
        error = "-o FILE is missing: the document is written to the file it names";
    else if (o.levels > 1 && o.nodes == 0)
        error = "--levels works only with --nodes";
    else if (o.shared && o.nodes > 0)
        error = "--shared and --nodes do not go together";
    return error.empty();
}

// Writes the document through the engine core's file, which is whole or
// absent: the text gathers in pieces of kPieceBytes.
class Writer {
public:
    explicit Writer(Qel::Core::zuFile& f) : file(f) {}
    // The text still in piece gets to the file only here, so the Writer must be gone before the
    // file is closed.
    ~Writer() { flush(); }
    // A copy would hold the same pending text and write it a second time when destroyed.
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;
    void text(const std::string& s)
    {
        piece += s;
        if (piece.size() >= kPieceBytes) flush();
    }
    void number(long long v) { text(std::to_string(v)); }
    void real(double v)
    {
        char digits[32];
        // Nine significant digits are enough to bring a float back exactly; one third becomes
        // 0.333333333. The longest results, such as -1.23456789e-308, have 16 characters and fit
        // in digits.
        std::snprintf(digits, sizeof digits, "%.9g", v);
        text(digits);
    }
    void flush()
    {
        if (!piece.empty()) file.write(piece.data(), piece.size());
        piece.clear();
    }

private:
    static constexpr std::size_t kPieceBytes = std::size_t(1) << 20;
    Qel::Core::zuFile& file;
    std::string piece;
};

// The M nodes of a level, each holding `content`.
void writeNodeLevel(const Options& o, const std::string& content, Writer& w)
{
    // The node is put together once and then appended M times. It has no id, so the repeats do not
    // clash.
    const std::string node = "<node>" + content + "</node>\n";
    for (long long k = 0; k < o.nodes; ++k) w.text(node);
}

// The scene's nodes of --nodes, and with --levels the library nodes
// "level1" ... they instance: level i holds the nodes of level i, which
// instance level i + 1; the deepest level's nodes instance the grid.
void writeNodes(const Options& o, const std::string& instance, Writer& w)
{
    // What a node of this level holds. With L = 3, level 0 instances level1, level 1 instances
    // level2, and level 2 holds the grid's instance.
    auto contentOf = [&](int level) {
        return level + 1 < o.levels ? "<instance_node url=\"#level" + std::to_string(level + 1) + "\"/>"
                                    : instance;
    };
    if (o.levels > 1) {
        w.text("<library_nodes>\n");
        // Deepest first: each library node is written after those it uses.
        for (int level = o.levels - 1; level >= 1; --level) {
            // For M = 3 and L = 3 this writes level2, then level1, with three nodes in each. The
            // scene adds three more: nine in the file, while the grid is used 27 times.
            w.text("<node id=\"level" + std::to_string(level) + "\">\n");
            writeNodeLevel(o, contentOf(level), w);
            w.text("</node>\n");
        }
        w.text("</library_nodes>\n");
    }
    w.text("<library_visual_scenes><visual_scene id=\"scene\">\n");
    writeNodeLevel(o, contentOf(0), w);
    w.text("</visual_scene></library_visual_scenes>\n");
}

// Writes the document from top to bottom in one pass; only the grid's instance is held as a
// string, since its place depends on the options. The options must have come through parse, which
// makes images imply a material and keeps shared and nodes apart. References match because both
// ends use the same number k.
void writeDocument(const Options& o, Writer& w)
{
    // For 9 triangles: 5 quads, 3 columns, 2 rows, 4 points across and 12 points in total. The
    // last row may lack quads, here one, but its points are still written, so the index formula
    // below holds throughout.
    const long long quads = (o.triangles + 1) / 2;
    const long long columns = std::max(1LL, (long long)std::ceil(std::sqrt(double(quads))));
    const long long rows = (quads + columns - 1) / columns;
    const long long width = columns + 1;
    const long long points = width * (rows + 1);
    const int groups = std::max(1, o.materials);

    w.text("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<COLLADA "
           "xmlns=\"http://www.collada.org/2005/11/COLLADASchema\" version=\"1.4.1\">\n<asset>"
           "<created>2026-01-01T00:00:00</created><modified>2026-01-01T00:00:00</modified><unit meter=\"");
    w.real(o.unit);
    w.text("\" name=\"unit\"/><up_axis>" + o.up + "</up_axis></asset>\n");

    // Images, effects and materials.
    if (o.images) {
        w.text("<library_images>");
        for (int k = 0; k < groups; ++k)
            w.text("<image id=\"image" + std::to_string(k) + "\"><init_from>texture" + std::to_string(k) +
                   ".png</init_from></image>");
        w.text("</library_images>\n");
    }
    if (o.materials > 0) {
        w.text("<library_effects>");
        for (int k = 0; k < groups; ++k) {
            const std::string id = std::to_string(k);
            // A COLLADA 1.4 texture reaches its image in steps: the texture names the sampler, the
            // sampler its surface, and the surface the image, so these have to share the number.
            w.text("<effect id=\"effect" + id + "\"><profile_COMMON>");
            if (o.images)
                w.text("<newparam sid=\"surface" + id + "\"><surface type=\"2D\"><init_from>image" + id +
                       "</init_from></surface></newparam><newparam sid=\"sampler" + id +
                       "\"><sampler2D><source>surface" + id + "</source></sampler2D></newparam>");
            w.text("<technique sid=\"common\"><phong><diffuse>");
            if (o.images)
                w.text("<texture texture=\"sampler" + id + "\" texcoord=\"UVSET0\"/>");
            else {
                w.text("<color>");
                w.real((k % 3) == 0 ? 1.0 : 0.2);
                w.text(" ");
                w.real((k % 3) == 1 ? 1.0 : 0.2);
                w.text(" ");
                w.real((k % 3) == 2 ? 1.0 : 0.2);
                w.text(" 1</color>");
            }
            w.text("</diffuse></phong></technique></profile_COMMON></effect>");
        }
        w.text("</library_effects>\n<library_materials>");
        for (int k = 0; k < groups; ++k)
            w.text("<material id=\"material" + std::to_string(k) + "\"><instance_effect url=\"#effect" +
                   std::to_string(k) + "\"/></material>");
        w.text("</library_materials>\n");
    }

    // The grid.
    w.text("<library_geometries><geometry id=\"grid\" name=\"grid\"><mesh>\n<source id=\"grid-positions\">"
           "<float_array id=\"grid-positions-array\" count=\"");
    // float_array counts single numbers, whereas the accessor after it counts points of stride 3.
    // The 12 points of the example above give 36 and 12.
    w.number(points * 3);
    w.text("\">");
    // Both loops run one past the quads, as n quads in a row need n + 1 points. Point (x, y) gets
    // index y * width + x, on which the corners further down depend.
    for (long long y = 0; y <= rows; ++y)
        for (long long x = 0; x < width; ++x) {
            w.number(x);
            w.text(" ");
            w.number(y);
            w.text(" 0 ");
        }
    w.text("</float_array><technique_common><accessor source=\"#grid-positions-array\" count=\"");
    w.number(points);
    w.text("\" stride=\"3\"><param name=\"X\" type=\"float\"/><param name=\"Y\" type=\"float\"/><param "
           "name=\"Z\" type=\"float\"/></accessor></technique_common></source>\n");
    // The grid is flat, so one normal along Z serves it; each corner refers to it with index 0.
    if (o.normals)
        w.text("<source id=\"grid-normals\"><float_array id=\"grid-normals-array\" count=\"3\">0 0 "
               "1</float_array>"
               "<technique_common><accessor source=\"#grid-normals-array\" count=\"1\" stride=\"3\"><param "
               "name=\"X\" type=\"float\"/><param name=\"Y\" type=\"float\"/><param name=\"Z\" "
               "type=\"float\"/></accessor></technique_common></source>\n");
    if (o.uv) {
        w.text("<source id=\"grid-uv\"><float_array id=\"grid-uv-array\" count=\"");
        w.number(points * 2);
        w.text("\">");
        for (long long y = 0; y <= rows; ++y)
            for (long long x = 0; x < width; ++x) {
                // Runs from 0 at the first column to 1 at the last, in the same point order as the
                // positions, so that one index fits both sources.
                w.real(double(x) / double(columns));
                w.text(" ");
                w.real(double(y) / double(rows));
                w.text(" ");
            }
        w.text("</float_array><technique_common><accessor source=\"#grid-uv-array\" count=\"");
        w.number(points);
        w.text("\" stride=\"2\"><param name=\"S\" type=\"float\"/><param name=\"T\" "
               "type=\"float\"/></accessor></technique_common></source>\n");
    }
    w.text("<vertices id=\"grid-vertices\"><input semantic=\"POSITION\" "
           "source=\"#grid-positions\"/></vertices>\n");

    // Triangles t of group k: those with t % groups == k.
    for (int k = 0; k < groups; ++k) {
        // The count stands ahead of the indices, so the triangles are counted first, with the
        // steps of the writing loop. 7 triangles in 3 groups give 3, 2 and 2.
        long long count = 0;
        for (long long t = k; t < o.triangles; t += groups) ++count;
        // With more materials than triangles the later groups are empty and get no primitive,
        // though their materials are still defined and bound.
        if (count == 0) continue;
        w.text("<triangles count=\"");
        w.number(count);
        w.text("\"");
        if (o.materials > 0) w.text(" material=\"material" + std::to_string(k) + "\"");
        w.text("><input semantic=\"VERTEX\" source=\"#grid-vertices\" offset=\"0\"/>");
        // Offsets are handed out in the order VERTEX, NORMAL, TEXCOORD, skipping those not asked
        // for. The indices in p must follow the same order, or a reader would mix them up.
        int offset = 1;
        if (o.normals)
            w.text("<input semantic=\"NORMAL\" source=\"#grid-normals\" offset=\"" +
                   std::to_string(offset++) + "\"/>");
        if (o.uv)
            w.text("<input semantic=\"TEXCOORD\" source=\"#grid-uv\" offset=\"" + std::to_string(offset++) +
                   "\" set=\"0\"/>");
        w.text("<p>");
        for (long long t = k; t < o.triangles; t += groups) {
            // Each pair of triangles shares a quad. With 7 triangles, 2 columns and a width of 3,
            // t = 6 lies in quad 3 at x = 1, y = 1; its corners are a = 4, b = 5, c = 8 and, t
            // being even, it is written as 4 5 8.
            const long long q = t / 2, x = q % columns, y = q / columns;
            const long long a = y * width + x, b = a + 1, c = a + width + 1, d = a + width;
            // Both halves share the diagonal from a to c and run counterclockwise seen from +Z,
            // which agrees with the normal 0 0 1.
            const long long corners[2][3] = {{a, b, c}, {a, c, d}};
            for (long long corner : corners[t % 2]) {
                w.number(corner);
                w.text(" ");
                if (o.normals) w.text("0 ");
                if (o.uv) {
                    w.number(corner);
                    w.text(" ");
                }
            }
        }
        w.text("</p></triangles>\n");
    }
    w.text("</mesh></geometry></library_geometries>\n");

    // The instance of the grid, with its materials bound.
    std::string instance = "<instance_geometry url=\"#grid\">";
    if (o.materials > 0) {
        instance += "<bind_material><technique_common>";
        for (int k = 0; k < groups; ++k) {
            const std::string id = std::to_string(k);
            instance += "<instance_material symbol=\"material" + id + "\" target=\"#material" + id + "\">";
            if (o.images)
                instance +=
                    "<bind_vertex_input semantic=\"UVSET0\" input_semantic=\"TEXCOORD\" input_set=\"0\"/>";
            instance += "</instance_material>";
        }
        instance += "</technique_common></bind_material></instance_geometry>";
    } else {
        // Nothing goes inside the element, so its closing > is turned into /> to end it at once.
        instance.back() = '/';
        instance += '>';
    }
    if (o.nodes > 0) {
        writeNodes(o, instance, w);
    } else if (o.shared) {
        w.text("<library_nodes><node id=\"grid-node\" name=\"grid-node\">" + instance +
               "</node></library_nodes>\n");
        w.text("<library_visual_scenes><visual_scene id=\"scene\"><node id=\"first\"><instance_node "
               "url=\"#grid-node\"/></node><node id=\"second\"><translate>0 0 1</translate><instance_node "
               "url=\"#grid-node\"/></node></visual_scene></library_visual_scenes>\n");
    } else {
        w.text(
            "<library_visual_scenes><visual_scene id=\"scene\"><node id=\"grid-node\" name=\"grid-node\">" +
            instance + "</node></visual_scene></library_visual_scenes>\n");
    }
    w.text("<scene><instance_visual_scene url=\"#scene\"/></scene>\n</COLLADA>\n");
}

} // namespace

// Returns 0 when the document is written, 1 when the file fails and 2 when parse refuses the
// command line, which happens before a file is opened, so that an existing one is left alone.
int main(int argc, char** argv)
{
    Options o;
    std::string error;
    if (!parse(argc, argv, o, error)) {
        std::fprintf(stderr, "collada-gen: %s\n", error.c_str());
        usage();
        return 2;
    }
    Qel::Core::zuSmartPointer<Qel::Core::zuFile> file = Qel::Core::zuFile::_instantiateRef();
    if (!file->open(o.output.c_str(), "wb")) {
        std::fprintf(stderr, "collada-gen: %s %s\n", o.output.c_str(), file->getError());
        return 1;
    }
    {
        // The Writer lives in a block of its own so that its destructor hands over the last piece
        // before close is called.
        Writer w(*file);
        writeDocument(o, w);
    }
    if (!file->close()) {
        std::fprintf(stderr, "collada-gen: %s %s\n", o.output.c_str(), file->getError());
        return 1;
    }
    return 0;
}
