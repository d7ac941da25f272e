/*
 * Sends scene graphs through the ZUB format and checks what comes back. Helpers build a graph,
 * write it to a byte string and, for some tests, change those bytes; the tests then read them and
 * compare the result with the graph in memory. Damaged, cyclic and wrongly typed input goes
 * through the same reader, judged by its result, its error text and the engine's reports. Roots
 * are taken from a file object as raw pointers, so a test holds that object, or a smart pointer to
 * the node, for as long as it uses the graph.
 */
#include "sg_test.h"

#include <string>
#include <zutest/TempFolder.h>

namespace sgtest {
namespace {

using Qel::Core::zuZUBFile;

// A graph of every node class of the library, with a shared child.
zuSmartPointer<zuGroup> sampleGraph()
{
    auto root = make<zuGroup>("root");
    // This node gets three parents below: the switch, the level-of-detail node and the segment. A
    // reader that made a copy for each parent would fail the pointer comparisons.
    auto shared = make<zuNode>("shared");
    shared->setFlags(zuNode::IS_COLLIDABLE);
    auto box = make<Qel::Math::zuAABox>();
    box->set(zuVec3f(-1, -2, -3), zuVec3f(1, 2, 3));
    shared->setBound(box);

    auto sw = make<zuSwitch>("switch");
    sw->appendChild(make<zuNode>("off"));
    sw->appendChild(shared);
    sw->appendChild(make<zuNode>("on"));
    // Index 2 is the child named "on"; the reading test expects it active and child 0 inactive.
    sw->activateChild(2);

    auto lod = make<zuLod>("lod");
    lod->appendRange(0);
    lod->appendRange(25);
    lod->setCenter(zuVec3f(1, 2, 3));
    auto h = make<Qel::Core::zuFloatList>();
    h->append({0.5f, 1.5f});
    lod->setHysteresisList(h);
    lod->appendChild(make<zuNode>("near"));
    lod->appendChild(shared);

    auto ts = make<zuTimeSwitch>("time");
    // The later time is appended first. The reading test expects 1.0 at index 0, so the children
    // must come out ordered by time and not by the order of these calls.
    ts->appendChild(make<zuNode>("t2"), 2.0);
    ts->appendChild(make<zuNode>("t1"), 1.0);
    ts->setPlayMode(zuTimeSwitch::BOUNCE);

    auto bb = make<zuBillboard>("billboard");
    bb->setMode(zuBillboard::ABOUT_AXIS);
    bb->setAxis(zuVec3f(1, 0, 0));
    bb->setOrigin(zuVec3f(0, 0.5f, 0));
    auto seg = make<zuSegment>("segment");
    seg->appendChild(shared);
    bb->appendChild(seg);

    // The order here fixes the root's child indexes that the tests rely on: 0 switch, 1 level of
    // detail, 2 time switch, 3 billboard. The casts give the braced list one element type, without
    // which the loop would not compile.
    for (zuNode* n : {static_cast<zuNode*>(sw.get()), static_cast<zuNode*>(lod.get()),
                      static_cast<zuNode*>(ts.get()), static_cast<zuNode*>(bb.get())})
        root->appendChild(n);
    return root;
}

std::string writeGraph(zuNode* root)
{
    auto f = make<zuZUBFile>();
    f->addObject(root);
    std::string bytes;
    // A fatal gtest assertion works only in a function returning void, so a failed write is
    // recorded here and the caller still gets the string.
    EXPECT_EQ(f->writeToMemory(bytes), 1) << f->getLastError();
    return bytes;
}

TEST(SceneFiles, GraphWrittenAndReadBackIsEqual)
{
    auto root = sampleGraph();
    // Run-time state that must not travel: a chosen level of detail.
    static_cast<zuLod*>(root->getChild(1))->select(4.f);
    std::string bytes = writeGraph(root);

    auto f = make<zuZUBFile>();
    // The class passed last is the one the roots must belong to; ReadingExpectsNodes shows a file
    // being refused for it.
    ASSERT_EQ(f->readFromMemory(bytes.data(), bytes.size(), zuNode::getClassMetaSafe()), 1)
        << f->getLastError();
    EXPECT_TRUE(f->wasReadWhole());
    ASSERT_EQ(f->getRootCount(), 1);
    zuGroup* back = zuGroup::dynamicCast(f->getRoot(0));
    ASSERT_NE(back, nullptr);
    // The original still has the level chosen before writing. Resetting it brings it to the
    // unselected state expected of the copy before the two are compared.
    static_cast<zuLod*>(root->getChild(1))->reset();
    EXPECT_TRUE(back->isAlikeDeep(root));

    // Sharing is kept, and parent lists are rebuilt from the child lists.
    auto* sw = zuSwitch::dynamicCast(back->getChild(0));
    auto* lod = zuLod::dynamicCast(back->getChild(1));
    auto* ts = zuTimeSwitch::dynamicCast(back->getChild(2));
    auto* bb = zuBillboard::dynamicCast(back->getChild(3));
    // A cast to the wrong class gives null, so this stops the test before a child that came back
    // as another class is used.
    ASSERT_TRUE(sw && lod && ts && bb);
    zuNode* shared = sw->getChild(1);
    EXPECT_EQ(lod->getChild(1), shared);
    EXPECT_EQ(static_cast<zuGroup*>(bb->getChild(0))->getChild(0), shared);
    // One parent each for the switch, the level-of-detail node and the segment. The root read back
    // has none, as nothing in the file holds it.
    EXPECT_EQ(shared->getParentCount(), 3);
    EXPECT_EQ(back->getParentCount(), 0);
    EXPECT_EQ(sw->getParent(0), back);
    EXPECT_EQ(shared->getFlags(), zuNode::IS_COLLIDABLE);
    auto* box = Qel::Math::zuAABox::dynamicCast(shared->getBound());
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->getMax(), zuVec3f(1, 2, 3));

