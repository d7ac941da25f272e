// Forms, the application object and the screen.
//
// Life cycle, as the census program relies on it:
// - Application->CreateForm(Form1) constructs the form, stores it in the form
//   variable and then runs its OnCreate. The first form created is the main
//   form; closing it ends the program (Application->Terminated()).
//   Forms made at run time with `new` run OnCreate on their first showing,
//   or earlier through DoCreate().
// - Show() makes the form visible and active: the form that was active gets
//   OnDeactivate, then this form gets OnActivate. OnActivate runs on every
//   activation: a form shown again, and the form that becomes active again
//   when the active one is hidden or closed. The focus starts on the first
//   control in tab order, unless the form keeps one that can take it.
// - ShowModal() shows the form, keeps every other form disabled and runs a
//   message loop until ModalResult is set (or the form is closed, giving
//   mrCancel); then the form is hidden and the form that was active before
//   is activated again. Headless, the loop runs posted messages and then
//   Application->ModalDriver (tests script the modal form there); a modal
//   form that nothing answers is closed with mrCancel instead of hanging.
//   On screen the driver, when set, runs once from inside the loop after the
//   form is shown and the posted messages have run.
// - Close(): OnCloseQuery (CanClose), then OnClose with the close action
//   (caHide by default); caHide hides, caFree hides and releases later,
//   caMinimize minimizes, caNone keeps the form. Closing the main form
//   terminates the application.
#pragma once

#include "vcl/controls.h"

#include <QString>

#include <deque>
#include <functional>
#include <map>
#include <memory>

class QCursor;

namespace vcl {

class TMainMenu;
class TApplication;
class TButton;

// The height of a form's menu bar, in pixels.
constexpr int MenuBarHeight = 19;

enum TCloseAction { caNone, caHide, caFree, caMinimize };
enum TFormStyle { fsNormal, fsMDIChild, fsMDIForm, fsStayOnTop };
enum TWindowState { wsNormal, wsMinimized, wsMaximized };
enum TPosition {
    poDesigned,
    poDefault,
    poDefaultPosOnly,
    poDefaultSizeOnly,
    poScreenCenter,
    poDesktopCenter
};

using TModalResult = int;
constexpr TModalResult mrNone = 0, mrOk = 1, mrCancel = 2, mrAbort = 3, mrRetry = 4, mrIgnore = 5, mrYes = 6,
                       mrNo = 7, mrAll = 8, mrNoToAll = 9, mrYesToAll = 10;

using TCloseEvent = std::function<void(TObject* Sender, TCloseAction& Action)>;
using TCloseQueryEvent = std::function<void(TObject* Sender, bool& CanClose)>;

class TForm : public TWinControl {
public:
    explicit TForm(TComponent* AOwner);
    ~TForm() override;

    void Show() override;
    void Hide() override;
    void SetVisible(bool v) override;
    TModalResult ShowModal();
    void Close();
    // Hides the form; it is deleted when the application next runs its
    // messages (never inside the handler that asked).
    void Release();
    bool CloseQuery();
    // Runs OnCreate once.
    void DoCreate();
    bool Created() const { return created_; }

    bool Active() const;
    bool Modal() const { return modal_; }
    TModalResult ModalResult() const { return modalResult_; }
    void SetModalResult(TModalResult v) { modalResult_ = v; }

    TFormStyle FormStyle() const { return formStyle_; }
    void SetFormStyle(TFormStyle v);
    TWindowState WindowState() const { return windowState_; }
    void SetWindowState(TWindowState v);
    TPosition Position = poDesigned;
    TFormBorderStyle BorderStyle() const { return borderStyle_; }
    void SetBorderStyle(TFormBorderStyle v);
    bool KeyPreview = false;

    TWinControl* ActiveControl() const { return activeControl_; }
    // Focuses the control when the form is shown, or remembers it until then.
    void SetActiveControl(TWinControl* c);
    TMainMenu* Menu() const { return menu_; }
    void SetMenu(TMainMenu* m);

    // The client area excludes the frame, the title bar and the menu bar.
    int ClientWidth() const override;
    int ClientHeight() const override;
    void SetClientSize(int w, int h);
    TPoint ClientOrigin() const override;

