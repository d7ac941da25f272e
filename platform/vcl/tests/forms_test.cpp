/*
 * Drives the form, screen and application model of the class library from code and compares the
 * events and states that result. Forms made as TLoggedForm write their events into one log shared
 * by the fixture, so a test can check the order across several forms and not just within one. The
 * fixture resets the application before and after each test. Posted messages wait until a test
 * runs them, mostly through ProcessMessages, and modal loops are answered by a ModalDriver
 * callback in place of a user.
 */
#include "vcl/vcl.h"

#include <win/clock.h>

#include <gtest/gtest.h>

using namespace vcl;

namespace {

struct Log {
    QStringList events;
    // Needs the form's name set beforehand: the name is copied into each handler here, so a later
    // rename would not show in the log. The handlers also keep a pointer to this Log, which must
    // outlive any form that can still fire them.
    void hook(TForm* f)
    {
        const QString n = f->Name;
        f->OnCreate = [this, n](TObject*) { events << n + ".Create"; };
        f->OnActivate = [this, n](TObject*) { events << n + ".Activate"; };
        f->OnScreenActivate = [this, n](TObject*) { events << n + ".ScreenActivate"; };
        f->OnDeactivate = [this, n](TObject*) { events << n + ".Deactivate"; };
        f->OnShow = [this, n](TObject*) { events << n + ".Show"; };
        f->OnHide = [this, n](TObject*) { events << n + ".Hide"; };
        // Leaves the close action as it came, so logging a close does not change its outcome.
        f->OnClose = [this, n](TObject*, TCloseAction&) { events << n + ".Close"; };
    }
};

// A form class as the program writes them: controls and handlers set up in
// the constructor, OnCreate run by CreateForm.
class TLoggedForm : public TForm {
public:
    explicit TLoggedForm(TComponent* owner) : TForm(owner)
    {
        // The name comes before the hook, which reads it. The counter is raised first, so the
        // first form of a test is F1.
        Name = QStringLiteral("F%1").arg(++counter);
        if (log) log->hook(this);
    }
    // Static because CreateForm is given no log to pass on to the constructor. While it is null,
    // forms are made without logging handlers.
    static inline Log* log = nullptr;
    static inline int counter = 0;
};

class Forms : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetApplication();
        TLoggedForm::log = &log;
        TLoggedForm::counter = 0;
        prompts = useScriptedPrompts();
    }
    void TearDown() override
    {
        // The reset runs while the log still exists, so an event fired by a form during it has a
        // valid place to go.
        ResetApplication();
        TLoggedForm::log = nullptr;
    }
    Log log;
    TScriptedPrompts* prompts = nullptr;
};

} // namespace

TEST_F(Forms, CreateFormRunsOnCreateInOrderAndTheFirstIsTheMainForm)
{
    TLoggedForm *a = nullptr, *b = nullptr;
    Application->CreateForm(a);
    Application->CreateForm(b);
    EXPECT_EQ(log.events, (QStringList{"F1.Create", "F2.Create"}));
    EXPECT_EQ(Application->MainForm(), a);
    EXPECT_EQ(Screen->FormCount(), 2);
    EXPECT_EQ(Screen->Forms(1), b);
    EXPECT_FALSE(a->Visible());
    // With two forms the valid indexes are 0 and 1, so 2 is the first one out of range.
    EXPECT_THROW(Screen->Forms(2), EListError);
}

