/*
 * Colour conversion, rectangle arithmetic and checked list access for the map types.
 */
#include "maplt/types.h"

#include <algorithm>

namespace maplt {

EMapError::EMapError(const QString& message) : std::runtime_error(message.toStdString()) {}

// Red is the lowest byte: 0x0000FF is pure red.
QColor toQColor(TColor c) { return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)); }

TColor fromQColor(const QColor& c) { return RGB(c.red(), c.green(), c.blue()); }

void Rectangle::ScaleRectangle(double factor)
{
    // Half sizes around a fixed centre: factor 2 turns a width of 10 into 20.
    const Point c = Center();
    const double hw = Width() * factor / 2;
    const double hh = Height() * factor / 2;
    Left = c.x - hw;
    Right = c.x + hw;
    Bottom = c.Y - hh;
    Top = c.Y + hh;
}

Rectangle Rectangle::United(const Rectangle& r) const
{
    // A default rectangle means no area yet, so readGeometry can build up its extent from one
    // without drawing in the origin.
    const auto isNothing = [](const Rectangle& a) { return a == Rectangle{}; };
    if (isNothing(*this)) return r;
    if (isNothing(r)) return *this;
    return {std::min(Left, r.Left), std::max(Top, r.Top), std::max(Right, r.Right),
            std::min(Bottom, r.Bottom)};
}

QString Strings::Item(int index) const
{
    if (index < 0 || index >= Count())
        throw EMapError(QStringLiteral("Invalid index %1 (the list has %2 items)").arg(index).arg(Count()));
    return items_.at(index);
}

} // namespace maplt
