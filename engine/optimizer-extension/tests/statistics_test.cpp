// The statistics passes print their tables with the exact texts: the
// texture table (no images, names with and without folders), the geometry
// key and header, attribute lines (sorted and unsorted weights, no
// weights, primitive type 6) and morph-instance lines.
#include "ext_fixture.h"

#include <zucore/zuGeometryAttrs.h>
#include <zucore/zuTextureAttrs.h>
#include <zusg/zuMorph.h>

#include <cstdint>
#include <cstdio>

namespace exttest {
namespace {

using Qel::Attrs::zuGeometryAttr1_5;
using Qel::Gfx::zuVertexArray;

std::string spaces(size_t n) { return std::string(n, ' '); }
// `text` padded with blanks to `width` (on the right when `left`).
std::string pad(const std::string& text, size_t width, bool left)
{
    // Text already at or over the width comes back whole, as with a printf minimum width; the test
    // also keeps the unsigned subtraction from wrapping.
    const std::string fill = text.size() < width ? spaces(width - text.size()) : "";
    return left ? text + fill : fill + text;
}
// Keeps only the low 32 bits of the pointer, as eight hex digits. The longest result is ten
// characters and the terminator, so the buffer cannot cut it.
std::string address(const void* p)
{
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "0x%08x", unsigned(reinterpret_cast<uintptr_t>(p) & 0xFFFFFFFFu));
    return buffer;
}

// Returns what the pass prints. `keys` is appended to the [OPTIMIZATION1] section, so it must hold
// whole "key = value" lines. A failed ASSERT_TRUE leaves only the lambda, and the caller still
// compares the captured text.
std::string runTextures(zuNode* root, const std::string& keys = "")
{
    zuSmartPointer<Qel::Opt::zuDefaultManager> manager;
    std::unique_ptr<zuRegistry> registry;
    return captured([&] {
        auto pass = configuredPass<zuTextureStatistics>(
            "[OPTIMIZATION1]\nname = zuTextureStatistics\n" + keys, manager, registry);
        ASSERT_TRUE(pass);
        zuSmartPointer<zuNode> r(root);
        EXPECT_TRUE(pass->apply(r));
    });
}

const char* const kTextureHeader = "WIDTH HEIGHT DEPTH FORMAT SIZE (bytes) NAME\n";

TEST(TextureStatistics, SceneWithoutImages)
{
    // The temporary smart pointer lives until the full expression ends, so the raw root pointer
    // stays valid throughout the run.
    const std::string out = runTextures(make<zuGroup>("empty"));
    // "Total Size: 0" has 13 characters, so 18 blanks precede it.
    EXPECT_EQ(out, kTextureHeader + pad("Total Size: 0", 31, false) + " in 0 textures\n");
}

TEST(TextureStatistics, OneLinePerImageAndTheTotal)
{
    zuSmartPointer<zuGeometry> g = make<zuGeometry>("g");
    for (auto image : {uniformImage(4, 2, "tex/wood.png"), uniformImage(3, 1, "c:\\art\\sky.tga")}) {
        zuSmartPointer<Qel::Attrs::zuTextureAttr> t = make<Qel::Attrs::zuTextureAttr>();
        t->setImage(image, 0);
        g->addGeometryAttr(t);
    }
    // One line per image (in the order the scene's objects are met).
    const std::string wood = "    4      2     4      7           32 wood.png\n";
    // Sizes come to four bytes per pixel: 3 * 1 * 4 = 12 here and 4 * 2 * 4 = 32 for wood, 44
    // together. By default the folders are cut off at both slashes and backslashes.
    const std::string sky = "    3      1     4      7           12 sky.tga\n";
    const std::string total = pad("Total Size: 44", 31, false) + " in 2 textures\n";
    const std::string out = runTextures(g);
    // Either image may be met first, but the header must open the table and the total must close
    // it.
    EXPECT_TRUE(out == kTextureHeader + wood + sky + total || out == kTextureHeader + sky + wood + total)
        << out;
    // With the key set, names print as stored. The size before each name and the newline after it
    // make sure the whole name column is matched.
    const std::string full = runTextures(g, "useFullPath = true\n");
    EXPECT_NE(full.find(" 32 tex/wood.png\n"), std::string::npos) << full;
    EXPECT_NE(full.find(" 12 c:\\art\\sky.tga\n"), std::string::npos) << full;
}

const char* const kGeometryKey =
    "Key:\n(P)ositions (N)ormals Vertex(C)olors\n(T)extureCoordCount "
    "(B)lendWeightCount Blend(I)ndexCount\nPoint(S)priteSizes\n(T)rue (F)alse\n\n";

std::string geometryHeader()
{
    return pad("Vertex Format", 27, true) + " " + pad("Vertex Count", 12, true) + " " +
           pad("Primitive Count", 15, true) + " " + pad("Primitive Type", 30, true) + " " +
           pad("Attr Index", 10, true) + " " + pad("Weight Statistic", 40, true) + " Geometry Name\n";
}

std::string runGeometry(zuNode* root)
{
    zuSmartPointer<Qel::Opt::zuDefaultManager> manager;
    std::unique_ptr<zuRegistry> registry;
    return captured([&] {
        auto pass = configuredPass<zuGeometryStatistics>("[OPTIMIZATION1]\nname = zuGeometryStatistics\n",
                                                         manager, registry);
        ASSERT_TRUE(pass);
        zuSmartPointer<zuNode> r(root);
        EXPECT_TRUE(pass->apply(r));
    });
}

// The counts text of one line.
std::string counts(const std::string& format, int vertices, int primitives, const std::string& type,
                   int index)
{
    // `format` ends in a blank and is 28 characters long, filling the 27-wide heading and its
    // separator. A count of 5 becomes seven blanks, "5" and four blanks. The primitive count takes
    // 14 characters under a 15-wide heading, so the type starts one column early; the extra blank
    // callers append puts the weight text back under its heading.
    return format + pad(std::to_string(vertices), 8, false) + spaces(4) + " " +
           pad(std::to_string(primitives), 7, false) + spaces(7) + " " + pad(type, 30, true) + " " +
           pad(std::to_string(index), 5, false) + spaces(5) + " ";
}

// `weights` needs at least one vertex, and every row must be as long as the first, which sets the
// slot count. One empty row means one vertex without weights.
struct WeightCase {
    const char* name;
    std::vector<std::vector<float>> weights; // per vertex
    int primitiveType;
    const char* formatText;
    const char* typeText;
    const char* weightText;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// WeightCase.
void PrintTo(const WeightCase& c, std::ostream* os) { *os << c.name; }

class GeometryStatisticsLines : public testing::TestWithParam<WeightCase> {};

TEST_P(GeometryStatisticsLines, PrintsTheAttributeLine)
{
    const WeightCase& c = GetParam();
    const int slots = int(c.weights.front().size());
    zuSmartPointer<zuGeometryAttr1_5> attr = make<zuGeometryAttr1_5>();
    // These flags must agree with the P, N, C and T values in each case's `formatText`, and
    // `slots` with its B value.
    attr->configureVertexArray(Qel::Gfx::zuVertexFormat::make(true, true, false, 1, slots),
                               int(c.weights.size()));
    for (size_t v = 0; v < c.weights.size(); ++v)
        for (int w = 0; w < slots; ++w) attr->getVertexArray()->setWeight(int(v), w, c.weights[v][size_t(w)]);
    attr->setPrimitive(c.primitiveType, 7);
    zuSmartPointer<zuGeometry> g = make<zuGeometry>("limb");
    g->addGeometryAttr(make<Qel::Attrs::zuMaterialAttr>()); // not a geometry attribute: no line
    g->addGeometryAttr(attr);
    // The index is 1 because the material attribute takes position 0: attributes that print no
    // line still count.
    const std::string line = counts(c.formatText, int(c.weights.size()), 7, c.typeText, 1) + " " +
                             pad(c.weightText, 40, true) + " " + address(g.get()) + ": limb\n";
    EXPECT_EQ(runGeometry(g), kGeometryKey + geometryHeader() + line);
}

// The smallest weight is taken over the vertices' first weights: 0.7 and 0.8 give 0.700, although
// 0.1 occurs later. Equal neighbours (0.1, 0.1) still count as sorted, while 0.3 before 0.7 does
// not and prints no smallest weight. Case names become test names, so they must be unique and free
// of blanks.
INSTANTIATE_TEST_SUITE_P(
    Cases, GeometryStatisticsLines,
    testing::Values(WeightCase{"SortedWeights",
                               {{0.7f, 0.2f, 0.1f}, {0.8f, 0.1f, 0.1f}},
                               3,
                               "P=T N=T C=F T=1 B=3 I=0 S=0 ",
                               "ZU_GFX_DRAW_TRIANGLES",
                               "Weight sorted=T Smallest weight=0.700"},
                    WeightCase{"UnsortedWeights",
                               {{0.3f, 0.7f}},
                               4,
                               "P=T N=T C=F T=1 B=2 I=0 S=0 ",
                               "ZU_GFX_DRAW_TRIANGLE_STRIP",
                               "Weight sorted=F"},
                    WeightCase{"PrimitiveTypeSixNoWeights", {{}}, 6, "P=T N=T C=F T=1 B=0 I=0 S=0 ", "", ""}),
    [](const testing::TestParamInfo<WeightCase>& i) { return std::string(i.param.name); });

// The format and counts come from the base (5 vertices, 2 primitives), but the address and name
// are the instance's own. The index is 0 and the weight column stays blank.
TEST(GeometryStatistics, MorphInstanceDescribesItsBase)
{
    zuSmartPointer<Qel::Sg::zuMorphBase> base = make<Qel::Sg::zuMorphBase>();
    zuSmartPointer<zuVertexArray> va =
        zuAdopt(zuVertexArray::create(Qel::Gfx::zuVertexFormat::make(true, false, true), 5));
    base->setVertexArray(va);
    base->configurePrimitive(Qel::Gfx::ZU_GFX_DRAW_LINES, 2, 0);
    base->setMaxCoefficients(1);
    zuSmartPointer<Qel::Sg::zuMorphInstance> morph = make<Qel::Sg::zuMorphInstance>("face");
    morph->setBase(base);
    const std::string line = counts("P=T N=F C=T T=0 B=0 I=0 S=0 ", 5, 2, "ZU_GFX_DRAW_LINES", 0) + " " +
                             pad("", 40, true) + " " + address(morph.get()) + ": face (morphInstance)\n";
    EXPECT_EQ(runGeometry(morph), kGeometryKey + geometryHeader() + line);
}

} // namespace
} // namespace exttest
