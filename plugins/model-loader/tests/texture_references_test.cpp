// Archive paths, the resolution of texture references, texture dictionaries
// of ".kmz" archives and the renaming of loaded images.
#include <gtest/gtest.h>

#include "collada/TextureReferences.h"
#include "loader_fixture.h"
#include "nuvra/resource_dictionary.h"
#include "zip_writer.h"

using namespace collada;
using namespace collada::fixtures;
using nuvra::ResourceDictionary;

namespace {

TEST(KmzPathTest, SplitsAtTheFirstArchive)
{
    QString archive, inner;
    // The extension is matched without regard to case and the archive keeps its spelling, while
    // backslashes in the inner path become slashes.
    ASSERT_TRUE(splitKmzPath("/Models/Town.KMZ\\doc\\house.dae", archive, inner));
    EXPECT_EQ(archive, "/Models/Town.KMZ");
    EXPECT_EQ(inner, "doc/house.dae");
    // Both strings still hold the results of the call before, so the null check shows that a
    // failed split clears them.
    EXPECT_FALSE(splitKmzPath("/Models/house.dae", archive, inner));
    EXPECT_TRUE(archive.isNull() && inner.isNull());
}

struct Resolution {
    const char* name;
    QString reference;
    QString base;
    // Null and empty differ here: only null means that the reference was refused.
    QString expected; // null: refused
    QString modelUrl = QString();
};

void PrintTo(const Resolution& c, std::ostream* os) { *os << c.name; }

class ResolutionTest : public ::testing::TestWithParam<Resolution> {};

// Runs without a dictionary, so the table shows the path rules alone. The null check is separate
// because Qt treats null and empty strings as equal when comparing them.
TEST_P(ResolutionTest, ResolvesOrRefuses)
{
    const Resolution& c = GetParam();
    const QString result = resolveTextureReference(c.reference, c.base, nullptr, c.modelUrl);
    EXPECT_EQ(result, c.expected);
    EXPECT_EQ(result.isNull(), c.expected.isNull());
}

// The three kinds of base: inside an archive the limit is the archive's root, in a folder it is
// the model's own folder, and on the web it is the site.
const QString kArchiveModel = "/Models/Town.kmz/doc/house.dae";
const QString kFolderModel = "/Models/town/house.dae";
const QString kWebModel = "http://h.example/models/town/house.dae";

INSTANTIATE_TEST_SUITE_P(
    References, ResolutionTest,
    ::testing::Values(
        // Archives: the inner folder is cleaned, never leaving the archive.
        Resolution{"archive_up_and_down", "../images/roof.png", kArchiveModel,
                   "/Models/Town.kmz/images/roof.png"},
        Resolution{"archive_escape", "../../roof.png", kArchiveModel, QString()},
        Resolution{"archive_windows_separators", "..\\images\\roof.png", kArchiveModel,
                   "/Models/Town.kmz/images/roof.png"},
        Resolution{"archive_absolute_inside", "/Models/Town.kmz/images/a.png", kArchiveModel,
                   "/Models/Town.kmz/images/a.png"},
        Resolution{"archive_absolute_next_to_it", "/Models/other.png", kArchiveModel, QString()},
        Resolution{"sibling_archive", "Other.kmz/a.png", kArchiveModel, "/Models/Other.kmz/a.png"},
        Resolution{"archive_from_a_folder", "parts.kmz/tex/a.png", kFolderModel,
                   "/Models/town/parts.kmz/tex/a.png"},
        // Folders.
        Resolution{"folder_relative", "tex/a.png", kFolderModel, "/Models/town/tex/a.png"},
        Resolution{"folder_escapes_decoded", "tex/roof%20top.png", kFolderModel,
                   "/Models/town/tex/roof top.png"},
        Resolution{"folder_climbing_out", "../../etc/passwd", kFolderModel, QString()},
        Resolution{"folder_climbing_out_escaped", "%2e%2e/secret.png", kFolderModel, QString()},
        Resolution{"folder_absolute_inside", "/Models/town/tex/a.png", kFolderModel,
                   "/Models/town/tex/a.png"},
        Resolution{"folder_absolute_elsewhere", "/etc/passwd", kFolderModel, QString()},
        Resolution{"file_url_inside", "file:///Models/town/tex/a.png", kFolderModel,
                   "/Models/town/tex/a.png"},
        Resolution{"file_url_of_a_base", "tex/a.png", "file://" + kFolderModel, "/Models/town/tex/a.png"},
        Resolution{"file_url_of_another_host", "file://server/share/a.png", kFolderModel, QString()},
        Resolution{"network_path", "//server/share/a.png", kFolderModel, QString()},
        Resolution{"the_folder_itself", "tex/..", kFolderModel, QString()},
        // Web references are used as written, from any model.
        Resolution{"web_as_written", "http://cdn.example/a%20b.png?v=2", kFolderModel,
                   "http://cdn.example/a%20b.png?v=2"},
        Resolution{"https_as_written", "HTTPS://cdn.example/a.png", kArchiveModel,
                   "HTTPS://cdn.example/a.png"},
        Resolution{"web_without_base", "http://cdn.example/a.png", QString(), "http://cdn.example/a.png"},
        // Web models: web URLs on their site, never local files.
        Resolution{"web_model_relative", "tex/a b.png", kWebModel,
                   "http://h.example/models/town/tex/a%20b.png"},
        Resolution{"web_model_climbing", "../../../../a.png", kWebModel, "http://h.example/a.png"},
        Resolution{"web_model_rooted", "/etc/passwd", kWebModel, "http://h.example/etc/passwd"},
        Resolution{"web_model_file_url", "file:///etc/passwd", kWebModel, QString()},
        Resolution{"web_model_on_its_own_port", "tex/a.png", "http://h.example:8765/one blank/duck.dae",
                   "http://h.example:8765/one%20blank/tex/a.png"},
        Resolution{"web_model_local_path", "/Models/town/tex/a.png", "http://h.example:8765/m.dae",
                   "http://h.example:8765/Models/town/tex/a.png"},
        Resolution{"folder_of_an_odd_name", "./duckCM.tga", "/Models/S\u00e3o Paulo/pato #1 100%.dae",
                   "/Models/S\u00e3o Paulo/duckCM.tga"},
        Resolution{"blank_in_the_reference", "a b.tga", kFolderModel, "/Models/town/a b.tga"},
        // Refusals.
        Resolution{"unsupported_protocol", "ftp://h/a.png", kFolderModel, QString()},
        Resolution{"drive_letter", "c:/textures/a.png", kFolderModel, QString()},
        Resolution{"unsupported_base", "tex/a.png", "ftp://h/m.dae", QString()},
        Resolution{"local_without_base", "tex/a.png", QString(), QString()},
        Resolution{"too_long", "tex/" + QString(1100, QLatin1Char('a')) + ".png", kFolderModel, QString()}),
    [](const ::testing::TestParamInfo<Resolution>& info) { return std::string(info.param.name); });

// An entry is keyed by reference and model URL. The model's own entry is tried first, then the one
// with an empty model URL. The value found then goes through the same resolution as a written
// reference, except that its escapes are left alone.
TEST(ResolutionDictionaryTest, ModelEntriesWinOverGeneralOnesAndAreNotDecoded)
{
    ResourceDictionary d;
    d.insert({"roof.png", ""}, "general/roof.png");
    // The %20 has to survive into the result: a dictionary value is taken literally, where a
    // reference in a model would be decoded to a blank.
    d.insert({"roof.png", "http://h/town.dae"}, "own/roof%20hi.png");
    d.insert({"sky.png", ""}, "http://cdn.example/sky.png");
    d.insert({"wall.png", ""}, "../../wall.png");
    EXPECT_EQ(resolveTextureReference("roof.png", kFolderModel, &d, "http://h/town.dae"),
              "/Models/town/own/roof%20hi.png");
    // No entry belongs to this model, so the general one answers; the same happens for a null
    // model URL.
    EXPECT_EQ(resolveTextureReference("roof.png", kFolderModel, &d, "http://h/other.dae"),
              "/Models/town/general/roof.png");
    EXPECT_EQ(resolveTextureReference("roof.png", kFolderModel, &d, QString()),
              "/Models/town/general/roof.png");
    EXPECT_EQ(resolveTextureReference("sky.png", kFolderModel, &d, QString()), "http://cdn.example/sky.png");
    // From /Models/town the value climbs two folders up and out of the model's folder, so it is
    // refused.
    EXPECT_EQ(resolveTextureReference("wall.png", kFolderModel, &d, QString()), QString())
        << "a dictionary value is held to the same rules";
    // A web model's dictionary reaches no local file: a rooted name stays on
    // the model's server.
    d.insert({"local.png", ""}, "file:///etc/passwd");
    d.insert({"rooted.png", ""}, "/etc/passwd");
    EXPECT_EQ(resolveTextureReference("local.png", kWebModel, &d, QString()), QString());
    EXPECT_EQ(resolveTextureReference("rooted.png", kWebModel, &d, QString()), "http://h.example/etc/passwd");
    // The same relative value that gave a local path for the folder model becomes a web URL here,
    // because the base decides.
    EXPECT_EQ(resolveTextureReference("roof.png", kWebModel, &d, QString()),
              "http://h.example/models/town/general/roof.png");
    // %6F is the letter o, so the name becomes roof.png before the lookup; looked up as written,
    // it would match no entry.
    EXPECT_EQ(resolveTextureReference("ro%6Ff.png", kFolderModel, &d, QString()),
              "/Models/town/general/roof.png")
        << "the reference is looked up decoded";
}

using TextureDictionaryTest = LoaderTest;

// The three loads share one dictionary on purpose: each call has to replace what the last one
// left, even when it finds nothing to read.
TEST_F(TextureDictionaryTest, ReadFromTheArchiveRootOfTheModel)
{
    const QString kmz = modelPath("Town.kmz");
    // The model lies in doc, the dictionary at the root of the archive. In an entry line the part
    // between the two bars is empty, which makes it a general entry, valid for any model.
    ASSERT_TRUE(nuvra::net::fixtures::writeZip(
        kmz,
        {{"doc/house.dae", "<COLLADA/>"},
         {"textures.txt", "# town\nres:roof.png||images/roof_hi.png\nres:wall.png||images/wall.png\n"}}));
    ResourceDictionary d;
    // The dictionary of the archive the load's model lies in.
    const auto loadOf = [this](const QString& model) -> Qel::Core::zuLoadContext& {
        // A new load for each model, held by reference because it has to outlive this lambda.
        Qel::Core::zuLoadContext& load = newLoad();
        load.setOrigin(model.toStdString());
        return load;
    };
    loader->loadTextureDictionary(loadOf(kmz + "/doc/house.dae"), d);
    // The line starting with # is a comment and gives no entry.
    EXPECT_EQ(d.size(), 2);
    // Has to stop the test on failure, since the next line dereferences the iterator.
    ASSERT_NE(d.find({"roof.png", ""}), d.end());
    EXPECT_EQ(d.find({"roof.png", ""})->second, "images/roof_hi.png");

    const QString bare = modelPath("Bare.kmz");
    ASSERT_TRUE(nuvra::net::fixtures::writeZip(bare, {{"doc/house.dae", "<COLLADA/>"}}));
    // The dictionary still holds the two entries of the first archive, so an empty result shows
    // that they were cleared.
    loader->loadTextureDictionary(loadOf(bare + "/doc/house.dae"), d);
    EXPECT_TRUE(d.isEmpty()) << "an archive without textures.txt gives an empty dictionary";

    // Filled again, as an already empty dictionary would prove nothing about the next call.
    d.insert({"x", ""}, "y");
    loader->loadTextureDictionary(loadOf(modelPath("house.dae")), d);
    EXPECT_TRUE(d.isEmpty()) << "a model outside an archive has no dictionary";
}

// Renaming reads the reference out of an image's entry string, resolves it against the request's
// URL and writes the string again with the resolved path. An image whose name is no entry string,
// or whose reference is refused, is left alone.
TEST(RenameTexturesTest, ImagesNamedByEntryStringsPointAtTheResolvedFiles)
{
    // Returns the bytes by value; the pointer from constData is good only until the end of the
    // statement that calls makeModel.
    auto named = [](const char* reference) {
        return ResourceDictionary::createDictionaryEntryString({reference, "http://h/town.dae"}, "old/path")
            .toUtf8();
    };
    zuSmartPointer<zuGroup> model = makeModel(named("../images/roof.png").constData());
    model->appendChild(makeModel("plain name"));
    model->appendChild(makeModel(named("../../escape.png").constData()));
    zuSmartPointer<zuSceneInfo> record = makeTarget();
    record->setSceneGraph(model);
    // Has to follow setSceneGraph: the renaming works on the texture list, which is gathered from
    // the graph, not on the graph itself.
    record->updateTextureList();
    ModelLoadRequest request;
    // The base of the resolution. From doc in the archive, ../images/roof.png leads to
    // images/roof.png, while ../../escape.png would leave the archive.
    request.url = kArchiveModel;
    renameTargetTextures(record->getTextures(), request, nullptr);

    // Only the path old/path is replaced; reference and model URL stay in the string, so the image
    // can still be looked up by them. The refused image keeps old/path.
    QStringList expected{ResourceDictionary::createDictionaryEntryString(
                             {"../images/roof.png", "http://h/town.dae"}, "/Models/Town.kmz/images/roof.png"),
                         "plain name", QString::fromUtf8(named("../../escape.png"))};
    // The lists are compared element by element, so the expected names need a fixed order that
    // does not depend on how the graph was built.
    expected.sort();
    EXPECT_EQ(imageNames(record), expected) << "plain names and refused references stay as they were";
}

} // namespace
