// The DOM's element database: ids found after a parse and after changes,
// documents by name, and the counts by type.
#include <dae/daeDatabase.h>
#include <dae/daeDocument.h>
#include <dom/domNode.h>
#include <gtest/gtest.h>

#include "import_fixture.h"

using namespace importtest;

namespace {

// Both outer nodes share the id box on purpose and are told apart by name. The inner node sits
// inside the second, which makes three nodes in all; the expected counts and orders below rest on
// this layout.
const std::string kTwoBoxes =
    colladaText("<library_geometries>" + cubeGeometry() + "</library_geometries>" +
                sceneWith("<node id=\"box\" name=\"first\"><instance_geometry url=\"#cube\"/></node>"
                          "<node id=\"box\" name=\"second\"><node id=\"inner\"/></node>"));

// Keeps the order of the elements, so one comparison checks both which were found and in what
// sequence.
std::vector<std::string> namesOf(const std::vector<daeElement*>& elements)
{
    std::vector<std::string> names;
    for (daeElement* e : elements) names.push_back(e->getAttribute("name"));
    return names;
}

TEST(DomDatabase, IdsAreFoundInDocumentOrderAfterTheParse)
{
    Document doc;
    ASSERT_NE(doc.parse(kTwoBoxes), nullptr);
    daeDatabase* db = doc.database();
    EXPECT_EQ(namesOf(db->idLookup("box")), (std::vector<std::string>{"first", "second"}));
    ASSERT_EQ(db->idLookup("inner").size(), 1u);
    // Comparing pointers shows that both lookups return the same live elements of the tree, not
    // copies.
    EXPECT_EQ(db->idLookup("inner")[0]->getParent(), db->idLookup("box")[1]);
    EXPECT_TRUE(db->idLookup("nothing").empty());
    // The unsigned suffix picks the lookup by index; a plain 0 could also be taken as a null name.
    daeDocument* document = db->getDocument(0u);
    EXPECT_EQ(db->idLookup("cube", document), doc.root->getDescendant("geometry"));
}

TEST(DomDatabase, IdsFollowChangesMadeAfterALookup)
{
    Document doc;
    ASSERT_NE(doc.parse(kTwoBoxes), nullptr);
    daeDatabase* db = doc.database();
    // Looking the id up before changing anything matters: the later answers then cannot come from
    // an index first built after the change.
    ASSERT_EQ(db->idLookup("box").size(), 2u);
    daeElement* second = db->idLookup("box")[1];

    ASSERT_TRUE(second->setAttribute("id", "renamed"));
    EXPECT_EQ(namesOf(db->idLookup("box")), std::vector<std::string>{"first"});
    EXPECT_EQ(namesOf(db->idLookup("renamed")), std::vector<std::string>{"second"});

    // The new node goes under the renamed one, so removing that parent later must take this id
    // away too.
    daeElement* added = second->add("node");
    ASSERT_NE(added, nullptr);
    // The id is set once the element is already in the tree, so the database has to pick it up
    // from the attribute change.
    added->setAttribute("id", "added");
    EXPECT_EQ(db->idLookup("added"), std::vector<daeElement*>{added});

    // Taken out of the tree: no longer found (nor is what it holds).
    ASSERT_TRUE(daeElement::removeFromParent(second));
    // One removal drops three ids: the node's own and those of its two children. The element
    // pointers are not used past this point, since the tree may have held the last reference.
    EXPECT_TRUE(db->idLookup("renamed").empty());
    EXPECT_TRUE(db->idLookup("added").empty());
    EXPECT_TRUE(db->idLookup("inner").empty());
}

TEST(DomDatabase, AFailedParseLeavesNoDocumentNorIdsBehind)
{
    Document doc;
    ASSERT_NE(doc.parse(kTwoBoxes, "/models/good.dae"), nullptr);
    daeDatabase* db = doc.database();
    ASSERT_EQ(db->idLookup("box").size(), 2u);
    // Broken after its nodes were placed: the document is taken out again.
    const std::string broken = colladaText(sceneWith("<node id=\"box\" name=\"broken\"/><node>"));
    // The last node is never closed and thirty more characters are cut off the end, so the parser
    // fails after it has already read a complete node with the id box.
    EXPECT_EQ(doc.parse(broken.substr(0, broken.size() - 30), "/models/broken.dae"), nullptr);
    EXPECT_EQ(db->getDocumentCount(), 1u);
    EXPECT_EQ(db->getDocument("/models/broken.dae"), nullptr);
    // Had the failed document left its ids behind, a third name, broken, would appear here.
    EXPECT_EQ(namesOf(db->idLookup("box")), (std::vector<std::string>{"first", "second"}));
}

TEST(DomDatabase, DocumentsAreFoundByTheirNameMadeAbsoluteAndComeOnce)
{
    Document doc;
    ASSERT_NE(doc.parse(kTwoBoxes, "/models/one.dae"), nullptr);
    daeDatabase* db = doc.database();
    daeDocument* document = db->getDocument(0u);
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(db->getDocument("/models/one.dae"), document);
    // The fragment is ignored and, in the next check, the dot segments are resolved, so all three
    // spellings lead to the same document.
    EXPECT_EQ(db->getDocument("file:///models/one.dae#box"), document);
    EXPECT_EQ(db->getDocument("/models/../models/one.dae"), document);
    EXPECT_EQ(db->getDocument("/models/two.dae"), nullptr);
    EXPECT_TRUE(db->isDocumentLoaded("/models/one.dae"));
    EXPECT_STREQ(db->getDocumentName(0), document->getDocumentURI()->getURI());

    daeDocument* again = nullptr;
    // Inserting a name that is already present is refused: the out pointer stays null and the
    // document count stays at one.
    EXPECT_EQ(db->insertDocument("/models/one.dae", &again), DAE_ERR_COLLECTION_ALREADY_EXISTS);
    EXPECT_EQ(again, nullptr);
    EXPECT_EQ(db->getDocumentCount(), 1u);
}

TEST(DomDatabase, ElementsAreCountedAndListedByIdTypeAndDocument)
{
    Document doc;
    ASSERT_NE(doc.parse(kTwoBoxes, "/models/one.dae"), nullptr);
    daeDatabase* db = doc.database();
    // A null id matches any id, so this counts the two boxes and the inner node.
    EXPECT_EQ(db->getElementCount(nullptr, "node"), 3u);
    EXPECT_EQ(db->getElementCount("box"), 2u);
    EXPECT_EQ(db->getElementCount(nullptr, "node", "/models/one.dae"), 3u);
    // Counting in an unknown document gives zero, whereas fetching an element from one, further
    // down, gives an error code of its own.
    EXPECT_EQ(db->getElementCount(nullptr, "node", "/models/other.dae"), 0u);
    EXPECT_EQ(db->getElementCount(nullptr, "no_such_type"), 0u);

    daeElement* found = nullptr;
    ASSERT_EQ(db->getElement(&found, 1, "box"), DAE_OK);
    EXPECT_EQ(found->getAttribute("name"), "second");
    // Indexes start at zero, so with two matches index 2 is one past the end. The call also resets
    // the pointer, which still held the second box.
    EXPECT_EQ(db->getElement(&found, 2, "box"), DAE_ERR_QUERY_NO_MATCH);
    EXPECT_EQ(found, nullptr);
    EXPECT_EQ(db->getElement(&found, 0, nullptr, "node", "/models/other.dae"),
              DAE_ERR_COLLECTION_DOES_NOT_EXIST);

    // The typed list follows document order, with a parent before its children, so the inner node
    // comes last.
    const std::vector<ColladaDOM141::domNode*> nodes = db->typeLookup<ColladaDOM141::domNode>();
    ASSERT_EQ(nodes.size(), 3u);
    EXPECT_STREQ(nodes[2]->getID(), "inner");

    // Every element once, grouped by type name in order.
    const daeUInt all = db->getElementCount();
    EXPECT_GT(all, 3u);
    std::vector<std::string> types;
    for (daeUInt i = 0; i < all; ++i) {
        ASSERT_EQ(db->getElement(&found, daeInt(i)), DAE_OK);
        types.push_back(found->getTypeName());
    }
    EXPECT_TRUE(std::is_sorted(types.begin(), types.end()));
    EXPECT_EQ(std::count(types.begin(), types.end(), "node"), 3);
    // The set removes repeats, so its size is the number of distinct types that the database
    // should report.
    EXPECT_EQ(db->getTypeCount(), daeUInt(std::set<std::string>(types.begin(), types.end()).size()));
    EXPECT_STREQ(db->getTypeName(0), types.front().c_str());
}

} // namespace
