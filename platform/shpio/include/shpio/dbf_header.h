#pragma once
// The one check of a .dbf header that the dBASE tables and the map layers
// share, so that one file gets one verdict.
//
// Limits: a header of 33 to 65535 bytes ending with its field list; a record
// count of at most kMaxRecords; every field at least one byte wide and inside
// the record; with checkRecords, header plus records fit the file's size.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace shpio {

struct DbfField {
    std::string name; // the name bytes up to the first NUL (not trimmed, not decoded)
    char type = 0;
    int width = 0; // character fields take the decimals byte as the high byte of the width
    int decimals = 0;
    int offset = 0; // from the start of the record (its deletion flag is byte 0)
};

struct DbfHeader {
    static constexpr std::uint32_t kMaxRecords = INT32_MAX / 2;
    int headerLength = 0;
    int recordLength = 0;
    std::uint32_t recordCount = 0;
    std::vector<DbfField> fields;
};

// The header in `bytes` (at least its first headerLength bytes) checked
// against the file's size. Answers the reason it is damaged ("the header is
// incomplete", ...), or an empty text when it is sound and `out` holds it.
std::string checkDbfHeader(std::string_view bytes, std::int64_t fileSize, bool checkRecords, DbfHeader& out);

// The same for the file at `path` (records checked against its size); a file
// that cannot be read gives "it cannot be read".
std::string checkDbfFile(const std::string& path, DbfHeader& out);

} // namespace shpio
