// External image entries in ZUB files: the image is written as a reference
// to its file and read back through the image loader; a reference that
// leaves its folder, or a missing image, fails the read cleanly.
#include <zucore/zuDirectory.h>
#include <zucore/zuImage.h>
#include <zucore/zuLoadBudget.h>
#include <zucore/zuReport.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

using namespace Qel::Core;
using namespace Qel::Gfx;

namespace {

namespace fs = std::filesystem;

struct Folder {
    fs::path path = fs::temp_directory_path() / ("zucore_extimg_" + std::to_string(::getpid()));
    Folder()
    {
        fs::remove_all(path);
        fs::create_directories(path / "images");
    }
    ~Folder() { fs::remove_all(path); }
};

int quiet(int, const char*) { return 0; }

zuSmartPointer<zuImage> makeImage(const char* name)
{
    zuSmartPointer<zuImage> image = zuAdopt(zuImage::_instantiateFromPool(nullptr));
    const uint8_t pixels[16] = {1, 2, 3, 255, 4, 5, 6, 255, 7, 8, 9, 255, 10, 11, 12, 255};
    image->loadBuffer(7, 2, 2, pixels);
    image->setFileName(name);
    return image;
}

// A file whose list holds the image once, with an external entry for it.
std::string writeWithEntry(const Folder& f, zuImage* image, const char* folderName, const char* entryName)
{
    zuSmartPointer<zuImageList> list = zuAdopt(zuImageList::_instantiateFromPool(nullptr));
    list->append(image);
    zuSmartPointer<zuExternalImageEntry> entry = zuAdopt(zuExternalImageEntry::_instantiateFromPool(nullptr));
    entry->setDirectoryName(folderName);
    entry->setEntryName(entryName);
    entry->setObject(image);
    zuSmartPointer<zuZUBFile> file = zuAdopt(zuZUBFile::_instantiateFromPool(nullptr));
    file->addObject(list, "list");
    file->insertEntry(entry);
    const std::string path = (f.path / "file.zub").string();
    EXPECT_EQ(file->write(path.c_str()), 1);
    return path;
}

TEST(ExternalImageEntries, WrittenAsReferenceAndLoadedBack)
{
    Folder f;
    zuSmartPointer<zuImage> image = makeImage("art/stone.png");
    ASSERT_TRUE(image->saveAsPNG((f.path / "images" / "stone.png").c_str()));
    const std::string path = writeWithEntry(f, image, "images", "stone.png");
    // The pixels are not in the file.
    zuSmartPointer<zuZUBFile> plain = zuAdopt(zuZUBFile::_instantiateFromPool(nullptr));
    plain->addObject(image, "image");
    std::string inside;
    plain->writeToMemory(inside);
    EXPECT_LT(fs::file_size(path), inside.size());

    zuSmartPointer<zuZUBFile> read = zuAdopt(zuZUBFile::_instantiateFromPool(nullptr));
    ASSERT_EQ(read->read(path.c_str()), 1) << read->getLastError();
    ASSERT_EQ(read->getImageEntryCount(), 1);
    EXPECT_STREQ(read->getImageEntry(0)->getEntryName(), "stone.png");
    auto* list = zuImageList::dynamicCast(read->getObjectByName("list"));
    ASSERT_NE(list, nullptr);
    zuImage* back = list->get(0);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back, read->getImageEntry(0)->getObject());
    ASSERT_EQ(back->getWidth(), 2);
    EXPECT_EQ(std::memcmp(back->getPixels(), image->getPixels(), 16), 0);
}

TEST(ExternalImageEntries, ReadFailsCleanlyForMissingOrEscapingImages)
{
    Folder f;
    zuReportHandler previous = zuSetReportHandler(&quiet);
    zuSmartPointer<zuImage> image = makeImage("x.png");
    // Missing file.
    std::string path = writeWithEntry(f, image, "images", "missing.png");
    zuSmartPointer<zuZUBFile> read = zuAdopt(zuZUBFile::_instantiateFromPool(nullptr));
    EXPECT_EQ(read->read(path.c_str()), 0);
    EXPECT_NE(std::string(read->getLastError()).find("missing.png"), std::string::npos);
    // An entry whose name is not a plain file name keeps its image inside.
    path = writeWithEntry(f, image, "images", "../x.png");
    EXPECT_EQ(read->read(path.c_str()), 1) << read->getLastError();
    EXPECT_EQ(read->getImageEntryCount(), 0);
    zuSetReportHandler(previous);
}

