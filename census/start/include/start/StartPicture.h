// The start menu's picture: the program's name over a map of Brazil, a
// vector picture of the program's own drawn at the size it is shown.
#pragma once

#include <QImage>
#include <QSize>

namespace census {

// The picture drawn to fill `size`; an empty image for an empty size.
QImage StartMenuPicture(QSize size);

} // namespace census
