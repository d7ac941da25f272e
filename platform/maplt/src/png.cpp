/*
 * Writes an image as an 8-bit RGB PNG through libpng: SavePng converts it to RGB32 and opens the
 * file, writeRows encodes the rows, and a failed write removes the file.
 */
#include "maplt/png.h"

#include <QFile>

#include <png.h>
#include <zlib.h>

#include <csetjmp>
#include <cstdio>
#include <memory>

namespace maplt {

namespace {

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

// libpng reports a failure by a long jump back to the writer.
bool writeRows(std::FILE* file, const QImage& img)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    // The jump target must be set before the first call that can fail. A long jump skips
    // destructors, so keep locals that own something out of this function.
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, info ? &info : nullptr);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, png_uint_32(img.width()), png_uint_32(img.height()), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // The Sub filter stores differences from the pixel to the left, so even areas become runs of
    // zeros, which the run-length strategy packs quickly.
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
    png_set_compression_level(png, 3);
    png_set_compression_strategy(png, Z_RLE);
    png_write_info(png, info);
    // RGB32 rows are 0xAARRGGBB words: blue first in memory on little-endian
    // machines, and a byte to drop.
    if (QSysInfo::ByteOrder == QSysInfo::LittleEndian) {
        png_set_bgr(png);
        png_set_filler(png, 0, PNG_FILLER_AFTER);
    } else {
        png_set_filler(png, 0, PNG_FILLER_BEFORE);
    }
    for (int y = 0; y < img.height(); ++y)
        png_write_row(png, reinterpret_cast<png_const_bytep>(img.constScanLine(y)));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

} // namespace

bool SavePng(const QImage& image, const QString& path)
{
    if (image.isNull()) return false;
    const QImage rgb =
        image.format() == QImage::Format_RGB32 ? image : image.convertToFormat(QImage::Format_RGB32);
    bool ok = false;
    {
        std::unique_ptr<std::FILE, FileCloser> file(std::fopen(QFile::encodeName(path).constData(), "wb"));
        if (!file) return false;
        ok = writeRows(file.get(), rgb);
        // Buffered bytes may fail only here, on a full disk for example. The flush stands first so
        // that it runs even after a failure.
        ok = std::fflush(file.get()) == 0 && ok;
    }
    // Done after the block has closed the file, as Windows does not delete one that is open.
    if (!ok) QFile::remove(path);
    return ok;
}

} // namespace maplt
