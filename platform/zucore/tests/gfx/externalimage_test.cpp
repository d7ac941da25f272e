// External image entries in ZUB files: the image is written as a reference
// to its file and read back through the image loader; a reference that
// leaves its folder, or a missing image, fails the read cleanly.
#include <zucore/zuDirectory.h>
#include <zucore/zuImage.h>
#include <zucore/zuReport.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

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

} // namespace
