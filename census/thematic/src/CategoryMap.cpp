// The categorical thematic map: every category of the variable's category
// file in its own colour (all of them, or the chosen ones with the others
// white), the category legend, the items sheet and the value sheet.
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
#include "thematic/Unit29.h"
#include "thematic/Unit30.h"
#include "common/ThematicState.h"
#include "thematic/procura.h"

#include <maplt/layer.h>
#include <win/files.h>
#include <win/path.h>
#include <win/text.h>
#include <win/language.h>

#include <QFile>

namespace census {

namespace {

constexpr maplt::TColor kWhite = 0xFFFFFF;

// A category line's code (characters 1-3), or -1 when they are no number.
int categoryCode(const QString& line)
{
    int code = -1;
    return win::TryStrToInt(line.left(3).trimmed(), code) ? code : -1;
}

QString categoryName(const QString& line) { return line.mid(6, 74); }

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
        lines << win::column(l, 1, 80);
    }
    for (const QString& l : lines)
        if (categoryCode(l) < 0)
            throw win::EConvertError(win::translated("'%1' is not a valid integer value").arg(l.left(3)));
    return lines;
}

bool isSectorFile()
{
    const QChar first = GeoFileName.isEmpty() ? QChar() : GeoFileName[0];
    return first >= QLatin1Char('1') && first <= QLatin1Char('9') &&
           (GeoFileName.size() == 7 || GeoFileName.mid(7, 1) == QLatin1String("R"));
}