// A file whose list holds `names.size()` images, each with an external
// entry naming the file of the same position in `names` (in "images").
std::string writeWithEntries(const Folder& f, const std::vector<std::string>& names)
{
    zuSmartPointer<zuImageList> list = zuAdopt(zuImageList::_instantiateFromPool(nullptr));
    zuSmartPointer<zuZUBFile> file = zuAdopt(zuZUBFile::_instantiateFromPool(nullptr));
    for (const std::string& name : names) {
        zuSmartPointer<zuImage> image = makeImage(name.c_str());
        list->append(image);
        zuSmartPointer<zuExternalImageEntry> entry =
            zuAdopt(zuExternalImageEntry::_instantiateFromPool(nullptr));
        entry->setDirectoryName("images");
        entry->setEntryName(name.c_str());
        entry->setObject(image);
        file->insertEntry(entry);
    }
    file->addObject(list, "list");
    const std::string path = (f.path / "file.zub").string();
    EXPECT_EQ(file->write(path.c_str()), 1);
    return path;
}

int imageLoads = 0;
zuImage* countingLoader(const void* bytes, size_t size, const char* path, zuMemoryPool* pool)
{
    ++imageLoads;
    return zuFileImagePng::zuDecodeImageFunction(bytes, size, path, pool);
}

TEST(ExternalImageEntries, AnImageNamedByManyEntriesIsDecodedOnce)
{
    Folder f;
    ASSERT_TRUE(makeImage("stone.png")->saveAsPNG((f.path / "images" / "stone.png").c_str()));
    const std::string path = writeWithEntries(f, std::vector<std::string>(12, "stone.png"));
    const zuZUBFile::ImageLoaderFn previous = zuZUBFile::getImageLoader();
    zuZUBFile::setImageLoader(&countingLoader);
    imageLoads = 0;
    zuSmartPointer<zuZUBFile> read = zuAdopt(zuZUBFile::_instantiateFromPool(nullptr));
    const int result = read->read(path.c_str());
    zuZUBFile::setImageLoader(previous);
    ASSERT_EQ(result, 1) << read->getLastError();
    EXPECT_EQ(imageLoads, 1);
    auto* list = zuImageList::dynamicCast(read->getObjectByName("list"));
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->getCount(), 12);
    for (int i = 1; i < 12; ++i) EXPECT_EQ(list->get(i), list->get(0));
}

// The pixels of every image a file names count against the budget of the
// load that reads it: the image that takes them past it ends the read, and
// the read names the setting.
TEST(ExternalImageEntries, ImagesBeyondTheLoadsBudgetEndTheReadNamingTheSetting)
{
    Folder f;
    std::vector<std::string> names;
    for (int i = 0; i < 12; ++i) {
        names.push_back("stone" + std::to_string(i) + ".png");
        zuSmartPointer<zuImage> big = zuAdopt(zuImage::_instantiateFromPool(nullptr));
        ASSERT_TRUE(big->allocateImageMemory(300, 300, ZU_GFX_TEXTURE_FORMAT_RGBA_8888_32));
        ASSERT_TRUE(big->saveAsPNG((f.path / "images" / names.back()).c_str()));
    }
    const std::string path = writeWithEntries(f, names);
    zuSmartPointer<zuZUBFile> read = zuAdopt(zuZUBFile::_instantiateFromPool(nullptr));
    ASSERT_EQ(read->read(path.c_str()), 1) << "without a budget the file reads";

    zuLoadBudget budget(zuLoadBudget::kBytesPerMiB, "the setting maxModelMiB");
    zuLoadBudget::Use counting(&budget);
    EXPECT_EQ(read->read(path.c_str()), 0);
    const std::string error = read->getLastError();
    EXPECT_NE(error.find("(the setting maxModelMiB)"), std::string::npos) << error;
    EXPECT_NE(error.find("1 MiB of image pixels"), std::string::npos) << error;
    EXPECT_EQ(budget.count(zuLoadBudget::kPixelBytes), 0u) << "the read let its images go";
}

} // namespace
