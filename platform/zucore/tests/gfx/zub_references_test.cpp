// The external references of a ZUB file (images beside it, entries of other
// ZUB files) resolve against the file's own location: whatever characters
// the folders and names hold, from any working folder, and through a
// reference reader for bytes that came from elsewhere.
#include <zucore/zuDirectory.h>
#include <zucore/zuFiles.h>
#include <zucore/zuImage.h>
#include <zucore/zuReference.h>
#include <zucore/zuReport.h>

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <unistd.h>

using namespace Qel::Core;
using namespace Qel::Gfx;

namespace {

namespace fs = std::filesystem;

// A folder whose name holds a blank, letters beyond ASCII, "#" and "%".
struct OddFolder {
    fs::path path =
        fs::temp_directory_path() / ("zucore refs \xC3\xBCn\xC3\xAF #1 100% " + std::to_string(::getpid()));
    OddFolder()
    {
        fs::remove_all(path);
        fs::create_directories(path / "im ages");
        fs::create_directories(path / "geo");
    }
    ~OddFolder() { fs::remove_all(path); }
};

// Runs in another working folder while it lives.
struct WorkingFolder {
    fs::path before = fs::current_path();
    explicit WorkingFolder(const fs::path& to) { fs::current_path(to); }
    ~WorkingFolder() { fs::current_path(before); }
};

int silenceReferenceReports(int, const char*) { return 0; }

zuSmartPointer<zuImage> smallImage(uint8_t shade)
{
    zuSmartPointer<zuImage> image = zuAdopt(zuImage::_instantiateFromPool(nullptr));
    const uint8_t pixels[4] = {shade, shade, shade, 255};
    image->loadBuffer(7, 1, 1, pixels);
    return image;
}

const char* const kImageFolder = "im ages";
const char* const kImageName = "p #1 100%.png";
const char* const kGeometryFile = "geo/tri #1 100%.zub";

// scene.zub in the folder: a list of an image kept beside it (kImageFolder /
// kImageName) and of a list kept in the ZUB file kGeometryFile (its entry
// "root"). Answers the bytes of the scene file.
std::string writeScene(const fs::path& folder, uint8_t shade)
{
    zuSmartPointer<zuImage> image = smallImage(shade);
    EXPECT_TRUE(image->saveAsPNG((folder / kImageFolder / kImageName).c_str()));
    zuSmartPointer<zuImageList> geometry = zuAdopt(zuImageList::_instantiateFromPool(nullptr));
    geometry->append(smallImage(shade));
    zuSmartPointer<zuZUBFile> geometryFile = zuAdopt(zuZUBFile::_instantiateFromPool(nullptr));
    geometryFile->addObject(geometry, "root");
    EXPECT_EQ(geometryFile->write((folder / kGeometryFile).c_str()), 1);

    zuSmartPointer<zuObjectList> list = zuAdopt(zuObjectList::_instantiateFromPool(nullptr));
    list->append(image);
    list->append(geometry);
    zuSmartPointer<zuExternalImageEntry> imageEntry =
        zuAdopt(zuExternalImageEntry::_instantiateFromPool(nullptr));
    imageEntry->setDirectoryName(kImageFolder);
    imageEntry->setEntryName(kImageName);
    imageEntry->setObject(image);
    zuSmartPointer<zuExternalDirEntry> fileEntry = zuAdopt(zuExternalDirEntry::_instantiateFromPool(nullptr));
    fileEntry->setInfoName(kGeometryFile);
    fileEntry->setObjectName("root");
    fileEntry->setObject(geometry);
    zuSmartPointer<zuZUBFile> scene = zuAdopt(zuZUBFile::_instantiateFromPool(nullptr));
    scene->addObject(list, "list");
    scene->insertEntry(imageEntry);
    scene->insertExternalEntry(fileEntry);
    EXPECT_EQ(scene->write((folder / "scene.zub").c_str()), 1);
    std::string bytes;
    EXPECT_TRUE(zuReadWholeFile((folder / "scene.zub").c_str(), bytes));
    return bytes;
}

// The shade of the image and of the referenced list's image, -1 when missing.
std::pair<int, int> shadesRead(zuZUBFile* file)
{
    auto* list = zuObjectList::dynamicCast(file->getObjectByName("list"));
    if (!list || list->getCount() != 2) return {-1, -1};
    auto* image = zuImage::dynamicCast(list->get(0));
    auto* geometry = zuImageList::dynamicCast(list->get(1));
    zuImage* inner = geometry && geometry->getCount() == 1 ? geometry->get(0) : nullptr;
    return {image ? image->getPixels()[0] : -1, inner ? inner->getPixels()[0] : -1};
}

TEST(ZubReferences, ReadBackFromAnyWorkingFolderWhateverTheNamesHold)
{
    OddFolder folder;
    writeScene(folder.path, 90);
    for (const fs::path& working : {fs::temp_directory_path(), folder.path / "geo", folder.path}) {
        SCOPED_TRACE(working.string());
        WorkingFolder in(working);
        const std::string location =
            working == folder.path ? std::string("scene.zub") : (folder.path / "scene.zub").string();
        zuSmartPointer<zuZUBFile> read = zuAdopt(zuZUBFile::_instantiateFromPool(nullptr));
        ASSERT_EQ(read->read(location.c_str()), 1) << read->getLastError();
        EXPECT_EQ(shadesRead(read), std::make_pair(90, 90));
        zuZUBResource::getGlobal()->unloadAll();
    }
}

TEST(ZubReferences, BytesFromMemoryReachTheirFilesOnlyThroughTheirLocation)
{
    OddFolder folder;
    const std::string bytes = writeScene(folder.path, 60);
    zuReportHandler previous = zuSetReportHandler(&silenceReferenceReports);
    {
        WorkingFolder in(folder.path);
        zuSmartPointer<zuZUBFile> unnamed = zuAdopt(zuZUBFile::_instantiateFromPool(nullptr));
        EXPECT_EQ(unnamed->readFromMemory(bytes.data(), bytes.size()), 0)
            << "bytes without a location do not take files from the working folder";
        EXPECT_NE(std::string(unnamed->getLastError()).find("no document location"), std::string::npos)
            << unnamed->getLastError();
    }
    zuSmartPointer<zuZUBFile> named = zuAdopt(zuZUBFile::_instantiateFromPool(nullptr));
    named->setFileName((folder.path / "scene.zub").c_str());
    ASSERT_EQ(named->readFromMemory(bytes.data(), bytes.size()), 1) << named->getLastError();
    EXPECT_EQ(shadesRead(named), std::make_pair(60, 60));
    zuZUBResource::getGlobal()->unloadAll();
    zuSetReportHandler(previous);
}

TEST(ZubReferences, AFolderOfTheFileThatLinksOutReachesNothing)
{
    OddFolder folder;
    const fs::path outside = folder.path.string() + " outside";
    fs::remove_all(outside);
    fs::create_directories(outside);
    writeScene(folder.path, 70);
    zuReportHandler previous = zuSetReportHandler(&silenceReferenceReports);
    // Each folder the file names moved out and linked back: the file that
    // would be opened lies outside.
    for (const char* moved : {kImageFolder, "geo"}) {
        SCOPED_TRACE(moved);
        fs::rename(folder.path / moved, outside / moved);
        fs::create_directory_symlink(outside / moved, folder.path / moved);
        zuSmartPointer<zuZUBFile> read = zuAdopt(zuZUBFile::_instantiateFromPool(nullptr));
        EXPECT_EQ(read->read((folder.path / "scene.zub").c_str()), 0);
        EXPECT_NE(std::string(read->getLastError()).find("through a link"), std::string::npos)
            << read->getLastError();
        zuZUBResource::getGlobal()->unloadAll();
        fs::remove(folder.path / moved);
        fs::rename(outside / moved, folder.path / moved);
    }
    zuSmartPointer<zuZUBFile> whole = zuAdopt(zuZUBFile::_instantiateFromPool(nullptr));
    ASSERT_EQ(whole->read((folder.path / "scene.zub").c_str()), 1) << whole->getLastError();
    EXPECT_EQ(shadesRead(whole), std::make_pair(70, 70));
    zuZUBResource::getGlobal()->unloadAll();
    zuSetReportHandler(previous);
    fs::remove_all(outside);
}

// The folders scene.zub names, kept as "real <name>" beside it, and the same
// folders of another scene (its shade kOutsideShade) in a folder beside
// that one; each name the file uses is a link to the real folder inside.
constexpr int kOutsideShade = 200;
struct FlippedFolders {
    OddFolder folder;
    fs::path outside = folder.path.string() + " outside";
    explicit FlippedFolders(uint8_t shade)
    {
        fs::remove_all(outside);
        fs::create_directories(outside / kImageFolder);
        fs::create_directories(outside / "geo");
        writeScene(outside, kOutsideShade);
        writeScene(folder.path, shade);
        for (const char* name : {kImageFolder, "geo"}) {
            fs::rename(folder.path / name, folder.path / ("real " + std::string(name)));
            point(name, true);
        }
    }
    ~FlippedFolders() { fs::remove_all(outside); }
    // The link `name` made to lead to the real folder inside, or to the
    // other scene's folder outside, in one step (a rename over it).
    void point(const std::string& name, bool inside) const
    {
        const fs::path link = folder.path / name;
        const fs::path made = folder.path / (name + " next");
        fs::remove(made);
        fs::create_directory_symlink(
            inside ? fs::path("real " + name) : fs::path("..") / outside.filename() / name, made);
        fs::rename(made, link);
    }
};

// What a reference reached when it was checked is what is read: a link
// turned outside after the check is refused where the file is opened.
TEST(ZubReferences, ALinkTurnedOutsideAfterItsCheckIsNotRead)
{
    FlippedFolders folders(70);
    const std::string scene = (folders.folder.path / "scene.zub").string();
    const zuReferenceTarget geometry = zuResolveReference(scene, kGeometryFile, zuReferenceSyntax::FileName);
    const zuReferenceTarget image =
        zuResolveReference(scene, std::string(kImageFolder) + "/" + kImageName, zuReferenceSyntax::FileName);
    ASSERT_TRUE(geometry.isLocal()) << geometry.whyRefused;
    ASSERT_TRUE(image.isLocal()) << image.whyRefused;
    folders.point("geo", false);
    folders.point(kImageFolder, false);

    std::string bytes, whyNot;
    EXPECT_FALSE(zuReadLocalTarget(image, bytes, whyNot));
    EXPECT_EQ(whyNot, "it leaves the folder of the document that names it through a link");
    EXPECT_TRUE(bytes.empty());
    zuSmartPointer<zuZUBFile> read = zuAdopt(zuZUBFile::_instantiateFromPool(nullptr));
    EXPECT_EQ(read->read(geometry), 0);
    EXPECT_NE(std::string(read->getLastError()).find("through a link"), std::string::npos)
        << read->getLastError();
    EXPECT_EQ(read->getEntryCount(), 0);

    folders.point("geo", true);
    ASSERT_EQ(read->read(geometry), 1) << read->getLastError();
}

// A read of the file races a link that turns between the folder inside and
// one outside: each read takes the file and the image from inside, or is
// refused; none reads from outside.
TEST(ZubReferences, ReadsTakeNothingFromOutsideWhileLinksTurn)
{
    constexpr int kReads = 3000;
    FlippedFolders folders(70);
    const std::string scene = (folders.folder.path / "scene.zub").string();
    std::atomic<bool> done{false};
    std::thread turning([&] {
        for (bool inside = false; !done.load(std::memory_order_relaxed); inside = !inside) {
            folders.point("geo", inside);
            folders.point(kImageFolder, inside);
        }
    });
    zuReportHandler previous = zuSetReportHandler(&silenceReferenceReports);
    int outsideReads = 0, insideReads = 0;
    for (int i = 0; i < kReads; ++i) {
        zuSmartPointer<zuZUBFile> read = zuAdopt(zuZUBFile::_instantiateFromPool(nullptr));
        if (read->read(scene.c_str()) == 1) {
            const auto [imageShade, geometryShade] = shadesRead(read);
            outsideReads += imageShade == kOutsideShade || geometryShade == kOutsideShade;
            insideReads += imageShade == 70 && geometryShade == 70;
        }
        zuZUBResource::getGlobal()->unloadAll();
    }
    done = true;
    turning.join();
    zuSetReportHandler(previous);
    EXPECT_EQ(outsideReads, 0) << "of " << kReads << " reads";
    EXPECT_GT(insideReads, 0);
}

// Serves the files of a local folder as if they were on a web server, and
// notes every location asked for.
class FolderAsWebSite : public zuReferenceReader {
public:
    FolderAsWebSite(std::string site, fs::path folder) : site(std::move(site)), folder(std::move(folder)) {}
    bool read(const zuReferenceTarget& target, std::string& bytes, std::string& whyNot) override
    {
        asked.push_back(target.location);
        const std::map<std::string, std::string> escapes = {{"%20", " "}, {"%23", "#"}, {"%25", "%"}};
        if (!target.isWeb() || target.location.compare(0, site.size(), site) != 0) {
            whyNot = "not on the site";
            return false;
        }
        std::string path = target.location.substr(site.size());
        for (const auto& [escape, character] : escapes)
            for (size_t at; (at = path.find(escape)) != std::string::npos;) path.replace(at, 3, character);
        if (zuReadWholeFile((folder / path).c_str(), bytes)) return true;
        whyNot = "no such file";
        return false;
    }
    std::string site;
    fs::path folder;
    std::vector<std::string> asked;
};

TEST(ZubReferences, AWebFileReachesItsFilesOnTheWebThroughItsReader)
{
    OddFolder folder;
    const std::string bytes = writeScene(folder.path, 30);
    FolderAsWebSite site("http://127.0.0.1:8765/models/", folder.path);
    zuSmartPointer<zuZUBFile> read = zuAdopt(zuZUBFile::_instantiateFromPool(nullptr));
    read->setFileName("http://127.0.0.1:8765/models/scene.zub");
    read->setReferenceReader(&site);
    ASSERT_EQ(read->readFromMemory(bytes.data(), bytes.size()), 1) << read->getLastError();
    EXPECT_EQ(shadesRead(read), std::make_pair(30, 30));
    EXPECT_EQ(site.asked,
              (std::vector<std::string>{"http://127.0.0.1:8765/models/im%20ages/p%20%231%20100%25.png",
                                        "http://127.0.0.1:8765/models/geo/tri%20%231%20100%25.zub"}));
    EXPECT_EQ(read->getReferencedFileCount(), 1) << "the file read for the reference stays with the scene";
    EXPECT_EQ(zuZUBResource::getGlobal()->getLoaded(site.asked[1].c_str()), nullptr)
        << "a file read through a reader does not stay loaded in the process";

    // Without a reader a web file reaches nothing.
    zuReportHandler previous = zuSetReportHandler(&silenceReferenceReports);
    zuSmartPointer<zuZUBFile> alone = zuAdopt(zuZUBFile::_instantiateFromPool(nullptr));
    alone->setFileName("http://127.0.0.1:8765/models/scene.zub");
    EXPECT_EQ(alone->readFromMemory(bytes.data(), bytes.size()), 0);
    EXPECT_NE(std::string(alone->getLastError()).find("local files only"), std::string::npos)
        << alone->getLastError();
    zuSetReportHandler(previous);
}

} // namespace
