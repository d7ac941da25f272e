// The selection windows driven as a user drives them, headless: the name
// list, adding and removing, Paint and Table over a painted item table,
// the selection file written and read back, clearing, the group window and
// the code key; the item sheets' headings and sort.
#include "window_fixture.h"

#include "chooser/Unit11.h"
#include "selection/SelectionLists.h"
#include "selection/SelectionSteps.h"
#include "selection/Unit12.h"
#include "selection/Unit36.h"
#include "selection/Unit50.h"
#include "common/Commands.h"
#include "common/FolderState.h"
#include "common/GroupSelection.h"
#include "common/FileNameState.h"
#include "common/ThematicState.h"
#include "common/MapViewState.h"
#include "common/SelectionState.h"
#include "common/IndicatorState.h"
#include "common/SessionState.h"
#include "shell/StarterMap.h"
#include "shell/Toolbar.h"
#include "shell/Unit13.h"
#include "selection/Unit47.h"
#include "selection/Unit48.h"
#include "shell/Unit7.h"
#include "shell/tabela.h"
#include "start/tela1.h"
#include "selection/SelectionCommands.h"

#include "writer.h"

#include <f1book/tf1book.h>

#include <QFile>
#include <QProcess>

namespace census::test {
namespace {

// These tests open the program's windows, fill them from small tables and sheets, click their
// buttons and check the grids, the sheets and the shared state that result. The six rows of kItems
// feed both the painted item table and the member table mun, so most expected codes, orders and
// totals can be worked out from them. A test calls start() first, because paintItems() and
// nameList() write into the windows it creates. The windows are linked by shared variables such as
// GeoFileName, MapPainted and MapDrawState, which tests also set by hand to reach a situation
// directly.
struct Item {
    const char* code;
    const char* name;
    const char* text; // a number in the comma form, or a special text
};

// Six municipalities of two states: RS (43) with mesoregions 4301, 4302 and
// SC (42) with 4201; microregions 43001, 43002, 43003 and 42001.
const Item kItems[] = {
    {"4314902", "Porto Alegre", "100"}, {"4305108", "Caxias do Sul", "IGNORADO"},
    {"4314407", "Pelotas", "-5"},       {"4300034", "Pau D'Arco", "20"},
    {"4205407", "Florianópolis", "30"}, {"4209102", "Joinville", "NÃO DISPONÍVEL"},
};

// Adds the data and the shortcuts of the selection tests to ProgramTest, which supplies the
// application folder app and the scripted prompts used below.
class SelectionWindows : public ProgramTest {
protected:
    void start()
    {
        ASSERT_TRUE(createWindows());
        // Done on every start, before a test touches a selection window; the handler takes its own
        // form as the sender, as a real click would.
        Form22->Panel1Click(Form22);
        writeGroupTables();
        // With nobody to answer a modal window, this driver does it: for Form48 it types layerName
        // and presses the button, and any other modal form is left untouched. layerName is read
        // when the window opens, so a test may change it after start().
        vcl::Application->ModalDriver = [this](vcl::TForm* f) {
            if (f != Form48) return;
            Form48->Edit1->SetText(layerName);
            Form48->Button1->Click();
        };
    }
    void TearDown() override
    {
        // The driver captures this fixture, so it is dropped before the fixture goes away; the
        // application object would otherwise keep a call into a dead object.
        vcl::Application->ModalDriver = nullptr;
        ProgramTest::TearDown();
    }
    // The item table of a painted whole-number map, as the painter leaves it.
    void paintItems()
    {
        f1book::TF1Book* sheet = Form4->F1Book1;
        // Items begin at row 9, below the heading rows, so the six of them fill rows 9 to 14 in
        // the order of kItems. The row numbers expected in the tests count from here.
        int r = 9;
        for (const Item& i : kItems) {
            sheet->SetTextRC(r, 1, QString::fromLatin1(i.code));
            sheet->SetTextRC(r, 2, QString::fromUtf8(i.name));
            bool number = false;
            const double v = QString::fromLatin1(i.text).toDouble(&number);
            if (number)
                sheet->SetNumberRC(r, 3, v);
            else
                sheet->SetTextRC(r, 3, QString::fromUtf8(i.text));
            ++r;
        }
        // The sheet alone does not make a painted map. The windows look at these variables too, so
        // the row counts must agree with the rows written above.
        MapPainted = 1;
        PaintedRowCount = int(std::size(kItems));
        SheetRowCount = int(std::size(kItems));
        VariableDecimals = 1;
        VariableTypeFlag = QStringLiteral(" ");
        toolbarButton(ToolbarButton::MunicipalTable)->SetEnabled(true);
    }
    // Writes the group tables for states, mesoregions and microregions, and the member table mun,
    // which ties each municipality to one group of each level. The codes nest: 4302 and 43003 both
    // begin with the state 43.
    void writeGroupTables()
    {
        using demo::writeTable;
        const std::vector<demo::Field> names = {{"ID_", 'C', 5}, {"NOME", 'C', 60}, {"SIGLA_UF", 'C', 2}};
        writeTable(app.path(QStringLiteral("dtb_Unidadefederacao.dbf")), names,
                   {{{"43"}, {"Rio Grande do Sul"}, {"RS"}}, {{"42"}, {"Santa Catarina"}, {"SC"}}});
        writeTable(app.path(QStringLiteral("dtb_mesorregiao.dbf")), names,
                   {{{"4301"}, {"Metropolitana"}, {"RS"}},
                    {{"4302"}, {"Sudeste"}, {"RS"}},
                    {{"4201"}, {"Grande Florianópolis"}, {"SC"}}});
        writeTable(app.path(QStringLiteral("dtb_microrregiao.dbf")), names,
                   {{{"43001"}, {"Porto Alegre"}, {"RS"}},
                    {{"43002"}, {"Caxias"}, {"RS"}},
                    {{"43003"}, {"Pelotas"}, {"RS"}},
                    {{"42001"}, {"Florianópolis"}, {"SC"}}});
        std::vector<demo::Record> mun;
        // Row i belongs to kItems[i], so the two arrays must keep the same length and order. The
        // third and fourth rows put Pelotas and Pau D'Arco in 4302, which the mesoregion test
        // relies on.
        const char* const groups[][3] = {{"43", "4301", "43001"}, {"43", "4301", "43002"},
                                         {"43", "4302", "43003"}, {"43", "4302", "43003"},
                                         {"42", "4201", "42001"}, {"42", "4201", "42001"}};
        for (size_t i = 0; i < std::size(kItems); ++i)
            mun.push_back({{groups[i][0]}, {groups[i][1]}, {groups[i][2]}, {kItems[i].code}});
        writeTable(app.path(QStringLiteral("mun.dbf")),
                   {{"UF", 'C', 2}, {"MESO", 'C', 4}, {"MICRO", 'C', 5}, {"MUN", 'C', 7}}, mun);
    }
    // The name list loaded from a level table of the application folder.
    void nameList(const QStringList& codes, const QStringList& names,
                  const QString& geo = QStringLiteral("x"))
    {
        std::vector<demo::Record> records;
        // codes and names are read in step, so they need the same length. Every record gets RS as
        // its state, hence the "-RS" seen in the expected texts.
        for (int i = 0; i < codes.size(); ++i)
            records.push_back({{codes[i]}, {names[i]}, {QStringLiteral("RS")}});
        demo::writeTable(app.path(QStringLiteral("dtb_lista.dbf")),
                         {{"ID_", 'C', 7}, {"NOME", 'C', 60}, {"SIGLA_UF", 'C', 2}}, records);
        // Both variables must be set before LoadNameList(), which takes no arguments and finds its
        // table and its level through them.
        DtbTable = QStringLiteral("dtb_lista");
        GeoFileName = geo;
        form12->LoadNameList();
    }
    // Adds the name in the given row of the list as shown, which is sorted by name and not in the
    // order passed to nameList().
    void add(int row)
    {
        form12->StringGrid6->SetRow(row);
        form12->Button1->Click();
    }
    // Reads rows from to to of one column, both ends included, so that 9 to 12 gives four texts.
    QStringList column(f1book::TF1Book* sheet, int col, int from, int to)
    {
        QStringList out;
        for (int r = from; r <= to; ++r) out << sheet->TextRC(r, col);
        return out;
    }
    QString layerName = QStringLiteral("Minha seleção");
};

TEST_F(SelectionWindows, NameListSearchAddTwiceAndRemoveTheMiddle)
{
    start();
    nameList({"4314902", "4305108", "4314407"}, {"Porto Alegre", "Caxias do Sul", "Pelotas"});
    // Index order by name; the second text after a hyphen.
    EXPECT_EQ(form12->StringGrid6->RowCount(), 3);
    // Cell takes the column first, then the row. Sorted, the names are Caxias do Sul, Pelotas and
    // Porto Alegre, so Porto Alegre's code 4314902 stands in column 1 of row 2.
    EXPECT_EQ(form12->StringGrid6->Cell(0, 0), QStringLiteral("Caxias do Sul-RS"));
    EXPECT_EQ(form12->StringGrid6->Cell(1, 2), QStringLiteral("4314902"));
    // The search ignores case and compares the beginning of the name: "pO" passes over Pelotas and
    // stops at Porto Alegre in row 2. A text that matches nothing, such as "x", leaves the row
    // where it was.
    form12->Edit18->SetText(QStringLiteral("pO"));
    EXPECT_EQ(form12->StringGrid6->Row(), 2);
    form12->Edit18->SetText(QStringLiteral("x"));
    EXPECT_EQ(form12->StringGrid6->Row(), 2);
    // A census-sector level shows the data set's name.
    ItemNamePrefix = QStringLiteral("Setores de Porto Alegre");
    nameList({"4314902"}, {"Setor 1"}, QStringLiteral("4314902"));
    EXPECT_EQ(form12->StringGrid6->Cell(0, 0), QStringLiteral("Setor 1-Setores de Porto Alegre"));

    nameList({"4314902", "4305108", "4314407"}, {"Porto Alegre", "Caxias do Sul", "Pelotas"});
    add(0);
    add(1);
    // The same row a second time is refused with a message and is not counted, so after the next
    // add the count is 3 and not 4.
    add(1);
    EXPECT_EQ(prompts->LastText(), QStringLiteral("Ítem selecionado já selecionada"));
    add(2);
    EXPECT_EQ(SelectedItemCount, 3);
    // The selection holds Caxias, Pelotas and Porto Alegre. Taking out row 1 moves Porto Alegre up
    // into it, and the old last row must come out empty rather than keep a copy.
    form12->StringGrid7->SetRow(1);
    form12->Button3->Click();
    EXPECT_EQ(SelectedItemCount, 2);
    EXPECT_EQ(form12->StringGrid7->Cell(0, 0), QStringLiteral("Caxias do Sul-RS"));
    EXPECT_EQ(form12->StringGrid7->Cell(0, 1), QStringLiteral("Porto Alegre-RS"));
    EXPECT_TRUE(form12->StringGrid7->Cell(0, 2).isEmpty());
    // Row 2 is now the empty row after the two names, so there is nothing to remove and the user
    // is told so.
    form12->StringGrid7->SetRow(2);
    form12->Button3->Click();
    EXPECT_EQ(prompts->LastText(), QStringLiteral("Não houve seleção de ítem geográfico"));
    // An empty level table leaves one empty row; adding from it is refused.
    nameList({}, {});
    add(0);
    EXPECT_EQ(prompts->LastText(), QStringLiteral("Não houve seleção de ítem geográfico"));
}

// Enter in the name box adds the name the list shows and leaves the box
// empty, so that the next name typed is found on its own ("Cax", never
// "PoCax"); a name refused keeps what was typed. Both selection windows.
TEST_F(SelectionWindows, EnterAddsTheNameAndLeavesTheBoxReadyForTheNext)
{
    start();
    nameList({"4314902", "4305108", "4314407"}, {"Porto Alegre", "Caxias do Sul", "Pelotas"});
    form12->Show();
    form12->Edit18->SetText(QStringLiteral("pO"));
    ASSERT_TRUE(form12->DialogKey(13));
    EXPECT_EQ(form12->StringGrid7->Cell(0, 0), QStringLiteral("Porto Alegre-RS"));
    EXPECT_TRUE(form12->Edit18->Text().isEmpty()) << form12->Edit18->Text().toStdString();
    // The new text is appended to what the box still holds, as typing would do. Setting "Cax"
    // alone would pass even if the box had kept "pO".
    form12->Edit18->SetText(form12->Edit18->Text() + QStringLiteral("Cax"));
    ASSERT_TRUE(form12->DialogKey(13));
    EXPECT_EQ(form12->StringGrid7->Cell(0, 1), QStringLiteral("Caxias do Sul-RS"));
    EXPECT_TRUE(form12->Edit18->Text().isEmpty());
    // Caxias is already selected, so Enter is still taken as handled but the add is refused, and
    // the typed text stays for the user to correct.
    form12->Edit18->SetText(QStringLiteral("Cax"));
    ASSERT_TRUE(form12->DialogKey(13));
    EXPECT_EQ(prompts->LastText(), QStringLiteral("Ítem selecionado já selecionada"));
    EXPECT_EQ(form12->Edit18->Text(), QStringLiteral("Cax"));
    form12->Hide();

    // The group window: states.
    paintItems();
    // A command that does nothing stands in for the variable window, so a redraw asked for on the
    // way cannot open it or change the result.
    Commands().thematic.paintChosenVariable = [](vcl::TObject*) {};
    GeoFileName = QStringLiteral("Brasilmunicipio");
    TodosMunicpiosdedeterminadasUnidadesdaFederao1Click(*Form1, Form1);
    ASSERT_TRUE(Form36->Visible());
    Form36->Edit18->SetText(QStringLiteral("sant"));
    ASSERT_TRUE(Form36->DialogKey(13));
    EXPECT_EQ(Form36->StringGrid7->Cell(0, 0), QStringLiteral("Santa Catarina-SC"));
    EXPECT_TRUE(Form36->Edit18->Text().isEmpty()) << Form36->Edit18->Text().toStdString();
}

TEST_F(SelectionWindows, PaintWithoutAMapMarksTheWholeListAndWithAMapTheFoundRows)
{
    start();
    nameList({"4314902", "4305108"}, {"Porto Alegre", "Caxias do Sul"});
    add(0);
    add(1);
    form12->SpeedButton1->Click();
    // MapDrawState tells the two cases apart: 1 when the list is marked with no painted map, 2
    // further down when it is matched against the painted item table.
    EXPECT_EQ(MapDrawState, 1);
    EXPECT_EQ(SelectionGridRows, 4);
    EXPECT_EQ(Form7->Label20->Caption(), layerName);
    EXPECT_EQ(FoundFeatures.size(), 2u);

    // Over a painted map: 4 of the 5 codes are in the item table.
    paintItems();
    // The list is filled directly here and not through the add button, so the count has to be set
    // by hand to match the five codes.
    SelectedItemCount = 5;
    form12->StringGrid7->ClearCells();
    form12->StringGrid7->SetRowCount(6);
    int k = 0;
    // The codes are out of order on purpose, and 9999999 is in no item row. Four codes are left to
    // fill rows 9 to 12 of the selection table.
    for (const char* c : {"4314407", "4314902", "4305108", "9999999", "4205407"}) {
        form12->StringGrid7->SetCell(0, k, QString::fromLatin1(c));
        form12->StringGrid7->SetCell(1, k++, QString::fromLatin1(c));
    }
    form12->SpeedButton1->Click();
    EXPECT_EQ(MapDrawState, 2);
    EXPECT_EQ(SelectionGridRows, 6);
    f1book::TF1Book* table = Form13->F1Book1;
    // Rows in code order, the list itself left sorted.
    EXPECT_EQ(column(table, 1, 9, 12), QStringList({"4205407", "4305108", "4314407", "4314902"}));
    EXPECT_EQ(form12->StringGrid7->Cell(1, 0), QStringLiteral("4205407"));
    EXPECT_EQ(table->TextRC(10, 3), QStringLiteral("IGNORADO"));
    EXPECT_EQ(table->TextRC(11, 3), QStringLiteral("-5"));
    EXPECT_EQ(table->TextRC(14, 1), QStringLiteral("Total"));
    // Florianópolis gives 30, Porto Alegre 100 and Pelotas -5, so the total is 125; IGNORADO is
    // text and adds nothing. The total stands at row 14, after the four items and the blank row
    // 13.
    EXPECT_DOUBLE_EQ(table->NumberRC(14, 3), 30 + 100 - 5);
    EXPECT_TRUE(table->TextRC(13, 1).isEmpty());
    EXPECT_EQ(table->TextRC(16, 1), Form1->Memo2->Lines()->Strings(0));
    // Painting sorts the item table as well: row 9 held 4314902 when paintItems() filled it and
    // now holds 4205407, the lowest of the six codes.
    EXPECT_EQ(Form4->F1Book1->TextRC(9, 1), QStringLiteral("4205407"));
    EXPECT_TRUE(toolbarButton(ToolbarButton::ItemsSheet)->Enabled());

    // The selection table window: its headings, and its sort keeps the Total
    // and the sources where they are.
    GeoFileName = QStringLiteral("Brasilmunicipio");
    toolbarButton(ToolbarButton::ItemsSheet)->Click();
    EXPECT_TRUE(Form13->Visible());
    EXPECT_EQ(table->TextRC(1, 1), QStringLiteral("  Tabela de valores por Município"));
    EXPECT_EQ(table->TextRC(7, 2), QStringLiteral("Nome Município"));
    table->SortPrompt = [](f1book::SortChoice& c) {
        // A negative key sorts downwards, so -2 is the name column from Z to A. Porto Alegre comes
        // first, which brings 4314902 to row 9.
        c.keys = {-2};
        return true;
    };
    Form13->SpeedButton5->Click();
    EXPECT_EQ(table->TextRC(9, 1), QStringLiteral("4314902"));
    EXPECT_EQ(table->TextRC(14, 1), QStringLiteral("Total"));
    EXPECT_EQ(table->TextRC(16, 1), Form1->Memo2->Lines()->Strings(0));
}

// A selection none of whose codes is on the map is cleared, also when the
// selected-items window is not there to have its list emptied.
TEST_F(SelectionWindows, ASelectionNotOnTheMapIsClearedWithoutTheSelectedItemsWindow)
{
    start();
    form12->StringGrid7->ClearCells();
    form12->StringGrid7->SetRowCount(4);
    for (int k = 0; k < 2; ++k) {
        // Gives the codes 9999990 and 9999991, neither of which is in kItems.
        form12->StringGrid7->SetCell(0, k, QStringLiteral("999999%1").arg(k));
        form12->StringGrid7->SetCell(1, k, QStringLiteral("999999%1").arg(k));
    }
    // These two values put the program in the state of a selection waiting to be marked, so that
    // MarkSelectedUnits() can be called without going through the window.
    MapDrawState = 1;
    SelectionGridRows = 4;
    // The list pointer is shared, so it is set back to the grid of Form47 at the end. The checks
    // in between are EXPECTs, which do not leave the test early, so that last line is reached even
    // when one fails.
    SetSelectedItemsList(nullptr);
    MarkSelectedUnits();
    EXPECT_EQ(MapDrawState, 4);
    EXPECT_TRUE(form12->StringGrid7->Cell(1, 0).isEmpty());
    EXPECT_TRUE(form12->F1Book1->TextRC(1, 1).isEmpty());
    EXPECT_EQ(messages(), QStringList{QStringLiteral("Arquivo não corresponde a malha digital visualizada")});
    SetSelectedItemsList(Form47->StringGrid7);
}

TEST_F(SelectionWindows, SavedSelectionReadsBackAndClearingTakesItsRedrawPath)
{
    start();
    paintItems();
    nameList({"4314902", "4305108", "4300034"}, {"Porto Alegre", "Caxias do Sul", "Pau D'Arco"});
    // The list shows Caxias, Pau D'Arco and Porto Alegre, so adding rows 2, 0 and 1 selects
    // 4314902, 4305108 and 4300034. That is neither name order nor code order, so the file check
    // below proves that the order of selection is kept.
    add(2);
    add(0);
    add(1);
    // The folder name has a dot and the file name has none: the .XLS must still be added, which
    // fails if the extension is looked for in the whole path.
    const QString saved = app.path(QStringLiteral("sel.v1/minha"));
    QDir().mkpath(app.path(QStringLiteral("sel.v1")));
    prompts->AnswerFile(saved);
    form12->SpeedButton4->Click();
    const QString file = saved + QStringLiteral(".XLS");
    EXPECT_EQ(prompts->LastText(), QStringLiteral("Gravação Concluída. Arquivo:  ") + file);
    // An independent reader finds the three codes in the order of the list.
    QProcess perl;
    perl.start(QStringLiteral("perl"),
               {QStringLiteral("-MSpreadsheet::ParseExcel"), QStringLiteral("-e"),
                QStringLiteral(
                    "my $b = Spreadsheet::ParseExcel->new->parse($ARGV[0]) or die;"
                    "my $s = ($b->worksheets)[0]; my ($lo, $hi) = $s->row_range;"
                    "for my $r ($lo..$hi) { my $c = $s->get_cell($r, 0); print $c->value, \"\\n\" if $c }"),
                file});
    // Needs perl with Spreadsheet::ParseExcel on the machine. A missing perl or a run of more than
    // 20 seconds ends the test here.
    ASSERT_TRUE(perl.waitForFinished(20000));
    EXPECT_EQ(QString::fromUtf8(perl.readAllStandardOutput()), QStringLiteral("4314902\n4305108\n4300034\n"));

    // Cleared: the painted map is drawn again through the variable window.
    int repaints = 0;
    Commands().thematic.paintChosenVariable = [&](vcl::TObject*) { ++repaints; };
    Limpaseleo1Click(*Form1, Form1);
    EXPECT_EQ(repaints, 1);
    EXPECT_TRUE(form12->StringGrid7->Cell(1, 0).isEmpty());
    EXPECT_EQ(SelectionTotalsDone, 1);

    // Read back: three codes in both lists, code in both columns, and the
    // table of the three.
    prompts->AnswerFile(file);
    SpeedButton36Click(*Form1, Form1);
    EXPECT_EQ(form12->StringGrid7->Cell(0, 1), QStringLiteral("4305108"));
    // The two lists differ in order: Form47 keeps the order of the file, with 4300034 last, while
    // the list in form12 is left sorted by code, with 4314902 last.
    EXPECT_EQ(Form47->StringGrid7->Cell(1, 2), QStringLiteral("4300034"));
    EXPECT_EQ(GroupRowCount, 3);
    EXPECT_EQ(SelectedItemCount, 0);
    EXPECT_EQ(column(Form13->F1Book1, 1, 9, 11), QStringList({"4300034", "4305108", "4314902"}));
    // Showing the name window keeps the rows read back.
    form12->Show();
    EXPECT_EQ(form12->StringGrid7->Cell(1, 2), QStringLiteral("4314902"));
    // The read-back leaves this count at 0; showing the window counts the rows again, so adding
    // and removing start from the right number.
    EXPECT_EQ(SelectedItemCount, 3);
    form12->Close();

    // A file with a gap after three codes, and one with an empty row 1.
    f1book::TF1Book gap;
    // Rows 1 to 3 and 5 get codes and row 4 stays empty. Reading stops at the first empty row, so
    // the code in row 5 is not taken and the count is 3.
    for (int r : {1, 2, 3, 5}) gap.SetTextRC(r, 1, QString::fromLatin1(kItems[r - 1].code));
    gap.Write(app.path(QStringLiteral("gap.xls")), f1book::FileExcel97);
    prompts->AnswerFile(app.path(QStringLiteral("gap.xls")));
    SpeedButton36Click(*Form1, Form1);
    EXPECT_EQ(GroupRowCount, 3);
    EXPECT_TRUE(form12->StringGrid7->Cell(1, 3).isEmpty());
    f1book::TF1Book empty;
    // The code is on the map but stands in row 2. With row 1 empty nothing is read, and the file
    // is treated like one that does not fit the map.
    empty.SetTextRC(2, 1, QStringLiteral("4314902"));
    empty.Write(app.path(QStringLiteral("empty.xls")), f1book::FileExcel97);
    prompts->AnswerFile(app.path(QStringLiteral("empty.xls")));
    SpeedButton36Click(*Form1, Form1);
    EXPECT_EQ(prompts->LastText(), QStringLiteral("Arquivo não corresponde a malha digital visualizada"));
    EXPECT_EQ(MapDrawState, 4);
    EXPECT_TRUE(form12->StringGrid7->Cell(1, 0).isEmpty());

    // The read-back with its layer asks first: No keeps the selection.
    add(0);
    add(2);
    // The answer is queued before the click because the question is asked during it. After No, the
    // second name added is still in row 1.
    prompts->Answer(vcl::mrNo);
    SpeedButton39Click(*Form1, Form1);
    EXPECT_EQ(form12->StringGrid7->Cell(1, 1), QStringLiteral("4314902"));

    // The other two redraw paths: the municipal start base goes back through
    // the variable window to the data chooser, another base gets its own
    // layer again.
    MapPainted = 0;
    // Hidden first, so that finding it visible afterwards can only come from the clearing.
    Form11->Hide();
    Limpaseleo1Click(*Form1, Form1);
    EXPECT_TRUE(Form11->Visible());
    Form11->Hide();
    BaseFileName = QStringLiteral("perfil");
    BaseDbfName = QStringLiteral("ini_municipio.dbf");
    DataDir = app.root;
    Limpaseleo1Click(*Form1, Form1);
    EXPECT_FALSE(Form11->Visible());
    // Still 1: only the clearing over a painted map asked for the variable to be painted, not the
    // read-backs nor the two other paths.
    EXPECT_EQ(repaints, 1);
    EXPECT_EQ(Form7->MapLT1->Layers.Count(), 1);
}

TEST_F(SelectionWindows, ClearingEmptiesEveryRowOfALargeSelection)
{
    start();
    const int n = 3200;
    form12->StringGrid7->SetRowCount(n + 1);
    for (int i = 0; i < n; ++i) {
        form12->StringGrid7->SetCell(0, i, QString::number(i));
        form12->StringGrid7->SetCell(1, i, QString::number(i));
        // Sheet rows count from 1 and grid rows from 0, so grid row 3199 goes with sheet row 3200.
        // The checks on n - 1 and n below look at that same last entry.
        form12->F1Book1->SetTextRC(i + 1, 1, QString::number(i));
    }
    FoundFeatures.resize(n);
    Limpaseleo1Click(*Form1, Form1);
    EXPECT_EQ(FilledGridRows(form12->StringGrid7), 0);
    EXPECT_TRUE(form12->StringGrid7->Cell(1, n - 1).isEmpty());
    EXPECT_TRUE(form12->F1Book1->TextRC(n, 1).isEmpty());
    EXPECT_TRUE(FoundFeatures.empty());
}

TEST_F(SelectionWindows, GroupEntriesMembersAndTheGroupTable)
{
    start();
    // A refused entry changes nothing.
    nameList({"4314902"}, {"Porto Alegre"});
    add(0);
    GeoFileName = QStringLiteral("mesorregiao");
    // A mesoregion layer has no municipalities to choose, so the entry is refused before it
    // touches the selection, the level or the window.
    TodosMunicpiosdedeterminadasUnidadesdaFederao1Click(*Form1, Form1);
    EXPECT_EQ(prompts->LastText(), QStringLiteral("Opção invalida para esta camada"));
    EXPECT_EQ(form12->StringGrid7->Cell(1, 0), QStringLiteral("4314902"));
    EXPECT_EQ(Form36->RadioGroup1->ItemIndex(), -1);
    EXPECT_FALSE(Form36->Visible());

    // Municipalities of states: A then B, each in the member table's order.
    paintItems();
    Commands().thematic.paintChosenVariable = [](vcl::TObject*) {};
    GeoFileName = QStringLiteral("Brasilmunicipio");
    TodosMunicpiosdedeterminadasUnidadesdaFederao1Click(*Form1, Form1);
    ASSERT_TRUE(Form36->Visible());
    EXPECT_EQ(Form36->Label1->Caption(),
              QStringLiteral("Tipo de seleção - Todos Municípios de determinadas Unidades da Federação"));
    EXPECT_EQ(Form36->StringGrid6->Cell(0, 0), QStringLiteral("Rio Grande do Sul-RS"));
    // Santa Catarina is taken first, so its two members fill rows 0 and 1 of the member grid and
    // those of Rio Grande do Sul begin at row 2 with 4314902. The repeated click is refused and
    // leaves 2 + 4 = 6 members.
    Form36->StringGrid6->SetRow(1);
    Form36->Button1->Click();
    Form36->StringGrid6->SetRow(0);
    Form36->Button1->Click();
    Form36->Button1->Click();
    EXPECT_EQ(prompts->LastText(), QStringLiteral("Ítem selecionado já selecionada"));
    EXPECT_EQ(GroupMemberCount, 6);
    EXPECT_EQ(Form36->StringGrid2->Cell(1, 0), QStringLiteral("4205407"));
    EXPECT_EQ(Form36->StringGrid2->Cell(1, 2), QStringLiteral("4314902"));
    // Two removals leave no stale members.
    Form36->StringGrid7->SetRow(0);
    Form36->Button3->Click();
    EXPECT_EQ(GroupMemberCount, 4);
    Form36->StringGrid7->SetRow(0);
    Form36->Button3->Click();
    EXPECT_EQ(GroupMemberCount, 0);
    Form36->Button3->Click();
    EXPECT_EQ(prompts->LastText(), QStringLiteral("Não houve seleção de setor"));

    // Municipalities of the mesoregion 4302: rows in item-table order, the
    // sources after the member count.
    TodosMunicpiosdedeterminadasMesorrgies1Click(*Form1, Form1);
    Form36->Edit18->SetText(QStringLiteral("sud"));
    Form36->StringGrid6DblClick(Form36);
    EXPECT_EQ(Form36->StringGrid7->Cell(1, 0), QStringLiteral("4302"));
    Form36->SpeedButton1->Click();
    f1book::TF1Book* table = Form13->F1Book1;
    EXPECT_TRUE(Form13->Visible());
    // Pelotas comes before Pau D'Arco in the item table, and this table keeps that order; sorted
    // by code, 4300034 would be first.
    EXPECT_EQ(column(table, 1, 9, 10), QStringList({"4314407", "4300034"}));
    EXPECT_EQ(table->TextRC(10, 3), QString::number(20));
    EXPECT_EQ(table->TextRC(12, 1), Form1->Memo2->Lines()->Strings(0));
    EXPECT_EQ(GroupRowCount, 2);
    EXPECT_EQ(SelectionRowCount, 2);
    EXPECT_EQ(table->TextRC(1, 1),
              QStringLiteral("  Tabela de valores por Município da(s) Mesorregião(ões)"));
    EXPECT_EQ(table->TextRC(2, 1), QStringLiteral("Sudeste-RS"));
    EXPECT_EQ(SelectedGroupNames, QStringLiteral("Sudeste-RS"));

    // Without a painted map the table is refused.
    MapPainted = 0;
    Form36->Show();
    Form36->SpeedButton1->Click();
    EXPECT_EQ(prompts->LastText(), QStringLiteral("Opção disponível somente com cartograma pintado"));
}

// Each group entry of the toolbar's menu opens the group window at its own
// level: the level's groups and members.
struct GroupEntryCase {
    // One menu entry with what it should set. level serves both as the expected choice in
    // RadioGroup1 and as the index of its caption there, so its values must follow the order of
    // the radio items.
    const char* name;
    const char* menuItem;
    GroupLevelRow level;
    const char* groupTable;
    const char* memberTable;
};
// GoogleTest finds this by its name and namespace and prints the case name in a failure, in place
// of the raw bytes of the struct.
void PrintTo(const GroupEntryCase& c, std::ostream* os) { *os << c.name; }

class GroupEntryMenu : public SelectionWindows, public ::testing::WithParamInterface<GroupEntryCase> {};

TEST_P(GroupEntryMenu, OpensTheGroupWindowAtTheEntrysLevel)
{
    const GroupEntryCase& c = GetParam();
    start();
    paintItems();
    Commands().thematic.paintChosenVariable = [](vcl::TObject*) {};
    GeoFileName = QStringLiteral("municipio"); // a layer every entry accepts
    // The entry is looked up by its component name, so the menu's own wiring is tested and not
    // just the handler. The cast gives null for a missing name or another kind of component, and
    // the message then shows which.
    auto* entry = dynamic_cast<vcl::TMenuItem*>(Form1->FindComponent(QString::fromLatin1(c.menuItem)));
    ASSERT_TRUE(entry) << c.menuItem;
    // Makes the click independent of whether the program has enabled the entry for the current
    // map.
    entry->SetEnabled(true);
    entry->Click();
    ASSERT_TRUE(Form36->Visible());
    EXPECT_EQ(Form36->RadioGroup1->ItemIndex(), c.level);
    EXPECT_EQ(GroupTableName, QString::fromLatin1(c.groupTable));
    EXPECT_EQ(GroupMemberTable, QString::fromLatin1(c.memberTable));
    EXPECT_EQ(Form36->Label1->Caption(),
              QStringLiteral("Tipo de seleção - ") + Form36->RadioGroup1->Items()->Strings(c.level));
}

// Two component names differ only in their last digit, yet ...Mesorrgies1 works on mesoregions and
// ...Mesorrgies2 on microregions; go by the level beside them. The case names become part of the
// test names, so they must be unique and hold only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Entries, GroupEntryMenu,
    ::testing::Values(
        GroupEntryCase{"MesoregionsOfStates", "TodosMesorregiesdedeterminadasUnidadesdaFederao2",
                       kMesoregionsOfStates, "dtb_Unidadefederacao", "meso"},
        GroupEntryCase{"MicroregionsOfStates", "TodosMicrorregiesdedeterminadasUnidadesdaFederao1",
                       kMicroregionsOfStates, "dtb_Unidadefederacao", "micro"},
        GroupEntryCase{"MunicipalitiesOfStates", "TodosMunicpiosdedeterminadasUnidadesdaFederao1",
                       kMunicipalitiesOfStates, "dtb_Unidadefederacao", "mun"},
        GroupEntryCase{"MicroregionsOfMesoregions", "TodosMicrorregiesdedeterminadasMesorrgies1",
                       kMicroregionsOfMesoregions, "dtb_mesorregiao", "micro"},
        GroupEntryCase{"MunicipalitiesOfMesoregions", "TodosMunicpiosdedeterminadasMesorrgies1",
                       kMunicipalitiesOfMesoregions, "dtb_mesorregiao", "mun"},
        GroupEntryCase{"MunicipalitiesOfMicroregions", "TodosMunicpiosdedeterminadasMesorrgies2",
                       kMunicipalitiesOfMicroregions, "dtb_microrregiao", "mun"},
        GroupEntryCase{"MunicipalitiesOfMetropolitanRegions", "TodosMunicpiosdaRMcomentornosagregadoseRIDE1",
                       kMunicipalitiesOfMetropolitanRegions, "dtb_Regioesmetropolitanas", "rmaride"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SelectionWindows, CodeKeyTakesTheUnitsWhoseCodesBeginWithIt)
{
    start();
    Commands().thematic.paintChosenVariable = [](vcl::TObject*) {};
    // The key is typed before any map is painted, so this first click is refused. The text stays
    // in the box and is used again below.
    Form50->Edit1->SetText(QStringLiteral("43"));
    Form50->SpeedButton1->Click();
    EXPECT_EQ(prompts->LastText(), QStringLiteral("Opção disponível somente com cartograma pintado"));
    paintItems();
    Distrito1Click(*Form1, Form1);
    EXPECT_EQ(SelectionKeyLength, 11);
    EXPECT_TRUE(Form50->Visible());
    // Opening the window through the district entry sets a key length of 11. Cut to 2, the key
    // "43" takes the four codes of Rio Grande do Sul, listed by code, and leaves out the two that
    // begin with 42.
    SelectionKeyLength = 2;
    Form50->SpeedButton1->Click();
    EXPECT_EQ(column(Form13->F1Book1, 1, 9, 12), QStringList({"4300034", "4305108", "4314407", "4314902"}));
    EXPECT_EQ(Form13->F1Book1->TextRC(14, 1), QStringLiteral("Total"));
    EXPECT_EQ(SelectionActive, 1);
}

} // namespace
} // namespace census::test
