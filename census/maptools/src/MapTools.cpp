// The map window's click: what the tool that is down on the toolbar does
// with a press on the map (zoom, distance, pan, sector description,
// selection, municipality profile, identify).
#include "maptools/MapTools.h"

#include "common/Commands.h"
#include "common/FormSupport.h"
#include "common/HoverRules.h"
#include "common/SharedState.h"
#include "common/FolderState.h"
#include "common/SessionState.h"
#include "maptools/Descricao.h"
#include "maptools/Identify.h"
#include "maptools/MapHitTest.h"
#include "maptools/MapOutsideTools.h"
#include "maptools/ToolbarMapTools.h"
#include "shell/StarterMap.h"
#include "shell/Toolbar.h"
#include "shell/Unit10.h"
#include "maptools/Unit19.h"
#include "common/SectorRules.h"
#include "selection/Unit47.h"
#include "shell/Unit7.h"
#include "shell/valor.h"
#include "variables/VariableWindow.h"
#include "profile/Profile.h"
#include "panels/Unit18.h"

#include <vcl/dialogs.h>
#include <win/path.h>
#include <win/text.h>

#include <QFile>

#include <cmath>
#include <numbers>

namespace census {

namespace {

// GreatCircleKm returns its result in the unit of this radius, so both must change together.
constexpr double kEarthRadiusKm = 6371.0;
// Variable 0 is written on this sheet row, so variable i lands on row i + 6.
constexpr int kFirstSheetRow = 6;
// The value of variable i stands at index i + 11 of a record; the values before that are not
// variables.
constexpr int kFirstVariableValue = 11;
// Columns kept from a category line. The label starts at index 6, which leaves it at most 74
// characters.
constexpr int kCategoryWidth = 80;

double radians(double degrees) { return degrees * std::numbers::pi / 180.0; }

bool isDigit1to9(QChar c) { return c >= QLatin1Char('1') && c <= QLatin1Char('9'); }

// The label of a code in the code list (its line nearest the top), or
// nothing.
std::optional<QString> codeLabel(const QString& v, const QStringList& codeLines)
{
    // Both sides are trimmed, so padding around a code does not prevent a match. A matching line
    // of 16 characters or fewer still counts as found and gives an empty label, which differs from
    // nothing.
    const QString value = v.trimmed();
    for (const QString& line : codeLines)
        if (line.left(15).trimmed() == value) return line.mid(16, 170);
    return std::nullopt;
}

// A table value as a number (comma or point decimals); 0 when it is none.
double numberOf(const QString& v)
{
    // The text is tried as it stands first; only if that fails are points turned into commas, so
    // "12.5" gets its second try as "12,5".
    double out = 0;
    if (win::TryStrToFloat(v.trimmed(), out)) return out;
    QString s = v.trimmed();
    s.replace(QLatin1Char('.'), QLatin1Char(','));
    return win::TryStrToFloat(s, out) ? out : 0;
}

} // namespace

// Haversine formula on a sphere; each point is given in degrees, longitude before latitude. One
// degree of longitude along the equator gives 6371 * pi / 180, about 111.19 km, and two equal
// points give 0.
double GreatCircleKm(double lon1, double lat1, double lon2, double lat2)
{
    const double p1 = radians(lat1), p2 = radians(lat2);
    const double dp = p2 - p1, dl = radians(lon2 - lon1);
    const double a = std::sin(dp / 2) * std::sin(dp / 2) +
                     std::cos(p1) * std::cos(p2) * std::sin(dl / 2) * std::sin(dl / 2);
    // Rounding can push the root slightly above 1 for points on opposite sides of the globe, and
    // asin would then return NaN; the cap prevents that.
    return 2 * kEarthRadiusKm * std::asin(std::min(1.0, std::sqrt(a)));
}

// Rounds to two decimals and writes a decimal comma. The 'g' format drops trailing zeros, so
// 1234.567 becomes "1234,57" and 12.5 becomes "12,5", not "12,50".
QString DistanceText(double km)
{
    const double rounded = std::round(km * 100.0) / 100.0;
    return QString::number(rounded, 'g', 15).replace(QLatin1Char('.'), QLatin1Char(','));
}

// For a 2000 sector file the label is built from the code and the prefix, and the name is ignored;
// for other files it is the name alone.
QString SelectionLabel(const QString& geoFileName, const QString& code, const QString& name,
                       const QString& itemNamePrefix)
{
    if (IsSectorFile2000(geoFileName)) return code + QStringLiteral(" - ") + itemNamePrefix;
    return name;
}

// Tells whether the profile is offered for a geographic file name. The words are case-sensitive
// prefixes, so "Para" also accepts names starting with "Paraiba" or "Parana", and a new short word
// may admit more names than intended.
bool ProfileLevel(const QString& g)
{
    static const char* const words[] = {"Brasil",
                                        "Unidadefederacao",
                                        "mesorregiao",
                                        "microrregiao",
                                        "Brasilmunicipio",
                                        "Regiao",
                                        "MinasGerais",
                                        "municipio",
                                        "Regioesmetropolitanas",
                                        "RMseparadosride",
                                        "Acre",
                                        "Alagoas",
                                        "Amapa",
                                        "Amazonas",
                                        "Bahia",
                                        "Ceara",
                                        "DistritoFederal",
                                        "EspiritoSanto",
                                        "Goias",
                                        "Maranhao",
                                        "MatoGrosso",
                                        "MatoGrossoSul",
                                        "Para",
                                        "Paraiba",
                                        "Parana",
                                        "Pernambuco",
                                        "Piaui",
                                        "RioJaneiro",
                                        "RioGrandeNorte",
                                        "RioGrandeSul",
                                        "Rondonia",
                                        "Roraima",
                                        "SantaCatarina",
                                        "Mundo",
                                        "SaoPaulo",
                                        "Sergipe",
                                        "Tocantins",
                                        "MercoSul"};
    for (const char* w : words)
        if (g.startsWith(QLatin1String(w))) return true;
    // Names that begin with a digit from 1 to 9 pass too; a leading 0 does not. The empty check
    // must come first because g[0] needs a character.
    return !g.isEmpty() && isDigit1to9(g[0]);
}

bool IsReferenceLayer(const QString& name)
{
    static const char* const layers[] = {
        "AEROPORTO_INTERNACIONAL", "AEROPORTO",       "FERROVIAS_BRASIL", "PORTOS",      "RIO_INTERMITENTE",
        "RIO_PERMANENTE",          "RODOVIAS_BRASIL", "RODOVIAS_BRASIL1", "CAPITAIS_UFS"};
    // The name is put in upper case before comparing, so new entries in the table must be written
    // in upper case. The whole name has to match, not just its start.
    const QString upper = name.toUpper();
    for (const char* l : layers)
        if (upper == QLatin1String(l)) return true;
    return false;
}

// Turns one variable's raw text into a sheet cell according to its data flag. Flags 0 and 1 give
// numbers, 3 and 4 text, and 2 a category label; a label from the code list may replace the value
// for 0, 1 and 3, but not for 4. With another flag, or a category that is not listed, the cell
// keeps its default state.
SheetCell ItemSheetCell(const QString& flag, const QString& v, const QStringList& categoryLines,
                        const QStringList& codeLines)
{
    SheetCell cell;
    // Must run after the cell is filled, because it overwrites the kind and text. It leaves the
    // number format in place, which identifyItemSheet still applies to a label under flags 0 and
    // 1.
    auto substitute = [&] {
        if (auto label = codeLabel(v, codeLines)) {
            cell.kind = SheetCell::Text;
            cell.text = *label;
        }
    };
    if (flag == QLatin1String("0")) {
        cell.kind = SheetCell::Number;
        // Flag 0 values are stored in hundredths: "1234" becomes 12.34.
        cell.number = numberOf(v) / 100;
        cell.format = QStringLiteral("### ### ##0,00");
        substitute();
    } else if (flag == QLatin1String("1")) {
        cell.kind = SheetCell::Number;
        cell.number = numberOf(v);
        cell.format = QStringLiteral("## ### ### ##0");
        substitute();
    } else if (flag == QLatin1String("4")) {
        cell.kind = SheetCell::Text;
        cell.text = v;
    } else if (flag == QLatin1String("3")) {
        cell.kind = SheetCell::Text;
        cell.text = v;
        substitute();
    } else if (flag == QLatin1String("2")) {
        const double value = numberOf(v);
        // A category line holds its code in the first three characters and its label from index 6;
        // the first line with the code wins.
        for (const QString& line : categoryLines) {
            bool ok = false;
            const int code = line.left(3).trimmed().toInt(&ok);
            // toInt returns 0 when it fails, so without ok a blank or heading line would match a
            // value of 0.
            if (ok && code == value) {
                cell.kind = SheetCell::Text;
                cell.text = line.mid(6, kCategoryWidth - 6);
                break;
            }
        }
    }
    return cell;
}

// ---- The hit test and the tools ----------------------------------------------------

namespace {

// Zooms to the rectangle the user drags, then records the new view in the shared state. MapIdle
// stays 0 from before the drag until the extent and zoom level are updated.
void zoomTool(TForm7& form, int X, int Y)
{
    MapIdle = 0;
    maplt::TMapLT& map = *form.MapLT1;
    const maplt::Rectangle shown = map.Extent();
    // The view, the pressed point and the scale are taken before the extent changes; afterwards
    // the same pixel would convert to another map point.
    const maplt::Point pressed = map.ToMapPoint(X, Y);
    const double unitsPerPixel = map.ToMapDistance(1);
    map.SetExtent(ZoomInView(shown, map.TrackRectangle(), pressed, unitsPerPixel));
    // Read back from the map after SetExtent, so it holds the extent the map reports and not the
    // one requested.
    ZoomRectangle = form.MapLT1->Extent();
    ZoomLevel += 1;
    ToponymsOn = 1;
    MapIdle = 1;
}

// Finds the label of the item at a map point, on the active layer while the theme layer is shown
// and on the base layer otherwise. The text is empty when there is no such layer or no item there.
QString labelUnder(TForm7& form, const maplt::Point& p)
{
    const auto layer = form.MapLT1->Layers.Item(ThemeLayerShown == 1 ? ActiveLayerName : BaseFileName);
    if (!layer) return {};
    // The tolerance is set in pixels and converted to map units, so the reach around the pointer
    // stays the same on screen at every zoom.
    const maplt::Feature feature =
        layer->IdentifyFeature(p, form.MapLT1->ToMapDistance(kMapHitTolerancePixels));
    if (!feature.IsValid()) return {};
    return ItemLabel(layer->Values(feature).list(), GeoFileName, ItemNamePrefix);
}

// Measures between two presses. The first fills Edit[2] and Edit[3] and clears the old result; the
// second fills Edit[6] and Edit[7], computes the distance and shows Form19. DistanceClickCount
// carries the state between presses.
void distanceTool(TForm7& form, int X, int Y)
{
    const maplt::Point p = form.MapLT1->ToMapPoint(X, Y);
    auto text = [](double v) { return QString::number(v, 'g', 15); };
    // Each point is reported with the item under it (nothing outside every item).
    if (DistanceClickCount == 0) {
        Form1->Edit8->SetText(QString());
        form.Edit[2]->SetText(text(p.x));
        form.Edit[3]->SetText(text(p.Y));
        DistanceLabel1 = labelUnder(form, p);
    } else {
        DistanceLabel2 = labelUnder(form, p);
        form.Edit[6]->SetText(text(p.x));
        form.Edit[7]->SetText(text(p.Y));
        const double km = GreatCircleKm(form.Edit[2]->Text().toDouble(), form.Edit[3]->Text().toDouble(),
                                        form.Edit[6]->Text().toDouble(), form.Edit[7]->Text().toDouble());
        Form1->Edit8->SetText(DistanceText(km));
        Form19->Show();
    }
    // The count runs 0, 1, 2 and back to 0, so a third press starts a new measurement. The labels
    // are cleared only after Form19 has been shown.
    DistanceClickCount += 1;
    if (DistanceClickCount == 2) {
        DistanceClickCount = 0;
        DistanceLabel1.clear();
        DistanceLabel2.clear();
    }
}

// Adds the clicked item to the selected items; false when the handler ends
// (the item was selected already).
bool selectionTool(const maplt::Strings& values)
{
    // The grid is the list itself: column 0 holds the label, column 1 the code, and
    // SelectedItemCount tells how many rows are in use.
    vcl::TStringGrid* grid = Form47->StringGrid7;
    if (SelectedItemCount < 0) SelectedItemCount = 0;
    // Once the totals are done, the next item starts a new selection at row 0.
    if (SelectionTotalsDone == 1) {
        SelectedItemCount = 0;
        SelectionTotalsDone = 0;
    }
    // An empty first code means the grid holds no selection, so the count is brought back in line
    // with it.
    if (grid->Cell(1, 0).isEmpty()) SelectedItemCount = 0;
    const QString code = values.Item(2);
    // Only rows below the count are compared, so codes left further down do not block a new item.
    for (int r = 0; r < SelectedItemCount; ++r)
        if (grid->Cell(1, r) == code) {
            vcl::ShowMessage(QStringLiteral("Ítem selecionado já selecionada"));
            return false;
        }
    const int n = SelectedItemCount;
    if (n >= grid->RowCount()) grid->SetRowCount(n + 1);
    grid->SetCell(
        0, n,
        SelectionLabel(GeoFileName, code, values.Count() > 3 ? values.Item(3) : QString(), ItemNamePrefix));
    grid->SetCell(1, n, code);
    SelectedItemCount = n + 1;
    return true;
}

// Shows a reference layer record as "field: value" lines, leaving out the first two fields.
// ProfileKey takes value 7, or becomes empty when the record is shorter.
void identifyReference(const maplt::Strings& values, const maplt::Strings& fields)
{
    ProfileKey = values.Count() > 7 ? values.Item(7) : QString();
    QStringList lines;
    for (int n = 2; n < values.Count(); ++n) lines << fields.Item(n) + QStringLiteral(": ") + values.Item(n);
    ShowLayerRecord(lines);
}

QStringList readCategoryFile(int variable)
{
    // A variable without its category file shows no label.
    QFile f(win::resolvePath(DataDir + QStringLiteral("\\") + BaseFileName + QStringLiteral("_") +
                             QString::number(variable) + QStringLiteral(".txt")));
    QStringList lines;
    if (!f.open(QIODevice::ReadOnly)) return lines;
    for (QByteArray l : f.readAll().split('\n')) {
        // Splitting on the line feed leaves the carriage return of a Windows line end, which could
        // otherwise end up in the label.
        if (l.endsWith('\r')) l.chop(1);
        lines << win::column(l, 1, kCategoryWidth);
    }
    return lines;
}

// Fills the item sheet, one row per variable: description in column 1, value in column 2 and unit
// in column 3. The same loop lists the record's fields in Form2, so index i stands for both a
// field and a variable. For i = 2 the value is at index 13, the row is 8 and the category file
// ends in "_3.txt".
void identifyItemSheet(const maplt::Strings& values, const maplt::Strings& fields)
{
    f1book::TF1Book* sheet = Form8->F1Book1;
    const QStringList descriptions = Form1->ListBox4->Items()->toStringList();
    const QStringList flags = VariableDataFlags();
    const QStringList units = VariableUnitTexts();
    const QStringList codes = Form1->ListBox8->Items()->toStringList();
    for (int i = 0; i <= fields.Count() - 2 && i < values.Count(); ++i) {
        Form2->ListBox1->Items()->Add(fields.Item(i) + QStringLiteral(" = ") + values.Item(i));
        ClickedItemCode = ClickedItemText = values.Count() > 2 ? values.Item(2) : QString();
        ClickedItemKey = values.Count() > 3 ? values.Item(3) : QString();
        // The field has already been listed, so this skips only the sheet row. IndicatorColumn 0
        // sets no limit; 3 lets variables 0, 1 and 2 through.
        if (i >= descriptions.size() || !(IndicatorColumn == 0 || i <= IndicatorColumn - 1)) continue;
        const int row = i + kFirstSheetRow;
        const QString v =
            i + kFirstVariableValue < values.Count() ? values.Item(i + kFirstVariableValue) : QString();
        const QString flag = i < flags.size() ? flags[i].trimmed() : QString();
        sheet->SetTextRC(row, 1, descriptions[i]);
        QStringList categories;
        if (flag == QLatin1String("2")) categories = readCategoryFile(i + 1);
        const SheetCell cell = ItemSheetCell(flag, v, categories, codes);
        // When a label has replaced the number, the value is worked out again from the raw text,
        // so ItemValue stays numeric. The last variable with flag 0 decides it.
        if (flag == QLatin1String("0"))
            ItemValue = cell.kind == SheetCell::Number ? cell.number : numberOf(v) / 100;
        sheet->SetRow(row);
        sheet->SetCol(2);
        if (cell.kind == SheetCell::Number) {
            sheet->SetNumberFormat(cell.format);
            sheet->SetNumber(cell.number);
        } else if (cell.kind == SheetCell::Text) {
            if (flag == QLatin1String("0") || flag == QLatin1String("1")) sheet->SetNumberFormat(cell.format);
            sheet->SetText(cell.text);
        }
        if (flag != QLatin1String("2") && i < units.size()) sheet->SetTextRC(row, 3, units[i]);
    }
    const QStringList notes = Form1->Memo2->Lines()->toStringList();
    // With 30 fields and as many values, the last variable has i = 18 and row 24, and the notes
    // start at row 29, below it.
    for (int j = 0; j < notes.size(); ++j) sheet->SetTextRC(fields.Count() - 1 + j, 1, notes[j]);
    Form8->Show();
}

} // namespace

// Runs the tools whose buttons are down, in a fixed order. The checks are separate ifs, so the
// handler goes on to the next tool unless one returns; identify comes last.
void MapLT1MouseDown(TForm7& form, vcl::TObject*, vcl::TMouseButton, vcl::TShiftState, int X, int Y)
{
    // In help mode the press only opens the topic and ends the mode; no tool acts on it.
    if (ContextHelpMode == 1) {
        vcl::Screen->SetCursor(vcl::crDefault);
        ContextHelpMode = 0;
        OpenHelpTopic(QStringLiteral("moscarto"));
        return;
    }
    auto down = [](const char* name) { return ToolbarNamedButton(QString::fromLatin1(name))->Down(); };
    if (down("ZoomBtn")) zoomTool(form, X, Y);
    if (toolbarButton(ToolbarButton::Distance)->Down()) distanceTool(form, X, Y);
    // The tools that leave the program (maptools/src/MapOutsideTools.cpp); each
    // says whether the handler goes on.
    if (down("SpeedButton45") && !AreaKmlTool(form, X, Y)) return;
    if (down("SpeedButton52") && !WebPageTool(form, X, Y)) return;
    if (down("PanBtn")) form.MapLT1->Pan();
    if (down("SpeedButton31") && !SectorMapTool(form, X, Y)) return;

    auto baseLayer = [&form] { return form.MapLT1->Layers.Item(BaseFileName); };
    if (down("SpeedButton33")) {
        auto values = MapHitTest(form, baseLayer(), X, Y);
        if (values && values->Count() <= 0) return;
        textosetor->Edit1->SetText(ClickedItemCode);
        textosetor->Show();
    }
    if (down("SpeedButton38")) {
        if (auto values = MapHitTest(form, baseLayer(), X, Y)) {
            if (values->Count() <= 0) return;
            if (!selectionTool(*values)) return;
        }
    }
    if (down("SpeedButton34")) {
        if (auto values = MapHitTest(form, baseLayer(), X, Y)) {
            if (values->Count() <= 0) return;
            // The key is the first six characters of the clicked code, "123456" for "1234567", and
            // is set before the profile is opened.
            ProfileKey = ClickedItemCode.left(6);
            if (ProfileLevel(GeoFileName))
                ShowMunicipalProfile();
            else
                vcl::ShowMessage(QStringLiteral("Informação não disponível para este nível geográfico"));
            form.MapLT1->SetMousePointer(vcl::crDefault);
        }
    }
    vcl::TSpeedButton* identify = ToolbarNamedButton(QStringLiteral("IdentifyBtn"));
    if (!identify->Down() || !identify->Enabled()) return;
    if (IsReferenceLayer(ActiveLayerName)) {
        auto layer = form.MapLT1->Layers.Item(ThemeLayerShown == 1 ? ActiveLayerName : BaseFileName);
        if (layer) {
            auto values = MapHitTest(form, layer, X, Y);
            if (values->Count() <= 0) return;
            identifyReference(*values, layer->Fields());
            return;
        }
    }
    // Old windows are closed and the sheet cleared before the hit test, so a press that finds no
    // item does not leave the previous item's values in the sheet.
    CloseRangesWindow();
    if (Form10->Visible()) Form10->Close();
    auto layer = baseLayer();
    Form8->F1Book1->SetShowVScrollBar(1);
    Form8->F1Book1->ClearRange(1, 1, Form8->F1Book1->MaxRow(), Form8->F1Book1->MaxCol(), f1book::ClearAll);
    if (!layer) return;
    auto values = MapHitTest(form, layer, X, Y);
    if (values->Count() <= 0) return;
    identifyItemSheet(*values, layer->Fields());
}

} // namespace census
