#pragma once
// A HUD canvas of the stand-in engine that paints into an image with
// QPainter, so that a headless host can show what a HUD renderer drew.
// HUD coordinates (x and y from -1 to +1 across the viewport, y up) go
// through the current transform (row vectors, translation in row 3), then
// to pixels. Colours are 0xAARRGGBB.
#include "nuvra/vorn.h"

#include <QImage>
#include <QPainter>

namespace nuvra::vorn {

class PainterCanvas : public HUDCanvas {
public:
    // Paints into the image, which must outlive the canvas.
    explicit PainterCanvas(QImage& image);

    void drawLine(double x0, double y0, std::uint32_t c0, double x1, double y1, std::uint32_t c1) override;
    void drawTriangle(double x0, double y0, std::uint32_t c0, double x1, double y1, std::uint32_t c1,
                      double x2, double y2, std::uint32_t c2) override;
    // The placement bits (text_placement) align the text at the point:
    // left, right or centred across, top, bottom or middle up and down.
    void drawText(double x, double y, std::uint32_t colour, const QString& text, int flags,
                  float rotationDegrees) override;
    void setTransform(const Mat4d& transform) override;
    void setLineStyle(double width, bool smooth) override;
    void resetTransform() override;

    // The pixel of a point in HUD coordinates under the current transform.
    QPointF toPixel(double x, double y) const;

private:
    QImage& image;
    QPainter painter;
    Mat4d transform;
    double lineWidth = 1;
};

} // namespace nuvra::vorn
