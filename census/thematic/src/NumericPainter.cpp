// The numeric thematic map: statistics, class limits, the class-breaks
// renderer, the legend counts, the limit texts and the items sheet.
#include "common/Unit11Globals.h"
#include "shell/tabela.h"
#include "shell/StarterMap.h"
#include "shell/Unit10.h"
#include "shell/Unit7.h"
#include "common/tela1Globals.h"
#include "common/ClassLimits.h"
#include "common/MapViewState.h"
#include "common/ThematicState.h"
#include "shell/Toolbar.h"
#include "thematic/Unit14.h"
#include "thematic/Unit18.h"
#include "shell/faixas.h"
#include "thematic/procura.h"

#include <maplt/layer.h>
#include <win/text.h>

#include <cmath>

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

// One row of the items sheet.
struct SheetRow {
    int row;
    QString code, name, valueText;
    double value;
};

RangeValues userRanges()
{
    RangeValues r{};
    for (int n = 1; n <= 9; ++n) win::TryStrToFloat(Form18->Bound(n)->Text(), r[n]);
    return r;
}

void runQuery(bde::TQuery& q, const QString& folder, const QStringList& lines)
{
    q.SQL.Clear();
    q.Close();
    q.setDatabaseName(folder);
    for (const QString& l : lines) q.SQL.Add(l);
    q.Open();
}

QString plainOrTwoDecimals(double v)
{
    return VariableDecimals == 0 ? TwoDecimalText(v) : win::FloatToStr(v);
}

QString upperLimitText(double lowerOfNext)
{
    return VariableDecimals == 0 ? TwoDecimalText(lowerOfNext / 100 - 0.01)
                                 : win::FloatToStr(lowerOfNext - 1);
}

QString countText(int n) { return QStringLiteral("(") + win::IntToStr(n) + QStringLiteral(")"); }

int classCount(int k)
{
    const int counts[] = {ClassUnitCount1, ClassUnitCount2, ClassUnitCount3, ClassUnitCount4,
                          ClassUnitCount5};
    return counts[k - 1];
}

} // namespace

QString RendererField(const maplt::MapLayer& layer)
{
    int item;
    switch (VariableSource) {
    case 1: item = rea->StringGrid5->Row() + 11; break;
    case 2: item = rea->StringGrid4->Row() + 11; break;
    case 3:
    case 4:
        if (VariableFieldNumber < 1 || VariableFieldNumber > 250)
            throw maplt::EMapError(QStringLiteral("Variável não encontrada na tabela %1").arg(BaseDbfName));
        item = VariableFieldNumber + 10;
        break;
    default: return {};
    }
    const maplt::Strings fields = layer.Fields();
    if (item < 0 || item >= fields.Count())
        throw maplt::EMapError(QStringLiteral("Variável não encontrada na tabela %1").arg(BaseDbfName));
    return fields.Item(item);
}

void FitSheetRows(f1book::TF1Book* sheet, int lastRow)
{
    if (lastRow > sheet->MaxRow()) sheet->SetMaxRow(lastRow);
}

void ClearSheet(f1book::TF1Book* sheet)
{
    sheet->SetShowVScrollBar(1);
    sheet->ClearAll();
}

