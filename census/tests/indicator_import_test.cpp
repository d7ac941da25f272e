// The indicator sheet's import driven headless: the question naming the
// level, No closing the sheet window, the map's layers removed only when the
// import came from the toolbar, the prepared sheet kept on a cancelled
// dialog and on an unreadable file, a sheet saved with "Grava Planilha
// Excel" read back with the toolbar's painted-map commands off and the
// selection emptied, then named and included into the level's indicator
// table, and the toolbar's "importa indicador" ending in the import.
#include "indicator_fixture.h"
#include "window_fixture.h"

#include "indicators/IND_IMP.h"
#include "common/IndicatorImportRules.h"
#include "common/IndicatorSheetRules.h"
#include "common/IndicatorState.h"
#include "common/SelectionState.h"
#include "indicators/IndicatorCommands.h"
#include "indicators/indicador.h"
#include "indicators/legenda.h"
#include "indicators/tabind.h"
#include "shell/StarterMap.h"
#include "shell/Toolbar.h"
#include "shell/Unit7.h"
#include "test_files.h"
#include "writer.h"

#include <bde/table.h>
#include <f1book/tf1book.h>

namespace census::test {
namespace {

// One level for the question test. The name becomes part of the test's name, so it must be unique
// and made of letters and digits only.
struct LevelCase {
    const char* name;
    const char* geoFileName;
    const char* shown;
};
// GoogleTest finds this by argument lookup, so it has to stay in LevelCase's namespace. Without it
// a failure would print the struct's raw bytes.
void PrintTo(const LevelCase& c, std::ostream* os) { *os << c.name; }

// Needs no program fixture, because ImportQuestion builds its text from the level name passed to
// it.
class ImportQuestions : public ::testing::TestWithParam<LevelCase> {};

TEST_P(ImportQuestions, NameTheLevel)
{
    const LevelCase& c = GetParam();
    EXPECT_EQ(ImportQuestion(QString::fromUtf8(c.geoFileName)),
              QStringLiteral("Você está com malha digital - ") + QString::fromUtf8(c.shown) +
                  QStringLiteral(" - ativada, deseja importar indicador deste ítem geográfico?"));
}

// Two keys, Brasilmunicipio and municipio, share one display name. A name without a display form
// of its own, such as Acre, appears in the question unchanged.
INSTANTIATE_TEST_SUITE_P(
    Levels, ImportQuestions,
    ::testing::Values(LevelCase{"Municipalities", "Brasilmunicipio", "Brasil por município"},
                      LevelCase{"States", "UnidadeFederacao_2010", "Unidade da Federação"},
                      LevelCase{"MetropolitanRegions", "regioesmetropolitanas", "Região Metropolitana"},
                      LevelCase{"MunicipalKey", "municipio", "Brasil por município"},
                      LevelCase{"OtherLevel", "Acre", "Acre"}),
    [](const auto& info) { return std::string(info.param.name); });

// Starts each test with a filled sheet, a painted layer and the sheet window open. import() queues
// the answers and clicks the import button; the tests then compare the sheet, the map and the
// toolbar with this starting state.
class SheetImport : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        ASSERT_TRUE(createWindows());
        HomeDir = StartDir = DataDir = AppDir = app.root;
        // The import question takes the level from this name, and the tests build their expected
        // text from it too.
        GeoFileName = QStringLiteral("Brasilmunicipio");
        // Must come before AddBaseLayer, which opens this table from the same folder.
        writeIndicatorTable(app.root, QStringLiteral("Universo_Brasilmunicipio"), kIndicatorItemCodes);
        sheet = find->F1Book1;
        for (int i = 0; i < 6; ++i) {
            sheet->SetTextRC(kIndicatorFirstItemRow + i, 1, QString::fromLatin1(kIndicatorItemCodes[i]));
            // Column 3 gets 100 to 105. A value still there after the import means the sheet was
            // left alone, and an empty cell means it was prepared.
            sheet->SetNumberRC(kIndicatorFirstItemRow + i, 3, 100 + i);
        }
        Form7->AddBaseLayer(app.path(QStringLiteral("Universo_Brasilmunicipio.dbf")));
        // Remembered so that tests can tell a kept map from an emptied one. The check after it
        // makes sure there was something to remove.
        layers = Form7->MapLT1->Layers.Count();
        ASSERT_GT(layers, 0);
        // Switched on so that a test can notice the import switching it off.
        toolbarButton(ToolbarButton::ItemsSheet)->SetEnabled(true);
        find->Show();
    }
    // Leaves out the file dialogs, recognised by a kind ending in "Dialog", so only questions and
    // notices are counted.
    QStringList shownMessages() const
    {
        QStringList out;
        for (const auto& s : prompts->shown)
            if (!s.kind.endsWith(QLatin1String("Dialog"))) out << s.text;
        return out;
    }
    // A workbook with the sheet's layout: codes in column 1, an indicator in column 5.
    QString writeIndicatorWorkbook()
    {
        f1book::Book book;
        book.SetTextRC(kIndicatorHeadingRow, 5, ResultHeading(1));
        for (int i = 0; i < 6; ++i) {
            book.SetTextRC(kIndicatorFirstItemRow + i, 1, QString::fromLatin1(kIndicatorItemCodes[i]));
            // Values run from 0 to 2.5 in steps of 0.5, which doubles hold exactly, so tests can
            // compare them with ==.
            book.SetNumberRC(kIndicatorFirstItemRow + i, 5, 0.5 * i);
        }
        const QString path = app.path(QStringLiteral("indicador.xls"));
        book.Write(path, f1book::FileExcel97);
        return path;
    }
    // The import run from the sheet window: its question answered `answer`,
    // then (on Yes) the open dialog given `file`, cancelled when it is empty.
    void import(int fromToolbar, const QString& file = {}, int answer = vcl::mrYes)
    {
        // Whether the map is emptied depends on this flag, so it is set before the click. The
        // answers are also queued first, because the click runs through the question and the
        // dialog without returning. With No, no file answer is queued, since the dialog never
        // opens.
        IndicatorFromToolbar = fromToolbar;
        prompts->Answer(answer);
        if (answer == vcl::mrYes && file.isEmpty()) prompts->AnswerCancel();
        if (answer == vcl::mrYes && !file.isEmpty()) prompts->AnswerFile(file);
        find->SpeedButton11->Click();
    }
    // The level's indicator table ind_Brasilmunicipio: fields 0-8 text, the
    // five slots empty, with its layer, notes and an empty dictionary.
    void writeIndicatorLevelTable()
    {
        // Nine text fields take numbers 0 to 8, so the five slots are fields 9 to 13. The
        // inclusion test reads field 9 as the first slot.
        std::vector<demo::Field> fields;
        for (int f = 0; f < 9; ++f) fields.push_back({QStringLiteral("D%1").arg(f), 'C', 10});
        for (int k = 1; k <= 5; ++k) fields.push_back({QStringLiteral("IND%1").arg(k), 'N', 18});
        std::vector<demo::Record> records;
        std::vector<demo::Polygon> squares;
        for (int i = 0; i < 6; ++i) {
            // One-degree squares side by side, the first spanning -60 to -59. Each ring repeats
            // its first point to close.
            squares.push_back(
                {{{-60.0 + i, -10}, {-60.0 + i, -9}, {-59.0 + i, -9}, {-59.0 + i, -10}, {-60.0 + i, -10}}});
            demo::Record r{{QString::fromLatin1(kIndicatorItemCodes[i])}};
            for (int f = 1; f < 14; ++f) r.push_back({f < 9 ? QStringLiteral("x") : QString(), 0});
            records.push_back(r);
        }
        const QString base = app.path(QStringLiteral("ind_Brasilmunicipio"));
        demo::writeTable(base + QStringLiteral(".dbf"), fields, records);
        demo::writePolygons(base, squares);
        // One empty dictionary line for each of the five indicator slots.
        writeLines(base + QStringLiteral(".txt"), QStringList(5, QString()));
        writeLines(base + QStringLiteral(".fonte.txt"), {QStringLiteral("1Fonte: indicadores de teste")});
    }
    f1book::TF1Book* sheet = nullptr;
    int layers = 0; // on the map before the import
};

