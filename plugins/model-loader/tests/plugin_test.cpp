// The expat input plug-in and the resolver: encodings, syntax errors, root
// elements, list and string values, write, progress, reference checks.
#include <QFile>
#include <QTemporaryDir>
#include <cstring>
#include <dom/domFloat_array.h>
#include <gtest/gtest.h>

#include "collada/DomChildren.h"
#include "collada/LoaderRules.h"
#include "import_fixture.h"

using namespace importtest;
using collada::ExpatIOPlugin;
using collada::XMLResolver;

namespace {

// Feeds small documents through the expat plug-in and checks what is left behind: the DOM tree,
// the result code, the number of attempts and the recorded notices. Where the DOM has its own way
// to do the same work, as with number lists and the order of children, its answer is the expected
// value instead of a written one. The resolver checks at the end call static functions and need no
// document.
const std::string kMinimal = colladaText("<library_geometries/>");

TEST(ExpatPlugin, Latin1WithoutDeclarationParsesOnTheSecondAttempt)
{
    // "é" as the single byte 0xE9: not UTF-8, so the first attempt fails with an invalid token.
    std::string text =
        "<COLLADA xmlns=\"http://www.collada.org/2005/11/COLLADASchema\" version=\"1.4.1\">"
        "<asset><contributor><author>Ren\xE9</author></contributor>"
        "<created>2026-01-01T00:00:00</created><modified>2026-01-01T00:00:00</modified></asset>"
        "</COLLADA>";
    Document doc;
    ASSERT_NE(doc.parse(text), nullptr);
    EXPECT_EQ(doc.plugin.attempts(), 2);
    daeElement* author = doc.root->getDescendant("author");
    ASSERT_NE(author, nullptr);
    // The DOM holds UTF-8, so the one byte E9 comes back as the two bytes C3 A9.
    EXPECT_EQ(author->getCharData(), "Ren\xC3\xA9");
}

TEST(ExpatPlugin, SyntaxErrorParsesOnceAndFails)
{
    Document doc;
    EXPECT_EQ(doc.parse("<COLLADA version=\"1.4.1\"><asset></COLLADA>"), nullptr);
    EXPECT_EQ(doc.result, DAE_ERR_BACKEND_IO);
    // A mismatched tag is no encoding problem, so the text is not tried a second time.
    EXPECT_EQ(doc.plugin.attempts(), 1);
    ASSERT_EQ(doc.notices.failures.size(), 1u); // the parse error, as an error notice
    // Code 0 goes with the error that ended the parse; the warnings of a parse that still gives a
    // root carry 1, as the next test checks.
    EXPECT_EQ(doc.notices.failures[0].code, 0);
    EXPECT_EQ(
        doc.notices.failures[0].message,
        "XML parse error 7 at line 1: mismatched tag. The document is not well-formed XML; mend it there.");
}

TEST(ExpatPlugin, SecondRootIsWarnedAndNotTaken)
{
    // An unknown outer element cannot be made, so both inner roots meet an empty element stack.
    Document doc;
    daeElement* root =
        doc.parse("<wrapper><COLLADA version=\"1.4.1\"><library_nodes id=\"first\"/></COLLADA>"
                  "<COLLADA version=\"1.4.1\"><library_nodes id=\"second\"/></COLLADA></wrapper>");
    // The parse succeeds although its outermost element could not be made: the first COLLADA
    // inside it becomes the root.
    ASSERT_NE(root, nullptr);
    EXPECT_NE(root->getDescendant("library_nodes"), nullptr);
    EXPECT_EQ(root->getDescendant("library_nodes")->getID(), std::string("first"));
    EXPECT_EQ(doc.notices.count("Found multiple root elements."), 1);
    EXPECT_EQ(doc.notices.count("Failed to create element."), 1);
    // The notice names the element it could not make.
    EXPECT_EQ(doc.notices.count("The element wrapper (line 1) is not known there"), 1);
    // Both complaints are warnings, so neither may carry the error code 0.
    for (const auto& f : doc.notices.failures) EXPECT_EQ(f.code, 1) << f.message;
}

TEST(ExpatPlugin, ListValuesAreSplitAndStringValuesKeptWhole)
{
    Document doc;
    ASSERT_NE(doc.parse(colladaText("<library_geometries><geometry id=\"g\"><mesh><source id=\"s\">"
                                    "<float_array id=\"a\" count=\"3\">1.5\n 2\t\t3 </float_array></source>"
                                    "</mesh></geometry></library_geometries>",
                                    "<title>three  blank   separated</title>")),
              nullptr);
    auto* array = daeSafeCast<ColladaDOM141::domFloat_array>(doc.root->getDescendant("float_array"));
    ASSERT_NE(array, nullptr);
    // Newlines, blanks and tabs all separate items, and a run of them, such as the two tabs before
    // the 3, adds no empty item.
    ASSERT_EQ(array->getValue().getCount(), 3u);
    EXPECT_DOUBLE_EQ(array->getValue()[0], 1.5);
    EXPECT_DOUBLE_EQ(array->getValue()[2], 3.0);
    // A string stays one value and is not split into three, but each run of blanks inside it
    // shrinks to a single one.
    EXPECT_EQ(doc.root->getDescendant("title")->getCharData(), "three blank separated");
}

// Lists of numbers read by the plug-in hold what the DOM's own reading of
// the same text gives, for plain numbers and for spellings only the DOM knows.
struct ListValueCase {
    // Becomes the last part of the test's name, so it must be unique in the suite and hold only
    // letters, digits or underscores.
    const char* name;
    const char* element; // "float_array", "int_array", "bool_array" or "p"
    const char* text;
};

// GoogleTest finds this by argument lookup and prints the case's name instead of the bytes of the
// struct.
void PrintTo(const ListValueCase& c, std::ostream* out) { *out << c.name; }

class ListValues : public testing::TestWithParam<ListValueCase> {};

// Reads the same text twice: once by parsing a document that holds the list, once by handing the
// text to the DOM's stringToMemory on a fresh element of the same type. The two arrays must then
// agree in length, item size and bytes, so no case needs its expected numbers written down.
TEST_P(ListValues, HoldWhatTheDomReadsFromTheSameText)
{
    const ListValueCase& c = GetParam();
    const std::string tag = c.element;
    // The count attribute is 1 whatever the text holds. Reals has six numbers, so a reader that
    // took the length from the attribute would differ from the DOM here. A p element gets neither
    // attribute.
    const std::string list =
        "<" + tag + (tag == "p" ? "" : " id=\"a\" count=\"1\"") + ">" + c.text + "</" + tag + ">";
    // For p the source stays empty and the list goes into the triangles below; the other lists go
    // here and the triangles stay empty.
    const std::string source = "<source id=\"s\">" + (tag == "p" ? std::string() : list) + "</source>";
    Document doc;
    ASSERT_NE(
        doc.parse(colladaText("<library_geometries><geometry id=\"g\"><mesh>" + source +
                              "<vertices id=\"v\"><input semantic=\"POSITION\" source=\"#s\"/></vertices>"
                              "<triangles count=\"1\">" +
                              (tag == "p" ? list : std::string()) +
                              "</triangles></mesh></geometry></library_geometries>")),
        nullptr);
    daeElement* read = doc.root->getDescendant(c.element);
    ASSERT_NE(read, nullptr);
    // Made from the parsed element's own meta, so both store items of the same type. It belongs to
    // no document; the smart reference keeps it alive to the end of the test.
    daeElementRef reference = read->getMeta()->create();
    reference->getCharDataObject()->stringToMemory(reference, c.text);
    // The item type differs from case to case, so both values are seen through the untyped array
    // base, which knows only count, item size and raw storage.
    auto* got = reinterpret_cast<daeArray*>(read->getCharDataObject()->get(read));
    auto* want = reinterpret_cast<daeArray*>(reference->getCharDataObject()->get(reference));
    ASSERT_EQ(got->getCount(), want->getCount());
    ASSERT_EQ(got->getElementSize(), want->getElementSize());
    if (want->getCount() > 0) {
        // Compares bytes, not numbers: NaN is unequal to itself under ==, yet must match here. The
        // check on the count keeps getRaw(0) from being asked for an item of an empty list.
        EXPECT_EQ(std::memcmp(got->getRaw(0), want->getRaw(0), want->getCount() * want->getElementSize()), 0);
    }
}

// Besides plain lists, the cases sit at the edges of the number types: 4294967296 is 2^32 and does
// not fit 32 bits, 18446744073709551615 is the largest unsigned and 9223372036854775807 the
// largest signed 64-bit value, and 1e400 is beyond a double.
INSTANTIATE_TEST_SUITE_P(
    Cases, ListValues,
    testing::Values(ListValueCase{"Reals", "float_array", " 1.5\n-2\t3e2 .5 0.1 1e-300 "},
                    ListValueCase{"RealsNotANumberAndInfinite", "float_array", "NaN INF -INF"},
                    ListValueCase{"RealsTheDomAloneSpells", "float_array", "+4 0x1p3 2"},
                    ListValueCase{"RealsOutOfRange", "float_array", "1 1e400"},
                    ListValueCase{"Indices", "p", "0 1 2\n4294967296 18446744073709551615"},
                    ListValueCase{"NegativeIndex", "p", "0 -1 2"},
                    ListValueCase{"IndexWithText", "p", "0 1x 2"},
                    ListValueCase{"Integers", "int_array", "-5 7 9223372036854775807"},
                    ListValueCase{"Booleans", "bool_array", "true false 1 0"},
                    ListValueCase{"Empty", "float_array", "  \n "}),
    [](const testing::TestParamInfo<ListValueCase>& i) { return std::string(i.param.name); });

TEST(ExpatPlugin, UncreatableElementKeepsEndTagsMatched)
{
    // <bogus> cannot be made; its children are skipped and the elements after it still land in place.
    Document doc;
    // Unlike the wrapper around two roots, bogus has a parent already made, so the library_nodes
    // inside it is dropped and not taken as a root.
    ASSERT_NE(
        doc.parse(colladaText("<bogus><library_nodes id=\"inside\"/></bogus><library_nodes id=\"after\"/>")),
        nullptr);
    daeElement* nodes = doc.root->getDescendant("library_nodes");
    ASSERT_NE(nodes, nullptr);
    EXPECT_EQ(nodes->getID(), std::string("after"));
    // Had the end tag of bogus closed COLLADA instead, the element after it would not have the
    // root as its parent.
    EXPECT_EQ(nodes->getParentElement(), doc.root);
}

TEST(ExpatPlugin, WriteNeverWritesAndReportsAnExistingFile)
{
    QTemporaryDir dir;
    const QString existing = dir.filePath("there.dae");
    {
        // The inner scope closes the file, so its content is on disk before the plug-in is asked
        // to write over it.
        QFile f(existing);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("keep");
    }
    Document doc;
    ASSERT_NE(doc.parse(kMinimal), nullptr);
    daeDocument* document = doc.root->getDocument();
    ASSERT_NE(document, nullptr);
    daeURI there(doc.dom.object(), existing.toStdString());
    daeURI missing(doc.dom.object(), dir.filePath("missing.dae").toStdString());
    // The third argument allows replacing. Without it an existing file is an error; with it the
    // call reports success, though the content checked below has not changed.
    EXPECT_EQ(doc.plugin.write(there, document, false), DAE_ERR_BACKEND_FILE_EXISTS);
    EXPECT_EQ(doc.plugin.write(there, document, true), DAE_OK);
    EXPECT_EQ(doc.plugin.write(missing, document, false), DAE_OK);
    // This file exists and replacing is not allowed, so the answer shows that a null document is
    // noticed before the existing file.
    EXPECT_EQ(doc.plugin.write(there, nullptr, false), DAE_ERR_COLLECTION_DOES_NOT_EXIST);
    EXPECT_FALSE(QFile::exists(dir.filePath("missing.dae")));
    QFile f(existing);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("keep"));
}

