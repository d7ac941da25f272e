/*
 * Holds the fixed rules of the map outputs: a width picks the screen class, the level and screen
 * class pick the page offsets, the level picks the background colour, and a chosen path is split
 * into stem and extension. The functions keep no state of their own, so callers can ask them in
 * any order.
 */
#include "output/MapOutputRules.h"

#include "common/LevelCaptions.h"

namespace census {

namespace {

constexpr double kDesignWidth = 610.0;
constexpr double kLargeRatio = 1.5;
constexpr vcl::TColor kMapGrey = vcl::RGB(150, 150, 150);
constexpr vcl::TColor kJpegGrey = vcl::clGray;
constexpr vcl::TColor kWorldBlue = vcl::RGB(240, 248, 255);

} // namespace

ScreenClass ScreenClassOf(int toolbarWidth)
{
    // The limit is 610 * 1.5 = 915: a width of 915 is Large, 914 is Medium. The double divisor
    // keeps the division from truncating.
    return toolbarWidth / kDesignWidth >= kLargeRatio ? ScreenClass::Large : ScreenClass::Medium;
}

bool IsRecognisedLevel(const QString& g) { return IsKnownLevel(g) || IsCodeNamed(g); }

bool IsWorldLevel(const QString& g) { return g == QLatin1String("Mundo") || g == QLatin1String("MercoSul"); }

PageOffsets PrintOffsets(bool recognised, ScreenClass screen)
{
    const bool large = screen == ScreenClass::Large;
    if (recognised) return large ? PageOffsets{-130, 150, 0} : PageOffsets{-130, 100, 0};
    return large ? PageOffsets{100, 100, 50} : PageOffsets{-100, 0, 0};
}

PageOffsets JpegOffsets(bool recognised, ScreenClass screen)
{
    const bool large = screen == ScreenClass::Large;
    if (recognised) return large ? PageOffsets{-130, 360, 0} : PageOffsets{-130, 35, 0};
    return large ? PageOffsets{100, 50, 50} : PageOffsets{-100, 0, 0};
}

vcl::TColor PrintBackground(int mapPainted, const QString& geoFileName)
{
    return mapPainted == 1 && IsWorldLevel(geoFileName) ? kWorldBlue : kMapGrey;
}

vcl::TColor JpegBackground(const QString& geoFileName)
{
    return IsWorldLevel(geoFileName) ? kWorldBlue : kJpegGrey;
}

OutputName SplitOutputName(const QString& path)
{
    const qsizetype nameStart =
        std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\'))) + 1;
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    // A dot inside a folder name is no extension, and a path without a dot gives -1, which is
    // below any nameStart. The stem keeps its dot, so callers append bare letters: "a/b.jpg" gives
    // "a/b." and "JPG".
    if (dot < nameStart) return {path + QLatin1Char('.'), QString()};
    return {path.left(dot + 1), path.mid(dot + 1).toUpper()};
}

// Row numbers start at 1, and row 1 is drawn even for a count of 0.
bool ClassRowDrawn(int row, int classCount) { return row == 1 || classCount >= row; }

} // namespace census
