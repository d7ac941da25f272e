/*
 * Drives the controls both as program code, through setters, and as the screen would, through the
 * methods for user input, and compares the resulting state and the exact order of events. Most
 * tests share one form of controls whose handlers append to a single log, which is cleared once
 * the form is shown. Tables of cases run in order on the same controls, so a row may rely on what
 * earlier rows left behind, and moving or removing one can change later results. The application
 * is reset before and after a test so that forms do not carry over.
 */
#include "vcl/vcl.h"

#include <gtest/gtest.h>

using namespace vcl;

namespace {

// A form with one of each control and a log of the events they fire.
class Controls : public ::testing::Test {
protected:
    // The order matters: names are set before the handlers that log them, the lists are filled
    // before the form shows, and the log is cleared last so that events from the setting up do not
    // count.
    void SetUp() override
    {
        ResetApplication();
        useScriptedPrompts();
        Application->CreateForm(form);
        form->Name = "Form1";
        auto name = [](TControl* c, const char* n) { c->Name = n; };
        edit = new TEdit(form);
        name(edit, "Edit1");
        edit2 = new TEdit(form);
        name(edit2, "Edit2");
        memo = new TMemo(form);
        list = new TListBox(form);
        combo = new TComboBox(form);
        check = new TCheckBox(form);
        radio = new TRadioGroup(form);
        grid = new TStringGrid(form);
        button = new TButton(form);
        panel = new TPanel(form);
        for (TControl* c : std::initializer_list<TControl*>{edit, edit2, memo, list, combo, check, radio,
                                                            grid, button, panel})
            c->SetParent(form);
        for (int i = 0; i < 3; ++i) {
            auto* b = new TSpeedButton(form);
            b->SetParent(panel);
            // The three buttons share one parent and one group index, so pressing one can release
            // the others.
            b->SetGroupIndex(1);
            b->Name = QStringLiteral("Speed%1").arg(i);
            speed.push_back(b);
        }
        // Gets no group index, so it stands for a speed button that cannot stay down.
        lone = new TSpeedButton(form);
        lone->SetParent(panel);

        edit->OnChange = log("Edit1.Change");
        edit->OnKeyPress = [this](TObject*, char16_t& k) {
            // Logged before the key is altered, so the log shows what was typed and the text shows
            // what the handler made of it.
            events << QStringLiteral("Edit1.KeyPress ") + QChar(k);
            if (k == u'x') k = 0;    // swallowed
            if (k == u'a') k = u'A'; // changed
        };
        edit->OnEnter = log("Edit1.Enter");
        edit->OnExit = log("Edit1.Exit");
        edit2->OnEnter = log("Edit2.Enter");
        edit2->OnExit = log("Edit2.Exit");
        memo->OnChange = log("Memo.Change");
        list->OnClick = log("List.Click");
        combo->OnClick = log("Combo.Click");
        combo->OnChange = log("Combo.Change");
        check->OnClick = log("Check.Click");
        radio->OnClick = log("Radio.Click");
        grid->OnClick = log("Grid.Click");
        grid->OnSelectCell = [this](TObject*, int c, int r, bool& can) {
            events << QStringLiteral("Grid.SelectCell %1,%2").arg(c).arg(r);
            // Row 3 is the one that refuses selection, which the row tests below depend on.
            can = r != 3;
        };
        button->OnClick = log("Button.Click");
        // The name is copied into the handler here, so renaming a button later would not change
        // what it logs.
        for (TSpeedButton* b : speed) b->OnClick = log(b->Name + ".Click");
        lone->OnClick = log("Lone.Click");

        list->Items()->setStringList({"a", "b", "c"});
        combo->Items()->setStringList({"Norte", "Sul"});
        radio->Items()->setStringList({"um", "dois", "três"});
        form->Show();
        events.clear();
    }
    void TearDown() override { ResetApplication(); }

    TNotifyEvent log(const QString& what)
    {
        // The text is captured by value because the handler outlives the argument; this is
        // captured because events belongs to the fixture.
        return [this, what](TObject*) { events << what; };
    }

    QStringList events;
    TForm* form = nullptr;
    TEdit *edit = nullptr, *edit2 = nullptr;
    TMemo* memo = nullptr;
    TListBox* list = nullptr;
    TComboBox* combo = nullptr;
    TCheckBox* check = nullptr;
    TRadioGroup* radio = nullptr;
    TStringGrid* grid = nullptr;
    TButton* button = nullptr;
    TPanel* panel = nullptr;
    std::vector<TSpeedButton*> speed;
    TSpeedButton* lone = nullptr;
};

// One step of a table: the action, the full list of events it must fire in order, and a check of
// the state it leaves. An empty list means that nothing may fire.
struct Rule {
    const char* what;
    std::function<void()> action;
    QStringList events;
    std::function<bool()> after;
};

} // namespace