TEST(ExpatPlugin, ReadingProgressRisesFromZeroToOneHundredThenTheDocumentPhase)
{
    std::string body;
    // Two hundred elements make the text long enough for the reading phase to report many separate
    // steps.
    for (int i = 0; i < 200; ++i) body += "<library_nodes id=\"n" + std::to_string(i) + "\"/>\n";
    Document doc;
    ASSERT_NE(doc.parse(colladaText(body)), nullptr);
    const std::vector<int> reading = doc.notices.percents(collada::kPhaseReadingXml);
    ASSERT_GE(reading.size(), 10u);
    EXPECT_EQ(reading.front(), 0);
    EXPECT_GE(reading.back(), 95);
    EXPECT_TRUE(std::is_sorted(reading.begin(), reading.end()));
    // In a sorted list equal values stand side by side, so finding no equal neighbours means the
    // percentages rise strictly.
    EXPECT_EQ(std::adjacent_find(reading.begin(), reading.end()), reading.end()); // each value once
    EXPECT_EQ(doc.notices.percents(collada::kPhaseBuildingDocument), (std::vector<int>{0, 50, 100}));
}

// The document enters the database as it is read, element by element: each
// once, found by its id and its type, also when a first attempt read part of
// it before failing on its encoding.
TEST(ExpatPlugin, EveryElementIsInTheDatabaseOnce)
{
    // The bad byte sits in the last node, so the first attempt has fifty good nodes ahead of it
    // before it fails. The plain name is the same document without a second attempt.
    for (const char* lastName : {"plain", "Ren\xE9"}) {
        std::string nodes;
        for (int i = 0; i < 50; ++i)
            nodes += "<node id=\"n" + std::to_string(i) + "\"><translate>1 2 3</translate></node>";
        nodes += std::string("<node id=\"last\" name=\"") + lastName + "\"/>";
        Document doc;
        ASSERT_NE(doc.parse(colladaText("<library_nodes>" + nodes + "</library_nodes>")), nullptr)
            << lastName;
        daeDatabase* db = doc.database();
        EXPECT_EQ(db->getDocumentCount(), 1u) << lastName;
        // The fifty numbered nodes and the last one. Anything kept from a failed first attempt
        // would raise this count and the one of translates, which the last node does not have.
        EXPECT_EQ(db->getElementCount(nullptr, "node"), 51u) << lastName;
        EXPECT_EQ(db->getElementCount(nullptr, "translate"), 50u) << lastName;
        for (const char* id : {"n0", "n49", "last"}) {
            const std::vector<daeElement*> found = db->idLookup(id);
            // A second hit would be a leftover of the first attempt, or an element entered twice.
            ASSERT_EQ(found.size(), 1u) << id;
            EXPECT_EQ(found[0]->getDocument(), doc.root->getDocument()) << id;
        }
    }
}

