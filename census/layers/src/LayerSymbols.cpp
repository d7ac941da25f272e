/*
 * Works out how an inserted layer is drawn and labelled, without touching the layer itself. The
 * look starts as a copy of the layer's symbol and is changed by the kind of geometry; for points,
 * a table searched by file name can then override the defaults. The caller copies the result into
 * the layer.
 */
#include "layers/LayerSymbols.h"

#include <maplt/layer.h>

#include <optional>

namespace census {

namespace {

constexpr int kTransparentFill = 1;
constexpr int kSolidLine = 0;
constexpr int kDashedLine = 1;
constexpr int kCharacterMarker = 4;
constexpr maplt::TColor kAlmostBlack = 1;

// A reference point file: its marker font, and what it changes of the point
// defaults (nothing where the value is empty).
struct ReferenceFile {
    // Must be written in upper case, because the lookup compares it exactly with the upper-cased
    // file name.
    const char* name;
    const char* font;
    std::optional<int> style;
    std::optional<double> labelHeight;
    std::optional<maplt::TColor> symbolColor;
    std::optional<maplt::TColor> labelColor;
};

// For "portos.shp" the table gives the font, the character marker, a label height of 2 in place of
// 1 and the symbol colour kAlmostBlack; its empty last value leaves the labels in the chosen
// colour.
const ReferenceFile kReferenceFiles[] = {
    {"AEROPORTO_INTERNACIONAL.SHP", "ESRI Transportation & Municipal", kCharacterMarker, 2, kAlmostBlack, {}},
    {"AEROPORTO_NACIONAL.SHP", "ESRI Transportation & Municipal", kCharacterMarker, 2, kAlmostBlack, {}},
    {"PORTOS.SHP", "ESRI Environmental & Icons", kCharacterMarker, 2, kAlmostBlack, {}},
    {"CAPITAIS_UFS.SHP", "ESRI Geometric Symbols", kCharacterMarker, {}, kAlmostBlack, {}},
    {"ILHAS.SHP", "ESRI Cartography", {}, {}, {}, {}},
    {"ILHAS_OCEANICAS.SHP", "ESRI Cartography", {}, {}, {}, {}},
    {"BARRAGEM.SHP", "ESRI Cartography", {}, {}, {}, {}},
    {"CABO_PONTA.SHP", "ESRI Cartography", kCharacterMarker, {}, kAlmostBlack, {}},
    {"CATCACHSALTO.SHP", "ESRI Cartography", kCharacterMarker, {}, kAlmostBlack, {}},
    {"USINA_NUCLEAR.SHP", "ESRI Default Marker", kCharacterMarker, {}, {}, 0xFF},
    {"USINA_TERMICA.SHP", "ESRI Default Marker", kCharacterMarker, {}, {}, 0xFF},
    {"USINA_HIDRELETRICA.SHP", "ESRI Default Marker", kCharacterMarker, {}, {}, 0x80},
    {"PONTO_EXTREMO.SHP", "ESRI Cartography", kCharacterMarker, {}, {}, {}},
    {"PONTOS_CULMINANTES.SHP", "ESRI Cartography", kCharacterMarker, {}, {}, {}},
};

} // namespace

// An unlisted shape type returns the base symbol unchanged, with no label field and a label height
// of 0.
InsertedLayerLook InsertedLayerLookFor(const maplt::Symbol& base, int shapeType, const QString& fileName,
                                       maplt::TColor chosen)
{
    InsertedLayerLook look;
    look.symbol = base;
    const QString upper = fileName.toUpper();
    switch (shapeType) {
    case maplt::PolygonShapes:
        // With a transparent fill the map below stays visible, so the chosen colour goes to the
        // outline.
        look.symbol.style = kTransparentFill;
        look.symbol.outlineColor = chosen;
        break;
    case maplt::LineShapes:
        look.symbol.Color = chosen;
        // The name is compared in upper case, so "conduto_tubulacao.shp" is dashed as well; other
        // line files are solid.
        look.symbol.style = upper == QLatin1String("CONDUTO_TUBULACAO.SHP") ? kDashedLine : kSolidLine;
        look.labelHeight = 2;
        break;
    case maplt::PointShapes:
        look.labelField = QStringLiteral("Mapid");
        // For points the chosen colour goes to the labels. The symbol keeps its base colour unless
        // a table row sets one.
        look.labelColor = chosen;
        look.labelHeight = 1;
        for (const ReferenceFile& f : kReferenceFiles) {
            // The search does not stop at a match, so file names must stay unique in the table;
            // with two rows for one file, the later values would win.
            if (upper != QLatin1String(f.name)) continue;
            look.labelFont = QString::fromUtf8(f.font);
            look.symbol.Font = look.labelFont;
            // These tests ask whether a value is present, not whether it is non-zero, so a row
            // could also set a style or colour of 0.
            if (f.style) look.symbol.style = *f.style;
            if (f.labelHeight) look.labelHeight = *f.labelHeight;
            if (f.symbolColor) look.symbol.Color = *f.symbolColor;
            if (f.labelColor) look.labelColor = *f.labelColor;
        }
        break;
    default: break;
    }
    return look;
}

} // namespace census