    // A drawing surface of the client area's size (hidden forms serve as
    // drawing surfaces).
    TCanvas* Canvas();
    // The client area with its child controls as a bitmap; with the front
    // end the controls are rendered, headless only the canvas is returned.
    QImage GetFormImage();
    // Prints the form's image as one job of one page, scaled by the
    // printer's resolution over the screen's.
    void Print();
    // What the canvas holds (nullptr until Canvas was first used); the
    // screen shows it under what OnPaint draws.
    const QImage* CanvasImage() const { return canvas_ ? &canvasImage_ : nullptr; }
    // The button that Enter (enter true) or Esc presses when no control took
    // the key: the first visible, enabled default (cancel) push or speed
    // button.
    TControl* DialogButton(bool enter) const;
    // Enter (13) or Esc (27) that no control of the form took, as a dialog
    // answers them: Enter presses the push button that has the focus, else
    // the default button; Esc presses the cancel button, else closes the
    // form when CloseOnEscape. True when the key pressed or closed anything.
    bool DialogKey(char16_t key);
    // Whether Esc does anything in the form (a cancel button or
    // CloseOnEscape); the key then goes to the form before the KeyPress of
    // the focused control, as the class library sends dialog keys.
    bool AnswersEscape() const;
    // Esc closes the form as its close box does (a window without a cancel
    // button).
    bool CloseOnEscape = false;
    // The form's window became the active window on screen: the form is
    // activated (OnActivate) when the program had another form active, then
    // OnScreenActivate runs. On screen activations come after the program
    // made them, and the window manager may activate another window first.
    void ScreenActivated();

    TNotifyEvent OnCreate;
    TNotifyEvent OnDestroy;
    TNotifyEvent OnShow;
    TNotifyEvent OnHide;
    TNotifyEvent OnActivate;
    TNotifyEvent OnDeactivate;
    // Each time the screen makes the form's window active, also when the
    // form was the program's active form already.
    TNotifyEvent OnScreenActivate;
    TCloseEvent OnClose;
    TCloseQueryEvent OnCloseQuery;
    TNotifyEvent OnPaint;

protected:
    void Resized() override;
    void TextChanged() override;

private:
    friend class TApplication;
    friend class TWinControl;
    friend void setFocusedControl(TForm*, TWinControl*);
    FormView* formView() const;
    void showWindow();
    void hideWindow();
    int frameX() const;
    int frameTop() const;

    bool created_ = false;
    bool modal_ = false;
    bool freeing_ = false;
    TModalResult modalResult_ = mrNone;
    TFormStyle formStyle_ = fsNormal;
    TWindowState windowState_ = wsNormal;
    TFormBorderStyle borderStyle_ = bsSizeable;
    TWinControl* activeControl_ = nullptr;
    TMainMenu* menu_ = nullptr;
    std::unique_ptr<TCanvas> canvas_;
    QImage canvasImage_;
};

// The form a control sits on, or nullptr.
TForm* GetParentForm(const TControl* c);

// ---- Screen ---------------------------------------------------------------------------

void activateForm(TForm* f);
void deactivateForm(TForm* f);

class TScreen {
public:
    TScreen();
    ~TScreen();
    // The real screen when the front end runs, 1024 x 768 headless; tests
    // set other sizes to check layouts.
    int Width() const;
    int Height() const;
    int PixelsPerInch() const { return ppi_; }
    void SetSize(int w, int h);
    void SetPixelsPerInch(int v) { ppi_ = v; }

    TCursor Cursor() const { return cursor_; }
    // The cursor shown over every window; crDefault gives each control its own.
    void SetCursor(TCursor c);
    // The program's own cursors (-28 .. -31); any index may be set.
    void SetCursors(TCursor index, const QCursor& cursor);
    const QCursor* Cursors(TCursor index) const;
    // The Qt cursor for a cursor number (standard and the program's own).
    QCursor toQCursor(TCursor c) const;

