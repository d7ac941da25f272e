// Drawing of layers, single features and labels with QPainter.
#pragma once

#include "layerdata.h"
#include "maplt/layer.h"

#include <QPointF>

class QPainter;

namespace maplt {

// Map rectangle fitted into a pixel area: map units per pixel and centres.
struct ViewTransform {
    double cx = 0, cy = 0;  // map centre
    double unitsPerPixel = 1;
    double halfW = 0, halfH = 0;  // pixel centre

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
void drawLabels(QPainter& painter, const MapLayer& layer, const ViewTransform& view, double scale);

}  // namespace maplt
