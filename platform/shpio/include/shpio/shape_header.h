#pragma once
// The check of a .shp or .shx header that the map layers make before
// shapelib opens the files: shapelib sizes its record arrays and its read
// buffer from the file length the .shx header claims, and bounds every
// record by the length the .shp header claims.
//
// Limits: the 100-byte header present; the claimed file length covers the
// header and lies within the bytes on disk (so the record count a .shx
// implies, (length - 100) / 8, is bounded by the file's size).
#include <cstdint>
#include <string>
#include <string_view>

namespace shpio {

struct ShapeFileHeader {
    static constexpr int kBytes = 100;
    static constexpr int kIndexRecordBytes = 8;
    std::int64_t fileLength = 0; // bytes, as the header claims them

    // The records a .shx file of this header lists.
    std::int64_t indexRecords() const { return (fileLength - kBytes) / kIndexRecordBytes; }
};

enum class ShapeFileKind {
    Shapes, // .shp
    Index   // .shx
};

// The header in `bytes` (at least its first 100 bytes) checked against the
// file's size. Answers the reason it is damaged ("the header is
// incomplete", ...), or an empty text when it is sound and `out` holds it.
std::string checkShapeHeader(std::string_view bytes, std::int64_t fileSize, ShapeFileKind kind,
                             ShapeFileHeader& out);

// The same for the file at `path`; a file that cannot be read gives "it
// cannot be read".
std::string checkShapeFile(const std::string& path, ShapeFileKind kind, ShapeFileHeader& out);

} // namespace shpio
