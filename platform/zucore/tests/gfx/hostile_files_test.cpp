// Hostile image and engine object files: each gives a clear error or a sound
// result, with memory bounded by what the file holds.
#include <zucore/zuDirectory.h>
#include <zucore/zuFiles.h>
#include <zucore/zuImage.h>
#include <zucore/zuReport.h>
#include "../hostile_fixtures.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

using namespace Qel::Core;
using namespace Qel::Gfx;

namespace {

// Ends in a slash, so a file name can be appended directly.
const std::string kHostile = std::string(ZUCORE_TEST_DATA) + "/hostile/";

// Reports are expected here; their texts are kept for the checks.
std::vector<std::string> gReportTexts;
// The handler is a plain function pointer and cannot carry state, hence the global list. A null
// text is stored as empty, because building a std::string from null is undefined.
int keepReport(int, const char* text)
{
    gReportTexts.emplace_back(text ? text : "");
    return 0;
}
// Collects reports for the length of a scope. The destructor restores the earlier handler even
// when an ASSERT leaves the test early, and each new object empties the list, so a test sees only
// its own reports.
struct KeptReports {
    zuReportHandler old;
    KeptReports() : old(zuSetReportHandler(&keepReport)) { gReportTexts.clear(); }
    ~KeptReports() { zuSetReportHandler(old); }
    // Looks for a substring, so the tests depend on a telling piece of a message and not on its
    // full wording.
    static bool mention(const std::string& part)
    {
        for (const std::string& t : gReportTexts)
            if (t.find(part) != std::string::npos) return true;
        return false;
    }
};

// The result of the read is not checked here, since some of these files may fail and others may
// load; callers look at getLastError and the entries. The returned pointer keeps the file, and
// what is taken from it, alive.
zuSmartPointer<zuZUBFile> readZub(const std::string& name, zuMemoryPool* pool = nullptr)
{
    zuZezRegisterForZUBFiles();
    const std::string bytes = zutest::withFreshChecksum(zutest::hostileFileBytes(name));
    EXPECT_FALSE(bytes.empty()) << name;
    zuSmartPointer<zuZUBFile> f = zuAdopt(zuZUBFile::_instantiateFromPool(pool));
    f->readFromMemory(bytes.data(), bytes.size());
    return f;
}

// The second field of statm is the resident size in pages; with 4096-byte pages each counts as 4
// kilobytes. If the file cannot be read the result is 0.
long residentKilobytes()
{
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// The most memory (kilobytes above what this process holds now) that `step`
// takes, run in a child process; kChildFailed when the child does not end normally.
constexpr long kChildFailed = -(1L << 40);
// A process's peak never goes down, so measuring in this process would mix in earlier tests. A
// fresh child has its own peak, which wait4 reports for that child alone, in kilobytes on Linux.
// The child starts with this process's memory, so the size taken before the fork is subtracted.
template <typename Step> long extraPeakKilobytes(Step step)
{
    const long before = residentKilobytes();
    pid_t child = fork();
    if (child == 0) {
        step();
        // _exit skips exit handlers and the flushing of output buffers copied from the parent,
        // which would print their content twice.
        _exit(0);
    }
    int status = 0;
    rusage usage{};
    // A failed fork, a crash and a non-zero exit all give kChildFailed. That value is hugely
    // negative and would pass an upper bound, so callers must test for it separately.
    if (child < 0 || wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0)
        return kChildFailed;
    return usage.ru_maxrss - before;
}

// 100 MiB, well below the 65535 x 1024 x 4 bytes (about 256 MiB) that the pixels of hugeRleTga
// would fill.
constexpr long kMaxExtraKilobytes = 100 * 1024;

// The hostile TGA file, made here byte for byte: a 65535 x 1024 32-bit RLE
// image whose 104,856 run packets cover a fifth of it (512 KB).
std::string hugeRleTga()
{
    // Type 10 is run-length coded true colour. The sizes are little-endian: ff ff is a width of
    // 65535 and 00 04 a height of 1024. Then come 32 bits per pixel and the flag for a top-left
    // origin.
    const unsigned char header[18] = {0, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff, 0x00, 0x04, 32, 0x20};
    // The length is passed explicitly because the header starts with zero bytes, which would end a
    // C string at once.
    std::string bytes(reinterpret_cast<const char*>(header), sizeof header);
    // 0xff marks a run of 0x7f + 1 = 128 pixels, followed by the one 4-byte pixel to repeat.
    // 104,856 such packets give 13,421,568 of the 67,107,840 pixels.
    const char packet[5] = {char(0xff), 0, 0, 0, 0};
    for (int i = 0; i < 104856; ++i) bytes.append(packet, sizeof packet);
    return bytes;
}

} // namespace

TEST(HostileFiles, ColourTableCountsBeyondTheTableAreEmptied)
{
    for (const char* name : {"zub_clut_count.zub", "zub_clut_negative.zub", "zub_clut_fuzz.zub"}) {
        SCOPED_TRACE(name);
        KeptReports reports;
        zuSmartPointer<zuZUBFile> f = readZub(name);
        int tables = 0;
        for (int i = 0; i < f->getEntryCount(); ++i) {
            zuObject* o = f->getEntry(i)->getObject();
            if (auto* clut = zuClut::dynamicCast(o)) {
                ++tables;
                EXPECT_GE(clut->getEntryCount(), 0);
                EXPECT_LE(clut->getEntryCount(), zuClut::kMaxEntries);
                EXPECT_TRUE(clut->equals(clut));
            }
            if (auto* img = zuImage::dynamicCast(o)) {
                uint8_t rgba[4];
                // The colours are not compared; reading each pixel makes the image use whatever
                // table it was given.
                for (int y = 0; y < img->getHeight(); ++y)
                    for (int x = 0; x < img->getWidth(); ++x) img->getPixel(x, y, rgba);
            }
        }
        // Two outcomes are accepted: the file yields a colour table and the repair was reported,
        // or it yields none and the read left an error.
        if (tables)
            EXPECT_TRUE(KeptReports::mention("colour table read from a file")) << name;
        else
            EXPECT_STRNE(f->getLastError(), "") << name;
    }
}

TEST(HostileFiles, ExternalImageFolderMayNotLeaveTheBaseFolder)
{
    KeptReports reports;
    zuSmartPointer<zuZUBFile> f = readZub("zub_ext_traversal.zub");
    // The file itself reads without error; the folder name is refused only when the entry is asked
    // for its path.
    ASSERT_STREQ(f->getLastError(), "");
    zuExternalImageEntry* entry = nullptr;
    for (int i = 0; i < f->getEntryCount() && !entry; ++i)
        entry = zuExternalImageEntry::dynamicCast(f->getEntry(i)->getObject());
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->getPath("/base"), "");
    EXPECT_FALSE(entry->load(nullptr, "/base"));
    EXPECT_TRUE(KeptReports::mention("leaves its base folder"));

