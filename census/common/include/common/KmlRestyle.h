// The painted KML: the converter's KML with each placemark's style rebuilt in
// the colour of its own unit. The file is read by its XML structure: the
// unit is the placemark's "ID_" value, its style is the placemark's own
// Style element (added before its ExtendedData when it has none); every
// other byte passes unchanged, and lines end with carriage return and line
// feed.
#pragma once
#include <QByteArray>
#include <QString>

#include <functional>

namespace census {

struct KmlRestyleOptions {
    QByteArray alpha = QByteArrayLiteral("ff"); // two hex digits (KmlAlpha)
    int outline = 0;                            // OutlineOn
    // The six digits BBGGRR of a unit's colour; `code` is the placemark's
    // "ID_" value, empty when it has none.
    std::function<QByteArray(const QString& code)> colourOf;
};

struct KmlRestyleResult {
    bool ok = false;
    QString error; // why the file was refused (malformed XML, too deep)
    QByteArray kml;
    int placemarks = 0;
};

// The Style element written into a placemark: line colour "ff400040", the
// fill colour alpha + BBGGRR, fill 1 and the outline flag.
QByteArray PaintedStyle(const QByteArray& alpha, const QByteArray& digits, int outline);

// Rewrites `plain`; nothing is returned but the error when it is not
// well-formed XML.
KmlRestyleResult RestyleKml(const QByteArray& plain, const KmlRestyleOptions& options);

} // namespace census
