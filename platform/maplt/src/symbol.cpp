/*
 * Keeps the breaks of a classification with the symbols of its classes, and finds the class of a
 * value. n breaks make n + 1 classes, and setBreakCount sizes the three vectors to match. A break
 * takes part in the lookup only once it has been given a value. Bad indices throw EMapError.
 */
#include "maplt/symbol.h"

#include <cmath>

namespace maplt {

Symbol ClassBreaksRenderer::whiteSymbol()
{
    maplt::Symbol s;
    s.Color = RGB(255, 255, 255);
    return s;
}

void ClassBreaksRenderer::setBreakCount(int n)
{
    if (n < 0) throw EMapError(QStringLiteral("Invalid break count %1").arg(n));
    // Resizing keeps the existing entries; new breaks start unset and new symbols white.
    breaks_.resize(std::size_t(n), 0.0);
    set_.resize(std::size_t(n), false);
    symbols_.resize(std::size_t(n) + 1, whiteSymbol());
}

void ClassBreaksRenderer::checkBreak(int index) const
{
    if (index < 0 || index >= BreakCount())
        throw EMapError(QStringLiteral("Invalid break index %1 (the renderer has %2 breaks)")
                            .arg(index)
                            .arg(BreakCount()));
}

double ClassBreaksRenderer::Break(int index) const
{
    checkBreak(index);
    return breaks_[std::size_t(index)];
}

void ClassBreaksRenderer::Break(int index, double value)
{
    checkBreak(index);
    breaks_[std::size_t(index)] = value;
    // The flag tells a break set to 0 from one not yet set.
    set_[std::size_t(index)] = true;
}

bool ClassBreaksRenderer::BreakIsSet(int index) const
{
    checkBreak(index);
    return set_[std::size_t(index)];
}

Symbol& ClassBreaksRenderer::Symbol(int index)
{
    if (index < 0 || index >= SymbolCount())
        throw EMapError(QStringLiteral("Invalid symbol index %1 (the renderer has %2 symbols)")
                            .arg(index)
                            .arg(SymbolCount()));
    return symbols_[std::size_t(index)];
}

const Symbol& ClassBreaksRenderer::Symbol(int index) const
{
    return const_cast<ClassBreaksRenderer*>(this)->Symbol(index);
}

void ClassBreaksRenderer::RampColors(TColor start, TColor end)
{
    const int n = SymbolCount();
    for (int i = 0; i < n; ++i) {
        // The first symbol gets start and the last end: three symbols with red from 0 to 255 get
        // 0, 128, 255. A single symbol takes start and avoids a division by zero.
        const double t = n > 1 ? double(i) / (n - 1) : 0.0;
        auto channel = [&](int shift) {
            const int a = int((start >> shift) & 0xFF);
            const int b = int((end >> shift) & 0xFF);
            return int(std::lround(a + (b - a) * t));
        };
        symbols_[std::size_t(i)].Color = RGB(channel(0), channel(8), channel(16));
    }
}

int ClassBreaksRenderer::SymbolIndexFor(double value) const
{
    // Breaks are walked upwards; the first set break above the value decides.
    int last = -1; // index of the last set break at or below the value
    for (int i = 0; i < BreakCount(); ++i) {
        if (!set_[std::size_t(i)]) continue;
        if (value < breaks_[std::size_t(i)]) return i;
        last = i;
    }
    // Breaks are expected in ascending order. With 10 and 20, the value 5 gives 0, 10 gives 1 and
    // 25 gives 2; with no break set the result is 0.
    return last + 1;
}

} // namespace maplt