TEST_F(Forms, ShowingAndHidingMovesActivation)
{
    TLoggedForm *a = nullptr, *b = nullptr;
    Application->CreateForm(a);
    Application->CreateForm(b);
    log.events.clear();

    struct Step {
        const char* action;
        std::function<void()> run;
        QStringList events;
        TForm* active;
    };
    // The steps build on each other: each starts from the state the previous one left, so moving
    // or removing one changes what later ones should log. "back to a", for example, expects no
    // F1.Show because a was never hidden, while "show b again" expects F2.Show because the step
    // before closed b.
    const Step steps[] = {
        {"show a", [&] { a->Show(); }, {"F1.Show", "F1.Activate"}, a},
        {"show a again", [&] { a->Show(); }, {}, a},
        {"show b", [&] { b->Show(); }, {"F2.Show", "F1.Deactivate", "F2.Activate"}, b},
        {"back to a", [&] { a->Show(); }, {"F2.Deactivate", "F1.Activate"}, a},
        {"b in front again", [&] { b->SetFocus(); }, {"F1.Deactivate", "F2.Activate"}, b},
        {"close b", [&] { b->Close(); }, {"F2.Close", "F2.Hide", "F2.Deactivate", "F1.Activate"}, a},
        {"show b again", [&] { b->Show(); }, {"F2.Show", "F1.Deactivate", "F2.Activate"}, b},
        {"hide b",
         [&] { b->Visible() ? b->Hide() : void(); },
         {"F2.Hide", "F2.Deactivate", "F1.Activate"},
         a},
        // The screen catching up with the program, or going its own way.
        {"the screen makes a active, as it is", [&] { a->ScreenActivated(); }, {"F1.ScreenActivate"}, a},
        {"the screen reports hidden b", [&] { b->ScreenActivated(); }, {}, a},
        {"show b once more", [&] { b->Show(); }, {"F2.Show", "F1.Deactivate", "F2.Activate"}, b},
        {"the screen makes a active",
         [&] { a->ScreenActivated(); },
         {"F2.Deactivate", "F1.Activate", "F1.ScreenActivate"},
         a},
    };
    for (const Step& s : steps) {
        log.events.clear();
        s.run();
        EXPECT_EQ(log.events, s.events) << s.action;
        EXPECT_EQ(Screen->ActiveForm(), s.active) << s.action;
    }
}

TEST_F(Forms, CloseActionsAndCloseQuery)
{
    TLoggedForm *main = nullptr, *f = nullptr;
    Application->CreateForm(main);
    Application->CreateForm(f);
    struct Case {
        TCloseAction action;
        bool canClose;
        bool visibleAfter;
        TWindowState state;
    };
    // The third case asks for caHide but refuses in OnCloseQuery, and the form stays visible: the
    // refusal outweighs the action.
    const Case cases[] = {
        {caHide, true, false, wsNormal},
        {caNone, true, true, wsNormal},
        {caHide, false, true, wsNormal},
        {caMinimize, true, true, wsMinimized},
    };
    for (const Case& c : cases) {
        // Undoes what the previous case left behind, a hidden or minimized form, so that each case
        // closes a normal, visible one.
        f->SetWindowState(wsNormal);
        f->Show();
        f->OnCloseQuery = [&](TObject*, bool& can) { can = c.canClose; };
        // Replaces the logging handler. It refers to the loop's current case, so it is set anew on
        // each pass before Close.
        f->OnClose = [&](TObject*, TCloseAction& a) {
            // A form that is not the main form gets caHide as the proposed action, which the
            // handler may then change.
            EXPECT_EQ(a, caHide);
            a = c.action;
        };
        f->Close();
        EXPECT_EQ(f->Visible(), c.visibleAfter) << int(c.action) << c.canClose;
        EXPECT_EQ(f->WindowState(), c.state);
        EXPECT_FALSE(Application->Terminated());
    }
}

TEST_F(Forms, ClosingTheMainFormEndsTheProgramAndReleaseFreesLater)
{
    TLoggedForm *main = nullptr, *other = nullptr;
    Application->CreateForm(main);
    Application->CreateForm(other);
    other->OnClose = [](TObject*, TCloseAction& a) { a = caFree; };
    other->Show();
    bool destroyed = false;
    // Owned by the form and destroyed along with it, so the flag tells when the form is really
    // freed without touching the form's memory.
    struct Watch : TComponent {
        bool* flag;
        Watch(TComponent* o, bool* f) : TComponent(o), flag(f) {}
        ~Watch() override { *flag = true; }
    };
    new Watch(other, &destroyed);
    other->Close();
    EXPECT_FALSE(other->Visible());
    EXPECT_FALSE(destroyed); // not inside the handler that closed it
    // The freeing waits as a message; after this call the pointer other must not be used again.
    Application->ProcessMessages();
    EXPECT_TRUE(destroyed);
    EXPECT_EQ(Screen->FormCount(), 1);

    main->Show();
    main->Close();
    EXPECT_TRUE(Application->Terminated());
}

