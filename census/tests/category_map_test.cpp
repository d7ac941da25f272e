// The categorical map: the category file, counts by exact code, colours,
// the "without information" row, the chosen categories, and the chooser's
// commands.
#include "thematic_fixture.h"
#include "window_fixture.h"

#include "shell/Unit31.h"
#include "shell/tabela.h"
#include "shell/Unit16.h"
#include "shell/StarterMap.h"
#include "shell/Unit7.h"
#include "common/FolderState.h"
#include "common/SessionState.h"
#include "panels/Unit29.h"
#include "panels/Unit30.h"
#include "common/ThematicState.h"
#include "variables/procura.h"

namespace census::test {
namespace {

class CategoryMap : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        ASSERT_TRUE(createWindows());
        useMunicipalTestBase();
        // The categories out of order in the file; the list keeps them by code.
        chooseCategoricalTestVariable(
            {{"4311001", "Um", 1},
             {"4311002", "Dois", 2},
             {"4311003", "Tres", 2},
             {"4311004", "Quatro", 3},
             {"4311005", "Cinco", 5},
             {"4311006", "Seis", 99999999999992.0},
             {"4311007", "Sete", 99999999999999.0}},
            {QStringLiteral("003 - Leste"), QStringLiteral("001 - Norte"), QStringLiteral("002 - Sul")});
    }
    QStringList legend() const
    {
        QStringList rows;
        for (const TForm29::Row& r : Form29->Rows)
            if (r.name->Visible())
                rows << r.name->Caption().trimmed() + QLatin1Char(' ') + r.count->Caption();
        return rows;
    }
    std::shared_ptr<maplt::ClassBreaksRenderer> renderer() const
    {
        auto layer = Form7->MapLT1->Layers.Item(BaseFileName);
        return layer ? layer->Renderer : nullptr;
    }
};

TEST_F(CategoryMap, AllCategoriesByExactCode)
{
    rea->PaintCategoryMap();
    ASSERT_TRUE(messages().isEmpty()) << messages().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(MapPainted, 1);
    EXPECT_EQ(Form30->ListBox1->Items()->toStringList(),
              (QStringList{QStringLiteral("001 - Norte"), QStringLiteral("002 - Sul"),
                           QStringLiteral("003 - Leste")}));
    EXPECT_EQ(PaintedRowCount.toInt(), 6); // the 99999999999999 item is left out
    EXPECT_EQ(CategoryCounts[0], 1);
    EXPECT_EQ(CategoryCounts[1], 2);
    EXPECT_EQ(CategoryCounts[2], 1);
    // The item coded 5 is in no category: without information, like 99999999999992.
    EXPECT_EQ(SpecialRowCount, 2);
    const f1book::TF1Book* sheet = Form4->F1Book1;
    const QStringList texts = {"Norte", "Sul", "Sul", "Leste", "", "SEM DECLARAÇÃO"};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(sheet->TextRC(i + 9, 3), texts[i]) << i;
    // Colours: a ramp over the categories; everything else white.
    auto r = renderer();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->Field, QStringLiteral("V01"));
    ASSERT_EQ(CategoryColors.size(), 3u);
    EXPECT_EQ(CategoryColors[0], RampStartColor);
    EXPECT_EQ(CategoryColors[2], RampEndColor);
    const std::pair<double, maplt::TColor> drawn[] = {
        {1, CategoryColors[0]}, {2, CategoryColors[1]},       {3, CategoryColors[2]},      {5, 0xFFFFFF},
        {4, 0xFFFFFF},          {99999999999992.0, 0xFFFFFF}, {99999999999991.0, 0xFFFFFF}};
    for (const auto& [value, colour] : drawn)
        EXPECT_EQ(r->Symbol(r->SymbolIndexFor(value)).Color, colour) << value;
    EXPECT_EQ(legend(), (QStringList{"Norte (1)", "Sul (2)", "Leste (1)", "não existe informação (2)"}));
    // The legend picture: the rows' boxes on a grey ground, from y 65.
    EXPECT_EQ(Form16->Height(), 50 * 3 + 20);
    const QImage* picture = Form16->Image1->Canvas()->image();
    ASSERT_TRUE(picture);
    EXPECT_EQ(maplt::fromQColor(picture->pixelColor(5, 5)), 0x808080u);
    for (int row = 0; row < 3; ++row)
        EXPECT_EQ(maplt::fromQColor(picture->pixelColor(24, 65 + 15 * row + 5)), CategoryColors[size_t(row)])
            << row;
    // The value sheet: code and category text of every item.
    EXPECT_EQ(rea->F1Book1->TextRC(2, 1), QStringLiteral("4311002"));
    EXPECT_EQ(rea->F1Book1->TextRC(2, 2), QStringLiteral("Sul"));
    EXPECT_EQ(rea->F1Book1->TextRC(6, 2), QStringLiteral("SEM DECLARAÇÃO"));
}

TEST_F(CategoryMap, DivergingSchemesUseThePaletteAndItGrows)
{
    QStringList lines;
    for (int c = 1; c <= 90; ++c) lines << QStringLiteral("%1 - Cat %1").arg(c, 3, 10, QLatin1Char('0'));
    writeLines(app.path(QStringLiteral("teste_municipio_1.txt")), lines);
    DivergingScheme = 1;
    rea->PaintCategoryMap();
    ASSERT_EQ(CategoryColors.size(), 90u);
    EXPECT_EQ(CategoryColors[0], 0xDFDF00u);
    EXPECT_EQ(CategoryColors[35], 0xDFDF00u); // the palette repeats
    EXPECT_EQ(CategoryColors[81], CategoryColors[0]);
    EXPECT_EQ(CategoryCounts.size(), 91u);
}

