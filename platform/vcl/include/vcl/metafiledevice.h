// A paint device whose QPainter drawing becomes a metafile picture: filled
// polygons and paths with their brush and outline, rectangles, lines,
// ellipses and texts, recorded as shapes in the device's pixels and cut at
// its rectangle (and at the painter's clip). Images are not recorded.
#pragma once

#include "vcl/metapicture.h"

#include <QPaintDevice>
#include <QSize>

#include <memory>

namespace vcl {

class MetafilePaintEngine;

class MetafilePaintDevice : public QPaintDevice {
public:
    explicit MetafilePaintDevice(QSize size, int dotsPerInch = 96);
    ~MetafilePaintDevice() override;
    MetafilePaintDevice(const MetafilePaintDevice&) = delete;
    MetafilePaintDevice& operator=(const MetafilePaintDevice&) = delete;

    QPaintEngine* paintEngine() const override;
    // What was drawn, its frame the device's rectangle.
    const MetafilePicture& picture() const { return picture_; }

protected:
    int metric(PaintDeviceMetric metric) const override;

private:
    QSize size_;
    int dpi_;
    MetafilePicture picture_;
    std::unique_ptr<MetafilePaintEngine> engine_;
};

} // namespace vcl
