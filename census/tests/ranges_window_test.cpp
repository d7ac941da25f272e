// The ranges window: key filter, completion of typed bounds, confirmation
// and refusal, single-value mode, layout by class count and the range check
// made before a paint.
#include "window_fixture.h"

#include "shell/StarterMap.h"
#include "panels/Unit18.h"
#include "panels/Unit14.h"

namespace census::test {
namespace {

// Drives the ranges window by setting its shared variables, showing it and calling its key
// handler, then reads back edit texts, panel captions, visibility and messages. Bounds are
// numbered from 1: 1, 2, 4 and so on are typed, while 3, 5, 7 and 9 are lower bounds worked out
// from the upper bound before them. A confirmed upper bound moves from its edit to the panel of
// the same number and fills the next lower bound; a refused one stays in its edit. The variables
// outlive a closed window, so tests that reopen it must put KeepRangeEntries back themselves.
class RangesWindow : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        ASSERT_TRUE(createWindows());
    }
    // Opens the window as the class-count menus do, with a first lower bound.
    void open(int classes, int decimals, const QString& first, int single = 0)
    {
        // The variables come before Show because the window takes its layout and mode from them
        // when it appears.
        ClassCount = classes;
        UserRangesOn = 1;
        VariableDecimals = decimals;
        SingleValueMode = single;
        Form18->Edit1->SetText(first);
        SkipNextRangeExit = true;
        Form18->Show();
    }
    void type(int n, const QString& text)
    {
        // Enter goes straight to the handler, so the edit needs no focus. The key is a named
        // variable because the handler can change it: a refused key comes back as 0.
        Form18->Bound(n)->SetText(text);
        char16_t enter = u'\r';
        Form18->EditKeyPress(n, enter);
    }
    // The window on screen with what it holds (as while the user types).
    void showKeeping()
    {
        // Raised only around Show, so a test that later finds it set knows that the code under
        // test did it.
        KeepRangeEntries = true;
        Form18->Show();
        KeepRangeEntries = false;
    }
    QString panel(int n) const { return Form18->Shown(n)->Caption(); }
};

TEST_F(RangesWindow, CompletionOfTypedBounds)
{
    // A missing comma brings ",00", a trailing comma "00" and a single decimal one "0"; further
    // decimals are dropped. Five digits without a comma stay as they are, and empty text stays
    // empty.
    const std::pair<const char*, const char*> cases[] = {
        {"7", "7,00"},      {"12,", "12,00"}, {"12,5", "12,50"}, {"123", "123,00"}, {"1,234", "1,23"},
        {"12345", "12345"}, {"-5", "-5,00"},  {"12", "12,00"},   {"", ""}};
    for (const auto& [typed, confirmed] : cases)
        EXPECT_EQ(RangeTextCompletion(QString::fromLatin1(typed)), QString::fromLatin1(confirmed)) << typed;
}

TEST_F(RangesWindow, KeyFilter)
{
    struct Case {
        const char* text;
        char16_t key;
        int decimals;
        bool passes;
    };
    // A comma passes once, and only with decimals 0; a minus passes into empty text but not after
    // another one. Key 8 is backspace, which must pass or the user could not correct a bound.
    const Case cases[] = {{"", u'5', 0, true},   {"1", u',', 0, true},  {"1,", u',', 0, false},
                          {"1", u',', 1, false}, {"", u'-', 1, true},   {"1-", u'-', 1, false},
                          {"1", u'a', 0, false}, {"1", u'.', 0, false}, {"12", 8, 1, true}};
    for (const Case& c : cases) {
        VariableDecimals = c.decimals;
        Form18->Edit2->SetText(QString::fromLatin1(c.text));
        char16_t key = c.key;
        Form18->EditKeyPress(2, key);
        EXPECT_EQ(key != 0, c.passes) << c.text << " " << char(c.key);
    }
}

