// Writes the seeds that only the project's own writers make: engine object
// files (ZUB) and workbooks (.xls); the hostile models of the walk
// (walk_seeds.h), which are made for a run rather than kept; the dictionary
// of ZUB files' names.
// Usage: fuzz_make_seeds <corpus folder>   (the images of <corpus>/png are
//                                           read into the ZUB seeds)
//        fuzz_make_seeds --walk <folder> <most bytes of a seed>
//                                          (<folder>/collada, <folder>/zub; with
//                                          a record of every class within the
//                                          bound and at its largest, class_seeds.h)
//        fuzz_make_seeds --zub-dictionary <file>
#include "fuzz/entries.h"
#include "class_seeds.h"
#include "walk_seeds.h"

#include <f1book/files.h>
#include <f1book/sheet.h>
#include <zucore/ZezCore.h>
#include <zucore/zuDirectory.h>
#include <zucore/zuImage.h>

#include <QFile>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Qel::Core::zuAdopt;
using Qel::Core::zuObject;
using Qel::Core::zuSmartPointer;
using Qel::Gfx::zuClut;
using Qel::Gfx::zuImage;

// A path that cannot be opened leaves the stream failed, write() then does nothing, and the test
// of the stream reports it. No folder is made here, so the caller must see that it exists; an
// existing file is replaced.
bool writeBytes(const fs::path& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    return bool(out);
}

// Adds the roots in the order given, builds the whole file in memory and goes to the disk only
// when writeToMemory answers 1, so a refused object graph leaves no file at the path.
bool writeZub(const fs::path& path, std::initializer_list<zuObject*> roots)
{
    zuSmartPointer<Qel::Core::zuZUBFile> file = zuAdopt(Qel::Core::zuZUBFile::_instantiate());
    for (zuObject* root : roots) file->addObject(root);
    std::string bytes;
    return file->writeToMemory(bytes) == 1 && writeBytes(path, bytes);
}

// Gives an empty pointer when the picture cannot be loaded; makeZubSeeds tests for that before it
// uses either image.
zuSmartPointer<zuImage> imageFrom(const fs::path& png)
{
    zuSmartPointer<zuImage> image = zuAdopt(zuImage::_instantiate());
    if (!image->load(png.c_str())) return {};
    return image;
}

bool makeZubSeeds(const fs::path& corpus)
{
    Qel::Core::ZezCore::registerCoreClasses();
    Qel::Gfx::zuZezRegisterForZUBFiles();
    const fs::path out = corpus / "zub";
    zuSmartPointer<zuClut> clut = zuAdopt(zuClut::_instantiate());
    clut->configure(4);
    // The factors keep each channel within a byte for the four entries: entry 0 is (0, 255, 7,
    // 200), entry 3 is (180, 75, 7, 203).
    for (int i = 0; i < 4; ++i)
        clut->setEntry(i, uint8_t(60 * i), uint8_t(255 - 60 * i), 7, uint8_t(200 + i));
    zuSmartPointer<zuImage> rgba = imageFrom(corpus / "png" / "rgba7x5.png");
    zuSmartPointer<zuImage> palette = imageFrom(corpus / "png" / "palette9.png");
    // Both images are needed before anything is written, so a missing PNG also stops clut.zub,
    // which uses neither.
    if (!rgba || !palette) return false;
    // Stops at the first file that fails; those written before it stay in the folder. The third
    // file holds three roots, with the same image and colour table objects as the first two files.
    return writeZub(out / "clut.zub", {clut.get()}) && writeZub(out / "image.zub", {rgba.get()}) &&
           writeZub(out / "images_and_clut.zub", {palette.get(), rgba.get(), clut.get()});
}