    // Selections work on what was read.
    EXPECT_FALSE(sw->isChildActive(0));
    EXPECT_TRUE(sw->isChildActive(2));
    // -1 means that no level has been chosen. This has to be checked before the select call below,
    // which chooses one.
    EXPECT_EQ(lod->getLastSelectedLod(), -1);
    // The argument is 900, above both the second range value, 25, and its square, 625, so the
    // answer is child 1, the shared node.
    EXPECT_EQ(lod->select(30.f * 30.f), shared);
    EXPECT_EQ(ts->getTime(0), 1.0);
    EXPECT_EQ(ts->getPlayMode(), zuTimeSwitch::BOUNCE);
    // sampleGraph sets no start time, so this is the value a time switch has without one.
    EXPECT_EQ(ts->getStartTime(), -1.0);
    EXPECT_EQ(bb->getAxis(), zuVec3f(1, 0, 0));
    EXPECT_EQ(bb->getMode(), zuBillboard::ABOUT_AXIS);
}

TEST(SceneFiles, DamagedFilesFailCleanly)
{
    std::string bytes = writeGraph(sampleGraph());
    // Cut short, and flipped bytes all through the file: a clear failure
    // or a graph whose invariants still hold, never a crash.
    for (size_t cut : {size_t(0), size_t(8), bytes.size() / 2, bytes.size() - 1}) {
        // Each of these prefixes must be refused, even the one short of a single byte, which ends
        // inside the four-byte checksum, and an error text must be left behind.
        auto f = make<zuZUBFile>();
        EXPECT_EQ(f->readFromMemory(bytes.data(), cut), 0) << cut;
        EXPECT_STRNE(f->getLastError(), "");
    }
    for (size_t at = 0; at < bytes.size(); at += 7) {
        // Starting from a fresh copy each time keeps the damage to one byte per read. XOR with a
        // nonzero value changes whatever byte is there; 0x00, for example, becomes 0x5A.
        std::string bad = bytes;
        bad[at] = char(bad[at] ^ 0x5A);
        auto f = make<zuZUBFile>();
        // A refusal is a good outcome, so only graphs that were accepted go on to the checks
        // below.
        if (f->readFromMemory(bad.data(), bad.size(), zuNode::getClassMetaSafe()) != 1) continue;
        for (int r = 0; r < f->getRootCount(); ++r) {
            zuGroup* g = zuGroup::dynamicCast(f->getRoot(r));
            if (!g) continue;
            for (int i = 0; i < g->getChildCount(); ++i) {
                if (auto* sw = zuSwitch::dynamicCast(g->getChild(i))) {
                    // A switch keeps one mask bit per child; a count from the file that disagreed
                    // with the child list would break that.
                    EXPECT_EQ(sw->getChildMask()->getBitCount(), unsigned(sw->getChildCount()));
                }
            }
        }
    }
}

// The file of g1 over g2 over (leaf, g1).
std::string cycleFile()
{
    auto g1 = make<zuGroup>("g1"), g2 = make<zuGroup>("g2");
    g1->appendChild(g2);
    g2->appendChild(make<zuNode>("leaf"));
    // Only a file (or code going around the group) can close the loop.
    g2->getChildList()->append(g1.get());
    std::string bytes = writeGraph(g1);
    // The leaf is at index 0 and g1 at index 1, so this opens the loop again before the local
    // pointers let go. A ring of counted references would otherwise keep itself alive.
    g2->getChildList()->remove(1);
    return bytes;
}

TEST(SceneFiles, CyclesFromAFileAreBroken)
{
    const std::string bytes = cycleFile();
    auto f = make<zuZUBFile>();
    int ok;
    std::string warnings;
    {
        // The recorder lives only for the read, so the former handler is back before the checks.
        // The result and the text are copied out for use after the block.
        ReportRecorder recorder;
        ok = f->readFromMemory(bytes.data(), bytes.size(), zuNode::getClassMetaSafe());
        warnings = recorder.all();
    }
    ASSERT_EQ(ok, 1) << f->getLastError();
    EXPECT_NE(warnings.find("cycle"), std::string::npos) << warnings;
    // Breaking a cycle does not fail the read: it returns 1, and this flag is what tells the
    // caller that something was left out.
    EXPECT_FALSE(f->wasReadWhole());
    zuGroup* back = zuGroup::dynamicCast(f->getRoot(0));
    ASSERT_NE(back, nullptr);
    int visited = 0;
    std::vector<zuNode*> todo{back};
    // The file holds three nodes, so a walk of a graph without a loop ends far below 100. The
    // limit turns a remaining loop into a failed check instead of a test that never ends.
    while (!todo.empty() && visited < 100) {
        zuNode* n = todo.back();
        todo.pop_back();
        ++visited;
        if (zuGroup* g = zuGroup::dynamicCast(n))
            for (int i = 0; i < g->getChildCount(); ++i) todo.push_back(g->getChild(i));
    }
    EXPECT_LT(visited, 100);
    // No node of the file has this name, so the search cannot stop early at a match and has to
    // cover the graph.
    zuNode::findNamedNodeOfType(back, "nowhere", zuNode::getClassMeta()); // ends
    zuSmartPointer<zuTraversal> t = make<zuTraversal>();
    t->apply(back); // ends
}

// A group left out of a cycle goes with the file; a node kept from the file
// lists no parent that is gone.
TEST(SceneFiles, NodesKeptFromAFileListOnlyLiveParents)
{
    const std::string bytes = cycleFile();
    // Declared outside the block so that it outlives the file object it is taken from.
    zuSmartPointer<zuGroup> kept;
    {
        auto f = make<zuZUBFile>();
        // Keeps the expected cycle warning out of the test's output.
        ReportRecorder quiet;
        ASSERT_EQ(f->readFromMemory(bytes.data(), bytes.size(), zuNode::getClassMetaSafe()), 1)
            << f->getLastError();
        kept = zuGroup::dynamicCast(f->getRoot(0));
    }
    ASSERT_NE(kept, nullptr);
    // In the file g1 has the child g2, which lists g1 as its own child. The g1 that is kept must
    // show neither link once the file is gone.
    EXPECT_EQ(kept->getParentCount(), 0);
    EXPECT_EQ(kept->getChildCount(), 0);
}

// A group of one file whose child comes from another file (an external
// reference): when the group goes with its file, the child, kept by the
// other file, lists it no more, and the next read of the file finds no
// parent that went.
TEST(SceneFiles, ANodeOfAnotherFileForgetsAParentThatWentWithItsFile)
{
    zutest::TempFolder dir("sg_zub_external");
    const std::string wheelPath = dir.file("wheel.zub"), carPath = dir.file("car.zub");
    {
        auto f = make<zuZUBFile>();
        f->addObject(make<zuNode>("wheel"), "wheel");
        ASSERT_EQ(f->write(wheelPath.c_str()), 1) << f->getLastError();
    }
    // Loading through the global resource keeps wheel.zub loaded under its path, so reading
    // car.zub can meet this same node. The unload at the end of the test pairs with this call.
    Qel::Core::zuDirectory* wheelFile = Qel::Core::zuZUBResource::getGlobal()->load(wheelPath.c_str());
    ASSERT_NE(wheelFile, nullptr);
    zuSmartPointer<zuNode> wheel = zuNode::dynamicCast(wheelFile->findEntryByName("wheel")->getObject());
    ASSERT_NE(wheel, nullptr);
    {
        auto body = make<zuGroup>("body");
        body->appendChild(wheel);
        // The entry ties the node to the object "wheel" in wheel.zub, so that the car file refers
        // to it; reading must then give back the very same pointer.
        auto entry = make<Qel::Core::zuExternalDirEntry>();
        entry->setInfoName("wheel.zub");
        entry->setObjectName("wheel");
        entry->setObject(wheel);
        auto f = make<zuZUBFile>();
        f->insertExternalEntry(entry);
        f->addObject(body, "body");
        ASSERT_EQ(f->write(carPath.c_str()), 1) << f->getLastError();
        // Takes away the parent gained while building the file, so the count of 1 expected below
        // comes from the body that was read.
        body->removeChild(wheel.get());
    }
    // Read, let go, and read again: the second read meets the node the
    // first one left.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        {
            auto car = make<zuZUBFile>();
            ASSERT_EQ(car->read(carPath.c_str()), 1) << car->getLastError();
            auto* body = zuGroup::dynamicCast(car->getRoot(0));
            ASSERT_NE(body, nullptr);
            ASSERT_EQ(body->getChild(0), wheel.get()) << "the child is the other file's node";
            EXPECT_EQ(wheel->getParentCount(), 1);
        }
        // The car file and its body went at the end of the block, while the wheel lives on through
        // its own file and the pointer held here.
        EXPECT_EQ(wheel->getParentCount(), 0);
    }
    // The test's own hold goes first, then the file that the node came from.
    wheel = nullptr;
    Qel::Core::zuZUBResource::getGlobal()->unload(wheelPath.c_str());
}

