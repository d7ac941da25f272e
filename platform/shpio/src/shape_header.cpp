/*
 * Judges whether the header at the start of a shape or index file can be believed, given the real
 * size of the file. checkShapeFile opens a path, measures it and reads only the header bytes, then
 * hands both to checkShapeHeader, which also serves callers that already hold the bytes. Both
 * reset out first, return an empty string when the header is sound and a reason otherwise, and
 * fill out only on success.
 */
#include "shpio/shape_header.h"

#include <fstream>

namespace shpio {

namespace {

constexpr int kFileLengthAt = 24; // big-endian, in 16-bit words

std::uint32_t bigEndianU32(std::string_view b, int at)
{
    std::uint32_t v = 0;
    // Without the unsigned cast a byte such as 0x80 could sign-extend and set all the higher bits
    // of v.
    for (int i = 0; i < 4; ++i) v = (v << 8) | static_cast<unsigned char>(b[size_t(at + i)]);
    return v;
}

} // namespace

std::string checkShapeHeader(std::string_view bytes, std::int64_t fileSize, ShapeFileKind kind,
                             ShapeFileHeader& out)
{
    out = ShapeFileHeader();
    if (bytes.size() < size_t(ShapeFileHeader::kBytes) || fileSize < ShapeFileHeader::kBytes)
        return "the header is incomplete";
    ShapeFileHeader h;
    // Widened to 64 bits before doubling: 0xFFFFFFFF words become 8589934590 bytes instead of
    // wrapping.
    h.fileLength = std::int64_t(bigEndianU32(bytes, kFileLengthAt)) * 2;
    if (h.fileLength < ShapeFileHeader::kBytes) return "the file length in the header is invalid";
    if (h.fileLength > fileSize) {
        if (kind == ShapeFileKind::Index)
            return "the file is shorter than its " + std::to_string(h.indexRecords()) + " records";
        return "the file is shorter than its header says (" + std::to_string(h.fileLength) + " bytes, " +
               std::to_string(fileSize) + " present)";
    }
    out = h;
    return std::string();
}

std::string checkShapeFile(const std::string& path, ShapeFileKind kind, ShapeFileHeader& out)
{
    out = ShapeFileHeader();
    // Opened at the end so that tellg gives the size; the seek back must come before the read.
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) return "it cannot be read";
    const std::int64_t size = std::int64_t(in.tellg());
    in.seekg(0);
    std::string head(size_t(ShapeFileHeader::kBytes), '\0');
    if (size < ShapeFileHeader::kBytes || !in.read(head.data(), ShapeFileHeader::kBytes))
        return "the header is incomplete";
    return checkShapeHeader(head, size, kind, out);
}

} // namespace shpio
