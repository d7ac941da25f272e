// The map's click tools that hand the item under the pointer to an outside
// program: its profile page in the web browser, its census-sector map (a PDF
// on a disc) in the PDF reader, and its area as a KML file in the globe
// viewer. Each says whether the press handler goes on.
#pragma once

namespace census {

class TForm7;

bool WebPageTool(TForm7& form, int X, int Y);
bool SectorMapTool(TForm7& form, int X, int Y);
bool AreaKmlTool(TForm7& form, int X, int Y);

} // namespace census