// A file of a model of one triangle beside a record of a sorter whose
// references are null: the sorter cannot be without the lists it makes
// for itself, so the file is refused, named with the class and the field,
// before any of its objects is made (no read hook and no release meets the
// nulls).
TEST(SceneFiles, ARecordWithoutTheObjectsItsClassNeedsRefusesTheFile)
{
    zuZezRegisterForZUBFiles();
    const std::string path = std::string(ZUSG_TEST_DATA) + "/hostile/zub_sorter_null_refs.zub";
    // Instances are compared before and after, since other tests in the process may have left the
    // count above zero.
    const int sortersBefore = zuSorter::getClassMetaSafe()->getInstanceCount();
    ReportRecorder reports;
    // This way of loading answers a failure with null and gives the reason only as a report, hence
    // the recorder.
    EXPECT_EQ(Qel::Core::zuZUBResource::getGlobal()->load(path.c_str()), nullptr);
    // The expected text stops after the underscore, so the test does not depend on which field is
    // found null first.
    EXPECT_TRUE(reports.saw("cannot load \"" + path + "\": damaged object of class zuSorter: its field _"))
        << reports.all();
    EXPECT_TRUE(reports.saw("refers to no object, and the class cannot be without one")) << reports.all();
    EXPECT_EQ(zuSorter::getClassMetaSafe()->getInstanceCount(), sortersBefore);
}