TEST_F(Forms, ShowModalRunsUntilAResultAndReactivatesTheCaller)
{
    TLoggedForm *a = nullptr, *dlg = nullptr;
    Application->CreateForm(a);
    Application->CreateForm(dlg);
    a->Show();
    log.events.clear();
    bool otherDisabled = false;
    Application->ModalDriver = [&](TForm* f) {
        EXPECT_EQ(f, dlg);
        EXPECT_TRUE(f->Modal());
        // Sampled inside the modal loop, because a is enabled again by the time ShowModal returns.
        otherDisabled = !a->Enabled();
        f->SetModalResult(mrOk);
    };
    EXPECT_EQ(dlg->ShowModal(), mrOk);
    EXPECT_TRUE(otherDisabled);
    EXPECT_TRUE(a->Enabled());
    // Setting a result is enough to run the whole closing sequence: the dialog logs Close and Hide
    // although nobody called Close on it.
    EXPECT_EQ(log.events, (QStringList{"F2.Show", "F1.Deactivate", "F2.Activate", "F2.Close", "F2.Hide",
                                       "F2.Deactivate", "F1.Activate"}));
    EXPECT_FALSE(dlg->Visible());

    // Close inside the modal loop gives mrCancel; a refusing OnCloseQuery
    // keeps the loop running until the form agrees.
    int asked = 0;
    // The first question gives 1 > 1, a refusal; the second gives 2 > 1, consent. The driver's own
    // Close is thus refused, and the posted one, run by the still open loop, ends it with
    // mrCancel.
    dlg->OnCloseQuery = [&](TObject*, bool& can) { can = ++asked > 1; };
    Application->ModalDriver = [&](TForm* f) {
        f->Close();
        Application->Post([f] { f->Close(); });
    };
    EXPECT_EQ(dlg->ShowModal(), mrCancel);
    EXPECT_EQ(asked, 2);

    // Nothing answers: cancelled instead of hanging.
    dlg->OnCloseQuery = nullptr;
    Application->ModalDriver = nullptr;
    EXPECT_EQ(dlg->ShowModal(), mrCancel);

    dlg->Show();
    // A form that is already visible cannot be shown modally.
    EXPECT_THROW(dlg->ShowModal(), EInvalidOperation);
}

TEST_F(Forms, ProcessMessagesIsReentrant)
{
    QStringList order;
    // The nested call also runs what is posted while it works: second adds a message at the back,
    // and that runs before first resumes. A message has to leave the queue before its handler
    // starts, or the nested call would run first again.
    Application->Post([&] {
        order << "first";
        // A wait inside a handler runs the messages behind it.
        Application->ProcessMessages();
        order << "first done";
    });
    Application->Post([&] {
        order << "second";
        Application->Post([&] { order << "posted by second"; });
    });
    Application->ProcessMessages();
    EXPECT_EQ(order, (QStringList{"first", "second", "posted by second", "first done"}));
    EXPECT_EQ(Application->PendingMessages(), 0);
}

TEST_F(Forms, WaitsOfThePlatformLayerRunTheApplicationsMessages)
{
    int ran = 0;
    Application->Post([&] { ++ran; });
    // Even a wait of zero length runs the messages that are pending.
    win::delay(0);
    EXPECT_EQ(ran, 1);
}

TEST_F(Forms, AnExceptionInAMessageEndsOnlyThatHandlerWithTheErrorBox)
{
    Application->Title = "Censo";
    bool after = false;
    Application->Post([] { throw EListError(4); });
    Application->Post([&] { after = true; });
    Application->ProcessMessages();
    EXPECT_TRUE(after);
    // Stops the test here if no box was shown, since the next lines index the first entry.
    ASSERT_EQ(prompts->shown.size(), 1u);
    EXPECT_EQ(prompts->shown[0].kind, "Error");
    EXPECT_EQ(prompts->shown[0].text, "List index out of bounds (4)"); // ends in punctuation: no full stop
    EXPECT_EQ(prompts->shown[0].caption, "Censo");

    Application->Post([] { throw Exception("Arg ! Could not unregister the event tracking."); });
    Application->ProcessMessages();
    EXPECT_EQ(prompts->LastText(), "Arg ! Could not unregister the event tracking.");
}

