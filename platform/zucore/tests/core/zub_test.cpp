// ZUB files: round trips, references, evolution of classes, damaged files.
#include "test_classes.h"

#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <random>
#include <vector>
#include <zlib.h>

using namespace Qel::Core;
using namespace tc;

namespace {

// Writes the roots in the order given, so the first one reads back as getRoot(0). Objects that
// belong to the dependency are written as a pair of names instead of with their contents. A failed
// write is an EXPECT, since ASSERT cannot be used in a function that returns a value.
std::string writeRoots(std::initializer_list<zuObject*> roots, zuInfo* dependency = nullptr,
                       zuInfo* info = nullptr)
{
    // _instantiate returns an object with a count of one, which zuAdopt takes over without adding
    // another.
    zuSmartPointer<zuZUBFile> f = zuAdopt(zuZUBFile::_instantiate());
    for (zuObject* r : roots) f->addObject(r);
    if (info) f->appendInfo(info);
    if (dependency) f->addExternalDependency(dependency);
    std::string bytes;
    EXPECT_EQ(f->writeToMemory(bytes), 1);
    return bytes;
}

// Leaves the outcome to the caller: getLastError is empty after a good read and tells the reason
// after a refused one. The file holds the objects it read, so pointers from getRoot are good only
// while the returned reference lives.
zuSmartPointer<zuZUBFile> readBytes(const std::string& bytes, zuMetaObject* expected = nullptr,
                                    zuMemoryPool* pool = nullptr)
{
    // The reader looks classes up by name, so they must be registered even when a test runs alone.
    registerTestClasses();
    zuSmartPointer<zuZUBFile> f = zuAdopt(zuZUBFile::_instantiateFromPool(pool));
    f->readFromMemory(bytes.data(), bytes.size(), expected);
    return f;
}

// Builds ZUB bytes by hand, for files our writer would not make.
struct ZubBuilder {
    // The count and element size of 1 serve the single values used here, whatever their width; an
    // array states its own, as 6 and 4 for six floats.
    struct Field {
        std::string name;
        zuFieldKind kind;
        uint32_t count = 1, elementSize = 1;
    };
    // Each section grows in its own string, so a test may add classes and objects in any order;
    // finish puts the sections in file order. The counters also give the index of the next record.
    std::string classes, externals, objects, roots, infos;
    uint32_t nClasses = 0, nExternals = 0, nObjects = 0, nRoots = 0, nInfos = 0;
    // Takes the bytes as they lie in memory. The literals in the tests, such as 03 00 00 00 for 3,
    // expect the low byte first.
    static void u32(std::string& s, uint32_t v) { s.append(reinterpret_cast<const char*>(&v), 4); }
    // The length comes first and no zero byte ends the text: "old" becomes 03 00 00 00 and three
    // characters.
    static void str(std::string& s, const std::string& t)
    {
        u32(s, uint32_t(t.size()));
        s += t;
    }
    // The order of the fields given here is the order in which object() must be given their bytes.
    // The index returned is what object() takes as its class.
    uint32_t cls(const std::string& name, const std::vector<Field>& fields)
    {
        str(classes, name);
        u32(classes, uint32_t(fields.size()));
        for (const Field& f : fields) {
            str(classes, f.name);
            // A kind takes a single byte, so a test can also store one that no class has, such as
            // 200.
            classes.push_back(char(f.kind));
            u32(classes, f.count);
            u32(classes, f.elementSize);
        }
        return nClasses++;
    }
    // Returns an index counted from 0, as root() and info() take it. References inside field bytes
    // count from 1 instead, with 0 for null: the second object is index 1 but reference 2.
    uint32_t object(uint32_t classIndex, const std::string& fieldBytes, const std::string& content = "")
    {
        std::string payload = fieldBytes;
        // The content has its length even when empty, so an object without fields or content still
        // has a payload of four bytes.
        str(payload, content);
        u32(objects, classIndex);
        u32(objects, uint32_t(payload.size()));
        objects += payload;
        return nObjects++;
    }
    void root(uint32_t index, const std::string& name = "")
    {
        u32(roots, index);
        str(roots, name);
        ++nRoots;
    }
    void info(uint32_t index)
    {
        u32(infos, index);
        ++nInfos;
    }
    // Only joins what was added and checks nothing, so counts and indices that make no sense reach
    // the reader as given.
    std::string finish() const
    {
        std::string s("ZUB\x1a", 4);
        // The version, right after the four bytes of the mark; its low byte is therefore s[4],
        // which the newer-version case changes.
        u32(s, 1);
        u32(s, 0);
        u32(s, nClasses);
        s += classes;
        u32(s, nExternals);
        s += externals;
        u32(s, nObjects);
        s += objects;
        u32(s, nRoots);
        s += roots;
        u32(s, nInfos);
        s += infos;
        return withChecksum(s);
    }
    // Appends the CRC-32 of all the bytes before it. Tests that damage a file cut the old sum off
    // and call this again, or the reader would stop at the checksum and not reach the check under
    // test.
    static std::string withChecksum(std::string s)
    {
        u32(s, uint32_t(crc32(0, reinterpret_cast<const Bytef*>(s.data()), uInt(s.size()))));
        return s;
    }
};

template <class T> std::string bytesOf(const T& v)
{
    return std::string(reinterpret_cast<const char*>(&v), sizeof v);
}

} // namespace