TEST_F(Controls, WhichChangesFireWhichEvents)
{
    // The steps build on each other: the first sets "abc", which the second sets again to show
    // that equal text fires nothing, and which the key tests then extend and cut back.
    const Rule rules[] = {
        {"edit text by code",
         [&] { edit->SetText("abc"); },
         {"Edit1.Change"},
         [&] { return edit->Text() == "abc"; }},
        {"edit same text", [&] { edit->SetText("abc"); }, {}, [&] { return true; }},
        {"typed key replaced",
         [&] {
             // Setting the text left the caret at 0, so it moves to the end first. The typed "a"
             // becomes "A" in the handler, giving "abcA", and the caret after it serves the
             // backspace step.
             edit->SetSelStart(3);
             edit->KeyPress(u'a');
         },
         {"Edit1.KeyPress a", "Edit1.Change"},
         [&] { return edit->Text() == "abcA"; }},
        {"typed key swallowed",
         [&] { edit->KeyPress(u'x'); },
         {"Edit1.KeyPress x"},
         [&] { return edit->Text() == "abcA"; }},
        {"backspace",
         [&] { edit->KeyPress(8); },
         {QStringLiteral("Edit1.KeyPress ") + QChar(8), "Edit1.Change"},
         [&] { return edit->Text() == "abc"; }},
        {"read-only edit still reports keys",
         [&] {
             // The handler runs before the read-only test in KeyPress, so the key is logged though
             // the text stays. Read-only is switched off again for later steps.
             edit->SetReadOnly(true);
             edit->KeyPress(u'z');
             edit->SetReadOnly(false);
         },
         {"Edit1.KeyPress z"},
         [&] { return edit->Text() == "abc"; }},
        {"memo lines",
         [&] {
             // Each Add counts as a change of its own, hence two events, and the joined text has
             // no line break at its end.
             memo->Lines()->Add("um");
             memo->Lines()->Add("dois");
         },
         {"Memo.Change", "Memo.Change"},
         [&] { return memo->Text() == "um\r\ndois"; }},
        {"memo text splits into lines",
         [&] { memo->SetText("a\r\nb\r\nc"); },
         {"Memo.Change"},
         [&] { return memo->Lines()->Count() == 3; }},
        {"list index by code",
         [&] { list->SetItemIndex(1); },
         {},
         [&] { return list->ItemIndex() == 1 && list->Selected(1); }},
        {"list index out of range",
         [&] { list->SetItemIndex(7); },
         {},
         [&] { return list->ItemIndex() == -1; }},
        {"list user choice",
         [&] { list->UserSelect(2); },
         {"List.Click"},
         [&] { return list->ItemIndex() == 2; }},
        {"combo index by code", [&] { combo->SetItemIndex(1); }, {}, [&] { return combo->Text() == "Sul"; }},
        {"combo text by code", [&] { combo->SetText("Leste"); }, {}, [&] { return combo->ItemIndex() == 1; }},
        {"combo user choice",
         [&] { combo->UserSelect(0); },
         {"Combo.Click", "Combo.Change"},
         [&] { return combo->Text() == "Norte" && combo->ItemIndex() == 0; }},
        {"combo user typing",
         [&] { combo->UserEdit("No"); },
         {"Combo.Change"},
         [&] { return combo->Text() == "No"; }},
        {"drop-down list text chooses an item",
         [&] {
             // The match ignores case, and the text then takes the item's spelling: "sul" selects
             // item 1 and reads "Sul".
             combo->SetStyle(csDropDownList);
             combo->SetText("sul");
         },
         {},
         [&] { return combo->ItemIndex() == 1 && combo->Text() == "Sul"; }},
        {"drop-down list refuses other text",
         [&] {
             // No item matches, so item 1 and its text stay. The style goes back afterwards, which
             // must not disturb either of them.
             combo->SetText("Leste");
             combo->SetStyle(csDropDown);
         },
         {},
         [&] { return combo->ItemIndex() == 1 && combo->Text() == "Sul"; }},
        {"check by code",
         [&] { check->SetChecked(true); },
         {"Check.Click"},
         [&] { return check->Checked(); }},
        {"check same value", [&] { check->SetChecked(true); }, {}, [&] { return check->Checked(); }},
        {"check user click", [&] { check->UserClick(); }, {"Check.Click"}, [&] { return !check->Checked(); }},
        {"radio group by code",
         [&] { radio->SetItemIndex(1); },
         {"Radio.Click"},
         [&] { return radio->ItemIndex() == 1; }},
        {"radio group same item",
         [&] { radio->SetItemIndex(1); },
         {},
         [&] { return radio->ItemIndex() == 1; }},
        {"radio group past the end",
         [&] { radio->SetItemIndex(9); },
         {"Radio.Click"},
         [&] { return radio->ItemIndex() == 2; }},
        {"radio group to none",
         [&] { radio->SetItemIndex(-1); },
         {},
         [&] { return radio->ItemIndex() == -1; }},
        {"speed button user click",
         [&] { speed[1]->UserClick(); },
         {"Speed1.Click"},
         [&] { return speed[1]->Down() && !speed[0]->Down(); }},
        {"another in the group",
         [&] { speed[0]->UserClick(); },
         {"Speed0.Click"},
         [&] { return speed[0]->Down() && !speed[1]->Down() && !speed[2]->Down(); }},
        {"down button clicked again stays down",
         [&] { speed[0]->UserClick(); },
         {"Speed0.Click"},
         [&] { return speed[0]->Down(); }},
        {"Down by code releases the others, no click",
         [&] { speed[2]->SetDown(true); },
         {},
         [&] { return speed[2]->Down() && !speed[0]->Down(); }},
        {"release refused without AllowAllUp",
         [&] { speed[2]->SetDown(false); },
         {},
         [&] { return speed[2]->Down(); }},
        {"AllowAllUp lets the group go up",
         [&] {
             // Set on the first button but effective for the third, because the setting holds for
             // the whole group. Clicking the button that is down then leaves all three up.
             speed[0]->SetAllowAllUp(true);
             speed[2]->UserClick();
         },
         {"Speed2.Click"},
         [&] { return !speed[0]->Down() && !speed[1]->Down() && !speed[2]->Down(); }},
        {"Click in code leaves Down",
         [&] { speed[1]->Click(); },
         {"Speed1.Click"},
         [&] { return !speed[1]->Down(); }},
        {"ungrouped button never stays down",
         [&] {
             // Neither setting Down in code nor a click holds this button down, though the click
             // still fires its event.
             lone->SetDown(true);
             lone->UserClick();
         },
         {"Lone.Click"},
         [&] { return !lone->Down(); }},
        {"disabled button ignores the user",
         [&] {
             // This button stays disabled for the rest of the table, so later steps must not
             // expect clicks from it.
             speed[1]->SetEnabled(false);
             speed[1]->UserClick();
         },
         {},
         [&] { return !speed[1]->Down(); }},
        {"hidden parent ignores the user",
         [&] {
             // The button itself is not hidden, just its panel, so the click test has to look at
             // the parents too. The panel is shown again for later steps.
             panel->Hide();
             speed[0]->UserClick();
             panel->Show();
         },
         {},
         [&] { return !speed[0]->Down(); }},
        {"button click sets the form's modal result",
         [&] {
             // Calls Click directly, so this covers the button's own code and not the checks made
             // on user input.
             button->ModalResult = mrYes;
             button->Click();
         },
         {"Button.Click"},
         [&] { return form->ModalResult() == mrYes; }},
        {"grid row by code",
         [&] { grid->SetRow(2); },
         {"Grid.SelectCell 1,2", "Grid.Click"},
         [&] { return grid->Row() == 2; }},
        {"grid row refused",
         [&] { grid->SetRow(3); },
         {"Grid.SelectCell 1,3", "Grid.Click"},
         [&] { return grid->Row() == 2; }},
        {"grid same row", [&] { grid->SetRow(2); }, {}, [&] { return grid->Row() == 2; }},
        // The focus started on the first control in tab order, Edit1.
        {"focus moves",
         [&] {
             // For each move the control that loses the focus reports before the one that gains
             // it, so two moves give four events.
             edit2->SetFocus();
             edit->SetFocus();
         },
         {"Edit1.Exit", "Edit2.Enter", "Edit2.Exit", "Edit1.Enter"},
         [&] { return form->ActiveControl() == edit && edit->Focused(); }},
    };
    for (const Rule& r : rules) {
        // Clearing here limits the log to one step. The expectations do not stop the loop, so a
        // failing step is reported by name and the rest still run.
        events.clear();
        r.action();
        EXPECT_EQ(events, r.events) << r.what;
        EXPECT_TRUE(r.after()) << r.what;
    }
}

