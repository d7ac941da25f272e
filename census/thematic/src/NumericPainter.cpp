// The numeric thematic map: statistics, class limits, the class-breaks
// renderer, the legend counts, the limit texts and the items sheet. The
// paint reads its inputs, queries the table, computes every figure as a
// value and only then writes them into the shared state and the windows.
#include "common/ClassLimits.h"
#include "common/DataFolderGuard.h"
#include "common/PaintedTexts.h"
#include "common/FileNameState.h"
#include "common/FolderState.h"
#include "common/MapViewState.h"
#include "common/SelectionState.h"
#include "common/ThematicState.h"
#include "shell/StarterMap.h"
#include "shell/Toolbar.h"
#include "shell/Unit10.h"
#include "shell/Unit7.h"
#include "shell/faixas.h"
#include "shell/tabela.h"
#include "thematic/NumericPainter.h"
#include "thematic/PaintSupport.h"
#include "panels/Unit14.h"
#include "panels/Unit18.h"

#include <bde/column_queries.h>
#include <maplt/layer.h>
#include <win/huge_pages.h>
#include <win/text.h>

#include <QHash>

#include <cmath>
#include <optional>
#include <vector>

namespace census {

namespace {

// The state a paint writes, kept so a paint that fails leaves the map as it
// was: the painted figures (the sorted texts by their contents), the map's
// draw state and its layers.
struct PaintState {
    PaintedMap painted = thematicState.painted;
    maplt::Strings sorted = *SortedValueTexts;
    int mapDrawState = MapDrawState;
    std::vector<std::shared_ptr<maplt::MapLayer>> layers = mapLayers();

    static std::vector<std::shared_ptr<maplt::MapLayer>> mapLayers()
    {
        std::vector<std::shared_ptr<maplt::MapLayer>> l;
        for (int i = 0; i < Form7->MapLT1->Layers.Count(); ++i) l.push_back(Form7->MapLT1->Layers.Item(i));
        return l;
    }
    void restore() const
    {
        thematicState.painted = painted;
        *SortedValueTexts = sorted;
        MapDrawState = mapDrawState;
        maplt::LayerCollection& l = Form7->MapLT1->Layers;
        l.Clear();
        for (auto it = layers.rbegin(); it != layers.rend(); ++it) l.Add(*it);
    }
};

// What the paint works from, read before it starts.
struct PaintInputs {
    QString folder, field, table, layerName;
    RangeValues ranges{};
    QString firstBoundText; // the ranges window's first bound as it stands
    int decimals = 0;
    bool userRanges = false;
    ClassLimitSet limits; // the class count asked for and the limits in force
    // The colour scheme and the kind of the variable.
    bool outline = false;
    int diverging = 0;
    Colour rampStart = 0, rampEnd = 0;
    bool categorical = false;
    // The items sheet: the sector levels show one name for every item; the
    // descriptions of code values; the source notes under the items.
    bool sectorNames = false;
    QString itemNamePrefix;
    QStringList codeList;
    QStringList notes;
};

// The variable's statistics, code values left out, in shown units.
struct Statistics {
    double minimum = 0, maximum = 0, mean = 0;
    int count = 0; // units with a value
};

// The table's rows in ascending order of the variable, column by column
// (the items sheet keeps them once painted).
struct OrderedRows {
    QStringList codes;
    QStringList names; // read only where the items sheet shows them
    QStringList valueTexts;
    std::vector<double> values;

