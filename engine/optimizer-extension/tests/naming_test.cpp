// The naming, instancing and parent-list passes, run through their visitor
// walks on small graphs. Names are made unique per test: the pass reads
// how many holders a pooled name has.
#include "ext_fixture.h"

namespace exttest {
namespace {

// Runs a visitor pass of class T over the graph of `root`.
template <class T> void runVisitor(zuSmartPointer<zuNode> root)
{
    zuSmartPointer<Qel::Opt::zuDefaultManager> manager;
    std::unique_ptr<zuRegistry> registry;
    captured([&] {
        zuSmartPointer<T> pass = configuredPass<T>("[OPTIMIZATION1]\n", manager, registry);
        ASSERT_TRUE(pass);
        EXPECT_TRUE(pass->apply(root));
    });
}

// A group "root<tag>" holding one node per name, in order.
zuSmartPointer<zuGroup> groupOf(const std::vector<std::string>& names, const std::string& tag)
{
    zuSmartPointer<zuGroup> root = make<zuGroup>(("root" + tag).c_str());
    for (const std::string& n : names) root->appendChild(make<zuNode>(n.c_str()));
    return root;
}

std::string childNames(const zuGroup* g)
{
    std::string s;
    for (int i = 0; i < g->getChildCount(); ++i) s += (i ? " " : "") + std::string(g->getChild(i)->getName());
    return s;
}

TEST(NameUnique, SharedNamesGetTheFirstFreeSuffix)
{
    struct Case {
        const char* name;
        std::vector<std::string> names;
        const char* expected;
    };
    // Names carry the case's tag (T), so no other object of the run holds them.
    const Case cases[] = {
        {"a a b", {"aT", "aT", "bT"}, "aT_1 aT bT"},
        {"three alike", {"boxT", "boxT", "boxT"}, "boxT_2 boxT_1 boxT"},
        {"a used candidate is skipped", {"cT", "cT", "cT_1"}, "cT_2 cT cT_1"},
        {"unique names stay", {"dT", "eT"}, "dT eT"},
    };
    int tag = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string suffix = std::to_string(tag++);
        std::vector<std::string> names;
        for (const std::string& n : c.names) {
            std::string tagged = n;
            tagged.replace(tagged.find('T'), 1, "T" + suffix);
            names.push_back(tagged);
        }
        zuSmartPointer<zuGroup> root = groupOf(names, "N" + suffix);
        runVisitor<zuNameUnique>(zuSmartPointer<zuNode>(root.get()));
        std::string expected = c.expected;
        for (size_t p = expected.find('T'); p != std::string::npos;
             p = expected.find('T', p + 1 + suffix.size()))
            expected.replace(p, 1, "T" + suffix);
        EXPECT_EQ(childNames(root), expected);
    }
}

TEST(NameUnique, ObjectWithoutNameIsLeftAlone)
{
    zuSmartPointer<zuGroup> root = make<zuGroup>("rootNoName");
    root->appendChild(make<zuNode>());
    runVisitor<zuNameUnique>(zuSmartPointer<zuNode>(root.get()));
    EXPECT_FALSE(root->getChild(0)->hasName());
    EXPECT_STREQ(root->getName(), "rootNoName");
}

TEST(RemoveNames, EveryNamedObjectLosesItsName)
{
    zuSmartPointer<zuGroup> root = groupOf({"x", "y"}, "R");
    zuSmartPointer<zuImage> image = uniformImage(1, 1, "tex.png");
    zuSmartPointer<Qel::Attrs::zuTextureAttr> texture = make<Qel::Attrs::zuTextureAttr>();
    texture->setImage(image, 0);
    zuSmartPointer<zuGeometry> geometry = make<zuGeometry>("g");
    geometry->addGeometryAttr(texture);
    root->appendChild(geometry);
    runVisitor<zuRemoveNames>(zuSmartPointer<zuNode>(root.get()));
    EXPECT_FALSE(root->hasName());
    EXPECT_FALSE(root->getChild(0)->hasName());
    EXPECT_FALSE(geometry->hasName());
    EXPECT_FALSE(image->hasName());
}

TEST(InstanceGeometries, GeometriesOfOneNameShareTheFirstMet)
{
    // root(left(wheel body) right(wheel' after) unnamed unnamed'): the first
    // wheel the walk meets is kept, the other one is replaced by it.
    zuSmartPointer<zuGroup> root = make<zuGroup>("root");
    zuSmartPointer<zuGroup> left = make<zuGroup>("left");
    zuSmartPointer<zuGroup> right = make<zuGroup>("right");
    zuSmartPointer<zuGeometry> wheels[2] = {make<zuGeometry>("wheelI"), make<zuGeometry>("wheelI")};
    zuSmartPointer<zuGeometry> unnamed = make<zuGeometry>();
    zuSmartPointer<zuGeometry> unnamed2 = make<zuGeometry>();
    root->appendChild(left);
    root->appendChild(right);
    left->appendChild(wheels[0]);
    left->appendChild(make<zuGeometry>("body"));
    right->appendChild(wheels[1]);
    right->appendChild(make<zuNode>("after"));
    root->appendChild(unnamed);
    root->appendChild(unnamed2);
    // A parent that is not a group keeps the geometry.
    zuSmartPointer<zuNode> notAGroup = make<zuNode>("notAGroup");
    for (auto& w : wheels) ASSERT_TRUE(w->addParent(notAGroup));
    zuSmartPointer<Qel::Opt::zuDefaultManager> manager;
    std::unique_ptr<zuRegistry> registry;
    zuSmartPointer<zuInstanceGeometriesByName> pass;
    captured([&] {
        pass = configuredPass<zuInstanceGeometriesByName>("[OPTIMIZATION1]\n", manager, registry);
        zuSmartPointer<zuNode> r(root.get());
        EXPECT_TRUE(pass->apply(r));
    });
    // The list holds one geometry per name, sorted: "body" before "wheelI".
    ASSERT_EQ(pass->getGeometryList()->getCount(), 2);
    EXPECT_STREQ(pass->getGeometryList()->get(0)->getName(), "body");
    zuGeometry* kept = pass->getGeometryList()->get(1);
    ASSERT_TRUE(kept == wheels[0].get() || kept == wheels[1].get());
    zuGeometry* other = kept == wheels[0].get() ? wheels[1].get() : wheels[0].get();
    zuGroup* keptGroup = kept == wheels[0].get() ? left.get() : right.get();
    zuGroup* otherGroup = kept == wheels[0].get() ? right.get() : left.get();
    // The other wheel's group now ends with the kept wheel; the kept one's group is as it was.
    ASSERT_EQ(otherGroup->getChildCount(), 2);
    EXPECT_EQ(otherGroup->getChild(1), kept);
    EXPECT_NE(otherGroup->getChild(0), other);
    EXPECT_EQ(keptGroup->getChildCount(), 2);
    EXPECT_EQ(kept->getParentCount(), 3); // both groups and notAGroup
    ASSERT_EQ(other->getParentCount(), 1);
    EXPECT_EQ(other->getParent(0), notAGroup.get());
    // Unnamed geometry is never instanced.
    EXPECT_EQ(root->getChild(2), unnamed.get());
    EXPECT_EQ(root->getChild(3), unnamed2.get());
}

TEST(InstanceGeometries, NamesCompareAsUnsignedBytes)
{
    struct Case {
        const char *a, *b;
        int sign;
    };
    const Case cases[] = {
        {"a", "b", -1}, {"b", "a", 1}, {"same", "same", 0}, {"z", "\xC3\xA9", -1}, {"ab", "a", 1}};
    for (const Case& c : cases) {
        zuSmartPointer<zuGeometry> a = make<zuGeometry>(c.a), b = make<zuGeometry>(c.b);
        const int r = zuInstanceGeometriesByName::compareByName(a, b);
        EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a << " " << c.b;
    }
}

TEST(RemoveParentList, NodesReportNoParentsAndKeepTheirChildren)
{
    zuSmartPointer<zuGroup> root = make<zuGroup>("root");
    zuSmartPointer<zuGroup> a = make<zuGroup>("a");
    zuSmartPointer<zuNode> leaf = make<zuNode>("leaf");
    root->appendChild(a);
    a->appendChild(leaf);
    root->appendChild(leaf);
    runVisitor<zuRemoveParentList>(zuSmartPointer<zuNode>(root.get()));
    for (zuNode* n : {static_cast<zuNode*>(root.get()), static_cast<zuNode*>(a.get()), leaf.get()}) {
        EXPECT_EQ(n->getParentCount(), 0) << n->getName();
        EXPECT_EQ(n->getParentList(), nullptr) << n->getName();
    }
    EXPECT_EQ(childNames(root), "a leaf");
    EXPECT_EQ(childNames(a), "leaf");
}

} // namespace
} // namespace exttest