TEST_F(Controls, IndexOutOfRangeRaisesTheListIndexError)
{
    auto* menu = new TPopupMenu(form);
    auto* notebook = new TTabbedNotebook(form);
    notebook->SetParent(form);
    // The indexes lie past the end or below zero, on reads, writes and a deletion, to show that
    // the different lists raise the same kind of error.
    const std::pair<const char*, std::function<void()>> cases[] = {
        {"list item", [&] { (void)list->Items()->Strings(3); }},
        {"list selected", [&] { (void)list->Selected(-2); }},
        {"set selected", [&] { list->SetSelected(3, true); }},
        {"memo line", [&] { (void)memo->Lines()->Strings(0); }},
        {"combo item", [&] { combo->Items()->Delete(2); }},
        {"radio item", [&] { (void)radio->Items()->Strings(5); }},
        {"grid column", [&] { (void)grid->Cells[-1][0].str(); }},
        {"grid row", [&] { grid->Cells[0][-3] = "x"; }},
        {"menu item", [&] { (void)menu->Items()->Items(0); }},
        {"component", [&] { (void)form->Components(500); }},
        {"control", [&] { (void)form->Controls(-1); }},
        {"notebook page", [&] { (void)notebook->Page(4); }},
    };
    for (auto& [what, op] : cases) {
        try {
            op();
            ADD_FAILURE() << what << ": no exception";
        } catch (const EListError& e) {
            // Just the start of the message is compared, since what follows the bracket depends on
            // the case. An exception of another type is not caught here and fails the test.
            EXPECT_TRUE(e.Message().startsWith("List index out of bounds (")) << what << ": " << e.what();
        }
    }
    // Moving the current cell outside the grid raises the grid's own error, not the list error
    // used for cells.
    EXPECT_THROW(grid->SetRow(5), EInvalidGridOperation);
    // Setting a width at a huge index is refused, while reading a height there gives the default.
    // At 1 << 30, storage sized by the index would run to gigabytes.
    EXPECT_THROW(grid->SetColWidths(1 << 30, 10), EInvalidGridOperation);
    EXPECT_EQ(grid->RowHeights(1 << 30), grid->DefaultRowHeight());
    EXPECT_THROW(grid->SetCol(-1), EInvalidGridOperation);
}

