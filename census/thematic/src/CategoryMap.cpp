// The categorical thematic map: every category of the variable's category
// file in its own colour (all of them, or the chosen ones with the others
// white), the category legend, the items sheet and the value sheet. The
// paint reads its inputs, queries the table and computes the counts, colours
// and legend rows as values before one step writes them into the shared
// state and the windows.
#include "common/CategoryMapRules.h"
#include "common/DataFolderGuard.h"
#include "common/FileNameState.h"
#include "common/SelectionState.h"
#include "shell/tabela.h"
#include "shell/Unit16.h"
#include "shell/StarterMap.h"
#include "shell/Unit7.h"
#include "common/FolderState.h"
#include "common/SessionState.h"
#include "common/ClassLimits.h"
#include "common/ColourRamps.h"
#include "thematic/PaintSupport.h"
#include "panels/Unit29.h"
#include "panels/Unit30.h"
#include "common/ThematicState.h"
#include "thematic/ChosenVariable.h"
#include "variables/procura.h"

#include <bde/column_queries.h>
#include <maplt/layer.h>
#include <win/files.h>
#include <win/path.h>
#include <win/text.h>
#include <win/language.h>

#include <QFile>

namespace census {

namespace {

// The category file's lines are cut to this many characters.
constexpr int kCategoryLineLength = 80;

// The items sheet's code and name columns (its first row and value column
// are the painters' shared layout).
constexpr int kItemCodeColumn = 1;
constexpr int kItemNameColumn = 2;
// The source notes start this many rows below the items' count.
constexpr int kNotesRowOffset = 10;

// The legend picture: a grey ground with white small texts, a colour box and
// the count per row.
constexpr maplt::TColor kPictureGround = 0x808080;
constexpr int kPictureGroundSize = 378;
constexpr int kPictureFontSize = 6;
constexpr int kPictureNameX = 40;
constexpr int kPictureCountX = 230;
constexpr int kPictureBoxLeft = 16;
constexpr int kPictureBoxRight = 33;
constexpr int kPictureBoxHeight = 10;
constexpr int kPictureRowStep = 15;

// The lines of the category file, each cut to 80 characters.
QStringList readCategoryFile(const QString& file)
{
    QFile f(win::resolvePath(file));
    if (!f.open(QIODevice::ReadOnly))
        throw win::EInOutError(QStringLiteral("File not found: %1").arg(file), 2);
    QList<QByteArray> raw = f.readAll().split('\n');
    if (raw.size() > 1 && raw.back().isEmpty()) raw.removeLast();
    QStringList lines;
    for (QByteArray& l : raw) {
        if (l.endsWith('\r')) l.chop(1);
        lines << win::column(l, 1, kCategoryLineLength);
    }
    for (const QString& l : lines)
        if (CategoryCode(l) < 0)
            throw win::EConvertError(win::translated("'%1' is not a valid integer value").arg(l.left(3)));
    return lines;
}

bool isSectorFile()
{
    const QChar first = GeoFileName.isEmpty() ? QChar() : GeoFileName[0];
    return first >= QLatin1Char('1') && first <= QLatin1Char('9') &&
           (GeoFileName.size() == 7 || GeoFileName.mid(7, 1) == QLatin1String("R"));
}

// The category lines in the order the chooser keeps them (its list is
// sorted).
QStringList inChooserOrder(const QStringList& lines)
{
    vcl::TStrings order(*Form30->ListBox1->Items());
    order.Clear();
    for (const QString& l : lines) order.Add(l);
    return order.toStringList();
}

// What the paint works from, read before anything changes.
struct CategoryPaintInputs {
    bool chosenMode = false;
    QString folder, table, layerName, field;
    QStringList lines;      // the category file's, in its order
    QStringList categories; // the same lines in the chooser's order
    QStringList chosen;     // the chosen categories
    QStringList codeList;   // the descriptions of code values
    QStringList notes;      // the source notes under the items sheet
    bool sectorNames = false;
    QString itemNamePrefix;
    int diverging = 0;
    Colour rampStart = 0, rampEnd = 0;
    bool outline = false;
    bool secondTitleLine = false, thirdTitleLine = false;
    // The figures of the paint in force, which a paint of the chosen
    // categories keeps.
    std::vector<int> paintedCounts;
    int paintedRowCount = 0;
    int specialRowCount = 0;
    bool specialRowsPresent = false;
};

CategoryPaintInputs readCategoryInputs()
{
    CategoryPaintInputs in;
    in.chosenMode = CategoryMapPainted == 1;
    in.folder = DataDir;
    in.table = BaseDbfName;
    in.layerName = BaseFileName;
    in.field = CurrentVariable;
    in.lines = readCategoryFile(DataDir + QStringLiteral("\\") + BaseFileName + QStringLiteral("_") +
                                win::IntToStr(ChosenVariableIndex) + QStringLiteral(".txt"));
    in.categories = inChooserOrder(in.lines);
    in.chosen = rea->ListBox3->Items()->toStringList();
    in.codeList = Form1->ListBox8->Items()->toStringList();
    in.notes = Form1->Memo2->Lines()->toStringList();
    in.sectorNames = isSectorFile();
    in.itemNamePrefix = ItemNamePrefix;
    in.diverging = DivergingScheme;
    in.rampStart = RampStartColor;
    in.rampEnd = RampEndColor;
    in.outline = OutlineOn != 0;
    const vcl::TStrings* title = Form29->Memo1->Lines();
    in.secondTitleLine = title->Count() > 1 && !title->Strings(1).isEmpty();
    in.thirdTitleLine = title->Count() > 2 && !title->Strings(2).isEmpty();
    in.paintedCounts = CategoryCounts;
    in.paintedRowCount = PaintedRowCount.toInt();
    in.specialRowCount = SpecialRowCount;
    in.specialRowsPresent = SpecialRowsPresent == 1;
    return in;
}

// The table's items in the variable's order, code values of no value left
// out.
struct TableItems {
    int recordCount = 0;
    QStringList codes, names;
    std::vector<CategoryItem> values;
};

TableItems queryItems(const CategoryPaintInputs& in)
{
    rea->Session1->setPrivateDir(AppDir);
    bde::TColumnOrder q;
    q.setDatabaseName(in.folder);
    q.setTableName(in.table);
    q.setColumns({QStringLiteral("ID_"), QStringLiteral("NAME1_"), in.field});
    q.setOrderField(in.field);
    q.setExcluded({SentinelValues().first()});
    q.Open();
    TableItems t;
    t.recordCount = q.RecordCount();
    for (q.First(); !q.Eof(); q.Next()) {
        t.codes << q.Fields[0].AsString();
        t.names << q.Fields[1].AsString();
        t.values.push_back({q.Fields[2].AsString(), q.Fields[2].AsFloat()});
    }
    q.Close();
    return t;
}

// Everything a paint computed, ready to be written.
struct CategoryPaint {
    std::vector<int> codes;
    TableItems items;    // all categories only
    CategoryTally tally; // all categories only
    CategoryLegend legend;
};

// The query and the figures: everything that can fail on the table, before a
// window or the shared state changes.
CategoryPaint computePaint(const CategoryPaintInputs& in)
{
    CategoryPaint p;
    for (const QString& c : in.categories) p.codes.push_back(CategoryCode(c));
    CategoryLegendInputs legend;
    legend.categories = in.categories;
    legend.chosenMode = in.chosenMode;
    legend.chosen = in.chosen;
    legend.colours = CategoryColours(int(in.categories.size()), in.diverging, in.rampStart, in.rampEnd);
    if (in.chosenMode) {
        legend.counts = in.paintedCounts;
        legend.paintedRowCount = in.paintedRowCount;
        legend.specialRowCount = in.specialRowCount;
        legend.specialRowsPresent = in.specialRowsPresent;
    } else {
        p.items = queryItems(in);
        p.tally = TallyCategories(in.categories, p.items.values, in.codeList);
        legend.counts = p.tally.counts;
        legend.paintedRowCount = p.items.recordCount;
        legend.specialRowCount = p.tally.specialRowCount;
        legend.specialRowsPresent = p.tally.specialRowCount > 0;
    }
    p.legend = LayOutCategoryLegend(legend);
    return p;
}

// ---- Writing the results ------------------------------------------------

// The items sheet of a paint of all categories: code, name and category of
// every item, then the source notes.
void writeItemsSheet(const CategoryPaint& p, const CategoryPaintInputs& in)
{
    f1book::TF1Book* sheet = Form4->F1Book1;
    ClearSheet(sheet);
    const int rows = p.items.recordCount;
    FitSheetRows(sheet, rows + kNotesRowOffset + int(in.notes.size()));
    for (qsizetype i = 0; i < p.items.codes.size(); ++i) {
        const int row = int(i) + kFirstItemRow;
        sheet->SetTextRC(row, kItemCodeColumn, p.items.codes[i]);
        sheet->SetTextRC(row, kItemNameColumn, in.sectorNames ? in.itemNamePrefix : p.items.names[i]);
        sheet->SetTextRC(row, kItemValueColumn, p.tally.texts[size_t(i)]);
    }
    for (qsizetype j = 0; j < in.notes.size(); ++j)
        sheet->SetTextRC(rows + kNotesRowOffset + int(j), 1, in.notes[j]);
}

// The figures a paint of all categories leaves in force.
void storeTally(const CategoryPaint& p)
{
    PaintedRowCount = p.items.recordCount;
    SortedValueTexts->Clear();
    SpecialRowsPresent = p.tally.specialRowCount > 0 ? 1 : 0;
    CategoryCounts = p.tally.counts;
    ClassUnitCount1 = ClassUnitCount2 = ClassUnitCount3 = ClassUnitCount4 = ClassUnitCount5 = OtherUnitCount =
        0;
    SpecialRowCount = p.tally.specialRowCount;
    SheetRowCount = p.items.recordCount;
}

// The table's layer with the renderer of the categories; raises EMapError
// when the layer or its field is missing.
void paintLayer(const CategoryPaint& p, const CategoryPaintInputs& in)
{
    maplt::TMapLT* map = Form7->MapLT1;
    auto layer = std::make_shared<maplt::MapLayer>();
    layer->SetFile(in.folder + QStringLiteral("\\") + in.table);
    layer->Symbol.Color = kNoCategoryColour;
    layer->Symbol.outlineColor = 0;
    if (!map->Layers.Add(layer)) throw maplt::EMapError(layer->ErrorText());
    auto shown = map->Layers.Item(in.layerName);
    if (!shown) throw maplt::EMapError(QStringLiteral("Camada %1 não encontrada").arg(in.layerName));
    auto renderer = std::make_shared<maplt::ClassBreaksRenderer>();
    const QString field = RendererField(*shown);
    if (!field.isEmpty()) renderer->Field = field;
    BreakByCategories(*renderer, p.codes, p.legend.colours, in.outline);
    shown->Renderer = renderer;
}

// The legend window's rows and the legend picture: the same rows on a grey
// ground.
void showLegend(const CategoryPaint& p, const CategoryPaintInputs& in)
{
    const CategoryLegend& legend = p.legend;
    Form29->SetHeight(CategoryLegendHeight(in.chosenMode, legend.categoryRows));
    Form16->SetWidth(Form29->Width());
    Form16->SetHeight(CategoryPictureHeight(int(p.codes.size())));
    vcl::TCanvas* canvas = Form16->Image1->Canvas();
    canvas->Brush.Color = kPictureGround;
    canvas->Brush.Style = vcl::bsSolid;
    canvas->FillRect({0, 0, kPictureGroundSize, kPictureGroundSize});
    canvas->Font.SetName(QStringLiteral("Small Fonts"));
    canvas->Font.SetSize(kPictureFontSize);
    canvas->Font.SetColor(0xFFFFFF);
    int y = CategoryPictureTop(in.secondTitleLine, in.thirdTitleLine);
    for (const CategoryLegendRow& r : legend.rows) {
        Form29->AddRow(r.colour, r.name, r.count);
        canvas->Brush.Style = vcl::bsClear;
        canvas->TextOut(kPictureNameX, y, QStringLiteral("  ") + r.pictureName);
        canvas->TextOut(kPictureCountX, y, QStringLiteral("(%1)").arg(r.count));
        canvas->Brush.Style = vcl::bsSolid;
        canvas->Brush.Color = r.colour;
        canvas->Rectangle(kPictureBoxLeft, y, kPictureBoxRight, y + kPictureBoxHeight);
        y += kPictureRowStep;
    }
}

// The one step that writes: the chooser's list, the map's layers, the items
// sheet and the figures, the legend and the value sheet.
void publishPaint(const CategoryPaint& p, const CategoryPaintInputs& in)
{
    Form29->HideRows();
    vcl::TStrings* categories = Form30->ListBox1->Items();
    categories->Clear();
    for (const QString& l : in.lines) categories->Add(l);
    maplt::TMapLT* map = Form7->MapLT1;
    for (int i = map->Layers.Count() - 1; i >= 0; --i) map->Layers.Remove(i);
    if (!in.chosenMode) {
        // A paint of all categories lists them all as chosen.
        rea->ListBox3->Clear();
        for (const QString& l : in.lines) rea->ListBox3->Items()->Add(l);
        writeItemsSheet(p, in);
        storeTally(p);
    }
    const size_t n = p.codes.size();
    if (CategoryCounts.size() < n + 1) CategoryCounts.resize(n + 1, 0);

    rea->Session1->Close();
    paintLayer(p, in);
    CategoryColors.assign(p.legend.colours.begin(), p.legend.colours.end());
    if (in.chosenMode) {
        ClassUnitCount1 = p.legend.chosenUnitCount;
        CategoryCounts[n] = p.legend.othersCount;
    }
    showLegend(p, in);

    // The value sheet always follows the paint.
    MapPainted = 1;
    FillValueSheet(PaintedRowCount.toInt());
    map->Refresh();
}

void paintCategories()
{
    const CategoryPaintInputs in = readCategoryInputs();
    const CategoryPaint p = computePaint(in);
    publishPaint(p, in);
}

} // namespace

void PaintCategoryMap()
{
    if (!SortedValueTexts) SortedValueTexts = std::make_shared<maplt::Strings>();
    try {
        paintCategories();
    } catch (const std::exception& e) {
        vcl::Screen->SetCursor(vcl::crDefault);
        ShowCommandFailure(e);
    }
}

} // namespace census
