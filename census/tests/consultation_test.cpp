// The consultation window on a small catalogue: the keyword search and its
// refinement through the query box, the groups with their member rule and
// fallbacks, the hover panel, the row click that locates a table and routes
// its notes, the level and year change, the choice of a variable, and the
// toolbar's variable entry with its refusals.
#include "window_fixture.h"

#include "common/Commands.h"
#include "common/ThematicState.h"
#include "common/IndicatorState.h"
#include "chooser/variavel.h"
#include "shell/StarterMap.h"
#include "shell/Toolbar.h"
#include "layers/Unit32.h"
#include "shell/Unit7.h"
#include "start/tela1.h"
#include "writer.h"

#include <vcl/filectrl.h>
#include <win/text.h>

#include <QDir>

namespace census::test {
namespace {

// A catalogue line: description, table file, field number, data flag
// (none when 0) and type flag.
QString line(const QString& description, const QString& table, const char* field, char flag, char type = ' ')
{
    // Fixed columns, counted from 0: the description fills 0 to 198, the table name 199 to 233,
    // five blanks follow, the three-digit field number stands at 239 and the data flag at 242. A
    // query or a field read depends on these offsets, so the widths must not change on their own.
    QString l = demo::fixed(description, 199) + demo::fixed(table, 35) + QString(5, QLatin1Char(' ')) +
                QString::fromLatin1(field);
    if (flag) l += QLatin1Char(flag);
    // The type flag is written only behind a data flag. Without that condition a type letter would
    // slide into column 242 and be taken for the data flag.
    if (flag && type != ' ') l += QLatin1Char(type);
    return l;
}

// This name carries no year digits while the next one ends in 07. The group tests rest on the
// difference, because members are matched against the stem of the current table name.
const QString kPess = QStringLiteral("pess_municipio.txt");
const QString kSaude = QStringLiteral("saude_municipio07.txt");

// Row numbers of the catalogue.
enum Row {
    // The order repeats the lines of writeCatalogue, counted from 0, so a line inserted there
    // needs an entry at the same place here. A row number is not a field number: PopResidente is
    // row 8 but its field is 012.
    Educacao,
    TaxaEducacao,
    TaxaAlf,
    TaxaAlfTwoBlanks,
    Porte,
    Prefeito,
    SaudeLeitos,
    SaudePostos,
    PopResidente,
    PopUrbana,
    SemArquivo,
    NomeInseguro,
    SemIndicador,
    IndicadorInvalido,
    FimNaColuna199,
};

// Fixture for the tests on the small catalogue: SetUp writes the files, creates the windows,
// points the global names at them and activates the window, so a test starts from the full list of
// 15 rows. The derived fixtures run this SetUp first and then add their own level or toolbar
// state.
class Consultation : public ProgramTest {
protected:
    void SetUp() override
    {
        // Runs first because every path below is built from the app folder that the base fixture
        // supplies.
        ProgramTest::SetUp();
        writeCatalogue(app.root, QStringLiteral("var_Brasilmunicipio.txt"));
        writeMunicipalSet(app.root, QStringLiteral("ini_municipio"));
        writeLines(app.path(QStringLiteral("codigo_ano.txt")),
                   {year("1997-2000", "00"), year("2001-2004", "03"), year("2005-2007", "07"),
                    year("2008-2010", "10")});
        // The group files.
        writeLines(app.path(QStringLiteral("tema.txt")),
                   {QStringLiteral("001 Todas as variáveis"), QStringLiteral("002 Pessoas"),
                    QStringLiteral("005 Saúde"), QStringLiteral("012 Sem membros nem palavra")});
        // The first three digits repeat a group number and the last word is the start of a table
        // name. Group 002 therefore finds pess_municipio.txt, while "outra" and "nada" begin no
        // table of the catalogue and leave 005 and 012 without members, which leads to the
        // fallbacks.
        writeLines(
            app.path(QStringLiteral("var_geral_tema.txt")),
            {QStringLiteral("00200 pess"), QStringLiteral("00507 outra"), QStringLiteral("01200 nada")});
        // The second row has 39 characters, enough to bring up the hover panel, whose expected
        // width is worked out from that number. Changing the text changes that test.
        writeLines(app.path(QStringLiteral("base.txt")),
                   {QStringLiteral("001 Todas"), QStringLiteral("003 Saúde municipal de 2007, base longa")});
        writeLines(app.path(QStringLiteral("var_geral.txt")), {QStringLiteral("00307 saude")});
        // Two copies of the people's table and one health table below the
        // application folder; the notes of the first copy have every kind.
        const QString bases = app.bases;
        // The two folders with the same table are named to tell orderings apart: "a Pessoas" comes
        // first when case is ignored, "B Outra" comes first by character code. The row click is
        // expected to take "a Pessoas".
        for (const char* folder : {"/B Outra", "/a Pessoas", "/Saude 2007"})
            QDir().mkpath(bases + QLatin1String(folder));
        writeMunicipalSet(bases + QStringLiteral("/a Pessoas"), QStringLiteral("pess_municipio"));
        // The first character of a note line is its kind and is cut off before the text is shown.
        // Kind 1 goes to the map window's memo, 3 to Edit11 and 2 to the two note memos; the kind
        // 1 line placed after the kind 2 line is expected to stay out.
        writeLines(bases + QStringLiteral("/a Pessoas/pess_municipio.fonte.txt"),
                   {QStringLiteral("1Fonte: Censo A"), QStringLiteral("1Fonte: segunda"),
                    QStringLiteral("3Observação da tabela"), QStringLiteral("2Nota da tabela A"),
                    QStringLiteral("1Não lida")});
        writeMunicipalSet(bases + QStringLiteral("/B Outra"), QStringLiteral("pess_municipio"));
        // A different note text in the second copy shows which folder was read, since the two
        // tables have the same name.
        writeLines(bases + QStringLiteral("/B Outra/pess_municipio.fonte.txt"),
                   {QStringLiteral("2Nota da tabela B")});
        writeMunicipalSet(bases + QStringLiteral("/Saude 2007"), QStringLiteral("saude_municipio07"));
        // Leaves the health table with its data but no notes, so that a click on it has to empty
        // the note boxes rather than keep the previous table's text.
        QFile::remove(bases + QStringLiteral("/Saude 2007/saude_municipio07.fonte.txt"));

        ASSERT_TRUE(createWindows());
        // The folders and VarTable must be set before FormActivate below, which loads the
        // catalogue they name.
        AppDir = DataDir = app.root;
        VarTable = QStringLiteral("var_Brasilmunicipio");
        SetBaseNames(QStringLiteral("ini_municipio07"));
        // The saved names start equal to the current ones. A refused row puts the saved names
        // back, so the tests can compare the result with a copy taken before the click.
        indicatorState.saved = fileNameState.family;
        // The painters the variable window runs are recorded.
        Commands().thematic.paintChosenVariable = [this](vcl::TObject*) {
            // Both replacements add a word to the same list, so a test can check which painter ran
            // and also in which order, without drawing a map.
            calls << QStringLiteral("choose");
        };
        Commands().thematic.paintCategoryMap = [this] { calls << QStringLiteral("category"); };
        vari1->FormActivate(vari1);
        // A message during activation would otherwise turn up in the first messages() check of a
        // test and be blamed on the wrong step.
        ASSERT_EQ(messages(), QStringList{});
    }
    static QString year(const char* years, const char* code)
    {
        // The years take 28 columns and the two-digit code follows at column 28, counted from 0.
        // The same layout serves the file codigo_ano.txt and the entries that tests put straight
        // into the year box.
        return demo::fixed(QString::fromLatin1(years), 28) + QString::fromLatin1(code) +
               QStringLiteral(" ano");
    }
    // Folder and name are parameters because the same 15 rows are also written for other levels
    // and into a separate data folder. Expected row counts then hold whichever catalogue is read.
    static void writeCatalogue(const QString& folder, const QString& name)
    {
        writeLines(
            folder + QLatin1Char('/') + name,
            {line(QStringLiteral("Educação básica - matrículas"), kPess, "001", '1'),
             line(QStringLiteral("Taxa de educação infantil"), kPess, "002", '0'),
             line(QStringLiteral("Taxa de alfabetização das pessoas"), kPess, "003", '0'),
             line(QStringLiteral("Taxa de  alfabetização com dois brancos"), kPess, "004", '0'),
             line(QStringLiteral("Porte populacional"), kPess, "005", '1', 'c'),
             line(QStringLiteral("Nome do prefeito"), kPess, "006", '1', 's'),
             line(QStringLiteral("Saúde - leitos por habitante"), kSaude, "001", '0'),
             line(QStringLiteral("Saúde - postos"), kSaude, "002", '1'),
             line(QStringLiteral("População residente"), kPess, "012", '1'),
             line(QStringLiteral("População urbana"), kPess, "008", '1'),
             line(QStringLiteral("Variável sem arquivo"), QStringLiteral("ausente_municipio.txt"), "001",
                  '1'),
             line(QStringLiteral("Variável de nome inseguro"), QStringLiteral("..\\fora.txt"), "001", '1'),
             line(QStringLiteral("Variável sem indicador de dados"), kPess, "009", 0),
             line(QStringLiteral("Variável com indicador inválido"), kPess, "010", 'x'),
             line(QString(189, QLatin1Char('x')) + QStringLiteral(" finalword"), kPess, "011", '1')});
    }
    void typeQuery(const QString& text)
    {
        // Emptying the box first makes the query exactly the given text, even when an earlier
        // query still stands there. Character 13 is Enter and starts the search; an empty text
        // sends Enter alone.
        vari1->Edit1->SetText(QString());
        vari1->Edit1->TypeText(text + QChar(13));
    }
    QStringList shownRows() const
    {
        QStringList rows;
        // Asks the window which list is on show, so the same helper reads the full list before a
        // search and the hit list after one.
        vcl::TStringGrid* g = vari1->Catalogue().ShownList();
        // Stops at the first empty cell, so spare blank rows at the end of a grid are not counted
        // and an empty grid gives an empty list. Trimming removes the blanks that pad a
        // description to its column.
        for (int r = 0; r < g->RowCount() && !g->Cell(0, r).isEmpty(); ++r) rows << g->Cell(0, r).trimmed();
        return rows;
    }
    // A user's click on a row of a list.
    void clickRow(vcl::TStringGrid* list, int row) { list->UserSelectCell(0, row); }
    // Names of the painters that ran, oldest first. Fixtures that do more work in SetUp clear it
    // at the end so that a test sees just its own calls.
    QStringList calls;
};

TEST_F(Consultation, SearchAndRefinementThroughTheQueryBox)
{
    typeQuery(QStringLiteral("educ"));
    // The query matches the beginning of a word anywhere in the description, whatever its case:
    // "Educação" opens the first row and "educação" is the third word of the second.
    EXPECT_EQ(shownRows(), (QStringList{QStringLiteral("Educação básica - matrículas"),
                                        QStringLiteral("Taxa de educação infantil")}));
    EXPECT_EQ(vari1->Edit5->Text(), QStringLiteral("2"));
    EXPECT_TRUE(vari1->Label2->Visible());
    EXPECT_TRUE(vari1->Button5->Visible());
    // Button4 goes with the full list and Button5 with a list of hits, so the pair shows which
    // state the window is in.
    EXPECT_FALSE(vari1->Button4->Visible());
    // Enter now narrows the results.
    typeQuery(QStringLiteral("taxa"));
    EXPECT_EQ(shownRows(), QStringList{QStringLiteral("Taxa de educação infantil")});
    // The hidden columns must move together with the descriptions. The remaining row is "Taxa de
    // educação infantil", whose field is 002; a 001 here would mean the data of the row that was
    // filtered out.
    EXPECT_EQ(vari1->StringGrid1->Cell(2, 0), QStringLiteral("002"));
    EXPECT_EQ(messages(), QStringList{});
}

TEST_F(Consultation, RefinementOfARefinementKeepsOnlyItsRows)
{
    typeQuery(QStringLiteral("taxa"));
    // Three rows have "taxa" at the start of a word: the one on education and the two on literacy.
    // This is the set that the next query narrows.
    ASSERT_EQ(shownRows().size(), 3);
    typeQuery(QStringLiteral("taxa de alf"));
    // Blanks count as typed, so the row with two blanks after "de" does not match a query with
    // one.
    EXPECT_EQ(shownRows(), QStringList{QStringLiteral("Taxa de alfabetização das pessoas")});
    typeQuery(QStringLiteral("taxa"));
    // The same word gave three rows at the start but gives one now, because the search runs over
    // the current hits and not over the catalogue.
    EXPECT_EQ(shownRows(), QStringList{QStringLiteral("Taxa de alfabetização das pessoas")});
    // The second row must be blank after the list shrinks, otherwise data of an earlier hit would
    // stay behind the shown one.
    EXPECT_EQ(vari1->StringGrid1->Cell(1, 1), QString());
}

TEST_F(Consultation, SearchEdgeCases)
{
    struct Case {
        const char* query;
        int hits; // 0: the message and the full list again
    };
    // Case is ignored even for accented letters, but "educacao" misses because accents count, and
    // "ducação" misses because a match must start at a word. Two typed blanks find the row with
    // two blanks, and a query of blanks hits all 15 rows. "finalword" sits at the very end of the
    // description, 189 + 1 + 9 = 199 characters, and is expected to miss.
    const Case cases[] = {{"EDUCAÇÃO", 2}, {"ducação", 0},     {"educacao", 0},  {"taxa de  alf", 1},
                          {"   ", 15},     {"a b c d e f", 0}, {"finalword", 0}, {"saúde -", 2}};
    for (const Case& c : cases) {
        // Brings the full list back before each query. Without it a case would refine the hits of
        // the one before and the counts would depend on the order of the table.
        vari1->FormActivate(vari1);
        prompts->ClearShown();
        typeQuery(QString::fromUtf8(c.query));
        if (c.hits == 0) {
            EXPECT_EQ(messages(), QStringList{QStringLiteral("palavra ou expressão não encontrada")})
                << c.query;
            EXPECT_TRUE(vari1->StringGrid4->Visible()) << c.query;
            EXPECT_TRUE(vari1->Button4->Visible()) << c.query;
            // After a miss the window does not stay on an empty list: all 15 rows are back, and
            // the next query is a new search.
            EXPECT_EQ(shownRows().size(), 15) << c.query;
        } else {
            EXPECT_EQ(messages(), QStringList{}) << c.query;
            EXPECT_EQ(shownRows().size(), c.hits) << c.query;
        }
    }
    vari1->FormActivate(vari1);
    prompts->ClearShown();
    // Sends Enter on an empty box. This has its own message, unlike a query of blanks, which is
    // searched and hits everything.
    typeQuery(QString());
    EXPECT_EQ(messages(), QStringList{QStringLiteral("Falta a expressão a ser pesquisada")});
    EXPECT_TRUE(vari1->Button4->Visible());
}

TEST_F(Consultation, OneCatalogueFileForEveryRead)
{
    // A catalogue only in the data folder is the one searched.
    QTemporaryDir data;
    writeCatalogue(data.path(), QStringLiteral("var_Acre.txt"));
    // The application folder has no var_Acre.txt, so a non-empty result can come only from the
    // data folder.
    DataDir = data.path();
    VarTable = QStringLiteral("var_Acre");
    vari1->FormActivate(vari1);
    typeQuery(QStringLiteral("popula"));
    // "popula" begins a word in "Porte populacional", "População residente" and "População
    // urbana".
    EXPECT_EQ(shownRows().size(), 3);
    // No catalogue: one message, the lists stay.
    VarTable = QStringLiteral("var_Nenhum");
    // Taken while the three hits are shown and without a new activation, so the checks below
    // compare against a list of results rather than the full list.
    const QStringList before = shownRows();
    prompts->ClearShown();
    vari1->Edit1->SetText(QStringLiteral("pop"));
    // Starts the search from the button. The text was put in with SetText and without Enter, so
    // there is one attempt and one message to expect.
    vari1->SpeedButton5->Click();
    EXPECT_EQ(shownRows(), before);
    EXPECT_TRUE(vari1->Button5->Visible());
    EXPECT_EQ(messages(), QStringList{QStringLiteral("Nível Geográfico sem arquivo de variáveis")});
    prompts->ClearShown();
    vari1->SpeedButton8->Click();
    EXPECT_EQ(messages(), QStringList{QStringLiteral("Nível Geográfico sem arquivo de variáveis")});
}

TEST_F(Consultation, ListsGrowWithTheCatalogue)
{
    QStringList lines;
    // 5003 rows get the numbers 0 to 5002, so the last description and the last grid row have the
    // same number. A list of fixed size below that would lose the end.
    for (int i = 0; i < 5003; ++i)
        lines << line(QStringLiteral("Variável %1 de teste").arg(i), kPess, "001", '1');
    writeLines(app.path(QStringLiteral("var_Grande.txt")), lines);
    VarTable = QStringLiteral("var_Grande");
    vari1->FormActivate(vari1);
    EXPECT_EQ(vari1->StringGrid4->Cell(0, 5002).trimmed(), QStringLiteral("Variável 5002 de teste"));
    // Form1 keeps a list of its own beside the grid, and both must have the same length because
    // they stand for the same rows.
    EXPECT_EQ(Form1->ListBox4->Items()->Count(), 5003);
    typeQuery(QStringLiteral("variável 500"));
    EXPECT_EQ(shownRows().size(), 4); // 500, 5000, 5001, 5002
}

TEST_F(Consultation, WindowCommands)
{
    vari1->Show();
    typeQuery(QStringLiteral("educ"));
    ASSERT_TRUE(vari1->StringGrid5->Visible());
    // Two entries with the second one chosen, so that a reload which fell back to the first year
    // would show up as index 0.
    vari1->ComboBox1->Items()->setStringList({year("1997-2000", "00"), year("2005-2007", "07")});
    vari1->ComboBox1->SetItemIndex(1);
    // "Recarrega Lista de Variáveis": as a fresh activation, the level and
    // year kept.
    vari1->SpeedButton2->Click();
    EXPECT_TRUE(vari1->StringGrid4->Visible());
    EXPECT_TRUE(vari1->Button4->Visible());
    EXPECT_FALSE(vari1->Label2->Visible());
    EXPECT_EQ(vari1->ComboBox1->ItemIndex(), 1);
    EXPECT_EQ(shownRows().size(), 15);
    // "Tipo de Seleção" pops its menu under the button.
    vari1->SpeedButton9->Click();
    EXPECT_EQ(vari1->PopupMenu1->PopupCount, 1);
    // The menu's position is in screen coordinates: the window's left edge plus the button's
    // offset inside it, plus 4.
    EXPECT_EQ(vari1->PopupMenu1->LastPopup.x, vari1->Left() + vari1->SpeedButton9->Left() + 4);
    // "Ajuda" opens its topic.
    vari1->SpeedButton6->Click();
    ASSERT_EQ(help.requests.size(), 1u);
    EXPECT_EQ(help.requests[0].topic, QStringLiteral("procura"));
    // Another window taking the focus closes the window.
    vari1->Show();
    Form7->Show();
    EXPECT_FALSE(vari1->Visible());
}

TEST_F(Consultation, GroupsByMemberRuleAndFallback)
{
    auto pickGroup = [](int row) {
        // The double click handler works on the list's current row, so the row must be set first.
        // The handler is called directly, without a mouse event.
        vari1->StringGrid6->SetRow(row);
        vari1->StringGrid6->OnDblClick(vari1->StringGrid6);
    };
    // Themes: "002" lists the people's table of the stem "municipio".
    pickGroup(1);
    QStringList rows = shownRows();
    // Of the 15 rows, two belong to the health table, one to ausente_municipio.txt and one to
    // ..\fora.txt; the other 11 name the people's table.
    EXPECT_EQ(rows.size(), 11);
    EXPECT_FALSE(rows.contains(QStringLiteral("Saúde - postos")));
    EXPECT_EQ(GeoFileName, QStringLiteral("municipio07"));
    EXPECT_EQ(Form1->ListBox4->Items()->Count(), 11);
    // "001" lists every variable.
    pickGroup(0);
    EXPECT_EQ(shownRows().size(), 15);
    // "005": no member in the catalogue, its keyword is searched.
    pickGroup(2);
    EXPECT_EQ(shownRows(), (QStringList{QStringLiteral("Saúde - leitos por habitante"),
                                        QStringLiteral("Saúde - postos")}));
    // The keyword the fallback searched is left in the query box, which tells this result apart
    // from one found by members.
    EXPECT_EQ(vari1->Edit1->Text(), QStringLiteral("saúde"));
    // A group without members and without a keyword shows everything.
    prompts->ClearShown();
    pickGroup(3);
    EXPECT_EQ(messages(),
              QStringList{QStringLiteral(
                  "Não exite variável para esta seleção - serão visualizada todas as variáveis")});
    // Even with the message the list is not left empty; all the rows are shown instead.
    EXPECT_EQ(shownRows().size(), 15);
    // Bases: "003" names the health table of 2007.
    vari1->SeleaoporBasedeinformao1->Click();
    EXPECT_EQ(vari1->Label17->Caption(), QStringLiteral("Seleção por Base de Informação"));
    pickGroup(1);
    EXPECT_EQ(shownRows(), (QStringList{QStringLiteral("Saúde - leitos por habitante"),
                                        QStringLiteral("Saúde - postos")}));
    // The same two rows as for theme 005, but found by the member rule this time, so the keyword
    // left by that earlier choice must be gone from the box.
    EXPECT_EQ(vari1->Edit1->Text(), QString());
    // With a 2010 table the stem keeps its digits: no member, the keyword
    // "educação" is searched instead.
    SetBaseNames(QStringLiteral("ini_municipio10"));
    pickGroup(1);
    EXPECT_EQ(GeoFileName, QStringLiteral("municipio10"));
    // The health table ends in 07 and does not fit the stem municipio10. The two rows are the ones
    // that "educ" finds, which shows that the result comes from the keyword and not from the
    // members.
    EXPECT_EQ(shownRows().size(), 2);
    EXPECT_EQ(vari1->Edit1->Text(), QStringLiteral("educação"));
    // A missing group file: its message, the lists as they were.
    QFile::remove(app.path(QStringLiteral("tema.txt")));
    prompts->ClearShown();
    vari1->SeleaoporTema1->Click();
    EXPECT_EQ(messages(), QStringList{QStringLiteral("Não contêm arquivo de variaveis")});
}

TEST_F(Consultation, HoverPanelOverLongGroupRows)
{
    vari1->SeleaoporBasedeinformao1->Click();
    // Rows are 18 pixels high, so y = 18 + 4 = 22 falls in row 1, and y = 4 further down falls in
    // row 0.
    vari1->StringGrid6->OnMouseMove(vari1->StringGrid6, {}, 5, 18 + 4);
    // Moving the mouse also makes the row under it the current one, so a double click that follows
    // acts on the row being pointed at.
    EXPECT_EQ(vari1->StringGrid6->Row(), 1);
    EXPECT_TRUE(vari1->Panel2->Visible());
    EXPECT_EQ(vari1->Panel2->Caption(), QStringLiteral("003 Saúde municipal de 2007, base longa"));
    // The panel is as wide as its text at 6 pixels a character: 39 characters give 234.
    EXPECT_EQ(vari1->Panel2->Width(), 6 * 39);
    // Over a short row, or over the lists, the panel goes.
    vari1->StringGrid6->OnMouseMove(vari1->StringGrid6, {}, 5, 4);
    EXPECT_FALSE(vari1->Panel2->Visible());
    vari1->StringGrid6->OnMouseMove(vari1->StringGrid6, {}, 5, 18 + 4);
    // Shows the panel again over the long row first, then leaves for another list; the panel must
    // go there too, not just over a short row.
    vari1->StringGrid4->OnMouseMove(vari1->StringGrid4, {}, 5, 5);
    EXPECT_FALSE(vari1->Panel2->Visible());
}

TEST_F(Consultation, RowClickLocatesTheFirstCopyAndRoutesTheNotes)
{
    clickRow(vari1->StringGrid4, Educacao);
    EXPECT_EQ(BaseFileName, QStringLiteral("pess_municipio"));
    EXPECT_EQ(BaseDbfName, QStringLiteral("pess_municipio.dbf"));
    // The dictionary and note names keep a leading backslash because they are joined to the data
    // folder, while the base names have none.
    EXPECT_EQ(DictionaryFile, QStringLiteral("\\pess_municipio.txt"));
    EXPECT_EQ(SourceNoteFile, QStringLiteral("\\pess_municipio.fonte.txt"));
    EXPECT_EQ(DataDir, app.bases + QStringLiteral("/a Pessoas"));
    // Both kind 1 lines before the kind 2 line arrive in file order and without their digit. "Não
    // lida", which follows the kind 2 line, is missing as expected.
    EXPECT_EQ(Form7->Memo2->Lines()->toStringList(),
              (QStringList{QStringLiteral("Fonte: Censo A"), QStringLiteral("Fonte: segunda")}));
    EXPECT_EQ(vari1->Edit11->Text(), QStringLiteral("Observação da tabela"));
    EXPECT_EQ(Form1->Memo2->Lines()->toStringList(), QStringList{QStringLiteral("Nota da tabela A")});
    EXPECT_EQ(vari1->Memo1->Lines()->toStringList(), QStringList{QStringLiteral("Nota da tabela A")});
    EXPECT_EQ(messages(), QStringList{});
    // A table without notes empties the boxes.
    clickRow(vari1->StringGrid4, SaudePostos);
    // The data folder follows the table of the clicked row, so it moves from one base folder to
    // another with each click.
    EXPECT_EQ(DataDir, app.bases + QStringLiteral("/Saude 2007"));
    EXPECT_TRUE(Form7->Memo2->Lines()->toStringList().isEmpty());
    EXPECT_TRUE(vari1->Memo1->Lines()->toStringList().isEmpty());
    EXPECT_EQ(vari1->Edit11->Text(), QString());
    // With an indicator column the application folder is the data folder.
    IndicatorColumn = 2;
    clickRow(vari1->StringGrid4, Educacao);
    EXPECT_EQ(DataDir, app.root);
    // The list that is not shown does nothing.
    IndicatorColumn = 0;
    // The full list is on show here, so StringGrid5 is the hidden one and a click on it must not
    // change the current table. IndicatorColumn goes back to 0 first so that the rest runs as an
    // ordinary click.
    const QString before = BaseFileName;
    clickRow(vari1->StringGrid5, SaudePostos);
    EXPECT_EQ(BaseFileName, before);
}

TEST_F(Consultation, UnavailableRowsRestoreTheNames)
{
    struct Case {
        const char* what;
        int row;
        const char* message;
    };
    const Case cases[] = {
        {"no table file", SemArquivo, "Variável não encontrada - Arquivos não estão disponíveis"},
        {"unsafe name", NomeInseguro, "Variável não encontrada - Arquivos não estão disponíveis"},
        {"no data flag", SemIndicador, "Variável não disponível"}};
    for (const Case& c : cases) {
        prompts->ClearShown();
        // The flag is set by a refused row, so it is cleared here; otherwise the 1 from the
        // previous case would satisfy the check below.
        VariableUnavailable = 0;
        const FileNameFamily before = fileNameState.family;
        const QString dataBefore = DataDir;
        clickRow(vari1->StringGrid4, c.row);
        EXPECT_EQ(messages(), QStringList{QString::fromUtf8(c.message)}) << c.what;
        EXPECT_EQ(VariableUnavailable, 1) << c.what;
        // The click replaces the names before it knows that the row can be used, so a refusal has
        // to put the whole family back. A half-restored family would pair one table with the notes
        // of another.
        EXPECT_EQ(BaseFileName, before.BaseFileName) << c.what;
        EXPECT_EQ(SourceNoteFile, before.SourceNoteFile) << c.what;
        EXPECT_EQ(DataDir, dataBefore) << c.what;
    }
    // A failure after a good click puts back the saved names, not the
    // clicked ones, and never empties the data folder.
    clickRow(vari1->StringGrid4, Educacao);
    clickRow(vari1->StringGrid4, SemArquivo);
    // The good click moved the current names to pess_municipio but left the saved ones alone. They
    // move when a variable is chosen, so the restore goes back to the table of the last choice.
    EXPECT_EQ(BaseFileName, SavedBaseFileName);
    EXPECT_FALSE(DataDir.isEmpty());
}

// Starts on the state level with the 2007 catalogue, at index 3 of the levels and index 1 of the
// years. The tests then change one box at a time and check every name derived from the pair.
class LevelChange : public Consultation {
protected:
    void SetUp() override
    {
        Consultation::SetUp();
        for (const char* name : {"var_RioGrandeSul07.txt", "var_RioGrandeSul.txt", "var_4314902.txt"})
            writeCatalogue(app.root, QString::fromLatin1(name));
        vari1->ComboBox2->Items()->setStringList(
            {QStringLiteral("Brasil - Geral"), QStringLiteral("Distrito Federal"),
             QStringLiteral("Porto Alegre"), QStringLiteral("Rio Grande do Sul")});
        // Keys run parallel to the captions of ComboBox2: index 3 is "Rio Grande do Sul" there and
        // RioGrandeSul here. Sorting or extending one box alone would load the wrong level.
        vari1->ComboBox3->Items()->setStringList({QStringLiteral("Brasil"), QStringLiteral("DistritoFederal"),
                                                  QStringLiteral("4314902"), QStringLiteral("RioGrandeSul")});
        vari1->ComboBox1->Items()->setStringList({year("1997-2000", "00"), year("2005-2007", "07")});
        GeoFileName = QStringLiteral("RioGrandeSul07");
        vari1->ComboBox2->SetItemIndex(3);
        vari1->ComboBox1->SetItemIndex(1);
        // The dictionary the variable window reads again after a level change.
        for (const char* file : {".txt", ".fonte.txt"})
            QFile::copy(app.path(QStringLiteral("ini_municipio") + QLatin1String(file)),
                        app.path(QStringLiteral("ini_municipio07") + QLatin1String(file)));
        // A value no dictionary has, so that finding the current name here later proves that the
        // file was read again.
        LoadedDictionaryFile = QStringLiteral("before");
        calls.clear();
    }
};

TEST_F(LevelChange, RefusedLevelsPutTheLevelBack)
{
    struct Case {
        int level;
        const char* message;
    };
    for (const Case& c : {Case{0, "Opção não disponível para o nível Brasil"},
                          Case{1, "Opção não disponível para Distrito Federal"}}) {
        prompts->ClearShown();
        vari1->ComboBox2->UserSelect(c.level);
        EXPECT_EQ(messages(), QStringList{QString::fromUtf8(c.message)});
        // The refusal comes after the box has already changed, so the index must be set back to 3,
        // and the names below must still describe that level with its year code 07.
        EXPECT_EQ(vari1->ComboBox2->ItemIndex(), 3);
        EXPECT_EQ(VarTable, QStringLiteral("var_RioGrandeSul07"));
        EXPECT_EQ(DtbTable, QStringLiteral("dtb_RioGrandeSul07"));
        EXPECT_EQ(IndicatorGeoName, QStringLiteral("RioGrandeSul07"));
        EXPECT_EQ(LevelBaseName, BaseFileName);
        EXPECT_EQ(BaseDbfName, BaseFileName + QStringLiteral(".dbf"));
        EXPECT_EQ(calls, QStringList{});
    }
}

TEST_F(LevelChange, YearCodesAndSectorLevels)
{
    vari1->ComboBox1->UserSelect(0);
    // The first year has code 00, which adds nothing to the name. The second has 07, so selecting
    // it below gives var_RioGrandeSul07.
    EXPECT_EQ(VarTable, QStringLiteral("var_RioGrandeSul"));
    EXPECT_EQ(GeoFileName, QStringLiteral("RioGrandeSul"));
    // The variable window read its dictionary again.
    EXPECT_EQ(LoadedDictionaryFile, DictionaryFile);
    EXPECT_EQ(calls, QStringList{});
    // Sets the marker again, because after the first change the dictionary name already matches
    // and a missing second read would go unnoticed.
    LoadedDictionaryFile = QStringLiteral("before");
    vari1->ComboBox1->UserSelect(1);
    EXPECT_EQ(VarTable, QStringLiteral("var_RioGrandeSul07"));
    EXPECT_EQ(IndicatorGeoName, QStringLiteral("RioGrandeSul07"));
    // A level change that is accepted also becomes the saved state, so a later refused row returns
    // to this level and not to the one before.
    EXPECT_EQ(SavedGeoFileName, QStringLiteral("RioGrandeSul07"));
    EXPECT_EQ(SavedBaseFileName, BaseFileName);
    EXPECT_EQ(MapDbfName, BaseDbfName);
    EXPECT_EQ(LoadedDictionaryFile, DictionaryFile);
    // A census-sector level takes the first year and no code.
    vari1->ComboBox2->UserSelect(2);
    EXPECT_EQ(vari1->ComboBox1->ItemIndex(), 0);
    // The index was 1 before this choice, so code 07 would have been added if the year had not
    // been reset to the first one.
    EXPECT_EQ(VarTable, QStringLiteral("var_4314902"));
    EXPECT_EQ(messages(), QStringList{});
    EXPECT_EQ(shownRows().size(), 15);
}

TEST_F(Consultation, ChoiceHandsTheFieldNumberToTheVariableWindow)
{
    typeQuery(QStringLiteral("população residente"));
    ASSERT_EQ(shownRows(), QStringList{QStringLiteral("População residente")});
    vari1->StringGrid5->SetRow(0);
    // The choice runs on the shown list, here the hits in StringGrid5; it selects the table, reads
    // its dictionary, paints and closes the window.
    vari1->StringGrid5->OnDblClick(vari1->StringGrid5);
    // The variable window read the chosen table's dictionary, then painted.
    EXPECT_EQ(LoadedDictionaryFile, DictionaryFile);
    EXPECT_EQ(calls, QStringList{QStringLiteral("choose")});
    EXPECT_EQ(VariableSource, 5);
    // Taken from the text 012 in the catalogue line. The row is 8 in the full list and 0 among the
    // hits, so neither position can pass for the field number.
    EXPECT_EQ(VariableFieldNumber, 12);
    EXPECT_EQ(ChosenVariableIndex, 12);
    EXPECT_EQ(VariableDecimals, 1);
    // The choice commits what the click selected: the saved, map and level names all move to the
    // chosen table.
    EXPECT_EQ(SavedBaseFileName, QStringLiteral("pess_municipio"));
    EXPECT_EQ(MapDbfName, QStringLiteral("pess_municipio.dbf"));
    EXPECT_EQ(LevelBaseName, QStringLiteral("pess_municipio"));
    // Numeric: the notes went to the map window and the toolbar.
    EXPECT_EQ(Form7->Memo2->Lines()->Count(), 3);
    EXPECT_TRUE(toolbarButton(ToolbarButton::PrintMap)->Enabled());
    EXPECT_FALSE(vari1->Visible());
}

TEST_F(Consultation, CategorizedVariableTakesTheDefaultRamp)
{
    // Two colours different from the expected ramp, so the checks below fail if the choice leaves
    // the ramp as it was.
    RampStartColor = 0x123456;
    RampEndColor = 0x654321;
    vari1->StringGrid4->SetRow(Porte);
    vari1->StringGrid4->OnDblClick(vari1->StringGrid4);
    EXPECT_EQ(LoadedDictionaryFile, DictionaryFile);
    // The category map must come before the common painter. Porte carries the type flag c; the
    // variable without a type flag in the test above runs the common painter alone.
    EXPECT_EQ(calls, (QStringList{QStringLiteral("category"), QStringLiteral("choose")}));
    EXPECT_EQ(RampStartColor, 0xFFFF00u);
    EXPECT_EQ(RampEndColor, 0x800000u);
    // The name is built from the field number: 005 gives v05.
    EXPECT_EQ(CurrentVariable, QStringLiteral("v05"));
    EXPECT_EQ(VariableTypeFlag, QStringLiteral("c"));
}

TEST_F(Consultation, UnavailableChoiceThenAnAvailableOne)
{
    vari1->StringGrid4->SetRow(SemArquivo);
    vari1->StringGrid4->OnDblClick(vari1->StringGrid4);
    // A refused choice stops before any painter runs, so the map keeps what it showed.
    EXPECT_EQ(calls, QStringList{});
    EXPECT_EQ(VariableUnavailable, 1);
    // A flag that is not a digit: the click and the choice refuse it and
    // nothing changes.
    prompts->ClearShown();
    const FileNameFamily before = fileNameState.family;
    vari1->StringGrid4->SetRow(IndicadorInvalido);
    vari1->StringGrid4->OnDblClick(vari1->StringGrid4);
    // Two equal messages, one from the row click and one from the choice, since each checks the
    // data flag for itself.
    EXPECT_EQ(messages(), QStringList(2, QStringLiteral("Variável não disponível")));
    EXPECT_EQ(fileNameState.family, before);
    EXPECT_EQ(calls, QStringList{});
    // A table without notes: the boxes stay empty and the choice goes on.
    vari1->StringGrid4->SetRow(SaudeLeitos);
    vari1->StringGrid4->OnDblClick(vari1->StringGrid4);
    EXPECT_EQ(calls, QStringList{QStringLiteral("choose")});
    // The successful choice clears the flag that the refusals set, without help from the test.
    EXPECT_EQ(VariableUnavailable, 0);
    EXPECT_EQ(Form7->Memo2->Lines()->Count(), 0);
    EXPECT_EQ(BaseFileName, QStringLiteral("saude_municipio07"));
}

// ---- The toolbar's variable entry ---------------------------------------------

class VariableEntry : public Consultation {
protected:
    // Sets the program as it stands before the toolbar button is pressed: window closed, country
    // level, names without a year code, and catalogues for several levels on disk.
    void SetUp() override
    {
        Consultation::SetUp();
        // The base SetUp activated the window. It must be closed here, or a check that the button
        // shows it, or that a refusal does not, would prove nothing.
        vari1->Close();
        for (const char* name :
             {"var_municipio.txt", "var_RioGrandeSul07.txt", "var_Acre.txt", "var_4314902U2010.txt"})
            writeCatalogue(app.root, QString::fromLatin1(name));
        // Reads the folder again, because the catalogues were written after the list box was
        // created.
        vari1->FileListBox1->Update();
        SetBaseNames(QStringLiteral("ini_municipio"));
        GeoFileName = QStringLiteral("municipio");
        LevelBaseName = QStringLiteral("ini_municipio");
        DtbTable = QStringLiteral("dtb_municipio");
        // Clears what the set-up itself caused, so the tests can compare against exact lists.
        calls.clear();
        prompts->ClearShown();
    }
    // The state that a refusal or a help request must leave alone. The defaulted comparison goes
    // through every member, so a field added here is checked by each test that uses a snapshot,
    // once snapshot() fills it.
    struct Snapshot {
        FileNameFamily names;
        QStringList levels, years, identify;
        int layers;
        QString layerFile;
        double zoom;
        QString loaded;
        bool operator==(const Snapshot&) const = default;
    };
    Snapshot snapshot() const
    {
        auto* map = Form7->MapLT1;
        // The values are matched to the members by position, so their order must follow the
        // declaration of Snapshot. The layer's file is read only when a layer exists; an empty map
        // gives an empty text.
        return {fileNameState.family,
                vari1->ComboBox2->Items()->toStringList(),
                vari1->ComboBox1->Items()->toStringList(),
                Form32->ListBox1->Items()->toStringList(),
                map->Layers.Count(),
                map->Layers.Count() > 0 ? map->Layers.Item(0)->File() : QString(),
                ZoomLevel,
                LoadedDictionaryFile};
    }
    void run() { toolbarButton(ToolbarButton::SelectVariable)->Click(); }
};

TEST_F(VariableEntry, FillsTheListsRebuildsTheLayerAndShowsTheWindow)
{
    // Zoom, painted flag and layer list start with values that differ from the expected ones, so
    // the test sees them being reset.
    ZoomLevel = 3;
    MapPainted = 1;
    Form32->ListBox1->Items()->setStringList({QStringLiteral("velho.shp")});
    run();
    EXPECT_EQ(messages(), QStringList{});
    const QStringList levels = vari1->ComboBox2->Items()->toStringList();
    // var_Brasilmunicipio.txt and var_municipio.txt both stand for the country, yet they must give
    // one entry between them.
    EXPECT_EQ(levels.count(QStringLiteral("Brasil - Todo os municípios Brasil")), 1);
    EXPECT_TRUE(levels.contains(QStringLiteral("Acre")));
    EXPECT_TRUE(levels.contains(QStringLiteral("Rio Grande do Sul")));
    // Captions and keys are looked up by the same index, so the two boxes must have equal length.
    EXPECT_EQ(levels.size(), vari1->ComboBox3->Items()->Count());
    // The country's entry keeps the key of the first file, and is the one shown.
    const int country = levels.indexOf(QStringLiteral("Brasil - Todo os municípios Brasil"));
    EXPECT_EQ(vari1->ComboBox3->Items()->Strings(country), QStringLiteral("Brasilmunicipio"));
    EXPECT_EQ(vari1->ComboBox2->ItemIndex(), country);
    EXPECT_EQ(LevelCaption, QStringLiteral("Brasil - Todo os municípios Brasil"));
    EXPECT_EQ(vari1->ComboBox1->Items()->Count(), 4);
    EXPECT_EQ(vari1->ComboBox1->ItemIndex(), 0);
    // GeoFileName was "municipio" before the call and now takes the key of the entry shown, and
    // VarTable follows it. DtbTable stays dtb_municipio.
    EXPECT_EQ(GeoFileName, QStringLiteral("Brasilmunicipio"));
    EXPECT_EQ(VarTable, QStringLiteral("var_Brasilmunicipio"));
    EXPECT_EQ(DtbTable, QStringLiteral("dtb_municipio"));
    auto* map = Form7->MapLT1;
    ASSERT_EQ(map->Layers.Count(), 1);
    EXPECT_EQ(map->Layers.Item(0)->Symbol.Color, 0xFFFFFFu);
    EXPECT_EQ(ZoomLevel, 0);
    EXPECT_EQ(MapPainted, 0);
    // The old entry is replaced, not added to. A second entry would count as layers in use and
    // make the next press of the button a refusal.
    EXPECT_EQ(Form32->ListBox1->Items()->toStringList(),
              QStringList{app.root + QStringLiteral("\\ini_municipio.shp")});
    EXPECT_TRUE(vari1->Visible());
    // The variable window read the level's dictionary again.
    EXPECT_EQ(LoadedDictionaryFile, DictionaryFile);
    // Opening the window rebuilds the base layer but must not run a thematic painter.
    EXPECT_EQ(calls, QStringList{});
    EXPECT_GT(vari1->StringGrid4->Cell(0, 0).size(), 0);
}

TEST_F(VariableEntry, RefusalsChangeNothing)
{
    // Each case prepares one reason for a refusal and names its message. The arrangement is a
    // function because it has to run after SetUp has restored the files.
    struct Case {
        const char* what;
        const char* message;
        std::function<void(Consultation&)> arrange;
    };
    const QString appRoot = app.root;
    const Case cases[] = {
        {"year codes missing", "Não contêm arquivo de códigos de ano",
         [appRoot](Consultation&) { QFile::remove(appRoot + QStringLiteral("/codigo_ano.txt")); }},
        {"layers in use", "Opção não disponível no uso de camadas",
         [](Consultation&) {
             Form32->ListBox1->Items()->setStringList({QStringLiteral("a.shp"), QStringLiteral("b.shp")});
         }},
        {"main table missing", "Opção não disponível para este nível geográfico",
         [appRoot](Consultation&) {
             DataDir = appRoot + QStringLiteral("/Base de Informaçoes/B Outra");
             LevelBaseName = QStringLiteral("ausente_Acre");
         }},
        {"catalogue missing", "Opção não disponível para este nível geográfico",
         [appRoot](Consultation&) {
             // This folder does hold pess_municipio, so the main table is found and the entry gets
             // as far as the catalogue. The message is the same as in the case above, so the
             // arrangement is what separates the two.
             DataDir = appRoot + QStringLiteral("/Base de Informaçoes/B Outra");
             LevelBaseName = QStringLiteral("pess_municipio");
             // Both country catalogues go, since the one that is left could still serve the level.
             QFile::remove(appRoot + QStringLiteral("/var_Brasilmunicipio.txt"));
             QFile::remove(appRoot + QStringLiteral("/var_municipio.txt"));
         }},
    };
    for (const Case& c : cases) {
        // Rewrites the files that the previous case deleted and resets the names. The framework
        // has already run SetUp once and runs TearDown after the body, so with four cases each of
        // them runs five times and must bear repetition.
        SetUp();
        c.arrange(*this);
        // One layer listed, so that a refusal has something to keep.
        if (Form32->ListBox1->Items()->Count() < 2)
            Form32->ListBox1->Items()->setStringList({QStringLiteral("x.shp")});
        // Taken after the arrangement, so the changes made by the case itself are not counted
        // against the refusal.
        const Snapshot before = snapshot();
        run();
        EXPECT_EQ(messages(), QStringList{QString::fromUtf8(c.message)}) << c.what;
        EXPECT_TRUE(snapshot() == before) << c.what;
        EXPECT_FALSE(vari1->Visible()) << c.what;
        EXPECT_EQ(calls, QStringList{}) << c.what;
        TearDown();
    }
}

TEST_F(VariableEntry, ContextHelpOnly)
{
    // In this mode the button opens its help topic, switches the mode off again and does nothing
    // else: the window's lists, the names and the layers stay as they were.
    ContextHelpMode = 1;
    const Snapshot before = snapshot();
    run();
    EXPECT_EQ(ContextHelpMode, 0);
    ASSERT_EQ(help.requests.size(), 1u);
    EXPECT_EQ(help.requests[0].topic, QStringLiteral("procura"));
    EXPECT_TRUE(snapshot() == before);
}

TEST_F(VariableEntry, CensusSectorLevelTakesTheFourthYear)
{
    QTemporaryDir data;
    // A data folder of its own holds just the sector table. Its catalogue, var_4314902U2010.txt,
    // is in the application folder, so this also covers a level whose table and catalogue lie
    // apart.
    writeMunicipalSet(data.path(), QStringLiteral("setores_4314902U2010"));
    DataDir = data.path();
    LevelBaseName = QStringLiteral("setores_4314902U2010");
    GeoFileName = QStringLiteral("4314902U2010");
    run();
    EXPECT_EQ(messages(), QStringList{});
    EXPECT_EQ(VarTable, QStringLiteral("var_4314902U2010"));
    // Index 3 is the fourth line of codigo_ano.txt, the one with code 10. The code is not added to
    // the name, which already ends in U2010.
    EXPECT_EQ(vari1->ComboBox1->ItemIndex(), 3);
}

#ifdef DEMO_DATA_PROGRAM
// The main road on the demo data through the controls: the toolbar's
// "Seleciona Variável", a keyword typed with Enter, a click on a hit (its
// source in the map window), a double click that paints it.
TEST(ConsultationOnDemoData, FromTheToolbarToAPaintedMap)
{
    DemoProgram demo(DEMO_DATA_PROGRAM);
    ASSERT_TRUE(demo.started);
    vcl::TScriptedPrompts* prompts = demo.prompts;
    Form22->Panel1Click(Form22);
    toolbarButton(ToolbarButton::SelectVariable)->Click();
    // Fatal, because after a refusal the window would not be open and the steps below would run on
    // empty lists.
    ASSERT_EQ(prompts->Texts(), QStringList{});
    ASSERT_TRUE(vari1->Visible());
    EXPECT_EQ(vari1->ComboBox2->Text(), QStringLiteral("Brasil - Todo os municípios Brasil"));
    EXPECT_EQ(vari1->ComboBox1->ItemIndex(), 0);
    vari1->Edit1->TypeText(QStringLiteral("pop") + QChar(13));
    ASSERT_TRUE(vari1->StringGrid5->Visible());
    EXPECT_GE(vari1->Edit5->Text().toInt(), 2);
    EXPECT_TRUE(vari1->StringGrid5->Cell(0, 0).startsWith(QStringLiteral("População residente total")));
    vari1->StringGrid5->UserSelectCell(0, 0);
    // Must hold before the first line is read below. The click alone fills the map window's memo;
    // the double click that paints comes later.
    ASSERT_GT(Form7->Memo2->Lines()->Count(), 0);
    EXPECT_TRUE(Form7->Memo2->Lines()->Strings(0).startsWith(QStringLiteral("Fonte: VELQ")));
    EXPECT_EQ(BaseFileName, QStringLiteral("perfil_Brasilmunicipio"));
    vari1->StringGrid5->DblClick();
    EXPECT_EQ(prompts->Texts(), QStringList{});
    EXPECT_FALSE(vari1->Visible());
    EXPECT_EQ(MapPainted, 1);
    EXPECT_EQ(CurrentVariable, QStringLiteral("v01"));
    // Two known items, the largest ones, drawn in their class's colour.
    maplt::TMapLT* map = Form7->MapLT1;
    auto layer = map->Layers.Item(BaseFileName);
    ASSERT_TRUE(layer);
    ASSERT_TRUE(layer->Renderer);
    // Shows the whole map so that every feature lies inside the image. The image and the point
    // conversion below must use the same extent, so it is set before both.
    map->SetExtent(map->FullExtent());
    const QImage image = map->Image();
    const int field = layer->FieldIndex(layer->Renderer->Field);
    ASSERT_GE(field, 0);
    // Pairs of bounding box area and feature index. Sorting through reverse iterators puts the
    // largest area first, and the index keeps the way back to the feature.
    std::vector<std::pair<double, int>> bySize;
    for (int i = 0; i < layer->FeatureCount(); ++i) {
        const auto e = layer->FeatureAt(i).Extent();
        bySize.push_back({e.Width() * e.Height(), i});
    }
    std::sort(bySize.rbegin(), bySize.rend());
    int checked = 0;
    for (auto [size, i] : bySize) {
        const maplt::Point centre = layer->FeatureAt(i).Extent().Center();
        // The centre of a bounding box can fall outside a curved or split shape, or inside a
        // neighbour. Such a feature is skipped, because the pixel there would have another
        // feature's colour.
        if (layer->IdentifyFeature(centre, 0).index() != i) continue;
        double value = 0;
        win::TryStrToFloat(layer->Value(i, field), value);
        const QPoint p = map->FromMapPoint(centre).toPoint();
        // The expected colour is worked out from the data: the feature's value selects a class and
        // the class gives the colour. The drawn pixel at the centre must agree with it.
        EXPECT_EQ(maplt::fromQColor(image.pixelColor(p)),
                  layer->Renderer->Symbol(layer->Renderer->SymbolIndexFor(value)).Color)
            << i;
        if (++checked == 2) break;
    }
    // Without this check the loop could skip every feature and the test would pass without having
    // compared a single pixel.
    EXPECT_EQ(checked, 2);
}
#endif

} // namespace
} // namespace census::test