TEST_F(SheetImport, NoClosesTheSheetWindowAndChangesNothing)
{
    import(1, {}, vcl::mrNo);
    EXPECT_EQ(shownMessages(), QStringList{ImportQuestion(GeoFileName)});
    EXPECT_FALSE(find->Visible());
    // Still 0, because the flag is set only once the question has been answered Yes.
    EXPECT_EQ(IndicatorImported, 0);
    EXPECT_EQ(IndicatorColumn, 0);
    EXPECT_EQ(Form7->MapLT1->Layers.Count(), layers);
    EXPECT_EQ(sheet->NumberRC(kIndicatorFirstItemRow, 3), 100);
}

TEST_F(SheetImport, ACancelledDialogLeavesThePreparedSheet)
{
    // Leftovers of an earlier calculation are planted in the legend, the sheet window and the
    // indicator window, to show that the import clears all three.
    fleg->NameEdit(1)->SetText(QStringLiteral("Razão"));
    find->SlotLabels[0]->SetCaption(QStringLiteral("População"));
    ind->SlotEdits[0]->SetText(QStringLiteral("Variável 1"));
    import(0);
    // Preparation happens before the file dialog, so cancelling does not undo it: the import flag
    // and the column number are already set and the old values are gone.
    EXPECT_EQ(IndicatorImported, 1);
    EXPECT_EQ(IndicatorColumn, 4);
    // Only an import from the toolbar empties the map.
    EXPECT_EQ(Form7->MapLT1->Layers.Count(), layers);
    EXPECT_TRUE(sheet->TextRC(kIndicatorFirstItemRow, 3).isEmpty());
    // The item codes in column 1 are kept; only the variable columns are emptied.
    EXPECT_EQ(sheet->TextRC(kIndicatorFirstItemRow, 1), QString::fromLatin1(kIndicatorItemCodes[0]));
    EXPECT_EQ(sheet->Row(), kIndicatorFirstItemRow);
    EXPECT_EQ(sheet->Col(), kIndicatorFirstVariableColumn);
    EXPECT_TRUE(fleg->NameEdit(1)->Text().isEmpty());
    EXPECT_TRUE(fleg->NameEdit(1)->ReadOnly());
    EXPECT_TRUE(find->SlotLabels[0]->Caption().isEmpty());
    EXPECT_FALSE(find->SlotLabels[0]->Visible());
    EXPECT_TRUE(ind->SlotEdits[0]->Text().isEmpty());
    EXPECT_EQ(QDir(win::GetCurrentDir()).canonicalPath(), QDir(DataDir).canonicalPath());
    // The toolbar commands stay as they were.
    EXPECT_TRUE(toolbarButton(ToolbarButton::ItemsSheet)->Enabled());
}

