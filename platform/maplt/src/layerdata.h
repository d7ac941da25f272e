// Loaded shapefile set: geometry in flat arrays, the table read from its
// file when asked, and a grid index over the feature boxes.
//
// Limits: the .shp and .shx headers pass shpio::checkShapeFile (the file
// lengths they claim, and so the record count of the .shx, within the bytes
// on disk); the .dbf header passes shpio::checkDbfFile (the dBASE tables' own
// check: at most 2^30 - 1 records, header and records within the file); the
// grid has 1 to 2048 cells a side whatever the coordinates (far or infinite
// extents included).
#pragma once

#include "maplt/layer.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <vector>

namespace maplt {

struct XY {
    double x;
    double y;
};

struct FeatureGeom {
    Rectangle box;
    std::uint32_t firstPart = 0;
    std::uint32_t partCount = 0; // 0: a null shape
};

// Uniform grid over the layer's extent; each cell lists the features whose
// box touches it. Features that cover many cells are kept apart and always
// tested, so one huge polygon does not fill the grid.
class GridIndex {
public:
    void build(const std::vector<FeatureGeom>& features, const Rectangle& extent);
    // Feature indices whose box meets `r`, ascending.
    std::vector<std::uint32_t> query(const Rectangle& r, const std::vector<FeatureGeom>& features) const;

private:
    int cellX(double x) const;
    int cellY(double y) const;
    Rectangle extent_{};
    int nx_ = 0, ny_ = 0;
    double cw_ = 1, ch_ = 1;
    std::vector<std::uint32_t> cellStart_; // nx*ny + 1 offsets into items_
    std::vector<std::uint32_t> items_;
    std::vector<std::uint32_t> big_;
    mutable std::vector<std::uint32_t> stamp_;
    mutable std::uint32_t stampValue_ = 0;
};

// The records of the layer's table, read from the file when asked, a block
// of records at a time: the layer keeps the file open instead of a copy of
// every record. A file replaced on disk (a new file under the name) leaves
// the layer on the one it opened; bytes past the end of a file cut short
// since read as blanks.
class TableRecords {
public:
    TableRecords() = default;
    TableRecords(const TableRecords&) = delete;
    TableRecords& operator=(const TableRecords&) = delete;
    ~TableRecords();

    // Opens `path` whose records start at `headerLength`; false when it
    // cannot be opened.
    bool open(const QString& path, qint64 headerLength, int recordLength, int recordCount);
    // The `recordLength` bytes of record `r` (0 <= r < recordCount), the
    // deletion flag first; valid until the next call.
    const char* record(int r) const;

private:
    int fd_ = -1;
    qint64 headerLength_ = 0;
    int recordLength_ = 0;
    int recordCount_ = 0;
    int blockRecords_ = 1;
    mutable std::vector<char> block_;
    mutable int blockFirst_ = -1; // first record in block_, -1 when none
};

struct LayerData {
    int kind = NoShapes;
    std::vector<FeatureGeom> features;
    std::vector<std::uint32_t> partStart; // per part, index of its first point; one extra at the end
    std::vector<XY> points;
    Rectangle extent{};
    GridIndex index;

    // Table.
    QStringList fieldNames;
    std::vector<char> fieldTypes;
    std::vector<int> fieldWidth;
    std::vector<int> fieldDecimals;
    std::vector<int> fieldOffset; // within a record, after the deletion flag
    int recordLength = 0;
    int recordCount = 0;
    TableRecords records;

    // Raw bytes of a table cell, blanks around removed; empty past the
    // table. Valid until the next read of the table.
    QByteArrayView cellBytes(int record, int field) const;
    QString cellText(int record, int field) const;
    bool isNumericField(int field) const;
    // Field values as numbers (NaN where a record holds no number), cached.
    const std::vector<double>& numbers(int field) const;
    // Table field index by name, any case; -1 when absent.
    int tableField(const QString& name) const;
    // The records whose cell of a text field holds `bytes` (blanks around
    // removed), in record order; built once per field on first use.
    const std::vector<int>& recordsWithText(int field, const QByteArray& bytes) const;

    // Geometry helpers.
    std::uint32_t partBegin(std::uint32_t part) const { return partStart[part]; }
    std::uint32_t partEnd(std::uint32_t part) const { return partStart[part + 1]; }
    bool containsPoint(int feature, double x, double y) const;
    double distanceTo(int feature, double x, double y) const;

private:
    mutable std::vector<std::vector<double>> numberCache_;
    mutable std::vector<std::unique_ptr<QHash<QByteArray, std::vector<int>>>> textIndex_;
};

QString shapeKindName(int kind);

} // namespace maplt
