// The painted KML's rules, as functions of values: colour texts, the labels
// that stand for no value, the class of a value of the painted map and the
// colour of a row of the value sheet.
#pragma once
#include "common/ClassLimits.h"

#include <maplt/symbol.h>

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace census {

// ---- Colour texts ------------------------------------------------------------

constexpr Colour kKmlWhite = 0xFFFFFF;
// A one-class map: the colour of the units inside the class and of the others.
constexpr Colour kSingleClassColour = 0x880000;
constexpr Colour kOutsideSingleClass = 0xFBFBFB;

// The class library's colour text: a standard colour's name ("clNavy") or
// "$" and eight upper-case hex digits 00BBGGRR.
QString ColorToString(Colour c);
// The colour a colour text names; false for a text that names none.
bool ColourFromText(const QString& text, Colour& c);
// The six digits BBGGRR of the KML colour of a colour text: white (by name in
// any letter case, or $FFFFFF) gives "FBFBFB", the "$" form its characters
// 4 to 9, a name its value's digits; a text that names no colour is white.
QByteArray KmlColourDigits(const QString& colourText);
// Two lower-case hex digits, as the viewer menu sets them.
bool IsKmlAlpha(const QByteArray& alpha);

// ---- Special values -------------------------------------------------------------

// The twelve texts that stand in the value sheet instead of a number.
const QStringList& SpecialValueLabels();
// Does the value text begin with one of them (exact letter case)?
bool IsSpecialValueText(const QString& valueText);

// ---- Classes of the painted map -------------------------------------------------

// What the value sheet's colours are read from: the painted map's state and
// its renderer.
struct PaintedMapColouring {
    bool categorical = false; // VariableTypeFlag "c"
    int classCount = 5;       // ClassCount
    ClassLimits breaks{};     // ClassBreaks B1..B6
    bool boundedTop = false;  // CategoryLegend: the top class has an upper limit
    int decimals = 1;         // VariableDecimals; 0: compared in hundredths
    const maplt::ClassBreaksRenderer* renderer = nullptr;
    QStringList categoryFileLines;    // Form30.ListBox1: code in 1-3, name from 7
    QStringList paintedCategoryLines; // Trea.ListBox3: the painted categories
};

// The class of `x` on a map whose renderer has k + 1 classes (k = BreakCount
// - 1, from 1 to 5): class 0 below B1, class i from Bi up to below B(i+1),
// the top class k from Bk on (up to B(k+1) inclusive when `boundedTop`).
// -1 when the value is in no class.
int NumericClassOf(double x, int k, const ClassLimits& b, bool boundedTop);

// A value text of the sheet as a number (comma decimals; blanks between the
// digit groups allowed); false when it is not a number.
bool SheetNumber(const QString& text, double& x);

// The colour of one row of the value sheet: white for special values, values
// in no class, non-numbers and unknown categories.
Colour ValueRowColour(const QString& valueText, const PaintedMapColouring& map);

} // namespace census