// Sets every field to something other than its default, in arrays at least one element, so a field
// lost in writing or reading shows up as its default.
TEST(Zub, RoundTripOfEveryFieldKind)
{
    zuSmartPointer<tcAllKinds> a = zuAdopt(tcAllKinds::_instantiate());
    zuSmartPointer<tcShape> n = tcShape::_instantiateRef();
    n->setName("target");
    a->_b = false;
    a->_c = -7;
    a->_s = 12345;
    a->_i = -99;
    a->_l = -(int64_t(1) << 50);
    a->_uc = 7;
    // Together with the two values above it this sets every bit of its type, so a narrower or
    // signed store on the way would change it.
    a->_us = 65535;
    a->_ui = 0xFFFFFFFFu;
    a->_ul = ~uint64_t(0);
    a->_f = 3.25f;
    a->_d = 1.0 / 3.0;
    a->_mode = kModeC;
    a->_text = "round trip";
    // One shape is reached through a counted reference, an array element and a pointer that holds
    // no count; all three must lead to one object after reading.
    a->_node = n;
    a->_nodes[1] = n;
    a->_back = n;
    a->_raw = a.get();
    // The object gives the block back to its pool when it is destroyed, so the memory has to come
    // from a zuMemoryPool.
    a->_block._data = static_cast<int32_t*>(zuMemoryPool::getCurrentPool()->allocate(2 * sizeof(int32_t)));
    a->_block._count = 2;
    a->_block._data[0] = 11;
    a->_block._data[1] = -11;
    for (int i = 0; i < 6; ++i) a->_fa[i] = float(i) / 4;
    a->_uca[2] = 99;
    a->_ia[1] = 123456;
    a->_v2f[1] = 2.f;
    a->_v2d[0] = 5.5;
    a->_v3f[0] = 9.f;
    a->_v3d[2] = 7.25;
    a->_v3uc[0] = 250;
    a->_v4f[2] = -1.f;
    a->_v4d[3] = 0.5;
    a->_v4uc[1] = 128;
    for (int i = 0; i < 16; ++i) {
        a->_m44f[i] = float(i);
        a->_m44d[i] = -double(i);
    }
    a->_owned->append(3);
    a->_owned->append(4);
    a->_scratch = 500;

    zuSmartPointer<zuZUBFile> f = readBytes(writeRoots({a}));
    ASSERT_STREQ(f->getLastError(), "");
    auto* b = tcAllKinds::dynamicCast(f->getRoot(0));
    ASSERT_NE(b, nullptr);
    EXPECT_NE(b, a.get());
    EXPECT_EQ(b->_raw, nullptr); // raw references are not written
    EXPECT_EQ(b->_scratch, 11);  // run-time fields keep their default
    ASSERT_NE(b->_node.get(), nullptr);
    EXPECT_STREQ(b->_node->getName(), "target");
    // The shape is in the file once and read once; a copy for each reference would make these
    // pointers differ.
    EXPECT_EQ(b->_node.get(), b->_nodes[1].get());
    EXPECT_EQ(b->_back, b->_node.get());
    EXPECT_EQ(b->_nodes[0].get(), nullptr);
    EXPECT_TRUE(tcShape::dynamicCast(b->_node.get()));
    EXPECT_EQ(b->_block._count, 2);
    EXPECT_EQ(b->_block._data[1], -11);
    EXPECT_EQ(b->_owned->getCount(), 2);
    EXPECT_EQ(b->_owned->get(1), 4);
    // Everything else compares alike, field by field.
    b->_raw = a->_raw;
    b->_scratch = a->_scratch;
    // Deep, because a and b refer to two different shapes and lists with equal contents, which a
    // comparison of pointers would call unlike.
    EXPECT_TRUE(b->isAlikeDeep(a));
}

