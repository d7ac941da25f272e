// The indicator sheet that "importa indicador" loads for the indicator
// window: the rule that counts its rows.
#pragma once
#include <functional>

namespace census {

// The last row the count looks at.
constexpr int kIndicatorSheetLastRow = 16384;

// From row 4 on, the first row whose column-1 entry is empty, less five;
// 0 when no such row comes before `lastRow` (empty from row 4: -1; from
// row 9: 4).
int IndicatorColumnBaseOf(const std::function<bool(int row)>& column1Empty,
                          int lastRow = kIndicatorSheetLastRow);

} // namespace census
