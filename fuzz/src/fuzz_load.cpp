/*
 * Makes the images that a model's references are served, and measures the processor time of a
 * load. A path goes to namedSize for its width and height, then to a store of PNG files kept by
 * size, and only a size not found there is built by zeroPng. LoadClock notes the calling thread's
 * processor time when it is made and subtracts it later, so it must be made and asked on the same
 * thread.
 */
#include "fuzz_load.h"

#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <map>
#include <utility>
#include <vector>

namespace vfuzz {

namespace {

// The size a file name holds as "<width>x<height>" (each within
// kMostServedSide), else the plain size.
std::pair<int, int> namedSize(std::string_view path)
{
    // Folder names are cut off first: "/2x2/box_64x32.png" gives 64 x 32. The "x" of "box" has no
    // digits beside it, so the search goes on to the next one.
    const size_t slash = path.find_last_of('/');
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    for (size_t x = name.find('x'); x != std::string_view::npos; x = name.find('x', x + 1)) {
        auto number = [](std::string_view digits) {
            long value = 0;
            for (char c : digits) {
                // The limit is tested before each digit is added, so value never passes 10249
                // (1024 * 10 + 9) and cannot overflow; the test after the loop then turns 1025 and
                // up into 0, which means no size.
                if (c < '0' || c > '9' || value > kMostServedSide) return 0L;
                value = value * 10 + (c - '0');
            }
            return digits.empty() || value > kMostServedSide ? 0L : value;
        };
        size_t first = x;
        while (first > 0 && name[first - 1] >= '0' && name[first - 1] <= '9') --first;
        size_t last = x + 1;
        while (last < name.size() && name[last] >= '0' && name[last] <= '9') ++last;
        const long width = number(name.substr(first, x - first));
        const long height = number(name.substr(x + 1, last - x - 1));
        if (width > 0 && height > 0) return {int(width), int(height)};
    }
    return {kPlainServedSide, kPlainServedSide};
}

void appendU32(std::string& out, uint32_t value)
{
    // Highest byte first, the order PNG uses for its numbers.
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(char((value >> shift) & 0xff));
}

void appendChunk(std::string& png, const char* kind, const std::string& data)
{
    appendU32(png, uint32_t(data.size()));
    // The checksum covers the kind and the data but not the length, so its start is marked after
    // the length is written.
    const size_t start = png.size();
    png.append(kind, 4);
    png += data;
    const auto* crcBytes = reinterpret_cast<const Bytef*>(png.data() + start);
    appendU32(png, uint32_t(crc32(0L, crcBytes, uInt(png.size() - start))));
}

// An RGB PNG of zero pixels, its rows compressed one at a time.
std::string zeroPng(int width, int height)
{
    std::string header;
    appendU32(header, uint32_t(width));
    appendU32(header, uint32_t(height));
    header += std::string("\x08\x02\x00\x00\x00", 5); // 8 bits, RGB, deflate, no filter set, no interlace
    std::string compressed;
    z_stream z{};
    deflateInit(&z, Z_BEST_SPEED);
    // One filter byte, then three bytes a pixel: 3073 bytes for a width of 1024. The same zero row
    // serves for each line.
    std::vector<Bytef> row(1 + 3 * size_t(width), 0);
    std::vector<Bytef> out(1 << 16);
    // Runs one pass more than there are rows; that last pass gives no input and asks deflate to
    // finish the stream.
    for (int y = 0; y <= height; ++y) {
        const bool last = y == height;
        z.next_in = row.data();
        z.avail_in = last ? 0 : uInt(row.size());
        do {
            z.next_out = out.data();
            z.avail_out = uInt(out.size());
            deflate(&z, last ? Z_FINISH : Z_NO_FLUSH);
            // A full output buffer may mean that more is waiting, so deflate is called again until
            // it leaves room.
            compressed.append(reinterpret_cast<const char*>(out.data()), out.size() - z.avail_out);
        } while (z.avail_out == 0);
    }
    deflateEnd(&z);
    std::string png("\x89PNG\r\n\x1a\n", 8);
    appendChunk(png, "IHDR", header);
    appendChunk(png, "IDAT", compressed);
    appendChunk(png, "IEND", std::string());
    return png;
}

} // namespace

namespace {

double threadSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

} // namespace

LoadClock::LoadClock() : _start(threadSeconds()) {}

double LoadClock::seconds() const { return threadSeconds() - _start; }

std::string LoadClock::exceededText() const
{
    char text[120];
    std::snprintf(text, sizeof text,
                  "the load took %.1f s of processor time, beyond the %.0f s a load may take", seconds(),
                  kMostLoadSeconds);
    return text;
}

std::string servedImage(std::string_view path)
{
    // Made once per size (a few sizes at most are named); kept for the
    // process, so that each input does not compress them again.
    constexpr size_t kMostKept = 32;
    static std::map<std::pair<int, int>, std::string> made;
    const std::pair<int, int> size = namedSize(path);
    if (auto it = made.find(size); it != made.end()) return it->second;
    // The whole store is emptied when full, which bounds its memory; callers hold copies, so their
    // images stay valid.
    if (made.size() >= kMostKept) made.clear();
    return made.emplace(size, zeroPng(size.first, size.second)).first->second;
}

} // namespace vfuzz
