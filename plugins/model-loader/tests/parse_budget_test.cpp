// What a parse takes counts against its load's budget where it is taken:
// expat's memory, the text while it is parsed, and the DOM's storage of
// elements, attributes and texts (free-form content included, whose
// elements keep a bounded number of attributes); a cancel or a refusal
// stops the parse at once.
#include <gtest/gtest.h>
#include <collada/NumberLists.h>
#include <dae/daeMetaAttribute.h>
#include <zucore/zuLoadContext.h>

#include <atomic>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "import_fixture.h"

using namespace importtest;
using Qel::Core::zuLoadBudget;
using Qel::Core::zuLoadContext;

namespace {

constexpr uint64_t kParseMiB = zuLoadBudget::kBytesPerMiB;

// `count` free-form elements of `attributes` attributes each, in a node's extra.
std::string freeForm(int count, int attributes, const std::string& text = "")
{
    std::string element = "<big";
    for (int a = 0; a < attributes; ++a)
        element += " a" + std::to_string(a) + "=\"" + std::to_string(a) + "\"";
    element += text.empty() ? "/>" : ">" + text + "</big>";
    return colladaText(sceneWith("<node id=\"n\"><extra><technique profile=\"x\">" +
                                 repeated(element, count) + "</technique></extra></node>"));
}

// The document parsed for a load of its own, within `mostBytes`.
struct BudgetedParse {
    RecordedNotices notices;
    std::atomic<bool> cancel{false};
    zuLoadContext load;
    collada::ColladaDom dom;
    daeElement* root = nullptr;

