/*
 * Checks the entry string format and the loading of dictionary texts. A parameterised test encodes
 * each sample, decodes it again and compares the fields; the plain tests pin one exact encoding, a
 * set of refused texts and the result of loading a mixed text. Each test builds its own data, so
 * their order does not matter.
 */
#include "nuvra/resource_dictionary.h"

#include <gtest/gtest.h>

using nuvra::ResourceDictionary;
using nuvra::ResourceId;

namespace {

// One sample; its name becomes the end of the test's name, so it must be unique and hold only
// letters, digits and underscores.
struct RoundTrip {
    const char* name;
    QString reference, modelUrl, path;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// RoundTrip.
void PrintTo(const RoundTrip& c, std::ostream* os) { *os << c.name; }

class EntryStringRoundTrip : public testing::TestWithParam<RoundTrip> {};

TEST_P(EntryStringRoundTrip, DecodesToWhatWasEncoded)
{
    const RoundTrip& c = GetParam();
    const QString entry = ResourceDictionary::createDictionaryEntryString({c.reference, c.modelUrl}, c.path);
    // loadFromString splits at line breaks, so a raw one would tear the entry in two.
    EXPECT_FALSE(entry.contains(QLatin1Char('\n'))) << "an entry must stay on one line";
    ResourceId id;
    QString path;
    // ASSERT ends the test here, since the comparisons below would only look at unset outputs.
    ASSERT_TRUE(ResourceDictionary::decodeDictionaryEntryString(entry, id, path)) << entry.toStdString();
    EXPECT_EQ(id.reference, c.reference);
    EXPECT_EQ(id.modelUrl, c.modelUrl);
    EXPECT_EQ(path, c.path);
}

// The samples aim at the escapes: "p|%7C" is written as "p%7C%257C" and must be decoded exactly
// once, or the literal "%7C" would turn into "|".
INSTANTIATE_TEST_SUITE_P(
    Fields, EntryStringRoundTrip,
    testing::Values(RoundTrip{"plain", "roof.png", "http://h/m.dae", "/models/t.kmz/images/roof.png"},
                    RoundTrip{"separators", "a|b.png", "x%y", "p|%7C"},
                    RoundTrip{"line_breaks", "a\nb", "c\r\n", "\t"},
                    RoundTrip{"unicode", QString::fromUtf8("telhado-\xC3\xA7\xC3\xA3o.png"), "",
                              QString::fromUtf8("/d/\xE6\x96\x87.png")},
                    RoundTrip{"empty", "", "", ""}),
    [](const testing::TestParamInfo<RoundTrip>& info) { return std::string(info.param.name); });

TEST(EntryStringTest, KnownTextAndRefusals)
{
    // The space stays as it is, since only bytes below 0x20 are escaped, and the empty model URL
    // leaves two separators side by side.
    EXPECT_EQ(ResourceDictionary::createDictionaryEntryString({"a b|c", ""}, "100%"), "res:a b%7Cc||100%25");

    struct Bad {
        const char* text;
        const char* why;
    };
    const Bad cases[] = {
        {"roof.png||x", "no prefix"},        {"res:roof.png|x", "two fields"},
        {"res:a|b|c|d", "four fields"},      {"res:a%G1|b|c", "escape that is not hexadecimal"},
        {"res:a|b|c%4", "escape cut short"}, {"res:%FF|b|c", "bytes that are not UTF-8"},
    };
    for (const Bad& c : cases) {
        // The outputs start with a known value so that any write shows. "res:a|b|c%4" tests this
        // hardest: its first two fields decode before the third fails.
        ResourceId id{"keep", "keep"};
        QString path = "keep";
        EXPECT_FALSE(ResourceDictionary::decodeDictionaryEntryString(c.text, id, path)) << c.why;
        EXPECT_EQ(id.reference, "keep") << c.why << ": a refused text leaves the outputs alone";
        EXPECT_EQ(path, "keep") << c.why;
    }
}

TEST(ResourceDictionaryTest, LoadsLinesSkippingCommentsAndBrokenEntriesFirstEntryStays)
{
    ResourceDictionary d;
    // The comment, the empty line, the undecodable line and the repeated identifier add nothing.
    // The last line counts although its reference repeats, because its model URL differs, and it
    // needs no line break at its end.
    const int added = d.loadFromString("# textures of the town\r\n"
                                       "res:roof.png||images/roof_hi.png\r\n"
                                       "\n"
                                       "not an entry\n"
                                       "res:roof.png||images/other.png\n"
                                       "res:roof.png|http://h/m.dae|images/m.png");
    EXPECT_EQ(added, 2);
    EXPECT_EQ(d.size(), 2);
    auto any = d.find({"roof.png", QString()});
    ASSERT_NE(any, d.end()) << "a null model URL finds the entry written with an empty one";
    EXPECT_EQ(any->second, "images/roof_hi.png");
    auto own = d.find({"roof.png", "http://h/m.dae"});
    ASSERT_NE(own, d.end());
    EXPECT_EQ(own->second, "images/m.png");
    d.clear();
    EXPECT_TRUE(d.isEmpty());
}

} // namespace
