// The comparison windows driven headless on the comparison fixture: the
// municipality list (state record left out, typed names with their
// accents), the keyword search and refinement over destino.txt, notes of a
// clicked variable, the two selections, the comparison table built into
// Tjunta's sheet (missing municipality, sentinels, data flag, legend and
// note rows, shared names untouched), the refusals and the missing files,
// the save (read back by Perl's Spreadsheet::ParseExcel) and the print.
#include "comparison_fixture.h"
#include "test_files.h"
#include "window_fixture.h"

#include "output/selmunvar.h"
#include "output/tabjunta.h"
#include "common/FileNameState.h"

#include <f1book/files.h>
#include <f1book/tf1book.h>
#include <vcl/printers.h>

namespace census::test {
namespace {

// Opens the selection window on the fixture and offers the user's steps as helpers. They call the
// window's handlers directly, so no events have to be processed.
class Comparison : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        ASSERT_TRUE(createWindows());
        home = app.path(QStringLiteral("home"));
        writeComparisonFixture(home, app.root);
        HomeDir = home;
        StartDir = AppDir = DataDir = app.root;
        // Names an open data set, so that a test can show that building a comparison leaves these
        // shared names alone.
        SetBaseNames(QStringLiteral("teste_municipio"));
        // Showing the window activates it, which reads both lists. The folders above must be set
        // by then.
        sele->Show();
        // Drops whatever was shown during the set-up, so that a test sees just its own messages.
        prompts->shown.clear();
    }
    // The messages and questions shown (not the file and print dialogs).
    QStringList shownMessages() const
    {
        QStringList out;
        // The prompts record dialogs as well; their kind ends in "Dialog", which tells them from
        // messages and questions.
        for (const auto& s : prompts->shown)
            if (!s.kind.endsWith(QLatin1String("Dialog"))) out << s.text;
        return out;
    }
    // Picks a municipality by its display text and adds it.
    void addMunicipality(const QString& text)
    {
        for (int r = 0; r < sele->StringGrid6->RowCount(); ++r)
            if (sele->StringGrid6->Cell(0, r) == text) {
                // The cell is selected first because the double click adds the current row. The
                // first row with the text is taken.
                sele->StringGrid6->UserSelectCell(0, r);
                sele->StringGrid6DblClick(sele->StringGrid6);
                return;
            }
        // Does not stop the test, so the checks that follow still run and may fail as well.
        ADD_FAILURE() << text.toStdString() << " is not in the list";
    }
    // Clicks and double-clicks row `row` of the shown variable list.
    void addVariable(int row)
    {
        // This is the full list or the search result, whichever is visible. The values of
        // ComparisonLine are valid rows in the full list only.
        vcl::TStringGrid* list = sele->ShownList();
        // The click has to come first: it sets the variable that the double click adds.
        list->UserSelectCell(0, row);
        list->OnDblClick(list);
    }
    void search(const QString& query)
    {
        // Character 13 is Enter. Whether this is a new search or a refinement depends on the mode
        // the window is in at the time.
        sele->Edit1->SetText(query);
        char16_t enter = 13;
        sele->Edit1KeyPress(sele->Edit1, enter);
    }
    void build()
    {
        // After a build, shownMessages() holds the messages of that build alone.
        prompts->shown.clear();
        sele->SpeedButton3->Click();
    }
    f1book::TF1Book* sheet() const { return junta->F1Book1; }
    QString home;
};