// Documents whose elements have children of many kinds, in sequences and
// in choices, in any content and in long lists.
std::vector<std::string> childOrderDocuments()
{
    std::vector<std::string> texts;
    for (const char* name : {"cube.dae", "shared-cube.dae", "skinned.dae", "textured/doc.dae"}) {
        // A fixture that cannot be opened is left out here and shows up as a wrong number of
        // documents in the test.
        QFile file(QString::fromStdString(fixturePath(name)));
        if (file.open(QIODevice::ReadOnly)) texts.push_back(file.readAll().toStdString());
    }
    std::string many = "<library_geometries>";
    for (int i = 0; i < 40; ++i) many += cubeGeometry("g" + std::to_string(i));
    many +=
        "<extra><technique profile=\"x\"><a><b/><c>1</c></a><d/></technique></extra></library_geometries>";
    std::string nodes;
    // Each node mixes transforms, an instance and an extra, so its order spans several kinds of
    // children. The references wrap around the forty geometries: node 299 points to g19.
    for (int i = 0; i < 300; ++i)
        nodes += "<node><rotate>0 0 1 5</rotate><instance_geometry url=\"#g" + std::to_string(i % 40) +
                 "\"/><translate>1 0 0</translate><extra/></node>";
    texts.push_back(colladaText(many + sceneWith(nodes)));
    return texts;
}