// Measure, take the memory, write, then seal: the measure has to be large enough that the string
// does not move while it is written.
TEST(Zub, WritingIntoMemoryTakenBeforehandGivesTheSameBytesInThatMemory)
{
    constexpr int32_t kBlockCount = 1 << 18; // a megabyte, most of the file
    zuSmartPointer<tcAllKinds> a = zuAdopt(tcAllKinds::_instantiate());
    a->_text = "measured";
    a->_block._data =
        static_cast<int32_t*>(zuMemoryPool::getCurrentPool()->allocate(kBlockCount * sizeof(int32_t)));
    a->_block._count = kBlockCount;
    for (int32_t i = 0; i < kBlockCount; ++i) a->_block._data[i] = i * 7;
    const std::string fresh = writeRoots({a});

    zuSmartPointer<zuZUBFile> f = zuAdopt(zuZUBFile::_instantiate());
    f->addObject(a);
    const size_t measured = f->measureUnsealedMemory();
    // The measure leaves out the checksum, so it is compared with the file less its last four
    // bytes.
    EXPECT_GE(measured, fresh.size() - sizeof(uint32_t));
    // Starts with text in it to show that takeTouchedMemory empties the string and keeps only its
    // room.
    std::string taken = "left over from before";
    zuZUBFile::takeTouchedMemory(taken, measured);
    EXPECT_TRUE(taken.empty());
    const char* memory = taken.data();
    ASSERT_EQ(f->writeUnsealedToMemory(taken), 1);
    // Had the write outgrown the room, the string would have moved to other memory. This is
    // checked before sealing, which appends four more bytes that the measure need not cover.
    EXPECT_EQ(taken.data(), memory);
    zuZUBFile::sealWrittenMemory(taken);
    EXPECT_EQ(taken, fresh);
}

TEST(Zub, GraphWithSharedObjectsBackPointersAndLists)
{
    // Declared outside the block, so that every read object is gone before the last count of its
    // allocations.
    zuMemoryPool pool("zub-graph");
    {
        zuSmartPointer<tcNode> root = tcNode::_instantiateRef();
        zuSmartPointer<tcShape> shared = tcShape::_instantiateRef();
        root->setName("root");
        for (int i = 0; i < 3; ++i) {
            zuSmartPointer<tcNode> child = tcLight::_instantiateRef();
            child->_flags = i;
            root->addChild(child);
            // Appended to the list directly, because addChild would also make this child the
            // parent of the shared shape.
            child->_children->append(shared);
        }
        // A back pointer to a node whose own list does not hold the shape, so the reader cannot
        // derive it from the lists.
        shared->_parent = root;
        zuSmartPointer<zuObjectStringMap> map = zuObjectStringMap::_instantiateRef();
        map->add("shared", shared);
        map->add("root", root);
        zuSmartPointer<zuStringRefList> names = zuStringRefList::_instantiateRef();
        names->append(zuStringRef("x"));
        // A null string next to a real one: it must still take its place in the list, which keeps
        // the count at 2.
        names->append(zuStringRef());
        zuSmartPointer<zuBoolList> bools = zuBoolList::_instantiateRef();
        bools->append(true);

        zuSmartPointer<zuZUBFile> f = readBytes(writeRoots({root, map, names, bools}), nullptr, &pool);
        ASSERT_STREQ(f->getLastError(), "");
        ASSERT_EQ(f->getRootCount(), 4);
        auto* r = tcNode::dynamicCast(f->getRoot(0));
        ASSERT_NE(r, nullptr);
        ASSERT_EQ(r->children()->getCount(), 3);
        tcNode* s0 = r->children()->get(0)->children()->get(0);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(r->children()->get(i)->_flags, i);
            EXPECT_EQ(r->children()->get(i)->parent(), r);
            EXPECT_EQ(r->children()->get(i)->children()->get(0), s0);
        }
        EXPECT_EQ(s0->parent(), r);
        EXPECT_EQ(s0->getRefCount(), 3 + 1 + 1); // three lists, the map, its directory entry
        auto* m = static_cast<zuObjectStringMap*>(f->getRoot(1));
        EXPECT_EQ(m->lookup("shared"), s0);
        EXPECT_EQ(m->lookup("root"), r);
        auto* n = static_cast<zuStringRefList*>(f->getRoot(2));
        ASSERT_EQ(n->getCount(), 2);
        EXPECT_STREQ(n->get(0).c_str(), "x");
        EXPECT_TRUE(static_cast<zuBoolList*>(f->getRoot(3))->get(0));
        EXPECT_EQ(f->getSharedEntryCount(), 0); // read directories count no walk references
        EXPECT_GT(pool.getAllocationCount(), 0u);
    }
    // The back pointers form cycles but hold no count, so letting the file go frees the whole read
    // graph.
    EXPECT_EQ(pool.getAllocationCount(), 0u);
}