    struct Case {
        const char* folder;
        const char* path;
    };
    // ".." is refused only as a whole path part, so "a..b" passes. "images/.." is refused although
    // it would lead back to the base folder. Absolute paths, drive prefixes and backslashes are
    // refused too, and an empty folder means the base folder itself.
    const Case cases[] = {
        {"images", "/root/images/a.png"},
        {"images/sub", "/root/images/sub/a.png"},
        {"a..b", "/root/a..b/a.png"},
        {"", "/root/a.png"},
        {"..", ""},
        {"../images", ""},
        {"images/../../etc", ""},
        {"images/..", ""},
        {"/etc", ""},
        {"C:images", ""},
        {"images\\..\\..", ""},
    };
    zuSmartPointer<zuExternalImageEntry> e = zuAdopt(zuExternalImageEntry::_instantiate());
    e->setEntryName("a.png");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        e->setDirectoryName(c.folder);
        EXPECT_EQ(e->getPath("/root"), c.path);
    }
}

TEST(HostileFiles, HugeTextChunksAreRefusedWithBoundedMemory)
{
    for (const char* name : {"png_text_2g.png", "png_text_600m.png"}) {
        SCOPED_TRACE(name);
        // The load runs twice: reports gathered in the child would vanish with it, so the child
        // only measures memory and the parent repeats the load to check result and message.
        const long extra = extraPeakKilobytes([name] {
            // Changes the handler in the child alone, so there is nothing to restore. The lambda
            // captures nothing, as it must to convert to a function pointer.
            zuSetReportHandler([](int, const char*) { return 0; });
            zuSmartPointer<zuImage> img = zuAdopt(zuImage::_instantiate());
            img->load((kHostile + name).c_str());
        });
        EXPECT_NE(extra, kChildFailed);
        EXPECT_LT(extra, kMaxExtraKilobytes);
        KeptReports reports;
        zuSmartPointer<zuImage> img = zuAdopt(zuImage::_instantiate());
        EXPECT_FALSE(img->load((kHostile + name).c_str()));
        EXPECT_TRUE(KeptReports::mention("PNG chunk longer than the file"));
    }
}