// Walks each tree from the root and compares childElements with the DOM's getChildren at every
// element, by pointer and position.
TEST(DomChildren, ListedInTheOrderTheDomGivesThem)
{
    const std::vector<std::string> texts = childOrderDocuments();
    ASSERT_EQ(texts.size(), 5u);
    for (std::size_t t = 0; t < texts.size(); ++t) {
        Document doc;
        ASSERT_NE(doc.parse(texts[t]), nullptr) << "document " << t;
        std::size_t elements = 0;
        // Elements still to visit are kept in a vector, not in recursive calls; the order of the
        // visits does not matter, as each element is checked on its own.
        std::vector<daeElement*> pending{doc.root};
        while (!pending.empty()) {
            daeElement* e = pending.back();
            pending.pop_back();
            ++elements;
            daeTArray<daeSmartRef<daeElement>> expected = e->getChildren();
            const std::vector<daeElement*> listed = collada::childElements(e);
            // Must stop the test on a mismatch, because the loop below indexes both lists by the
            // length of one.
            ASSERT_EQ(listed.size(), expected.getCount()) << "document " << t << ", " << e->getElementName();
            for (std::size_t i = 0; i < listed.size(); ++i) {
                ASSERT_EQ(listed[i], expected[i].cast()) << "document " << t << ", " << e->getElementName();
                pending.push_back(listed[i]);
            }
        }
        // Keeps the test from passing on a tree so small that there was hardly any order to
        // compare.
        EXPECT_GT(elements, 20u) << "document " << t;
    }
}