    TForm* ActiveForm() const { return activeForm_; }
    TWinControl* ActiveControl() const;
    int FormCount() const { return int(forms_.size()); }
    // Throws EListError when out of range.
    TForm* Forms(int index) const;

private:
    friend class TForm;
    friend class TApplication;
    friend void activateForm(TForm*);
    friend void deactivateForm(TForm*);
    int width_ = 0, height_ = 0;
    int ppi_ = 96;
    TCursor cursor_ = crDefault;
    std::map<TCursor, std::unique_ptr<QCursor>> cursors_;
    TForm* activeForm_ = nullptr;
    std::vector<TForm*> forms_;  // creation order
    std::vector<TForm*> zorder_; // last activated last
};

// ---- Application ----------------------------------------------------------------------

class TApplication : public TComponent {
public:
    TApplication();
    ~TApplication() override;

    void Initialize();
    // Constructs a form owned by the application, stores it in `ref`, runs
    // OnCreate. The first form created becomes the main form.
    template <class T> void CreateForm(T*& ref)
    {
        T* form = new T(this);
        ref = form;
        formCreated(form);
    }
    TForm* MainForm() const { return mainForm_; }
    bool ShowMainForm = true;

    // Shows the main form and runs messages until Terminate. Headless, it
    // returns when no message is left to run.
    void Run();
    void Terminate();
    bool Terminated() const { return terminated_; }
    // Runs every pending message: posted actions, and the screen's events when
    // the front end is attached. May be called from a handler run by it
    // (a wait that pumps messages does so).
    void ProcessMessages();
    // Waits for one message (front end) and runs what is pending.
    void HandleMessage();
    // Queues an action to run as a message.
    void Post(std::function<void()> action);
    int PendingMessages() const { return int(queue_.size()); }

    void Minimize();
    void Restore();
    bool Minimized() const { return minimized_; }
    // The application gains activation (a form of it was activated while it
    // was inactive, or Restore).
    void Activate();
    void Deactivate();
    bool Active() const { return active_; }
    void BringToFront();

    QString Title;
    QString ExeName;
    // Topics go to the help service of platform/win with this file.
    QString HelpFile;
    // The message box of the application (through the prompt service).
    int MessageBox(const QString& text, const QString& caption, int flags);
    bool HelpJump(const QString& topic);
    bool HelpContext(int context);

    // The error box for an exception that ended a handler: OnException when
    // set, else the message through the prompt service.
    void HandleException(const std::exception& e);
    void ShowException(const std::exception& e);
    std::function<void(TObject* Sender, const std::exception& E)> OnException;

    // Asked before a command the user gives runs (a click on a button,
    // speed button, check box, radio button or menu item, a double click on
    // a control, a choice in a list, a grid or a combo box); when it answers
    // false the command does not run. Unset: every command runs.
    std::function<bool(TObject* Sender)> OnCommand;
    bool CommandAllowed(TObject* Sender);

    // Tests answer modal forms here; see TForm::ShowModal.
    std::function<void(TForm* form)> ModalDriver;

    TNotifyEvent OnActivate;
    TNotifyEvent OnDeactivate;
    TNotifyEvent OnMinimize;
    TNotifyEvent OnRestore;

    // ---- Front end ----
    // Attaches the Qt front end (a QApplication must exist): shown forms get
    // mirrors from then on, prompts become Qt dialogs. Done by Initialize and
    // by the first Show when a QApplication exists.
    bool AttachFrontEnd();
    bool FrontEnd() const { return frontEnd_; }

private:
    friend class TForm;
    void formCreated(TForm* f);
    void runPosted();
    void wake();
    TForm* mainForm_ = nullptr;
    bool terminated_ = false;
    bool minimized_ = false;
    bool active_ = false;
    bool frontEnd_ = false;
    std::deque<std::function<void()>> queue_;
    std::vector<TForm*> released_;
};

// The global application and screen, made on first use. `Application->...`
// and passing `Application` as an owner work as in the class library.
struct ApplicationRef {
    TApplication* operator->() const;
    TApplication& operator*() const { return *operator->(); }
    operator TApplication*() const { return operator->(); }
};
struct ScreenRef {
    TScreen* operator->() const;
    TScreen& operator*() const { return *operator->(); }
    operator TScreen*() const { return operator->(); }
};
inline constexpr ApplicationRef Application{};
inline constexpr ScreenRef Screen{};

// Deletes the application (and every form it owns) and the screen, and puts
// the default prompt responder back; the next use makes fresh ones. For tests.
void ResetApplication();

} // namespace vcl