    explicit BudgetedParse(uint64_t mostBytes)
        : load(mostBytes, "the setting maxModelMiB"), dom(&notices, &load)
    {
        load.setCancelFlag(&cancel);
    }
    daeElement* parse(const std::string& text)
    {
        root = dom.load("/models/budget.dae", text.c_str());
        return root;
    }
};

daeElement* firstFreeForm(daeElement* root)
{
    daeElement* node = root ? root->getDescendant("node") : nullptr;
    daeElement* extra = node ? node->getChild("extra") : nullptr;
    daeElement* technique = extra ? extra->getChild("technique") : nullptr;
    return technique ? technique->getChild("big") : nullptr;
}

TEST(FreeFormContent, AnElementKeepsItsFirstAttributesAndTheCutIsNamedOnce)
{
    BudgetedParse parse(UINT64_MAX);
    ASSERT_TRUE(parse.parse(freeForm(3, 100000)));
    daeElement* big = firstFreeForm(parse.root);
    ASSERT_NE(big, nullptr);
    daeTArray<daeElement::attr> attributes;
    big->getAttributes(attributes);
    ASSERT_EQ(int(attributes.getCount()), collada::ExpatIOPlugin::kMaxFreeFormAttributes);
    EXPECT_EQ(attributes[0].name, "a0");
    EXPECT_EQ(attributes[attributes.getCount() - 1].value,
              std::to_string(collada::ExpatIOPlugin::kMaxFreeFormAttributes - 1));
    EXPECT_EQ(parse.notices.count("holds 100000 attributes; it keeps the first 64"), 1)
        << "one warning for the document";

    // An element within the number keeps them all, without a word.
    BudgetedParse few(UINT64_MAX);
    ASSERT_TRUE(few.parse(freeForm(1, 10)));
    daeTArray<daeElement::attr> kept;
    firstFreeForm(few.root)->getAttributes(kept);
    EXPECT_EQ(kept.getCount(), 10u);
    EXPECT_EQ(few.notices.count("attributes; it keeps"), 0);
}

struct StorageCase {
    const char* name;
    std::string (*text)();  // the document, made when the case runs
    uint64_t mostBytes;     // refused within this budget
    bool keptByTheDocument; // false: held only while it is parsed
};

void PrintTo(const StorageCase& c, std::ostream* os) { *os << c.name; }

class ParseStorage : public testing::TestWithParam<StorageCase> {};

// Each document holds few elements, and takes its memory elsewhere: a count
// of elements alone lets it through.
TEST_P(ParseStorage, CountsWhereItIsTakenAndStopsTheParse)
{
    const StorageCase& c = GetParam();
    const std::string text = c.text();
    BudgetedParse within(UINT64_MAX);
    ASSERT_TRUE(within.parse(text));
    const zuLoadBudget& counted = within.load.budget();
    EXPECT_LT(counted.count(zuLoadBudget::kDocumentElements) *
                  zuLoadBudget::kBytesPer[zuLoadBudget::kDocumentElements],
              c.mostBytes);
    if (c.keptByTheDocument) {
        EXPECT_GT(counted.takenBytes(), c.mostBytes) << counted.countedText();
    }

    BudgetedParse refused(c.mostBytes);
    EXPECT_EQ(refused.parse(text), nullptr);
    EXPECT_TRUE(refused.load.budget().refused());
    EXPECT_EQ(refused.notices.count("XML parse error"), 0) << "the load says why, not the parse";
    for (int part = 0; part < zuLoadBudget::kPartCount; ++part)
        EXPECT_EQ(refused.load.budget().count(zuLoadBudget::Part(part)), 0u) << "given back: part " << part;
}

INSTANTIATE_TEST_SUITE_P(
    Documents, ParseStorage,
    testing::Values(StorageCase{"free_form_attributes", [] { return freeForm(2000, 64); }, 8 * kParseMiB,
                                true},
                    StorageCase{"a_long_attribute_value",
                                [] {
                                    return colladaText(sceneWith("<node id=\"n\" name=\"" +
                                                                 std::string(4 << 20, 'x') + "\"/>"));
                                },
                                2 * kParseMiB, true},
                    StorageCase{"a_long_text", [] { return freeForm(1, 1, std::string(4 << 20, 't')); },
                                2 * kParseMiB, true},
                    StorageCase{"the_documents_text",
                                [] {
                                    return colladaText(sceneWith("<node id=\"n\"/>")) + "<!--" +
                                           std::string(4 << 20, ' ') + "-->";
                                },
                                2 * kParseMiB, false}),
    [](const testing::TestParamInfo<StorageCase>& info) { return std::string(info.param.name); });

TEST(ParseCancel, ACanceledLoadStopsTheParseAtOnceAndGivesBackWhatItTook)
{
    BudgetedParse parse(UINT64_MAX);
    parse.cancel = true;
    EXPECT_EQ(parse.parse(freeForm(20000, 4)), nullptr);
    EXPECT_TRUE(parse.dom.plugin().canceledByLoad());
    EXPECT_EQ(parse.notices.count("XML parse error"), 0);
    EXPECT_EQ(parse.load.budget().takenBytes(), 0u);
}

// A list of numbers is one text of the document, and a long one takes a
// while to read: the cancel is looked at inside it, and a canceled load
// keeps none of its numbers.
TEST(ParseCancel, ALongNumberListStopsAtTheCancelAndKeepsNothing)
{
    BudgetedParse parse(UINT64_MAX);
    ASSERT_TRUE(
        parse.parse(colladaText("<library_geometries>" + cubeGeometry("g") + "</library_geometries>")));
    daeElement* list = parse.root->getDescendant("float_array");
    ASSERT_NE(list, nullptr);
    daeMetaAttribute* value = list->getCharDataObject();
    ASSERT_NE(value, nullptr);
    auto* numbers = reinterpret_cast<daeArray*>(value->get(list));

    constexpr std::size_t kNumbers = 4 * collada::kNumbersBetweenCancelLooks + 7;
    std::string text;
    for (std::size_t i = 0; i < kNumbers; ++i) text += std::to_string(i % 1000) + ".5 ";

    EXPECT_EQ(collada::readNumberList(list, value, text, &parse.load), collada::NumberListRead::kRead);
    EXPECT_EQ(numbers->getCount(), kNumbers) << "a load that goes on reads the whole list";

    parse.cancel = true;
    EXPECT_EQ(collada::readNumberList(list, value, text, &parse.load), collada::NumberListRead::kCanceled);
    EXPECT_EQ(numbers->getCount(), 0u);
}

// A list of another spelling than plain numbers (names, references,
// booleans, not-a-number, hexadecimal) is read token by token by the
// value's type, as the DOM's own list reading reads it: the same items, and
// the cancel looked at between them as in a list of numbers.
struct DomListCase {
    const char* name;
    const char* element; // the list's element, first of its kind in the document
    const char* text;
};

void PrintTo(const DomListCase& c, std::ostream* os) { *os << c.name; }

// A parse of a document holding the list element (one item) before the
// cube's own lists.
struct ParsedList {
    BudgetedParse parse{UINT64_MAX};
    daeElement* list = nullptr;
    daeMetaAttribute* value = nullptr;
    daeArray* items = nullptr;

