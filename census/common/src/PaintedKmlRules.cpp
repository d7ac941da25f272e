/*
 * Finds the colour in which a value given as text is painted, and converts colours to and from
 * text. ValueRowColour sends category maps through the category lines and numeric ones through
 * NumericClassOf, and both take the colour from the renderer's symbols, except for a single
 * numeric class, which has fixed colours. Colours hold red in the lowest byte and blue in the
 * third, as clRed, 0x0000FF, shows. Text that cannot be read as a value ends as kKmlWhite.
 */
#include "common/PaintedKmlRules.h"

#include <win/text.h>

#include <cmath>

namespace census {

namespace {

struct NamedColour {
    const char* name;
    Colour value;
};

// The class library's sixteen basic colours.
constexpr NamedColour kNamedColours[] = {
    {"clBlack", 0x000000},  {"clMaroon", 0x000080},  {"clGreen", 0x008000}, {"clOlive", 0x008080},
    {"clNavy", 0x800000},   {"clPurple", 0x800080},  {"clTeal", 0x808000},  {"clGray", 0x808080},
    {"clSilver", 0xC0C0C0}, {"clRed", 0x0000FF},     {"clLime", 0x00FF00},  {"clYellow", 0x00FFFF},
    {"clBlue", 0xFF0000},   {"clFuchsia", 0xFF00FF}, {"clAqua", 0xFFFF00},  {"clWhite", 0xFFFFFF},
};

// Highest k NumericClassOf accepts. It reads limits up to b[k + 1], so up to index 6.
constexpr int kMaxRendererK = 5;

bool isHex(QChar c)
{
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
           (c >= QLatin1Char('a') && c <= QLatin1Char('f')) ||
           (c >= QLatin1Char('A') && c <= QLatin1Char('F'));
}

// Drops everything above the three colour bytes and pads with zeros, so 0xFF becomes "0000FF".
QByteArray sixDigits(Colour c)
{
    return QByteArray::number(c & 0xFFFFFF, 16).toUpper().rightJustified(6, '0');
}

// The colour the renderer draws a value with; white without a renderer.
Colour rendererColour(const maplt::ClassBreaksRenderer* r, double value)
{
    if (!r) return kKmlWhite;
    const int s = r->SymbolIndexFor(value);
    return s >= 0 && s < r->SymbolCount() ? Colour(r->Symbol(s).Color) & 0xFFFFFF : kKmlWhite;
}

// Index -1, the "no class" answer of NumericClassOf, ends here as white.
Colour symbolColour(const maplt::ClassBreaksRenderer* r, int index)
{
    if (!r || index < 0 || index >= r->SymbolCount()) return kKmlWhite;
    return Colour(r->Symbol(index).Color) & 0xFFFFFF;
}

// The category code (characters 1-3) of a category line, as a number.
bool categoryCode(const QString& line, double& code) { return win::TryStrToFloat(line.left(3), code); }

Colour categoryColour(QString v, const PaintedMapColouring& map)
{
    // A category name becomes its code; the last line of that name wins.
    for (const QString& line : map.categoryFileLines)
        if (line.mid(6, 80) == v.left(80)) v = line.left(3);
    // Text that matched no name is itself read as a code. In the category lines the code is
    // characters 1 to 3 and the name starts at character 7; names are compared over 80 characters.
    double code = 0;
    if (!win::TryStrToFloat(v, code)) return kKmlWhite;
    for (const QString& line : map.paintedCategoryLines) {
        double painted = 0;
        // The painted category's colour is the one the map draws its code with.
        if (categoryCode(line, painted) && painted == code) return rendererColour(map.renderer, painted);
    }
    return kKmlWhite;
}

Colour numericColour(double x, const PaintedMapColouring& map)
{
    // With `decimals` 0 the limits are in hundredths. Rounding removes the binary residue: 0.29 *
    // 100 gives 28.999999999999996 and would fall below a limit of 29.
    if (map.decimals == 0) x = std::round(x * 100);
    const ClassLimits& b = map.breaks;
    if (map.classCount == 1) return b[1] <= x && x < b[2] ? kSingleClassColour : kOutsideSingleClass;
    // Without a renderer k is -1, which NumericClassOf refuses, so the result is white.
    const int k = map.renderer ? map.renderer->BreakCount() - 1 : -1;
    return symbolColour(map.renderer, NumericClassOf(x, k, b, map.boundedTop));
}

} // namespace

// A name is used only when all 32 bits match: 0x0000FF gives "clRed", while 0x123456 gives
// "$00123456".
QString ColorToString(Colour c)
{
    c &= 0xFFFFFFFF;
    for (const NamedColour& n : kNamedColours)
        if (n.value == c) return QString::fromLatin1(n.name);
    return QStringLiteral("$") + QString::number(c, 16).toUpper().rightJustified(8, QLatin1Char('0'));
}

// Accepts a colour name in any letter case, or "$" with one to eight hex digits, which always fit
// in 32 bits. On failure `c` keeps its value, which KmlColourDigits relies on.
bool ColourFromText(const QString& text, Colour& c)
{
    for (const NamedColour& n : kNamedColours)
        if (text.compare(QLatin1String(n.name), Qt::CaseInsensitive) == 0) {
            c = n.value;
            return true;
        }
    if (!text.startsWith(QLatin1Char('$')) || text.size() < 2 || text.size() > 9) return false;
    for (int i = 1; i < text.size(); ++i)
        if (!isHex(text[i])) return false;
    c = Colour(text.mid(1).toUInt(nullptr, 16));
    return true;
}

// KML writes colours as blue, green, red, the byte order Colour already has, so nothing is
// swapped: "clRed" gives "0000FF". Unreadable text and white both give FBFBFB.
QByteArray KmlColourDigits(const QString& colourText)
{
    Colour c = kKmlWhite;
    if (!ColourFromText(colourText, c) || (c & 0xFFFFFF) == kKmlWhite) return QByteArrayLiteral("FBFBFB");
    return sixDigits(c);
}

bool IsKmlAlpha(const QByteArray& alpha)
{
    return alpha.size() == 2 && isHex(QLatin1Char(alpha[0])) && isHex(QLatin1Char(alpha[1]));
}

const QStringList& SpecialValueLabels()
{
    static const QStringList labels{
        QStringLiteral("Não Existente"),
        QStringLiteral("Ignorado"),
        QStringLiteral("Não Disponível"),
        QStringLiteral("Não Informado"),
        QStringLiteral("Não Aplicável"),
        QStringLiteral("Área urbana"),
        QStringLiteral("Lei municipal"),
        QStringLiteral("Recusa"),
        QStringLiteral("Dado Desidentificado"),
        QStringLiteral("Município não recenseado"),
        QStringLiteral("Município recenseado liberado pela comissão censitária"),
        QStringLiteral("Município recenseado em revisão"),
    };
    return labels;
}

// A label counts as a prefix, so text may follow it, but its letter case has to agree.
bool IsSpecialValueText(const QString& valueText)
{
    for (const QString& label : SpecialValueLabels())
        if (valueText.startsWith(label, Qt::CaseSensitive)) return true;
    return false;
}

// Gives a class index from 0, or -1 for none; a value equal to a limit belongs to the class above
// it. With k = 3 and limits b[1] to b[3] of 10, 20 and 30, 5 gives 0, 10 gives 1, 25 gives 2 and
// 30 gives 3. With `boundedTop`, values above b[4] give -1.
int NumericClassOf(double x, int k, const ClassLimits& b, bool boundedTop)
{
    if (k < 1 || k > kMaxRendererK || std::isnan(x)) return -1;
    if (x < b[1]) return 0;
    for (int i = 1; i < k; ++i)
        if (x < b[size_t(i + 1)]) return i;
    if (!boundedTop) return k;
    return x <= b[size_t(k + 1)] ? k : -1;
}

bool SheetNumber(const QString& text, double& x)
{
    QString t = text.trimmed();
    // Digit groups may be set apart by blanks (the sheet's number formats).
    t.remove(QLatin1Char(' '));
    // This is the no-break space, which trimmed() removes only at the ends.
    t.remove(QChar(0x00A0));
    return !t.isEmpty() && win::TryStrToFloat(t, x) && std::isfinite(x);
}

Colour ValueRowColour(const QString& valueText, const PaintedMapColouring& map)
{
    // Labels are tested first, so they are white even if a category bears the same name.
    if (IsSpecialValueText(valueText)) return kKmlWhite;
    if (map.categorical) return categoryColour(valueText, map);
    double x = 0;
    if (!SheetNumber(valueText, x)) return kKmlWhite;
    return numericColour(x, map);
}

} // namespace census
