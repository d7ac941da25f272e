// Loaded shapefile set: geometry in flat arrays, the table through the one
// reader of dBASE tables (platform/shpio), shared with the database layer's
// queries of the same file, and a grid index over the feature boxes.
//
// Limits: the .shp and .shx headers pass shpio::checkShapeFile (the file
// lengths they claim, and so the record count of the .shx, within the bytes
// on disk); the .dbf is read by shpio::DbfTable (the dBASE tables' own
// check: at most 2^30 - 1 records, header and records within the file); the
// grid has 1 to 2048 cells a side whatever the coordinates (far or infinite
// extents included).
#pragma once

#include "maplt/layer.h"

#include <shpio/dbf_table.h>

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <span>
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

struct LayerData {
    int kind = NoShapes;
    std::vector<FeatureGeom> features;
    std::vector<std::uint32_t> partStart; // per part, index of its first point; one extra at the end
    std::vector<XY> points;
    Rectangle extent{};
    GridIndex index;

    // Table: the reader's shared table of the .dbf and its fields' names.
    // The table shows the file as it was read; a read that finds the file
    // cut short or written over by another program since raises EMapError
    // ("changed by another program").
    std::shared_ptr<shpio::DbfTable> table;
    QString tableName; // the file's name, for messages
    QStringList fieldNames;
    int recordCount = 0;

    // Raw bytes of a table cell, blanks around removed; empty past the
    // table.
    QByteArrayView cellBytes(int record, int field) const;
    QString cellText(int record, int field) const;
    bool isNumericField(int field) const;
    // Field values as numbers (NaN where a record holds no number), one per
    // feature, parsed once by the reader.
    std::span<const double> numbers(int field) const;
    // A look at the table's file: raises EMapError when another program
    // changed it since it was read.
    void checkTable() const;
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
    // Numbers of the fields for sets with more features than records.
    mutable std::vector<std::vector<double>> paddedNumbers_;
    mutable std::vector<std::unique_ptr<QHash<QByteArray, std::vector<int>>>> textIndex_;
};

QString shapeKindName(int kind);

} // namespace maplt