TEST_F(SheetImport, AnUnreadableFileGivesOneMessage)
{
    // A file with the right extension whose content cannot be read as a workbook, so the failure
    // comes from reading it and not from finding it.
    writeBytes(app.path(QStringLiteral("estragado.xls")),
               QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1 nada"));
    import(0, app.path(QStringLiteral("estragado.xls")));
    // Two texts in all: the level question and one message for the failed read. The sheet then
    // stays prepared, as after a cancelled dialog.
    ASSERT_EQ(shownMessages().size(), 2) << shownMessages().join('\n').toStdString();
    EXPECT_EQ(sheet->TextRC(kIndicatorFirstItemRow, 1), QString::fromLatin1(kIndicatorItemCodes[0]));
    EXPECT_TRUE(sheet->TextRC(kIndicatorFirstItemRow, 3).isEmpty());
    EXPECT_TRUE(toolbarButton(ToolbarButton::ItemsSheet)->Enabled());
}

TEST_F(SheetImport, AWorkbookReadFromTheToolbarEmptiesTheMapAndSelection)
{
    const QString path = writeIndicatorWorkbook();
    // A selection and its panel are switched on first, so that the checks below can see the import
    // turn them off.
    SelectionActive = 1;
    SelectedItemCount = 3;
    Form7->Panel12->SetVisible(true);
    toolbarButton(ToolbarButton::ItemsSheet)->SetEnabled(true);
    import(1, path);
    // The question alone means that the read gave no error message.
    EXPECT_EQ(shownMessages(), QStringList{ImportQuestion(GeoFileName)});
    EXPECT_EQ(Form7->MapLT1->Layers.Count(), 0);
    EXPECT_EQ(SheetFileType, f1book::FileExcel97);
    // The sixth item holds 0.5 × 5 = 2.5, so this also shows that the last row was read.
    EXPECT_EQ(sheet->NumberRC(kIndicatorFirstItemRow + 5, 5), 2.5);
    EXPECT_EQ(sheet->TextRC(kIndicatorHeadingRow, 5), ResultHeading(1));
    EXPECT_EQ(SelectionActive, 0);
    EXPECT_EQ(SelectedItemCount, 0);
    EXPECT_FALSE(Form7->Panel12->Visible());
    EXPECT_FALSE(toolbarButton(ToolbarButton::ItemsSheet)->Enabled());
    EXPECT_FALSE(Form1->Mostratabeladosmunicpiosselecionados1->Enabled());
    for (const char* name :
         {"IdentifyBtn", "SpeedButton3", "SpeedButton24", "SpeedButton2", "SpeedButton16", "SpeedButton20"})
        EXPECT_FALSE(ToolbarNamedButton(QString::fromLatin1(name))->Enabled()) << name;
}

TEST_F(SheetImport, ASavedSheetReadsBackCellForCell)
{
    sheet->SetTextRC(kIndicatorHeadingRow, 4, ResultHeading(1));
    // Multiples of 1.25 are exact in binary, so the comparison after the save and the read needs
    // no tolerance.
    for (int i = 0; i < 6; ++i) sheet->SetNumberRC(kIndicatorFirstItemRow + i, 4, 1.25 * i);
    const QString saved = app.path(QStringLiteral("indicador.XLS"));
    prompts->AnswerFile(saved);
    find->SpeedButton19->Click();
    // Wipes the sheet so that the values found later can only come from the saved file. The
    // prompts of the save are dropped for the same reason.
    sheet->ClearRange(1, 1, 100, 20, f1book::ClearAll);
    prompts->ClearShown();
    import(0, saved);
    EXPECT_EQ(shownMessages(), QStringList{ImportQuestion(GeoFileName)});
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(sheet->TextRC(kIndicatorFirstItemRow + i, 1), QString::fromLatin1(kIndicatorItemCodes[i]));
        EXPECT_EQ(sheet->NumberRC(kIndicatorFirstItemRow + i, 4), 1.25 * i);
    }
}

