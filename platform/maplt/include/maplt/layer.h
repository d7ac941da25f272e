// A map layer over a shapefile set ("MapObjectsLT.MAPLayer"): geometry from
// the .shp/.shx pair, attributes from the .dbf, with a spatial index, the
// identify and find operations and the drawing settings.
#pragma once

#include "maplt/symbol.h"
#include "maplt/types.h"

#include <QString>

#include <memory>
#include <vector>

namespace maplt {

struct LayerData; // geometry, table and index of a loaded shapefile set

// Kinds of geometry a layer holds (`ShapeType`), matching `SymbolType`.
enum ShapeKind { NoShapes = -1, PointShapes = 0, LineShapes = 1, PolygonShapes = 2 };

// One feature of a layer. It keeps the layer's data alive, so a feature found
// earlier can still be drawn after its layer was removed from the map.
class Feature {
public:
    Feature() = default;
    Feature(std::shared_ptr<const LayerData> data, int index) : data_(std::move(data)), index_(index) {}

    bool IsValid() const { return data_ != nullptr && index_ >= 0; }
    // The feature's number: its record number in the set, counted from 1.
    int FeatureID() const { return index_ + 1; }
    Rectangle Extent() const;
    int index() const { return index_; }
    const std::shared_ptr<const LayerData>& data() const { return data_; }

private:
    std::shared_ptr<const LayerData> data_;
    int index_ = -1;
};

// The features a search found, in record order.
class Recordset {
public:
    Recordset() = default;
    explicit Recordset(std::vector<Feature> features) : features_(std::move(features)) {}

    int Count() const { return int(features_.size()); }
    bool IsEmpty() const { return features_.empty(); }
    // Throws EMapError outside 0..Count()-1.
    Feature Item(int index) const;
    // The rectangle around every found feature (empty when none).
    Rectangle Extent() const;
    const std::vector<Feature>& features() const { return features_; }

private:
    std::vector<Feature> features_;
};

// A layer. `Fields` and the lists that `Identify` returns have one item per
// field in this order:
//   0 "FeatureID"  the feature's number (record number from 1),
//   1 "Shape"      the kind of geometry ("Point", "Line" or "Polygon"),
//   2...           the fields of the .dbf table in table order.
// So table field k is item k + 2. The census tables keep the item code in
// table field 0 and the name in field 1, and their variables from field 9,
// which puts the code at item 2, the name at item 3 and the first variable
// at item 11, where the census program reads them.
class MapLayer {
public:
    MapLayer();
    explicit MapLayer(const QString& file);
    ~MapLayer();

    // The layer's file: the set's .shp, .shx or .dbf, or the path without
    // extension; Windows-style paths are resolved without regard to case.
    // Loading errors never throw: the layer becomes invalid and ErrorText()
    // says why.
    void SetFile(const QString& file);
    QString File() const { return file_; }
    // The file's base name without extension.
    QString Name() const { return name_; }
    bool Valid() const { return data_ != nullptr; }
    QString ErrorText() const { return error_; }

    int ShapeType() const; // a ShapeKind
    int FeatureCount() const;
    Rectangle Extent() const;

    bool Visible = true;
    maplt::Symbol Symbol;
    std::shared_ptr<ClassBreaksRenderer> Renderer;

    // Labels: the field whose text is written on each feature ("" for none,
    // any case), its font and colour. `labelheight` > 0 gives the text height
    // in map units; 0 uses the font's own size.
    QString labelfield;
    LabelFont labelFont;
    TColor labelcolor = 0;
    double labelheight = 0;

    Strings Fields() const;
    // Position of a field in Fields() (any case), -1 when absent.
    int FieldIndex(const QString& name) const;

    // The field texts of the feature at `point`: the polygon holding it
    // (the one drawn last when several do), else the nearest feature within
    // `tolerance` map units. Empty when nothing is there.
    Strings Identify(Point point, double tolerance) const;
    Feature IdentifyFeature(Point point, double tolerance) const;
    // Field texts of one feature in Fields() order.
    Strings Values(const Feature& feature) const;
    QString Value(int featureIndex, int fieldIndex) const;

    // Search by "<field> = <value>": the value is a number or a text in
    // single quotes with '' standing for one quote; the field name in any
    // case, "FeatureID" included. Texts compare exactly (blanks at the end
    // of table texts ignored); numbers compare by value. Throws EMapError
    // on a malformed expression or an unknown field.
    Recordset Find(const QString& expression) const;
    // The same search with the field and value given apart.
    Recordset FindValue(const QString& field, const QString& value) const;

    Feature FeatureAt(int index) const;
    std::shared_ptr<const LayerData> data() const { return data_; }

private:
    QString file_;
    QString name_;
    QString error_;
    std::shared_ptr<const LayerData> data_;
};

} // namespace maplt
