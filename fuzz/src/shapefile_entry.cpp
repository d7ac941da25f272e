// Shapefile sets through the map layer.
#include "fuzz/entries.h"
#include "scratch.h"

#include <maplt/layer.h>

#include <cstdint>
#include <cstring>

namespace vfuzz {

namespace {

// Bytes of the two length words that start a shapefile-set blob.
constexpr size_t kBlobHeaderBytes = 8;

// Goes from the last byte to the first, so the byte at `at` ends lowest: 10 01 00 00 (hex) gives
// 0x110, 272. The uint8_t cast keeps bytes from 0x80 up from being sign-extended. The caller must
// make sure four bytes are there.
uint32_t littleEndianU32(std::string_view bytes, size_t at)
{
    uint32_t v = 0;
    for (int b = 3; b >= 0; --b) v = (v << 8) | uint8_t(bytes[at + size_t(b)]);
    return v;
}

void appendU32(std::string& out, uint32_t v)
{
    for (int b = 0; b < 4; ++b) out.push_back(char((v >> (8 * b)) & 0xFF));
}

} // namespace

// The inverse of the split in loadShapefileSet: two lengths, then the three files. The dbf needs
// no length, being whatever remains.
std::string shapefileSetBlob(std::string_view shp, std::string_view shx, std::string_view dbf)
{
    std::string out;
    appendU32(out, uint32_t(shp.size()));
    appendU32(out, uint32_t(shx.size()));
    out.append(shp).append(shx).append(dbf);
    return out;
}

Outcome loadShapefileSet(std::string_view bytes)
{
    if (bytes.size() < kBlobHeaderBytes) return Outcome::refused("blob shorter than its lengths");
    // Held in 64 bits so that the sum of two 32-bit lengths cannot wrap round and pass the check
    // below.
    const uint64_t shpSize = littleEndianU32(bytes, 0), shxSize = littleEndianU32(bytes, 4);
    const std::string_view rest = bytes.substr(kBlobHeaderBytes);
    if (shpSize + shxSize > rest.size()) return Outcome::refused("lengths beyond the blob");
    // Each input reuses these paths, and all three files are written even when empty, so nothing
    // of an earlier input is left beside a new one.
    const std::string base = scratchFolder("shapefile") + "/set";
    if (!writeFile(base + ".shp", rest.substr(0, shpSize)) ||
        !writeFile(base + ".shx", rest.substr(shpSize, shxSize)) ||
        !writeFile(base + ".dbf", rest.substr(shpSize + shxSize)))
        return Outcome::refused("cannot write the scratch set");

    maplt::MapLayer layer(QString::fromStdString(base + ".shp"));
    if (!layer.Valid()) return Outcome::refused(layer.ErrorText().toStdString());
    try {
        (void)layer.Extent();
        (void)layer.ShapeType();
        const int fields = layer.Fields().Count();
        // The values are dropped; asking for them makes the layer decode every record and field.
        for (int i = 0; i < layer.FeatureCount(); ++i) {
            (void)layer.FeatureAt(i).Extent();
            for (int f = 0; f < fields; ++f) (void)layer.Value(i, f);
        }
    } catch (const maplt::EMapError& e) {
        return Outcome::refused(e.what());
    }
    return Outcome::ok();
}

} // namespace vfuzz