TEST(SceneFiles, ReadingExpectsNodes)
{
    auto pool = make<zuMatrixObjectPool>();
    auto f = make<zuZUBFile>();
    f->addObject(pool);
    std::string bytes;
    // Writing accepts a root that is no node; it is the class passed to the read below that makes
    // the same bytes fail.
    ASSERT_EQ(f->writeToMemory(bytes), 1);
    auto in = make<zuZUBFile>();
    EXPECT_EQ(in->readFromMemory(bytes.data(), bytes.size(), zuNode::getClassMetaSafe()), 0);
}

// ---- animation sources -----------------------------------------------------------------

// CRC-32 (the ZUB trailer's checksum), bit by bit.
uint32_t crc32Of(const std::string& bytes)
{
    // Starts from all ones and is complemented at the end, so an empty input gives 0.
    uint32_t c = 0xFFFFFFFFu;
    for (unsigned char b : bytes) {
        c ^= b;
        // The low bit decides whether the polynomial is applied: for 1, 0u - 1u is a mask of all
        // ones and lets it through; for 0 the mask is 0 and only the shift remains.
        for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
    }
    return ~c;
}

// The file with class `from` renamed `to` (as an older writer stored it),
// its checksum made again.
std::string renameClass(std::string bytes, const std::string& from, const std::string& to)
{
    // Class names are matched as a four-byte length in the machine's byte order followed by the
    // characters. The length keeps a name from matching the start of a longer one:
    // "zuTransformSequence" has 19 characters and "zuTransformSequence1_5" has 22.
    auto lengthPrefixed = [](const std::string& name) {
        uint32_t n = uint32_t(name.size());
        return std::string(reinterpret_cast<const char*>(&n), 4) + name;
    };
    size_t at = bytes.find(lengthPrefixed(from));
    EXPECT_NE(at, std::string::npos);
    if (at == std::string::npos) return bytes;
    // Only the first match is replaced. The four added bytes cover the old length field, so going
    // from 22 to 19 characters shortens the file by 3 bytes.
    bytes.replace(at, from.size() + 4, lengthPrefixed(to));
    // The last four bytes are the old checksum. They must go before the sum is taken, as it covers
    // only what stands before it.
    bytes.resize(bytes.size() - 4);
    uint32_t crc = crc32Of(bytes);
    return bytes + std::string(reinterpret_cast<const char*>(&crc), 4);
}