TEST_F(SheetImport, TheToolbarRoadEndsInTheSheetImport)
{
    // The toolbar command loads the template named here before it imports, so the file must exist
    // under this name.
    XlsTable = QStringLiteral("xls_Brasilmunicipio");
    writeIndicatorTemplate(app.path(QStringLiteral("xls_Brasilmunicipio.xls")));
    const QString path = writeIndicatorWorkbook();
    // Closed first, so that its being visible afterwards shows that the command opened it.
    find->Close();
    prompts->Answer(vcl::mrYes);
    prompts->AnswerFile(path);
    SpeedButton42Click(*Form1, Form1);
    EXPECT_TRUE(find->Visible());
    EXPECT_EQ(shownMessages(), QStringList{ImportQuestion(GeoFileName)});
    // The command sets this itself, which is why the map ends up empty without the test touching
    // the flag.
    EXPECT_EQ(IndicatorFromToolbar, 1);
    EXPECT_EQ(IndicatorImported, 1);
    EXPECT_EQ(IndicatorColumnBase, 5); // from the template's rows
    EXPECT_EQ(Form7->MapLT1->Layers.Count(), 0);
    EXPECT_EQ(sheet->NumberRC(kIndicatorFirstItemRow + 1, 5), 0.5);
}

// A computed sheet saved, imported back, its first indicator column chosen
// and named, and included: the level's indicator table gets its values.
TEST_F(SheetImport, ASavedSheetImportedBackIsIncluded)
{
    writeIndicatorLevelTable();
    IndTable = QStringLiteral("ind_Brasilmunicipio");
    IndicatorGeoName = GeoFileName;
    IndicatorColumnBase = 5;
    // Two variables in C and D, the indicator in E.
    IndicatorColumn = 2;
    sheet->SetTextRC(kIndicatorHeadingRow, 5, ResultHeading(1));
    for (int i = 0; i < 6; ++i) {
        // Column 3 still holds SetUp's 100 to 105, so dividing by 4 gives indicators from 25 to
        // 26.25.
        sheet->SetNumberRC(kIndicatorFirstItemRow + i, 4, 4);
        sheet->SetEntryRC(kIndicatorFirstItemRow + i, 5,
                          QStringLiteral("=C%1/D%1").arg(kIndicatorFirstItemRow + i));
    }
    const QString saved = app.path(QStringLiteral("razao.XLS"));
    prompts->AnswerFile(saved);
    find->SpeedButton19->Click();
    sheet->ClearRange(1, 1, 100, 20, f1book::ClearAll);

    import(0, saved);
    EXPECT_EQ(sheet->NumberRC(kIndicatorFirstItemRow + 5, 5), 105 / 4.0);
    // The naming step: the column choice, then the legend.
    find->SpeedButton4->Click();
    ASSERT_TRUE(indimp->Visible());
    // The choices start at column C, so index 2 is E. IndicatorColumn then becomes 2, the number
    // of variable columns before the indicator.
    indimp->RadioGroup2->SetItemIndex(2); // "E"
    indimp->Button1->Click();
    EXPECT_EQ(IndicatorColumn, 2);
    ASSERT_TRUE(fleg->Visible());
    // The name has to be typed after the import, because the import empties the legend's names.
    fleg->NameEdit(1)->SetText(QStringLiteral("Razão importada"));
    fleg->Button1->Click();
    prompts->ClearShown();
    find->SpeedButton3->Click();
    ASSERT_EQ(shownMessages(), QStringList{QStringLiteral(" Indicador carregado ao sistema  ")});
    bde::TTable t;
    t.setDatabaseName(app.root);
    t.setTableName(QStringLiteral("ind_Brasilmunicipio.dbf"));
    t.Open();
    std::vector<double> stored;
    // Field 9 is the first slot after the nine text fields, and the records come in the order of
    // the item codes.
    for (t.First(); !t.Eof(); t.Next()) stored.push_back(t.Fields[9].AsFloat());
    // The table stores indicators ×100: 100/4 = 25 becomes 2500 and 105/4 = 26.25 becomes 2625.
    EXPECT_EQ(stored, (std::vector<double>{2500, 2525, 2550, 2575, 2600, 2625}));
}

} // namespace
} // namespace census::test
