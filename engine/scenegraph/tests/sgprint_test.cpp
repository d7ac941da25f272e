// The scene-graph outline: indents, instance lines of shared nodes,
// transform sources and the attribute lines with their counts.
#include "mesh_fixtures.h"
#include "sequence_fixture.h"

#include <zutest/captured.h>

#include <cctype>

namespace sgtest {
namespace {

// The outline with every hexadecimal address replaced by "@".
std::string outlineOf(zuNode* root, int depth = 0)
{
    std::string text = zuSgOutline(root, depth), out;
    for (size_t i = 0; i < text.size(); ++i) {
        // An address is known by what stands before it: "[" after a transform source, or ") "
        // after an attribute's class name. A hex digit must follow, so other brackets and blanks
        // are copied unchanged. Text after ") " that began with a hex digit would be taken for an
        // address too.
        const bool addressStart = (text[i] == '[' || (i > 0 && text[i - 1] == ')' && text[i] == ' ')) &&
                                  i + 1 < text.size() &&
                                  std::isxdigit(static_cast<unsigned char>(text[i + 1]));
        // The delimiter is kept. After an address, i rests on its last digit, so the loop's own
        // step goes on to the character behind it.
        out += text[i];
        if (!addressStart) continue;
        out += '@';
        while (i + 1 < text.size() && std::isxdigit(static_cast<unsigned char>(text[i + 1]))) ++i;
    }
    return out;
}

TEST(SgPrint, OutlineOfASharedAnimatedGraph)
{
    auto shared = make<zuGeometry>("shared");
    // Type 4 prints as tri strips; five strips of 8 make up the 40 vertices.
    auto strips = drawable(4, std::vector<zuVec3f>(40), 5, {8, 8, 8, 8, 8});
    shared->appendAttr(strips);
    auto blend = make<zuVertexBlendStateAttr>();
    blend->setState(2);
    shared->appendAttr(blend);
    auto empty = make<zuGeometryAttr>();
    shared->appendAttr(empty);
    auto moving = make<zuTransform>("moving");
    moving->setTransformSource(makeSequence({0, 1, 2}));
    moving->appendChild(shared);
    auto root = make<zuGroup>("root");
    // shared is reached three times. The first visit, below moving, prints its attributes; the
    // later ones print just an instance line, numbered from 1. The order of these appends
    // therefore decides where the full entry appears.
    root->appendChild(moving);
    root->appendChild(shared);
    root->appendChild(make<zuGroup>());
    zuGroup::dynamicCast(root->getChild(2))->appendChild(shared);

    EXPECT_EQ(outlineOf(root), "zuGroup named \"root\"\n"
                               "|--->zuTransform named \"moving\" : zuTransformSequence1_5[@] 3 keys\n"
                               "   |--->zuGeometry named \"shared\"\n"
                               "            -(zuGeometryAttr) @ 5 tri strips, 40 verts\n"
                               "            -(zuVertexBlendStateAttr) @ enable\n"
                               "            -(zuGeometryAttr) @ This geometry has no vertex data.\n"
                               "|---> * Instance number 1 of zuGeometry named \"shared\"\n"
                               "|--->zuGroup\n"
                               "   |---> * Instance number 2 of zuGeometry named \"shared\"\n");
}

TEST(SgPrint, StartDepthAndPrimitiveWords)
{
    EXPECT_EQ(zuSgOutline(nullptr, 0), "");
    auto g = make<zuGeometry>();
    // Types 0, 1, 3 and 5 have a word for their primitives; 9 has none and prints "-" without the
    // count of 2.
    for (int type : {0, 1, 3, 5, 9}) g->appendAttr(drawable(type, std::vector<zuVec3f>(6), 2));
    EXPECT_EQ(outlineOf(g, 2), "   |--->zuGeometry\n"
                               "            -(zuGeometryAttr) @ 2 points, 6 verts\n"
                               "            -(zuGeometryAttr) @ 2 lines, 6 verts\n"
                               "            -(zuGeometryAttr) @ 2 tris, 6 verts\n"
                               "            -(zuGeometryAttr) @ 2 fans, 6 verts\n"
                               "            -(zuGeometryAttr) @ -, 6 verts\n");
    // The arrow starts at column 0 for depth 1, at 3 for depth 2 and at 8 for depth 3, so the step
    // is not constant. The 17 characters are 8 blanks and 9 of the text.
    EXPECT_EQ(outlineOf(g, 3).substr(0, 17), "        |--->zuGe");
    // rfind with position 0 can match only at the start, which makes this a prefix test.
    EXPECT_EQ(zutest::captured([&] { zuSgPrint(g, 1); }).rfind("|--->zuGeometry\n     ", 0), 0u);
}

} // namespace
} // namespace sgtest