TEST_F(Controls, HiddenFormsCannotTakeTheFocus)
{
    TForm* other = nullptr;
    Application->CreateForm(other);
    auto* e = new TEdit(other);
    e->SetParent(other);
    // Caught by hand because the message is compared as well as the type. The edit is enabled
    // here; the form has not been shown.
    try {
        e->SetFocus();
        FAIL();
    } catch (const EInvalidOperation& ex) {
        EXPECT_EQ(ex.Message(), "Cannot focus a disabled or invisible window");
    }
    other->Show();
    // Now that the form is visible, disabling the edit is enough for a refusal, and enabling it
    // lets the same call succeed.
    e->SetEnabled(false);
    EXPECT_THROW(e->SetFocus(), EInvalidOperation);
    e->SetEnabled(true);
    e->SetFocus();
    EXPECT_EQ(Screen->ActiveControl(), e);
}

TEST_F(Controls, GridKeepsCellsBeyondItsSizeAndMapsPixelsToCells)
{
    grid->SetColCount(3);
    grid->SetRowCount(4);
    // The column comes first: this is column 4, row 1499, in a grid of three columns and four
    // rows.
    grid->Cells[4][1499] = QString::fromUtf8("São Luís");
    grid->Cells[0][0] = "cod";
    EXPECT_EQ(QString(grid->Cells[4][1499]), QString::fromUtf8("São Luís"));
    // Shrinking and growing the grid must leave the stored cell alone, since cell contents do not
    // depend on the grid's size.
    grid->SetRowCount(2);
    grid->SetRowCount(10);
    EXPECT_EQ(grid->Cells[4][1499].str(), QString::fromUtf8("São Luís"));
    EXPECT_TRUE(grid->Cells[2][2].isEmpty());

    // Default 64 x 24 cells with one-pixel lines; rows scroll below the fixed one.
    grid->SetRowHeights(0, 18);
    struct Case {
        int x, y, col, row;
    };
    // Row 0 is 18 high plus a line, so row 1 starts at 19 and row 2 at 19 + 25 = 44; columns start
    // at 0, 65 and 130. A line belongs to the cell before it, so 64, 18 is still cell 0, 0. At 195
    // the three columns end, and one coordinate outside gives -1 for both.
    const Case cases[] = {{0, 0, 0, 0},    {64, 18, 0, 0},    {65, 19, 1, 1},
                          {130, 44, 2, 2}, {195, 10, -1, -1}, {-1, 5, -1, -1}};
    for (const Case& c : cases) {
        // Starts at values no case expects, so a call that left them untouched would fail.
        int col = 9, row = 9;
        grid->MouseToCell(c.x, c.y, col, row);
        EXPECT_EQ(col, c.col) << c.x << "," << c.y;
        EXPECT_EQ(row, c.row) << c.x << "," << c.y;
    }
    // The fixed row stays in place, so y 20 falls in the first scrolled row, now row 5. Its
    // rectangle starts at 65, 19 and leaves out the grid lines.
    grid->SetTopRow(5);
    int col = 0, row = 0;
    grid->MouseToCell(10, 20, col, row);
    EXPECT_EQ(row, 5);
    EXPECT_EQ(grid->CellRect(1, 5), Bounds(65, 19, 64, 24));
}