TEST_F(Comparison, MunicipalityListLeavesOutStateRecords)
{
    QStringList names;
    for (int r = 0; r < sele->StringGrid6->RowCount(); ++r) names << sele->StringGrid6->Cell(0, r);
    // The state's record Paraíba is missing, and the names are in order although the table has São
    // Paulo before Santa Rita.
    EXPECT_EQ(names, (QStringList{QStringLiteral("João Pessoa-PB"), QStringLiteral("Santa Rita-PB"),
                                  QStringLiteral("São Paulo-SP")}));
    // The hidden part of the row keeps all seven digits; the cut to six is made for the sheet.
    EXPECT_EQ(sele->StringGrid6->Cell(1, 2), QStringLiteral("3550308"));
    EXPECT_TRUE(shownMessages().isEmpty());
    // The list is read once: a later activation keeps it though the table is gone.
    QFile::remove(app.path(QStringLiteral("dtb97.dbf")));
    sele->FormActivate(sele);
    EXPECT_EQ(sele->StringGrid6->Cell(0, 0), QStringLiteral("João Pessoa-PB"));
}

// Setting the text acts like typing: the list's current row jumps to the name that begins with it.
// Case does not matter, but accents do.
TEST_F(Comparison, TypedNameFindsItsMunicipalityOnlyWithItsAccents)
{
    sele->Edit18->SetText(QStringLiteral("sao"));
    // Checks just that São Paulo is not reached, not which row is current after a text without a
    // match.
    EXPECT_FALSE(sele->StringGrid6->Cell(0, sele->StringGrid6->Row()).startsWith(QStringLiteral("São")));
    sele->Edit18->SetText(QStringLiteral("são"));
    EXPECT_EQ(sele->StringGrid6->Cell(0, sele->StringGrid6->Row()), QStringLiteral("São Paulo-SP"));
    sele->Edit18->SetText(QStringLiteral("san"));
    EXPECT_EQ(sele->StringGrid6->Cell(0, sele->StringGrid6->Row()), QStringLiteral("Santa Rita-PB"));
}

// Goes through the window's two modes: a first search in the full list, a refinement within its
// result, and the reload that returns to the start.
TEST_F(Comparison, SearchRefineAndNotes)
{
    // Trimmed because the description keeps the blanks of its 199 columns.
    EXPECT_EQ(sele->StringGrid4->Cell(0, 3).trimmed(),
              QStringLiteral("Pessoas alfabetizadas de 10 anos ou mais de idade"));
    search(QStringLiteral("pop"));
    EXPECT_TRUE(sele->StringGrid5->Visible());
    EXPECT_FALSE(sele->StringGrid4->Visible());
    // This button replaces Button4 while a result is shown, and from then on a search refines that
    // result.
    EXPECT_TRUE(sele->Button5->Visible());
    EXPECT_EQ(sele->Edit10->Text(), QStringLiteral("1"));
    EXPECT_TRUE(sele->Edit10->Visible());
    EXPECT_EQ(sele->StringGrid5->RowCount(), 1);
    // The refinement keeps the record's four columns.
    search(QStringLiteral("população"));
    EXPECT_EQ(sele->StringGrid5->Cell(0, 0).trimmed(), QStringLiteral("População residente total"));
    // The columns of this grid are description, note file, field number and flag, so the last two
    // are in the opposite order to destino.txt. A refinement that copied the description alone
    // would lose the table and field the build needs.
    EXPECT_EQ(sele->StringGrid1->Cell(1, 0), QStringLiteral("pop.txt"));
    EXPECT_EQ(sele->StringGrid1->Cell(2, 0), QStringLiteral("002"));
    EXPECT_EQ(sele->StringGrid1->Cell(3, 0), QStringLiteral("1"));
    // A click shows the note's "Y" lines.
    sele->StringGrid5->UserSelectCell(0, 0);
    EXPECT_EQ(sele->Edit11->Text(), QStringLiteral("pop.txt"));
    // The X line of pop.txt is left out and the leading Y is removed.
    EXPECT_EQ(sele->Memo1->Lines()->toStringList(),
              (QStringList{QStringLiteral("População residente em 1º de agosto de 2000"),
                           QStringLiteral("Contagem de todas as pessoas")}));
    // Reload: the full list in search mode, the query emptied.
    sele->SpeedButton6->Click();
    // All that belongs to a result is undone: the full list and its button return, and count,
    // query and notes are cleared.
    EXPECT_TRUE(sele->StringGrid4->Visible());
    EXPECT_TRUE(sele->Button4->Visible());
    EXPECT_FALSE(sele->Edit10->Visible());
    EXPECT_TRUE(sele->Edit1->Text().isEmpty());
    EXPECT_TRUE(sele->Memo1->Lines()->toStringList().isEmpty());
    EXPECT_TRUE(shownMessages().isEmpty()) << shownMessages().join('\n').toStdString();
}

