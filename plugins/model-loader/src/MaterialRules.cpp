/*
 * Value rules for materials: one opacity folded from a colour and a factor, a boolean read from
 * text, and colours dealt in turn from a fixed palette.
 */
#include "collada/MaterialRules.h"

#include <QString>
#include <atomic>

namespace collada {

namespace {

constexpr Rgba kPalette[kPaletteSize] = {
    Rgba{0, 0, 0, 1}, Rgba{0, 0, 1, 1}, Rgba{0, 1, 0, 1}, Rgba{0, 1, 1, 1},
    Rgba{1, 0, 0, 1}, Rgba{1, 0, 1, 1}, Rgba{1, 1, 0, 1}, Rgba{1, 1, 1, 1},
};

std::atomic<int> paletteCounter{0};

} // namespace

float opacityOf(const Rgba& transparent, float transparency)
{
    // The mean of the three channels scales transparency: white with 0.25 gives 1 - 0.25 = 0.75.
    // Results outside 0 to 1 are clamped.
    const float o = 1.f - (transparent[0] + transparent[1] + transparent[2]) * 0.33333334f * transparency;
    return o > 1.f ? 1.f : o < 0.f ? 0.f : o;
}

std::optional<bool> booleanText(const std::string& text)
{
    const QString word = QString::fromStdString(text).trimmed().toLower();
    bool number = false;
    const qlonglong value = word.toLongLong(&number, 10);
    if (number) return value != 0;
    if (word == QLatin1String("true")) return true;
    if (word == QLatin1String("false")) return false;
    return std::nullopt;
}

Rgba paletteColour(int index) { return kPalette[((index % kPaletteSize) + kPaletteSize) % kPaletteSize]; }

Rgba nextPaletteColour()
{
    int now = paletteCounter.load();
    // A failed exchange reloads now, so concurrent callers each take a step of their own. The
    // first call returns index 1.
    while (!paletteCounter.compare_exchange_weak(now, (now + 1) % kPaletteSize)) {}
    return paletteColour((now + 1) % kPaletteSize);
}

} // namespace collada
