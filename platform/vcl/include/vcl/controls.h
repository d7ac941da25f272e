// Controls of the census window layer.
//
// A control is a C++ object that owns its state (bounds, caption, visibility,
// items, ...) with the class library's semantics; tests drive it without a
// screen. When the Qt front end is attached (Application, once a QApplication
// exists and a form is shown), every control gets a mirror (a ControlView,
// vcl/controlview.h) chosen by the control's kind; model changes reach the
// mirror through Changed(), user input on the mirror comes back into the
// object as the class library would deliver it (the User... methods).
//
// Writing a control in another folder (map, sheet, chart):
//
//   class TMapLT : public vcl::TWinControl {
//   public:
//       explicit TMapLT(vcl::TComponent* owner) : TWinControl(owner) {}
//   };
//
//   and, in the source that defines it, its row in the front end's table of
//   mirrors: the widget that shows it (vcl/qt/widgetmirror.h).
//
//   - Construct with the form (or another component) as owner and set
//     Parent to the form or a panel: `m = new TMapLT(form); m->SetParent(form);`.
//     The owner deletes it; a parent deletes its child controls first.
//   - Call Changed() after a state change the screen should show; it does
//     nothing while the control has no mirror.
//   - Mouse input on the mirror widget reaches MouseDown / MouseMove /
//     MouseUp / Click of the object (and so OnMouseDown etc.) through the
//     front end's input filter, with pixel coordinates of the control.
//     Override WantsSyntheticClick() to return false when your widget
//     reports clicks itself.
//   - Widget() is null while headless; never assume a mirror exists.
#pragma once

#include "vcl/classes.h"
#include "vcl/controlview.h"
#include "vcl/graphics.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QWidget;

namespace vcl {

class TWinControl;
class TForm;
class TPopupMenu;

enum TMouseButton { mbLeft, mbRight, mbMiddle };
enum TShiftFlag : unsigned {
    ssShift = 1,
    ssAlt = 2,
    ssCtrl = 4,
    ssLeft = 8,
    ssRight = 16,
    ssMiddle = 32,
    ssDouble = 64
};
using TShiftState = unsigned;

using TMouseEvent =
    std::function<void(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y)>;
using TMouseMoveEvent = std::function<void(TObject* Sender, TShiftState Shift, int X, int Y)>;
using TKeyPressEvent = std::function<void(TObject* Sender, char16_t& Key)>;
using TKeyEvent = std::function<void(TObject* Sender, std::uint16_t& Key, TShiftState Shift)>;

// Cursors. The program adds its own at -28 .. -31 through Screen->SetCursors.
using TCursor = int;
constexpr TCursor crDefault = 0, crNone = -1, crArrow = -2, crCross = -3, crIBeam = -4, crSizeNESW = -6,
                  crSizeNS = -7, crSizeNWSE = -8, crSizeWE = -9, crUpArrow = -10, crHourGlass = -11,
                  crDrag = -12, crNoDrop = -13, crHSplit = -14, crVSplit = -15, crMultiDrag = -16,
                  crSQLWait = -17, crNo = -18, crAppStart = -19, crHelp = -20, crHandPoint = -21,
                  crSizeAll = -22;

enum TAlignment { taLeftJustify, taRightJustify, taCenter };
enum TFormBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };
// The border of an edit or a memo: bsSingle (the default) or bsNone.
using TBorderStyle = TFormBorderStyle;
enum TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient };
enum TDragMode { dmManual, dmAutomatic };
enum TDragState { dsDragEnter, dsDragLeave, dsDragMove };

class TControl;
class TDragObject : public TObject {};

using TDragOverEvent =
    std::function<void(TObject* Sender, TObject* Source, int X, int Y, TDragState State, bool& Accept)>;
using TDragDropEvent = std::function<void(TObject* Sender, TObject* Source, int X, int Y)>;
using TStartDragEvent = std::function<void(TObject* Sender, TDragObject*& DragObject)>;
using TEndDragEvent = std::function<void(TObject* Sender, TObject* Target, int X, int Y)>;

class TControl : public TComponent {
public:
    explicit TControl(TComponent* AOwner);
    ~TControl() override;

    TWinControl* Parent() const { return parent_; }
    virtual void SetParent(TWinControl* p);