TEST_F(Controls, ListSelectionFollowsInsertionsAndDeletions)
{
    list->SetItemIndex(1); // "b"
    // An item put in front moves the selection from 1 to 2 so that it stays on "b"; deleting it
    // moves the selection back.
    list->Items()->Insert(0, "z");
    EXPECT_EQ(list->ItemIndex(), 2);
    list->Items()->Delete(0);
    EXPECT_EQ(list->ItemIndex(), 1);
    // This deletes the selected item itself, which leaves a single-select list with no selection.
    list->Items()->Delete(1);
    EXPECT_EQ(list->ItemIndex(), -1);

    list->SetMultiSelect(true);
    list->Items()->setStringList({"a", "b", "c", "d"});
    list->SetSelected(1, true);
    list->SetSelected(3, true);
    // The marks on items 1 and 3 move down with their items to 0 and 2, so the count stays at two.
    list->Items()->Delete(0);
    EXPECT_EQ(list->SelCount(), 2);
    EXPECT_TRUE(list->Selected(0));
    EXPECT_TRUE(list->Selected(2));
    list->Clear();
    EXPECT_EQ(list->SelCount(), 0);

    list->SetMultiSelect(false);
    list->SetSorted(true);
    list->Items()->Add("m");
    // "m" is the one item here, at index 0. Sorting puts "b" in front of it, so the index must
    // move to 1 to stay on the same text.
    list->SetItemIndex(0);
    list->Items()->Add("b"); // sorted before "m"
    EXPECT_EQ(list->Items()->Strings(list->ItemIndex()), "m");
}

TEST_F(Controls, InputFromTheScreenReachesTheModel)
{
    // Text typed on screen arrives whole, with the caret where the user left it.
    edit->UserEdit(QString::fromUtf8("Bagé"), 2);
    EXPECT_EQ(edit->Text(), QString::fromUtf8("Bagé"));
    EXPECT_EQ(edit->SelStart(), 2);
    edit->UserEdit(QString::fromUtf8("Bagé"), 3); // the same text: no change
    edit->UserSelect(1, 2);
    EXPECT_EQ(edit->SelText(), "ag");
    // A caret of 9 is cut to the two characters of the new text, and the selection made just
    // before is dropped.
    edit->UserEdit("ab", 9);
    EXPECT_EQ(edit->SelStart(), 2);
    EXPECT_EQ(edit->SelLength(), 0);

    // A selection made on screen; a current item left unselected is none.
    list->UserChangeSelection({0, 1, 0}, 1);
    EXPECT_EQ(list->ItemIndex(), 1);
    EXPECT_TRUE(list->Selected(1));
    // Item 2 is reported as current but not as selected, which a single-select list stores as -1.
    // The click still fires, as the log at the end shows.
    list->UserChangeSelection({0, 0, 0}, 2);
    EXPECT_EQ(list->ItemIndex(), -1);
    list->UserScroll(2);
    EXPECT_EQ(list->TopIndex(), 2);

    // Scrolling a grid keeps the top row among its scrollable rows.
    grid->SetRowCount(10);
    // With one fixed row, 0 is raised to the first scrollable row and 50 is lowered to row 9, the
    // last of ten.
    grid->UserScroll(0);
    EXPECT_EQ(grid->TopRow(), grid->FixedRows());
    grid->UserScroll(50);
    EXPECT_EQ(grid->TopRow(), 9);
    // Three texts arrived but one was unchanged, hence two changes. Selecting text and scrolling
    // the list or the grid log nothing.
    EXPECT_EQ(events, (QStringList{"Edit1.Change", "Edit1.Change", "List.Click", "List.Click"}));
}

TEST_F(Controls, AGridTellsWhenTheRowsItShowsMove)
{
    grid->SetRowCount(20);
    grid->SetColCount(8);
    grid->OnTopLeftChanged = log("Grid.TopLeftChanged");
    // The fixture's handlers would log each move of the current cell and refuse row 3; without
    // them the log holds scrolling alone.
    grid->OnSelectCell = nullptr;
    grid->OnClick = nullptr;
    const int last = grid->VisibleRowCount(); // the last row in view, from the top
    struct Case {
        const char* what;
        std::function<void()> action;
        bool moved;
    };
    // Each case starts from the top row the last one left: scrolled to 5, set back to 1, kept
    // there by a row in view, moved down by row 15 and up again by row 1.
    const Case cases[] = {
        {"the user scrolls down", [&] { grid->UserScroll(5); }, true},
        {"the user scrolls to where it is", [&] { grid->UserScroll(5); }, false},
        {"the program sets the top row", [&] { grid->SetTopRow(1); }, true},
        {"the program sets the top row it has", [&] { grid->SetTopRow(1); }, false},
        {"the program sets the left column", [&] { grid->SetLeftCol(3); }, true},
        {"a current row already in view", [&] { grid->SetRow(last); }, false},
        {"a current row below the view", [&] { grid->SetRow(15); }, true},
        {"a current row above the view", [&] { grid->SetRow(1); }, true},
    };
    for (const Case& c : cases) {
        events.clear();
        c.action();
        // A move must report exactly once, and a request for the present position not at all.
        EXPECT_EQ(events, c.moved ? QStringList{"Grid.TopLeftChanged"} : QStringList{}) << c.what;
    }
}