TEST_F(RangesWindow, ConfirmedBoundsGiveTheNextLowerBound)
{
    struct Case {
        int decimals;
        const char* typed;
        const char* shown;
        const char* next;
    };
    // The next lower bound is one step above the confirmed one: 0,01 in hundredths, 1 in whole
    // numbers. 19,99 plus 0,01 is shown as "20", without decimals.
    const Case cases[] = {{0, "20", "20,00", "20,01"}, {1, "20", "20", "21"}, {0, "19,99", "19,99", "20"}};
    for (const Case& c : cases) {
        open(2, c.decimals, QStringLiteral("10"));
        type(2, QString::fromLatin1(c.typed));
        EXPECT_EQ(panel(2), QString::fromLatin1(c.shown)) << c.typed;
        EXPECT_TRUE(Form18->Panel2->Visible());
        EXPECT_FALSE(Form18->Edit2->Visible());
        EXPECT_EQ(panel(3), QString::fromLatin1(c.next)) << c.typed;
        EXPECT_EQ(Form18->Edit3->Text(), QString::fromLatin1(c.next));
        EXPECT_TRUE(messages().isEmpty());
        Form18->Close();
    }
}

TEST_F(RangesWindow, RefusedAndMalformedBoundsStayOpen)
{
    struct Case {
        const char* typed;
        const char* message;
    };
    // All are tried against a lower bound of 10. A lone minus has to be caught here, since the key
    // filter lets it through as the start of a negative number.
    const Case cases[] = {{"5", "Valor da primeira faixa incorreto"},
                          {"10", "Valor da primeira faixa incorreto"}, // equal is refused
                          {"-", "Valor da primeira faixa incorreto"},
                          {"5-3", "Valor da primeira faixa incorreto"}};
    for (const Case& c : cases) {
        open(3, 0, QStringLiteral("10"));
        // Cleared after opening, so the exact comparison below sees just the message of this
        // bound.
        prompts->ClearShown();
        type(2, QString::fromLatin1(c.typed));
        EXPECT_EQ(messages(), QStringList{QString::fromUtf8(c.message)}) << c.typed;
        EXPECT_EQ(FirstRangeRefused, 1);
        EXPECT_TRUE(KeepRangeEntries);
        EXPECT_TRUE(Form18->Edit2->Visible()) << c.typed;
        EXPECT_FALSE(Form18->Panel2->Visible()) << c.typed;
        EXPECT_TRUE(panel(3).isEmpty()) << c.typed;
        Form18->Close();
        // The refusal raised it; left on, the next opening would keep this round's entries.
        KeepRangeEntries = false;
    }
    // The refused text stays, completed.
    open(2, 0, QStringLiteral("10"));
    type(2, QStringLiteral("5"));
    EXPECT_EQ(Form18->Edit2->Text(), QStringLiteral("5,00"));
    // A later bound has its own message.
    Form18->Close();
    KeepRangeEntries = false;
    open(3, 1, QStringLiteral("0"));
    // Confirming 10 in whole numbers makes 11 the second lower bound, so typing 11 as bound 4 is
    // refused as equal.
    type(2, QStringLiteral("10"));
    type(4, QStringLiteral("11"));
    // Messages of the earlier refusals are still in the list, hence the last one.
    EXPECT_EQ(messages().last(), QStringLiteral("Valor da segunda faixa incorreto"));
}

TEST_F(RangesWindow, SingleValueCopiesTheFirstBound)
{
    open(1, 0, QString(), 1);
    EXPECT_EQ(Form18->Label6->Caption(), QStringLiteral("Valor único"));
    EXPECT_FALSE(Form18->Edit2->Visible());
    // Confirming bound 1 fills bound 2 as well, so the range is 7,00 to 7,00. Equal bounds,
    // refused for ordinary ranges, are what this mode requires.
    type(1, QStringLiteral("7"));
    EXPECT_EQ(Form18->Edit2->Text(), QStringLiteral("7,00"));
    EXPECT_EQ(panel(2), QStringLiteral("7,00"));
    EXPECT_TRUE(CheckUserRanges());
    // Different bounds are refused in this mode.
    Form18->Edit2->SetText(QStringLiteral("8"));
    char16_t enter = u'\r';
    Form18->EditKeyPress(2, enter);
    EXPECT_EQ(messages().last(), QStringLiteral("Valores diferentes"));
}