// A query that finds nothing, with the message it must give.
struct QueryCase {
    const char* name;
    const char* query;
    const char* message; // empty: found
};
void PrintTo(const QueryCase& c, std::ostream* os) { *os << c.name; }
// The base is an ordinary fixture, so the parameter comes in through WithParamInterface.
class ComparisonQuery : public Comparison, public ::testing::WithParamInterface<QueryCase> {};

TEST_P(ComparisonQuery, NothingFoundBringsTheFullListBack)
{
    const QueryCase& c = GetParam();
    search(QString::fromUtf8(c.query));
    // Comparing the whole list also proves that there was no second message.
    EXPECT_EQ(shownMessages(), QStringList{QString::fromUtf8(c.message)});
    EXPECT_TRUE(sele->StringGrid4->Visible());
    EXPECT_TRUE(sele->Button4->Visible());
    EXPECT_FALSE(sele->Button5->Visible());
    EXPECT_FALSE(sele->Edit10->Visible());
    // The records behind the list are back as well: row 2 is the area variable again.
    EXPECT_EQ(sele->StringGrid1->Cell(1, 2), QStringLiteral("area.txt"));
}

// SixWords is the exact beginning of the fourth description and fails for its number of words.
// LeadingBlank fails because "Renda" opens its description, with no blank before it.
INSTANTIATE_TEST_SUITE_P(
    Queries, ComparisonQuery,
    ::testing::Values(QueryCase{"Empty", "", "Falta a expressão a ser pesquisada"},
                      QueryCase{"SixWords", "pessoas alfabetizadas de 10 anos ou",
                                "palavra ou expressão não encontrada"},
                      QueryCase{"WithoutAccent", "area", "palavra ou expressão não encontrada"},
                      QueryCase{"LeadingBlank", " renda", "palavra ou expressão não encontrada"}),
    [](const auto& info) { return std::string(info.param.name); });

