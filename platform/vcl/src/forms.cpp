/*
 * Keeps the program's forms and runs its message loop, with or without windows on screen. The
 * application and screen objects are created on first use; the screen lists the living forms,
 * their activation order and the active one, and showing, hiding and destroying a form update
 * these. ShowModal and Run repeat message handling until a result or termination, and posted
 * actions and the deletion of released forms happen inside that handling. Without a front end the
 * same code works on form state and the posted queue alone.
 */
#include "vcl/forms.h"
#include "vcl/placement.h"

#include "backend.h"

#include "vcl/buttons.h"
#include "vcl/dialogs.h"
#include "vcl/menus.h"
#include "vcl/printers.h"
#include "vcl/stdctrls.h"

#include <win/clock.h>
#include <win/help.h>
#include <win/language.h>

#include <QCoreApplication>
#include <QCursor>
#include <QEventLoop>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QTimer>

#include <algorithm>
#include <unordered_set>

namespace vcl {

namespace {
// Code that must not create these objects by asking for them, such as the form destructor, reads
// the pointers directly instead of going through Application and Screen.
TApplication* gApplication = nullptr;
TScreen* gScreen = nullptr;
// Counts the message handling calls now on the stack. Released forms are deleted only at zero,
// when no handler started from there can still be using them.
int gProcessDepth = 0;

constexpr int kCaptionHeight = 19;
} // namespace

int screenPixelsPerInch() { return gScreen ? gScreen->PixelsPerInch() : 96; }

TApplication* ApplicationRef::operator->() const
{
    // The hooks are installed together with the object. The first one tests the pointer because
    // ResetApplication clears it before removing the hook.
    if (!gApplication) {
        gApplication = new TApplication();
        win::setProcessMessagesHook([] {
            if (gApplication) gApplication->ProcessMessages();
        });
        win::setHelpNoticeHook([](const QString& text) { ShowMessage(text); });
    }
    return gApplication;
}

TScreen* ScreenRef::operator->() const
{
    if (!gScreen) gScreen = new TScreen();
    return gScreen;
}

void ResetApplication()
{
    // The application must go before the screen: its destructor deletes forms, which take
    // themselves out of the screen's lists, and it looks in forms_ to see which released forms
    // still live.
    delete gApplication;
    gApplication = nullptr;
    delete gScreen;
    gScreen = nullptr;
    win::setProcessMessagesHook({});
    resetPromptService();
}

TForm* GetParentForm(const TControl* c)
{
    while (c && c->Parent()) c = c->Parent();
    // The result is null for a null control and for one whose topmost parent is not a form. A form
    // without a parent gives itself.
    return const_cast<TForm*>(dynamic_cast<const TForm*>(c));
}

// ---- Activation ----------------------------------------------------------------------------

void activateForm(TForm* f)
{
    TScreen& s = *Screen;
    auto& z = s.zorder_;
    // Erasing before appending keeps a form in the order just once, with the latest activation
    // last. This happens even when the form is already active.
    z.erase(std::remove(z.begin(), z.end(), f), z.end());
    z.push_back(f);
    if (!Application->Active()) Application->Activate();
    if (s.activeForm_ == f) return;
    TForm* old = s.activeForm_;
    // Set before the handlers run, so that they see the new active form and a nested activation
    // can be noticed below.
    s.activeForm_ = f;
    if (old && old->OnDeactivate) old->OnDeactivate(old);
    if (s.activeForm_ != f) return; // a handler moved the activation on
    if (f->OnActivate) f->OnActivate(f);
}

// The form that takes over when `leaving` is hidden: the last activated
// visible form (a running modal form first).
static TForm* nextActive(TForm* leaving, const std::vector<TForm*>& zorder)
{
    // Both passes run from the latest activation back. The first takes a visible modal form
    // whatever its other state; the second also asks that the form is enabled and not minimized.
    for (auto it = zorder.rbegin(); it != zorder.rend(); ++it) {
        TForm* f = *it;
        if (f != leaving && f->Visible() && f->Modal()) return f;
    }
    for (auto it = zorder.rbegin(); it != zorder.rend(); ++it) {
        TForm* f = *it;
        if (f != leaving && f->Visible() && f->WindowState() != wsMinimized && f->Enabled()) return f;
    }
    return nullptr;
}

void deactivateForm(TForm* f)
{
    TScreen& s = *Screen;
    if (s.activeForm_ != f) return;
    TForm* next = nextActive(f, s.zorder_);
    // activeForm_ is still f here, so activateForm fires its OnDeactivate. With no successor that
    // has to be done in the other branch.
    if (next) {
        activateForm(next);
    } else {
        s.activeForm_ = nullptr;
        if (f->OnDeactivate) f->OnDeactivate(f);
    }
}

// ---- TForm ---------------------------------------------------------------------------------------

TForm::TForm(TComponent* AOwner) : TWinControl(AOwner)
{
    SetVisibleFlag(false);
    // The default size is a client area of 320 by 240 plus the frame. For a sizeable border
    // without a menu this gives 328 by 267: 4 on each side, 23 on top and 4 below.
    SetBounds(0, 0, 320 + 2 * frameX(), 240 + frameTop() + frameX());
    Screen->forms_.push_back(this);
}

namespace {
// The forms that only the program places.
std::unordered_set<const TForm*>& placedByProgram()
{
    static std::unordered_set<const TForm*> forms;
    return forms;
}
} // namespace

void SetClientAreaHitTest(TForm* form, bool on)
{
    // Both calls tell whether the set really changed, so repeating the same setting does not
    // report a change.
    const bool changed = on ? placedByProgram().insert(form).second : placedByProgram().erase(form) > 0;
    if (changed) form->Changed();
}

bool ClientAreaHitTest(const TForm* form) { return placedByProgram().count(form) > 0; }

TForm::~TForm()
{
    // Removed so that a later form at the same address does not inherit the setting.
    placedByProgram().erase(this);
    // forms_ must hold living forms only, since ShowModal and the application's destructor search
    // it before they touch a pointer they kept. No other form is activated here and OnDeactivate
    // does not fire.
    if (TScreen* s = gScreen) {
        auto drop = [this](std::vector<TForm*>& v) {
            v.erase(std::remove(v.begin(), v.end(), this), v.end());
        };
        drop(s->forms_);
        drop(s->zorder_);
        if (s->activeForm_ == this) s->activeForm_ = nullptr;
    }
    if (gApplication && gApplication->mainForm_ == this) gApplication->mainForm_ = nullptr;
    // The menu may have been given to another form since, and then its link is left alone.
    if (menu_ && menu_->form == this) menu_->form = nullptr;
    // Children go before the client widget they are placed in.
    while (ControlCount() > 0) delete Controls(ControlCount() - 1);
}

void TForm::DoCreate()
{
    // The flag is set before the handler, so an OnCreate that shows the form does not start itself
    // again through SetVisible.
    if (created_) return;
    created_ = true;
    if (OnCreate) OnCreate(this);
}

int TForm::frameX() const
{
    switch (borderStyle_) {
    case bsNone: return 0;
    case bsSizeable:
    case bsSizeToolWin: return 4;
    default: return 3;
    }
}

int TForm::frameTop() const
{
    if (borderStyle_ == bsNone) return 0;
    const int caption = (borderStyle_ == bsToolWindow || borderStyle_ == bsSizeToolWin) ? 16 : kCaptionHeight;
    // The menu bar counts as frame, so adding a menu moves the client area down and does not
    // shrink it.
    return frameX() + caption + (menu_ ? MenuBarHeight : 0);
}

// A form smaller than its frame reports 0, not a negative size.
int TForm::ClientWidth() const { return std::max(0, Width() - 2 * frameX()); }
int TForm::ClientHeight() const { return std::max(0, Height() - frameTop() - frameX()); }

void TForm::SetClientSize(int w, int h)
{
    SetBounds(Left(), Top(), w + 2 * frameX(), h + frameTop() + frameX());
}

TPoint TForm::ClientOrigin() const { return {Left() + frameX(), Top() + frameTop()}; }

void TForm::SetBorderStyle(TFormBorderStyle v)
{
    if (v == borderStyle_) return;
    // The client area keeps its size, as when the form is designed.
    const int cw = ClientWidth(), ch = ClientHeight();
    borderStyle_ = v;
    // This has to follow the new style, because the frame is computed from it. A client width of
    // 300 makes a form 308 wide with bsSizeable and 300 with bsNone.
    SetClientSize(cw, ch);
    Changed();
}

void TForm::SetMenu(TMainMenu* m)
{
    if (m == menu_) return;
    const int cw = ClientWidth(), ch = ClientHeight();
    // The old menu is unlinked before the new one is set, so it no longer points to a form that
    // does not show it.
    if (menu_) menu_->form = nullptr;
    menu_ = m;
    if (m) m->form = this;
    SetClientSize(cw, ch);
    Changed();
}

void TForm::SetFormStyle(TFormStyle v)
{
    if (v == formStyle_) return;
    formStyle_ = v;
    Changed();
}

void TForm::SetWindowState(TWindowState v)
{
    if (v == windowState_) return;
    windowState_ = v;
    Changed();
    // A minimized form cannot stay active, so the activation passes to the next form in the order.
    if (v == wsMinimized && Screen->ActiveForm() == this) deactivateForm(this);
}

bool TForm::Active() const { return gScreen && gScreen->activeForm_ == this && Application->Active(); }

void TForm::SetActiveControl(TWinControl* c)
{
    // A hidden form accepts one of its controls even if that cannot take the focus yet; SetVisible
    // tests it again on showing. Null clears the focused control.
    if (c && (GetParentForm(c) != this || (Visible() && !c->CanFocus())))
        throw EInvalidOperation(QStringLiteral("Cannot focus a disabled or invisible window"));
    setFocusedControl(this, c);
    if (ControlView* v = c ? c->View() : nullptr; v && Visible()) v->setFocus();
}

void TForm::SetVisible(bool v)
{
    if (v == Visible()) {
        // Showing a form that is already visible brings it forward and places it again, but does
        // not fire OnShow.
        if (v) {
            activateForm(this);
            PlaceOpeningForm(*this);
        }
        return;
    }
    if (v) {
        // OnCreate runs before the centring, so a size it sets is the one that is centred.
        DoCreate();
        if (Position == poScreenCenter || Position == poDesktopCenter)
            SetBounds((Screen->Width() - Width()) / 2, (Screen->Height() - Height()) / 2, Width(), Height());
        SetVisibleFlag(true);
        showWindow();
        if (OnShow) OnShow(this);
        if (!Visible()) return; // OnShow hid it again
        // The focus starts on the first control in tab order, unless the
        // form keeps one that can still take it.
        if (!activeControl_ || !activeControl_->CanFocus())
            if (TWinControl* first = FindNextControl(nullptr, true)) SetActiveControl(first);
        if (windowState_ != wsMinimized) activateForm(this);
        // Where its handlers put it, on the screen and clear of the windows on top.
        if (Visible()) PlaceOpeningForm(*this);
    } else {
        // OnHide runs while the form still counts as visible. The activation moves on last, when
        // the flag is off and the window is gone.
        if (OnHide) OnHide(this);
        SetVisibleFlag(false);
        hideWindow();
        deactivateForm(this);
    }
}

void TForm::Show() { SetVisible(true); }
void TForm::Hide() { SetVisible(false); }

bool TForm::CloseQuery()
{
    bool can = true;
    if (OnCloseQuery) OnCloseQuery(this, can);
    return can;
}

void TForm::Close()
{
    // A modal form only records the result here. The loop in ShowModal then asks CloseQuery and
    // OnClose, so they run once and from one place.
    if (modal_) {
        modalResult_ = mrCancel;
        return;
    }
    if (!CloseQuery()) return;
    TCloseAction action = caHide;
    if (OnClose) OnClose(this, action);
    if (action == caNone) return;
    // Closing the main form ends the program for any action except caNone, caMinimize included.
    if (Application->MainForm() == this) {
        Application->Terminate();
    } else if (action == caHide) {
        Hide();
    } else if (action == caMinimize) {
        SetWindowState(wsMinimized);
    } else {
        Release();
    }
}

void TForm::Release()
{
    // The form is only queued, because the caller may be one of its own handlers. freeing_ keeps a
    // second call from queuing it again, which would delete it twice.
    Hide();
    if (freeing_) return;
    freeing_ = true;
    Application->released_.push_back(this);
}

TModalResult TForm::ShowModal()
{
    if (Visible() || modal_) throw EInvalidOperation(QStringLiteral("Cannot make a visible window modal"));
    DoCreate();
    TApplication& app = *Application;
    // Only forms that were enabled are remembered. If dialog A has disabled the main form and then
    // opens B, B disables A alone, and its end leaves the main form disabled for A.
    std::vector<TForm*> disabled;
    for (TForm* f : Screen->forms_)
        if (f != this && f->Enabled()) {
            f->SetEnabled(false);
            disabled.push_back(f);
        }
    auto restore = [&] {
        // A form may have been destroyed while the dialog ran, so each pointer is looked up among
        // the living forms before it is used.
        for (TForm* f : disabled)
            if (std::find(Screen->forms_.begin(), Screen->forms_.end(), f) != Screen->forms_.end())
                f->SetEnabled(true);
    };
    modal_ = true;
    modalResult_ = mrNone;
    // ModalDriver gets at most one call for each ShowModal; this remembers that it has had its
    // turn.
    bool driven = false;
    try {
        Show();
        for (;;) {
            // Termination cancels the form without asking CloseQuery or firing OnClose.
            if (app.Terminated()) {
                modalResult_ = mrCancel;
                break;
            }
            if (modalResult_ != mrNone) {
                // The class library's CloseModal: the form may refuse.
                if (CloseQuery()) {
                    TCloseAction action = caHide;
                    if (OnClose) OnClose(this, action);
                    if (action != caNone) break;
                }
                // Without a front end, with the driver used up and nothing queued, no one could
                // give another answer, so a refused close ends the loop anyway with the result
                // kept. Otherwise the result is cleared and the form runs on.
                if (!app.FrontEnd() && driven && app.PendingMessages() == 0) break;
                modalResult_ = mrNone;
                continue;
            }
            if (app.FrontEnd()) {
                // On screen the driver answers once the form is up, from
                // inside its loop; without one the user does.
                if (!driven && app.ModalDriver && app.PendingMessages() == 0) {
                    driven = true;
                    app.ModalDriver(this);
                } else {
                    app.HandleMessage();
                }
            } else if (app.PendingMessages() > 0) {
                app.ProcessMessages();
            } else if (!driven && app.ModalDriver) {
                driven = true;
                app.ModalDriver(this);
            } else {
                // Headless and nothing left to answer the form.
                driven = true;
                modalResult_ = mrCancel;
            }
        }
    } catch (...) {
        // An exception leaves through the same clean-up as a normal end: the other forms are
        // enabled again and this one is hidden.
        modal_ = false;
        restore();
        Hide();
        throw;
    }
    // The other forms are enabled before this one is hidden, because nextActive passes over
    // disabled forms that are not modal and might otherwise find no successor.
    restore();
    modal_ = false;
    Hide();
    return modalResult_;
}

TCanvas* TForm::Canvas()
{
    if (!canvas_) {
        canvas_ = std::make_unique<TCanvas>([this] {
            // The image follows the client size when the canvas next asks for it. Earlier drawing
            // is kept from the top left corner; new area gets the form's colour, and what no
            // longer fits is cut off.
            if (canvasImage_.width() != ClientWidth() || canvasImage_.height() != ClientHeight()) {
                QImage img(std::max(1, ClientWidth()), std::max(1, ClientHeight()), QImage::Format_RGB32);
                img.fill(toQColor(color_));
                if (!canvasImage_.isNull()) {
                    QPainter p(&img);
                    p.drawImage(0, 0, canvasImage_);
                }
                canvasImage_ = img;
            }
            return &canvasImage_;
        });
        // Font and brush colour are copied once, when the canvas is created.
        canvas_->Font.Assign(font_);
        canvas_->Brush.Color = color_;
        canvas_->OnChange = [this] {
            if (FormView* v = formView()) v->repaint();
        };
    }
    return canvas_.get();
}

QImage TForm::GetFormImage()
{
    // On screen the window is created if need be and its client area is grabbed. Without a view
    // the picture holds only the form's colour and what was drawn on the canvas, not the controls.
    if (Application->FrontEnd()) {
        Realize(nullptr);
        if (FormView* v = formView()) return v->grabClient();
    }
    QImage img(std::max(1, ClientWidth()), std::max(1, ClientHeight()), QImage::Format_RGB32);
    img.fill(toQColor(color_));
    if (canvas_) {
        QPainter p(&img);
        p.drawImage(0, 0, *canvas_->image());
    }
    return img;
}

void TForm::Print()
{
    const QImage img = GetFormImage();
    TPrinter* p = Printer();
    p->Title = text_;
    p->BeginDoc();
    TBitmap bmp;
    bmp.setImage(img);
    // Scales by the ratio of resolutions so that the print keeps the form's size. A 320 pixel wide
    // image at 96 per inch becomes 2000 dots on a printer with 600.
    const double scale = double(p->PixelsPerInch) / Screen->PixelsPerInch();
    p->Canvas()->StretchDraw(Bounds(0, 0, int(img.width() * scale), int(img.height() * scale)), bmp);
    p->EndDoc();
}

void TForm::Resized() { TControl::Resized(); }

void TForm::TextChanged() {}

namespace {

// Depth first through the visible, enabled controls, in creation order.
TControl* findDialogButton(const TWinControl& parent, bool enter)
{
    for (int i = 0; i < parent.ControlCount(); ++i) {
        TControl* c = parent.Controls(i);
        // A hidden or disabled container takes all the controls inside it out of the search.
        if (!c->Visible() || !c->Enabled()) continue;
        if (auto* b = dynamic_cast<TButton*>(c); b && (enter ? b->Default : b->Cancel)) return b;
        if (auto* b = dynamic_cast<TSpeedButton*>(c); b && (enter ? b->Default : b->Cancel)) return b;
        // A container is searched at its own place in the order, so a button inside an early panel
        // comes before a later button beside that panel.
        if (auto* w = dynamic_cast<TWinControl*>(c))
            if (TControl* b = findDialogButton(*w, enter)) return b;
    }
    return nullptr;
}

} // namespace

TControl* TForm::DialogButton(bool enter) const { return findDialogButton(*this, enter); }

bool TForm::AnswersEscape() const { return CloseOnEscape || DialogButton(false); }

bool TForm::DialogKey(char16_t key)
{
    // Handles Enter (13) and Escape (27); the result tells whether the key was used.
    if (key != 13 && key != 27) return false;
    TControl* button = nullptr;
    if (key == 13) {
        // A push button with the focus is the one Enter presses.
        if (auto* focused = dynamic_cast<TButton*>(activeControl_); focused && focused->CanFocus())
            button = focused;
        else
            button = DialogButton(true);
    } else {
        button = DialogButton(false);
    }
    if (button) {
        button->UserClick();
        return true;
    }
    // Reached only when no cancel button took the key, so such a button has priority over
    // CloseOnEscape.
    if (key == 27 && CloseOnEscape && Visible()) {
        Close();
        return true;
    }
    return false;
}

void TForm::ScreenActivated()
{
    if (!Visible()) return;
    if (Screen->ActiveForm() != this) activateForm(this);
    // Visibility is tested again because a handler of the activation above may have hidden the
    // form.
    if (OnScreenActivate && Visible()) OnScreenActivate(this);
}

// ---- Form window ------------------------------------------------------------------------

FormView* TForm::formView() const { return dynamic_cast<FormView*>(View()); }

void TForm::showWindow()
{
    TApplication& app = *Application;
    // The first form shown attaches the front end if Initialize has not. If there is none, the
    // form is visible in its state only.
    if (!app.FrontEnd()) app.AttachFrontEnd();
    if (!app.FrontEnd()) return;
    Realize(nullptr);
    if (FormView* v = formView()) v->showWindow();
}

void TForm::hideWindow()
{
    if (FormView* v = formView()) v->hideWindow();
}

// ---- TScreen ---------------------------------------------------------------------------------

TScreen::TScreen() = default;
TScreen::~TScreen() = default;

int TScreen::Width() const
{
    // A size given to SetSize comes first, then the primary screen's, then 1024 by 768 when there
    // is no front end.
    if (width_ > 0) return width_;
    if (gApplication && gApplication->FrontEnd())
        if (QScreen* s = QGuiApplication::primaryScreen()) return s->geometry().width();
    return 1024;
}

int TScreen::Height() const
{
    if (height_ > 0) return height_;
    if (gApplication && gApplication->FrontEnd())
        if (QScreen* s = QGuiApplication::primaryScreen()) return s->geometry().height();
    return 768;
}

void TScreen::SetSize(int w, int h)
{
    width_ = w;
    height_ = h;
}

void TScreen::SetCursor(TCursor c)
{
    if (c == cursor_) return;
    // Qt keeps override cursors on a stack. One is pushed when leaving crDefault and replaced
    // after that, so the stack does not grow, and going back to crDefault empties it.
    const bool had = cursor_ != crDefault;
    cursor_ = c;
    if (!gApplication || !gApplication->FrontEnd()) return;
    if (c == crDefault) {
        while (QGuiApplication::overrideCursor()) QGuiApplication::restoreOverrideCursor();
    } else if (had && QGuiApplication::overrideCursor()) {
        QGuiApplication::changeOverrideCursor(toQCursor(c));
    } else {
        QGuiApplication::setOverrideCursor(toQCursor(c));
    }
}

void TScreen::SetCursors(TCursor index, const QCursor& cursor)
{
    // Setting an index again destroys the previous cursor, and with it a pointer obtained earlier
    // from Cursors.
    cursors_[index] = std::make_unique<QCursor>(cursor);
}

const QCursor* TScreen::Cursors(TCursor index) const
{
    auto it = cursors_.find(index);
    return it == cursors_.end() ? nullptr : it->second.get();
}

QCursor TScreen::toQCursor(TCursor c) const
{
    // A cursor set by the program comes before the built-in shape with the same index.
    if (const QCursor* own = Cursors(c)) return *own;
    switch (c) {
    case crNone: return QCursor(Qt::BlankCursor);
    case crCross: return QCursor(Qt::CrossCursor);
    case crIBeam: return QCursor(Qt::IBeamCursor);
    case crSizeNESW: return QCursor(Qt::SizeBDiagCursor);
    case crSizeNS:
    case crVSplit: return QCursor(Qt::SizeVerCursor);
    case crSizeNWSE: return QCursor(Qt::SizeFDiagCursor);
    case crSizeWE:
    case crHSplit: return QCursor(Qt::SizeHorCursor);
    case crUpArrow: return QCursor(Qt::UpArrowCursor);
    case crHourGlass:
    case crSQLWait: return QCursor(Qt::WaitCursor);
    case crDrag:
    case crMultiDrag: return QCursor(Qt::DragCopyCursor);
    case crNoDrop:
    case crNo: return QCursor(Qt::ForbiddenCursor);
    case crAppStart: return QCursor(Qt::BusyCursor);
    case crHelp: return QCursor(Qt::WhatsThisCursor);
    case crHandPoint: return QCursor(Qt::PointingHandCursor);
    case crSizeAll: return QCursor(Qt::SizeAllCursor);
    default: return QCursor(Qt::ArrowCursor);
    }
}

TWinControl* TScreen::ActiveControl() const { return activeForm_ ? activeForm_->ActiveControl() : nullptr; }

TForm* TScreen::Forms(int index) const
{
    if (index < 0 || index >= FormCount()) throw EListError(index);
    return forms_[size_t(index)];
}

// ---- TApplication ------------------------------------------------------------------------------

TApplication::TApplication() : TComponent(nullptr) {}

TApplication::~TApplication()
{
    // Forms go last created first; OnDestroy runs while every form exists.
    for (int i = ComponentCount() - 1; i >= 0; --i)
        if (auto* f = dynamic_cast<TForm*>(Components(i)))
            if (f->OnDestroy) {
                // A std::exception is swallowed, since it must not leave a destructor and the
                // remaining forms still have to get their OnDestroy.
                try {
                    f->OnDestroy(f);
                } catch (const std::exception&) {}
            }
    while (ComponentCount() > 0) delete Components(ComponentCount() - 1);
    // Released forms that had this object as owner are already deleted by now. Only those still in
    // the screen's list remain to be freed.
    for (TForm* f : released_)
        if (gScreen && std::find(gScreen->forms_.begin(), gScreen->forms_.end(), f) != gScreen->forms_.end())
            delete f;
}

void TApplication::Initialize()
{
    if (QCoreApplication::instance()) ExeName = QCoreApplication::applicationFilePath();
    AttachFrontEnd();
}

void TApplication::formCreated(TForm* f)
{
    // OnCreate runs before the main form is chosen, so a form that passes through here during the
    // first form's OnCreate becomes the main form.
    f->DoCreate();
    if (!mainForm_) mainForm_ = f;
}

void TApplication::Run()
{
    if (mainForm_ && ShowMainForm && !mainForm_->Visible()) mainForm_->Show();
    // Tested after Show, which may have attached the front end. Without one, Run returns as soon
    // as the queue is empty.
    if (frontEnd_) {
        while (!terminated_) {
            HandleMessage();
            // Back at the outermost level no handler is on the stack: the
            // objects whose deletion was queued from outside any event go now.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    } else {
        while (!terminated_ && !queue_.empty()) runPosted();
    }
}

void TApplication::Terminate()
{
    terminated_ = true;
    wake();
}

void TApplication::runPosted()
{
    while (!queue_.empty()) {
        // The action leaves the queue before it runs, because it may handle messages itself and
        // would otherwise be started again. Actions it posts are run in this same loop, and an
        // exception does not stop those behind it.
        std::function<void()> action = std::move(queue_.front());
        queue_.pop_front();
        try {
            action();
        } catch (const std::exception& e) {
            HandleException(e);
        }
    }
}

void TApplication::ProcessMessages()
{
    ++gProcessDepth;
    try {
        if (frontEnd_) QCoreApplication::processEvents(QEventLoop::AllEvents);
        runPosted();
    } catch (...) {
        --gProcessDepth;
        throw;
    }
    --gProcessDepth;
    // The list is swapped out first, so a form released by a destructor goes into a fresh list and
    // does not disturb the loop. Nested calls leave the deletion to the outermost one.
    if (gProcessDepth == 0 && !released_.empty()) {
        std::vector<TForm*> gone;
        gone.swap(released_);
        for (TForm* f : gone) delete f;
    }
}

void TApplication::HandleMessage()
{
    // Waits only when nothing is queued; otherwise a posted action would lie there until the next
    // event.
    if (frontEnd_ && queue_.empty()) {
        // The handlers of the events waited for count as inside the loop: a
        // form one of them releases goes only when it has returned.
        ++gProcessDepth;
        try {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        } catch (...) {
            --gProcessDepth;
            throw;
        }
        --gProcessDepth;
    }
    ProcessMessages();
}

void TApplication::Post(std::function<void()> action)
{
    // The action never runs from inside Post, only later from the message loop.
    queue_.push_back(std::move(action));
    wake();
}

void TApplication::Activate()
{
    // The flag lets the events fire only on a real change of state.
    if (active_) return;
    active_ = true;
    if (OnActivate) OnActivate(this);
}

void TApplication::Deactivate()
{
    if (!active_) return;
    active_ = false;
    if (OnDeactivate) OnDeactivate(this);
}

void TApplication::Minimize()
{
    if (minimized_) return;
    minimized_ = true;
    Deactivate();
    if (frontEnd_)
        for (TForm* f : Screen->forms_)
            if (FormView* v = f->formView(); v && f->Visible()) v->minimize();
    if (OnMinimize) OnMinimize(this);
}

void TApplication::Restore()
{
    if (!minimized_) return;
    minimized_ = false;
    // Minimize leaves each form's own WindowState alone, so a form that was minimized by itself
    // can be told apart here and stays down.
    if (frontEnd_)
        for (TForm* f : Screen->forms_)
            if (FormView* v = f->formView(); v && f->Visible() && f->WindowState() != wsMinimized)
                v->restore();
    if (OnRestore) OnRestore(this);
    Activate();
}

void TApplication::BringToFront()
{
    if (minimized_) Restore();
    if (TForm* f = Screen->ActiveForm()) f->Show();
}

int TApplication::MessageBox(const QString& text, const QString& caption, int flags)
{
    return promptService().MessageBox(text, caption, flags);
}

bool TApplication::HelpJump(const QString& topic) { return win::helpService().showTopic(HelpFile, topic); }

bool TApplication::HelpContext(int context)
{
    return win::helpService().showTopic(HelpFile, QString::number(context));
}

// Without a handler every command is allowed.
bool TApplication::CommandAllowed(TObject* Sender) { return !OnCommand || OnCommand(Sender); }

void TApplication::HandleException(const std::exception& e)
{
    if (OnException)
        OnException(this, e);
    else
        ShowException(e);
}

void TApplication::ShowException(const std::exception& e)
{
    // The class library ends the text with a full stop unless it ends in
    // punctuation already.
    QString text = QString::fromUtf8(e.what());
    // The comparison is by character code. Letters and digits lie above the full stop, so "Disk
    // full" becomes "Disk full.", while text ending in "!" or "." stays as it is.
    if (!text.isEmpty() && text.back() > QLatin1Char('.')) text += QLatin1Char('.');
    promptService().ShowError(text, Title.isEmpty() ? win::translated("Error") : Title);
}

void TApplication::wake()
{
    // The event loop waiting in HandleMessage returns to run the queue.
    if (frontEnd_) QTimer::singleShot(0, QCoreApplication::instance(), [] {});
}

bool TApplication::AttachFrontEnd()
{
    if (frontEnd_) return true;
    if (!backend::available()) return false;
    // Set before attaching, so a call that comes back here from inside returns at once.
    frontEnd_ = true;
    backend::attach();
    return true;
}

} // namespace vcl
