// Basic values of the census program's map control: errors, Windows colour
// values, map points and rectangles, and the string list object.
#pragma once

#include <QColor>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <stdexcept>

namespace maplt {

// The control's error: raised by operations that the program cannot go on
// from (a malformed search expression, an index out of range).
class EMapError : public std::runtime_error {
public:
    explicit EMapError(const QString& message);
    QString message() const { return QString::fromUtf8(what()); }
};

// Windows colour value $00BBGGRR (red in the low byte). A high byte of 2
// (palette-relative) is accepted and ignored.
using TColor = std::uint32_t;

constexpr TColor RGB(int r, int g, int b)
{
    return TColor(r & 0xFF) | (TColor(g & 0xFF) << 8) | (TColor(b & 0xFF) << 16);
}
QColor toQColor(TColor c);
TColor fromQColor(const QColor& c);

// A map point (map units). The member names are the ones the program uses.
struct Point {
    double x = 0;
    double Y = 0;
};

// A map rectangle. Map units grow to the north, so `Top` >= `Bottom` for a
// proper rectangle.
struct Rectangle {
    double Left = 0;
    double Top = 0;
    double Right = 0;
    double Bottom = 0;

    double Width() const { return Right - Left; }
    double Height() const { return Top - Bottom; }
    Point Center() const { return {(Left + Right) / 2, (Top + Bottom) / 2}; }
    // No area (a point, a line, or inverted).
    bool IsEmpty() const { return !(Width() > 0) || !(Height() > 0); }
    bool Contains(Point p) const { return p.x >= Left && p.x <= Right && p.Y >= Bottom && p.Y <= Top; }
    bool Intersects(const Rectangle& r) const
    {
        return r.Left <= Right && r.Right >= Left && r.Bottom <= Top && r.Top >= Bottom;
    }
    // Grows the rectangle about its centre by `factor` (2 doubles width and height).
    void ScaleRectangle(double factor);
    // Smallest rectangle holding both; a rectangle with no area and all
    // zero coordinates counts as "nothing yet".
    Rectangle United(const Rectangle& r) const;
    bool operator==(const Rectangle&) const = default;
};

// The control's list of texts ("MapObjectsLT.Strings"); also the list that
// `Identify` and `Fields` return.
class Strings {
public:
    Strings() = default;
    explicit Strings(QStringList items) : items_(std::move(items)) {}

    void Clear() { items_.clear(); }
    void Add(const QString& s) { items_.append(s); }
    int Count() const { return int(items_.size()); }
    // Throws EMapError when `index` is not 0..Count()-1.
    QString Item(int index) const;
    const QStringList& list() const { return items_; }

private:
    QStringList items_;
};

} // namespace maplt