// The objects reachable from a root, listed without a directory: the
// directory's entries, in its order, through shared objects, lists and a
// cycle.
TEST(Zub, ReachableObjectsComeInTheDirectorysOrder)
{
    zuSmartPointer<tcNode> root = tcNode::_instantiateRef();
    zuSmartPointer<tcShape> shared = tcShape::_instantiateRef();
    for (int i = 0; i < 4; ++i) {
        zuSmartPointer<tcNode> child =
            i % 2 ? zuSmartPointer<tcNode>(tcLight::_instantiateRef()) : tcNode::_instantiateRef();
        root->addChild(child);
        child->_children->append(shared);
        zuSmartPointer<tcNode> leaf = tcNode::_instantiateRef();
        child->addChild(leaf);
    }
    shared->addChild(root); // a cycle
    zuSmartPointer<zuDirectory> dir = zuDirectory::_instantiateRef();
    dir->addObject(root);
    const std::vector<zuObject*> reachable = zuDirectory::reachableFrom(root);
    ASSERT_EQ(int(reachable.size()), dir->getEntryCount());
    // The graph has 20 objects: the root, the shared shape, four children and four leaves make
    // ten, and each has its own child list.
    ASSERT_GT(reachable.size(), 12u);
    for (int i = 0; i < dir->getEntryCount(); ++i)
        EXPECT_EQ(reachable[size_t(i)], dir->getEntry(i)->getObject()) << i;
    EXPECT_TRUE(zuDirectory::reachableFrom(nullptr).empty());
    // The lists hold counts all the way round the cycle, so without this the root and the shared
    // shape would keep each other alive after the test.
    shared->_children->removeAll();
}

// A ring of objects held once each, the root held only by the last of them:
// each object (and each child list) comes once, the root first.
TEST(Zub, ARootHeldOnlyFromInsideItsGraphComesOnce)
{
    tcNode* root = tcNode::_instantiate(); // a count of one, ours
    tcNode* last = root;
    std::vector<zuObject*> expected{root};
    // Builds the expected order along the way: root, its list, the first node, its list and so on,
    // eight entries with the last list. Each node is kept alive by the list of the one before it
    // once next goes out of scope.
    for (int i = 0; i < 3; ++i) {
        zuSmartPointer<tcNode> next = tcNode::_instantiateRef();
        last->addChild(next);
        expected.push_back(last->children());
        last = next;
        expected.push_back(last);
    }
    last->addChild(root);
    expected.push_back(last->children());
    // Gives up the count from _instantiate. From here on root is alive only through the list of
    // the last node.
    root->release(); // the ring's count is the root's only one
    ASSERT_EQ(root->getRefCount(), 1);
    EXPECT_EQ(zuDirectory::reachableFrom(root), expected);
    // Emptying the last list drops the ring's only count on root. Without this reference root
    // would be destroyed at that moment, and with it the chain that owns the list being emptied.
    zuSmartPointer<tcNode> keep = root;
    last->children()->removeAll();
}

// Thousands of objects, each child pointing back at an earlier one: every
// reference keeps its target, and writing the read graph gives the same bytes
// (objects are numbered in the order the walk meets them).
TEST(Zub, LargeGraphKeepsEveryReferenceAndItsNumbering)
{
    constexpr int kChildren = 5000;
    zuSmartPointer<tcNode> root = tcNode::_instantiateRef();
    std::vector<tcNode*> made;
    for (int i = 0; i < kChildren; ++i) {
        zuSmartPointer<tcNode> child = tcNode::_instantiateRef();
        child->_flags = i;
        // addChild points _parent at root, so the target of the back pointer has to be set after
        // it.
        root->addChild(child);
        child->_parent = i == 0 ? root.get() : made[size_t((i * 7919) % i)];
        made.push_back(child);
    }
    const std::string bytes = writeRoots({root});
    zuSmartPointer<zuZUBFile> f = readBytes(bytes);
    ASSERT_STREQ(f->getLastError(), "");
    auto* r = tcNode::dynamicCast(f->getRoot(0));
    ASSERT_NE(r, nullptr);
    ASSERT_EQ(r->children()->getCount(), kChildren);
    for (int i = 0; i < kChildren; ++i) {
        tcNode* c = r->children()->get(i);
        // ASSERT rather than EXPECT, so one wrong reference ends the test instead of reporting
        // thousands.
        ASSERT_EQ(c->_flags, i);
        const tcNode* expected = i == 0 ? r : r->children()->get((i * 7919) % i);
        ASSERT_EQ(c->parent(), expected) << "child " << i;
    }
    // Equal bytes need the read objects numbered as before, so this also checks the order of the
    // walk.
    EXPECT_EQ(writeRoots({r}), bytes);
}

