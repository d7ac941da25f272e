// The demo's intro video: a short uncompressed AVI (RIFF, one video stream of
// 24-bit frames, an index), which any player opens without a codec.
#pragma once
#include <QImage>
#include <QString>

#include <vector>

namespace demo {

// Writes `frames` (all of the first frame's size) as an AVI of `framesPerSecond`;
// false when the file cannot be written or there are no frames.
bool writeAvi(const QString& path, const std::vector<QImage>& frames, int framesPerSecond);

// The frames of the intro: the program's name moving across its colours.
// Needs a QGuiApplication (text is drawn).
std::vector<QImage> introFrames();

} // namespace demo
