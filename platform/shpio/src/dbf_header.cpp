/*
 * Decodes the layout of a .dbf table from its leading bytes and refuses one whose numbers
 * contradict each other or the file's size. checkDbfFile reads just the header from disk and
 * passes it to checkDbfHeader, which DbfTable::open calls directly on a whole image. Both return
 * an empty text for a sound header, otherwise the reason, with `out` left reset.
 */
#include "shpio/dbf_header.h"

#include <fstream>

namespace shpio {

namespace {

constexpr int kFixedHeaderBytes = 32;
constexpr int kFieldDescriptorBytes = 32;
constexpr int kFieldNameBytes = 11;
constexpr char kFieldListEnd = '\r';

// Little-endian on any machine; the caller ensures that both bytes lie within `b`.
unsigned u16(std::string_view b, int at)
{
    return unsigned(static_cast<unsigned char>(b[at])) |
           (unsigned(static_cast<unsigned char>(b[at + 1])) << 8);
}

std::uint32_t u32(std::string_view b, int at)
{
    return std::uint32_t(u16(b, at)) | (std::uint32_t(u16(b, at + 2)) << 16);
}

} // namespace

std::string checkDbfHeader(std::string_view bytes, std::int64_t fileSize, bool checkRecords, DbfHeader& out)
{
    out = DbfHeader();
    if (bytes.size() < size_t(kFixedHeaderBytes)) return "the header is incomplete";
    DbfHeader h;
    h.recordCount = u32(bytes, 4);
    h.headerLength = int(u16(bytes, 8));
    h.recordLength = int(u16(bytes, 10));
    if (h.headerLength < kFixedHeaderBytes + 1) return "the header length is invalid";
    // The loop below indexes up to headerLength - 1, so `bytes` must hold the whole header.
    if (size_t(h.headerLength) > bytes.size() || h.headerLength > fileSize) return "the header is incomplete";
    if (h.recordLength < 1) return "the record length is invalid";
    if (h.recordCount > DbfHeader::kMaxRecords) return "the record count is invalid";
    // Byte 0 of a record is its deletion flag, so the first field starts at 1.
    int offset = 1;
    int d = kFixedHeaderBytes;
    bool terminated = false;
    while (d < h.headerLength) {
        if (bytes[d] == kFieldListEnd) {
            terminated = true;
            break;
        }
        if (d + kFieldDescriptorBytes > h.headerLength) return "a field description is incomplete";
        DbfField f;
        std::string_view name = bytes.substr(size_t(d), size_t(kFieldNameBytes));
        // Without a NUL, find gives npos and all 11 bytes are kept.
        f.name = std::string(name.substr(0, name.find('\0')));
        f.type = bytes[d + 11];
        const unsigned w = static_cast<unsigned char>(bytes[d + 16]);
        const unsigned dec = static_cast<unsigned char>(bytes[d + 17]);
        if (f.type == 'N' || f.type == 'F') {
            f.width = int(w);
            f.decimals = int(dec);
        } else {
            // Here the decimals byte is the width's high byte: 44 and 1 give 300.
            f.width = int(w + dec * 256);
        }
        if (f.width < 1) return "field " + std::to_string(h.fields.size() + 1) + " has no width";
        f.offset = offset;
        offset += f.width;
        // Bytes left over after the last field are accepted.
        if (offset > h.recordLength) return "the fields do not fit the record length";
        h.fields.push_back(std::move(f));
        d += kFieldDescriptorBytes;
    }
    if (!terminated && d != h.headerLength) return "the field list is not terminated";
    if (checkRecords) {
        // Widened before multiplying: 100,000 records of 50,000 bytes exceed 32 bits.
        const std::int64_t needed =
            std::int64_t(h.headerLength) + std::int64_t(h.recordCount) * h.recordLength;
        if (needed > fileSize)
            return "the file is shorter than its " + std::to_string(h.recordCount) + " records";
    }
    out = std::move(h);
    return std::string();
}

std::string checkDbfFile(const std::string& path, DbfHeader& out)
{
    out = DbfHeader();
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) return "it cannot be read";
    const std::int64_t size = std::int64_t(in.tellg());
    in.seekg(0);
    std::string head(size_t(kFixedHeaderBytes), '\0');
    if (size < kFixedHeaderBytes || !in.read(head.data(), kFixedHeaderBytes))
        return "the header is incomplete";
    const int headerLength = int(u16(head, 8));
    // An implausible length leaves `head` at 32 bytes, and checkDbfHeader then names the reason.
    if (headerLength > kFixedHeaderBytes && headerLength <= size) {
        head.resize(size_t(headerLength));
        if (!in.read(head.data() + kFixedHeaderBytes, headerLength - kFixedHeaderBytes))
            return "the header is incomplete";
    }
    return checkDbfHeader(head, size, true, out);
}

} // namespace shpio
