/*
 * Supplies class colours, either blended between two end colours or taken from fixed palettes. A
 * scheme carries an outline flag, a palette number (0 for a ramp) and the two ramp ends.
 * SchemeInForce rebuilds a scheme from loose settings, and CategoryColours makes one colour per
 * class from a palette number or the two ends.
 */
#include "common/ColourRamps.h"

namespace census {

namespace {

constexpr std::uint32_t kRamps[kRampCount][2] = {
    {0xFFFF00, 0x800000}, {0x80FFFF, 0x4B4B98}, {0x80FF80, 0x004000}, {0xE3E3FF, 0x0000D2}};

} // namespace

// Ramps are numbered from 1, so the number must lie between 1 and kRampCount.
ColourScheme RampScheme(int number, int outline)
{
    return {outline, 0, kRamps[number - 1][0], kRamps[number - 1][1]};
}

ColourScheme PaletteScheme(int number, int outline) { return {outline, number, 0, 0}; }

std::optional<ColourScheme> SchemeInForce(int diverging, int outline, std::uint32_t rampStart)
{
    const int withOutline = outline == 1 ? 1 : 0;
    if (diverging == 1 || diverging == 2) return PaletteScheme(diverging, withOutline);
    // The four start colours differ, so the start alone identifies a ramp: 0x80FFFF gives ramp 2.
    for (int r = 1; r <= kRampCount; ++r)
        if (rampStart == kRamps[r - 1][0]) return RampScheme(r, withOutline);
    return std::nullopt;
}

const std::array<maplt::TColor, 5>& DivergingPalette()
{
    static const std::array<maplt::TColor, 5> palette = {0x1C19D7, 0x61AEFD, 0xBFFFFF, 0xE9D9A8, 0xB67B2C};
    return palette;
}

const std::vector<maplt::TColor>& CategoryPalette()
{
    static const std::vector<maplt::TColor> palette = [] {
        const maplt::TColor base[35] = {0xDFDF00, 0xC4FFFF, 0xECB3DC, 0x4080FF, 0xFFBC79, 0x6FB7FF, 0x03DA94,
                                        0xFFCEFF, 0xD6D6D6, 0xB58BB6, 0xD9FFD9, 0x3CFFFF, 0x000080, 0x800000,
                                        0x0000FF, 0x949494, 0xFF00FF, 0x3FFCBE, 0x808000, 0xFF8204, 0xBFD5FF,
                                        0xFFE7CE, 0x9494C9, 0xFFFF95, 0xC08000, 0x0000B3, 0x9F009F, 0x8080FF,
                                        0xC080FF, 0xFFFFFF, 0x008000, 0xDFDFFF, 0x000000, 0x939300, 0x02AE76};
        std::vector<maplt::TColor> p(base, base + 35);
        p.insert(p.end(), base, base + 35);
        // 35 + 35 + 10 + 1 makes 81 entries; CategoryColours begins again at the first one for
        // class 82.
        p.insert(p.end(), base + 25, base + 35);
        p.push_back(0x000000);
        return p;
    }();
    return palette;
}

maplt::TColor RampColour(maplt::TColor a, maplt::TColor b, int i, int n)
{
    // Also keeps n - 1 from being a zero divisor below.
    if (n <= 1) return a;
    auto channel = [&](int shift) {
        const int ca = int((a >> shift) & 0xFF), cb = int((b >> shift) & 0xFF);
        // Multiplying before dividing keeps the precision: from 255 to 128 with n = 5, step 1
        // gives 255 - 127 / 4 = 224, and step 4 lands exactly on 128.
        return maplt::TColor(ca + (cb - ca) * i / (n - 1)) << shift;
    };
    return channel(0) | channel(8) | channel(16);
}

std::vector<maplt::TColor> CategoryColours(int n, int diverging, maplt::TColor start, maplt::TColor end)
{
    const bool palette = diverging == 1 || diverging == 2;
    const auto& p = CategoryPalette();
    std::vector<maplt::TColor> colours(static_cast<size_t>(n));
    for (int j = 0; j < n; ++j)
        colours[size_t(j)] = palette ? p[size_t(j) % p.size()] : RampColour(start, end, j, n);
    return colours;
}

} // namespace census
