// The variable window: dictionary lines into the lists, the load cache and
// its recovery after a failed read, list clicks and the painted-map reset.
#include "thematic_fixture.h"
#include "window_fixture.h"

#include "shell/StarterMap.h"
#include "layers/Unit28.h"
#include "layers/Unit32.h"
#include "shell/Unit7.h"
#include "common/FolderState.h"
#include "common/SessionState.h"
#include "shell/Toolbar.h"
#include "panels/Unit14.h"
#include "panels/Unit57.h"
#include "shell/faixas.h"
#include "variables/procura.h"

#include <QFile>

namespace census::test {
namespace {

// Each test starts with the windows created, a municipal base selected, and a two-row numeric
// table and a notes file on disk, but no dictionary. A test writes the dictionary it needs and
// then calls FormActivate on rea, which reads it into the grids and lists. LoadedDictionaryFile
// links one activation to the next: it holds eight blanks until a read succeeds and
// DictionaryFile's value afterwards, so a dictionary must be written before the activation meant
// to read it.
class VariableWindow : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        // A fatal failure in SetUp makes googletest skip the test body, so no test goes on to use
        // windows that were not created.
        ASSERT_TRUE(createWindows());
        useMunicipalTestBase();
        writeNumericTable(app.root, QStringLiteral("teste_municipio"),
                          {{"4311001", "Um", 1}, {"4311002", "Dois", 2}});
        // Tests that only care about the dictionary still find a notes file. A test that needs
        // other notes calls this again, which replaces the file.
        notes({QStringLiteral("2Nota")});
    }
    void dictionary(const QStringList& lines)
    {
        writeLines(app.path(QStringLiteral("teste_municipio.txt")), lines);
    }
    void notes(const QStringList& lines)
    {
        writeLines(app.path(QStringLiteral("teste_municipio.fonte.txt")), lines);
    }
};

TEST_F(VariableWindow, StatisticsWindowsAndTheStoreArePlacedAtStart)
{
    EXPECT_EQ(Form14->Left(), (rea->Width() - Form14->Width()) / 2);
    // With rea placed directly below Form1, its bottom edge is at the sum of both heights, so
    // Form14 ends two pixels above that edge.
    EXPECT_EQ(Form14->Top(), rea->Height() + Form1->Height() - Form14->Height() - 2);
    EXPECT_EQ(Form57->Left(), (vcl::Screen->Width() - Form57->Width()) / 2);
    EXPECT_EQ(Form57->Top(), (vcl::Screen->Height() - Form57->Height()) / 2);
    EXPECT_EQ(RampStartColor, 0xFFFF00u);
    EXPECT_EQ(Form3->Top(), Form1->Height());
}

TEST_F(VariableWindow, FieldNamesByNumber)
{
    // Numbers are padded to at least two digits: 1 gives v01, 10 gives v10 and 123 gives v123.
    EXPECT_EQ(DictionaryFieldNames[1], QStringLiteral("v01"));
    EXPECT_EQ(DictionaryFieldNames[9], QStringLiteral("v09"));
    EXPECT_EQ(DictionaryFieldNames[10], QStringLiteral("v10"));
    EXPECT_EQ(DictionaryFieldNames[123], QStringLiteral("v123"));
    EXPECT_EQ(DictionaryFieldNames[250], QStringLiteral("v250"));
    // Nothing has been activated yet. The blanks differ from any real dictionary name, so the
    // first activation reads.
    EXPECT_EQ(LoadedDictionaryFile, QStringLiteral("        "));
}

