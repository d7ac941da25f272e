// Writing a drawn map as a PNG file, quickly: maps are large areas of one
// colour, which the "sub" row filter and a fast run-length deflate compress
// well at a fraction of the time of the general settings.
#pragma once

#include <QImage>
#include <QString>

namespace maplt {

// Writes `image` (any format; drawn maps are RGB32) as an 8-bit RGB PNG at
// `path`. False, with the file removed, when it cannot be written.
bool SavePng(const QImage& image, const QString& path);

} // namespace maplt
