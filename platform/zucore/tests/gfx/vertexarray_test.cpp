// Vertex formats, vertex arrays and index arrays.
#include <zucore/zuVertexArray.h>
#include "../zub_roundtrip.h"
#include <zucore/zuReport.h>

#include <gtest/gtest.h>

using namespace Qel::Core;
using namespace Qel::Gfx;
using Qel::Math::zuVec2f;
using Qel::Math::zuVec3f;
using Qel::Math::zuVec4f;

namespace {

// Swallows the reports that a test provokes on purpose. Each use puts the old handler back
// afterwards.
int quiet(int, const char*) { return 0; }

TEST(VertexFormat, FieldsAndCombinations)
{
    // The arguments are position, normal and colour, then the numbers of texture sets, weights and
    // blend indices. The check below pins where each goes: flags in the lowest bits, weights from
    // bit 4, blend indices from bit 8, texture sets from bit 16.
    uint32_t f = zuVertexFormat::make(true, true, false, 2, 3, 4);
    EXPECT_EQ(f, 0x1 | 0x2 | (2u << 16) | (3u << 4) | (4u << 8));
    // The tangent flag and a count of one in the point size field at bit 20 are added by hand, as
    // make was given neither.
    zuVertexFormat v(f | zuVertexFormat::kTangent | (1u << 20));
    EXPECT_TRUE(v.hasPosition());
    EXPECT_FALSE(v.hasColor());
    EXPECT_EQ(v.getTextureSetCount(), 2);
    EXPECT_EQ(v.getWeightCount(), 3);
    EXPECT_EQ(v.getBlendIndexCount(), 4);
    EXPECT_EQ(v.getPointSizeCount(), 1);
    EXPECT_TRUE(v.hasTangent());
    // 12 + 12 + 3 x 4 + 4 + 2 x 8 + 4 + 12
    EXPECT_EQ(zuVertexFormat::getVertexSize(v), 72u);

    uint32_t a = zuVertexFormat::make(true, true, false, 3, 2, 0);
    uint32_t b = zuVertexFormat::make(true, false, true, 1, 4, 1);
    // The counts are combined as numbers, not bit by bit: AND takes the smaller and OR the
    // greater. For weights of 2 and 4 a plain & would give 0 and a plain | would give 6, where 2
    // and 4 are expected.
    EXPECT_EQ(zuVertexFormat::AND(a, b), zuVertexFormat::make(true, false, false, 1, 2, 0));
    EXPECT_EQ(zuVertexFormat::OR(a, b), zuVertexFormat::make(true, true, true, 3, 4, 1));
}

TEST(VertexArray, ComponentsPerVertex)
{
    // Two texture sets, two weights and two blend indices, but no tangent, so that both a missing
    // component and a missing set can be tried below.
    uint32_t f = zuVertexFormat::make(true, true, true, 2, 2, 2);
    zuSmartPointer<zuVertexArray> va = zuAdopt(zuVertexArray::create(f, 3));
    ASSERT_NE(va, nullptr);
    EXPECT_EQ(va->getVertexCount(), 3);
    va->setPosition(1, {1, 2, 3});
    va->setNormal(1, {0, 0, 1});
    va->setColor(1, zuVec4f(1, 0.5f, 0, 1));
    // Takes the set first and the vertex second, unlike setWeight and setBlendIndex, which take
    // the vertex first. This is set 1 of vertex 2.
    va->setTextureCoord(1, 2, {0.25f, 0.75f});
    const float w[2] = {0.3f, 0.7f};
    const uint8_t idx[2] = {5, 9};
    va->setVertexBlendData(2, w, idx);

    EXPECT_EQ(va->getPosition(1), zuVec3f(1, 2, 3));
    EXPECT_EQ(va->getNormal(1), zuVec3f(0, 0, 1));
    // A packed colour has alpha in the top byte, then red, green and blue. The green of 0.5 is
    // 127.5 out of 255 and is rounded up to 0x80.
    EXPECT_EQ(va->getColor(1), 0xFFFF8000u);
    EXPECT_EQ(va->getTextureCoord(1, 2), zuVec2f(0.25f, 0.75f));
    EXPECT_EQ(va->getTextureCoord(0, 2), zuVec2f(0, 0)); // the other set untouched
    EXPECT_FLOAT_EQ(va->getWeight(2, 1), 0.7f);
    EXPECT_EQ(va->getBlendIndex(2, 0), 5);
    EXPECT_EQ(va->getPosition(0), zuVec3f(0, 0, 0)); // new vertices are zero

    // Out of range and absent components are ignored / read as zero.
    va->setPosition(3, {9, 9, 9});
    va->setPosition(-1, {9, 9, 9});
    // The sets are 0 and 1, so set 2 is absent.
    va->setTextureCoord(2, 0, {9, 9});
    // Vertex 0 exists but has weights 0 and 1 only. The write must not spill into the weights of
    // vertex 1, which follow directly.
    va->setWeight(0, 2, 9);
    va->setTangent(0, {9, 9, 9});
    EXPECT_EQ(va->getPosition(3), zuVec3f());
    EXPECT_EQ(va->getTangent(0), zuVec3f());
    EXPECT_EQ(va->getWeight(0, 2), 0.0f);

    // Direct access: pointer, stride, count.
    int stride = 0, count = 0;
    // The texture sets have component numbers in a row, so adding 1 to the first one opens set 1.
    auto* tex = static_cast<zuVec2f*>(
        va->openComponent(zuVertexArray::kTextureComponent0 + 1, zuVertexArray::kRead, &stride, &count));
    ASSERT_NE(tex, nullptr);
    // Two floats with no gap between vertices, which is why tex can be indexed like a plain array
    // below.
    EXPECT_EQ(stride, 8);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(tex[2], zuVec2f(0.25f, 0.75f));
    auto* weights = static_cast<float*>(
        va->openComponent(zuVertexArray::kWeightComponent, zuVertexArray::kRead, &stride));
    EXPECT_EQ(stride, 8);
    // The weights of a vertex lie side by side, so weight j of vertex v is at v * 2 + j: weight 1
    // of vertex 2 is element 5.
    EXPECT_FLOAT_EQ(weights[2 * 2 + 1], 0.7f);
    // A missing component gives null and also sets the stride to 0, replacing the 8 left by the
    // call before.
    EXPECT_EQ(va->openComponent(zuVertexArray::kTangentComponent, zuVertexArray::kRead, &stride), nullptr);
    EXPECT_EQ(stride, 0);
}

TEST(VertexArray, ReconfigureKeepsSharedComponents)
{
    zuSmartPointer<zuVertexArray> va =
        zuAdopt(zuVertexArray::create(zuVertexFormat::make(true, false, false, 2, 1, 0), 3));
    for (int i = 0; i < 3; ++i) {
        va->setPosition(i, {float(i), 0, 0});
        // Only set 1 gets values, and it is the set dropped below. Set 0 must stay zero and not
        // take over the coordinates of set 1.
        va->setTextureCoord(1, i, {float(i), 1});
        va->setWeight(i, 0, 0.5f * i);
    }
    // Add normals and a weight, drop a texture set, grow to 4 vertices.
    ASSERT_TRUE(va->configure(zuVertexFormat::make(true, true, false, 1, 2, 0), 4, 7));
    // The last argument of configure is the usage, which is handed back as it was given.
    EXPECT_EQ(va->getUsage(), 7);
    EXPECT_EQ(va->getPosition(2), zuVec3f(2, 0, 0));
    // Vertex 3 is new, and so are the normals of the old vertices: whatever configure adds starts
    // as zero.
    EXPECT_EQ(va->getPosition(3), zuVec3f(0, 0, 0));
    EXPECT_EQ(va->getNormal(2), zuVec3f(0, 0, 0));
    EXPECT_EQ(va->getTextureCoord(0, 2), zuVec2f(0, 0)); // set 0 kept (it was zero)
    // Weights have to be moved, not copied as one block, since their number per vertex grew from
    // one to two. Vertex 2 keeps 0.5 * 2 = 1.0 as its first weight and gets 0 as its second.
    EXPECT_FLOAT_EQ(va->getWeight(2, 0), 1.0f);
    EXPECT_FLOAT_EQ(va->getWeight(2, 1), 0.0f);
    // Shrink.
    ASSERT_TRUE(va->configure(va->getFormat(), 1));
    EXPECT_EQ(va->getVertexCount(), 1);
    // Vertex 1 is now out of range, so it reads as zero although it held (1, 0, 0) before.
    EXPECT_EQ(va->getPosition(1), zuVec3f());
    zuReportHandler old = zuSetReportHandler(&quiet);
    // A negative count is refused with false; the handler is replaced around it so that no report
    // reaches the test output.
    EXPECT_FALSE(va->configure(va->getFormat(), -1));
    zuSetReportHandler(old);
}

TEST(VertexArray, CopyVertexUnderAFormat)
{
    uint32_t full = zuVertexFormat::make(true, true, true, 1, 0, 0);
    zuSmartPointer<zuVertexArray> src = zuAdopt(zuVertexArray::create(full, 2));
    zuSmartPointer<zuVertexArray> dst = zuAdopt(zuVertexArray::create(full, 2));
    src->setPosition(1, {1, 2, 3});
    src->setNormal(1, {0, 1, 0});
    src->setColor(1, 0x11223344u);
    src->setTextureCoord(0, 1, {5, 6});
    // Target and its vertex come first, then source and its vertex. The format limits what is
    // copied: position and colour pass, while the normal and texture set that both arrays have are
    // left alone.
    zuVertexArray::copyVertex(dst, 0, src, 1, zuVertexFormat::make(true, false, true, 0));
    EXPECT_EQ(dst->getPosition(0), zuVec3f(1, 2, 3));
    EXPECT_EQ(dst->getColor(0), 0x11223344u);
    EXPECT_EQ(dst->getNormal(0), zuVec3f()); // not in the copy format
    EXPECT_EQ(dst->getTextureCoord(0, 0), zuVec2f());
}

TEST(VertexArray, FilesAndCopiesKeepTheData)
{
    zuSmartPointer<zuVertexArray> va =
        zuAdopt(zuVertexArray::create(zuVertexFormat::make(true, false, true, 1, 1, 1), 2));
    va->setPosition(1, {4, 5, 6});
    va->setColor(0, 0xFF00FF00u);
    va->setTextureCoord(0, 1, {0.5f, 0.5f});
    va->setBlendIndex(1, 0, 3);
    zuSmartPointer<zuObject> copy = va->createCopyRef();
    // The comparison goes by content: it holds for a fresh copy and fails below once a single
    // position differs.
    EXPECT_TRUE(copy->isAlikeShallow(va));
    static_cast<zuVertexArray*>(copy.get())->setPosition(1, {0, 0, 0});
    EXPECT_EQ(va->getPosition(1), zuVec3f(4, 5, 6)); // the copy has its own blocks
    EXPECT_FALSE(copy->isAlikeShallow(va));

    // Writes the array to bytes in memory and reads it back as a new object, so what follows
    // checks the stored form and not the array above.
    zuSmartPointer<zuZUBFile> r = zutest::zubRead(zutest::zubBytes({va}), zuVertexArray::getClassMeta());
    ASSERT_EQ(r->getRootCount(), 1) << r->getLastError();
    EXPECT_TRUE(r->wasReadWhole());
    auto* back = zuVertexArray::dynamicCast(r->getRoot(0));
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(back->isAlikeShallow(va));
    EXPECT_EQ(back->getTextureCoord(0, 1), zuVec2f(0.5f, 0.5f));
    EXPECT_EQ(back->getBlendIndex(1, 0), 3);

    // A file that claims more vertices than its blocks hold is emptied.
    zuSmartPointer<zuVertexArray> liar =
        zuAdopt(zuVertexArray::create(zuVertexFormat::make(true, false, false), 2));
    // Sets the count field directly instead of going through configure, so the blocks keep their
    // room for two vertices while the count says a million.
    zuVertexArray::k_vertexCount->setFromText(liar, "1000000");
    zuReportHandler old = zuSetReportHandler(&quiet);
    // r now holds the second file, so back has to be fetched from it again before it is used.
    r = zutest::zubRead(zutest::zubBytes({liar}));
    zuSetReportHandler(old);
    // The object itself survives the read; it is its vertices that are dropped, and the reader
    // tells of this through wasReadWhole.
    ASSERT_EQ(r->getRootCount(), 1) << r->getLastError();
    EXPECT_FALSE(r->wasReadWhole()) << "the read changed what the file holds";
    back = zuVertexArray::dynamicCast(r->getRoot(0));
    EXPECT_EQ(back->getVertexCount(), 0);
    EXPECT_EQ(back->getPosition(5), zuVec3f());
}

TEST(IndexArray, SixteenAndThirtyTwoBits)
{
    // Without a stated width the indices have 16 bits, so 65535 is the largest value that fits.
    zuSmartPointer<zuIndexArray> ia = zuAdopt(zuIndexArray::create(3));
    EXPECT_EQ(ia->getIndexType(), 16);
    EXPECT_TRUE(ia->set(0, 65535));
    EXPECT_FALSE(ia->set(1, 65536)); // does not fit 16 bits
    EXPECT_FALSE(ia->set(3, 1));
    EXPECT_EQ(ia->get(0), 65535u);
    // The refused 65536 left the element at zero; it was not cut down to its low 16 bits. Reading
    // past the end gives 0 as well.
    EXPECT_EQ(ia->get(1), 0u);
    EXPECT_EQ(ia->get(7), 0u);
    // Only the accessor that matches the width gives a pointer, so a caller can't read the indices
    // at the wrong size.
    ASSERT_NE(ia->getData16(), nullptr);
    EXPECT_EQ(ia->getData32(), nullptr);

    // Widening keeps the values.
    ASSERT_TRUE(ia->configure(4, zuIndexArray::k32Bit));
    EXPECT_EQ(ia->get(0), 65535u);
    // The array has grown to four elements, so index 3, refused above, is now valid, and 100000
    // needs the wider type.
    EXPECT_TRUE(ia->set(3, 100000));
    EXPECT_EQ(ia->get(3), 100000u);
    ASSERT_NE(ia->getData32(), nullptr);

    zuSmartPointer<zuZUBFile> r = zutest::zubRead(zutest::zubBytes({ia}));
    ASSERT_EQ(r->getRootCount(), 1) << r->getLastError();
    auto* back = zuIndexArray::dynamicCast(r->getRoot(0));
    ASSERT_NE(back, nullptr);
    // The width has to be stored along with the values, or 100000 could not come back.
    EXPECT_TRUE(back->is32Bit());
    EXPECT_EQ(back->get(3), 100000u);

    zuReportHandler old = zuSetReportHandler(&quiet);
    // 24 is neither of the two widths. This call and the negative count below must fail before
    // anything is changed, as the count of 4 at the end shows.
    EXPECT_FALSE(ia->configure(2, 24));
    EXPECT_FALSE(ia->configure(-2));
    zuSetReportHandler(old);
    EXPECT_EQ(ia->getCount(), 4);
}

// Every way of changing a vertex or index array's values or layout raises
// its change count; reading leaves it.
template <class Array> struct ArrayChange {
    const char* name;
    // True when the count must differ after apply, false when it must stay the same.
    bool changes;
    // A plain function pointer, so the lambdas in the case lists cannot capture and work only on
    // the array they are given.
    void (*apply)(Array*);
};

template <class Array> void PrintTo(const ArrayChange<Array>& c, std::ostream* os) { *os << c.name; }

// Reads the count, applies one change and reads it again. An ASSERT in here leaves just this
// function, so anything a caller puts after the call would still run.
template <class Array> void expectChangeCountAfter(Array* array, const ArrayChange<Array>& change)
{
    ASSERT_TRUE(array);
    uint32_t before = 0, after = 0;
    ASSERT_TRUE(array->getBlockChangeCount(before));
    // Both ways of asking for the count must agree before it is used as the starting point.
    EXPECT_EQ(before, array->getChangeCount());
    change.apply(array);
    ASSERT_TRUE(array->getBlockChangeCount(after));
    // Asks for a different count, not for one more, because a change made of several writes may
    // raise it several times.
    if (change.changes)
        EXPECT_NE(after, before);
    else
        EXPECT_EQ(after, before);
}

using VertexArrayChange = ArrayChange<zuVertexArray>;
class VertexArrayChanges : public ::testing::TestWithParam<VertexArrayChange> {};

TEST_P(VertexArrayChanges, RaiseTheChangeCount)
{
    // Has each component that the cases below write to. A setter for a missing component is
    // ignored, so dropping one here would make its case fail. Two of each counted component make
    // index 1 the highest one allowed.
    const uint32_t format = zuVertexFormat::make(true, true, true, 2, 2, 2) | zuVertexFormat::kTangent |
                            zuVertexFormat::kBinormal | (2u << zuVertexFormat::kPointSizeShift);
    // Each case gets a fresh array, so no case depends on what another did. With four vertices, 3
    // is the last valid index and 4 serves the case that is out of range.
    zuSmartPointer<zuVertexArray> va = zuAdopt(zuVertexArray::create(format, 4));
    expectChangeCountAfter(va.get(), GetParam());
}

// The cases marked false matter as much as the others: reading, opening for reading and a setter
// that is turned away must not make unchanged data look new.
INSTANTIATE_TEST_SUITE_P(
    VertexArray, VertexArrayChanges,
    ::testing::Values(
        VertexArrayChange{"SetPosition", true,
                          [](zuVertexArray* va) { va->setPosition(1, zuVec3f(1, 2, 3)); }},
        VertexArrayChange{"SetNormal", true, [](zuVertexArray* va) { va->setNormal(1, zuVec3f(0, 1, 0)); }},
        VertexArrayChange{"SetColor", true, [](zuVertexArray* va) { va->setColor(1, 0xFF00FF00u); }},
        VertexArrayChange{"SetColorVec4", true,
                          [](zuVertexArray* va) { va->setColor(1, zuVec4f(1, 0, 0, 1)); }},
        VertexArrayChange{"SetTextureCoord", true,
                          [](zuVertexArray* va) { va->setTextureCoord(1, 2, zuVec2f(0.5f, 0.5f)); }},
        VertexArrayChange{"SetWeight", true, [](zuVertexArray* va) { va->setWeight(3, 1, 0.25f); }},
        VertexArrayChange{"SetBlendIndex", true, [](zuVertexArray* va) { va->setBlendIndex(3, 1, 7); }},
        VertexArrayChange{"SetVertexBlendData", true,
                          [](zuVertexArray* va) {
                              // Two entries in each array, as many as the format has per vertex.
                              const float weights[] = {0.5f, 0.5f};
                              const uint8_t indices[] = {1, 2};
                              va->setVertexBlendData(0, weights, indices);
                          }},
        VertexArrayChange{"SetPointSize", true, [](zuVertexArray* va) { va->setPointSize(2, 1, 4.0f); }},
        VertexArrayChange{"SetTangent", true, [](zuVertexArray* va) { va->setTangent(0, zuVec3f(1, 0, 0)); }},
        VertexArrayChange{"SetBinormal", true,
                          [](zuVertexArray* va) { va->setBinormal(0, zuVec3f(0, 0, 1)); }},
        VertexArrayChange{"OpenForWriting", true,
                          [](zuVertexArray* va) {
                              // Opening for writing has to count by itself: the caller then writes
                              // through the pointer, where the array cannot see it.
                              va->openComponent(zuVertexArray::kNormalComponent, zuVertexArray::kWrite);
                          }},
        VertexArrayChange{"OpenForReadingAndWriting", true,
                          [](zuVertexArray* va) {
                              va->openComponent(zuVertexArray::kTextureComponent0 + 1,
                                                zuVertexArray::kReadWrite);
                          }},
        VertexArrayChange{"Close", true,
                          [](zuVertexArray* va) { va->closeComponent(zuVertexArray::kPositionComponent); }},
        VertexArrayChange{"Finish", true, [](zuVertexArray* va) { va->finish(); }},
        VertexArrayChange{
            "Configure", true,
            [](zuVertexArray* va) { EXPECT_TRUE(va->configure(zuVertexFormat::kPosition, 4)); }},
        VertexArrayChange{"CopyFrom", true,
                          [](zuVertexArray* va) {
                              // The other array has the same layout and, being new, the same
                              // zeros. The copy must raise the count even though no value differs.
                              zuSmartPointer<zuVertexArray> other =
                                  zuAdopt(zuVertexArray::create(va->getFormat(), va->getVertexCount()));
                              va->copyFrom(other);
                          }},
        VertexArrayChange{"ResetFields", true, [](zuVertexArray* va) { va->resetFields(); }},
        VertexArrayChange{"OpenForReading", false,
                          [](zuVertexArray* va) {
                              // Differs from the writing case in the access flag, which alone
                              // decides whether opening counts as a change.
                              va->openComponent(zuVertexArray::kPositionComponent, zuVertexArray::kRead);
                          }},
        VertexArrayChange{"Getters", false,
                          [](zuVertexArray* va) {
                              (void)va->getPosition(1);
                              (void)va->getTextureCoord(1, 2);
                              (void)va->getWeight(3, 1);
                          }},
        VertexArrayChange{"SetOutOfRange", false,
                          [](zuVertexArray* va) { va->setPosition(4, zuVec3f(1, 2, 3)); }}),
    [](const auto& info) { return std::string(info.param.name); });

using IndexArrayChange = ArrayChange<zuIndexArray>;
class IndexArrayChanges : public ::testing::TestWithParam<IndexArrayChange> {};

TEST_P(IndexArrayChanges, RaiseTheChangeCount)
{
    // Six indices of 16 bits, so index 6 is just past the end and 70000 is too large: both refused
    // writes in the list below depend on this.
    zuSmartPointer<zuIndexArray> ia = zuAdopt(zuIndexArray::create(6));
    expectChangeCountAfter(ia.get(), GetParam());
}

// Configure keeps the six elements and changes only their width, so a change of layout alone has
// to raise the count.
INSTANTIATE_TEST_SUITE_P(
    IndexArray, IndexArrayChanges,
    ::testing::Values(IndexArrayChange{"Set", true, [](zuIndexArray* ia) { ia->set(2, 9); }},
                      IndexArrayChange{"Finish", true, [](zuIndexArray* ia) { ia->finish(); }},
                      IndexArrayChange{
                          "Configure", true,
                          [](zuIndexArray* ia) { EXPECT_TRUE(ia->configure(6, zuIndexArray::k32Bit)); }},
                      IndexArrayChange{"CopyFrom", true,
                                       [](zuIndexArray* ia) {
                                           // Another new array of equal size, so the copy brings
                                           // no new values and must count as a change all the
                                           // same.
                                           zuSmartPointer<zuIndexArray> other =
                                               zuAdopt(zuIndexArray::create(6));
                                           ia->copyFrom(other);
                                       }},
                      IndexArrayChange{"ResetFields", true, [](zuIndexArray* ia) { ia->resetFields(); }},
                      IndexArrayChange{"Get", false, [](zuIndexArray* ia) { (void)ia->get(2); }},
                      IndexArrayChange{"SetOutOfRange", false, [](zuIndexArray* ia) { ia->set(6, 1); }},
                      IndexArrayChange{"SetTooLarge", false, [](zuIndexArray* ia) { ia->set(1, 70000); }}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
