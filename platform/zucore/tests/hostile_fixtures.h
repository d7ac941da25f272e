// The hostile files kept in tests/data/hostile/ (shared by the test programs
// of the image and attribute classes).
#pragma once

#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

namespace zutest {

// The bytes of tests/data/hostile/<name>; empty when missing.
inline std::string hostileFileBytes(const std::string& name)
{
    std::ifstream in(std::string(ZUCORE_TEST_DATA) + "/hostile/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A ZUB file's bytes with the trailing checksum made anew, as a fuzzer that
// changes the content does, so that the reader checks the content itself.
inline std::string withFreshChecksum(std::string bytes)
{
    constexpr size_t kChecksumBytes = 4;
    if (bytes.size() < kChecksumBytes) return bytes;
    const size_t body = bytes.size() - kChecksumBytes;
    const uint32_t crc = uint32_t(crc32_z(0L, reinterpret_cast<const unsigned char*>(bytes.data()), body));
    std::memcpy(&bytes[body], &crc, kChecksumBytes);
    return bytes;
}

} // namespace zutest