// The shared shape belongs to the library, given as a dependency, so the scene's file holds only
// the names "library" and "sharedShape" for it. Reading needs an info of that name already known
// to the system directory.
TEST(Zub, ExternalReferencesResolveThroughInfosByName)
{
    zuSmartPointer<tcScene> library = tcScene::_instantiateRef();
    library->setName("library");
    zuSmartPointer<tcNode> shared = tcShape::_instantiateRef();
    shared->setName("sharedShape");
    library->_root = shared;

    zuSmartPointer<tcNode> user = tcNode::_instantiateRef();
    user->addChild(shared);
    zuSmartPointer<tcScene> scene = tcScene::_instantiateRef();
    scene->setName("scene");
    scene->_root = user;
    std::string bytes = writeRoots({}, library, scene);

    zuDirectory* system = zuZUBResource::getGlobal()->getSystemDirectory();
    {
        // The library is not known yet, so the read must fail and leave no half-read entries
        // behind.
        zuSmartPointer<zuZUBFile> f = readBytes(bytes);
        EXPECT_NE(std::string(f->getLastError()).find("cannot be resolved"), std::string::npos);
        EXPECT_EQ(f->getEntryCount(), 0);
    }
    system->appendInfo(library);
    zuSmartPointer<zuZUBFile> f = readBytes(bytes);
    ASSERT_STREQ(f->getLastError(), "");
    ASSERT_EQ(f->getExternalEntryCount(), 1);
    EXPECT_STREQ(f->getExternalEntry(0)->getInfoName(), "library");
    EXPECT_STREQ(f->getExternalEntry(0)->getObjectName(), "sharedShape");
    auto* readScene = static_cast<tcScene*>(f->getInfoByType("tcScene"));
    ASSERT_NE(readScene, nullptr);
    // The very object of the library in memory, not a copy with the same name.
    EXPECT_EQ(readScene->_root->children()->get(0), shared.get());
    EXPECT_EQ(f->getByType("tcShape"), nullptr); // the shared shape stayed outside
    // The system directory is shared by the whole process; a library left in it would be found by
    // later tests.
    EXPECT_TRUE(system->removeInfo("library"));
}

TEST(Zub, AbstractClassInFileIsMadeAsItsConcreteClass)
{
    ZubBuilder b;
    uint32_t c = b.cls("tcAbstract", {{"_name", zuFieldKind::String}, {"_oldSeconds", zuFieldKind::Double}});
    // The string is a byte 1, its length in four bytes and its characters; the double follows
    // directly. The lengths 1 and 7 are spelled out because a literal with zero bytes inside would
    // otherwise end at the first of them.
    std::string fields = std::string("\x01", 1) + std::string("\x03\0\0\0old", 7) + bytesOf(1.5);
    b.root(b.object(c, fields));
    std::string bytes = b.finish();
    // Without a concrete class the reader has nothing it can make for the record, so the first
    // read must be refused.
    tcAbstract::getClassMetaSafe()->setConcreteType(nullptr);
    {
        zuSmartPointer<zuZUBFile> f = readBytes(bytes);
        EXPECT_NE(std::string(f->getLastError()).find("abstract"), std::string::npos);
    }
    tcAbstract::getClassMetaSafe()->setConcreteType(tcConcrete::getClassMetaSafe());
    HookLog::clear();
    zuSmartPointer<zuZUBFile> f = readBytes(bytes);
    // Put back before the first ASSERT, since a failed one returns at once and would leave the
    // setting to other tests.
    tcAbstract::getClassMeta()->setConcreteType(nullptr);
    ASSERT_STREQ(f->getLastError(), "");
    auto* o = tcConcrete::dynamicCast(f->getRoot(0));
    ASSERT_NE(o, nullptr);
    EXPECT_STREQ(o->getName(), "old");
    EXPECT_EQ(o->_nanoseconds, 1500000000);
    // makeConcrete is told the class named in the file, not the class of the object that was made.
    EXPECT_EQ(HookLog::concreteFrom, tcAbstract::getClassMeta());
}

TEST(Zub, FieldsMatchByNameSoClassesMayChange)
{
    ZubBuilder b;
    uint32_t c = b.cls("tcNode", {
                                     {"_flags", zuFieldKind::Int},
                                     {"_retired", zuFieldKind::Matrix44d}, // no longer in the class
                                     {"_weight", zuFieldKind::Double},     // changed kind: ignored
                                     {"_name", zuFieldKind::String},
                                 }); // _children and _parent missing
    // The reader has to step over the fields it does not take by their size: 4 bytes for _flags,
    // 128 for sixteen doubles, 8 for the old _weight, then 7 for the name. A wrong step would
    // garble "ok".
    std::string fields =
        bytesOf(int32_t(77)) + std::string(128, '\x11') + bytesOf(9.0) + std::string("\x01\x02\0\0\0ok", 7);
    b.root(b.object(c, fields));
    zuSmartPointer<zuZUBFile> f = readBytes(b.finish());
    ASSERT_STREQ(f->getLastError(), "");
    auto* n = tcNode::dynamicCast(f->getRoot(0));
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->_flags, 77);
    // The default, not the 9.0 in the file: a field of another kind is skipped rather than
    // converted.
    EXPECT_FLOAT_EQ(n->_weight, 1.5f);
    EXPECT_STREQ(n->getName(), "ok");
    // The file says nothing of _children, so the list made with the node stays, empty but not
    // null.
    ASSERT_TRUE(n->children());
    EXPECT_EQ(n->children()->getCount(), 0);
}