zuSmartPointer<zuZUBFile> readBack(const std::string& bytes)
{
    // The file is returned rather than its root, because the tests use raw pointers into the graph
    // while holding it.
    auto f = make<zuZUBFile>();
    EXPECT_EQ(f->readFromMemory(bytes.data(), bytes.size(), zuNode::getClassMetaSafe()), 1)
        << f->getLastError();
    return f;
}

TEST(SceneFiles, AnimatedGraphRoundTrips)
{
    zuZezRegisterForZUBFiles();
    auto root = make<zuGroup>("root");
    auto moving = make<zuTransform>("moving");
    auto seq = make<zuTransformSequence1_5>();
    seq->setComponentChannels(zuTransformSequence::TRANSLATION | zuTransformSequence::EULER_ROTATION);
    seq->setKeyFrameCount(2);
    // Times here are in nanoseconds: the second key is at 2 s, and the duration set below, 3 s,
    // reaches past it.
    seq->setTime(1, 2000000000);
    const zuVec3f x(3, 0, 0), angles(0, 0, 90);
    seq->setTranslation(1, &x);
    seq->setEulerRotation(1, &angles);
    seq->setInterpolationMethod(zuTransformSequence::TRANSLATION, zuTransformSequence::BEZIER);
    seq->setPlayMode(zuTransformSequence::BOUNCE);
    seq->setCenterOfRotation(zuVec3f(1, 0, 0));
    seq->setKeyFrameTimeOffset(7);
    seq->setDuration(3000000000);
    ASSERT_TRUE(seq->compress(false));
    moving->setTransformSource(seq);
    moving->setTarget(zuTransform::TEXTURE_MATRIX_2);
    auto qs = make<zuCompressedBezierAnimationSequenceQS>();
    ASSERT_TRUE(qs->configure(seq));
    auto qsNode = make<zuTransform>("qs");
    qsNode->setTransformSource(qs);
    auto recorder = make<zuTransformRecorder>("recorder");
    auto shift = make<zuTimeTransform1_5>("shift");
    shift->setScale(0.25f);
    shift->setBias(-5);
    shift->appendChild(recorder);
    for (zuNode* n : {static_cast<zuNode*>(moving.get()), static_cast<zuNode*>(qsNode.get()),
                      static_cast<zuNode*>(shift.get())})
        root->appendChild(n);

    auto f = readBack(writeGraph(root));
    ASSERT_EQ(f->getRootCount(), 1);
    auto* back = zuGroup::dynamicCast(f->getRoot(0));
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(back->isAlikeDeep(root));
    auto* backSeq = zuTransformSequence1_5::dynamicCast(
        static_cast<zuTransform*>(back->getChild(0))->getTransformSource());
    ASSERT_NE(backSeq, nullptr);
    // The test sets no search hint on the original; 1 is the value expected after reading.
    EXPECT_EQ(backSeq->getSearchHint(), 1);
    for (int64_t t : {int64_t(0), int64_t(900000000), int64_t(3100000000)}) {
        zuMatrix44f a, b;
        // The samples are the start, 0.9 s, which is before the key at 2 s, and 3.1 s, which is
        // past the 3 s duration with BOUNCE set. With a tolerance of 0 the matrices must agree
        // exactly.
        seq->getMatrix(a, t);
        backSeq->getMatrix(b, t);
        EXPECT_TRUE(a.equals(b, 0)) << t;
    }
}