TEST_F(VariableWindow, DictionaryLinesFillTheListsAndNotesTheMemos)
{
    dictionary({dictionaryLine(QStringLiteral("População residente"), QStringLiteral("pessoas"), '1', 1, 'n'),
                QStringLiteral("Só a descrição").leftJustified(199, QLatin1Char(' ')),
                dictionaryLine(QStringLiteral("Situação"), QString(), '1', 3, 'c')});
    // The first character picks the destination and is dropped: lines with 2 go to Memo3 in file
    // order, and lines with 3 to Memo2.
    notes({QStringLiteral("1Fonte"), QStringLiteral("2Nota de rodapé"), QStringLiteral("3Outra nota"),
           QStringLiteral("2Última")});
    rea->FormActivate(rea);
    ASSERT_TRUE(messages().isEmpty()) << messages().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(LoadedDictionaryFile, DictionaryFile);
    EXPECT_EQ(rea->StringGrid4->Cell(0, 0).trimmed(), QStringLiteral("População residente"));
    EXPECT_EQ(rea->StringGrid1->Cell(1, 0).trimmed(), QStringLiteral("pessoas"));
    // Compared without trimming, because the number 1 must be held as three digits, 001.
    EXPECT_EQ(rea->StringGrid1->Cell(2, 0), QStringLiteral("001"));
    EXPECT_EQ(rea->StringGrid1->Cell(3, 0), QStringLiteral("1"));
    EXPECT_EQ(rea->StringGrid1->Cell(4, 0), QStringLiteral("n"));
    // A 199-character line has no unit, number, decimals or type.
    for (int c = 1; c <= 4; ++c) EXPECT_TRUE(rea->StringGrid1->Cell(c, 1).isEmpty()) << c;
    EXPECT_EQ(rea->StringGrid1->Cell(4, 2), QStringLiteral("c"));
    EXPECT_EQ(rea->ListBox1->Items()->Count(), 3);
    // The short line still adds an empty entry, which keeps list positions equal to grid rows.
    EXPECT_EQ(rea->ListBox2->Items()->toStringList(), (QStringList{"1", "", "1"}));
    EXPECT_EQ(Form1->ListBox4->Items()->Count(), 3);
    EXPECT_EQ(rea->Memo3->Lines()->toStringList(),
              (QStringList{QStringLiteral("Nota de rodapé"), QStringLiteral("Última")}));
    EXPECT_EQ(rea->Memo2->Lines()->toStringList(), (QStringList{QStringLiteral("Outra nota")}));

    // A click puts the row's attributes in the hidden edits.
    rea->StringGrid4->SetRow(2);
    // The row is set first because the handler works on the current row; row 2 is the third line,
    // hence 003 and c.
    rea->StringGrid4Click(rea->StringGrid4);
    EXPECT_EQ(rea->Edit2->Text().trimmed(), QStringLiteral("Situação"));
    EXPECT_EQ(rea->Edit4->Text(), QStringLiteral("003"));
    EXPECT_EQ(VariableTypeFlag, QStringLiteral("c"));
}