TEST_F(RangesWindow, LayoutFollowsTheClassCount)
{
    for (int classes = 1; classes <= 5; ++classes) {
        open(classes, 1, QStringLiteral("0"));
        // The last class has a lower bound only, so three classes show bounds 1 to 5 and five show
        // all nine. A single class still needs both of its bounds, hence the minimum of 2.
        for (int n = 1; n <= 9; ++n)
            EXPECT_EQ(Form18->Bound(n)->Visible(), n <= std::max(2, 2 * classes - 1)) << classes << " " << n;
        for (int r = 1; r <= 5; ++r) EXPECT_EQ(Form18->RowLabel[r]->Visible(), r <= classes) << classes;
        EXPECT_EQ(Form18->Label7->Visible(), classes > 1);
        if (classes > 1) {
            // The last lower bound sits on the right, on the row of "= ou >".
            vcl::TEdit* last = Form18->Bound(2 * classes - 1);
            EXPECT_EQ(last->Left(), Form18->Edit2->Left());
            EXPECT_EQ(last->Top(), Form18->Label7->Top() - 3);
        }
        EXPECT_EQ(Form18->Label6->Caption(), QStringLiteral("Seleciona faixas novas :"));
        Form18->Close();
    }
    EXPECT_EQ(RangesWindowClosed, 0); // user ranges were on
}

TEST_F(RangesWindow, RangeCheckTellsAndOpensTheFirstEmptyBound)
{
    struct Case {
        int classes;
        const char* edit1;
        const char* panel1;
        const char* upper1;
        const char* message;
        int focused; // 0: none
    };
    // The focus goes to the first empty bound the user can type. With five classes and bounds 1
    // and 2 filled, that is 4: bound 3 is empty too, but it is computed.
    const Case cases[] = {{1, "1", "", "", "Valor da primeira faixa incorreto", 2},
                          {5, "1", "", "2", "valor de faixa incorreto ou em branco", 4},
                          {4, "", "", "2", "valor de faixa incorreto ou em branco", 1}};
    for (const Case& c : cases) {
        // Comes before the assignments below, which it could otherwise undo.
        ResetSharedState();
        prompts->ClearShown();
        ClassCount = c.classes;
        UserRangesOn = 1;
        showKeeping();
        SkipNextRangeExit = true; // no bound is being typed
        // Takes the focus away from the bounds, so that a focused bound further down is the work
        // of the check. The flag is raised just for this move.
        Form18->Button1->SetFocus();
        SkipNextRangeExit = false;
        // The window was shown keeping its entries, so both the edits and the panels of the
        // previous case have to be emptied.
        for (int n = 1; n <= 9; ++n) {
            Form18->Bound(n)->SetText(QString());
            Form18->Shown(n)->SetCaption(QString());
        }
        Form18->Edit1->SetText(QString::fromLatin1(c.edit1));
        Form18->Panel1->SetCaption(QString::fromLatin1(c.panel1));
        Form18->Edit2->SetText(QString::fromLatin1(c.upper1));
        EXPECT_FALSE(CheckUserRanges()) << c.classes;
        EXPECT_EQ(messages(), QStringList{QString::fromUtf8(c.message)}) << c.classes;
        EXPECT_TRUE(Form18->Visible());
        EXPECT_TRUE(KeepRangeEntries);
        EXPECT_TRUE(Form18->Bound(c.focused)->Focused()) << c.classes;
        Form18->Close();
    }
    // Three classes with every typed bound but a computed one missing: no
    // edit is focused.
    ResetSharedState();
    ClassCount = 3;
    UserRangesOn = 1;
    showKeeping();
    SkipNextRangeExit = true;
    Form18->Button1->SetFocus();
    SkipNextRangeExit = false;
    // Three classes type bounds 1, 2 and 4; 3 and 5 are computed and live in the panels, where 5
    // is left empty.
    for (int n : {1, 2, 4}) Form18->Bound(n)->SetText(QStringLiteral("5"));
    Form18->Panel3->SetCaption(QStringLiteral("6"));
    Form18->Panel5->SetCaption(QString());
    EXPECT_FALSE(CheckUserRanges());
    for (int n : {1, 2, 4}) EXPECT_FALSE(Form18->Bound(n)->Focused());
    // Automatic ranges are never checked.
    UserRangesOn = 0;
    // The same entries were refused a moment ago, so the switch alone makes the check pass.
    EXPECT_TRUE(CheckUserRanges());
}

} // namespace
} // namespace census::test
