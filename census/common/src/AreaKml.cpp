/*
 * Fills a KML template with the rectangle of an area: the template's lines are copied with CRLF
 * ends, and the corner points are written after each line that starts with the coordinates tag.
 */
#include "common/AreaKml.h"

#include <QList>

#include <cmath>
#include <cstdint>

namespace census {

namespace {

constexpr double kDecimalScale = 100000.0; // five decimals
const QByteArray kCoordinatesTag = QByteArrayLiteral("<coordinates>");
const QByteArray kLineEnd = QByteArrayLiteral("\r\n");

QByteArray padded(std::int64_t value, int width)
{
    return QByteArray::number(static_cast<qlonglong>(value)).rightJustified(width, '0');
}

} // namespace

QByteArray KmlCoordinate(double value)
{
    // Rounding comes before the split so that it carries into the whole part: 9.999999 becomes
    // 1000000 and prints as 10.00000, and -47.5 prints as -47.50000.
    const auto scaled = static_cast<std::int64_t>(std::llround(std::fabs(value) * kDecimalScale));
    const std::int64_t whole = scaled / static_cast<std::int64_t>(kDecimalScale);
    const std::int64_t fraction = scaled % static_cast<std::int64_t>(kDecimalScale);
    QByteArray out;
    // A value that rounds to zero, such as -0.000001, gets no minus sign.
    if (value < 0 && scaled != 0) out += '-';
    out += padded(whole, 2);
    out += '.';
    out += padded(fraction, 5);
    return out;
}

QByteArray AreaKmlBytes(const QByteArray& templateText, const AreaExtent& e)
{
    QList<QByteArray> lines = templateText.split('\n');
    // A final line end closes the last line; it opens no empty one.
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    // The first corner is repeated as the fifth point, which closes the ring.
    const double corners[5][2] = {
        {e.left, e.top}, {e.right, e.top}, {e.right, e.bottom}, {e.left, e.bottom}, {e.left, e.top}};
    QByteArray out;
    for (QByteArray line : lines) {
        if (line.endsWith('\r')) line.chop(1);
        out += line + kLineEnd;
        if (!line.startsWith(kCoordinatesTag)) continue;
        for (const auto& c : corners) out += KmlCoordinate(c[0]) + ',' + KmlCoordinate(c[1]) + kLineEnd;
    }
    return out;
}

QString AreaKmlBaseName(const QString& code) { return code + QStringLiteral("_pontos_2007"); }

} // namespace census