// Both selections behave alike: removing a row closes the gap, and removing an empty row gives a
// message and changes nothing.
TEST_F(Comparison, SelectionsAddAndRemove)
{
    addMunicipality(QStringLiteral("João Pessoa-PB"));
    addMunicipality(QStringLiteral("Santa Rita-PB"));
    addMunicipality(QStringLiteral("São Paulo-SP"));
    // Row 1 is Santa Rita. Once it is removed, São Paulo moves up from row 2 with its name and
    // code together.
    sele->StringGrid7->UserSelectCell(0, 1);
    sele->Button3->Click();
    EXPECT_EQ(sele->SelectedMunicipalityCount(), 2);
    EXPECT_EQ(sele->StringGrid7->Cell(0, 1), QStringLiteral("São Paulo-SP"));
    EXPECT_EQ(sele->StringGrid7->Cell(1, 1), QStringLiteral("3550308"));
    EXPECT_TRUE(sele->StringGrid7->Cell(0, 2).isEmpty());
    // Row 2 is empty now, so there is nothing to remove.
    sele->StringGrid7->UserSelectCell(0, 2);
    sele->Button3->Click();
    EXPECT_EQ(shownMessages(), QStringList{QStringLiteral("Não houve seleção de município")});

    // No variable clicked yet: nothing is added.
    sele->Button2->Click();
    EXPECT_EQ(sele->ChosenVariableCount(), 0);
    // The full list is shown here, which makes the enum values valid rows.
    addVariable(IncomeLine);
    addVariable(LiteracyLine);
    ASSERT_EQ(sele->ChosenVariableCount(), 2);
    // The chosen variable carries the flag and field number of its own line. Population shares the
    // same note file, so the number 003 is what tells them apart.
    EXPECT_EQ(sele->ChosenVariables()[1].dataFlag, QStringLiteral("1"));
    EXPECT_EQ(sele->ChosenVariables()[1].fieldNumber, QStringLiteral("003"));
    sele->StringGrid8->UserSelectCell(0, 0);
    sele->Button6->Click();
    ASSERT_EQ(sele->ChosenVariableCount(), 1);
    // Income was removed from row 0, and the literacy variable took its place.
    EXPECT_EQ(sele->ChosenVariables()[0].noteFile, QStringLiteral("pop.txt"));
    sele->StringGrid8->UserSelectCell(0, 1);
    // The messages add up over the test, so the one about the municipality is cleared before the
    // next comparison.
    prompts->shown.clear();
    sele->Button6->Click();
    EXPECT_EQ(shownMessages(), QStringList{QStringLiteral("Não houve seleção de variável")});

    // The selections survive a new activation; clearing all empties them.
    sele->FormActivate(sele);
    EXPECT_EQ(sele->SelectedMunicipalityCount(), 2);
    EXPECT_EQ(sele->ChosenVariableCount(), 1);
    sele->SpeedButton2->Click();
    // One button empties both selections, in the counts and in the grids.
    EXPECT_EQ(sele->SelectedMunicipalityCount(), 0);
    EXPECT_EQ(sele->ChosenVariableCount(), 0);
    EXPECT_TRUE(sele->StringGrid7->Cell(0, 0).isEmpty());
    EXPECT_TRUE(sele->StringGrid8->Cell(0, 0).isEmpty());
}

TEST_F(Comparison, BuildRefusesWithoutBothSelections)
{
    // With both selections empty just the municipality is asked for, as it is checked first. The
    // variable's message appears once a municipality is there.
    build();
    EXPECT_EQ(shownMessages(), QStringList{QStringLiteral("Selecione um município")});
    addMunicipality(QStringLiteral("Santa Rita-PB"));
    build();
    EXPECT_EQ(shownMessages(), QStringList{QStringLiteral("Selecione uma variável")});
    EXPECT_FALSE(junta->Visible());
}