    std::size_t size() const { return values.size(); }
};

// What one pass over the ordered values finds.
struct ValueScan {
    int specialRowCount = 0;
    bool specialRows = false;
    double squares = 0; // sum of squared deviations from the mean
    // The ordered rows the items sheet shows, by their place.
    std::shared_ptr<std::vector<int>> sheetRows = std::make_shared<std::vector<int>>();
};

// Everything a paint computed, ready to be written.
struct NumericPaint {
    Statistics statistics;
    double deviation = 0, variation = 0;
    int rows = 0;
    std::shared_ptr<const OrderedRows> ordered;
    ValueScan scan;
    ClassCounts rangeCounts; // counts into the user's ranges, before the limits
    ClassLimitSet limits;
    ClassCounts counts;
    Swatches swatches;
    int sheetRowCount = 0; // the items sheet's rows
};

RangeValues userRanges()
{
    RangeValues r{};
    for (int n = 1; n <= 9; ++n) win::TryStrToFloat(Form18->Bound(n)->Text(), r[n]);
    return r;
}

// The sector levels show one name for every item instead of the units'
// names.
bool sectorNamesShown()
{
    const QChar first = GeoFileName.isEmpty() ? QChar() : GeoFileName[0];
    return first >= QLatin1Char('1') && first <= QLatin1Char('9') &&
           (GeoFileName.size() == 7 || GeoFileName.mid(7, 1) == QLatin1String("A") ||
            GeoFileName.mid(7, 1) == QLatin1String("R"));
}

PaintInputs readPaintInputs()
{
    PaintInputs in;
    // Paths are used as they are (no short form on this system).
    in.folder = DataDir;
    in.field = CurrentVariable;
    in.table = BaseDbfName;
    in.layerName = BaseFileName;
    in.ranges = userRanges();
    in.firstBoundText = Form18->Edit1->Text();
    in.decimals = VariableDecimals;
    in.userRanges = UserRangesOn == 1;
    in.limits = thematicState.painted.limits;
    in.outline = OutlineOn != 0;
    in.diverging = DivergingScheme;
    in.rampStart = RampStartColor;
    in.rampEnd = RampEndColor;
    in.categorical = VariableTypeFlag == QLatin1String("c");
    in.sectorNames = sectorNamesShown();
    in.itemNamePrefix = ItemNamePrefix;
    in.codeList = Form1->ListBox8->Items()->toStringList();
    in.notes = Form1->Memo2->Lines()->toStringList();
    return in;
}

// Minimum, maximum, count and mean (a single unit's value is the mean).
Statistics queryStatistics(const PaintInputs& in)
{
    const bde::TColumnStatistics c = bde::ColumnStatistics(in.folder, in.table, in.field, SentinelValues());
    Statistics s;
    s.minimum = c.Minimum;
    s.maximum = c.Maximum;
    s.count = c.Count;
    s.mean = s.count == 1 ? s.maximum : c.Mean;
    if (in.decimals == 0) {
        s.minimum /= 100;
        s.maximum /= 100;
        s.mean /= 100;
    }
    s.mean = CutTwoDecimals(s.mean);
    return s;
}

// The table's rows in ascending order of the variable; `recordCount` is the
// count the query reports. The units' names are read only where the items
// sheet shows them.
std::shared_ptr<const OrderedRows> readOrderedRows(const PaintInputs& in, int& recordCount)
{
    bde::TColumnOrder q;
    q.setDatabaseName(in.folder);
    q.setTableName(in.table);
    q.setColumns({QStringLiteral("ID_"), QStringLiteral("NAME1_"), in.field});
    q.setOrderField(in.field);
    q.Open();
    recordCount = q.RecordCount();
    const bool names = !in.sectorNames;
    auto rows = std::make_shared<OrderedRows>();
    rows->codes = QStringList(win::HugePageArray<QString>(recordCount));
    rows->valueTexts = QStringList(win::HugePageArray<QString>(recordCount));
    if (names) rows->names = QStringList(win::HugePageArray<QString>(recordCount));
    rows->values.reserve(size_t(recordCount));
    win::AdviseHugePages(rows->values);
    const bde::TField& code = q.Fields[0];
    const bde::TField& name = q.Fields[1];
    const bde::TField& value = q.Fields[2];
    for (q.First(); !q.Eof(); q.Next()) {
        rows->codes << code.AsString();
        if (names) rows->names << name.AsString();
        rows->valueTexts << value.AsString();
        rows->values.push_back(value.AsFloat());
    }
    return rows;
}

// The special rows, the squared deviations, the values and the rows of the
// items sheet: every row with several classes; with one class only the rows
// inside the user's range, one after the other.
ValueScan scanValues(const OrderedRows& rows, double mean, const PaintInputs& in)
{
    ValueScan s;
    std::vector<int>& sheetRows = *s.sheetRows;
    sheetRows.reserve(rows.size());
    win::AdviseHugePages(sheetRows);
    const bool oneClass = in.limits.classCount == 1;
    const double low = in.decimals == 0 ? in.ranges[1] * 100 : in.ranges[1];
    const double high = in.decimals == 0 ? in.ranges[2] * 100 : in.ranges[2];
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const double value = rows.values[i];
        if (IsSpecialRow(rows.codes[qsizetype(i)], rows.valueTexts[qsizetype(i)])) {
            s.specialRows = true;
            ++s.specialRowCount;
        } else {
            const double shown = in.decimals == 0 ? value / 100 : value;
            s.squares += (shown - mean) * (shown - mean);
        }
        if (!oneClass)
            sheetRows.push_back(int(i));
        else if (in.userRanges && low <= value && value <= high)
            sheetRows.push_back(int(i));
    }
    return s;
}

// The layer of the base table on the map and its renderer's field; raises
// EMapError when the layer or the field is missing.
std::shared_ptr<maplt::MapLayer> addBaseLayer(const PaintInputs& in)
{
    auto layer = std::make_shared<maplt::MapLayer>();
    layer->SetFile(in.folder + QStringLiteral("\\") + in.table);
    layer->Symbol.Color = 0xFFFFFF;
    layer->Symbol.outlineColor = 0;
    if (!Form7->MapLT1->Layers.Add(layer)) throw maplt::EMapError(layer->ErrorText());
    auto shown = Form7->MapLT1->Layers.Item(in.layerName);
    if (!shown) throw maplt::EMapError(QStringLiteral("Camada %1 não encontrada").arg(in.layerName));
    return shown;
}

// Queries, counts, limits and colours: everything that can fail, before a
// window or the shared state changes. Only the map's layers change, and a
// failure puts them back.
NumericPaint computePaint(const PaintInputs& in, maplt::ClassBreaksRenderer& renderer,
                          std::shared_ptr<maplt::MapLayer>& shown)
{
    NumericPaint p;
    Form1->Session1->setPrivateDir(AppDir);
    p.statistics = queryStatistics(in);
    p.ordered = readOrderedRows(in, p.rows);
    p.scan = scanValues(*p.ordered, p.statistics.mean, in);
    const std::vector<double>& sorted = p.ordered->values;
    if (in.userRanges)
        p.rangeCounts = CountIntoRanges(p.ordered->values, in.ranges, in.limits.classCount, in.decimals);

    // Dispersion (a single unit, or none, is taken as two).
    const int n = p.statistics.count <= 1 ? 2 : p.statistics.count;
    p.deviation = std::sqrt(p.scan.squares / (n - 1));
    p.variation = p.statistics.mean == 0 ? 0 : p.deviation / p.statistics.mean * 100;

    Form1->Session1->Close();
    shown = addBaseLayer(in);
    const QString field = RendererField(*shown);
    if (!field.isEmpty()) renderer.Field = field;

    // Class limits and counts; automatic classes start from no counting
    // limits.
    ClassLimitSet start = in.limits;
    if (!in.userRanges) start.countLimits.fill(0);
    p.limits = ComputeClassLimits(sorted, p.statistics.count,
                                  {in.decimals, in.userRanges, p.scan.specialRows, in.ranges}, start);
    p.limits.countLimits = AdjustCountLimits(p.limits.countLimits, in.decimals);
    p.counts = CountByLimits(sorted, p.limits.countLimits, p.limits.classCount, in.userRanges);

    p.swatches =
        ColourRenderer(renderer, {p.limits.classCount, p.limits.breaks, p.scan.specialRows, in.outline,
                                  in.diverging, in.rampStart, in.rampEnd, in.categorical});
    p.sheetRowCount = p.limits.classCount == 1 ? int(p.scan.sheetRows->size()) : p.rows;
    return p;
}

// ---- Writing the results ------------------------------------------------

// What every row of the items sheet shares: the sector levels show one name
// for every item; the number format of the variable's decimals; a code value
// shows the description of the first line of the code list whose code it is.
struct SheetRowStyle {
    bool hundredths = false;           // values stored in hundredths
    std::optional<QString> sharedName; // the one name of every item
    QString numberFormat;
    QHash<QString, QString> codeTexts; // by the code, blanks trimmed
};

SheetRowStyle sheetRowStyle(const PaintInputs& in)
{
    SheetRowStyle s;
    s.hundredths = in.decimals == 0;
    if (in.sectorNames) s.sharedName = in.itemNamePrefix;
    s.numberFormat = s.hundredths ? QStringLiteral("### ### ##0,00") : QStringLiteral("## ### ### ##0");
    s.codeTexts = CodeValueTexts(in.codeList);
    return s;
}

// The items sheet's rows, made from the ordered rows whenever the sheet
// reads them: row kFirstItemRow + k shows the ordered row `rows[k]`.
class ItemsSheetRows final : public f1book::Sheet::RowSource {
public:
    ItemsSheetRows(std::shared_ptr<const OrderedRows> ordered, std::shared_ptr<const std::vector<int>> rows,
                   SheetRowStyle style)
        : ordered_(std::move(ordered)), rows_(std::move(rows)), style_(std::move(style))
    {}