TEST_F(Controls, EnterAndEscFindTheFormsDialogButtons)
{
    // The fixture already has a plain button, which must not be taken for a default one.
    EXPECT_EQ(form->DialogButton(true), nullptr);
    auto* hidden = new TButton(form);
    hidden->SetParent(form);
    hidden->Default = true;
    // A hidden default button is made first, so a search that ignored visibility would find it
    // before the real one.
    hidden->Hide();
    auto* ok = new TButton(form);
    ok->SetParent(panel);
    ok->Default = true;
    auto* cancel = new TBitBtn(form);
    cancel->SetParent(form);
    // The kind alone makes this the cancel button; Cancel is not set by hand.
    cancel->SetKind(bkCancel);
    EXPECT_EQ(form->DialogButton(true), ok); // inside the panel, past the hidden one
    EXPECT_EQ(form->DialogButton(false), cancel);
    // Disabling the panel rules out the button inside it, though the button itself is still
    // enabled.
    panel->SetEnabled(false);
    EXPECT_EQ(form->DialogButton(true), nullptr);
}

// Enter and Esc that no control took, as a dialog answers them: Enter the
// push button with the focus, else the default button (a speed button too);
// Esc the cancel button, else the close of a form that Esc closes.
TEST_F(Controls, EnterAndEscAnswerAsInADialog)
{
    auto* ok = new TSpeedButton(form);
    ok->SetParent(form);
    ok->OnClick = log("Ok.Click");
    auto* cancel = new TButton(form);
    cancel->SetParent(form);
    cancel->OnClick = log("Cancel.Click");
    form->OnClose = [this](TObject*, TCloseAction&) { events << "Form.Close"; };
    // The set-up is kept apart from the key, so events it causes, such as focus changes, can be
    // cleared before the key is sent. The last field is what DialogKey must return.
    struct Case {
        const char* what;
        std::function<void()> setUp;
        char16_t key;
        QStringList events;
        bool answered;
    };
    // The settings add up: closing on Esc is still on when the cancel button is tried, so that
    // case shows which comes first. Likewise the default button is set before the focused button
    // wins over it, and the focus is still on the edit when the default is disabled.
    const Case cases[] = {
        {"Enter without a default button", [] {}, 13, {}, false},
        {"Esc without a cancel button", [] {}, 27, {}, false},
        {"Esc closes a form that Esc closes", [&] { form->CloseOnEscape = true; }, 27, {"Form.Close"}, true},
        {"Enter presses the default speed button", [&] { ok->Default = true; }, 13, {"Ok.Click"}, true},
        {"Esc presses the cancel button before closing",
         [&] { cancel->Cancel = true; },
         27,
         {"Cancel.Click"},
         true},
        {"Enter presses the focused push button", [&] { button->SetFocus(); }, 13, {"Button.Click"}, true},
        {"Enter from an edit presses the default button", [&] { edit->SetFocus(); }, 13, {"Ok.Click"}, true},
        {"a disabled default button is passed over", [&] { ok->SetEnabled(false); }, 13, {}, false},
        {"other keys are no dialog keys", [] {}, u'a', {}, false},
    };
    for (const Case& c : cases) {
        // The third case closes the form, so it is shown again before each one.
        form->Show();
        c.setUp();
        events.clear();
        EXPECT_EQ(form->DialogKey(c.key), c.answered) << c.what;
        EXPECT_EQ(events, c.events) << c.what;
    }
}