TEST(SceneFiles, OlderSequencesAndTimeTransformsAreConverted)
{
    zuZezRegisterForZUBFiles();
    auto root = make<zuGroup>("root");
    // A sequence as an older writer kept it: times in seconds, a start time,
    // no duration.
    auto seq = make<zuTransformSequence1_5>();
    seq->setComponentChannels(zuTransformSequence::TRANSLATION);
    seq->setTimeList(nullptr);
    auto seconds = make<Qel::Core::zuDoubleList>();
    seconds->append({0.5, 1.25, 4.0});
    // Setting the fields by name through their metadata puts seconds where the class's own setters
    // would take nanoseconds.
    seq->getType()->getMetaField("_timeList")->setObject(seq, seconds);
    seq->getType()->getMetaField("_startTime")->setFromText(seq, "2.5");
    // One translation for each of the three times; their values are not checked.
    EXPECT_TRUE(seq->getTranslationList()->setCount(3));
    auto moving = make<zuTransform>("moving");
    moving->setTransformSource(seq);
    auto shift = make<zuTimeTransform1_5>("shift");
    shift->getType()->getMetaField("_scale")->setFromText(shift, "0.5");
    shift->getType()->getMetaField("_bias")->setFromText(shift, "2.0");
    root->appendChild(moving);
    root->appendChild(shift);

    std::string bytes = renameClass(writeGraph(root), "zuTransformSequence1_5", "zuTransformSequence");
    // Works on the result of the first renaming, whose checksum is already renewed, and renews it
    // again.
    bytes = renameClass(bytes, "zuTimeTransform1_5", "zuTimeTransform");
    auto f = readBack(bytes);
    ASSERT_EQ(f->getRootCount(), 1);
    auto* back = zuGroup::dynamicCast(f->getRoot(0));
    ASSERT_NE(back, nullptr);
    auto* backSeq = zuTransformSequence1_5::dynamicCast(
        static_cast<zuTransform*>(back->getChild(0))->getTransformSource());
    ASSERT_NE(backSeq, nullptr);
    ASSERT_EQ(backSeq->getKeyFrameCount(), 3);
    // Seconds become nanoseconds: 0.5 times 1000000000 is 500000000. The last time and the offset
    // exceed 2147483647, so they need 64-bit integers.
    EXPECT_EQ(backSeq->getTimeAsLong(0), 500000000);
    EXPECT_EQ(backSeq->getTimeAsLong(1), 1250000000);
    EXPECT_EQ(backSeq->getTimeAsLong(2), 4000000000);
    EXPECT_EQ(backSeq->getKeyFrameTimeOffset(), 2500000000);
    EXPECT_EQ(int64_t(backSeq->getDuration()), 3500000000); // set after reading: last - first
    // The older record was given no interpolation methods, so these are the ones a converted
    // sequence ends up with.
    EXPECT_EQ(backSeq->getInterpolationMethod(zuTransformSequence::TRANSLATION), zuTransformSequence::LINEAR);
    EXPECT_EQ(backSeq->getInterpolationMethod(zuTransformSequence::QUATERNION_ROTATION),
              zuTransformSequence::SLERP);
    auto* backShift = zuTimeTransform1_5::dynamicCast(back->getChild(1));
    ASSERT_NE(backShift, nullptr);
    // The scale is a plain factor and stays 0.5; the bias is a time, so 2.0 seconds becomes
    // 2000000000.
    EXPECT_FLOAT_EQ(backShift->getScale(), 0.5f);
    EXPECT_EQ(backShift->getBias(), 2000000000);
}

} // namespace
} // namespace sgtest