    void write(int r, f1book::Sheet::RowFill& row) const override
    {
        const OrderedRows& o = *ordered_;
        const qsizetype i = (*rows_)[std::size_t(r - kFirstItemRow)];
        const double value = o.values[std::size_t(i)];
        const QString& valueText = o.valueTexts[i];
        row.setText(1, o.codes[i]);
        row.setText(2, style_.sharedName ? *style_.sharedName : o.names.value(i));
        row.setNumberFormat(kItemValueColumn, style_.numberFormat);
        row.setNumber(kItemValueColumn, style_.hundredths ? value / 100 : value);
        if (!style_.codeTexts.isEmpty()) {
            const auto code = style_.codeTexts.constFind(win::Trim(valueText));
            if (code != style_.codeTexts.cend()) row.setText(kItemValueColumn, *code);
        }
        if (value < 0) row.setText(kItemValueColumn, valueText);
    }

    // Every row writes the same three cells, whatever they held.
    bool replaces(const f1book::Sheet::RowSource& earlier) const override
    {
        return dynamic_cast<const ItemsSheetRows*>(&earlier) != nullptr;
    }

private:
    std::shared_ptr<const OrderedRows> ordered_;
    std::shared_ptr<const std::vector<int>> rows_;
    SheetRowStyle style_;
};

// The figures the paint leaves in force in the shared state.
void storePaint(const NumericPaint& p)
{
    MapDrawState = 2;
    PaintedMap& m = thematicState.painted;
    m.MapPainted = 1;
    m.limits = p.limits;
    m.counts = p.counts;
    m.UnitCount = p.statistics.count;
    m.PaintedRowCount = p.rows;
    *m.SortedValueTexts = maplt::Strings(p.ordered->valueTexts);
    m.SpecialRowsPresent = p.scan.specialRows ? 1 : 0;
    m.SpecialRowCount = p.scan.specialRowCount;
    if (!p.ordered->valueTexts.isEmpty()) m.OthersRowShown = 1;
    m.SheetRowCount = p.sheetRowCount;
}

// The statistics window.
void showStatistics(const NumericPaint& p)
{
    Form14->Panel1->SetCaption(win::FloatToStr(p.statistics.minimum));
    Form14->Panel2->SetCaption(win::FloatToStr(p.statistics.maximum));
    Form14->Panel3->SetCaption(win::FloatToStr(p.statistics.mean));
    Form14->Panel4->SetCaption(win::FloatToStr(CutTwoDecimals(p.deviation)));
    Form14->Panel5->SetCaption(win::FloatToStr(CutTwoDecimals(p.variation)));
}

// The legend's count labels: the user's ranges as counted before the limits,
// or the counts by the limits.
void showCountLabels(const NumericPaint& p, const PaintInputs& in)
{
    const CountLabels labels = ComputeCountLabels(p.rangeCounts, p.counts, p.rows, p.limits.classCount,
                                                  in.userRanges, p.scan.specialRows);
    for (int l = 21; l <= 27; ++l) Form10->CountLabel(l)->SetVisible(false);
    Form10->Label21->SetVisible(true);
    for (int k = 1; k <= labels.shownClasses; ++k) {
        Form10->CountLabel(21 + k)->SetCaption(labels.classes[size_t(k)]);
        Form10->CountLabel(21 + k)->SetVisible(true);
    }
    Form10->Label27->SetCaption(labels.others);
    Form10->Label27->SetVisible(labels.othersShown);
    if (labels.othersRowShown) {
        Form10->Label1->SetVisible(*labels.othersRowShown);
        Form10->Panel7->SetVisible(*labels.othersRowShown);
    }
}

// The items sheet: its rows (made from the ordered rows when the sheet reads
// them), then the source notes under them.
void writeItemsSheet(const NumericPaint& p, const PaintInputs& in)
{
    f1book::TF1Book* sheet = Form4->F1Book1;
    const f1book::Book::ChangeBurst burst(*sheet);
    FitSheetRows(sheet, p.rows + 10 + int(in.notes.size()));
    const std::vector<int>& rows = *p.scan.sheetRows;
    sheet->FillRowsOnDemand(kFirstItemRow, int(rows.size()),
                            std::make_shared<ItemsSheetRows>(p.ordered, p.scan.sheetRows, sheetRowStyle(in)));
    // The current cell: the value of the last row.
    if (!rows.empty()) {
        sheet->SetRow(kFirstItemRow + int(rows.size()) - 1);
        sheet->SetCol(kItemValueColumn);
    }
    for (qsizetype j = 0; j < in.notes.size(); ++j)
        sheet->SetTextRC(p.sheetRowCount + 10 + int(j), 1, in.notes[j]);
}

// The limit texts of the class-limit store (and the first bound of the
// ranges window): the user's bounds, or the first value and the limits.
void showLimitTexts(const NumericPaint& p, const PaintInputs& in)
{
    LimitTextInputs limits;
    limits.decimals = in.decimals;
    limits.userRanges = in.userRanges;
    limits.ranges = in.ranges;
    limits.firstBoundText = in.firstBoundText;
    const QStringList& sorted = p.ordered->valueTexts;
    limits.lowestValueText = sorted.isEmpty() ? QString() : sorted.first();
    limits.unitCount = p.statistics.count;
    limits.breaks = p.limits.breaks;
    const LimitTexts texts = ComputeLimitTexts(limits);
    constexpr int kFirstLimitEdit = 7;
    for (size_t i = 0; i < texts.limits.size(); ++i)
        Form3->LimitEdit(kFirstLimitEdit + int(i))->SetText(texts.limits[i]);
    if (texts.firstBound) Form18->Edit1->SetText(*texts.firstBound);
}

// The swatches of the class-limit store and the commands of a painted map.
void showSwatchesAndCommands(const NumericPaint& p, const PaintInputs& in)
{
    for (int k = 1; k <= p.swatches.shown; ++k) Form3->Swatch(k)->SetColor(p.swatches.colour[size_t(k)]);
    for (int k = 1; k <= 5; ++k) Form3->Swatch(k)->SetVisible(true);
    toolbarButton(ToolbarButton::LayeredMap)->SetEnabled(true);
    toolbarButton(ToolbarButton::MunicipalTable)->SetEnabled(true);
    ToolbarItem(QStringLiteral("Mostratabelademunicpios1"))->SetEnabled(true);
    Form1->TodosMesorregiesdedeterminadasUnidadesdaFederao1->SetEnabled(true);
    Form1->Seleodetensgeogrficoporunidadesgeogrfica2->SetEnabled(true);
    toolbarButton(ToolbarButton::ClassMenus)->SetEnabled(true);
    ToolbarItem(QStringLiteral("Faixas1"))->SetEnabled(true);
    EnableVariableKindCommands(!in.categorical);
}

// The one step that writes: the shared state, the renderer on its layer,
// then the windows, and the map is shown.
void publishPaint(const NumericPaint& p, const PaintInputs& in, maplt::MapLayer& shown,
                  std::shared_ptr<maplt::ClassBreaksRenderer> renderer)
{
    storePaint(p);
    shown.Renderer = std::move(renderer);
    showStatistics(p);
    showCountLabels(p, in);
    writeItemsSheet(p, in);
    showLimitTexts(p, in);
    showSwatchesAndCommands(p, in);
    Form7->Show();
    Form7->MapLT1->Refresh();
}

void paint()
{
    const PaintInputs in = readPaintInputs();
    auto renderer = std::make_shared<maplt::ClassBreaksRenderer>();
    std::shared_ptr<maplt::MapLayer> shown;
    const NumericPaint p = computePaint(in, *renderer, shown);
    publishPaint(p, in, *shown, renderer);
}

} // namespace

void RenderBtnClick(TForm1&, vcl::TObject*)
{
    if (!SortedValueTexts) SortedValueTexts = std::make_shared<maplt::Strings>();
    const PaintState before;
    try {
        paint();
    } catch (const std::exception& e) {
        // A failed paint leaves the previous map and its state, and says why
        // once.
        before.restore();
        vcl::Screen->SetCursor(vcl::crDefault);
        ShowCommandFailure(e);
        return;
    }
    vcl::Screen->SetCursor(vcl::crDefault);
}

} // namespace census