// A part its class cannot be without is taken from the file, or made with
// the object when the file's record of the class has no such field (an
// older writer): only a null in the file refuses it (above, with the
// hostile content).
TEST(Zub, APartItsClassNeedsComesFromTheFileOrIsMadeWhenTheFileHasNone)
{
    registerTestClasses();
    zuSmartPointer<tcNeedsPart> written = zuAdopt(tcNeedsPart::_instantiate());
    written->_part->append(7);
    written->_part->append(8);
    ZubBuilder older;
    older.root(older.object(older.cls("tcNeedsPart", {}), ""));
    ZubBuilder otherKind;
    // The four zero bytes would read as a null reference if only the name were compared, and the
    // file would be refused; the differing kind must make the reader ignore the field.
    otherKind.root(
        otherKind.object(otherKind.cls("tcNeedsPart", {{"_part", zuFieldKind::Int}}), bytesOf(int32_t(0))));
    const struct {
        const char* what;
        std::string bytes;
        int entries;
    } cases[] = {{"written by the writer", writeRoots({written}), 2},
                 {"no such field in the file", older.finish(), 0},
                 {"a field of that name of another kind", otherKind.finish(), 0}};
    for (const auto& c : cases) {
        // A running sum over all files read in the process, so each case starts it from zero.
        tcNeedsPart::partsCounted = 0;
        zuSmartPointer<zuZUBFile> f = readBytes(c.bytes);
        ASSERT_STREQ(f->getLastError(), "") << c.what;
        EXPECT_TRUE(f->wasReadWhole()) << c.what;
        auto* read = tcNeedsPart::dynamicCast(f->getRoot(0));
        ASSERT_TRUE(read && read->_part) << c.what;
        EXPECT_EQ(read->_part->getCount(), c.entries) << c.what;
        // Shows that the hook ran with the part in place: 2 entries from the file, none in a list
        // made with the object.
        EXPECT_EQ(tcNeedsPart::partsCounted, c.entries) << c.what;
    }
}

TEST(Zub, HooksAroundWritingAndReading)
{
    zuSmartPointer<tcHooked> a = tcHooked::_instantiateRef();
    zuSmartPointer<zuObjectList> list = zuObjectList::_instantiateRef();
    list->append(a);
    // The same object twice, so the counts of 1 below show that hooks run once for each object and
    // not for each reference.
    list->append(a);
    HookLog::clear();
    std::string bytes = writeRoots({list});
    EXPECT_EQ(HookLog::preWrite, 1);
    zuSmartPointer<zuZUBFile> f = readBytes(bytes);
    EXPECT_EQ(HookLog::instantiateFromFile, 1);
    EXPECT_EQ(HookLog::instantiate, 0);
    // An object from a file goes through userInstantiate with fromFile set, and userConstruct is
    // not run for it.
    EXPECT_EQ(HookLog::construct, 0);
    EXPECT_EQ(HookLog::postRead, 1);
    EXPECT_EQ(HookLog::postFileRead, 1);
    EXPECT_EQ(HookLog::makeConcrete, 0);
}

TEST(Zub, FilesOnDiskAndTheResourceManager)
{
    auto dir = std::filesystem::temp_directory_path() / "zucore_zub_test";
    std::filesystem::create_directories(dir);
    std::string path = (dir / "scene.zub").string();
    zuSmartPointer<tcScene> scene = tcScene::_instantiateRef();
    scene->setName("onDisk");
    scene->_root = tcShape::_instantiateRef();
    zuSmartPointer<zuZUBFile> out = zuAdopt(zuZUBFile::_instantiate());
    // Added as an info, because the lookups by name below search infos and not roots.
    out->appendInfo(scene);
    ASSERT_EQ(out->write(path.c_str()), 1);
    {
        // In a block of its own, so the previous report handler is back before the steps that
        // should report nothing.
        ReportCatcher reports;
        EXPECT_EQ(out->write((dir / "no" / "such" / "folder.zub").c_str()), 0);
        EXPECT_EQ(reports.count, 1);
    }
    zuDirectory* d = zuZUBResource::getGlobal()->load(path.c_str(), zuInfo::getClassMetaSafe());
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(d->isLoaded());
    // A second load of the same path gives the directory already loaded instead of reading the
    // file again.
    EXPECT_EQ(zuZUBResource::getGlobal()->load(path.c_str()), d);
    EXPECT_EQ(zuZUBResource::getGlobal()->findInfo("onDisk"), d->getInfoByName("onDisk"));
    EXPECT_TRUE(tcShape::dynamicCast(static_cast<tcScene*>(d->getInfoByName("onDisk"))->_root.get()));
    EXPECT_TRUE(zuZUBResource::getGlobal()->unload(path.c_str()));
    // The first unload forgot the path, so the second finds nothing to unload.
    EXPECT_FALSE(zuZUBResource::getGlobal()->unload(path.c_str()));
    {
        ReportCatcher reports;
        EXPECT_EQ(zuZUBResource::getGlobal()->load((dir / "missing.zub").c_str()), nullptr);
        EXPECT_EQ(reports.count, 1);
    }
    std::filesystem::remove_all(dir);
}

