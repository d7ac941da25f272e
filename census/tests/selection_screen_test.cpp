// The selection road through the windows on screen (offscreen platform) on
// the demo data, after a paint of the municipal profile table: names picked
// in the name list and painted as a named layer, the selection table, the
// selection file saved, the selection cleared and the file read back, and a
// group entry with a state picked; the windows' pictures are saved for a
// look.
#include "selection/Unit12.h"
#include "selection/Unit36.h"
#include "common/SharedState.h"
#include "common/FolderState.h"
#include "common/FileNameState.h"
#include "common/ThematicState.h"
#include "common/MapViewState.h"
#include "common/SelectionState.h"
#include "common/IndicatorState.h"
#include "common/SessionState.h"
#include "demo_screen_fixture.h"
#include "shell/StarterMap.h"
#include "shell/Toolbar.h"
#include "shell/Unit13.h"
#include "selection/Unit48.h"
#include "shell/Unit7.h"
#include "shell/tabela.h"
#include "variables/procura.h"

#include <f1book/tf1book.h>
#include <vcl/dialogs.h>

#include <QFile>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

namespace census::test {
namespace {

#ifdef DEMO_DATA_PROGRAM

QStringList column(const f1book::TF1Book* sheet, int col, int from, int count)
{
    QStringList out;
    for (int r = from; r < from + count; ++r) out << sheet->TextRC(r, col);
    return out;
}

// The filled rows of a two-column list, column 1.
QStringList listedCodes(const vcl::TStringGrid* grid)
{
    QStringList out;
    for (int r = 0; r < grid->RowCount() && !grid->Cell(1, r).isEmpty(); ++r) out << grid->Cell(1, r);
    return out;
}

class SelectionOnScreen : public DemoScreenTest {
protected:
    void SetUp() override
    {
        startProgram();
        if (HasFatalFailure()) return;
        // The layer-naming box answered as a user types a name and clicks OK.
        vcl::Application->ModalDriver = [this](vcl::TForm* f) {
            if (f != Form48) return;
            ++namingBoxes;
            auto* edit = widgetOf<QLineEdit>(Form48->Edit1);
            edit->setFocus();
            typeText(edit, layerName);
            QTest::mouseClick(widgetOf<QWidget>(Form48->Button1), Qt::LeftButton);
        };
    }
    // The municipal profile table opened and its first variable painted.
    void paintMunicipalities()
    {
        paintFirstVariable(QStringLiteral("Base de Informaçoes/Perfil dos Municipios/Perfil 2009"),
                           QStringLiteral("perfil_Brasilmunicipio.dbf"));
        if (HasFatalFailure()) return;
        ASSERT_EQ(MapPainted, 1) << messages();
        ASSERT_EQ(GeoFileName, QStringLiteral("Brasilmunicipio"));
    }
    std::string messages() const { return prompts->Texts().join(QLatin1Char('\n')).toStdString(); }
    // The painted items' codes that begin with a group key.
    QStringList paintedCodesOf(const QString& key) const
    {
        QStringList out;
        const f1book::TF1Book* items = Form4->F1Book1;
        for (int r = kSelectionFirstRow; r < kSelectionFirstRow + PaintedRowCount.toInt(); ++r)
            if (items->TextRC(r, 1).startsWith(key)) out << items->TextRC(r, 1);
        return out;
    }
    void saveShown(vcl::TForm* form, const char* name)
    {
        ASSERT_TRUE(form->Visible()) << name << "\n" << messages();
        EXPECT_FALSE(form->Caption().isEmpty()) << name;
        EXPECT_GT(form->Width(), 100) << name;
        EXPECT_GT(form->Height(), 100) << name;
        save(form->GetFormImage(), name);
    }
    QString layerName = QStringLiteral("Três municípios");
    int namingBoxes = 0;
};

TEST_F(SelectionOnScreen, NamesPaintedSavedClearedAndReadBack)
{
    paintMunicipalities();
    if (HasFatalFailure()) return;

    // "Seleção pelo nome": "sa" typed, three names double-clicked.
    ASSERT_TRUE(chooseMenu(Form1, QStringLiteral("Seleção pelo nome")));
    ASSERT_TRUE(form12->Visible()) << messages();
    QTest::keyClicks(widgetOf<QLineEdit>(form12->Edit18), QStringLiteral("sa"));
    pump();
    const int first = form12->StringGrid6->Row();
    for (int r = first; r < first + 3; ++r) {
        EXPECT_TRUE(form12->StringGrid6->Cell(0, r).startsWith(QStringLiteral("Sa")))
            << form12->StringGrid6->Cell(0, r).toStdString();
        doubleClickRow(form12->StringGrid6, r);
    }
    QStringList codes = listedCodes(form12->StringGrid7);
    ASSERT_EQ(codes.size(), 3) << messages();
    EXPECT_EQ(form12->StringGrid7->Cell(0, 1), form12->StringGrid6->Cell(0, first + 1));
    save(form12->GetFormImage(), "selection-names-chosen.png");
    codes.sort();

    // "Pinta Cartograma " with a layer name typed: the three are marked.
    prompts->ClearShown();
    click(form12->SpeedButton1);
    EXPECT_EQ(namingBoxes, 1);
    EXPECT_FALSE(prompts->Texts().contains(QStringLiteral("Nomeie a camada"))) << messages();
    EXPECT_EQ(Form7->Label20->Caption(), layerName);
    EXPECT_EQ(FoundFeatures.size(), 3u) << messages();
    EXPECT_TRUE(Form7->Panel15->Visible());
    save(Form7->GetFormImage(), "selection-painted-map.png");

    // The selection table from the toolbar: the three rows in code order.
    click(toolbarButton(ToolbarButton::ItemsSheet));
    saveShown(Form13, "selection-table-rows.png");
    EXPECT_EQ(column(Form13->F1Book1, 1, kSelectionFirstRow, 3), codes);
    EXPECT_FALSE(Form13->F1Book1->TextRC(kSelectionFirstRow, 2).isEmpty());
    Form13->Hide();
    Form4->Show();
    pump();
    saveShown(Form4, "items-sheet-painted.png");
    Form4->Hide();

    // Saved under a chosen name from the name window (the extension
    // written upper-case).
    const QString file = dir.path() + QStringLiteral("/escolhidos.XLS");
    ASSERT_TRUE(chooseMenu(Form1, QStringLiteral("Seleção pelo nome")));
    ASSERT_TRUE(form12->Visible());
    prompts->AnswerFile(dir.path() + QStringLiteral("/escolhidos.xls"));
    click(form12->SpeedButton4);
    EXPECT_TRUE(QFile::exists(file)) << messages();
    EXPECT_TRUE(prompts->LastText().startsWith(QStringLiteral("Gravação Concluída"))) << messages();
    form12->Hide();
    pump();

    // Cleared: nothing selected, nothing marked.
    ASSERT_TRUE(chooseMenu(Form1, QStringLiteral("Limpa seleção de unidades geográficas ")));
    EXPECT_TRUE(listedCodes(form12->StringGrid7).isEmpty());
    EXPECT_TRUE(FoundFeatures.empty());
    EXPECT_EQ(MapPainted, 1) << messages();

    // Read back from the file: the same three rows.
    prompts->ClearShown();
    prompts->AnswerFile(file);
    ASSERT_TRUE(chooseMenu(Form1, QStringLiteral("Gerando planilha ")));
    EXPECT_EQ(SavedSelectionCount, 3) << messages();
    EXPECT_EQ(column(Form13->F1Book1, 1, kSelectionFirstRow, 3), codes) << messages();
    click(toolbarButton(ToolbarButton::ItemsSheet));
    saveShown(Form13, "selection-table-read-back.png");
    Form13->Hide();
}

TEST_F(SelectionOnScreen, AStatePickedInTheGroupWindowGivesItsMunicipalities)
{
    paintMunicipalities();
    if (HasFatalFailure()) return;

    ASSERT_TRUE(chooseMenu(Form1, QStringLiteral("Todos Municípios de determinadas Unidades da Federação")));
    ASSERT_TRUE(Form36->Visible()) << messages();
    // The smallest state of three or more municipalities, picked by a double
    // click.
    int row = -1;
    int fewest = 0;
    for (int r = 0; r < Form36->StringGrid6->RowCount(); ++r) {
        const QString key = Form36->StringGrid6->Cell(1, r).left(2);
        if (key.isEmpty()) continue;
        const int n = int(paintedCodesOf(key).size());
        if (n >= 3 && (row < 0 || n < fewest)) {
            row = r;
            fewest = n;
        }
    }
    ASSERT_GE(row, 0);
    const QString key = Form36->StringGrid6->Cell(1, row).left(2);
    doubleClickRow(Form36->StringGrid6, row);
    ASSERT_EQ(Form36->ChosenKeys(), QStringList{key}) << messages();
    saveShown(Form36, "selection-by-group.png");

    // "Gera planilha…": the state's municipalities in the selection table.
    click(Form36->SpeedButton1);
    EXPECT_FALSE(Form36->Visible());
    saveShown(Form13, "selection-table-group.png");
    const QStringList expected = paintedCodesOf(key);
    EXPECT_EQ(column(Form13->F1Book1, 1, kSelectionFirstRow, int(expected.size())), expected) << messages();
    EXPECT_TRUE(Form13->F1Book1->TextRC(kSelectionFirstRow + int(expected.size()), 1).isEmpty());
}

// The watchdog of the screen tests: a modal box that nothing answers fails
// the test and is closed, instead of blocking the run.
TEST_F(SelectionOnScreen, AModalBoxNobodyAnswersFailsInsteadOfHanging)
{
    vcl::Application->ModalDriver = nullptr;
    vcl::TModalResult result = vcl::mrNone;
    {
        ScreenWatchdog watchdog(std::chrono::seconds(1));
        EXPECT_NONFATAL_FAILURE(result = Form48->ShowModal(), "the test hung");
    }
    EXPECT_EQ(result, vcl::mrCancel);
    EXPECT_FALSE(Form48->Visible());
}

#endif

} // namespace
} // namespace census::test