// Tab goes through the controls in the order they stand, into a panel at
// its place and round at the end; hidden, disabled and TabStop-less
// controls are passed over; a TabOrder puts a control at its place.
TEST(TabOrder, FollowsThePlacesOfTheControls)
{
    ResetApplication();
    TForm* f = nullptr;
    Application->CreateForm(f);
    // Hands the control back as a TWinControl, so a call can go on to hide or disable it; the
    // panel is cast back for use as a parent.
    auto add = [&](TWinControl* c, TWinControl* parent, const char* name, int left, int top, int w, int h) {
        c->Name = name;
        c->SetParent(parent);
        c->SetBounds(left, top, w, h);
        return c;
    };
    // Made in another order than they stand: the source box below the rows
    // first, the buttons, then the rows (name and unit side by side).
    add(new TEdit(f), f, "Source", 64, 110, 270, 21);
    add(new TButton(f), f, "Ok", 94, 140, 75, 25);
    add(new TButton(f), f, "Cancel", 226, 140, 75, 25);
    // Two pixels higher than the name beside it, yet expected after it: small differences in Top
    // count as one row, which is read from left to right.
    add(new TEdit(f), f, "Unit1", 216, 50, 121, 21);
    add(new TEdit(f), f, "Name1", 64, 52, 121, 21);
    add(new TEdit(f), f, "Name2", 64, 80, 121, 21);
    add(new TEdit(f), f, "Unit2", 216, 80, 121, 21);
    auto* panel = static_cast<TPanel*>(add(new TPanel(f), f, "Panel", 0, 0, 340, 40));
    add(new TEdit(f), panel, "Query", 8, 8, 200, 21);
    add(new TButton(f), panel, "Search", 210, 8, 60, 21);
    // These three stand below everything else, each with one reason to be skipped, so a wrong stop
    // would show up after Cancel.
    add(new TEdit(f), f, "Hidden", 0, 200, 10, 10)->Hide();
    add(new TEdit(f), f, "Disabled", 10, 200, 10, 10)->SetEnabled(false);
    add(new TEdit(f), f, "NoStop", 20, 200, 10, 10)->TabStop = false;
    f->Show();
    // Takes ten steps over nine stops, so the last one shows the wrap to the start. It begins from
    // null, which gives the first control going forward and the last going back.
    auto walk = [&](bool forward) {
        QStringList names;
        TWinControl* c = nullptr;
        for (int i = 0; i < 10; ++i) {
            c = f->FindNextControl(c, forward);
            names << (c ? c->Name : QStringLiteral("-"));
        }
        return names;
    };
    EXPECT_EQ(walk(true), (QStringList{"Query", "Search", "Name1", "Unit1", "Name2", "Unit2", "Source", "Ok",
                                       "Cancel", "Query"}));
    EXPECT_EQ(walk(false).mid(0, 3), (QStringList{"Cancel", "Ok", "Source"}));
    EXPECT_EQ(f->ActiveControl()->Name, QStringLiteral("Query")) << "the focus starts on the first control";
    // The source box put first among the form's controls.
    static_cast<TWinControl*>(f->FindComponent("Source"))->TabOrder = 0;
    // Source moves to the front, while the others keep the order given by their places.
    EXPECT_EQ(walk(true).mid(0, 4), (QStringList{"Source", "Query", "Search", "Name1"}));
    // The focus is still on Query, since changing TabOrder does not move it, so the next stop is
    // Search and not Source.
    f->SelectNext(f->ActiveControl(), true);
    EXPECT_EQ(f->ActiveControl()->Name, QStringLiteral("Search"));
    ResetApplication();
}

TEST_F(Controls, NotebookPagesFillItsClientArea)
{
    auto* notebook = new TTabbedNotebook(form);
    notebook->SetParent(form);
    notebook->Pages()->setStringList({"Mapa", "Tabela"});
    notebook->SetBounds(0, 0, 300, 200);
    // The borders come off both sides and the tab height off the top once, and the page is placed
    // from 0, 0 inside what remains.
    const TRect client = Bounds(0, 0, 300 - 2 * TTabbedNotebook::BorderWidth,
                                200 - TTabbedNotebook::TabHeight - 2 * TTabbedNotebook::BorderWidth);
    // Both pages are checked, so a page that is not in front must have its size as well.
    for (int i = 0; i < notebook->PageCount(); ++i) EXPECT_EQ(notebook->Page(i)->BoundsRect(), client) << i;
}

TEST_F(Controls, AlignedControlsFollowTheirParent)
{
    auto* top = new TPanel(form);
    top->SetHeight(30);
    // This panel is aligned before it gets its parent and the other one after, so both orders are
    // covered.
    top->SetAlign(alTop);
    top->SetParent(form);
    auto* client = new TPanel(form);
    client->SetParent(form);
    client->SetAlign(alClient);
    // The top panel takes the full width and 30 of the 300 pixels; the client panel gets the
    // remaining 270.
    form->SetClientSize(400, 300);
    EXPECT_EQ(top->BoundsRect(), Bounds(0, 0, 400, 30));
    EXPECT_EQ(client->BoundsRect(), Bounds(0, 30, 400, 270));
    // A hidden control gives up its strip, so the client panel grows without being asked.
    top->Hide();
    EXPECT_EQ(client->BoundsRect(), Bounds(0, 0, 400, 300));
}