TEST(HostileFiles, TgaPixelsBeyondTheFileAreRefusedBeforeMemoryIsTaken)
{
    // Built before the measurement, so that the file's own 512 KB belong to the starting size and
    // not to the extra memory.
    const std::string tga = hugeRleTga();
    const long extra = extraPeakKilobytes([&tga] {
        zuSetReportHandler([](int, const char*) { return 0; });
        zuSmartPointer<zuImage> img = zuAdopt(zuImage::_instantiate());
        img->loadFromMemory(tga.data(), tga.size(), "tga_rle_256m.tga");
    });
    EXPECT_NE(extra, kChildFailed);
    EXPECT_LT(extra, kMaxExtraKilobytes);

    KeptReports reports;
    zuSmartPointer<zuImage> img = zuAdopt(zuImage::_instantiate());
    EXPECT_FALSE(img->loadFromMemory(tga.data(), tga.size(), "tga_rle_256m.tga"));
    EXPECT_TRUE(KeptReports::mention("TGA")) << (gReportTexts.empty() ? "" : gReportTexts.front());

    // Within the side cap, packets that cover too few pixels are found before decoding.
    std::string shortRuns = tga;
    // Bytes 12 and 13 are the low and high half of the width, so 0x4000 = 16384. With 1024 rows
    // the image needs 16,777,216 pixels, more than the runs give.
    shortRuns[12] = char(0x00);
    shortRuns[13] = char(0x40); // 16384 x 1024 pixels, 13.4 million given
    EXPECT_FALSE(img->loadFromMemory(shortRuns.data(), shortRuns.size(), "short.tga"));
    EXPECT_TRUE(KeptReports::mention("TGA pixels exceed the file"));
}

// A PNG of 8192 x 8193 zero pixels: its 261 KB inflate that far, but it
// decodes to more than the decoded-size limit; one whose image data is
// 20 bytes (padded by a private chunk) cannot hold its 2048 x 2048 pixels.
TEST(HostileFiles, PngPixelsBeyondTheLimitOrTheImageDataAreRefusedBeforeMemoryIsTaken)
{
    struct Case {
        const char* name;
        const char* says;
    };
    const Case cases[] = {{"png_pixels_256m.png", "an image may decode to"},
                          {"png_idat_16m.png", "PNG pixels exceed its compressed data"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const long extra = extraPeakKilobytes([&c] {
            zuSetReportHandler([](int, const char*) { return 0; });
            zuSmartPointer<zuImage> img = zuAdopt(zuImage::_instantiate());
            img->load((kHostile + c.name).c_str());
        });
        EXPECT_NE(extra, kChildFailed);
        EXPECT_LT(extra, kMaxExtraKilobytes);
        KeptReports reports;
        zuSmartPointer<zuImage> img = zuAdopt(zuImage::_instantiate());
        EXPECT_FALSE(img->load((kHostile + c.name).c_str()));
        // The message is checked as well as the failure, so that each file is known to be stopped
        // by the rule it was made for.
        EXPECT_TRUE(KeptReports::mention(c.says)) << (gReportTexts.empty() ? "" : gReportTexts.front());
    }
}

TEST(HostileFiles, DecodedSizeLimitIsASetting)
{
    zuSmartPointer<zuImage> source = zuAdopt(zuImage::_instantiate());
    ASSERT_TRUE(source->allocateImageMemory(64, 64, ZU_GFX_TEXTURE_FORMAT_RGBA_8888_32));
    const std::string path = ::testing::TempDir() + "decoded_limit.png";
    ASSERT_TRUE(source->saveAsPNG(path.c_str()));
    // The limit is static and shared by the whole process, so this also notices an earlier test
    // that left it changed.
    EXPECT_EQ(zuImage::getMaxDecodedBytes(), zuImage::kDefaultMaxDecodedBytes);
    KeptReports reports;
    // The image needs 64 x 64 x 4 = 16384 bytes; one byte less is the highest limit that still
    // refuses it.
    zuImage::setMaxDecodedBytes(64 * 64 * 4 - 1);
    zuSmartPointer<zuImage> img = zuAdopt(zuImage::_instantiate());
    EXPECT_FALSE(img->load(path.c_str()));
    EXPECT_TRUE(KeptReports::mention("16384 pixel bytes, more than the 16383 an image may decode to"));
    // Put back before the second load, which shows that the limit alone caused the refusal and
    // that an image object can be used again after a failed load.
    zuImage::setMaxDecodedBytes(zuImage::kDefaultMaxDecodedBytes);
    EXPECT_TRUE(img->load(path.c_str()));
    EXPECT_EQ(img->getWidth(), 64);
    std::remove(path.c_str());
}
