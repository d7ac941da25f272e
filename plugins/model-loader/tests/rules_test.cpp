// The loader's rules as functions of values: progress phases, request age,
// URL length, disk-cache names, memory-cache eviction and what a fetch of a
// load reads, sends and keeps to.
#include <gtest/gtest.h>

#include "collada/CacheRules.h"
#include "collada/FetchRules.h"
#include "collada/LoaderRules.h"

using namespace collada;

namespace {

// The phases share one scale: reading takes 0 to 20, building 20 to 25 and importing 25 to 90. A
// phase outside these has no percentage, which is not the same as 0.
TEST(LoaderRulesTest, ProgressPhasesCoverZeroToNinety)
{
    struct Case {
        int phase, percent;
        std::optional<int> total;
    };
    // Halves round up. Reading at 2 percent is 0.4 of 20 and gives 0, at 3 percent 0.6 gives 1.
    // Building at 10 percent is 20 + 0.5, so 21; importing at 50 percent is 25 + 32.5, so 58.
    const Case cases[] = {
        {kPhaseReadingXml, 0, 0},          {kPhaseReadingXml, 2, 0},        {kPhaseReadingXml, 3, 1},
        {kPhaseReadingXml, 100, 20},       {kPhaseBuildingDocument, 0, 20}, {kPhaseBuildingDocument, 10, 21},
        {kPhaseBuildingDocument, 100, 25}, {kPhaseImporting, 0, 25},        {kPhaseImporting, 50, 58},
        {kPhaseImporting, 100, 90},        {3, 50, std::nullopt},           {-1, 50, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(loadPercent(c.phase, c.percent), c.total) << c.phase << " " << c.percent;
}

// The age is frame minus stamp modulo 2^32, and a request is aged out only when that is greater
// than maxAge. This keeps ages right across a wrap of the frame counter: 2 - 0xFFFFFFFF is 3.
TEST(LoaderRulesTest, RequestsAgeInUnsignedFrames)
{
    struct Case {
        quint32 stamp, frame, maxAge;
        bool aged;
    };
    const Case cases[] = {
        {5, 5, 0, false},           // stamped in this very frame
        {4, 5, 0, true},            // one frame older than allowed
        {90, 100, 10, false},       // exactly maxAge
        {10, 5, 1000, true},        // a stamp above the frame wraps to a huge age
        {0xFFFFFFFFu, 2, 3, false}, // the frame counter wrapped: three frames
        {0xFFFFFFFFu, 3, 3, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isAgedOut(c.stamp, c.frame, c.maxAge), c.aged) << c.stamp << " " << c.frame;
}

TEST(LoaderRulesTest, UrlsAreCutToTheirFirst1024Characters)
{
    // 9 + 1500 = 1509 characters, well past the limit; the short URL below must come back
    // unchanged.
    const QString longUrl = "http://h/" + QString(1500, QLatin1Char('a'));
    EXPECT_EQ(cutUrl(longUrl), longUrl.left(1024));
    EXPECT_EQ(cutUrl("http://h/m.dae"), "http://h/m.dae");
}

// A name depends on both the document's bytes and its URL. These values must not drift: with
// another name, a file already in the cache would no longer be found.
TEST(CacheRulesTest, DiskCacheNamesAreGolden)
{
    // Values of zlib's CRC-32 computed independently (Python's zlib).
    const QByteArray document("<COLLADA/>", 11); // with the zero byte the fetch appends
    // The key covers 11 bytes, the ten characters and the zero byte. Leaving out the zero would
    // give another key for the same document.
    EXPECT_EQ(documentKey(document), 0x2997CEFDu);
    EXPECT_EQ(documentKey(QByteArray()), 0xF7366F35u) << "the seed: CRC-32 of \"1.0\"";
    // The CRC is carried on from the document key over the URL, which is why an empty URL in the
    // next check leaves the key itself as the name.
    EXPECT_EQ(diskCacheFileName("http://h/m.dae", 0x2997CEFDu), "72AE05A7.zub");
    EXPECT_EQ(diskCacheFileName("", 0x2997CEFDu), "2997CEFD.zub") << "an empty URL adds nothing";
    // A letter outside ASCII pins down how the URL is turned into bytes before it enters the CRC.
    EXPECT_EQ(diskCacheFileName(QString::fromUtf8("http://h/casa-\xC3\xA3.dae"), 0x2997CEFDu),
              "EB8E439C.zub");
    // Small keys are padded with zeros, since a shorter name would not be recognised as a cache
    // file.
    EXPECT_EQ(diskCacheFileName("", 0xABu), "000000AB.zub") << "eight upper-case digits";
}

// The whole name has to match, in upper case: eight hexadecimal digits and .zub, optionally
// followed by _temp. The unfinished form wraps such a name in a leading dot and a suffix of two
// numbers and .part. Anything else, even with the extension .zub, belongs to somebody else.
TEST(CacheRulesTest, OnlyCacheFileNamesAreCacheFiles)
{
    struct Case {
        const char* name;
        bool cache;
    };
    const Case cases[] = {
        {"72AE05A7.zub", true},
        {"72AE05A7.zub_temp", true},
        {"72ae05a7.zub", false},
        {"72AE05A.zub", false},
        {"mine.zub", false},
        {"72AE05A7.zub.bak", false},
        {"x72AE05A7.zub", false},
        {"notes.txt", false},
        // The temporary file of a write that stopped, of a cache file or another.
        {".72AE05A7.zub.4242-7.part", true},
        {".mine.zub.4242-7.part", false},
        {".72AE05A7.zub.part", false},
        {".72AE05A7.zub.x-7.part", false},
    };
    for (const Case& c : cases) EXPECT_EQ(isDiskCacheFileName(c.name), c.cache) << c.name;
}

struct EvictionCase {
    const char* name;
    // Each entry is a node and its reference count. A node is releasable when all its references
    // come from cache entries, so the same node may be listed more than once.
    std::vector<EvictionCandidate> entries;
    int maxReleasable;
    // Indexes to remove one after the other; each is valid only after the removals before it,
    // since later entries move down.
    std::vector<int> removals;
    // Counts the releasable entries that stay, not those in use.
    int survivors;
};

// GoogleTest finds this through the type's namespace and prints the case name on failure instead
// of raw bytes.
void PrintTo(const EvictionCase& c, std::ostream* os) { *os << c.name; }

class EvictionTest : public ::testing::TestWithParam<EvictionCase> {};

TEST_P(EvictionTest, RemovesReleasableEntriesPastTheLimit)
{
    const EvictionCase& c = GetParam();
    const EvictionPlan plan = planEviction(c.entries, c.maxReleasable);
    EXPECT_EQ(plan.removals, c.removals);
    EXPECT_EQ(plan.survivors, c.survivors);
}

// Node identities for the table.
int nodes[6];
// Only the addresses matter: entries with equal pointers stand for the same node.
const void *const A = &nodes[0], *const B = &nodes[1], *const C = &nodes[2], *const D = &nodes[3],
                  *const N = &nodes[4], *const M = &nodes[5];

// In the second case A is in use and skipped, and B fills the limit of 1. C goes at index 2, D
// moves into its place and goes at 2 as well. In the third, both references of N come from its two
// entries, so N is releasable; in the fourth a third reference from elsewhere keeps it. In the
// last, B is in use, which leaves two survivors.
INSTANTIATE_TEST_SUITE_P(
    Plans, EvictionTest,
    ::testing::Values(EvictionCase{"limit_zero", {{A, 1}, {B, 1}, {C, 1}}, 0, {0, 0, 0}, 0},
                      EvictionCase{
                          "in_use_skipped_moved_examined", {{A, 2}, {B, 1}, {C, 1}, {D, 1}}, 1, {2, 2}, 1},
                      EvictionCase{"held_by_two_entries_only", {{N, 2}, {M, 1}, {N, 2}}, 0, {0, 0, 0}, 0},
                      EvictionCase{"held_twice_and_shown", {{N, 3}, {N, 3}}, 0, {}, 0},
                      EvictionCase{"within_the_limit", {{A, 1}, {B, 2}, {C, 1}}, 1024, {}, 2}),
    [](const ::testing::TestParamInfo<EvictionCase>& info) { return std::string(info.param.name); });

struct FetchCase {
    const char* name;
    std::string model;  // the URL the load was asked for
    std::string target; // what is fetched, as the load resolved it
    nuvra::net::FetchSource::Kind kind;
    QString location; // of the source
    QString member;   // null: the whole file
    QString user;     // null: no credentials
    QString password;
    bool stayOnServer;
};
void PrintTo(const FetchCase& c, std::ostream* os) { *os << c.name; }

class FetchRulesTest : public ::testing::TestWithParam<FetchCase> {};

// The reference is resolved against the model as a load would do it, and the result is turned into
// fetch parameters together with the model's own location, which supplies the credentials and
// decides whether the fetch is bound to the server.
TEST_P(FetchRulesTest, ReadTheResolvedTargetSendCredentialsToTheirServerAndKeepAWebLoadThere)
{
    const FetchCase& c = GetParam();
    const auto model = Qel::Core::zuLocationTarget(c.model);
    const auto target = Qel::Core::zuResolveReference(c.model, c.target);
    ASSERT_FALSE(target.isRefused()) << target.whyRefused;
    const nuvra::net::FetchParams p = fetchParamsFor(target, model);
    EXPECT_EQ(p.source.kind, c.kind);
    EXPECT_EQ(p.source.location, c.location);
    EXPECT_EQ(p.source.member, c.member);
    // Qt compares a null string equal to an empty one, so null, meaning the whole file or no
    // credentials, needs its own check.
    EXPECT_EQ(p.source.member.isNull(), c.member.isNull());
    EXPECT_EQ(p.user, c.user);
    EXPECT_EQ(p.user.isNull(), c.user.isNull());
    EXPECT_EQ(p.password, c.password);
    EXPECT_EQ(p.stayOnServer, c.stayOnServer);
    EXPECT_FALSE(p.url.contains("secret")) << "the URL a message shows holds no password";
}

constexpr auto kFetchedFromWeb = nuvra::net::FetchSource::kWeb;
constexpr auto kFetchedFromFile = nuvra::net::FetchSource::kLocalFile;
// The password holds an escaped @, which would otherwise end the user information too early; it
// must arrive decoded as s@cret.
const std::string kCredentialedWebModel = "http://user:s%40cret@h:81/m/duck.dae";

// A web model's references are bound to its server, while the model itself and whatever a local
// model names are not. An empty reference stands for the model. An archive path is split after
// .kmz: t.kmz/doc/a%20b.dae is fetched as t.kmz, with the decoded member doc/a b.dae. User
// information in the reference itself wins over the model's.
INSTANTIATE_TEST_SUITE_P(
    Targets, FetchRulesTest,
    ::testing::Values(
        FetchCase{"web_texture", kCredentialedWebModel, "duckCM.tga?x=1", kFetchedFromWeb,
                  "http://h:81/m/duckCM.tga?x=1", QString(), "user", "s@cret", true},
        FetchCase{"web_model_itself", kCredentialedWebModel, "", kFetchedFromWeb, "http://h:81/m/duck.dae",
                  QString(), "user", "s@cret", false},
        FetchCase{"web_archive_member", kCredentialedWebModel, "t.kmz/doc/a%20b.dae", kFetchedFromWeb,
                  "http://h:81/m/t.kmz", "doc/a b.dae", "user", "s@cret", true},
        FetchCase{"own_user_information", kCredentialedWebModel, "http://other:pw@h:81/x.png",
                  kFetchedFromWeb, "http://h:81/x.png", QString(), "other", "pw", true},
        FetchCase{"user_without_password", "http://anon@h/m.dae", "a.png", kFetchedFromWeb, "http://h/a.png",
                  QString(), "anon", QString(), true},
        FetchCase{"local_file", "/m/town/house.dae", "tex/a b.png", kFetchedFromFile, "/m/town/tex/a b.png",
                  QString(), QString(), QString(), false},
        FetchCase{"local_archive_member", "/m/Town.kmz/doc/house.dae", "../images/roof%20%231.png",
                  kFetchedFromFile, "/m/Town.kmz", "images/roof #1.png", QString(), QString(), false},
        FetchCase{"web_url_of_a_local_model", "/m/town/house.dae", "http://cdn.example/a.png",
                  kFetchedFromWeb, "http://cdn.example/a.png", QString(), QString(), QString(), false}),
    [](const ::testing::TestParamInfo<FetchCase>& info) { return std::string(info.param.name); });

// A server is scheme, host and port together. Each address differs from the model's in just one of
// them, and that is enough to withhold user and password.
TEST(FetchRulesTest, AModelsCredentialsNeverGoToAnotherServer)
{
    const auto model = Qel::Core::zuLocationTarget("http://user:secret@h:81/m/duck.dae");
    for (const char* other : {"http://h:82/a.png", "https://h:81/a.png", "http://g:81/a.png"}) {
        const nuvra::net::FetchParams p = fetchParamsFor(Qel::Core::zuLocationTarget(other), model);
        EXPECT_TRUE(p.user.isNull()) << other;
        EXPECT_TRUE(p.password.isNull()) << other;
        // The flag follows from the model being a web model, so it is set even when the target
        // lies on another server.
        EXPECT_TRUE(p.stayOnServer) << other;
    }
    // A scheme that cannot be fetched leaves the source without a location.
    EXPECT_EQ(fetchParamsFor(Qel::Core::zuLocationTarget("ftp://h/a.png"), model).source.location, QString());
}

} // namespace
