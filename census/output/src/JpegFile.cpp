/*
 * Encodes an image as JPEG bytes in memory with libjpeg, turning its fatal errors into a C++
 * exception: onError jumps back into EncodeJpeg, which releases the compressor and the buffer and
 * then throws.
 */
#include "output/JpegFile.h"

#include <cstdio>
#include <csetjmp>
#include <cstdlib>
#include <stdexcept>

#include <jpeglib.h>

namespace census {

namespace {

// The error manager and the output buffer live in memory (their address is
// taken), so the jump back leaves them intact.
struct ErrorManager {
    jpeg_error_mgr base;
    std::jmp_buf jump;
    unsigned char* buffer;
    unsigned long size;
};

void onError(j_common_ptr info)
{
    // The cast works because base is the first member, so the pointer libjpeg holds is also the
    // address of the whole ErrorManager.
    auto* e = reinterpret_cast<ErrorManager*>(info->err);
    std::longjmp(e->jump, 1);
}

} // namespace

QByteArray EncodeJpeg(const QImage& image, int quality)
{
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    jpeg_compress_struct c{};
    ErrorManager err{};
    c.err = jpeg_std_error(&err.base);
    err.base.error_exit = onError;
    if (setjmp(err.jump)) {
        jpeg_destroy_compress(&c);
        std::free(err.buffer);
        throw std::runtime_error("JPEG encoding failed");
    }
    jpeg_create_compress(&c);
    jpeg_mem_dest(&c, &err.buffer, &err.size);
    c.image_width = JDIMENSION(rgb.width());
    c.image_height = JDIMENSION(rgb.height());
    c.input_components = 3;
    c.in_color_space = JCS_RGB;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, quality, TRUE);
    jpeg_start_compress(&c, TRUE);
    while (c.next_scanline < c.image_height) {
        // Rows are fetched one by one because QImage pads each to a multiple of four bytes: 5
        // pixels take 15 bytes in a 16-byte line. jpeg_write_scanlines advances next_scanline,
        // which ends the loop.
        JSAMPROW row = const_cast<JSAMPROW>(rgb.constScanLine(int(c.next_scanline)));
        jpeg_write_scanlines(&c, &row, 1);
    }
    jpeg_finish_compress(&c);
    QByteArray out(reinterpret_cast<const char*>(err.buffer), qsizetype(err.size));
    jpeg_destroy_compress(&c);
    std::free(err.buffer);
    return out;
}

} // namespace census
