#pragma once
// The start dialog's two aircraft pictures, drawn by the program itself:
// top views of a jet fighter and of a four-seat propeller airplane over
// the sky, PICTURE_WIDTH x PICTURE_HEIGHT pixels.

#include <QImage>

namespace nuvra::volantra {

constexpr int PICTURE_WIDTH = 100;
constexpr int PICTURE_HEIGHT = 66;

QImage f16Picture();
QImage sr22Picture();

} // namespace nuvra::volantra
