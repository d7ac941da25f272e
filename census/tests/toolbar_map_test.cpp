// The toolbar window's lists and help, and the map window's size and layout.
#include "window_fixture.h"

#include "chooser/Unit11.h"
#include "shell/StarterMap.h"
#include "start/Unit21.h"
#include "shell/Unit7.h"
#include "start/tela1.h"
#include "variables/procura.h"

#include <QFile>

namespace census::test {
namespace {

class Toolbar : public ProgramTest {
protected:
    // ASSERT_TRUE needs a function returning void and leaves only this function, so Form22 is not
    // touched when the windows could not be made.
    void start()
    {
        ASSERT_TRUE(createWindows());
        Form22->Panel1Click(Form22);
    }
    QStringList captions(vcl::TPopupMenu* menu)
    {
        QStringList out;
        // Captions are trimmed, so the expected texts need not repeat any padding around them.
        for (int i = 0; i < menu->Items()->Count(); ++i) out << menu->Items()->Items(i)->Caption().trimmed();
        return out;
    }
};

// The dictionary is spread over three parallel lists, Form1's ListBox4 and rea's ListBox1 and
// ListBox2, where the same index means the same entry. The counts are asserted first because the
// lines after them index into the lists.
TEST_F(Toolbar, ActivationReadsDictionaryCodesAndBases)
{
    start();
    // The dictionary: one entry per line in each of the three lists.
    ASSERT_EQ(Form1->ListBox4->Items()->Count(), 2);
    EXPECT_EQ(Form1->ListBox4->Items()->Strings(1).trimmed(), QStringLiteral("Domicílios"));
    ASSERT_EQ(rea->ListBox1->Items()->Count(), 2);
    EXPECT_EQ(rea->ListBox1->Items()->Strings(0).trimmed(), QStringLiteral("pessoas"));
    // The whole list is compared, so this also fixes its length at two, in step with the other
    // dictionary lists.
    EXPECT_EQ(rea->ListBox2->Items()->toStringList(),
              (QStringList{QStringLiteral("1"), QStringLiteral("0")}));
    ASSERT_EQ(Form1->ListBox8->Items()->Count(), 2);
    // Only the start of the line is compared, so whatever follows the code is left open.
    EXPECT_TRUE(Form1->ListBox8->Items()->Strings(0).startsWith(QStringLiteral("99999999999999")));
    EXPECT_EQ(Form1->ListBox9->Items()->Count(), 3);
    EXPECT_EQ(captions(Form1->PopupMenu7),
              (QStringList{QStringLiteral("Ajuda"), QStringLiteral("Sobre - Censo 2010"),
                           QStringLiteral("Sobre - Perfil dos Municípios")}));
    EXPECT_EQ(captions(Form1->PopupMenu8).size(), 2);

    // Later activations read the lists again but build the menus once.
    writeLines(app.path(QStringLiteral("base.txt")),
               {QStringLiteral("001   Ajuda geral"), QStringLiteral("002   Censo 2010"),
                QStringLiteral("004   Perfil"), QStringLiteral("005   Setores")});
    Form1->Show();
    // Four and not 3 + 4 = 7: the list is emptied before it is filled again. The menu keeps its
    // three items although the file now has four bases.
    EXPECT_EQ(Form1->ListBox9->Items()->Count(), 4);
    EXPECT_EQ(captions(Form1->PopupMenu7).size(), 3);
}

TEST_F(Toolbar, MissingCodeListIsToldAndTheBasesAreNotRead)
{
    // The file has to go before start(), since the lists are read during the start sequence.
    QFile::remove(app.path(QStringLiteral("codigos.txt")));
    start();
    EXPECT_TRUE(messages().contains(QStringLiteral("Não contêm arquivo de códigos")));
    // Reading stops at the missing code list, so the bases that come after it stay unread, and the
    // menu built from them is empty.
    EXPECT_EQ(Form1->ListBox9->Items()->Count(), 0);
    EXPECT_EQ(Form1->PopupMenu7->Items()->Count(), 0);
}

TEST_F(Toolbar, ContextHelpOpensTheTopicInsteadOfActing)
{
    start();
    // Kept from before help is armed, to show afterwards that the directory click did not change
    // the file mask.
    const QString mask = Form11->FileListBox1->Mask();
    Form1->SpeedButton29Click(Form1);
    // The button only arms the mode. The next command opens its help topic in place of its own
    // work and sets the mode back to 0.
    EXPECT_EQ(ContextHelpMode, 1);
    EXPECT_EQ(vcl::Screen->Cursor(), vcl::crHelp);
    Form11->DirectoryListBox1Click(Form11);
    ASSERT_EQ(help.requests.size(), 1u);
    EXPECT_EQ(help.requests[0].topic, QStringLiteral("pasta"));
    EXPECT_TRUE(help.requests[0].helpFile.endsWith(QStringLiteral("Ajuda.HLP")));
    EXPECT_EQ(ContextHelpMode, 0);
    EXPECT_EQ(Form11->FileListBox1->Mask(), mask); // the command did not run
    EXPECT_EQ(win::GetCurrentDir(), DataDir);

    // Pressed twice, the button opens its own topic and disarms.
    Form1->SpeedButton29Click(Form1);
    Form1->SpeedButton29Click(Form1);
    // The requests add up over the test: one from the directory list and one from here, so the new
    // one is at index 1.
    ASSERT_EQ(help.requests.size(), 2u);
    EXPECT_EQ(help.requests[1].topic, QStringLiteral("HELP1"));
    EXPECT_EQ(ContextHelpMode, 0);
    EXPECT_EQ(vcl::Screen->Cursor(), vcl::crDefault);
}

TEST_F(Toolbar, HelpMenusOpenTheTopicsOfTheBases)
{
    start();
    // The first entry of PopupMenu7 opens the general topic "ajuda", while the entry of PopupMenu8
    // opens a topic named by the base's number.
    Form1->PopupMenu7->Items()->Items(0)->Click();
    Form1->PopupMenu8->Items()->Items(1)->Click();
    ASSERT_EQ(help.requests.size(), 2u);
    EXPECT_EQ(help.requests[0].topic, QStringLiteral("ajuda"));
    EXPECT_EQ(help.requests[1].topic, QStringLiteral("004"));
}

TEST_F(Toolbar, SearchOnTheMapFindsNamesWithApostrophes)
{
    start();
    Form1->Edit1->SetText(QStringLiteral("Pau D'Arco"));
    char16_t enter = u'\r';
    Form1->Edit1KeyPress(Form1->Edit1, enter);
    // The apostrophe has to pass through the search as a plain character of the name. A hit shows
    // as three flashes on the map and empties the search box.
    EXPECT_EQ(Form7->MapLT1->flashCount(), 3);
    EXPECT_EQ(Form1->Edit1->Text(), QString());
    Form1->Edit1->SetText(QStringLiteral("Nada"));
    Form1->Edit1KeyPress(Form1->Edit1, enter);
    EXPECT_EQ(prompts->LastText(), QStringLiteral("'Nada' não achou. Tente outra vez."));
}

TEST_F(Toolbar, MapWindowSizeAndLayoutFollowTheScreen)
{
    struct Case {
        int width, height;
        int mapWidth;
        int fontSize;
    };
    // The map takes the width that the 333-pixel variable window leaves: 1024 - 333 = 691 and 800
    // - 333 = 467. The font size is 6 at 800 and 1024, 10 at 1096 and 12 at 1248.
    const Case cases[] = {
        {1024, 768, 691, 6}, {1096, 768, 763, 10}, {1248, 1024, 915, 12}, {800, 600, 467, 6}};
    for (const Case& c : cases) {
        vcl::ResetApplication();
        prompts = vcl::useScriptedPrompts();
        // The size has to be set before the windows are made, because this test calls nothing
        // afterwards that would lay them out again.
        vcl::Screen->SetSize(c.width, c.height);
        ASSERT_TRUE(createWindows());
        // The expected map widths are worked out from this 333, so the case stops here if it is
        // different.
        ASSERT_EQ(rea->Width(), 333);
        EXPECT_EQ(Form7->Width(), c.mapWidth) << c.width;
        EXPECT_EQ(Form7->Height(), c.height - Form1->Height()) << c.width;
        EXPECT_EQ(Form7->Left(), 333);
        EXPECT_EQ(Form7->Top(), Form1->Height());
        EXPECT_EQ(Form7->Font()->Size(), c.fontSize) << c.width;
        EXPECT_EQ(Form7->MapLT1->Width(), Form7->Panel1->Width());
        // The map begins one pixel below the two stacked panels.
        EXPECT_EQ(Form7->MapLT1->Top(), Form7->Panel14->Height() + Form7->Panel13->Height() + 1);
        // Panel13 and Panel12 hang on the right edge, with margins of 5 and 13 pixels.
        EXPECT_EQ(Form7->Panel13->Left(), Form7->Width() - Form7->Panel13->Width() - 5);
        EXPECT_EQ(Form7->Panel12->Left(), Form7->Width() - Form7->Panel12->Width() - 13);
        EXPECT_EQ(Form7->Panel1->Height(), Form7->Height() - Form7->Panel3->Height()) << c.width;
        // The chooser lies below the toolbar, as wide as the variable window.
        EXPECT_EQ(Form11->Width(), 333);
        EXPECT_EQ(Form11->Top(), Form1->Height());
        EXPECT_EQ(Form11->Height(), c.height - Form1->Height());
    }
}

TEST_F(Toolbar, MapWindowOnA480LineScreen)
{
    // The neighbours 479 and 481 show that the small layout belongs to exactly 480 lines and is
    // not a threshold.
    for (int height : {479, 480, 481}) {
        vcl::ResetApplication();
        prompts = vcl::useScriptedPrompts();
        vcl::Screen->SetSize(640, height);
        ASSERT_TRUE(createWindows());
        const bool small = height == 480;
        // Two booleans are compared, so size 5 is demanded at 480 and forbidden at the other
        // heights.
        EXPECT_EQ(Form7->Memo2->Font()->Size() == 5, small) << height;
        EXPECT_EQ(Form7->Panel13->Font()->Size() == 5, small) << height;
        // At 480 lines Panel1 gives up two heights of Panel3 and 9 more pixels; at other heights
        // it gives up one height of Panel3.
        EXPECT_EQ(Form7->Panel1->Height(), small ? Form7->Height() - 2 * Form7->Panel3->Height() - 9
                                                 : Form7->Height() - Form7->Panel3->Height())
            << height;
    }
}

} // namespace
} // namespace census::test
