// The area KML of a clicked item (`AreaKml`): the lines of the template
// "padrao2.txt" with the five corners of the item's extent after each line
// that begins with "<coordinates>", and the file's name and folder.
#pragma once
#include <QByteArray>
#include <QString>

namespace census {

// An item's extent in map units (longitude and latitude in degrees).
struct AreaExtent {
    double left = 0;
    double top = 0;
    double right = 0;
    double bottom = 0;
};

// A number as the pattern "00.00000" writes it, with a point: at least two
// integer digits, five decimals rounded, a minus sign when negative
// (-5.5 -> "-05.50000").
QByteArray KmlCoordinate(double value);

// The file: each template line (without its line end) followed by CR LF;
// after every line whose first 13 characters are "<coordinates>", the
// corners (left, top), (right, top), (right, bottom), (left, bottom),
// (left, top), one "longitude,latitude" line each.
QByteArray AreaKmlBytes(const QByteArray& templateText, const AreaExtent& extent);

// The name `AreaKmlName` takes: code + "_pontos_2007".
QString AreaKmlBaseName(const QString& code);

} // namespace census