TEST(ExpatPlugin, EmptyAndMissingInputFail)
{
    Document doc;
    EXPECT_EQ(doc.parse(""), nullptr);
    EXPECT_EQ(doc.result, DAE_ERR_BACKEND_IO);
    daeURI uri(doc.dom.object(), "/models/none.dae");
    EXPECT_EQ(doc.plugin.read(uri, nullptr), DAE_ERR_BACKEND_IO);
    // The text read with this plug-in is well-formed, so the failure comes from the null meta it
    // was built with.
    ExpatIOPlugin noMeta(nullptr, Qel::Core::zuOutsideLoads);
    EXPECT_EQ(noMeta.read(uri, "<COLLADA/>"), DAE_ERR_BACKEND_IO);
}

struct AcceptCase {
    // May be null, which both checks must answer with false.
    const char* text;
    bool accepted;
};

TEST(XMLResolverChecks, ProtocolsAreAcceptedByTheirFirstFourCharacters)
{
    // Only the start counts and case matters: https and httpx pass on their http, while FILE fails
    // and fil is too short.
    const AcceptCase cases[] = {{"file", true},  {"http", true}, {"https", true},
                                {"httpx", true}, {"ftp", false}, {"", false},
                                {"FILE", false}, {"fil", false}, {nullptr, false}};
    for (const AcceptCase& c : cases)
        EXPECT_EQ(XMLResolver::isProtocolSupported(c.text), c.accepted) << (c.text ? c.text : "(null)");
}

TEST(XMLResolverChecks, ExtensionsAreAcceptedByTheirFirstThreeCharactersWithCase)
{
    // All lower or all upper case passes, mixed case such as Dae does not; daex passes because
    // nothing after the third character is looked at.
    const AcceptCase cases[] = {{"dae", true},  {"DAE", true},  {"xml", true},   {"XML", true},
                                {"daex", true}, {"Dae", false}, {"xMl", false},  {"da", false},
                                {"", false},    {"kmz", false}, {nullptr, false}};
    for (const AcceptCase& c : cases)
        EXPECT_EQ(XMLResolver::isExtensionSupported(c.text), c.accepted) << (c.text ? c.text : "(null)");
}

} // namespace
