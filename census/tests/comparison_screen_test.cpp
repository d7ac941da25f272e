// The comparison windows on screen (Qt offscreen, real widgets) over the
// comparison fixture: "São" typed in the municipality box, the municipality
// double-clicked, a keyword typed with Enter, a variable double-clicked and
// "Carrega Planilha" clicked; Tjunta shows the table. Both windows' images
// are saved for a person to look at, and their bounds and captions are
// checked.
#include "comparison_fixture.h"
#include "screen_support.h"
#include "screen_watchdog.h"

#include "app/Program.h"
#include "output/selmunvar.h"
#include "output/tabjunta.h"
#include "common/FolderState.h"
#include "common/SharedState.h"

#include <f1book/tf1book.h>
#include <vcl/dialogs.h>
#include <win/files.h>

#include <QLineEdit>

namespace census::test {
namespace {

// Every shown control of `form` lies inside its client area.
void expectControlsInside(vcl::TForm* form)
{
    for (int i = 0; i < form->ComponentCount(); ++i) {
        auto* c = dynamic_cast<vcl::TControl*>(form->Components(i));
        // Left and Top are relative to the parent, so a control inside a panel cannot be measured
        // against the form and is skipped. Components that are not controls fail the cast.
        if (!c || !c->Visible() || c->Parent() != form) continue;
        EXPECT_GE(c->Left(), 0) << c->Name.toStdString();
        EXPECT_LE(c->Left() + c->Width(), form->ClientWidth()) << c->Name.toStdString();
        EXPECT_LE(c->Top() + c->Height(), form->ClientHeight()) << c->Name.toStdString();
    }
}

// Runs the program with its real front end. Application and shared state are global, so each test
// resets them and puts the working folder back.
class ComparisonOnScreen : public ::testing::Test {
protected:
    void SetUp() override
    {
        vcl::ResetApplication();
        ResetSharedState();
        prompts = vcl::useScriptedPrompts();
        // Saved before ChDir below moves the process into the test's folder.
        previous = QDir::currentPath();
        home = app.path(QStringLiteral("home"));
        writeComparisonFixture(home, app.root);
        win::ChDir(app.root);
        vcl::Application->Initialize();
        // A fatal failure in SetUp skips the test body, but TearDown still runs.
        ASSERT_TRUE(vcl::Application->FrontEnd());
        // Started before the forms are created, so that a hang there is covered as well as one in
        // the test.
        watchdog = std::make_unique<ScreenWatchdog>(std::chrono::seconds(150));
        ASSERT_TRUE(CreateAllForms());
        // Must be set before the selection window is shown, since its activation reads destino.txt
        // from HomeDir.
        HomeDir = home;
        StartDir = AppDir = DataDir = app.root;
    }
    // The working folder is restored here because the member app, which owns the test's folder, is
    // destroyed after TearDown.
    void TearDown() override
    {
        watchdog.reset();
        vcl::ResetApplication();
        QDir::setCurrent(previous);
    }
    AppFolder app;
    QString home, previous;
    vcl::TScriptedPrompts* prompts = nullptr;
    std::unique_ptr<ScreenWatchdog> watchdog;
};

// Follows one user's path from an empty selection to the finished table. The later steps depend on
// the earlier ones, so most of them stop the test when they fail.
TEST_F(ComparisonOnScreen, MunicipalityAndVariableChosenThenTheTableShown)
{
    sele->Show();
    pump();
    ASSERT_TRUE(sele->Visible());
    auto* nameBox = widgetOf<QLineEdit>(sele->Edit18);
    ASSERT_TRUE(nameBox);
    QTest::mouseClick(nameBox, Qt::LeftButton);
    typeText(nameBox, QStringLiteral("São"));
    pump();
    // Typing moves the list's current row to the match; the double click then adds that row.
    const int row = sele->StringGrid6->Row();
    ASSERT_EQ(sele->StringGrid6->Cell(0, row), QStringLiteral("São Paulo-SP"));
    doubleClickRow(sele->StringGrid6, row);
    EXPECT_EQ(sele->SelectedMunicipalityCount(), 1);
    EXPECT_EQ(sele->StringGrid7->Cell(0, 0), QStringLiteral("São Paulo-SP"));

    auto* query = widgetOf<QLineEdit>(sele->Edit1);
    ASSERT_TRUE(query);
    QTest::mouseClick(query, Qt::LeftButton);
    typeText(query, QStringLiteral("renda"));
    // Enter starts the search. One description in destino.txt contains "renda", so the count is 1
    // and the result is row 0 of the second list.
    QTest::keyClick(query, Qt::Key_Return);
    pump();
    ASSERT_TRUE(sele->StringGrid5->Visible());
    EXPECT_EQ(sele->Edit10->Text(), QStringLiteral("1"));
    doubleClickRow(sele->StringGrid5, 0);
    ASSERT_EQ(sele->ChosenVariableCount(), 1);
    EXPECT_EQ(sele->Memo1->Lines()->toStringList(),
              QStringList{QStringLiteral("Renda em reais de julho de 2000")});
    // No message may have been shown so far. This also makes the check after the build exact,
    // because the prompts are not cleared in between.
    EXPECT_TRUE(prompts->Texts().isEmpty()) << prompts->Texts().join('\n').toStdString();

    const QImage selection = sele->GetFormImage();
    ASSERT_FALSE(selection.isNull());
    save(selection, "comparison-selection.png");
    EXPECT_EQ(selection.size(), QSize(sele->ClientWidth(), sele->ClientHeight()));
    EXPECT_LE(sele->Width(), vcl::Screen->Width());
    EXPECT_LE(sele->Height(), vcl::Screen->Height());
    expectControlsInside(sele);
    EXPECT_EQ(sele->Label1->Caption(), QStringLiteral("Seleção de municípios"));
    EXPECT_EQ(sele->Label3->Caption(), QStringLiteral("Seleção de variáveis"));
    EXPECT_EQ(sele->SpeedButton3->Hint(),
              QStringLiteral("Carrega Planilha com Municípios e Variáveis Selecionados"));

    // Builds the table from both selections and opens the second window.
    click(sele->SpeedButton3);
    EXPECT_EQ(prompts->Texts(), QStringList{QStringLiteral("Variáveis incluídas na planilha")});
    ASSERT_TRUE(junta->Visible());
    pump();
    f1book::TF1Book* sheet = junta->F1Book1;
    EXPECT_EQ(sheet->TextRC(4, 1), QStringLiteral("São Paulo-SP"));
    EXPECT_EQ(sheet->TextRC(4, 2), QStringLiteral("355030"));
    // The table stores 250000 and the variable's flag is 0, so the cell holds 250000 / 100 = 2500.
    EXPECT_DOUBLE_EQ(sheet->NumberRC(4, 3), 2500);
    // One municipality puts the legend in row 7 + 1.
    EXPECT_EQ(sheet->TextRC(8, 1), QStringLiteral("Legenda das variáveis :"));
    const QImage table = junta->GetFormImage();
    ASSERT_FALSE(table.isNull());
    save(table, "comparison-table.png");
    EXPECT_EQ(table.size(), QSize(junta->ClientWidth(), junta->ClientHeight()));
    expectControlsInside(junta);
    EXPECT_EQ(junta->Label1->Caption(), QStringLiteral("Tabela de Comparação de Municípios: "));
    // The sheet must begin below the caption and reach exactly to the bottom of the window.
    EXPECT_GE(sheet->Top(), junta->Label1->Top() + junta->Label1->Height());
    EXPECT_EQ(sheet->Top() + sheet->Height(), junta->ClientHeight());
}

} // namespace
} // namespace census::test
