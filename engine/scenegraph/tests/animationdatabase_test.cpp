/*
 * Checks how an animation database finds its objects by name, by index and by a textual reference
 * to a track's transform source, and how an animation info keeps its sorted table of named
 * sources. The database tests share a fixture that is rebuilt before each test. attemptResolve()
 * turns an object into a name entry in a directory, and resolve() turns such a name back into the
 * object, so the tests run the two against each other, first in memory and then through written
 * files. The info tests build their own objects and call the class registration first.
 */
#include "combiner_fixture.h"

#include <zucore/zuReport.h>

#include <algorithm>
#include <string>
#include <vector>

namespace sgtest {
namespace {

using Qel::Core::zuDirectory;
using Qel::Core::zuZUBFile;
using Qel::Core::zuZUBResource;

// A database "Hero" with a skeleton, the animations "Walk Cycle" (four
// tracks) and "Wave", and a combiner.
struct DatabaseFixture : ::testing::Test {
    // The order of the append calls matters: it gives the list indices that tests rely on, 0 for
    // the walk and 1 for the wave. The skeleton deliberately shares the name "Hero" with the
    // database, so a lookup has to choose between them.
    void SetUp() override
    {
        zuZezRegisterForZUBFiles();
        zuTestTurnSource::zezRegister();
        skeleton = makeSkeletonBody();
        skeleton->setName("Hero");
        db = make<zuAnimationDatabase>("Hero");
        db->getSkeletonList()->append(skeleton);
        walk = makeTurnAnimation("Walk Cycle", {"root", "l_arm", "r_arm", "head"}, 10.f);
        wave = makeTurnAnimation("Wave", {"l_arm"}, 20.f);
        db->getAnimationList()->append(walk);
        db->getAnimationList()->append(wave);
        combiner = make<zuAnimationCombiner>("Mixer");
        combiner->configure(skeleton);
        // The one animation the combiner holds; the file test expects a current animation count of
        // 1 after loading.
        combiner->add(walk, zuAnimationState::kOverride, zuAnimationState::kNone, zuAnimationState::kPlaying);
        db->getCombinerList()->append(combiner);
    }
    zuSmartPointer<zuSkeleton> skeleton;
    zuSmartPointer<zuAnimationDatabase> db;
    zuSmartPointer<zuAnimation> walk, wave;
    zuSmartPointer<zuAnimationCombiner> combiner;
};

// Every miss gives null: a name in the wrong case, index 2 in a list of two, and a null name. The
// skin lookup for "Hero" also misses, although the database and a skeleton carry that name,
// because skins are searched apart from them.
TEST_F(DatabaseFixture, LookupsByNameMatchCaseExactly)
{
    EXPECT_EQ(db->getAnimation("Wave"), wave.get());
    EXPECT_EQ(db->getAnimation("wave"), nullptr);
    EXPECT_EQ(db->getAnimation(1), wave.get());
    EXPECT_EQ(db->getAnimation(2), nullptr);
    EXPECT_EQ(db->getSkeleton("Hero"), skeleton.get());
    EXPECT_EQ(db->getSkeleton(0), skeleton.get());
    EXPECT_EQ(db->getSkin("Hero"), nullptr);
    EXPECT_EQ(db->getAppearance(nullptr), nullptr);
}

// One row of the parameterised test. The name becomes part of the test's name, so GoogleTest needs
// it to be unique and made of letters, digits or underscores.
struct ResolveCase {
    const char* name;
    const char* reference;
    // "db", "skeleton", "combiner", "wave", "none", or a track index of Walk Cycle.
    const char* expected;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of the
// struct. Without it a failing row would be printed as raw bytes.
void PrintTo(const ResolveCase& c, std::ostream* os) { *os << c.name; }

class DatabaseResolve : public DatabaseFixture, public ::testing::WithParamInterface<ResolveCase> {};

TEST_P(DatabaseResolve, NamesResolveToTheirObjects)
{
    const ResolveCase& c = GetParam();
    const std::string e = c.expected;
    // The casts give the branches one common pointer type, which the conditional operator needs.
    // Text that is no keyword is read as a track index, so "3" means the source of track 3. A
    // misspelt keyword makes std::stoi throw, which fails the test instead of passing unnoticed.
    zuObject* want = e == "db"         ? static_cast<zuObject*>(db.get())
                     : e == "skeleton" ? static_cast<zuObject*>(skeleton.get())
                     : e == "combiner" ? static_cast<zuObject*>(combiner.get())
                     : e == "wave"     ? static_cast<zuObject*>(wave.get())
                     : e == "none"     ? nullptr
                                       : walk->getAnimationTrack(std::stoi(e))->getSource();
    EXPECT_EQ(db->resolve(c.reference), want);
}

// The animation name may hold blanks, so the index is what follows the last one: "Walk Cycle 3"
// splits into "Walk Cycle" and 3. With four tracks, 3 is the last valid index and 4 finds nothing.
// A sign is refused, and so is the ten-digit 0000000001, although its value 1 would be in range.
INSTANTIATE_TEST_SUITE_P(
    Database, DatabaseResolve,
    ::testing::Values(ResolveCase{"OwnNameBeforeASkeletonOfThatName", "Hero", "db"},
                      ResolveCase{"Animation", "Wave", "wave"}, ResolveCase{"Combiner", "Mixer", "combiner"},
                      ResolveCase{"UnknownName", "Run", "none"},
                      ResolveCase{"TrackOfANameWithBlanks", "__TS__ Walk Cycle 3", "3"},
                      ResolveCase{"TrackZero", "__TS__ Walk Cycle 0", "0"},
                      ResolveCase{"IndexPastTheLastTrack", "__TS__ Walk Cycle 4", "none"},
                      ResolveCase{"NoIndex", "__TS__ Walk", "none"},
                      ResolveCase{"SignedIndex", "__TS__ Walk Cycle -1", "none"},
                      ResolveCase{"IndexTooLong", "__TS__ Walk Cycle 0000000001", "none"},
                      ResolveCase{"NoBlankAfterThePrefix", "__TS__Walk Cycle 1", "none"},
                      ResolveCase{"UnknownAnimation", "__TS__ Run 0", "none"}),
    [](const ::testing::TestParamInfo<ResolveCase>& i) { return std::string(i.param.name); });

// Each successful call adds one external entry, in call order, so entries 0, 1 and 2 belong to the
// database, the wave and the track source.
TEST_F(DatabaseFixture, AttemptResolveNamesWhatTheDatabaseHolds)
{
    auto dir = make<zuDirectory>();
    zuTransformSource* source = walk->getAnimationTrack(3)->getSource();
    EXPECT_TRUE(db->attemptResolve(dir, db.get()));
    EXPECT_TRUE(db->attemptResolve(dir, wave.get()));
    EXPECT_TRUE(db->attemptResolve(dir, source));
    ASSERT_EQ(dir->getExternalEntryCount(), 3);
    EXPECT_STREQ(dir->getExternalEntry(0)->getObjectName(), "Hero");
    EXPECT_STREQ(dir->getExternalEntry(1)->getObjectName(), "Wave");
    EXPECT_STREQ(dir->getExternalEntry(2)->getObjectName(), "__TS__ Walk Cycle 3");
    // The info name is the database's own name, and the object name says what to look up inside
    // it. Feeding the object name back to resolve() has to give the very same source.
    EXPECT_STREQ(dir->getExternalEntry(2)->getInfoName(), "Hero");
    EXPECT_EQ(db->resolve(dir->getExternalEntry(2)->getObjectName()), source);

    // A source that sits in no track, a node the database does not hold and null are all refused.
    // A refusal must not leave a half-made entry, so the count stays at 3.
    auto stranger = makeTurn(1.f);
    EXPECT_FALSE(db->attemptResolve(dir, stranger.get()));
    EXPECT_FALSE(db->attemptResolve(dir, make<zuNode>("loose").get()));
    EXPECT_FALSE(db->attemptResolve(dir, nullptr));
    EXPECT_EQ(dir->getExternalEntryCount(), 3);
}

// The scene file holds a reference to the track source, not the source itself. Reading it back
// must lead to the object in the database that is still loaded, so the database has to stay loaded
// until the last comparison.
TEST_F(DatabaseFixture, TrackSourceReferenceResolvesAcrossFiles)
{
    // The database's own file, loaded as a resource.
    auto dbFile = make<zuZUBFile>();
    dbFile->appendInfo(db);
    const std::string dbPath = ::testing::TempDir() + "hero_db.zub";
    // The file's write and read calls report success as 1, so the result is compared with 1
    // instead of being tested for truth.
    ASSERT_EQ(dbFile->write(dbPath.c_str()), 1) << dbFile->getLastError();
    zuDirectory* loaded = zuZUBResource::getGlobal()->load(dbPath.c_str());
    ASSERT_NE(loaded, nullptr);
    auto* loadedDb = zuAnimationDatabase::dynamicCast(loaded->getInfoByName("Hero"));
    ASSERT_NE(loadedDb, nullptr);
    EXPECT_EQ(loadedDb->getAnimationList()->getCount(), 2);
    EXPECT_EQ(loadedDb->getCombinerList()->get(0)->getCurrentAnimationCount(), 1);

    // A scene whose transform plays track 3 of the loaded "Walk Cycle".
    zuTransformSource* source = loadedDb->getAnimation("Walk Cycle")->getAnimationTrack(3)->getSource();
    auto scene = make<zuTransform>("head");
    scene->setTransformSource(source);
    auto out = make<zuZUBFile>();
    out->addObject(scene);
    // This has to come before writeToMemory(): it enters the source as an external reference in
    // the file's directory, and the search through the bytes below looks for that reference's
    // text.
    ASSERT_TRUE(loadedDb->attemptResolve(out, source));
    std::string bytes;
    ASSERT_EQ(out->writeToMemory(bytes), 1) << out->getLastError();
    EXPECT_NE(bytes.find("__TS__ Walk Cycle 3"), std::string::npos);

    auto in = make<zuZUBFile>();
    ASSERT_EQ(in->readFromMemory(bytes.data(), bytes.size()), 1) << in->getLastError();
    auto* back = zuTransform::dynamicCast(in->getRoot(0));
    ASSERT_NE(back, nullptr);
    // Compares pointers: an equal copy of the source would not do.
    EXPECT_EQ(back->getTransformSource(), source);
    // The global resource outlives this test, so the database is taken out again under the path it
    // was loaded with.
    zuZUBResource::getGlobal()->unload(dbPath.c_str());
}

// ---- tokens and the animation info -----------------------------------------------------------

std::vector<std::string> tokenNames(const zuAnimationInfo* info)
{
    std::vector<std::string> v;
    for (int i = 0; i < info->getTokenCount(); ++i)
        v.emplace_back(info->getToken(unsigned(i))->getTransformName());
    return v;
}

// Names compare as unsigned bytes: "A" (0x41), "B" (0x42), "a" (0x61), "b" (0x62), then the name
// starting with 0xC3. With signed characters 0xC3 would be negative and that name would come
// first.
TEST(AnimationInfo, TokensStayInByteOrderOncePerName)
{
    registerAnimationTestClasses();
    zuTestTurnSource::zezRegister();
    auto info = make<zuAnimationInfo>("anims");
    auto first = makeTurn(1.f);
    EXPECT_TRUE(info->addToken("b", first));
    EXPECT_TRUE(info->addToken("a", makeTurn(2.f)));
    EXPECT_TRUE(info->addToken("B", makeTurn(3.f)));
    EXPECT_TRUE(info->addToken("\xC3\xA9t\xC3\xA9", makeTurn(4.f))); // above every ASCII name
    EXPECT_TRUE(info->addToken("A", makeTurn(5.f)));
    // A name already present is refused and its first source stays, as the lookup of "b" below
    // shows.
    EXPECT_FALSE(info->addToken("b", makeTurn(6.f)));
    EXPECT_EQ(tokenNames(info), (std::vector<std::string>{"A", "B", "a", "b", "\xC3\xA9t\xC3\xA9"}));
    EXPECT_EQ(info->getSource("b"), first.get());
    EXPECT_EQ(info->resolve("b"), first.get());
    EXPECT_EQ(info->getSource("c"), nullptr);
    EXPECT_EQ(info->getToken(9), nullptr);

    auto dir = make<zuDirectory>();
    EXPECT_FALSE(info->attemptResolve(dir, makeTurn(7.f).get()));
    EXPECT_EQ(dir->getExternalEntryCount(), 0);
    EXPECT_TRUE(info->attemptResolve(dir, first.get()));
    ASSERT_EQ(dir->getExternalEntryCount(), 1);
    EXPECT_STREQ(dir->getExternalEntry(0)->getObjectName(), "b");
}

// The patch works down the whole tree by name. "arm" has a token and receives its source. "leg"
// has none and loses the source it had, which gives the one warning. "plain" has neither a token
// nor a source, so nothing is removed and nothing reported.
TEST(AnimationInfo, PatchGivesTransformsTheirTokensSourcesAndReportsEachRemoval)
{
    registerAnimationTestClasses();
    zuTestTurnSource::zezRegister();
    auto info = make<zuAnimationInfo>("anims");
    auto armSource = makeTurn(1.f);
    info->addToken("arm", armSource);
    auto root = make<zuGroup>("root");
    auto arm = make<zuTransform>("arm");
    auto leg = make<zuTransform>("leg");
    auto plain = make<zuTransform>("plain");
    leg->setTransformSource(makeTurn(2.f));
    root->appendChild(arm);
    arm->appendChild(leg);
    root->appendChild(plain);
    std::vector<ReportRecorder::Report> reports;
    {
        // The inner block limits the recording to the patch call; the reports are copied out
        // because the recorder ends with the block.
        ReportRecorder recorder;
        EXPECT_EQ(info->patchAnimation(root), Qel::Core::kSuccess);
        reports = recorder.reports();
    }
    EXPECT_EQ(arm->getTransformSource(), armSource.get());
    EXPECT_EQ(leg->getTransformSource(), nullptr);
    EXPECT_EQ(plain->getTransformSource(), nullptr);
    const auto warnings = std::count_if(reports.begin(), reports.end(), [](const ReportRecorder::Report& r) {
        return r.type == Qel::Core::kReportWarning;
    });
    EXPECT_EQ(warnings, 1);
    EXPECT_EQ(info->patchAnimation(nullptr), Qel::Core::kFailure);
}

// Inserting into the token list directly goes round the sorting and the duplicate check of
// addToken(). The list becomes b, unnamed, a, c, a. Reading sorts it and drops the second "a",
// which leaves "", a, b, c.
TEST(AnimationInfo, TokensReadFromAFileAreSortedAgain)
{
    zuZezRegisterForZUBFiles();
    zuTestTurnSource::zezRegister();
    auto info = make<zuAnimationInfo>("anims");
    info->addToken("a", makeTurn(1.f));
    info->addToken("c", makeTurn(2.f));
    // Out of order and doubled, as a damaged file could hold them.
    auto extra = make<zuAnimationToken>();
    extra->setTransformName("a");
    info->getTokenList()->insert(0, make<zuAnimationToken>().get());
    info->getTokenList()->append(extra);
    auto b = make<zuAnimationToken>();
    b->setTransformName("b");
    info->getTokenList()->insert(0, b);
    auto out = make<zuZUBFile>();
    out->addObject(info);
    std::string bytes;
    ASSERT_EQ(out->writeToMemory(bytes), 1) << out->getLastError();
    auto in = make<zuZUBFile>();
    ASSERT_EQ(in->readFromMemory(bytes.data(), bytes.size()), 1) << in->getLastError();
    auto* back = zuAnimationInfo::dynamicCast(in->getRoot(0));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(tokenNames(back), (std::vector<std::string>{"", "a", "b", "c"}));
    // The sorting must move whole tokens, so "c" still has its source.
    EXPECT_NE(back->getSource("c"), nullptr);
}

} // namespace
} // namespace sgtest
