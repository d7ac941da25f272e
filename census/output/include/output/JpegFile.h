// Baseline JPEG encoding through libjpeg.
#pragma once
#include <QByteArray>
#include <QImage>

namespace census {

// `image` as a baseline JPEG file at `quality` (1 to 100, libjpeg's scale).
QByteArray EncodeJpeg(const QImage& image, int quality);

} // namespace census