TEST(Zub, HostileContentIsRefusedBeforeObjectsAreMade)
{
    // The error is a piece of the expected message, so a case refused for some other reason still
    // fails.
    struct Case {
        const char* what;
        std::string bytes;
        zuMetaObject* expected;
        const char* error;
    };
    std::vector<Case> cases;
    {
        ZubBuilder b;
        b.root(b.object(b.cls("noSuchClass", {}), ""));
        cases.push_back({"unknown class", b.finish(), nullptr, "unknown class"});
    }
    { // a field that takes tcNode objects refers to an int list
        ZubBuilder b;
        uint32_t holder = b.cls("tcShapeHolder", {{"_item", zuFieldKind::ObjectRef}});
        uint32_t list = b.cls("zuIntList", {});
        // Reference 2 is the second object, the int list added on the next line. That list is well
        // formed, with count 0 and element size 4, so its class is the one thing wrong.
        b.root(b.object(holder, bytesOf(uint32_t(2))));
        b.object(list, "", bytesOf(uint32_t(0)) + bytesOf(uint32_t(4)));
        cases.push_back({"wrong referenced class", b.finish(), nullptr, "wrong class"});
    }
    {
        ZubBuilder b;
        b.root(b.object(b.cls("tcHooked", {}), ""));
        cases.push_back(
            {"root of an unexpected class", b.finish(), tcNode::getClassMetaSafe(), "a root is of class"});
    }
    {
        ZubBuilder b;
        b.root(b.object(b.cls("tcShapeHolder", {{"_item", zuFieldKind::ObjectRef}}), bytesOf(uint32_t(9))));
        cases.push_back({"reference out of range", b.finish(), nullptr, "out of range"});
    }
    {
        ZubBuilder b;
        // The count times four bytes is exactly 1 << 32, which becomes 0 in 32 bits; a check that
        // multiplied in that width would let it pass.
        b.root(b.object(b.cls("tcAllKinds", {{"_fa", zuFieldKind::FloatArray, 6, 4}}),
                        bytesOf(uint32_t(0x40000000))));
        cases.push_back({"array count beyond the data", b.finish(), nullptr, "count exceeds"});
    }
    {
        ZubBuilder b;
        b.root(b.object(b.cls("tcNode", {{"_flags", zuFieldKind(200)}}), ""));
        cases.push_back({"unknown field kind", b.finish(), nullptr, "unknown kind"});
    }
    {
        ZubBuilder b;
        b.root(b.object(b.cls("tcNode", {{"_parent", zuFieldKind::RawRef}}), bytesOf(uint64_t(0xdeadbeef))));
        cases.push_back({"raw reference in a file", b.finish(), nullptr, "unknown kind"});
    }
    {
        ZubBuilder b;
        uint32_t list = b.cls("tcNodeList", {});
        uint32_t ints = b.cls("zuIntList", {});
        // The content of an object list is its count and then the references: one element, the
        // second object.
        b.root(b.object(list, "", bytesOf(uint32_t(1)) + bytesOf(uint32_t(2))));
        b.object(ints, "", bytesOf(uint32_t(0)) + bytesOf(uint32_t(4)));
        cases.push_back({"list element of the wrong class", b.finish(), nullptr, "wrong class"});
    }
    {
        // Three elements of eight bytes match the 24 bytes that follow, so only the size of an int
        // can give the content away.
        ZubBuilder b;
        b.root(b.object(b.cls("zuIntList", {}), "",
                        bytesOf(uint32_t(3)) + bytesOf(uint32_t(8)) + std::string(24, 'x')));
        cases.push_back({"list element size", b.finish(), nullptr, "element size"});
    }
    {
        ZubBuilder b;
        b.root(b.object(b.cls("tcNode", {}), ""));
        b.info(0);
        cases.push_back({"info that is not an info", b.finish(), nullptr, "not an info"});
    }
    {
        ZubBuilder b;
        b.cls("tcNode", {});
        std::string s = b.finish();
        // The old sum is cut off and a new one made below, otherwise the checksum would be refused
        // before the version.
        s[4] = 2;
        cases.push_back(
            {"newer version", ZubBuilder::withChecksum(s.substr(0, s.size() - 4)), nullptr, "version"});
    }
    {
        ZubBuilder b;
        std::string s = b.finish();
        s[s.size() - 1] ^= 1;
        cases.push_back({"checksum", s, nullptr, "checksum"});
    }
    { // a record whose class cannot be without the list it makes for itself, null in the file
        ZubBuilder b;
        // Reference 0 is null. The file does have the field, so the list made with the object must
        // not hide it.
        b.root(b.object(b.cls("tcNeedsPart", {{"_part", zuFieldKind::ObjectRef}}), bytesOf(uint32_t(0))));
        cases.push_back({"null reference its class cannot be without", b.finish(), nullptr,
                         "damaged object of class tcNeedsPart: its field _part refers to no object"});
    }
    cases.push_back({"not a file", "hello, world", nullptr, "not a ZUB file"});

    ReportCatcher reports;
    // Taken before any case is read; the same sum afterwards shows that no object of these classes
    // outlives a refused file.
    int before = tcShapeHolder::getClassMetaSafe()->getInstanceCount() +
                 tcNode::getClassMetaSafe()->getInstanceCount() +
                 tcHooked::getClassMetaSafe()->getInstanceCount() +
                 tcNeedsPart::getClassMetaSafe()->getInstanceCount();
    for (const Case& c : cases) {
        zuSmartPointer<zuZUBFile> f = readBytes(c.bytes, c.expected);
        EXPECT_NE(std::string(f->getLastError()).find(c.error), std::string::npos)
            << c.what << ": " << f->getLastError();
        EXPECT_EQ(f->getEntryCount(), 0) << c.what;
    }
    int after = tcShapeHolder::getClassMeta()->getInstanceCount() +
                tcNode::getClassMeta()->getInstanceCount() + tcHooked::getClassMeta()->getInstanceCount() +
                tcNeedsPart::getClassMeta()->getInstanceCount();
    EXPECT_EQ(after, before);
}

