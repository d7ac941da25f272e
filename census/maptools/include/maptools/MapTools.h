// The map window's click tools: the press on the map that the tool down on
// the toolbar acts on, bound to the map window by census/app; and their
// rules: the distance between two points, the
// labels of selected items, the levels that have municipal profiles and the
// item sheet's cells.
#pragma once
#include <vcl/controls.h>

#include <QString>
#include <QStringList>

namespace census {

class TForm7;

// A press on the map window: the tool that is down on the toolbar acts
// (zoom, distance, the outside programs, pan, sector description,
// selection, municipality profile, identify).
void MapLT1MouseDown(TForm7& form, vcl::TObject* Sender, vcl::TMouseButton Button, vcl::TShiftState Shift,
                     int X, int Y);

// Great-circle distance in km (radius 6,371 km) between two points given
// in degrees of longitude and latitude.
double GreatCircleKm(double lon1, double lat1, double lon2, double lat2);
// The distance as the toolbar's field holds it: rounded to two decimals,
// comma separator, no trailing zeros ("333,78", "0").
QString DistanceText(double km);

// The label of an item added to the selection: its code, " - " and the
// chooser's prefix on a census-sector level, else its name.
QString SelectionLabel(const QString& geoFileName, const QString& code, const QString& name,
                       const QString& itemNamePrefix);

// Whether the municipality profile exists for a level.
bool ProfileLevel(const QString& geoFileName);

// The reference layers whose click shows their record (upper-cased names).
bool IsReferenceLayer(const QString& activeLayerName);

// One value cell of the item sheet.
struct SheetCell {
    enum Kind { Empty, Number, Text } kind = Empty;
    double number = 0;
    QString format;
    QString text;
};
// The cell of value `v` of a variable with data flag `flag`: "0"
// hundredths, "1" whole numbers, "3" and "4" texts, "2" a category label
// from `categoryLines`; the code list `codeLines` names special values of
// flags "0", "1" and "3".
SheetCell ItemSheetCell(const QString& flag, const QString& v, const QStringList& categoryLines,
                        const QStringList& codeLines);

} // namespace census
