// The indicator sheet's import driven headless: the question naming the
// level, No closing the sheet window, the map's layers removed only when the
// import came from the toolbar, the prepared sheet kept on a cancelled
// dialog and on an unreadable file, a sheet saved with "Grava Planilha
// Excel" read back with the toolbar's painted-map commands off and the
// selection emptied, and the toolbar's "importa indicador" ending in it.
#include "indicator_fixture.h"
#include "window_fixture.h"

#include "common/IndicatorImportRules.h"
#include "common/IndicatorSheetRules.h"
#include "common/IndicatorState.h"
#include "common/SelectionState.h"
#include "indicators/indicador.h"
#include "indicators/legenda.h"
#include "indicators/tabind.h"
#include "shell/StarterMap.h"
#include "shell/Toolbar.h"
#include "shell/Unit7.h"
#include "test_files.h"

#include <f1book/tf1book.h>

namespace census::test {
namespace {

struct LevelCase {
    const char* name;
    const char* geoFileName;
    const char* shown;
};
void PrintTo(const LevelCase& c, std::ostream* os) { *os << c.name; }

class ImportQuestions : public ::testing::TestWithParam<LevelCase> {};

TEST_P(ImportQuestions, NameTheLevel)
{
    const LevelCase& c = GetParam();
    EXPECT_EQ(ImportQuestion(QString::fromUtf8(c.geoFileName)),
              QStringLiteral("Você está com malha digital - ") + QString::fromUtf8(c.shown) +
                  QStringLiteral(" - ativada, deseja importar indicador deste ítem geográfico?"));
}

INSTANTIATE_TEST_SUITE_P(
    Levels, ImportQuestions,
    ::testing::Values(LevelCase{"Municipalities", "Brasilmunicipio", "Brasil por município"},
                      LevelCase{"States", "UnidadeFederacao_2010", "Unidade da Federação"},
                      LevelCase{"MetropolitanRegions", "regioesmetropolitanas", "Região Metropolitana"},
                      LevelCase{"MunicipalKey", "municipio", "Brasil por município"},
                      LevelCase{"OtherLevel", "Acre", "Acre"}),
    [](const auto& info) { return std::string(info.param.name); });

class SheetImport : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        ASSERT_TRUE(createWindows());
        HomeDir = StartDir = DataDir = AppDir = app.root;
        GeoFileName = QStringLiteral("Brasilmunicipio");
        writeIndicatorTable(app.root, QStringLiteral("Universo_Brasilmunicipio"), kIndicatorItemCodes);
        sheet = find->F1Book1;
        for (int i = 0; i < 6; ++i) {
            sheet->SetTextRC(kIndicatorFirstItemRow + i, 1, QString::fromLatin1(kIndicatorItemCodes[i]));
            sheet->SetNumberRC(kIndicatorFirstItemRow + i, 3, 100 + i);
        }
        Form7->AddBaseLayer(app.path(QStringLiteral("Universo_Brasilmunicipio.dbf")));
        layers = Form7->MapLT1->Layers.Count();
        ASSERT_GT(layers, 0);
        toolbarButton(ToolbarButton::ItemsSheet)->SetEnabled(true);
        find->Show();
    }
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
        IndicatorFromToolbar = fromToolbar;
        prompts->Answer(answer);
        if (answer == vcl::mrYes && file.isEmpty()) prompts->AnswerCancel();
        if (answer == vcl::mrYes && !file.isEmpty()) prompts->AnswerFile(file);
        find->SpeedButton11->Click();
    }
    f1book::TF1Book* sheet = nullptr;
    int layers = 0; // on the map before the import
};

TEST_F(SheetImport, NoClosesTheSheetWindowAndChangesNothing)
{
    import(1, {}, vcl::mrNo);
    EXPECT_EQ(shownMessages(), QStringList{ImportQuestion(GeoFileName)});
    EXPECT_FALSE(find->Visible());
    EXPECT_EQ(IndicatorImported, 0);
    EXPECT_EQ(IndicatorColumn, 0);
    EXPECT_EQ(Form7->MapLT1->Layers.Count(), layers);
    EXPECT_EQ(sheet->NumberRC(kIndicatorFirstItemRow, 3), 100);
}

TEST_F(SheetImport, ACancelledDialogLeavesThePreparedSheet)
{
    fleg->NameEdit(1)->SetText(QStringLiteral("Razão"));
    find->SlotLabels[0]->SetCaption(QStringLiteral("População"));
    ind->SlotEdits[0]->SetText(QStringLiteral("Variável 1"));
    import(0);
    EXPECT_EQ(IndicatorImported, 1);
    EXPECT_EQ(IndicatorColumn, 4);
    // Only an import from the toolbar empties the map.
    EXPECT_EQ(Form7->MapLT1->Layers.Count(), layers);
    EXPECT_TRUE(sheet->TextRC(kIndicatorFirstItemRow, 3).isEmpty());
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
    writeBytes(app.path(QStringLiteral("estragado.xls")),
               QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1 nada"));
    import(0, app.path(QStringLiteral("estragado.xls")));
    ASSERT_EQ(shownMessages().size(), 2) << shownMessages().join('\n').toStdString();
    EXPECT_EQ(sheet->TextRC(kIndicatorFirstItemRow, 1), QString::fromLatin1(kIndicatorItemCodes[0]));
    EXPECT_TRUE(sheet->TextRC(kIndicatorFirstItemRow, 3).isEmpty());
    EXPECT_TRUE(toolbarButton(ToolbarButton::ItemsSheet)->Enabled());
}

TEST_F(SheetImport, AWorkbookReadFromTheToolbarEmptiesTheMapAndSelection)
{
    const QString path = writeIndicatorWorkbook();
    SelectionActive = 1;
    SelectedItemCount = 3;
    Form7->Panel12->SetVisible(true);
    toolbarButton(ToolbarButton::ItemsSheet)->SetEnabled(true);
    import(1, path);
    EXPECT_EQ(shownMessages(), QStringList{ImportQuestion(GeoFileName)});
    EXPECT_EQ(Form7->MapLT1->Layers.Count(), 0);
    EXPECT_EQ(SheetFileType, f1book::FileExcel97);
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
    for (int i = 0; i < 6; ++i) sheet->SetNumberRC(kIndicatorFirstItemRow + i, 4, 1.25 * i);
    const QString saved = app.path(QStringLiteral("indicador.XLS"));
    prompts->AnswerFile(saved);
    find->SpeedButton19->Click();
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
    XlsTable = QStringLiteral("xls_Brasilmunicipio");
    writeIndicatorTemplate(app.path(QStringLiteral("xls_Brasilmunicipio.xls")));
    const QString path = writeIndicatorWorkbook();
    find->Close();
    prompts->Answer(vcl::mrYes);
    prompts->AnswerFile(path);
    Form1->SpeedButton42Click(Form1);
    EXPECT_TRUE(find->Visible());
    EXPECT_EQ(shownMessages(), QStringList{ImportQuestion(GeoFileName)});
    EXPECT_EQ(IndicatorFromToolbar, 1);
    EXPECT_EQ(IndicatorImported, 1);
    EXPECT_EQ(IndicatorColumnBase, 5); // from the template's rows
    EXPECT_EQ(Form7->MapLT1->Layers.Count(), 0);
    EXPECT_EQ(sheet->NumberRC(kIndicatorFirstItemRow + 1, 5), 0.5);
}

} // namespace
} // namespace census::test
