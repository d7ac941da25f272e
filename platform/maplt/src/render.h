// Drawing of layers, single features and labels with QPainter.
#pragma once

#include "layerdata.h"
#include "maplt/layer.h"

#include <QPointF>
#include <QRectF>

#include <unordered_map>
#include <vector>

class QPainter;

namespace maplt {

// Map rectangle fitted into a pixel area: map units per pixel and centres.
struct ViewTransform {
    double cx = 0, cy = 0; // map centre
    double unitsPerPixel = 1;
    double halfW = 0, halfH = 0; // pixel centre

    QPointF toPixel(double x, double y) const
    {
        return {halfW + (x - cx) / unitsPerPixel, halfH - (y - cy) / unitsPerPixel};
    }
    Rectangle visible() const
    {
        return {cx - halfW * unitsPerPixel, cy + halfH * unitsPerPixel, cx + halfW * unitsPerPixel,
                cy - halfH * unitsPerPixel};
    }
};

// `scale` multiplies pen widths, marker sizes and fonts (export at a scale).
void drawLayer(QPainter& painter, const MapLayer& layer, const ViewTransform& view, double scale);
void drawFeature(QPainter& painter, const LayerData& data, int feature, const Symbol& symbol,
                 const ViewTransform& view, double scale);
// Label boxes already written, in buckets of 64 pixels, so that a label
// that would overlap one written before is left out.
class LabelSpace {
public:
    bool isFree(const QRectF& r) const;
    // Takes the box when it is free.
    bool take(const QRectF& r);

private:
    static constexpr double kCell = 64;
    static long long key(int x, int y)
    {
        return (static_cast<long long>(x) << 32) ^ static_cast<unsigned>(y);
    }
    std::unordered_map<long long, std::vector<QRectF>> cells_;
};

void drawLabels(QPainter& painter, const MapLayer& layer, const ViewTransform& view, double scale,
                LabelSpace& space);

} // namespace maplt