bool makeXlsSeeds(const fs::path& corpus)
{
    const fs::path out = corpus / "xls_workbook";
    f1book::Sheet numbers;
    numbers.setNumber(1, 1, 12.5);
    numbers.setNumber(2, 1, -3);
    // Too large for a 32-bit integer, yet still exact as a double.
    numbers.setNumber(3, 1, 99999999999999);
    numbers.setNumberFormat(1, 1, QStringLiteral("#,##0.00"));
    // Cells are given as row, column, counted from 1: this one is A4, and it sums the three
    // numbers set above it.
    numbers.setFormula(4, 1, QStringLiteral("SUM(A1:A3)"));
    numbers.setColWidth(1, 4000);
    f1book::Sheet texts;
    texts.setText(1, 1, QStringLiteral("Município"));
    texts.setText(1, 2, QStringLiteral("População"));
    texts.setText(2, 1, QStringLiteral("São Paulo"));
    texts.setNumber(2, 2, 11253503);
    // Cell B3, reading the number in B2: 11253503 * 2 + 1 = 22507007.
    texts.setFormula(3, 2, QStringLiteral("B2*2+1"));
    // Gets no cell at all, so the writer's output for a sheet without content is a seed too.
    f1book::Sheet empty;
    try {
        f1book::writeXls(numbers, QString::fromStdString((out / "numbers.xls").string()));
        f1book::writeXls(texts, QString::fromStdString((out / "texts.xls").string()));
        f1book::writeXls(empty, QString::fromStdString((out / "empty.xls").string()));
    } catch (const f1book::EF1BookError& e) {
        std::fprintf(stderr, "fuzz_make_seeds: %s\n", e.what());
        return false;
    }
    return true;
}

// The walk's seeds, each in the folder of its target.
bool makeWalkSeeds(const fs::path& folder, size_t mostBytes)
{
    (void)vfuzz::readZub({}); // registers the classes ZUB files hold
    std::vector<vfuzz::WalkSeed> seeds = vfuzz::walkSeeds(mostBytes);
    // classSeeds() is not given mostBytes, so the bound from the command line does not reach these
    // records here.
    for (vfuzz::WalkSeed& seed : vfuzz::classSeeds()) seeds.push_back(std::move(seed));
    for (const vfuzz::WalkSeed& seed : seeds) {
        // The error is not looked at: if the folder could not be made, writeBytes fails below and
        // reports the seed by name.
        std::error_code error;
        fs::create_directories(folder / seed.reader, error);
        // A seed without bytes counts as a failure and ends the run, and seeds already written
        // stay.
        if (seed.bytes.empty() || !writeBytes(folder / seed.reader / seed.name, seed.bytes)) {
            std::fprintf(stderr, "fuzz_make_seeds: %s not written\n", seed.name.c_str());
            return false;
        }
    }
    return true;
}

} // namespace

// Exits with 0 when everything was written, 1 when a seed or the dictionary could not be made, and
// 2 for a wrong command line.
int main(int argc, char** argv)
{
    if (argc == 4 && std::strcmp(argv[1], "--walk") == 0) {
        // atoll gives 0 for text that does not start with a number, so such an argument is refused
        // together with 0 and negative values.
        const long long mostBytes = std::atoll(argv[3]);
        if (mostBytes <= 0) {
            std::fprintf(stderr, "fuzz_make_seeds: the most bytes of a seed is a positive number\n");
            return 2;
        }
        return makeWalkSeeds(argv[2], size_t(mostBytes)) ? 0 : 1;
    }
    if (argc == 3 && std::strcmp(argv[1], "--zub-dictionary") == 0) {
        (void)vfuzz::readZub({}); // registers the classes ZUB files hold
        if (writeBytes(argv[2], vfuzz::zubDictionary())) return 0;
        std::fprintf(stderr, "fuzz_make_seeds: %s not written\n", argv[2]);
        return 1;
    }
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_make_seeds <corpus folder>\n"
                             "       fuzz_make_seeds --walk <folder> <most bytes of a seed>\n"
                             "       fuzz_make_seeds --zub-dictionary <file>\n");
        return 2;
    }
    const fs::path corpus = argv[1];
    if (!makeZubSeeds(corpus)) {
        std::fprintf(stderr, "fuzz_make_seeds: ZUB seeds not written\n");
        return 1;
    }
    return makeXlsSeeds(corpus) ? 0 : 1;
}
