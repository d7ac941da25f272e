// The painted KML of the globe-viewer export: the value sheet coloured by
// class, the colour table "trivok.dbf", the painted copy `<base>A.kml` of the
// layer's KML and the legend image "CARTO1.JPG" (the handlers
// SpeedButton46Click and SpeedButton50Click).
#pragma once
#include <QString>

#include <vector>

namespace vcl {
class TObject;
} // namespace vcl

namespace census {

class TForm1;

// The painted KML writer (the hidden SpeedButton46): false when it showed
// "Cancelado", with why and what to do, and wrote nothing.
bool SpeedButton46Click(TForm1& form, vcl::TObject* Sender);
// The legend image "CARTO1.JPG" (the hidden SpeedButton50): false when it
// could not be written, with "Cancelado", why and what to do shown.
bool SpeedButton50Click(TForm1& form, vcl::TObject* Sender);

// One row of the colour table: a unit's code and its colour text.
struct UnitColour {
    QString code;
    QString colour;
};

// The colour table "trivok.dbf" in `folder`: made with the fields COD C(15)
// and COR C(20) when missing, then emptied and filled with `rows` in order.
// Throws the database engine's error when it cannot be written.
void RefillColourTable(const QString& folder, const std::vector<UnitColour>& rows);
// Can the colour table be used (missing is fine: it is made)? `why` gets
// the database engine's error.
bool ColourTableUsable(const QString& folder, QString* why = nullptr);

// Why the layer's KML `path` (the converter's copy made when the level was
// opened) is not there to be shown, and what to do; empty when it is there.
QString LayerKmlMissing(const QString& path);

// The files of the export in the application folder.
QString PlainKmlFile();    // <base>.kml, as the converter wrote it
QString PaintedKmlFile();  // <base>A.kml
QString KmlTemplateFile(); // padrao1.kml
QString ViewerImageKml();  // imagem.kml, opened before the painted file
QString LegendImageFile(); // CARTO1.JPG

} // namespace census
