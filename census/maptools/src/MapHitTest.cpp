/*
 * Turns a press in pixels into a map point and a map distance, finds the layer's feature there and
 * returns its values.
 */
#include "maptools/MapHitTest.h"

#include "common/SharedState.h"
#include "maptools/Identify.h"
#include "shell/Unit7.h"

namespace census {

namespace {

constexpr int kHitTestFlashes = 3;

} // namespace

std::optional<maplt::Strings> MapHitTest(TForm7& form, const std::shared_ptr<maplt::MapLayer>& layer, int X,
                                         int Y, maplt::Feature* hit)
{
    // Leaves before the list, `hit` or ClickedItemCode is touched.
    if (!layer) return std::nullopt;
    if (Form2->ListBox1->Items()->Count() > 0) Form2->ListBox1->Clear();
    const maplt::Point point = form.MapLT1->ToMapPoint(X, Y);
    const double tolerance = form.MapLT1->ToMapDistance(kMapHitTolerancePixels);
    const maplt::Feature feature = layer->IdentifyFeature(point, tolerance);
    if (hit) *hit = feature;
    // ClickedItemCode keeps its earlier value here, so callers must check for an empty list first.
    if (!feature.IsValid()) return maplt::Strings{};
    form.MapLT1->FlashShape(feature, kHitTestFlashes);
    const maplt::Strings values = layer->Values(feature);
    // The code is the third value; a record with fewer gives an empty code.
    ClickedItemCode = values.Count() > 2 ? values.Item(2) : QString();
    return values;
}

} // namespace census