    int Left() const { return left_; }
    int Top() const { return top_; }
    int Width() const { return width_; }
    int Height() const { return height_; }
    void SetLeft(int v) { SetBounds(v, top_, width_, height_); }
    void SetTop(int v) { SetBounds(left_, v, width_, height_); }
    void SetWidth(int v) { SetBounds(left_, top_, v, height_); }
    void SetHeight(int v) { SetBounds(left_, top_, width_, v); }
    // Runs OnResize when the size changes (controls that have one).
    virtual void SetBounds(int l, int t, int w, int h);
    TRect BoundsRect() const { return Bounds(left_, top_, width_, height_); }
    // Docks the control to a side of its parent's client area (or fills it);
    // the parent places it again whenever its size changes.
    TAlign Align() const { return align_; }
    void SetAlign(TAlign v);
    virtual int ClientWidth() const { return width_; }
    virtual int ClientHeight() const { return height_; }
    void SetClientWidth(int v);
    void SetClientHeight(int v);
    // Screen position of the control's client point (0, 0).
    virtual TPoint ClientOrigin() const;
    TPoint ClientToScreen(TPoint p) const;
    TPoint ScreenToClient(TPoint p) const;

    // The control's own flag; it is on screen when its parents are shown too.
    bool Visible() const { return visible_; }
    virtual void SetVisible(bool v);
    virtual void Show();
    virtual void Hide();
    bool Showing() const;
    bool Enabled() const { return enabled_; }
    virtual void SetEnabled(bool v);

    // Caption and Text are one value, as in the class library.
    QString Caption() const { return text_; }
    void SetCaption(const QString& v) { SetText(v); }
    QString Text() const { return text_; }
    virtual void SetText(const QString& v);

    QString Hint() const { return hint_; }
    void SetHint(const QString& v);
    bool ShowHint = true;
    TColor Color() const { return color_; }
    // A colour set on the control itself stops it following its parent.
    void SetColor(TColor v);
    // With ParentColor the control takes its parent's colour, now and
    // whenever the parent's colour changes (labels start so).
    bool ParentColor() const { return parentColor_; }
    void SetParentColor(bool v);
    TFont* Font() { return &font_; }
    const TFont* Font() const { return &font_; }
    bool ParentFont() const { return parentFont_; }
    void SetParentFont(bool v);
    TCursor Cursor() const { return cursor_; }
    void SetCursor(TCursor v);
    TPopupMenu* PopupMenu = nullptr;

    TNotifyEvent OnClick;
    TNotifyEvent OnDblClick;
    TMouseEvent OnMouseDown;
    TMouseEvent OnMouseUp;
    TMouseMoveEvent OnMouseMove;
    TNotifyEvent OnResize;

    // Drag and drop between controls. With dmAutomatic a user's drag starts
    // from the control by itself; DragTo plays a whole drag (start, drag over
    // the target, drop if it accepts, end).
    TDragMode DragMode = dmManual;
    TDragOverEvent OnDragOver;
    TDragDropEvent OnDragDrop;
    TStartDragEvent OnStartDrag;
    TEndDragEvent OnEndDrag;
    void BeginDrag(bool immediate);
    bool Dragging() const { return dragging_; }
    // Drops on `target` at its point (x, y); returns whether it accepted.
    bool DragTo(TControl* target, int x, int y);
    // The target asked whether it takes `source` (OnDragOver; without a
    // handler nothing is accepted).
    bool DragOver(TObject* source, int x, int y, TDragState state);
    void DragDrop(TObject* source, int x, int y);
    void EndDrag(TObject* target, int x, int y);

    // Runs OnClick (nothing else, as the class library's Click does).
    virtual void Click();
    virtual void DblClick();
    // Mouse input as it arrives from the screen (or a test): coordinates are
    // pixels of this control. A right button press shows PopupMenu.
    virtual void MouseDown(TMouseButton b, TShiftState s, int x, int y);
    virtual void MouseUp(TMouseButton b, TShiftState s, int x, int y);
    virtual void MouseMove(TShiftState s, int x, int y);
    // A user's click: what a left press and release on the control do
    // (grouped buttons change Down, check boxes toggle, ...). Ignored while
    // the control or its form is disabled.
    virtual void UserClick();

    // The form this control is on (itself for a form), or nullptr.
    TForm* ParentForm() const;

