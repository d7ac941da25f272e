// The painted KML: the converter's KML with each placemark's style rebuilt in
// the colour of its own unit. The file is read by its XML structure: the
// unit is the placemark's "ID_" value, its style is the placemark's own
// Style element (added before its ExtendedData when it has none); every
// other byte passes unchanged, and lines end with carriage return and line
// feed.
#pragma once
#include <QByteArray>
#include <QIODevice>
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
    QString error;          // why the file was refused (malformed XML, too deep)
    bool unwritten = false; // the output refused a block (a full disk): the file was fine
    QByteArray kml;
    int placemarks = 0;
};

// The Style element written into a placemark: line colour "ff400040", the
// fill colour alpha + BBGGRR, fill 1 and the outline flag.
QByteArray PaintedStyle(const QByteArray& alpha, const QByteArray& digits, int outline);

// Takes the rewritten bytes block by block; false stops the rewrite.
using KmlSink = std::function<bool(const char* bytes, qsizetype size)>;

// Rewrites the KML read from `in` block by block and hands the result to
// `out` as it goes (`kml` stays empty): the input is never held whole, only
// from the open placemark on. When it fails (not well-formed XML, too deep,
// unreadable, refused by `out`) what `out` took is not the painted KML and
// is to be dropped.
KmlRestyleResult RestyleKml(QIODevice& in, const KmlSink& out, const KmlRestyleOptions& options);

// Rewrites `plain` in memory; nothing is returned but the error when it is
// not well-formed XML.
KmlRestyleResult RestyleKml(const QByteArray& plain, const KmlRestyleOptions& options);

} // namespace census