// The main case. Its variables differ in flag, table and field number, and its municipalities
// cover a plain value, a missing record and the sentinels.
TEST_F(Comparison, TableOfThreeMunicipalitiesAndTwoVariables)
{
    addMunicipality(QStringLiteral("João Pessoa-PB"));
    addMunicipality(QStringLiteral("Santa Rita-PB"));
    addMunicipality(QStringLiteral("São Paulo-SP"));
    addVariable(PopulationLine);
    addVariable(IncomeLine);
    addVariable(LiteracyLine);
    build();
    EXPECT_EQ(shownMessages(), QStringList{QStringLiteral("Variáveis incluídas na planilha")});
    ASSERT_TRUE(junta->Visible());
    f1book::TF1Book* s = sheet();
    EXPECT_EQ(s->TextRC(3, 3), QStringLiteral("    Variável1"));
    EXPECT_EQ(s->TextRC(3, 5), QStringLiteral("    Variável3"));
    EXPECT_EQ(s->TextRC(4, 1), QStringLiteral("João Pessoa-PB"));
    EXPECT_EQ(s->TextRC(4, 2), QStringLiteral("250750"));
    // Flag "1": stored as it is, not divided.
    EXPECT_EQ(s->TypeRC(4, 3), f1book::CellType::Number);
    EXPECT_EQ(s->NumberRC(4, 3), 597934);
    // NumberFormat() answers for the active cell, so the cell has to be selected first.
    s->SetActiveCell(4, 3);
    EXPECT_EQ(s->NumberFormat(), QStringLiteral("## ### ### ##0"));
    // Santa Rita is not in the population table: empty cells there only.
    EXPECT_TRUE(s->TextRC(5, 3).isEmpty());
    // Both columns from pop.dbf are empty for Santa Rita, while the income column between them has
    // its value, 45678 / 100.
    EXPECT_TRUE(s->TextRC(5, 5).isEmpty());
    EXPECT_DOUBLE_EQ(s->NumberRC(5, 4), 456.78);
    // Flag "0": divided by 100.
    EXPECT_DOUBLE_EQ(s->NumberRC(4, 4), 1234.56);
    EXPECT_DOUBLE_EQ(s->NumberRC(6, 4), 2500);
    // The sentinels.
    EXPECT_EQ(s->TextRC(6, 3), QStringLiteral("Dado não disponível"));
    // The first and third variables share pop.dbf. João Pessoa has 597934 in V01 but -99997 in
    // V02, so this text shows that field 003 was read and not 002.
    EXPECT_EQ(s->TextRC(4, 5), QStringLiteral("Sigilo estatístico"));
    EXPECT_EQ(s->TextRC(6, 5), QStringLiteral("Dado não disponível"));
    // Legend and source texts, the note after them.
    EXPECT_EQ(s->TextRC(10, 1), QStringLiteral("Legenda das variáveis :"));
    EXPECT_EQ(s->TextRC(11, 1).trimmed(), QStringLiteral("Variável1:   População residente total"));
    // The source text is the third row of each variable's group: 10 + 3 for the first variable and
    // 10 + 6 for the second.
    EXPECT_EQ(s->TextRC(13, 1), QStringLiteral("Censo Demográfico 2000"));
    EXPECT_EQ(s->TextRC(16, 1), QStringLiteral("Censo Demográfico 2000 - Resultados do Universo"));
    // Three municipalities and three variables give 10 + 3 x 3 + 3 = 22.
    EXPECT_EQ(s->TextRC(22, 1), QStringLiteral("Nota: "));
    // Layout of the sheet.
    EXPECT_EQ(s->FixedRows(), 3);
    // The three heading rows and the name and code columns stay in place while the rest scrolls.
    EXPECT_EQ(s->FixedCols(), 2);
    EXPECT_EQ(s->ViewScale(), 70);
    EXPECT_EQ(s->ColWidth(1), 6000);
    EXPECT_EQ(s->ColWidth(2), 2000);
    EXPECT_EQ(s->ColWidth(5), 3500);
    EXPECT_EQ(s->PrintHeader, QStringLiteral("Tabela de Comparação de Municípios"));
    // The shared file names stay those of the open data set.
    EXPECT_EQ(BaseFileName, QStringLiteral("teste_municipio"));
    EXPECT_EQ(BaseDbfName, QStringLiteral("teste_municipio.dbf"));
    EXPECT_EQ(DictionaryFile, QStringLiteral("\\teste_municipio.txt"));
    EXPECT_EQ(SourceNoteFile, QStringLiteral("\\teste_municipio.fonte.txt"));
}