namespace {
// A small file with many kinds of content for the damage tests: every field kind, lists, a string
// map, an info, and a tree reached from two places.
std::string sampleFile()
{
    zuSmartPointer<tcAllKinds> a = zuAdopt(tcAllKinds::_instantiate());
    zuSmartPointer<tcNode> root = tcNode::_instantiateRef();
    root->setName("root");
    for (int i = 0; i < 4; ++i) {
        zuSmartPointer<tcNode> c = tcShape::_instantiateRef();
        root->addChild(c);
    }
    a->_node = root;
    a->_owned->append(1);
    zuSmartPointer<zuObjectStringMap> map = zuObjectStringMap::_instantiateRef();
    map->add("a", a);
    zuSmartPointer<tcScene> scene = tcScene::_instantiateRef();
    scene->_root = root;
    return writeRoots({a, map}, nullptr, scene);
}
} // namespace

TEST(Zub, EveryTruncationIsAnError)
{
    std::string good = sampleFile();
    // The whole file must read well first, or the errors below would prove nothing about the cuts.
    ASSERT_STREQ(readBytes(good)->getLastError(), "");
    // From four bytes on, a cut of n bytes is the first n - 4 bytes and a fresh sum: n = 10 keeps
    // 6. The longest cut lacks just one byte before the sum.
    for (size_t n = 0; n < good.size(); ++n) {
        // Keep the checksum right, so the structure checks are what fails.
        std::string cut = n >= 4 ? ZubBuilder::withChecksum(good.substr(0, n - 4)) : good.substr(0, n);
        zuSmartPointer<zuZUBFile> f = readBytes(cut);
        EXPECT_STRNE(f->getLastError(), "") << n;
        EXPECT_EQ(f->getEntryCount(), 0) << n;
    }
}

TEST(Zub, CorruptedFilesNeverCrashTheReader)
{
    ReportCatcher reports;
    std::string good = sampleFile();
    // Edits are made without the old checksum, and a right one is added after them.
    std::string body = good.substr(0, good.size() - 4);
    // A fixed seed gives the same edits in each run, so a failing round can be repeated.
    std::mt19937 rng(20261214);
    int accepted = 0;
    zuTimer clock;
    clock.start();
    // The time limit ends the loop early in slow builds, so fewer than 4000 rounds may run.
    for (int round = 0; round < 4000 && clock.getElapsedSeconds() < 5.0; ++round) {
        std::string bad = body;
        int edits = 1 + int(rng() % 4);
        for (int e = 0; e < edits; ++e) {
            // Leaves the first 12 bytes alone, the mark and version among them, so the damage
            // falls in the sections behind them. The size is asked each time, as an erase makes
            // the text shorter.
            size_t at = 12 + rng() % (bad.size() - 12);
            switch (rng() % 4) {
            case 0: bad[at] = char(rng()); break;
            case 1: bad[at] ^= char(1 << (rng() % 8)); break;
            case 2: {
                // About one in three is the largest value, to strain counts and sizes; the others
                // lie from 0 to 63 and can pass for a real count or index.
                uint32_t v = rng() % 3 == 0 ? 0xFFFFFFFFu : uint32_t(rng() % 64);
                // An edit that would run past the end is dropped, so a round may change less than
                // it set out to.
                if (at + 4 <= bad.size()) std::memcpy(&bad[at], &v, 4);
                break;
            }
            // Takes out 1 to 8 bytes, fewer at the end, and so shifts everything behind them.
            default: bad.erase(at, 1 + rng() % 8); break;
            }
        }
        zuSmartPointer<zuZUBFile> f = readBytes(ZubBuilder::withChecksum(bad));
        if (!*f->getLastError())
            ++accepted; // a change may still leave a sound file
        else
            EXPECT_EQ(f->getEntryCount(), 0);
    }
    // Refused rounds are not counted, so this fails only when all 4000 rounds ran and every
    // damaged file was accepted.
    EXPECT_LT(accepted, 4000);
}