    explicit ParsedList(const std::string& element)
    {
        std::string geometry = cubeGeometry("g");
        const std::string mesh = "<mesh>";
        geometry.insert(geometry.find(mesh) + mesh.size(), "<source id=\"l\"><" + element +
                                                               " id=\"l-a\" count=\"1\">0</" + element +
                                                               "></source>");
        if (!parse.parse(colladaText("<library_geometries>" + geometry + "</library_geometries>"))) return;
        list = parse.root->getDescendant(element.c_str());
        value = list ? list->getCharDataObject() : nullptr;
        items = value ? reinterpret_cast<daeArray*>(value->get(list)) : nullptr;
    }
    // The items as their type writes them.
    std::vector<std::string> itemTexts() const
    {
        std::vector<std::string> texts;
        for (std::size_t i = 0; i < items->getCount(); ++i) {
            std::ostringstream text;
            value->getType()->memoryToString(items->getRaw(i), text);
            texts.push_back(text.str());
        }
        return texts;
    }
};

class DomListReading : public testing::TestWithParam<DomListCase> {};

TEST_P(DomListReading, GivesTheDomsItems)
{
    const DomListCase& c = GetParam();
    ParsedList parsed(c.element);
    ASSERT_NE(parsed.items, nullptr);
    ASSERT_EQ(collada::readNumberList(parsed.list, parsed.value, c.text, &parsed.parse.load),
              collada::NumberListRead::kLeftToTheDom);
    parsed.value->stringToMemory(parsed.list, c.text);
    const std::vector<std::string> theDoms = parsed.itemTexts();
    ASSERT_FALSE(theDoms.empty());
    EXPECT_EQ(collada::readListThroughTheDom(parsed.list, parsed.value, c.text, &parsed.parse.load),
              collada::NumberListRead::kRead);
    EXPECT_EQ(parsed.itemTexts(), theDoms);
}

INSTANTIATE_TEST_SUITE_P(Spellings, DomListReading,
                         testing::Values(DomListCase{"names", "Name_array", " joint0 joint1\n\tjoint0 "},
                                         DomListCase{"references", "IDREF_array", "g-pos g-nor l-a"},
                                         DomListCase{"booleans", "bool_array", "true false 1 0"},
                                         DomListCase{"not_a_number", "float_array", "1.5 NaN -INF 2"},
                                         DomListCase{"hexadecimal", "int_array", "12 0x1F -7"},
                                         DomListCase{"an_unreadable_item", "int_array", "12 twelve 7"}),
                         [](const testing::TestParamInfo<DomListCase>& info) {
                             return std::string(info.param.name);
                         });

// A list given as an attribute (a node's layers) is read the same way,
// and counts as given.
TEST(DomListReading, AnAttributesListGivesTheDomsItems)
{
    BudgetedParse parse(UINT64_MAX);
    const std::string layers = "front  back\tfront";
    ASSERT_TRUE(parse.parse(colladaText(sceneWith("<node id=\"n\" layer=\"" + layers + "\"/>"))));
    daeElement* node = parse.root->getDescendant("node");
    ASSERT_NE(node, nullptr);
    EXPECT_TRUE(node->isAttributeSet("layer"));
    daeMetaAttribute* attribute = node->getAttributeObject("layer");
    ASSERT_NE(attribute, nullptr);
    auto* items = reinterpret_cast<daeArray*>(attribute->get(node));
    std::vector<std::string> parsed;
    for (std::size_t i = 0; i < items->getCount(); ++i) {
        std::ostringstream text;
        attribute->getType()->memoryToString(items->getRaw(i), text);
        parsed.push_back(text.str());
    }
    EXPECT_EQ(parsed, (std::vector<std::string>{"front", "back", "front"}));
}

// A long such list is one text of the document: the cancel is looked at
// inside it, and a canceled load keeps none of it.
TEST(ParseCancel, ALongListOfNamesStopsAtTheCancelAndKeepsNothing)
{
    ParsedList parsed("Name_array");
    ASSERT_NE(parsed.items, nullptr);
    constexpr std::size_t kNames = 2 * collada::kNumbersBetweenCancelLooks + 7;
    const std::string text = repeated("joint ", int(kNames));

    EXPECT_EQ(collada::readListThroughTheDom(parsed.list, parsed.value, text, &parsed.parse.load),
              collada::NumberListRead::kRead);
    EXPECT_EQ(parsed.items->getCount(), kNames) << "a load that goes on reads the whole list";

    parsed.parse.cancel = true;
    EXPECT_EQ(collada::readListThroughTheDom(parsed.list, parsed.value, text, &parsed.parse.load),
              collada::NumberListRead::kCanceled);
    EXPECT_EQ(parsed.items->getCount(), 0u);
}

} // namespace