// The same municipality may be chosen twice and gets a row each time. The variables are chosen in
// the reverse of their order in the list, and the sheet must follow the order of choice.
TEST_F(Comparison, TwoByTwoWithAMunicipalityTwice)
{
    addMunicipality(QStringLiteral("São Paulo-SP"));
    addMunicipality(QStringLiteral("São Paulo-SP"));
    addVariable(IncomeLine);
    addVariable(PopulationLine);
    build();
    f1book::TF1Book* s = sheet();
    for (int c = 1; c <= 4; ++c) EXPECT_EQ(s->TextRC(4, c), s->TextRC(5, c)) << "column " << c;
    // The rows are those of the 2 x 2 layout: legend at 9, groups at 10 and 13, note at 18.
    EXPECT_EQ(s->TextRC(9, 1), QStringLiteral("Legenda das variáveis :"));
    EXPECT_TRUE(s->TextRC(10, 1).startsWith(QStringLiteral("Variável1:   Renda")));
    EXPECT_TRUE(
        s->TextRC(11, 1).startsWith(QStringLiteral("                 Unidade de Medida da variável1:")));
    EXPECT_TRUE(s->TextRC(13, 1).startsWith(QStringLiteral("Variável2:   População")));
    EXPECT_EQ(s->TextRC(15, 1), QStringLiteral("Censo Demográfico 2000"));
    EXPECT_EQ(s->TextRC(18, 1), QStringLiteral("Nota: "));
    EXPECT_EQ(s->TextRC(21, 1), QStringLiteral("a unidade de medida."));
    // The window's activation writes the headings again and keeps the table.
    junta->FormActivate(junta);
    // The headings are present after the activation, and the note in row 18 shows that the rest of
    // the sheet was not cleared.
    EXPECT_EQ(s->TextRC(3, 1), QStringLiteral("Nome do Município"));
    EXPECT_EQ(s->TextRC(3, 4), QStringLiteral("    Variável2"));
    EXPECT_EQ(s->TextRC(18, 1), QStringLiteral("Nota: "));
}

// A fault brought into the second variable, after a first table has been built. An empty `removed`
// means that no file is taken away.
struct MissingCase {
    const char* name;
    const char* removed;  // a file of the home folder removed
    const char* noteFile; // the chosen variable's note file name
    const char* message;  // the message's beginning
};
void PrintTo(const MissingCase& c, std::ostream* os) { *os << c.name; }
class ComparisonMissing : public Comparison, public ::testing::WithParamInterface<MissingCase> {};

// A build that fails must leave the earlier table whole, so its inputs have to be read before the
// sheet is changed.
TEST_P(ComparisonMissing, OneMessageAndTheSheetStays)
{
    const MissingCase& c = GetParam();
    addMunicipality(QStringLiteral("João Pessoa-PB"));
    addVariable(IncomeLine);
    build();
    // Without a value from the first build, the last check could not show that the table stayed.
    ASSERT_EQ(sheet()->TextRC(4, 3).isEmpty(), false);
    // Hidden so that the check below tells whether the failed build opened the window again.
    junta->Hide();
    addVariable(PopulationLine);
    // Overwrites the note file name of the second chosen variable. The build takes the name from
    // this grid, so it is checked there and not just when destino.txt is read.
    sele->StringGrid8->SetCell(1, 1, QString::fromUtf8(c.noteFile));
    if (*c.removed) QFile::remove(home + QLatin1Char('/') + QString::fromUtf8(c.removed));
    build();
    ASSERT_EQ(shownMessages().size(), 1);
    // The message goes on with the file name, so just its beginning is compared.
    EXPECT_TRUE(shownMessages()[0].startsWith(QString::fromUtf8(c.message)))
        << shownMessages()[0].toStdString();
    EXPECT_FALSE(junta->Visible());
    // No heading for a second variable was written, and the income of João Pessoa is still
    // 1234.56.
    EXPECT_EQ(sheet()->TextRC(3, 4), QString());
    EXPECT_DOUBLE_EQ(sheet()->NumberRC(4, 3), 1234.56);
}