    // ---- Front end ----
    // The mirror on screen; nullptr while headless (and once the toolkit
    // destroyed its widget).
    ControlView* View() const;
    QWidget* Widget() const;
    // Creates the mirror of this control (and its children) inside `parent`
    // through the front end, unless it has one.
    void Realize(QWidget* parent);
    // Tells the mirror to show the model's state; does nothing when headless.
    void Changed();
    // True while the mirror shows the model's state (its widget's signals
    // then come from the model, not from the user).
    bool Syncing() const { return syncing_; }
    // Whether the front end turns a left press and release on the mirror
    // into UserClick(); false for controls whose widget reports its clicks.
    virtual bool WantsSyntheticClick() const { return true; }
    // Runs a user action so that an exception reaches the application's
    // error box instead of unwinding through the toolkit.
    void guarded(const std::function<void()>& action);

protected:
    virtual void RealizeChildren() {}
    virtual void FontChanged();
    virtual void ColorChanged() {}
    virtual void Resized();
    virtual void TextChanged() {}
    // Sets the Visible flag without anything else (forms do their own showing).
    void SetVisibleFlag(bool v) { visible_ = v; }

    QString text_;
    TFont font_;
    TColor color_ = clBtnFace;
    bool parentFont_ = true;
    bool parentColor_ = false;

private:
    friend class TWinControl;
    std::unique_ptr<ControlView> view_;
    TWinControl* parent_ = nullptr;
    int left_ = 0, top_ = 0, width_ = 0, height_ = 0;
    bool visible_ = true;
    bool enabled_ = true;
    QString hint_;
    TCursor cursor_ = crDefault;
    TAlign align_ = alNone;
    bool dragging_ = false;
    bool syncing_ = false;
    bool inFontChange_ = false;
    // Sets the colour without touching ParentColor.
    void applyColor(TColor v);
};

// A control that cannot take the focus (labels, speed buttons, images).
class TGraphicControl : public TControl {
public:
    using TControl::TControl;
};

// A control that can hold other controls and take the focus.
class TWinControl : public TControl {
public:
    explicit TWinControl(TComponent* AOwner);
    ~TWinControl() override;

    int ControlCount() const { return int(controls_.size()); }
    // Throws EListError when out of range.
    TControl* Controls(int index) const;
    void InsertControl(TControl* c);
    void RemoveControl(TControl* c);

    // Focus inside the control's form: OnExit of the control that had it,
    // then OnEnter of this one. Raises EInvalidOperation ("Cannot focus a
    // disabled or invisible window") when the control or its form is not
    // shown and enabled.
    virtual void SetFocus();
    bool Focused() const;
    virtual bool CanFocus() const;
    // Tab goes through a parent's child controls in the order they stand:
    // row by row from the top (controls whose tops lie within the first
    // one's height share a row), left to right in a row. A TabOrder of 0 or
    // more puts the control at that place among its siblings instead.
    int TabOrder = -1;
    // Containers (panels, group boxes, pages) take no focus themselves;
    // Tab passes through their controls in their place.
    bool TabStop = true;
    // The child controls in tab order, each followed by its own children.
    std::vector<TWinControl*> TabOrderList() const;
    // The control that Tab (`forward`) or Shift+Tab reaches after `current`
    // among this control's tab order list, going round at the end: the next
    // one that can take the focus (and has TabStop, when `checkTabStop`);
    // nullptr when none can. `current` nullptr starts at the first or last.
    TWinControl* FindNextControl(TWinControl* current, bool forward, bool checkTabStop = true) const;
    // Focuses the control FindNextControl finds.
    void SelectNext(TWinControl* current, bool forward, bool checkTabStop = true);

    TNotifyEvent OnEnter;
    TNotifyEvent OnExit;
    TKeyPressEvent OnKeyPress;
    TKeyEvent OnKeyDown;
    TKeyEvent OnKeyUp;

    // A typed character: the form's OnKeyPress first when KeyPreview is on,
    // then this control's. A handler may change the key or set it to 0 to
    // swallow it. Returns the key that remains.
    virtual char16_t KeyPress(char16_t key);
    virtual void KeyDown(std::uint16_t& key, TShiftState s);
    virtual void KeyUp(std::uint16_t& key, TShiftState s);

    // Called by the front end when its widget gets the keyboard focus.
    void FocusFromScreen();

    // Places the aligned child controls in the client area.
    void Realign();

    // The widget that holds the mirrors of the child controls.
    QWidget* ClientWidget() const;

protected:
    void RealizeChildren() override;
    void FontChanged() override;
    void ColorChanged() override;

private:
    friend class TControl;
    friend class TForm;
    std::vector<TControl*> controls_;
    bool realigning_ = false;
};

// Focus changes within one form (the form's ActiveControl).
void setFocusedControl(TForm* form, TWinControl* c);

} // namespace vcl