namespace {

void writeSheetRow(f1book::TF1Book* sheet, const SheetRow& r)
{
    sheet->SetTextRC(r.row, 1, r.code);
    const QChar first = GeoFileName.isEmpty() ? QChar() : GeoFileName[0];
    const bool sectorFile = first >= QLatin1Char('1') && first <= QLatin1Char('9') &&
                            (GeoFileName.size() == 7 || GeoFileName.mid(7, 1) == QLatin1String("A") ||
                             GeoFileName.mid(7, 1) == QLatin1String("R"));
    sheet->SetTextRC(r.row, 2, sectorFile ? ItemNamePrefix : r.name);
    sheet->SetRow(r.row);
    sheet->SetCol(3);
    if (VariableDecimals == 0) {
        sheet->SetNumberFormat(QStringLiteral("### ### ##0,00"));
        sheet->SetNumber(r.value / 100);
    } else {
        sheet->SetNumberFormat(QStringLiteral("## ### ### ##0"));
        sheet->SetNumber(r.value);
    }
    // A code value shows its description; the first matching line wins.
    const QString key = win::Trim(r.valueText);
    vcl::TStrings* codes = Form1->ListBox8->Items();
    for (int j = codes->Count() - 1; j >= 0; --j) {
        const QString line = codes->Strings(j);
        if (key == win::Trim(line.left(15))) sheet->SetText(line.mid(16, 170));
    }
    if (r.value < 0) sheet->SetText(r.valueText);
}

void paint()
{
    // 1. Paths are used as they are (no short form on this system).
    const QString folder = DataDir;
    const QString field = CurrentVariable;
    const QString table = BaseDbfName;
    const RangeValues ranges = userRanges();
    bde::TQuery& q = *Form1->Query1;

    // 2.
    MapDrawState = 2;
    MapPainted = 1;

    // 3. Statistics.
    Form1->Session1->setPrivateDir(AppDir);
    runQuery(q, folder, StatisticsQueryLines(field, table, false));
    double minimum = q.Fields[0].AsFloat();
    double maximum = q.Fields[1].AsFloat();
    int count = q.Fields[2].AsInteger();
    double mean;
    if (count == 1) {
        mean = maximum;
    } else {
        runQuery(q, folder, StatisticsQueryLines(field, table, true));
        count = q.Fields[2].AsInteger();
        minimum = q.Fields[0].AsFloat();
        maximum = q.Fields[1].AsFloat();
        mean = q.Fields[4].AsFloat();
    }
    UnitCount = count;
    if (VariableDecimals == 0) {
        minimum /= 100;
        maximum /= 100;
        mean /= 100;
    }
    mean = CutTwoDecimals(mean);

    // 4. Ordered values.
    runQuery(q, folder, OrderedValueQueryLines(field, table));
    const int rows = q.RecordCount();
    PaintedRowCount = rows;
    SortedValueTexts->Clear();
    SpecialRowsPresent = 0;
    ClassUnitCount1 = ClassUnitCount2 = ClassUnitCount3 = ClassUnitCount4 = ClassUnitCount5 = OtherUnitCount =
        0;
    SpecialRowCount = 0;

    // 5. Per unit.
    double squares = 0;
    std::vector<SheetRow> sheetRows;
    sheetRows.reserve(size_t(rows));
    int position = 0;
    for (q.First(); !q.Eof(); q.Next(), ++position) {
        const QString code = q.Fields[0].AsString();
        const QString valueText = q.Fields[2].AsString();
        const double v = q.Fields[2].AsFloat();
        if (IsSpecialRow(code, valueText)) {
            SpecialRowsPresent = 1;
            ++SpecialRowCount;
        } else {
            const double shown = VariableDecimals == 0 ? v / 100 : v;
            squares += (shown - mean) * (shown - mean);
        }
        SortedValueTexts->Add(valueText);
        OthersRowShown = 1;
        if (UserRangesOn == 1) CountIntoRanges(v, ranges);
        if (ClassCount == 1) {
            const double low = VariableDecimals == 0 ? ranges[1] * 100 : ranges[1];
            const double high = VariableDecimals == 0 ? ranges[2] * 100 : ranges[2];
            if (UserRangesOn == 1 && low <= v && v <= high)
                sheetRows.push_back({9 + int(sheetRows.size()), code, q.Fields[1].AsString(), valueText, v});
        } else {
            sheetRows.push_back({9 + position, code, q.Fields[1].AsString(), valueText, v});
        }
    }
    // The user-range counts, shown as they are now.
    const int rangeCounts[6] = {
        0, ClassUnitCount1, ClassUnitCount2, ClassUnitCount3, ClassUnitCount4, ClassUnitCount5};
    const int rangeOthers =
        rows - (ClassUnitCount1 + ClassUnitCount2 + ClassUnitCount3 + ClassUnitCount4 + ClassUnitCount5);

    // 6. Dispersion (a single unit, or none, is taken as two).
    const int n = count <= 1 ? 2 : count;
    const double deviation = std::sqrt(squares / (n - 1));
    const double variation = mean == 0 ? 0 : deviation / mean * 100;

    // 7. Layer and renderer.
    q.Close();
    Form1->Session1->Close();
    auto layer = std::make_shared<maplt::MapLayer>();
    layer->SetFile(folder + QStringLiteral("\\") + BaseDbfName);
    layer->Symbol.Color = 0xFFFFFF;
    layer->Symbol.outlineColor = 0;
    if (!Form7->MapLT1->Layers.Add(layer)) throw maplt::EMapError(layer->ErrorText());
    auto shown = Form7->MapLT1->Layers.Item(BaseFileName);
    if (!shown) throw maplt::EMapError(QStringLiteral("Camada %1 não encontrada").arg(BaseFileName));
    auto renderer = std::make_shared<maplt::ClassBreaksRenderer>();
    const QString rField = RendererField(*shown);
    if (!rField.isEmpty()) renderer->Field = rField;
    renderer->setBreakCount(RendererBreakCount());
    if (UserRangesOn == 0) {
        ClassUnitCount1 = ClassUnitCount2 = ClassUnitCount3 = ClassUnitCount4 = ClassUnitCount5 =
            OtherUnitCount = 0;
        CountLimits.fill(0);
    }

    // 8. Class limits.
    ComputeClassLimits(count, ranges);
    AdjustCountLimits();

    // 9. Counts.
    CountByLimits();

    // 11 (colours first: everything that can fail is done before a window
    // changes).
    const Swatches swatches = ColourRenderer(*renderer);
    shown->Renderer = renderer;

    // Windows: statistics.
    Form14->Panel1->SetCaption(win::FloatToStr(minimum));
    Form14->Panel2->SetCaption(win::FloatToStr(maximum));
    Form14->Panel3->SetCaption(win::FloatToStr(mean));
    Form14->Panel4->SetCaption(win::FloatToStr(CutTwoDecimals(deviation)));
    Form14->Panel5->SetCaption(win::FloatToStr(CutTwoDecimals(variation)));

    // Count labels.
    for (int l = 21; l <= 27; ++l) Form10->CountLabel(l)->SetVisible(false);
    if (UserRangesOn == 1) {
        const int c = ClassCount;
        Form10->Label21->SetVisible(true);
        for (int k = 1; k <= c; ++k) {
            Form10->CountLabel(21 + k)->SetCaption(countText(rangeCounts[k]));
            Form10->CountLabel(21 + k)->SetVisible(true);
        }
        Form10->Label27->SetCaption(countText(rangeOthers));
        if (rangeOthers > 0) {
            Form10->Label27->SetVisible(true);
            Form10->Label1->SetVisible(true);
            Form10->Panel7->SetVisible(true);
        }
    } else {
        for (int k = 1; k <= ClassCount; ++k) {
            Form10->CountLabel(21 + k)->SetCaption(countText(classCount(k)));
            Form10->CountLabel(21 + k)->SetVisible(true);
        }
        Form10->Label27->SetCaption(countText(OtherUnitCount));
        Form10->Label21->SetVisible(true);
        Form10->Label27->SetVisible(SpecialRowsPresent == 1);
        Form10->Label1->SetVisible(true);
        Form10->Panel7->SetVisible(true);
    }

    // Items sheet.
    f1book::TF1Book* sheet = Form4->F1Book1;
    FitSheetRows(sheet, rows + 10 + Form1->Memo2->Lines()->Count());
    for (const SheetRow& r : sheetRows) writeSheetRow(sheet, r);
    SheetRowCount = ClassCount == 1 ? int(sheetRows.size()) : rows;
    for (int j = 0; j < Form1->Memo2->Lines()->Count(); ++j)
        sheet->SetTextRC(SheetRowCount + 10 + j, 1, Form1->Memo2->Lines()->Strings(j));

    // 10. Limit texts.
    const QString zero = VariableDecimals == 0 ? QStringLiteral("0,00") : QStringLiteral("0");
    if (UserRangesOn == 1) {
        const double e1 = ranges[1];
        if (VariableDecimals == 0)
            Form3->Edit7->SetText(TwoDecimalText(e1));
        else
            Form3->Edit7->SetText(e1 < 0 ? QStringLiteral("0") : Form18->Edit1->Text());
        Form3->Edit8->SetText(plainOrTwoDecimals(ranges[2]));
    } else {
        const QString e = SortedValueTexts->Count() > 0 ? SortedValueTexts->Item(0) : QString();
        double ev = 0;
        win::TryStrToFloat(e, ev);
        const bool code = VariableDecimals == 0 ? SentinelHundredthsTexts().contains(e) : IsSentinelText(e);
        if (ev < 0 || code || count < 9) {
            Form3->Edit7->SetText(zero);
            Form18->Edit1->SetText(zero);
        } else if (VariableDecimals == 0) {
            Form3->Edit7->SetText(TwoDecimalText(ev / 100));
            Form18->Edit1->SetText(Form3->Edit7->Text());
        } else {
            Form3->Edit7->SetText(e);
            Form18->Edit1->SetText(e);
        }
        Form3->Edit8->SetText(upperLimitText(ClassBreaks[1]));
        if (VariableDecimals != 0) {
            double e8 = 0, e7 = 0;
            win::TryStrToFloat(Form3->Edit8->Text(), e8);
            win::TryStrToFloat(Form3->Edit7->Text(), e7);
            if (!(e8 > e7)) Form3->Edit7->SetText(Form3->Edit8->Text());
        }
    }
    auto lower = [](double b) { return plainOrTwoDecimals(VariableDecimals == 0 ? b / 100 : b); };
    Form3->Edit9->SetText(lower(ClassBreaks[1]));
    Form3->Edit10->SetText(upperLimitText(ClassBreaks[2]));
    Form3->Edit11->SetText(lower(ClassBreaks[2]));
    Form3->Edit12->SetText(upperLimitText(ClassBreaks[3]));
    Form3->Edit13->SetText(lower(ClassBreaks[3]));
    Form3->Edit14->SetText(upperLimitText(ClassBreaks[4]));
    Form3->Edit15->SetText(lower(ClassBreaks[4]));

    // 11. Swatches and commands.
    for (int k = 1; k <= swatches.shown; ++k) Form3->Swatch(k)->SetColor(swatches.colour[k]);
    for (int k = 1; k <= 5; ++k) Form3->Swatch(k)->SetVisible(true);
    toolbarButton(ToolbarButton::LayeredMap)->SetEnabled(true);
    toolbarButton(ToolbarButton::MunicipalTable)->SetEnabled(true);
    ToolbarItem(QStringLiteral("Mostratabelademunicpios1"))->SetEnabled(true);
    Form1->TodosMesorregiesdedeterminadasUnidadesdaFederao1->SetEnabled(true);
    Form1->Seleodetensgeogrficoporunidadesgeogrfica2->SetEnabled(true);
    toolbarButton(ToolbarButton::AboutBases)->SetEnabled(true);
    ToolbarItem(QStringLiteral("Faixas1"))->SetEnabled(true);
    const bool numeric = VariableTypeFlag != QLatin1String("c");
    toolbarButton(ToolbarButton::Statistics)->SetEnabled(numeric);
    for (const char* name :
         {"Estatsticas1", "N21", "Percentis1", "N31", "Faixa1", "Valorunitrio1", "Novasfaixais1"})
        ToolbarItem(QString::fromLatin1(name))->SetEnabled(numeric);
    ToolbarItem(QStringLiteral("Selcionacategorias1"))->SetEnabled(!numeric);
    ToolbarItem(QStringLiteral("Selecionacategorias1"))->SetEnabled(!numeric);
    Form7->Show();
    Form7->MapLT1->Refresh();
}

} // namespace

void TForm1::RenderBtnClick(vcl::TObject*)
{
    if (!SortedValueTexts) SortedValueTexts = std::make_shared<maplt::Strings>();
    const PaintState before;
    try {
        paint();
    } catch (const std::exception& e) {
        // A failed paint leaves the previous map and its state, and says why
        // once.
        Query1->Close();
        before.restore();
        vcl::Screen->SetCursor(vcl::crDefault);
        vcl::Application->ShowException(e);
        return;
    }
    vcl::Screen->SetCursor(vcl::crDefault);
}

} // namespace census
