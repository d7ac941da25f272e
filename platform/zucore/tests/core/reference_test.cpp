// The resolution of references against the location of the document that
// names them, and the file names a writer makes for the reader.
#include <zucore/zuReference.h>

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace Qel::Core;

namespace {

struct ReferenceCase {
    const char* name;
    std::string document;
    std::string reference;
    zuReferenceSyntax syntax;
    zuReferenceTarget::Kind kind;
    std::string location; // of a target that is not refused
    std::string fragment = {};
};

void PrintTo(const ReferenceCase& c, std::ostream* os) { *os << c.name; }

class ReferenceResolutionTest : public ::testing::TestWithParam<ReferenceCase> {};

TEST_P(ReferenceResolutionTest, ResolvesOrRefuses)
{
    const ReferenceCase& c = GetParam();
    const zuReferenceTarget t = zuResolveReference(c.document, c.reference, c.syntax);
    EXPECT_EQ(t.kind, c.kind) << t.location << " / " << t.whyRefused;
    if (t.isRefused()) {
        EXPECT_FALSE(t.whyRefused.empty());
        return;
    }
    EXPECT_EQ(t.location, c.location);
    EXPECT_EQ(t.fragment, c.fragment);
}

constexpr auto kUri = zuReferenceSyntax::Uri;
constexpr auto kName = zuReferenceSyntax::FileName;
constexpr auto kLocal = zuReferenceTarget::kLocal;
constexpr auto kWeb = zuReferenceTarget::kWeb;
constexpr auto kRefused = zuReferenceTarget::kRefused;

const std::string kFolderDoc = "/m/town/house.dae";
const std::string kArchiveDoc = "/m/Town.kmz/doc/house.dae";
const std::string kWebDoc = "http://127.0.0.1:8765/one blank/duck.dae";

INSTANTIATE_TEST_SUITE_P(
    LocalDocuments, ReferenceResolutionTest,
    ::testing::Values(
        ReferenceCase{"relative", kFolderDoc, "tex/a.png", kUri, kLocal, "/m/town/tex/a.png"},
        ReferenceCase{"dot_step", kFolderDoc, "./duckCM.tga", kUri, kLocal, "/m/town/duckCM.tga"},
        ReferenceCase{"escape_decoded", kFolderDoc, "tex/roof%20top.png", kUri, kLocal,
                      "/m/town/tex/roof top.png"},
        ReferenceCase{"raw_blank_kept_whole", kFolderDoc, "a b.tga", kUri, kLocal, "/m/town/a b.tga"},
        ReferenceCase{"letters_beyond_ascii", kFolderDoc, "\xC3\xBCn\xC3\xAF.png", kUri, kLocal,
                      "/m/town/\xC3\xBCn\xC3\xAF.png"},
        ReferenceCase{"lone_percent", kFolderDoc, "100%.png", kUri, kLocal, "/m/town/100%.png"},
        ReferenceCase{"fragment", kFolderDoc, "lib.dae#L0", kUri, kLocal, "/m/town/lib.dae", "L0"},
        ReferenceCase{"query_of_a_file_dropped", kFolderDoc, "a.png?v=2", kUri, kLocal, "/m/town/a.png"},
        ReferenceCase{"windows_separators", kFolderDoc, "tex\\a.png", kUri, kLocal, "/m/town/tex/a.png"},
        ReferenceCase{"absolute_inside", kFolderDoc, "/m/town/tex/a.png", kUri, kLocal, "/m/town/tex/a.png"},
        ReferenceCase{"file_url_inside", kFolderDoc, "file:///m/town/a%20b.png", kUri, kLocal,
                      "/m/town/a b.png"},
        ReferenceCase{"climbing_out", kFolderDoc, "../x.png", kUri, kRefused, ""},
        ReferenceCase{"climbing_out_escaped", kFolderDoc, "%2e%2e/x.png", kUri, kRefused, ""},
        ReferenceCase{"escaped_slash", kFolderDoc, "a%2F..%2F..%2Fx.png", kUri, kRefused, ""},
        ReferenceCase{"absolute_elsewhere", kFolderDoc, "/etc/passwd", kUri, kRefused, ""},
        ReferenceCase{"file_url_of_another_host", kFolderDoc, "file://server/a.png", kUri, kRefused, ""},
        ReferenceCase{"network_path", kFolderDoc, "//server/share/a.png", kUri, kRefused, ""},
        ReferenceCase{"the_folder_itself", kFolderDoc, "tex/..", kUri, kRefused, ""},
        ReferenceCase{"drive_letter", kFolderDoc, "C:\\tex\\a.png", kUri, kRefused, ""},
        ReferenceCase{"other_protocol", kFolderDoc, "ftp://h/a.png", kUri, kRefused, ""},
        ReferenceCase{"web_url_as_written", kFolderDoc, "http://cdn.example:81/a%20b.png?v=2", kUri, kWeb,
                      "http://cdn.example:81/a%20b.png?v=2"},
        ReferenceCase{"web_url_with_a_blank", kFolderDoc, "http://cdn.example/a b.png", kUri, kWeb,
                      "http://cdn.example/a%20b.png"},
        ReferenceCase{"no_document", "", "tex/a.png", kUri, kRefused, ""},
        ReferenceCase{"no_document_web_url", "", "https://cdn.example/a.png", kUri, kWeb,
                      "https://cdn.example/a.png"},
        ReferenceCase{"document_of_another_protocol", "ftp://h/m.dae", "a.png", kUri, kRefused, ""}),
    [](const ::testing::TestParamInfo<ReferenceCase>& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(
    DocumentsInOddFolders, ReferenceResolutionTest,
    ::testing::Values(ReferenceCase{"blank", "/m/one blank/duck.dae", "./duckCM.tga", kUri, kLocal,
                                    "/m/one blank/duckCM.tga"},
                      ReferenceCase{"letters_beyond_ascii", "/m/\xC3\xBCn\xC3\xAF/duck.dae", "./duckCM.tga",
                                    kUri, kLocal, "/m/\xC3\xBCn\xC3\xAF/duckCM.tga"},
                      ReferenceCase{"hash_and_percent", "/m/Modelos S\xC3\xA3o Paulo/pato #1 100%.dae",
                                    "./duckCM.tga", kUri, kLocal, "/m/Modelos S\xC3\xA3o Paulo/duckCM.tga"},
                      ReferenceCase{"percent_escape_in_a_folder_name", "/m/a%20b/duck.dae", "duckCM.tga",
                                    kUri, kLocal, "/m/a%20b/duckCM.tga"},
                      ReferenceCase{"file_url", "file:///m/one%20blank/duck.dae", "duckCM.tga", kUri, kLocal,
                                    "/m/one blank/duckCM.tga"},
                      ReferenceCase{"file_url_of_localhost", "file://localhost/m/x/duck.dae", "a.png", kUri,
                                    kLocal, "/m/x/a.png"}),
    [](const ::testing::TestParamInfo<ReferenceCase>& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(
    Archives, ReferenceResolutionTest,
    ::testing::Values(
        ReferenceCase{"up_and_down", kArchiveDoc, "../images/roof.png", kUri, kLocal,
                      "/m/Town.kmz/images/roof.png"},
        ReferenceCase{"escape", kArchiveDoc, "../../roof.png", kUri, kRefused, ""},
        ReferenceCase{"absolute_inside", kArchiveDoc, "/m/Town.kmz/images/a.png", kUri, kLocal,
                      "/m/Town.kmz/images/a.png"},
        ReferenceCase{"absolute_beside", kArchiveDoc, "/m/other.png", kUri, kRefused, ""},
        ReferenceCase{"sibling_archive", kArchiveDoc, "Other.kmz/a.png", kUri, kLocal, "/m/Other.kmz/a.png"},
        ReferenceCase{"archive_from_a_folder", kFolderDoc, "parts.kmz/tex/a.png", kUri, kLocal,
                      "/m/town/parts.kmz/tex/a.png"},
        ReferenceCase{"windows_member", "/m/Town.KMZ\\doc\\house.dae", "..\\images\\a.png", kUri, kLocal,
                      "/m/Town.KMZ/images/a.png"},
        ReferenceCase{"web_archive", "http://h:81/Town.kmz/doc/house.dae", "../images/a b.png", kUri, kWeb,
                      "http://h:81/Town.kmz/images/a%20b.png"},
        ReferenceCase{"named_archive_left_by_its_own_steps", kArchiveDoc, "b.kmz/../beside.png", kUri,
                      kRefused, ""},
        ReferenceCase{"named_archive_left_from_a_folder", kFolderDoc, "b.kmz/../a.png", kUri, kRefused, ""},
        ReferenceCase{"named_archive_left_escaped", kArchiveDoc, "b.kmz/%2e%2e/beside.png", kUri, kRefused,
                      ""},
        ReferenceCase{"named_archive_left_by_a_windows_path", kArchiveDoc, "b.kmz\\..\\beside.png", kUri,
                      kRefused, ""},
        ReferenceCase{"named_archive_kept", kArchiveDoc, "b.kmz/x/../a.png", kUri, kLocal, "/m/b.kmz/a.png"},
        ReferenceCase{"web_named_archive_left", "http://h/Town.kmz/doc/house.dae", "/b.kmz/../a.png", kUri,
                      kRefused, ""}),
    [](const ::testing::TestParamInfo<ReferenceCase>& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(
    WebDocuments, ReferenceResolutionTest,
    ::testing::Values(
        ReferenceCase{"port_and_blank_kept", kWebDoc, "./duckCM.tga", kUri, kWeb,
                      "http://127.0.0.1:8765/one%20blank/duckCM.tga"},
        ReferenceCase{"other_document", kWebDoc, "lib.dae#L0", kUri, kWeb,
                      "http://127.0.0.1:8765/one%20blank/lib.dae", "L0"},
        ReferenceCase{"climbing_stays_on_the_site", kWebDoc, "../../../a.png", kUri, kWeb,
                      "http://127.0.0.1:8765/a.png"},
        ReferenceCase{"rooted", kWebDoc, "/etc/passwd", kUri, kWeb, "http://127.0.0.1:8765/etc/passwd"},
        ReferenceCase{"file_url_refused", kWebDoc, "file:///etc/passwd", kUri, kRefused, ""},
        ReferenceCase{"query_of_the_document_left", "http://h/get?id=1", "a.png", kUri, kWeb,
                      "http://h/a.png"},
        ReferenceCase{"query_of_its_own", "http://h/d/doc.dae", "a.png?v=2", kUri, kWeb,
                      "http://h/d/a.png?v=2"},
        ReferenceCase{"escaped_web_document", "https://h/a%20b/doc.dae", "c d.png", kUri, kWeb,
                      "https://h/a%20b/c%20d.png"},
        ReferenceCase{"file_name_syntax", "http://h:8080/out/scene.zub", "geo/a b#1.zub", kName, kWeb,
                      "http://h:8080/out/geo/a%20b%231.zub"},
        ReferenceCase{"same_server_written_whole", kWebDoc, "http://127.0.0.1:8765/a.png", kUri, kWeb,
                      "http://127.0.0.1:8765/a.png"},
        ReferenceCase{"same_server_its_port_written", "http://h/d.dae", "HTTP://H:80/a.png", kUri, kWeb,
                      "HTTP://H:80/a.png"},
        ReferenceCase{"another_port", kWebDoc, "http://127.0.0.1:8772/a.png", kUri, kRefused, ""},
        ReferenceCase{"another_host", kWebDoc, "http://cdn.example:8765/a.png", kUri, kRefused, ""},
        ReferenceCase{"another_scheme", kWebDoc, "https://127.0.0.1:8765/a.png", kUri, kRefused, ""},
        ReferenceCase{"network_path_to_another_port", kWebDoc, "//127.0.0.1:8772/a.png", kUri, kRefused, ""},
        ReferenceCase{"network_path_in_backslashes", kWebDoc, "\\\\127.0.0.1:8772\\a.png", kUri, kRefused,
                      ""},
        ReferenceCase{"network_path_to_its_own_server", kWebDoc, "//127.0.0.1:8765/a.png", kUri, kWeb,
                      "http://127.0.0.1:8765/a.png"},
        ReferenceCase{"user_information_not_shown", "http://user:secret@h:81/d/doc.dae", "a.png", kUri, kWeb,
                      "http://h:81/d/a.png"},
        ReferenceCase{"no_valid_port", "http://h/d.dae", "http://h:99999/a.png", kUri, kRefused, ""},
        ReferenceCase{"zub_name_with_a_server", "http://h:8080/out/scene.zub", "//other:81/x.zub", kName,
                      kRefused, ""}),
    [](const ::testing::TestParamInfo<ReferenceCase>& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(
    FileNames, ReferenceResolutionTest,
    ::testing::Values(
        ReferenceCase{"every_character_itself", "/m/out/scene.zub", "geo/a b#1 100%.zub", kName, kLocal,
                      "/m/out/geo/a b#1 100%.zub"},
        ReferenceCase{"escape_not_decoded", "/m/out/scene.zub", "images/x%20y.png", kName, kLocal,
                      "/m/out/images/x%20y.png"},
        ReferenceCase{"question_mark", "/m/out/scene.zub", "pato?.png", kName, kLocal, "/m/out/pato?.png"},
        ReferenceCase{"colon_no_protocol", "/m/out/scene.zub", "a:b.png", kName, kLocal, "/m/out/a:b.png"},
        ReferenceCase{"climbing_out", "/m/out/scene.zub", "../x.png", kName, kRefused, ""},
        ReferenceCase{"absolute", "/m/out/scene.zub", "/etc/passwd", kName, kRefused, ""}),
    [](const ::testing::TestParamInfo<ReferenceCase>& info) { return std::string(info.param.name); });

TEST(ReferenceResolution, TargetsCarryThePartsTheirReaderTakes)
{
    const zuReferenceTarget web = zuResolveReference(
        "http://user:s%40cret@Models.Example:8080/Town.kmz/doc/house.dae", "../images/a%20b.tga?x=1#n");
    ASSERT_TRUE(web.isWeb()) << web.whyRefused;
    EXPECT_EQ(web.location, "http://Models.Example:8080/Town.kmz/images/a%20b.tga?x=1");
    EXPECT_EQ(web.scheme, "http");
    EXPECT_EQ(web.host, "models.example");
    EXPECT_EQ(web.port, 8080);
    EXPECT_EQ(web.path, "/Town.kmz/images/a b.tga") << "no query: the path names the type";
    EXPECT_EQ(web.archive, "http://Models.Example:8080/Town.kmz");
    EXPECT_EQ(web.member, "images/a b.tga");
    EXPECT_EQ(web.userInfo, "user:s%40cret");
    EXPECT_EQ(web.fragment, "n");

    const zuReferenceTarget secure = zuResolveReference("https://[::1]/d.dae", "a.png");
    ASSERT_TRUE(secure.isWeb()) << secure.whyRefused;
    EXPECT_EQ(secure.host, "[::1]");
    EXPECT_EQ(secure.port, 443);
    EXPECT_FALSE(secure.isInArchive());
    EXPECT_TRUE(secure.userInfo.empty());
    EXPECT_TRUE(secure.hasOriginOf(zuLocationTarget("https://[::1]:443/other.dae")));
    EXPECT_FALSE(secure.hasOriginOf(zuLocationTarget("http://[::1]:443/other.dae")));

    const zuReferenceTarget local = zuResolveReference(kArchiveDoc, "../images/roof.png?v=1");
    ASSERT_TRUE(local.isLocal()) << local.whyRefused;
    EXPECT_EQ(local.scheme, "file");
    EXPECT_EQ(local.path, "/m/Town.kmz/images/roof.png");
    EXPECT_EQ(local.archive, "/m/Town.kmz");
    EXPECT_EQ(local.member, "images/roof.png");
    const zuReferenceTarget plain = zuResolveReference(kFolderDoc, "tex/a.png");
    EXPECT_EQ(plain.path, plain.location);
    EXPECT_FALSE(plain.isInArchive());
}

TEST(ReferenceResolution, LocationsNamedByAUserKeepTheirUserInformationApart)
{
    const zuReferenceTarget model = zuLocationTarget("http://user:secret@h:81/m/duck.dae?v=2");
    ASSERT_TRUE(model.isWeb()) << model.whyRefused;
    EXPECT_EQ(model.location, "http://h:81/m/duck.dae?v=2");
    EXPECT_EQ(model.userInfo, "user:secret");
    EXPECT_EQ(model.path, "/m/duck.dae");
    EXPECT_EQ(zuCanonicalLocation("http://user:secret@h:81/m/../duck.dae"), "http://h:81/duck.dae");
    EXPECT_EQ(zuLocationUri("http://user:secret@h:81/a b.dae"), "http://h:81/a%20b.dae");
    // A location the user names is not held to a folder.
    const zuReferenceTarget archived = zuLocationTarget("file:///m/Town.kmz/doc/house.dae");
    ASSERT_TRUE(archived.isLocal()) << archived.whyRefused;
    EXPECT_EQ(archived.archive, "/m/Town.kmz");
    EXPECT_EQ(archived.member, "doc/house.dae");
    EXPECT_TRUE(zuLocationTarget("ftp://h/a.dae").isRefused());
    EXPECT_TRUE(zuLocationTarget("").isRefused());
    // A location that names an archive stays inside it, as a reference does.
    for (const char* leaving : {"/m/Town.kmz/../x.dae", "/m/Town.kmz/doc/../../x.dae",
                                "http://h/t.kmz/../x.dae", "file:///m/Town.kmz/%2e%2e/x.dae"})
        EXPECT_TRUE(zuLocationTarget(leaving).isRefused()) << leaving;
    EXPECT_EQ(zuLocationTarget("/m/Town.kmz/doc/../x.dae").member, "x.dae");

    EXPECT_EQ(zuShownLocation("http://user:secret@h:81/a.dae"), "http://h:81/a.dae");
    EXPECT_EQ(zuShownLocation("https://user@h/a@b.dae"), "https://h/a@b.dae");
    EXPECT_EQ(zuShownLocation("http://h/a@b.dae?u=x@y"), "http://h/a@b.dae?u=x@y");
    EXPECT_EQ(zuShownLocation("/m/user:secret@h/a.dae"), "/m/user:secret@h/a.dae");
}

// Links in a model's folder made in a temporary folder: the file each
// reference would open, links followed, must lie in the document's folder.
class LinkedFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        namespace fs = std::filesystem;
        root = fs::temp_directory_path() / ("zucore_links_" + std::to_string(::getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root);
        fs::create_directories(root / "model" / "real");
        fs::create_directories(root / "system");
        for (const char* file : {"decoy.tga", "system/settings.ini", "model/real/inside.tga", "model/in.tga",
                                 "outside.kmz", "model/parts.kmz"})
            std::ofstream(root / file) << "x";
        fs::create_symlink("../decoy.tga", root / "model" / "link.tga");
        fs::create_symlink("..", root / "model" / "ldir");
        fs::create_symlink(root / "system", root / "model" / "cfg");
        fs::create_symlink("real/inside.tga", root / "model" / "inner.tga");
        fs::create_symlink("real", root / "model" / "rdir");
        fs::create_symlink("../outside.kmz", root / "model" / "b.kmz");
        fs::create_symlink("/nowhere/at/all", root / "model" / "dangling.tga");
    }
    void TearDown() override { std::filesystem::remove_all(root); }
    std::string at(const std::string& relative) const { return (root / relative).string(); }
    std::filesystem::path root;
};

TEST_F(LinkedFolder, LinksLeadingOutOfTheFolderAreRefused)
{
    const std::string document = at("model/doc.dae");
    for (const char* reference : {"link.tga", "ldir/decoy.tga", "cfg/settings.ini", "cfg/new.ini",
                                  "b.kmz/doc.dae", "dangling.tga", "ldir/model/../decoy.tga"}) {
        const zuReferenceTarget t = zuResolveReference(document, reference);
        EXPECT_TRUE(t.isRefused()) << reference << " -> " << t.location;
        EXPECT_FALSE(t.whyRefused.empty()) << reference;
    }
    const zuReferenceTarget link = zuResolveReference(document, "link.tga");
    EXPECT_EQ(link.whyRefused, "leaves the folder of the document that names it through a link");
    // From inside an archive: a sibling archive that is a link out.
    EXPECT_TRUE(zuResolveReference(at("model/parts.kmz/doc.dae"), "b.kmz/a.png").isRefused());
    // What a writer would place through a linked folder, the reader would refuse.
    EXPECT_EQ(zuPathInFolder(at("model"), "cfg/x.zub"), "");
}

TEST_F(LinkedFolder, LinksThatStayInsideAreFollowedAsWritten)
{
    const std::string document = at("model/doc.dae");
    for (const char* reference : {"inner.tga", "rdir/inside.tga", "in.tga", "new/not/there.tga",
                                  "parts.kmz/doc/a.png", "ldir/model/in.tga"}) {
        const zuReferenceTarget t = zuResolveReference(document, reference);
        ASSERT_TRUE(t.isLocal()) << reference << ": " << t.whyRefused;
        EXPECT_EQ(t.location, at("model/") + reference) << "the location stays as the reference names it";
    }
    // A model reached through a link of its own folder keeps its folder.
    std::filesystem::create_symlink(root / "model", root / "shortcut");
    EXPECT_TRUE(zuResolveReference(at("shortcut/doc.dae"), "inner.tga").isLocal());
    EXPECT_TRUE(zuResolveReference(at("shortcut/doc.dae"), "link.tga").isRefused());
    // A member of the document's own archive opens that archive again.
    EXPECT_TRUE(zuResolveReference(at("model/parts.kmz/doc/doc.dae"), "../tex/a.png").isLocal());
    // The name a user gives is not held to any folder.
    EXPECT_TRUE(zuLocationTarget(at("model/link.tga")).isLocal());
    EXPECT_EQ(zuCanonicalLocation(at("model/link.tga")), at("model/link.tga"));
}

TEST(ReferenceResolution, RelativeDocumentsAreTakenFromTheWorkingFolder)
{
    const std::string cwd = std::filesystem::current_path().string();
    const zuReferenceTarget t = zuResolveReference("models/duck.dae", "./duckCM.tga");
    ASSERT_TRUE(t.isLocal()) << t.whyRefused;
    EXPECT_EQ(t.location, cwd + "/models/duckCM.tga");
    EXPECT_TRUE(zuResolveReference("models/duck.dae", "../duckCM.tga").isRefused());
}

TEST(ReferenceResolution, FilesPlacedInAFolderAreWhereItsDocumentsFindThem)
{
    EXPECT_EQ(zuPathInFolder("/out", "geo/a:b c.zub"), "/out/geo/a:b c.zub");
    EXPECT_EQ(zuPathInFolder("/out/", "x.zub"), "/out/x.zub");
    EXPECT_EQ(zuPathInFolder("", "x.zub"), std::filesystem::current_path().string() + "/x.zub");
    EXPECT_EQ(zuPathInFolder("/out", "../x.zub"), "");
    EXPECT_EQ(zuPathInFolder("/out", "/etc/x.zub"), "");
    const std::string written = zuPathInFolder("/out", "images/p #1.png");
    const zuReferenceTarget read = zuResolveReference("/out/scene.zub", "images/p #1.png", kName);
    EXPECT_EQ(read.location, written) << "what a writer places, the reader finds";
}

TEST(ReferenceResolution, LocationUris)
{
    EXPECT_EQ(zuLocationUri("/m/pato #1 100%.dae"), "file:///m/pato%20%231%20100%25.dae");
    EXPECT_EQ(zuLocationUri("http://h:8765/one blank/d.dae"), "http://h:8765/one%20blank/d.dae");
    EXPECT_EQ(zuLocationUri("file:///m/a%20b.dae"), "file:///m/a%20b.dae");
    EXPECT_EQ(zuLocationUri("ftp://h/d.dae"), "");
    EXPECT_EQ(zuLocationUri(""), "");
}

TEST(ReferenceResolution, CanonicalLocationsAndWellFormedReferences)
{
    const std::string cwd = std::filesystem::current_path().string();
    EXPECT_EQ(zuCanonicalLocation("models/../duck.dae"), cwd + "/duck.dae");
    EXPECT_EQ(zuCanonicalLocation("file:///m/a%20b.dae"), "/m/a b.dae");
    EXPECT_EQ(zuCanonicalLocation("http://h:81/a b/../c.dae"), "http://h:81/c.dae");
    EXPECT_EQ(zuCanonicalLocation("ftp://h/c.dae"), "ftp://h/c.dae");
    for (const std::string written : {"a b.tga", "100%.png", "\xC3\xBC.png#n", "tex\\a%41.png"}) {
        const std::string once = zuWellFormedUri(written);
        EXPECT_EQ(zuWellFormedUri(once), once) << written;
        EXPECT_EQ(zuResolveReference("/m/d.dae", once).location,
                  zuResolveReference("/m/d.dae", written).location);
    }
    EXPECT_EQ(zuWellFormedUri("a b.tga"), "a%20b.tga");
    EXPECT_EQ(zuWellFormedUri("100%.png"), "100%25.png");
    EXPECT_EQ(zuWellFormedUri("tex\\a%41.png"), "tex/aA.png");
    EXPECT_EQ(zuWellFormedUri("#a#b[1]"), "#a%23b%5B1%5D");
    EXPECT_EQ(zuWellFormedUri("http://[::1]:81/a[1].dae"), "http://[::1]:81/a%5B1%5D.dae");
    EXPECT_EQ(zuWellFormedUri("#&<box>&"), "#&%3Cbox%3E&");
    EXPECT_EQ(zuWellFormedUri("a\\b.dae#c\\d"), "a/b.dae#c%5Cd") << "a fragment's backslash is no folder";
}

TEST(ReferenceResolution, ArchivePathsSplitAtTheirFirstArchive)
{
    std::string archive, member;
    ASSERT_TRUE(zuSplitArchivePath("/m/Town.KMZ\\doc\\a.kmz/b.dae", archive, member));
    EXPECT_EQ(archive, "/m/Town.KMZ");
    EXPECT_EQ(member, "doc/a.kmz/b.dae");
    EXPECT_FALSE(zuSplitArchivePath("/m/town.kmz", archive, member));
    EXPECT_TRUE(archive.empty() && member.empty());
    EXPECT_FALSE(zuSplitArchivePath("/m/a.kmzx/b.dae", archive, member));
}

struct FollowedName {
    const char* name;
    std::string path;
    bool followed;
};
void PrintTo(const FollowedName& c, std::ostream* os) { *os << c.name; }
class FollowedFileNameTest : public ::testing::TestWithParam<FollowedName> {};

TEST_P(FollowedFileNameTest, Decides)
{
    EXPECT_EQ(zuIsFollowedFileName(GetParam().path), GetParam().followed);
}

INSTANTIATE_TEST_SUITE_P(
    Names, FollowedFileNameTest,
    ::testing::Values(
        FollowedName{"plain", "a.zub", true}, FollowedName{"in_a_folder", "geo/a b#1.zub", true},
        FollowedName{"dots_inside_a_name", "a..b.png", true}, FollowedName{"empty", "", false},
        FollowedName{"absolute", "/a.zub", false}, FollowedName{"climbing", "geo/../../a.zub", false},
        FollowedName{"dot_step", "./a.zub", false}, FollowedName{"backslash", "geo\\a.zub", false},
        FollowedName{"drive_or_colon", "c:a.zub", false}, FollowedName{"folder", "geo/", false}),
    [](const ::testing::TestParamInfo<FollowedName>& info) { return std::string(info.param.name); });

TEST(ObjectFileNames, AreNamesTheReaderFollows)
{
    const std::string longA = std::string(300, 'a') + "1";
    const std::string longB = std::string(300, 'a') + "2";
    const std::string multiByte = std::string(199, 'x') + "\xC3\xA3" + std::string(50, 'y');
    struct Row {
        std::string object;
        std::string file; // "" when only checked for being followed
    } rows[] = {{"triangles:blinn3SG:4212", "triangles_blinn3SG_4212"},
                {"a/b\\c", "a_b_c"},
                {"tab\there", "tab_here"},
                {"..", "__"},
                {".", "_"},
                {"", "_"},
                {"pato #1 100%", "pato #1 100%"},
                {longA, ""},
                {multiByte, ""}};
    for (const Row& r : rows) {
        const std::string file = zuFileNameFromObjectName(r.object);
        if (!r.file.empty()) {
            EXPECT_EQ(file, r.file);
        }
        EXPECT_TRUE(zuIsFollowedFileName(file + ".zub")) << file;
        EXPECT_LE(file.size(), kMaxObjectFileNameBytes);
    }
    EXPECT_NE(zuFileNameFromObjectName(longA), zuFileNameFromObjectName(longB));
    const std::string cut = zuFileNameFromObjectName(multiByte);
    EXPECT_EQ(cut.find("\xC3_"), std::string::npos) << "a character of two bytes is not cut in half";
}

} // namespace
