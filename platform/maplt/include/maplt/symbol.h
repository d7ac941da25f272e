// How the map control draws features: symbols, label fonts and the
// class-breaks renderer ("MapObjectsLT.ClassBreaksRenderer").
#pragma once

#include "maplt/types.h"

#include <QString>

#include <vector>

namespace maplt {

// Kinds of shape a symbol draws (`SymbolType`).
enum SymbolKind { PointSymbol = 0, LineSymbol = 1, FillSymbol = 2 };

// Drawing symbol of a layer or of one class of a renderer.
//
// `style` by kind:
// - fill symbols: 0 solid fill in `Color`; 1 transparent fill (outline only);
//   2 outline only, drawn two pixels wide (the selection overlay);
//   3 vertical, 4 upward-diagonal, 5 downward-diagonal, 6 cross and
//   7 diagonal-cross hatching drawn in `outlineColor` over a transparent fill.
// - line symbols: 0 solid, 1 dashed, 2 dotted, 3 dash-dot, 4 dash-dot-dot;
//   `Size` is the width in pixels.
// - point symbols: 0 circle, 1 square, 2 triangle, 3 cross, 4 character
//   marker (drawn as a built-in shape chosen from the marker font's name,
//   since marker fonts are not installed); `Size` is the marker size in pixels.
// `Outline` and `outlineColor` draw the border of fills and markers.
struct Symbol {
    TColor Color = RGB(192, 192, 192);
    TColor outlineColor = 0;
    bool Outline = true;
    int style = 0;
    int SymbolType = FillSymbol;
    int Size = 0; // 0: the kind's default (1 px lines, 7 px markers)
    // Font of character markers (style 4 of point symbols).
    QString Font;
};

struct LabelFont {
    QString Name = QStringLiteral("Arial");
    int Size = 8; // points
    bool Bold = false;
};

// Class breaks: with breaks b0 < b1 < ... the value v takes
//   symbol 0 when v < b0, symbol i when b(i-1) <= v < b(i), and the last
//   symbol (index BreakCount) when v >= the last break.
// A break never set counts as no limit at all, so values at or above the last
// break that was set take the symbol after it.
class ClassBreaksRenderer {
public:
    // Name of the field whose values are classified (any case).
    QString Field;

    int BreakCount() const { return int(breaks_.size()); }
    // Resizes to `n` breaks and n + 1 symbols; kept breaks and symbols stay.
    void setBreakCount(int n);

    double Break(int index) const;
    void Break(int index, double value); // the program's Break(i, v)
    bool BreakIsSet(int index) const;

    // Symbols 0..BreakCount(). Throws EMapError outside that range.
    maplt::Symbol& Symbol(int index);
    const maplt::Symbol& Symbol(int index) const;
    int SymbolCount() const { return int(symbols_.size()); }

    // Colours every symbol from `start` (symbol 0) to `end` (the last) by
    // straight interpolation of red, green and blue.
    void RampColors(TColor start, TColor end);

    // The symbol index a value takes under the break rule.
    int SymbolIndexFor(double value) const;

private:
    void checkBreak(int index) const;
    std::vector<double> breaks_;
    std::vector<bool> set_;
    std::vector<maplt::Symbol> symbols_{whiteSymbol()};
    static maplt::Symbol whiteSymbol();
};

} // namespace maplt