// The first two cases remove a file that belongs to the population variable; those of the income
// variable stay. In the last two the name itself is refused, with a different message.
INSTANTIATE_TEST_SUITE_P(
    Files, ComparisonMissing,
    ::testing::Values(MissingCase{"Table", "pop.dbf", "pop.txt", "Arquivo não encontrado: "},
                      MissingCase{"SourceNotes", "pop.fonte.txt", "pop.txt", "Arquivo não encontrado: "},
                      MissingCase{"NoteNameOutsideHome", "", "../pop.txt", "Nome de arquivo inválido: "},
                      MissingCase{"NoteNameWithFolder", "", "sub\\pop.txt", "Nome de arquivo inválido: "}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Comparison, MissingListAndNoteGiveOneMessageEach)
{
    // A note file that is not there: its message, the variable still chosen.
    sele->StringGrid4->UserSelectCell(0, AreaLine);
    // The fixture writes no area.txt. The path in the message is joined with a backslash, unlike
    // the paths the test itself builds.
    EXPECT_EQ(shownMessages(),
              QStringList{QStringLiteral("Arquivo não encontrado: ") + home + QStringLiteral("\\area.txt")});
    // A missing note does not prevent the choice; it matters when the table is built.
    sele->StringGrid4DblClick(sele->StringGrid4);
    EXPECT_EQ(sele->ChosenVariableCount(), 1);
    prompts->shown.clear();
    QFile::remove(home + QStringLiteral("/destino.txt"));
    // Each activation reads destino.txt again, in contrast to the municipality list, which is kept
    // once it has been read.
    sele->FormActivate(sele);
    EXPECT_EQ(shownMessages(), QStringList{QStringLiteral("Arquivo não encontrado: ") + home +
                                           QStringLiteral("\\destino.txt")});
    EXPECT_TRUE(sele->StringGrid4->Cell(0, 0).isEmpty());
    prompts->shown.clear();
    search(QStringLiteral("pop"));
    // A search over the missing list ends in one message and leaves the window in search mode.
    EXPECT_EQ(shownMessages().size(), 1);
    EXPECT_TRUE(sele->Button4->Visible());
}

// A workbook's column as Perl's Spreadsheet::ParseExcel reads it, rows 1 to
// `rows`, one cell a line.
QStringList parsedColumn(const QString& path, int col, int rows)
{
    QProcess perl;
    // The script numbers rows and columns from zero, hence col - 1. A cell that does not exist
    // prints as an empty line, so the rows keep their positions.
    perl.start(QStringLiteral("perl"),
               {QStringLiteral("-MSpreadsheet::ParseExcel"), QStringLiteral("-e"),
                QStringLiteral("my $b = Spreadsheet::ParseExcel->new->parse($ARGV[0]) or die;"
                               "my $s = ($b->worksheets)[0]; binmode STDOUT, ':utf8';"
                               "for my $r (0..$ARGV[2]-1) { my $c = $s->get_cell($r, $ARGV[1]);"
                               " print defined $c ? $c->value : '', \"\\n\" }"),
                path, QString::number(col - 1), QString::number(rows)});
    // If Perl or the module is absent, the file cannot be parsed or a minute passes, the result is
    // an empty list, and the caller's comparison fails.
    if (!perl.waitForFinished(60000) || perl.exitCode() != 0) return {};
    // The output ends in a line break, which would add an empty entry at the end; mid() cuts it
    // off.
    return QString::fromUtf8(perl.readAllStandardOutput()).split(QLatin1Char('\n')).mid(0, rows);
}

class ComparisonSave : public Comparison, public ::testing::WithParamInterface<SheetSaveCase> {};

// Saves under the name typed in the dialog and reads the workbook with an independent parser, so
// an error shared by the program's own writer and reader would still show.
TEST_P(ComparisonSave, WrittenAsXlsAndReadBack)
{
    const SheetSaveCase& c = GetParam();
    addMunicipality(QStringLiteral("São Paulo-SP"));
    addVariable(IncomeLine);
    build();
    prompts->shown.clear();
    // Moves away from StartDir so that the check after the save can see the program return to it.
    win::ChDir(home);
    // The answer has to be waiting before the click, because the dialog is answered during it.
    prompts->AnswerFile(app.path(QString::fromLatin1(c.typed)));
    junta->SpeedButton2->Click();
    const QString written = app.path(QString::fromLatin1(c.written));
    EXPECT_EQ(shownMessages(), sheetSaveMessages(c.warned, written));
    EXPECT_EQ(QDir::cleanPath(win::GetCurrentDir()), QDir::cleanPath(StartDir));
    const QStringList names = parsedColumn(written, 1, 4);
    // The 13 blanks in row 2 are cell content and must survive the save.
    EXPECT_EQ(names, (QStringList{QStringLiteral("Seleção de municípios e variáveis do usuário"),
                                  QString(13, QLatin1Char(' ')), QStringLiteral("Nome do Município"),
                                  QStringLiteral("São Paulo-SP")}));
    // Entry 3 is sheet row 4. The parser returns the formatted value, so 2500.00 shows that the
    // number format was saved too. With an empty list value() gives an empty string and the check
    // simply fails.
    EXPECT_EQ(parsedColumn(written, 3, 4).value(3), QStringLiteral("2500.00"));
}

// The ending is written as .XLS in each case. Replacing .xls passes without a word, while
// replacing .txt brings a warning.
INSTANTIATE_TEST_SUITE_P(
    Names, ComparisonSave,
    ::testing::Values(SheetSaveCase{"WithoutExtension", "comparacao", "comparacao.XLS", false},
                      SheetSaveCase{"WithXls", "comparacao.xls", "comparacao.XLS", false},
                      SheetSaveCase{"WithOtherExtension", "comparacao.txt", "comparacao.XLS", true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Comparison, SaveCancelledOrFailedWritesNothing)
{
    addMunicipality(QStringLiteral("São Paulo-SP"));
    addVariable(IncomeLine);
    build();
    prompts->shown.clear();
    // Cancelling the dialog is not an error and gives no message.
    prompts->AnswerCancel();
    junta->SpeedButton2->Click();
    EXPECT_TRUE(shownMessages().isEmpty());
    // The folder "nada" is not created by this test, so the file cannot be written.
    prompts->AnswerFile(app.path(QStringLiteral("nada/comparacao.xls")));
    junta->SpeedButton2->Click();
    ASSERT_EQ(shownMessages().size(), 1);
    EXPECT_TRUE(shownMessages()[0].startsWith(QStringLiteral("Não foi possível gravar o arquivo ")));
}

// Printing goes to a PDF file, whose pages can be counted.
TEST_F(Comparison, PrintedOnOnePageAtScale85)
{
    addMunicipality(QStringLiteral("João Pessoa-PB"));
    addMunicipality(QStringLiteral("São Paulo-SP"));
    addVariable(PopulationLine);
    addVariable(IncomeLine);
    build();
    prompts->shown.clear();
    const QString pdf = app.path(QStringLiteral("comparacao.pdf"));
    // The print takes its target file from this queued answer.
    prompts->AnswerFile(pdf);
    junta->SpeedButton3->Click();
    EXPECT_TRUE(shownMessages().isEmpty()) << shownMessages().join('\n').toStdString();
    EXPECT_EQ(sheet()->PrintScale(), 85);
    // Fitting to one page wide and one tall is set alongside the scale of 85.
    EXPECT_TRUE(sheet()->PrintFitToPage());
    EXPECT_EQ(sheet()->PrintPagesWide(), 1);
    EXPECT_EQ(sheet()->PrintPagesTall(), 1);
    EXPECT_TRUE(sheet()->PrintHCenter);
    EXPECT_EQ(pdfPages(pdf), 1);
    // The printer object is shared by the whole program. Its file name is cleared so that a later
    // test does not print into this file.
    vcl::Printer()->FileName.clear();
}

// Each window must ask for its own topic. The requests are recorded in the order of the clicks.
TEST_F(Comparison, HelpButtonsOpenTheirTopics)
{
    sele->SpeedButton4->Click();
    junta->SpeedButton4->Click();
    // Fatal, because the lines below index into the list.
    ASSERT_EQ(help.requests.size(), 2u);
    EXPECT_EQ(help.requests[0].topic, QStringLiteral("selmunvar"));
    EXPECT_EQ(help.requests[1].topic, QStringLiteral("tabjunta"));
}

} // namespace
} // namespace census::test