TEST_F(Forms, HiddenFormsAreDrawingSurfacesWithoutAScreen)
{
    TForm* f = nullptr;
    Application->CreateForm(f);
    f->SetClientSize(60, 40);
    TCanvas* c = f->Canvas();
    c->Brush.Color = clGray;
    // Right and bottom are exclusive: the outline starts at 10,10 and the shape ends at 29,19. So
    // 20,15 is filled, while 30,15 still shows the form's own colour.
    c->Rectangle(10, 10, 30, 20);
    const QImage img = f->GetFormImage();
    EXPECT_EQ(img.size(), QSize(60, 40));
    EXPECT_EQ(fromQColor(img.pixelColor(10, 10)), clBlack);
    EXPECT_EQ(fromQColor(img.pixelColor(20, 15)), clGray);
    EXPECT_EQ(fromQColor(img.pixelColor(30, 15)), ColorToRGB(clBtnFace));
}

TEST_F(Forms, ApplicationMinimizeRestoreAndActivation)
{
    TLoggedForm* a = nullptr;
    Application->CreateForm(a);
    QStringList app;
    Application->OnActivate = [&](TObject*) { app << "activate"; };
    Application->OnDeactivate = [&](TObject*) { app << "deactivate"; };
    a->Show();
    log.events.clear();
    Application->Minimize();
    EXPECT_TRUE(Application->Minimized());
    EXPECT_FALSE(a->Active());
    Application->Restore();
    EXPECT_TRUE(a->Active());
    // The first entry comes from showing the form, the other two from Minimize and Restore.
    EXPECT_EQ(app, (QStringList{"activate", "deactivate", "activate"}));
    // Switching applications does not run the form's own activation events.
    EXPECT_TRUE(log.events.isEmpty());
}

TEST_F(Forms, ClientAreaExcludesFrameCaptionAndMenu)
{
    TForm f(nullptr);
    f.SetClientSize(646, 73);
    EXPECT_EQ(f.ClientWidth(), 646);
    EXPECT_EQ(f.ClientHeight(), 73);
    // The frame takes 4 pixels on each side here and 3 with bsSingle below. Changing the border
    // keeps the client width, so the outer width goes from 654 to 652.
    EXPECT_EQ(f.Width(), 646 + 8);
    f.SetBorderStyle(bsSingle);
    EXPECT_EQ(f.ClientWidth(), 646);
    EXPECT_EQ(f.Width(), 646 + 6);
    // Declared after the form, so it is destroyed first, while the form still refers to it as its
    // menu.
    TMainMenu menu(&f);
    const int h = f.Height();
    f.SetMenu(&menu);
    EXPECT_EQ(f.ClientHeight(), 73);
    EXPECT_EQ(f.Height(), h + 19);
    f.SetBounds(10, 20, f.Width(), f.Height());
    // Left is 10 plus the frame, 13; top is 20 plus frame, caption and menu bar, 61.
    EXPECT_EQ(f.ClientOrigin(), (TPoint{10 + 3, 20 + 3 + 19 + 19}));
}

TEST_F(Forms, AMenuDestroyedBeforeItsFormLeavesTheForm)
{
    TForm f(nullptr);
    f.SetBorderStyle(bsSingle);
    f.SetClientSize(200, 100);
    auto* menu = new TMainMenu(&f);
    f.SetMenu(menu);
    const int withMenu = f.Height();
    // The form has to drop its pointer to the menu and give up the bar's height, keeping the
    // client area at 100.
    delete menu;
    EXPECT_EQ(f.Menu(), nullptr);
    EXPECT_EQ(f.ClientHeight(), 100);
    EXPECT_EQ(f.Height(), withMenu - MenuBarHeight);
}