void paintCategories()
{
    const bool chosenMode = CategoryMapPainted == 1;
    // The category file is read before anything changes; its lines fill the
    // category chooser.
    Form29->HideRows();
    const QString file = DataDir + QStringLiteral("\\") + BaseFileName + QStringLiteral("_") +
                         win::IntToStr(ChosenVariableIndex) + QStringLiteral(".txt");
    const QStringList lines = readCategoryFile(file);
    vcl::TStrings* categories = Form30->ListBox1->Items();
    categories->Clear();
    for (const QString& l : lines) categories->Add(l);
    const int n = categories->Count();
    std::vector<int> codes(static_cast<size_t>(n));
    for (int j = 0; j < n; ++j) codes[size_t(j)] = categoryCode(categories->Strings(j));

    // Every layer goes; a paint of all categories lists them all as chosen.
    maplt::TMapLT* map = Form7->MapLT1;
    for (int i = map->Layers.Count() - 1; i >= 0; --i) map->Layers.Remove(i);
    if (!chosenMode) {
        rea->ListBox3->Clear();
        for (const QString& l : lines) rea->ListBox3->Items()->Add(l);
    }

    // All categories: the table is read in the variable's order, each item
    // counted into its category and written to the items sheet.
    if (!chosenMode) {
        f1book::TF1Book* sheet = Form4->F1Book1;
        ClearSheet(sheet);
        rea->Session1->setPrivateDir(AppDir);
        bde::TQuery& q = *rea->Query1;
        q.SQL.Clear();
        q.Close();
        q.setDatabaseName(DataDir);
        q.SQL.Add(QStringLiteral("SELECT ID_,NAME1_,") + CurrentVariable + QStringLiteral(" from ") +
                  QuotedTableName(BaseDbfName));
        q.SQL.Add(QStringLiteral("where"));
        q.SQL.Add(CurrentVariable + QStringLiteral("<> 99999999999999"));
        q.SQL.Add(QStringLiteral("order by ") + CurrentVariable);
        q.Open();
        const int rows = q.RecordCount();
        FitSheetRows(sheet, rows + 10 + Form1->Memo2->Lines()->Count());
        PaintedRowCount = rows;
        SortedValueTexts->Clear();
        SpecialRowsPresent = 0;
        CategoryCounts.assign(size_t(n) + 1, 0);
        ClassUnitCount1 = ClassUnitCount2 = ClassUnitCount3 = ClassUnitCount4 = ClassUnitCount5 =
            OtherUnitCount = 0;
        SpecialRowCount = 0;
        vcl::TStrings* codeList = Form1->ListBox8->Items();
        int i = 0;
        for (q.First(); !q.Eof(); q.Next(), ++i) {
            const QString valueText = q.Fields[2].AsString();
            const double v = q.Fields[2].AsFloat();
            const int row = i + 9;
            sheet->SetTextRC(row, 1, q.Fields[0].AsString());
            sheet->SetTextRC(row, 2, isSectorFile() ? ItemNamePrefix : q.Fields[1].AsString());
            QString text;
            // An item is painted and counted by its exact code; one whose
            // code is in no category has no information.
            int category = -1;
            for (int j = 0; j < n; ++j)
                if (double(codes[size_t(j)]) == v) {
                    category = j;
                    break;
                }
            if (category >= 0) {
                text = categoryName(categories->Strings(category));
                ++CategoryCounts[size_t(category)];
            } else {
                SpecialRowsPresent = 1;
                ++SpecialRowCount;
            }
            for (int l = 0; l < codeList->Count(); ++l)
                if (win::Trim(codeList->Strings(l).left(15)) == win::Trim(valueText)) {
                    text = codeList->Strings(l).mid(16, 170);
                    break;
                }
            if (v < 0) text = valueText;
            sheet->SetTextRC(row, 3, text);
        }
        SheetRowCount = rows;
        for (int j = 0; j < Form1->Memo2->Lines()->Count(); ++j)
            sheet->SetTextRC(rows + 10 + j, 1, Form1->Memo2->Lines()->Strings(j));
        q.Close();
    }
    if (CategoryCounts.size() < size_t(n) + 1) CategoryCounts.resize(size_t(n) + 1, 0);

    // The table's layer and its renderer.
    rea->Session1->Close();
    auto layer = std::make_shared<maplt::MapLayer>();
    layer->SetFile(DataDir + QStringLiteral("\\") + BaseDbfName);
    layer->Symbol.Color = kWhite;
    layer->Symbol.outlineColor = 0;
    if (!map->Layers.Add(layer)) throw maplt::EMapError(layer->ErrorText());
    auto shown = map->Layers.Item(BaseFileName);
    if (!shown) throw maplt::EMapError(QStringLiteral("Camada %1 não encontrada").arg(BaseFileName));
    auto renderer = std::make_shared<maplt::ClassBreaksRenderer>();
    const QString field = RendererField(*shown);
    if (!field.isEmpty()) renderer->Field = field;

    // Category j is exactly its code: its symbol 2j+1 lies between
    // the breaks code and code+1; every value between categories, and every
    // value past the last one, takes a white symbol.
    renderer->setBreakCount(2 * n);
    for (int j = 0; j < n; ++j) {
        renderer->Break(2 * j, codes[size_t(j)]);
        renderer->Break(2 * j + 1, codes[size_t(j)] + 1.0);
    }
    for (int s = 0; s < renderer->SymbolCount(); ++s) {
        renderer->Symbol(s).Outline = OutlineOn != 0;
        renderer->Symbol(s).Color = kWhite;
    }
    std::vector<maplt::TColor> colours = CategoryColours(n, DivergingScheme, RampStartColor, RampEndColor);
    if (chosenMode) {
        vcl::TStrings* chosen = rea->ListBox3->Items();
        for (int j = 0; j < n; ++j) {
            bool kept = false;
            for (int k = 0; k < chosen->Count(); ++k)
                kept = kept || categoryCode(chosen->Strings(k)) == codes[size_t(j)];
            if (!kept) colours[size_t(j)] = kWhite;
        }
    }
    for (int j = 0; j < n; ++j) renderer->Symbol(2 * j + 1).Color = colours[size_t(j)];
    shown->Renderer = renderer;

    // The legend rows and the colour table.
    CategoryColors.assign(colours.begin(), colours.end());
    struct LegendRow {
        maplt::TColor colour;
        QString name, pictureName;
        int count;
    };
    std::vector<LegendRow> rows;
    int categoryRows = 0;
    if (chosenMode) {
        ClassUnitCount1 = 0;
        for (int j = 0; j < n; ++j)
            if (colours[size_t(j)] != kWhite) {
                const QString name = categoryName(categories->Strings(j));
                rows.push_back({colours[size_t(j)], name, name, CategoryCounts[size_t(j)]});
                ClassUnitCount1 += CategoryCounts[size_t(j)];
                ++categoryRows;
            }
        const int others = PaintedRowCount.toInt() - ClassUnitCount1 - SpecialRowCount;
        CategoryCounts[size_t(n)] = others > 0 ? others : 0;
        rows.push_back({kWhite, QStringLiteral("outras categorias  "), QStringLiteral(" outras categorias "),
                        CategoryCounts[size_t(n)]});
    } else {
        for (int j = 0; j < n; ++j) {
            const QString name = categoryName(categories->Strings(j));
            rows.push_back({colours[size_t(j)], name, name, CategoryCounts[size_t(j)]});
            ++categoryRows;
        }
    }
    if (SpecialRowsPresent == 1)
        rows.push_back({kWhite, QStringLiteral("não existe informação "),
                        QStringLiteral("não existe informação "), SpecialRowCount});
    Form29->SetHeight((chosenMode ? 133 : 113) + 20 * categoryRows);

    // The legend picture: the same rows on a grey ground.
    Form16->SetWidth(Form29->Width());
    Form16->SetHeight(n >= 5 ? 25 * n + 30 : 50 * n + 20);
    vcl::TCanvas* canvas = Form16->Image1->Canvas();
    canvas->Brush.Color = 0x808080;
    canvas->Brush.Style = vcl::bsSolid;
    canvas->FillRect({0, 0, 378, 378});
    canvas->Font.SetName(QStringLiteral("Small Fonts"));
    canvas->Font.SetSize(6);
    canvas->Font.SetColor(0xFFFFFF);
    const vcl::TStrings* memo = Form29->Memo1->Lines();
    const bool second = memo->Count() > 1 && !memo->Strings(1).isEmpty();
    const bool third = memo->Count() > 2 && !memo->Strings(2).isEmpty();
    int y = second && third ? 85 : second ? 75 : 65;
    for (const LegendRow& r : rows) {
        Form29->AddRow(r.colour, r.name, r.count);
        canvas->Brush.Style = vcl::bsClear;
        canvas->TextOut(40, y, QStringLiteral("  ") + r.pictureName);
        canvas->TextOut(230, y, QStringLiteral("(%1)").arg(r.count));
        canvas->Brush.Style = vcl::bsSolid;
        canvas->Brush.Color = r.colour;
        canvas->Rectangle(16, y, 33, y + 10);
        y += 15;
    }

    // The value sheet always follows the paint.
    MapPainted = 1;
    rea->FillValueSheet(PaintedRowCount.toInt());
    map->Refresh();
}

} // namespace

void Trea::PaintCategoryMap()
{
    if (!SortedValueTexts) SortedValueTexts = std::make_shared<maplt::Strings>();
    try {
        paintCategories();
    } catch (const std::exception& e) {
        Query1->Close();
        vcl::Screen->SetCursor(vcl::crDefault);
        vcl::Application->ShowException(e);
    }
}

} // namespace census
