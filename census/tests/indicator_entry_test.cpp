// "Calcula Indicador" and the indicator window on a small level: the
// entry's refusals (nothing changed), level box, year choice and emptied
// map; the window's catalogue forms (keyword search, row click, groups,
// level change) and the picks through them; the Clear, Reload and leave
// commands; the slot list windows and the activation they skip.
#include "indicator_fixture.h"
#include "window_fixture.h"

#include "chooser/Unit11.h"
#include "common/IndicatorSheetRules.h"
#include "common/IndicatorState.h"
#include "common/MapViewState.h"
#include "common/SharedState.h"
#include "common/ThematicState.h"
#include "indicators/AggregatedLists.h"
#include "indicators/indicador.h"
#include "indicators/legenda.h"
#include "indicators/tabind.h"
#include "shell/StarterMap.h"
#include "shell/Toolbar.h"
#include "layers/Unit32.h"
#include "shell/Unit7.h"

#include <f1book/tf1book.h>
#include <vcl/filectrl.h>

#include <QFile>

#include <algorithm>

namespace census::test {
namespace {

// A catalogue line: description, table file, field number, data flag, type.
QString catalogueLine(const QString& description, const QString& table, const char* field, char flag,
                      char type = ' ')
{
    // Columns are fixed: description at offset 0, table file at 199, five blanks at 234, field
    // number at 239, data flag at 242, type at 243. The field argument must therefore have three
    // digits, since a shorter one would shift the flag and type to the left.
    return demo::fixed(description, 199) + demo::fixed(table, 35) + QString(5, QLatin1Char(' ')) +
           QString::fromLatin1(field) + QLatin1Char(flag) + QLatin1Char(type);
}

// Four of the six municipal lines name this table, which is why the "002 População" group is
// expected to list exactly four rows.
const QString kUniverso = QStringLiteral("Universo_Brasilmunicipio.txt");

// Rows of the municipal catalogue.
enum Row { Total, Area, Sigilo, OutroNivel, Porte, SemNotas };

// Builds a complete municipal level plus a small Acre level on disk, then puts the program in the
// state it has with the municipal layer painted. The tests drive it through the helpers: enter()
// runs the toolbar command, typeQuery() searches, doubleClick() picks a variable. Picks need
// enter() first, because the entry is what loads the catalogue.
class IndicatorLevel : public ProgramTest {
protected:
    // Files are written before the windows are created, and the shared names are set last.
    // EntryRefusalsChangeNothing calls this again for each of its cases, so every step has to work
    // over files that already exist.
    void SetUp() override
    {
        ProgramTest::SetUp();
        universo = app.bases + QStringLiteral("/Universo");
        writeIndicatorTable(universo, QStringLiteral("Universo_Brasilmunicipio"), kIndicatorItemCodes);
        writeIndicatorTable(universo, QStringLiteral("Universo_Acre"), kIndicatorItemCodes);
        writeIndicatorTable(app.bases + QStringLiteral("/Perfil"), QStringLiteral("perfil_Brasilmunicipio04"),
                            kIndicatorItemCodes);
        writeIndicatorTable(app.bases + QStringLiteral("/Sem notas"),
                            QStringLiteral("semnotas_Brasilmunicipio"), kIndicatorItemCodes);
        // writeIndicatorTable always writes source notes, so they are deleted here. This leaves
        // one table that the catalogue offers but that cannot be loaded.
        QFile::remove(app.bases + QStringLiteral("/Sem notas/semnotas_Brasilmunicipio.fonte.txt"));
        // The order of these lines must match enum Row, because tests pass its values as row
        // numbers of the full list. Adding a line in the middle means adding its enumerator at the
        // same place.
        writeLines(app.path(QStringLiteral("var_Brasilmunicipio.txt")),
                   {catalogueLine(QStringLiteral("População total"), kUniverso, "001", '1'),
                    catalogueLine(QStringLiteral("Área em hectares"), kUniverso, "002", '0'),
                    catalogueLine(QStringLiteral("Empresas com sigilo"), kUniverso, "003", '2'),
                    catalogueLine(QStringLiteral("Perfil - população de 2004"),
                                  QStringLiteral("perfil_Brasilmunicipio04.txt"), "001", '1'),
                    catalogueLine(QStringLiteral("Porte populacional"), kUniverso, "001", '1', 'c'),
                    catalogueLine(QStringLiteral("População sem notas"),
                                  QStringLiteral("semnotas_Brasilmunicipio.txt"), "001", '1')});
        writeLines(app.path(QStringLiteral("var_Acre.txt")),
                   {catalogueLine(QStringLiteral("População do Acre"), QStringLiteral("Universo_Acre.txt"),
                                  "001", '1')});
        writeLines(app.path(QStringLiteral("tema.txt")),
                   {QStringLiteral("001 Todas as variáveis"), QStringLiteral("002 População")});
        // Ties group 002 of tema.txt to the Universo tables. The perfil and semnotas tables get no
        // line, so they appear only under group 001.
        writeLines(app.path(QStringLiteral("var_geral_tema.txt")), {QStringLiteral("00200 Universo")});
        // Three periods, hence the three entries expected in the year box. Only the first has
        // catalogues on disk for these levels, which lets a test choose a year that cannot be
        // loaded.
        writeLines(app.path(QStringLiteral("codigo_ano.txt")),
                   {year("1997-2000", "00"), year("2001-2004", "04"), year("2005-2006", "06")});
        // Both levels need a result list and a sheet template to be offered and loaded. Acre's
        // template reuses the municipal item codes, matching the codes written to its table.
        for (const char* level : {"Brasilmunicipio", "Acre"}) {
            const QString name = QString::fromLatin1(level);
            writeLines(app.path(QStringLiteral("ind_") + name + QStringLiteral(".txt")),
                       {QStringLiteral("Result1"), QStringLiteral("Result2")});
            writeIndicatorTemplate(app.path(QStringLiteral("xls_") + name + QStringLiteral(".xls")));
        }
        // The form pointers used below are only usable once the windows exist, so a failure here
        // stops the set-up before they are touched.
        ASSERT_TRUE(createWindows());
        Form1->ListBox8->Items()->setStringList(kSpecialCodeLines);
        // The municipal table painted on the map.
        AppDir = app.root;
        // SetBaseNames has to run before the next line, which copies the BaseFileName it leaves
        // behind.
        SetBaseNames(QStringLiteral("Universo_Brasilmunicipio"));
        LevelBaseName = BaseFileName;
        GeoFileName = QStringLiteral("Brasilmunicipio");
        // Equal to the six records that writeIndicatorTable writes. A count of 1 would make the
        // entry refuse the level.
        UnitCount = 6;
        win::ChDir(universo);
        DataDir = universo;
        // The entry reads the level from this list and refuses when it is empty, so the painted
        // layer must be listed here as well as added to the map.
        Form32->ListBox1->Items()->setStringList(
            {universo + QStringLiteral("/Universo_Brasilmunicipio.shp")});
        Form7->AddBaseLayer(universo + QStringLiteral("/Universo_Brasilmunicipio.dbf"));
    }
    // One line of codigo_ano.txt: the period takes 28 columns, so the two-digit code starts at
    // offset 28.
    static QString year(const char* years, const char* code)
    {
        return demo::fixed(QString::fromLatin1(years), 28) + QString::fromLatin1(code) +
               QStringLiteral(" ano");
    }
    // Earlier prompts are dropped first, so that messages() afterwards holds only what this run of
    // the command showed.
    void enter()
    {
        prompts->ClearShown();
        toolbarButton(ToolbarButton::Indicator)->Click();
    }
    // The box is emptied so that an earlier query does not stay in front of the new text. The
    // closing character 13 is the Enter key, which starts the search.
    void typeQuery(const QString& text)
    {
        ind->Edit1->SetText(QString());
        ind->Edit1->TypeText(text + QChar(13));
    }
    // A double click on row `row` of the list shown.
    void doubleClick(int row)
    {
        // ShownList() may be the full catalogue or the search results. The Row values fit only the
        // ungrouped full list of the municipal level; for results the row has to come from
        // shownRow(). The row is set first because the double click acts on the current one.
        vcl::TStringGrid* list = ind->Catalogue().ShownList();
        list->SetRow(row);
        list->DblClick();
    }
    // Compares by prefix because a cell can carry blanks after the description. The first match
    // wins, and -1 means that no row starts with the text.
    int shownRow(const QString& description) const
    {
        vcl::TStringGrid* list = ind->Catalogue().ShownList();
        for (int r = 0; r < list->RowCount(); ++r)
            if (list->Cell(0, r).startsWith(description)) return r;
        return -1;
    }
    QString universo;
};

TEST_F(IndicatorLevel, EntryFillsTheLevelBoxEmptiesTheMapAndOpensTheWindow)
{
    // Old text is planted in the sheet and in the first legend name, so the empty cell and empty
    // edit checked further down prove that the entry cleared them.
    find->F1Book1->SetTextRC(5, 3, QStringLiteral("velho"));
    fleg->NameEdit(1)->SetText(QStringLiteral("velho"));
    enter();
    EXPECT_EQ(messages(), QStringList{});
    const QStringList levels = ind->ComboBox2->Items()->toStringList();
    // One entry for each of the two levels that SetUp gave a catalogue, a result list and a
    // template.
    EXPECT_EQ(levels.size(), 2);
    const int country = levels.indexOf(QStringLiteral("Brasil - Todo os municípios Brasil"));
    // indexOf gives -1 for a missing text, so the test must stop here before using the value as an
    // index.
    ASSERT_GE(country, 0);
    // ComboBox3 holds the level's file key at the same index where ComboBox2 holds its display
    // name. The two lists must stay parallel.
    EXPECT_EQ(ind->ComboBox3->Items()->Strings(country), QStringLiteral("Brasilmunicipio"));
    EXPECT_EQ(ind->ComboBox2->ItemIndex(), country);
    EXPECT_EQ(ind->ComboBox1->Items()->Count(), 3);
    EXPECT_EQ(ind->ComboBox1->ItemIndex(), 0);
    EXPECT_EQ(VarTable, QStringLiteral("var_Brasilmunicipio"));
    EXPECT_EQ(XlsTable, QStringLiteral("xls_Brasilmunicipio"));
    EXPECT_EQ(BaseDbfName, QStringLiteral("Universo_Brasilmunicipio.dbf"));
    EXPECT_EQ(SavedBaseFileName, QStringLiteral("Universo_Brasilmunicipio"));
    EXPECT_EQ(IndicatorLevelKey, QStringLiteral("Brasilmunicipio"));
    EXPECT_EQ(IndicatorGeoName, QStringLiteral("Brasilmunicipio"));
    // The map and the identify list emptied, the sector tools off.
    EXPECT_EQ(Form7->MapLT1->Layers.Count(), 0);
    EXPECT_EQ(Form32->ListBox1->Items()->Count(), 0);
    EXPECT_FALSE(toolbarButton(ToolbarButton::SectorMap)->Enabled());
    EXPECT_FALSE(Form1->Descriodosetorurbano1->Enabled());
    // The window shown with the level's catalogue and template.
    ASSERT_TRUE(ind->Visible());
    EXPECT_EQ(ind->StringGrid4->Cell(0, Total).trimmed(), QStringLiteral("População total"));
    // Item codes start in row 4 of the template, under three heading rows, and 1100015 is the
    // first of them.
    EXPECT_EQ(find->F1Book1->TextRC(4, 1), QStringLiteral("1100015"));
    EXPECT_TRUE(find->F1Book1->TextRC(5, 3).isEmpty());
    EXPECT_TRUE(fleg->NameEdit(1)->Text().isEmpty());
    EXPECT_TRUE(fleg->NameEdit(1)->ReadOnly());

    // A second run finds the identify list empty and refuses.
    ind->Hide();
    enter();
    EXPECT_EQ(messages(),
              QStringList{QStringLiteral("Cálculo de Indicador não disponível sem camada no mapa")});
}

TEST_F(IndicatorLevel, EntryRefusalsChangeNothing)
{
    // One refusal: a label, the layer file put in the identify list, the unit count and the
    // message expected. The label also selects the set-up step that removes the year codes, so the
    // two texts must stay equal.
    struct Case {
        const char* what;
        const char* layer;
        int units;
        const char* message;
    };
    // Each case breaks one condition and leaves the others as SetUp made them, so the message
    // shows which check refused. "Regiao" is refused because SetUp writes no files for that level.
    const Case cases[] = {
        {"Brazil level", "t_Brasil.shp", 6, "Cálculo de Indicador não disponível para o nível Brasil"},
        {"one item", "t_Brasilmunicipio.shp", 1,
         "Cálculo de Indicador não disponível para arquivos com uma única unidade geográfica"},
        {"Federal District", "t_DistritoFederal.shp", 6,
         "Cálculo de Indicador não disponível para Distrito Federal"},
        {"no indicator dictionary", "t_Regiao.shp", 6, "Opção não disponível para este nível geográfico"},
        {"no year codes", "t_Brasilmunicipio.shp", 6, "Não contêm arquivo de códigos de ano"},
    };
    for (const Case& c : cases) {
        // The framework has already run SetUp once and will run TearDown after the body, so both
        // must tolerate repeated calls. A fresh set-up per case also restores the year codes and
        // the one-layer map.
        SetUp();
        if (QString::fromLatin1(c.what) == QLatin1String("no year codes"))
            QFile::remove(app.path(QStringLiteral("codigo_ano.txt")));
        Form32->ListBox1->Items()->setStringList({QString::fromLatin1(c.layer)});
        UnitCount = c.units;
        // The names, level and layer count are copied just before the click, after the case has
        // made its own changes, so the comparisons below see only what the command did.
        const FileNameFamily names = fileNameState.family;
        const QString level = GeoFileName;
        const int layers = Form7->MapLT1->Layers.Count();
        enter();
        // Checks inside the loop use EXPECT, not ASSERT: an ASSERT would leave the body early,
        // skipping this case's TearDown and the remaining cases.
        EXPECT_EQ(messages(), QStringList{QString::fromUtf8(c.message)}) << c.what;
        EXPECT_TRUE(fileNameState.family == names) << c.what;
        EXPECT_EQ(GeoFileName, level) << c.what;
        EXPECT_EQ(Form7->MapLT1->Layers.Count(), layers) << c.what;
        EXPECT_EQ(ind->ComboBox2->Items()->Count(), 0) << c.what;
        EXPECT_FALSE(ind->Visible()) << c.what;
        TearDown();
    }
}

TEST_F(IndicatorLevel, EntryInHelpModeOpensItsTopicOnly)
{
    // With help mode on, the same toolbar click asks for a help topic instead of running the
    // entry. The layer count and the hidden window show that nothing else ran.
    ContextHelpMode = 1;
    const int layers = Form7->MapLT1->Layers.Count();
    enter();
    ASSERT_EQ(help.requests.size(), 1u);
    EXPECT_EQ(help.requests[0].topic, QStringLiteral("indicador"));
    EXPECT_EQ(Form7->MapLT1->Layers.Count(), layers);
    EXPECT_FALSE(ind->Visible());
}

// The keyword search, the row click that locates the table and shows its
// notes, and the picks from the results.
TEST_F(IndicatorLevel, SearchRowClickAndPicksThroughTheLists)
{
    enter();
    typeQuery(QStringLiteral("popu"));
    ASSERT_TRUE(ind->StringGrid5->Visible());
    EXPECT_TRUE(ind->Edit10->Visible());
    // Four descriptions contain "popu": População total, Perfil - população de 2004, Porte
    // populacional and População sem notas. The match ignores case and may fall anywhere in the
    // text.
    EXPECT_EQ(ind->Edit10->Text(), QStringLiteral("4"));
    EXPECT_TRUE(ind->Button5->Visible()) << "Enter now refines";

    // A click shows the table's notes and makes its folder the data folder.
    ind->StringGrid5->SetRow(shownRow(QStringLiteral("População total")));
    ind->StringGrid5->Click();
    EXPECT_EQ(ind->Memo1->Lines()->Text().trimmed(),
              QStringLiteral("Nota da tabela Universo_Brasilmunicipio"));
    EXPECT_EQ(ind->Memo2->Lines()->Text(), ind->Memo1->Lines()->Text());
    // The notes file marks its lines with a leading digit: the "1" line goes to the map window and
    // the "2" line to the memos checked above, both without the digit.
    EXPECT_EQ(Form7->Memo2->Lines()->Text().trimmed(), QStringLiteral("Fonte: tabela de teste"));
    // Canonical paths are compared because the program may spell the same folder differently.
    EXPECT_EQ(QDir(DataDir).canonicalPath(), QDir(universo).canonicalPath());

    // The first pick from the results never asks.
    doubleClick(shownRow(QStringLiteral("População total")));
    EXPECT_EQ(IndicatorColumn, 1) << messages().join('\n').toStdString();
    EXPECT_EQ(VariableSource, 1); // PickSource: the results
    // Row 4 is the first item and column 3 the first variable. The first record's V1 is 1234, a
    // whole field, so it arrives unscaled.
    EXPECT_EQ(find->F1Book1->TextRC(4, 3), QStringLiteral("1234"));
    EXPECT_EQ(Form52->ListBox1->Items()->toStringList().size(), 1);

    // Another level's table is refused; a table without notes cannot load.
    prompts->ClearShown();
    doubleClick(shownRow(QStringLiteral("Perfil - população")));
    // Only the last message is compared, since with one slot already taken other prompts may come
    // before the refusal.
    EXPECT_EQ(messages().last(),
              QStringLiteral("Variável não pode ser utilizada para cálculo de indicador, pois "
                             "tem base de municípios diferentes"));
    prompts->ClearShown();
    doubleClick(shownRow(QStringLiteral("População sem notas")));
    ASSERT_FALSE(messages().isEmpty());
    EXPECT_EQ(messages().last(), QStringLiteral("Não contêm tabela de indicadores"));
    EXPECT_FALSE(messages().contains(QStringLiteral("Variável incluída na planilha")));
    // Still 1: neither the refused table nor the one without notes took a slot.
    EXPECT_EQ(IndicatorColumn, 1);
}

TEST_F(IndicatorLevel, TheSecrecyFlagAsksAndNoEndsThePick)
{
    enter();
    doubleClick(Total);
    ASSERT_EQ(IndicatorColumn, 1);
    prompts->ClearShown();
    // Answers are used up in the order the questions appear, so they must be queued before the
    // double click and in this sequence.
    prompts->Answer(vcl::mrNo); // not aggregated
    prompts->Answer(vcl::mrNo); // not with withheld values
    doubleClick(Sigilo);
    EXPECT_EQ(messages(), (QStringList{QStringLiteral("Deseja agregar esta variável à anterior ? "),
                                       QStringLiteral("Variável com alguns valores omitidos por sigilo "
                                                      "estatístico, deseja utiliza-la ?")}));
    EXPECT_EQ(IndicatorColumn, 1);
    // A decimal variable (flag "0") asks only the aggregation question.
    prompts->ClearShown();
    prompts->Answer(vcl::mrNo);
    doubleClick(Area);
    EXPECT_EQ(IndicatorColumn, 2);
    // V2 is stored ×100, so 1234 becomes 12,34, written with a decimal comma. The second slot goes
    // to column 4, next to the first one in column 3.
    EXPECT_EQ(find->F1Book1->TextRC(4, 4), QStringLiteral("12,34"));
}

TEST_F(IndicatorLevel, GroupsListTheirTables)
{
    enter();
    ind->StringGrid6->SetRow(1); // "002 População": the Universo tables
    ind->StringGrid6->DblClick();
    QStringList rows;
    // The loop relies on a blank row after the last table. Stopping there also proves that the
    // shorter group left no rows of the full list directly below it.
    for (int r = 0; !ind->StringGrid4->Cell(0, r).isEmpty(); ++r)
        rows << ind->StringGrid4->Cell(0, r).trimmed();
    EXPECT_EQ(rows, (QStringList{"População total", "Área em hectares", "Empresas com sigilo",
                                 "Porte populacional"}));
    ind->StringGrid6->SetRow(0); // "001": everything
    ind->StringGrid6->DblClick();
    // SemNotas is the last of the six rows, so a filled cell there means the whole catalogue is
    // back.
    EXPECT_FALSE(ind->StringGrid4->Cell(0, SemNotas).isEmpty());
}

TEST_F(IndicatorLevel, LevelChangeReloadsAnotherLevelOrRefuses)
{
    enter();
    doubleClick(Total);
    ASSERT_EQ(IndicatorColumn, 1);
    const int acre = ind->ComboBox2->Items()->IndexOf(QStringLiteral("Acre"));
    ASSERT_GE(acre, 0);
    ind->ComboBox2->SetItemIndex(acre);
    // As in the VCL, setting the index from code does not raise the change event, so the handler
    // is called directly, here and below.
    ind->ComboBox2->OnChange(ind->ComboBox2);
    // The base name comes from Acre's own catalogue, whose only line names the table
    // Universo_Acre.txt.
    EXPECT_EQ(BaseFileName, QStringLiteral("Universo_Acre"));
    EXPECT_EQ(VarTable, QStringLiteral("var_Acre"));
    EXPECT_EQ(IndicatorLevelKey, QStringLiteral("Acre"));
    EXPECT_EQ(IndicatorColumn, 0) << "the slots are cleared";
    EXPECT_FALSE(ind->SlotEdits[0]->Visible());
    EXPECT_EQ(ind->StringGrid4->Cell(0, 0).trimmed(), QStringLiteral("População do Acre"));

    // A year without a catalogue: the message, the year of the table back.
    prompts->ClearShown();
    // Index 1 is the 2001-2004 period, for which Acre has no catalogue. The handler must restore
    // both the box and VarTable, or the screen and the loaded table would disagree.
    ind->ComboBox1->SetItemIndex(1);
    ind->ComboBox1->OnChange(ind->ComboBox1);
    EXPECT_EQ(messages(), QStringList{QStringLiteral("Não contêm tabela de indicadores")});
    EXPECT_EQ(ind->ComboBox1->ItemIndex(), 0);
    EXPECT_EQ(VarTable, QStringLiteral("var_Acre"));

    // Brazil and the Federal District are refused; the level comes back.
    ind->ComboBox2->Items()->Add(QStringLiteral("Brasil"));
    ind->ComboBox3->Items()->Add(QStringLiteral("BrasilRegiao"));
    ind->ComboBox2->Items()->Add(QStringLiteral("Distrito Federal"));
    ind->ComboBox3->Items()->Add(QStringLiteral("DistritoFederal"));
    for (int i : {2, 3}) {
        prompts->ClearShown();
        ind->ComboBox2->SetItemIndex(i);
        ind->ComboBox2->OnChange(ind->ComboBox2);
        EXPECT_EQ(messages().size(), 1);
        EXPECT_TRUE(
            messages().value(0).startsWith(QStringLiteral("Cálculo de Indicador não disponível para")));
        EXPECT_EQ(ind->ComboBox2->ItemIndex(), acre);
        EXPECT_EQ(VarTable, QStringLiteral("var_Acre"));
    }
}

TEST_F(IndicatorLevel, ClearEmptiesTheSlotsAndReloadKeepsThem)
{
    enter();
    doubleClick(Total);
    // Yes to the aggregation question adds the second pick to the current slot: IndicatorColumn
    // stays 1 while the slot's list grows to two variables.
    prompts->Answer(vcl::mrYes);
    doubleClick(Total);
    ASSERT_EQ(IndicatorColumn, 1);
    EXPECT_EQ(ind->SlotEdits[0]->Text(), QStringLiteral("Variável 1 - agregada"));
    EXPECT_EQ(Form52->ListBox1->Items()->Count(), 2);
    typeQuery(QStringLiteral("popu"));
    // Reload: the full list back, the slots kept.
    ind->SpeedButton7->Click();
    EXPECT_TRUE(ind->StringGrid4->Visible());
    EXPECT_FALSE(ind->StringGrid5->Visible());
    EXPECT_TRUE(ind->Button4->Visible());
    EXPECT_EQ(IndicatorColumn, 1);
    EXPECT_TRUE(ind->SlotEdits[0]->Visible());
    // Clear: the slots, their lists and the sheet's data area emptied.
    ind->SpeedButton2->Click();
    EXPECT_EQ(IndicatorColumn, 0);
    EXPECT_FALSE(ind->SlotEdits[0]->Visible());
    EXPECT_FALSE(ind->SlotButtons[0]->Visible());
    EXPECT_EQ(Form52->ListBox1->Items()->Count(), 0);
    // Only the data area is emptied. The item codes in column 1 must survive, because later picks
    // still need the rows they label.
    EXPECT_TRUE(find->F1Book1->TextRC(4, 3).isEmpty());
    EXPECT_EQ(find->F1Book1->TextRC(4, 1), QStringLiteral("1100015"));
    EXPECT_EQ(CandidateLevelKey, IndicatorLevelKey);
    EXPECT_EQ(ind->StringGrid4->Cell(0, Total).trimmed(), QStringLiteral("População total"));
}

TEST_F(IndicatorLevel, LeavingPutsTheLevelsLayerBack)
{
    enter();
    doubleClick(Total);
    // Leaving undoes the entry: the slots are dropped, one layer goes back on the emptied map, and
    // the identify list gets its matching line.
    ind->SpeedButton1->Click();
    EXPECT_FALSE(ind->Visible());
    EXPECT_EQ(IndicatorColumn, 0);
    EXPECT_EQ(SavedBaseFileName, QStringLiteral("Universo_Brasilmunicipio"));
    EXPECT_EQ(MapDbfName, QStringLiteral("Universo_Brasilmunicipio.dbf"));
    EXPECT_TRUE(Form11->Visible());
    ASSERT_EQ(Form7->MapLT1->Layers.Count(), 1) << messages().join('\n').toStdString();
    EXPECT_EQ(Form7->MapLT1->Layers.Item(0)->Symbol.Color, 0xFFFFFFu);
    ASSERT_EQ(Form32->ListBox1->Items()->Count(), 1);
    // Only the end of the path is compared, as the folder part depends on the test's own root.
    EXPECT_TRUE(
        Form32->ListBox1->Items()->Strings(0).endsWith(QStringLiteral("Universo_Brasilmunicipio.shp")));
    EXPECT_FALSE(toolbarButton(ToolbarButton::ItemsSheet)->Enabled());
    EXPECT_FALSE(ToolbarNamedButton(QStringLiteral("IdentifyBtn"))->Enabled());
}

TEST_F(IndicatorLevel, LeavingATableWithoutNotesReloadsTheNamesAndPutsTheStartLayerBack)
{
    enter();
    doubleClick(Total);
    // Names a notes file that does not exist, which sends the leave command down its fallback
    // path. The two values after it are set to something other than what is expected, so that the
    // reset shows.
    SourceNoteFile = QStringLiteral("\\sem_notas.fonte.txt");
    NameListCancelled = 1;
    NameListSource = QStringLiteral("Universo_Brasilmunicipio.dbf");
    ind->SpeedButton1->Click();
    EXPECT_EQ(messages().last(), QStringLiteral("Não contêm tabela de indicadores"));
    EXPECT_EQ(NameListSource, QStringLiteral("      ")) << "the names are read again on their next use";
    EXPECT_EQ(NameListCancelled, 0);
    EXPECT_FALSE(ind->Visible());
    EXPECT_FALSE(ToolbarItem(QStringLiteral("Informaodotemselecionada1"))->Enabled());
    ASSERT_EQ(Form32->ListBox1->Items()->Count(), 1);
    // Any shapefile will do here: this path puts back the start layer, not the layer of the level.
    EXPECT_TRUE(Form32->ListBox1->Items()->Strings(0).endsWith(QStringLiteral(".shp")));
}

TEST_F(IndicatorLevel, ClosingASlotListSkipsOneActivation)
{
    enter();
    doubleClick(Total);
    ind->SlotButtons[0]->Click();
    ASSERT_TRUE(Form52->Visible());
    EXPECT_EQ(Form52->Caption(), QStringLiteral("Variável 1"));
    // Under its button, moved in as far as it takes to stand whole on the
    // screen.
    const int underButton = ind->Left() + ind->SlotButtons[0]->Left() + 3;
    // The 3 pixels to the right and the 20 down, checked below, are the window's offsets from its
    // slot button. Only the horizontal position is limited by the screen.
    EXPECT_EQ(Form52->Left(), std::min(underButton, vcl::Screen->Width() - Form52->Width()));
    EXPECT_LE(Form52->Left() + Form52->Width(), vcl::Screen->Width());
    EXPECT_EQ(Form52->Top(), ind->Top() + ind->SlotButtons[0]->Top() + 20);
    // The list window closed; the return to the indicator window keeps the
    // results on screen, the next activation reloads.
    typeQuery(QStringLiteral("popu"));
    Form52->Close();
    EXPECT_EQ(AggregateListChanged, 1);
    // The flag works once. Closing the list sets it to 1, this activation uses it up and skips the
    // reload, and the next one finds 0.
    ind->FormActivate(ind);
    EXPECT_EQ(AggregateListChanged, 0);
    EXPECT_TRUE(ind->StringGrid5->Visible()) << "the results stay";
    ind->FormActivate(ind);
    EXPECT_TRUE(ind->StringGrid4->Visible()) << "the next activation reloads";
}

} // namespace
} // namespace census::test
