// The consultation window on screen (Qt offscreen, real widgets): after a
// search on the demo data, with the hover panel over a long group row. The
// window's image is saved for a person to look at, and its bounds and
// captions are checked.
#include "window_fixture.h"

#include "chooser/variavel.h"
#include "shell/Toolbar.h"
#include "start/tela1.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QDir>
#include <QWheelEvent>

namespace census {
namespace {

TEST(ConsultationScreen, HitsAndHoverPanelOnScreen)
{
    test::DemoProgram demo(DEMO_DATA_PROGRAM, true);
    ASSERT_TRUE(demo.started);
    vcl::TScriptedPrompts* prompts = demo.prompts;
    Form22->Panel1Click(Form22);
    toolbarButton(ToolbarButton::SelectVariable)->Click();
    ASSERT_TRUE(vari1->Visible());
    vari1->Edit1->TypeText(QStringLiteral("pop") + QChar(13));
    vari1->StringGrid5->UserSelectCell(0, 0);
    // The mouse over the third theme, longer than the list is wide.
    vari1->StringGrid6->OnMouseMove(vari1->StringGrid6, {}, 10, 2 * 18 + 5);
    vcl::Application->ProcessMessages();
    EXPECT_TRUE(vari1->Panel2->Visible());
    EXPECT_EQ(prompts->Texts(), QStringList{});

    const QImage image = vari1->GetFormImage();
    ASSERT_FALSE(image.isNull());
    QDir().mkpath(QStringLiteral(SCREEN_DIR));
    EXPECT_TRUE(image.save(QStringLiteral(SCREEN_DIR "/Tvari1.png")));
    // The window fits the screen and every shown control fits the window.
    EXPECT_EQ(image.size(), QSize(vari1->ClientWidth(), vari1->ClientHeight()));
    EXPECT_LE(vari1->Width(), vcl::Screen->Width());
    EXPECT_LE(vari1->Height(), vcl::Screen->Height());
    for (int i = 0; i < vari1->ComponentCount(); ++i) {
        auto* c = dynamic_cast<vcl::TControl*>(vari1->Components(i));
        if (!c || !c->Visible() || c->Parent() != vari1 || c == vari1->Panel2) continue;
        EXPECT_LE(c->Left() + c->Width(), vari1->ClientWidth()) << c->Name.toStdString();
        EXPECT_LE(c->Top() + c->Height(), vari1->ClientHeight()) << c->Name.toStdString();
    }
    EXPECT_EQ(vari1->Caption(), QStringLiteral("Consulta por Variáveis"));
    EXPECT_EQ(vari1->Label10->Caption(), QStringLiteral("Nivél Geográfico:"));
    EXPECT_EQ(vari1->Label9->Caption(), QStringLiteral("Ano Malha Digital:"));
}

// The group list's hover panel shows a long theme whole; the wheel scrolls
// the list and takes the panel away from the row it stood for.
TEST(ConsultationScreen, ScrollingTheGroupListHidesItsHoverPanel)
{
    test::DemoProgram demo(DEMO_DATA_PROGRAM, true);
    ASSERT_TRUE(demo.started);
    Form22->Panel1Click(Form22);
    toolbarButton(ToolbarButton::SelectVariable)->Click();
    ASSERT_TRUE(vari1->Visible());
    vari1->SeleaoporTema1->Click();
    // The mouse over the third theme, longer than the list is wide.
    vari1->StringGrid6->OnMouseMove(vari1->StringGrid6, {}, 10, 2 * 18 + 5);
    vcl::Application->ProcessMessages();
    ASSERT_TRUE(vari1->Panel2->Visible()) << "no hover panel over the third theme";
    QDir().mkpath(QStringLiteral(SCREEN_DIR));
    EXPECT_TRUE(vari1->GetFormImage().save(QStringLiteral(SCREEN_DIR "/Tvari1_group_panel.png")));

    auto* groups = static_cast<QAbstractScrollArea*>(vari1->StringGrid6->Widget());
    const QPoint at(10, 2 * 18 + 5);
    QWheelEvent wheel(at, groups->viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(groups->viewport(), &wheel);
    EXPECT_GT(vari1->StringGrid6->TopRow(), 0) << "the wheel did not scroll the list";
    EXPECT_FALSE(vari1->Panel2->Visible());
    EXPECT_TRUE(vari1->GetFormImage().save(QStringLiteral(SCREEN_DIR "/Tvari1_group_scrolled.png")));
}

} // namespace
} // namespace census

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