TEST_F(CategoryMap, BrokenCategoryFileChangesNothing)
{
    rea->PaintCategoryMap();
    const auto layer = Form7->MapLT1->Layers.Item(0);
    writeLines(app.path(QStringLiteral("teste_municipio_1.txt")), {QStringLiteral("xx - Nada")});
    rea->PaintCategoryMap();
    EXPECT_EQ(messages().size(), 1);
    ASSERT_EQ(Form7->MapLT1->Layers.Count(), 1);
    EXPECT_EQ(Form7->MapLT1->Layers.Item(0), layer);
    EXPECT_EQ(Form30->ListBox1->Items()->Count(), 3);
}

// The table is read before anything changes: a query that fails leaves the
// map, its legend and the items sheet of the last paint.
TEST_F(CategoryMap, AFailedQueryLeavesTheLastPaint)
{
    rea->PaintCategoryMap();
    const auto layer = Form7->MapLT1->Layers.Item(0);
    const QStringList shownLegend = legend();
    CurrentVariable = QStringLiteral("v77");
    rea->PaintCategoryMap();
    EXPECT_EQ(messages().size(), 1);
    ASSERT_EQ(Form7->MapLT1->Layers.Count(), 1);
    EXPECT_EQ(Form7->MapLT1->Layers.Item(0), layer);
    EXPECT_EQ(legend(), shownLegend);
    EXPECT_EQ(Form4->F1Book1->TextRC(9, 1), QStringLiteral("4311001"));
    EXPECT_EQ(Form4->F1Book1->TextRC(9, 3), QStringLiteral("Norte"));
}

TEST_F(CategoryMap, ChooserAddsRemovesAndPaintsTheChosen)
{
    rea->PaintCategoryMap();
    TForm30* f = Form30;
    // ">" with a clicked category; twice gives the message.
    f->ListBox1->SetItemIndex(1);
    f->ListBox1Click(f->ListBox1);
    f->Button1Click(f);
    f->ListBox1DblClick(f->ListBox1);
    EXPECT_EQ(messages(), (QStringList{QStringLiteral("Categoria já selecionada")}));
    EXPECT_EQ(ChosenCategoryCount, 1);
    // ">>" with nothing selected adds nothing.
    f->ListBox1->SetItemIndex(-1);
    f->Button2Click(f);
    EXPECT_EQ(ChosenCategoryCount, 1);
    // ">>" with a selection adds what is not chosen yet.
    f->ListBox1->SetSelected(0, true);
    f->ListBox1->SetSelected(1, true);
    f->Button2Click(f);
    EXPECT_EQ(f->ListBox2->Items()->toStringList(),
              (QStringList{QStringLiteral("001 - Norte"), QStringLiteral("002 - Sul")}));
    EXPECT_EQ(ChosenCategoryCount, 2);
    // Removing with nothing highlighted tells; with a highlight removes.
    f->ListBox2->SetItemIndex(-1);
    f->Button3Click(f);
    EXPECT_EQ(messages().last(), QStringLiteral("Não houve seleção de categoria"));
    f->ListBox2->SetItemIndex(0);
    f->Button3Click(f);
    EXPECT_EQ(f->ListBox2->Items()->toStringList(), (QStringList{QStringLiteral("002 - Sul")}));

    // "Pinta Cartograma ": only Sul in colour, the others in one row.
    f->Show();
    f->SpeedButton1Click(f);
    EXPECT_EQ(CategoryMapPainted, 1);
    EXPECT_EQ(rea->ListBox3->Items()->toStringList(), (QStringList{QStringLiteral("002 - Sul")}));
    EXPECT_EQ(CategoryColors[0], 0xFFFFFFu);
    EXPECT_NE(CategoryColors[1], 0xFFFFFFu);
    EXPECT_EQ(CategoryColors[2], 0xFFFFFFu);
    EXPECT_EQ(legend(), (QStringList{"Sul (2)", "outras categorias (2)", "não existe informação (2)"}));
    EXPECT_EQ(Form29->Height(), 133 + 20);
    // The sheet of the chosen items.
    EXPECT_EQ(Form31->F1Book1->TextRC(9, 1), QStringLiteral("4311002"));
    EXPECT_EQ(Form31->F1Book1->TextRC(10, 1), QStringLiteral("4311003"));
    EXPECT_TRUE(Form31->F1Book1->TextRC(11, 1).isEmpty());
    EXPECT_FALSE(f->Visible());
    EXPECT_EQ(f->ListBox2->Items()->Count(), 0);
    EXPECT_EQ(ChosenCategoryCount, 0);

    // Nothing chosen: the map is not touched.
    const auto layer = Form7->MapLT1->Layers.Item(0);
    f->SpeedButton1Click(f);
    EXPECT_EQ(messages().last(), QStringLiteral("Não houve seleção de categoria"));
    EXPECT_EQ(Form7->MapLT1->Layers.Item(0), layer);
}

// The legend picture window: its controls and its place at the variable
// window's right edge, its foot two pixels above the column's.
TEST_F(CategoryMap, TheLegendPictureWindowSitsBesideTheVariableWindow)
{
    EXPECT_EQ(Form16->Caption(), QStringLiteral("Form16"));
    EXPECT_EQ(Form16->Label2->Caption(), QStringLiteral("Variável"));
    EXPECT_EQ(Form16->Color(), vcl::clGray);
    rea->SetBounds(12, 80, 300, 500);
    Form16->FormCreate(Form16);
    EXPECT_EQ(Form16->Left(), 12 + 300);
    EXPECT_EQ(Form16->Top(), 500 + Form1->Height() - Form16->Height() - 2);
}

} // namespace
} // namespace census::test