TEST_F(VariableWindow, EmptyDictionaryGivesOneEmptyRow)
{
    // Opening for writing and closing leaves a file of zero bytes. That is not the same as a
    // missing dictionary, which gives a message and no entries at all.
    QFile f(app.path(QStringLiteral("teste_municipio.txt")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    rea->FormActivate(rea);
    EXPECT_EQ(rea->ListBox1->Items()->toStringList(), (QStringList{""}));
    EXPECT_TRUE(rea->StringGrid4->Cell(0, 0).isEmpty());
}

TEST_F(VariableWindow, LoadsOnceAndReadsAgainAfterAFailedRead)
{
    dictionary({dictionaryLine(QStringLiteral("Primeira"), QStringLiteral("u"), '1', 1)});
    rea->FormActivate(rea);
    // Only the contents change, not the name, so the next activation keeps the old lists until a
    // reload is forced.
    dictionary({dictionaryLine(QStringLiteral("Mudou"), QStringLiteral("u"), '1', 1)});
    rea->FormActivate(rea); // same dictionary: the lists are current
    EXPECT_EQ(rea->StringGrid4->Cell(0, 0).trimmed(), QStringLiteral("Primeira"));
    rea->SpeedButton2Click(rea); // a forced reload
    EXPECT_EQ(rea->StringGrid4->Cell(0, 0).trimmed(), QStringLiteral("Mudou"));

    // Another table whose dictionary is missing: one error, nothing of the
    // previous table offered, and the next activation tries again.
    SetBaseNames(QStringLiteral("outra"));
    rea->FormActivate(rea);
    EXPECT_EQ(messages().size(), 1);
    EXPECT_EQ(LoadedDictionaryFile, QStringLiteral("        "));
    EXPECT_TRUE(rea->StringGrid4->Cell(0, 0).isEmpty());
    EXPECT_EQ(rea->ListBox1->Items()->Count(), 0);
    writeLines(app.path(QStringLiteral("outra.txt")),
               {dictionaryLine(QStringLiteral("Outra"), QStringLiteral("u"), '1', 1)});
    writeLines(app.path(QStringLiteral("outra.fonte.txt")), {QStringLiteral("2Nota")});
    // The failed read put the blanks back, so this activation reads without a forced reload.
    rea->FormActivate(rea);
    EXPECT_EQ(rea->StringGrid4->Cell(0, 0).trimmed(), QStringLiteral("Outra"));
    EXPECT_EQ(LoadedDictionaryFile, DictionaryFile);
}

TEST_F(VariableWindow, SeveralLayersKeepTheShownVariables)
{
    Form32->ListBox1->Items()->setStringList({QStringLiteral("a"), QStringLiteral("b")});
    // An arbitrary position, to show that activation moves the window back under Form1 even when
    // it reads nothing.
    rea->SetTop(500);
    rea->FormActivate(rea);
    EXPECT_EQ(rea->Top(), Form1->Height());
    EXPECT_EQ(LoadedDictionaryFile, QStringLiteral("        "));
    // No dictionary was written here, so an attempted read would have left an error message.
    EXPECT_TRUE(messages().isEmpty());
}

TEST_F(VariableWindow, ResetRemovesThePaintedMap)
{
    // These values differ from the ones expected after the reset, so each check proves a change;
    // ClassCount, for example, goes from 3 to 5.
    MapPainted = 1;
    ClassCount = 3;
    UserRangesOn = 1;
    VariableSource = 3;
    Form28->ListBox1->Items()->Add(QStringLiteral("rios.shp"));
    ToolbarItem(QStringLiteral("Faixas1"))->SetEnabled(true);
    // Emptied first, so that the single layer counted below can only be the one the reset adds.
    Form7->MapLT1->Layers.Clear();
    rea->ResetPaintedMap();
    ASSERT_EQ(Form7->MapLT1->Layers.Count(), 1);
    EXPECT_EQ(Form7->MapLT1->Layers.Item(0)->Name(), QStringLiteral("teste_municipio"));
    EXPECT_FALSE(Form7->MapLT1->Layers.Item(0)->Renderer);
    EXPECT_EQ(MapPainted, 0);
    EXPECT_EQ(ClassCount, 5);
    EXPECT_EQ(UserRangesOn, 0);
    EXPECT_EQ(VariableSource, 0);
    EXPECT_EQ(VariableTypeFlag, QStringLiteral(" "));
    EXPECT_EQ(Form28->ListBox1->Items()->Count(), 0);
    EXPECT_FALSE(ToolbarItem(QStringLiteral("Faixas1"))->Enabled());
    EXPECT_EQ(Form32->ListBox1->Items()->toStringList(),
              (QStringList{AppDir + QStringLiteral("\\teste_municipio.shp")}));

    // Census 2007/2010 bases name the level in the entry, or get none.
    SetBaseNames(QStringLiteral("censo2010_x"));
    GeoFileName = QStringLiteral("censo03");
    SetMainLayerEntry(QStringLiteral("C:"));
    EXPECT_EQ(Form32->ListBox1->Items()->toStringList(),
              (QStringList{QStringLiteral("C:\\censo2010_x.shp  - Municípios")}));
    GeoFileName = QStringLiteral("censo05");
    // The list still holds the entry from the previous call, so a count of zero shows that the old
    // entry is removed even when no new one is added.
    SetMainLayerEntry(QStringLiteral("C:"));
    EXPECT_EQ(Form32->ListBox1->Items()->Count(), 0);
}

} // namespace
} // namespace census::test