TEST_F(Controls, ParentFontIsFollowedUntilTheControlSetsItsOwn)
{
    form->Font()->SetSize(10);
    EXPECT_EQ(edit->Font()->Size(), 10);
    EXPECT_EQ(speed[0]->Font()->Size(), 10); // through the panel
    // Changing just the colour detaches the edit's whole font, so its size stays at 10 when the
    // form goes to 12.
    edit->Font()->SetColor(clRed);
    EXPECT_FALSE(edit->ParentFont());
    form->Font()->SetSize(12);
    EXPECT_EQ(edit->Font()->Size(), 10);
    EXPECT_EQ(memo->Font()->Size(), 12);
}

TEST_F(Controls, MenusRadioItemsAndDisabledChoices)
{
    auto* menu = new TMainMenu(form);
    form->SetMenu(menu);
    auto* view = new TMenuItem(form);
    view->SetCaption("&Ver");
    menu->Items()->Add(view);
    std::vector<TMenuItem*> items;
    for (int i = 0; i < 3; ++i) {
        auto* it = new TMenuItem(form);
        it->SetCaption(QStringLiteral("Classe %1").arg(i + 2));
        it->SetRadioItem(true);
        // The first two items form one group and the third another, so checking the second
        // releases the first alone.
        it->SetGroupIndex(i < 2 ? 1 : 2);
        it->OnClick = log(it->Caption());
        view->Add(it);
        items.push_back(it);
    }
    items[0]->SetChecked(true);
    items[2]->SetChecked(true); // another group
    items[1]->SetChecked(true);
    EXPECT_FALSE(items[0]->Checked());
    EXPECT_TRUE(items[1]->Checked());
    EXPECT_TRUE(items[2]->Checked());
    items[1]->SetEnabled(false);
    // A disabled item ignores even a click made in code, so the log holds just the first item's
    // caption.
    items[1]->Click();
    items[0]->Click();
    EXPECT_EQ(events, QStringList{"Classe 2"});
    // The search starts at the top of the menu and finds the item inside the "Ver" submenu.
    EXPECT_EQ(menu->Items()->Find("Classe 4"), items[2]);
    // Deleting an item takes it out of its parent's list, so Count drops to two.
    delete items[2];
    EXPECT_EQ(view->Count(), 2);

    auto* popup = new TPopupMenu(form);
    popup->OnPopup = log("Popup");
    panel->PopupMenu = popup;
    panel->SetBounds(10, 20, 100, 50);
    form->SetBounds(100, 100, 500, 400);
    panel->MouseDown(mbRight, 0, 5, 6);
    EXPECT_EQ(events.last(), "Popup");
    // The point is in screen coordinates, 119 and 168: the form's position, the panel's, the click
    // inside the panel and the offsets between them.
    EXPECT_EQ(popup->LastPopup, (TPoint{100 + 4 + 10 + 5, 100 + 4 + 19 + 19 + 20 + 6}));
    EXPECT_EQ(popup->PopupComponent, panel);
}

TEST_F(Controls, DragAndDropBetweenLists)
{
    // The category lists: a list takes a drop from the other list only.
    auto* chosen = new TListBox(form);
    chosen->SetParent(form);
    auto over = [](TObject* sender, TObject* source, int, int, TDragState, bool& accept) {
        // Accepts a list box other than the target itself, which is why the drop handler can cast
        // its source without a test.
        accept = dynamic_cast<TListBox*>(source) && source != sender;
    };
    list->OnDragOver = over;
    chosen->OnDragOver = over;
    chosen->OnDragDrop = [&](TObject*, TObject* source, int x, int y) {
        auto* from = static_cast<TListBox*>(source);
        chosen->Items()->Add(from->Items()->Strings(from->ItemIndex()));
        events << QStringLiteral("drop %1,%2").arg(x).arg(y);
    };
    list->OnStartDrag = [&](TObject*, TDragObject*&) { events << "start"; };
    list->OnEndDrag = [&](TObject*, TObject* target, int, int) {
        events << (target == chosen ? "end on chosen" : "end nowhere");
    };
    // The drop handler reads the source's current item, so one has to be chosen before dragging;
    // index 1 is "b".
    list->SetItemIndex(1);
    EXPECT_TRUE(list->DragTo(chosen, 5, 6));
    EXPECT_FALSE(list->DragTo(list, 1, 1));
    EXPECT_FALSE(list->DragTo(edit, 1, 1)); // no handler: not accepted
    // Refused drags still report their start and end, with no drop between; when accepted, the
    // drop comes before the end.
    EXPECT_EQ(events, (QStringList{"start", "drop 5,6", "end on chosen", "start", "end nowhere", "start",
                                   "end nowhere"}));
    EXPECT_EQ(chosen->Items()->toStringList(), QStringList{"b"});
    EXPECT_FALSE(list->Dragging());
}
