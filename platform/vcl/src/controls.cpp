/*
 * Implements the base behaviour of visual controls: the parent and child tree, geometry and
 * alignment, inherited font and colour, focus, tab order, drag events and the link to Qt widgets.
 * Setters store a value and call Changed, which updates the view if there is one, so a control
 * works without a widget and can be given one later by Realize. InsertControl and RemoveControl
 * keep a container's controls_ and the child's parent_ in step, and Realign shares out the client
 * area. The focused control is kept in the form's activeControl_, and setFocusedControl also fires
 * the exit and enter events.
 */
#include "vcl/controls.h"

#include "backend.h"

#include "vcl/forms.h"
#include "vcl/menus.h"

#include <algorithm>

namespace vcl {

// ---- TControl ------------------------------------------------------------------------

TControl::TControl(TComponent* AOwner) : TComponent(AOwner)
{
    // Font changes made by callers and copies pushed down by a parent both arrive here;
    // inFontChange_ is what tells FontChanged which of the two it is.
    font_.OnChange = [this] { FontChanged(); };
}

TControl::~TControl()
{
    // The parent has to let go first, because RemoveControl calls detach on the view and so needs
    // it alive.
    if (parent_) parent_->RemoveControl(this);
    view_.reset();
}

void TControl::SetParent(TWinControl* p)
{
    if (p == parent_) return;
    if (p == this) throw EInvalidOperation(QStringLiteral("A control cannot have itself as its parent"));
    if (parent_) parent_->RemoveControl(this);
    if (p) p->InsertControl(this);
}

void TControl::SetBounds(int l, int t, int w, int h)
{
    // Clamping comes before the comparison, so asking for width -5 on a control of width 0 counts
    // as no change.
    w = std::max(0, w);
    h = std::max(0, h);
    if (l == left_ && t == top_ && w == width_ && h == height_) return;
    const bool resized = w != width_ || h != height_;
    left_ = l;
    top_ = t;
    width_ = w;
    height_ = h;
    Changed();
    // The parent may move an aligned control again from inside this call. The equality test above
    // and the parent's realigning_ flag keep that from recursing without end.
    if (parent_ && align_ != alNone) parent_->Realign();
    if (resized) {
        // Children are laid out before Resized, so an OnResize handler sees them in their new
        // places.
        if (auto* w = dynamic_cast<TWinControl*>(this)) w->Realign();
        Resized();
    }
}

void TControl::SetAlign(TAlign v)
{
    if (v == align_) return;
    align_ = v;
    if (parent_) parent_->Realign();
}

void TControl::Resized()
{
    if (OnResize) OnResize(this);
}

// Adds the present difference between outer and client size: a control 100 wide with a client
// width of 96 becomes 204 wide when 200 is asked for.
void TControl::SetClientWidth(int v) { SetWidth(v + (Width() - ClientWidth())); }
void TControl::SetClientHeight(int v) { SetHeight(v + (Height() - ClientHeight())); }

TPoint TControl::ClientOrigin() const
{
    // The topmost control's own position serves as the screen origin, and each level below adds
    // its offset: a form at x 100, a panel at 10 and a button at 5 give 115.
    if (!parent_) return {left_, top_};
    const TPoint p = parent_->ClientOrigin();
    return {p.x + left_, p.y + top_};
}

TPoint TControl::ClientToScreen(TPoint p) const
{
    const TPoint o = ClientOrigin();
    return {p.x + o.x, p.y + o.y};
}

TPoint TControl::ScreenToClient(TPoint p) const
{
    const TPoint o = ClientOrigin();
    return {p.x - o.x, p.y - o.y};
}

void TControl::SetVisible(bool v)
{
    if (v == visible_) return;
    visible_ = v;
    Changed();
    // Realign skips hidden controls, so showing or hiding an aligned one changes the room its
    // siblings get.
    if (parent_ && align_ != alNone) parent_->Realign();
}

void TControl::Show() { SetVisible(true); }
void TControl::Hide() { SetVisible(false); }

bool TControl::Showing() const
{
    // visible_ holds only the control's own wish; it shows only if all its ancestors are visible
    // too.
    for (const TControl* c = this; c; c = c->parent_)
        if (!c->visible_) return false;
    return true;
}

void TControl::SetEnabled(bool v)
{
    if (v == enabled_) return;
    enabled_ = v;
    Changed();
}

void TControl::SetText(const QString& v)
{
    if (v == text_) return;
    text_ = v;
    Changed();
    TextChanged();
}

void TControl::SetHint(const QString& v)
{
    if (v == hint_) return;
    hint_ = v;
    Changed();
}

void TControl::SetColor(TColor v)
{
    // An explicit colour ends the link to the parent. Parents hand colours down through applyColor
    // instead, which leaves parentColor_ set.
    parentColor_ = false;
    applyColor(v);
}

void TControl::applyColor(TColor v)
{
    if (v == color_) return;
    color_ = v;
    // In a container this passes the colour on to the children that follow it, so one change runs
    // down the whole branch.
    ColorChanged();
    Changed();
}

void TControl::SetParentColor(bool v)
{
    parentColor_ = v;
    // Switching the link on takes over the parent's colour at once; switching it off keeps the
    // current colour.
    if (v && parent_) applyColor(parent_->Color());
}

void TControl::SetParentFont(bool v)
{
    parentFont_ = v;
    if (v && parent_) {
        inFontChange_ = true;
        font_.Assign(*parent_->Font());
        inFontChange_ = false;
        FontChanged();
    }
}

void TControl::FontChanged()
{
    // A font set on the control itself stops it following its parent.
    if (!inFontChange_) parentFont_ = false;
    Changed();
}

void TControl::SetCursor(TCursor v)
{
    if (v == cursor_) return;
    cursor_ = v;
    Changed();
}

void TControl::Click()
{
    if (OnClick) OnClick(this);
}

void TControl::DblClick()
{
    if (!Application->CommandAllowed(this)) return;
    if (OnDblClick) OnDblClick(this);
}

void TControl::MouseDown(TMouseButton b, TShiftState s, int x, int y)
{
    if (OnMouseDown) OnMouseDown(this, b, s, x, y);
    // PopupMenu is read after the handler has run, so OnMouseDown can still replace the menu or
    // turn AutoPopup off.
    if (b == mbRight && PopupMenu && PopupMenu->AutoPopup) {
        const TPoint p = ClientToScreen({x, y});
        PopupMenu->PopupComponent = this;
        PopupMenu->Popup(p.x, p.y);
    }
}

void TControl::MouseUp(TMouseButton b, TShiftState s, int x, int y)
{
    if (OnMouseUp) OnMouseUp(this, b, s, x, y);
}

void TControl::MouseMove(TShiftState s, int x, int y)
{
    if (OnMouseMove) OnMouseMove(this, s, x, y);
}

// Entry point for a click made by the user. Click runs the handler without conditions, while this
// one does nothing if the control or an ancestor is disabled or the application refuses the
// command.
void TControl::UserClick()
{
    for (const TControl* c = this; c; c = c->parent_)
        if (!c->enabled_) return;
    if (!Application->CommandAllowed(this)) return;
    Click();
}

TForm* TControl::ParentForm() const { return GetParentForm(this); }

void TControl::BeginDrag(bool)
{
    // A drag stays open until EndDrag clears the flag, so a second start in between fires no
    // OnStartDrag.
    if (dragging_) return;
    dragging_ = true;
    TDragObject* object = nullptr;
    if (OnStartDrag) OnStartDrag(this, object);
}

bool TControl::DragOver(TObject* source, int x, int y, TDragState state)
{
    // Without a handler the drop is refused, but a handler that leaves accept alone accepts it.
    if (!OnDragOver) return false;
    bool accept = true;
    OnDragOver(this, source, x, y, state, accept);
    return accept;
}

void TControl::DragDrop(TObject* source, int x, int y)
{
    if (OnDragDrop) OnDragDrop(this, source, x, y);
}

void TControl::EndDrag(TObject* target, int x, int y)
{
    if (!dragging_) return;
    dragging_ = false;
    if (OnEndDrag) OnEndDrag(this, target, x, y);
}

// Plays a whole drag in one call: start, enter, move, then drop and end. If the target refuses the
// enter step, the move step is not sent.
bool TControl::DragTo(TControl* target, int x, int y)
{
    BeginDrag(true);
    const bool accepted =
        target && target->DragOver(this, x, y, dsDragEnter) && target->DragOver(this, x, y, dsDragMove);
    if (accepted) {
        target->DragDrop(this, x, y);
        EndDrag(target, x, y);
    } else {
        if (target) target->DragOver(this, x, y, dsDragLeave);
        // A null target tells OnEndDrag that nothing took the drop.
        EndDrag(nullptr, 0, 0);
    }
    return accepted;
}

// Runs an action and hands failures to the application. Exceptions not derived from std::exception
// still reach the caller.
void TControl::guarded(const std::function<void()>& action)
{
    try {
        action();
    } catch (const std::exception& e) {
        Application->HandleException(e);
    }
}

// ---- Front end ---------------------------------------------------------------------------

ControlView* TControl::View() const { return view_ && view_->widget() ? view_.get() : nullptr; }

// view_ can outlive its widget, so callers must test the widget and not just the view pointer.
QWidget* TControl::Widget() const { return view_ ? view_->widget() : nullptr; }

void TControl::Realize(QWidget* parent)
{
    // While the widget lives, a repeated call creates nothing and only refreshes this control and
    // its children.
    if (!Widget()) {
        view_.reset(); // a mirror whose widget the toolkit destroyed
        view_ = backend::createView(*this, parent);
        if (!Widget()) return;
    }
    RealizeChildren();
    Changed();
}

void TControl::Changed()
{
    ControlView* v = View();
    // Updating the view may set properties that call Changed again; syncing_ drops those nested
    // calls. It is reset on an exception as well, or the control would stop updating for good.
    if (!v || syncing_) return;
    syncing_ = true;
    try {
        v->update();
    } catch (...) {
        syncing_ = false;
        throw;
    }
    syncing_ = false;
}

// ---- TWinControl ---------------------------------------------------------------------------

TWinControl::TWinControl(TComponent* AOwner) : TControl(AOwner) {}

// The loop ends because each child's destructor calls RemoveControl here, which erases it from
// controls_. For that reason it takes back() afresh each time instead of iterating.
TWinControl::~TWinControl()
{
    // Child controls go with their parent, as in the class library.
    while (!controls_.empty()) delete controls_.back();
    // The link to the parent is cut later, in ~TControl, so the form is looked up while that link
    // still stands.
    if (TForm* f = GetParentForm(this)) {
        if (f->activeControl_ == this) f->activeControl_ = nullptr;
    }
}

TControl* TWinControl::Controls(int index) const
{
    if (index < 0 || index >= ControlCount()) throw EListError(index);
    return controls_[size_t(index)];
}

void TWinControl::InsertControl(TControl* c)
{
    // Inserting a control that is already a child keeps its place in the list.
    if (!c || c->parent_ == this) return;
    if (c->parent_) c->parent_->RemoveControl(c);
    controls_.push_back(c);
    c->parent_ = this;
    if (c->parentFont_) {
        // Without the flag the copied font would be taken for the control's own and would clear
        // parentFont_.
        c->inFontChange_ = true;
        c->font_.Assign(font_);
        c->inFontChange_ = false;
    }
    if (c->parentColor_) c->applyColor(color_);
    // Layout precedes Realize, so a new widget is created for a control that already has its
    // aligned bounds.
    if (c->align_ != alNone) Realign();
    // If this container has no client widget yet, the child waits for RealizeChildren.
    if (QWidget* client = ClientWidget()) c->Realize(client);
}

void TWinControl::RemoveControl(TControl* c)
{
    auto it = std::find(controls_.begin(), controls_.end(), c);
    if (it == controls_.end()) return;
    controls_.erase(it);
    c->parent_ = nullptr;
    if (TForm* f = GetParentForm(this)) {
        if (f->activeControl_ == c) f->activeControl_ = nullptr;
    }
    if (ControlView* v = c->View()) v->detach();
}

void TWinControl::Realign()
{
    // SetBounds on an aligned child asks its parent to realign; the flag swallows those requests
    // while a layout is running.
    if (realigning_) return;
    realigning_ = true;
    int l = 0, t = 0, r = ClientWidth(), b = ClientHeight();
    try {
        // Top and bottom controls take the full width before the sides are placed, and alClient
        // gets the rest. In a 200 by 100 area, a top child 20 high and a left child 50 wide leave
        // the client child at 50, 20 with size 150 by 80.
        for (TAlign kind : {alTop, alBottom, alLeft, alRight, alClient}) {
            for (TControl* c : controls_) {
                if (c->align_ != kind || !c->visible_) continue;
                switch (kind) {
                case alTop:
                    c->SetBounds(l, t, r - l, c->height_);
                    t += c->height_;
                    break;
                case alBottom:
                    c->SetBounds(l, b - c->height_, r - l, c->height_);
                    b -= c->height_;
                    break;
                case alLeft:
                    c->SetBounds(l, t, c->width_, b - t);
                    l += c->width_;
                    break;
                case alRight:
                    c->SetBounds(r - c->width_, t, c->width_, b - t);
                    r -= c->width_;
                    break;
                // The remaining area is not reduced here, so several alClient children lie on top
                // of each other.
                default: c->SetBounds(l, t, r - l, b - t); break;
                }
            }
        }
    } catch (...) {
        realigning_ = false;
        throw;
    }
    realigning_ = false;
}

namespace {

// Siblings in the order they stand: rows from the top, a row holding the
// controls whose tops lie within the height of its first one, left to right.
std::vector<TWinControl*> byPlace(std::vector<TWinControl*> kids)
{
    std::stable_sort(kids.begin(), kids.end(), [](const TWinControl* a, const TWinControl* b) {
        return a->Top() != b->Top() ? a->Top() < b->Top() : a->Left() < b->Left();
    });
    std::vector<TWinControl*> out;
    out.reserve(kids.size());
    for (size_t first = 0; first < kids.size();) {
        // A row ends at the height of its first control: with tops 10, 14 and 40 and a first
        // height of 25, the limit is 35 and the third control starts a new row. The minimum of 1
        // keeps controls with the same top together even when the first has no height.
        const int rowBottom = kids[first]->Top() + std::max(1, kids[first]->Height());
        size_t end = first + 1;
        while (end < kids.size() && kids[end]->Top() < rowBottom) ++end;
        std::stable_sort(kids.begin() + std::ptrdiff_t(first), kids.begin() + std::ptrdiff_t(end),
                         [](const TWinControl* a, const TWinControl* b) {
                             return a->Left() != b->Left() ? a->Left() < b->Left() : a->Top() < b->Top();
                         });
        out.insert(out.end(), kids.begin() + std::ptrdiff_t(first), kids.begin() + std::ptrdiff_t(end));
        first = end;
    }
    return out;
}

} // namespace

// Children without a TabOrder are sorted by position, then the numbered ones are put in at their
// index: A, B, C and an X with TabOrder 1 give A, X, B, C. Each container is followed directly by
// its own descendants.
std::vector<TWinControl*> TWinControl::TabOrderList() const
{
    std::vector<TWinControl*> kids, placed;
    for (TControl* c : controls_)
        if (auto* w = dynamic_cast<TWinControl*>(c)) (w->TabOrder >= 0 ? placed : kids).push_back(w);
    kids = byPlace(std::move(kids));
    // Going upwards through the numbers means a later insertion at a higher index does not shift
    // an earlier one. A number past the end is cut to the end.
    std::stable_sort(placed.begin(), placed.end(),
                     [](const TWinControl* a, const TWinControl* b) { return a->TabOrder < b->TabOrder; });
    for (TWinControl* w : placed)
        kids.insert(kids.begin() + std::min<std::ptrdiff_t>(w->TabOrder, std::ptrdiff_t(kids.size())), w);
    std::vector<TWinControl*> list;
    for (TWinControl* w : kids) {
        list.push_back(w);
        const std::vector<TWinControl*> inner = w->TabOrderList();
        list.insert(list.end(), inner.begin(), inner.end());
    }
    return list;
}

TWinControl* TWinControl::FindNextControl(TWinControl* current, bool forward, bool checkTabStop) const
{
    const std::vector<TWinControl*> list = TabOrderList();
    const std::ptrdiff_t n = std::ptrdiff_t(list.size());
    const auto at = std::find(list.begin(), list.end(), current);
    // When current is not in the list, the start lies just outside it, so the first step reaches
    // the first entry going forward or the last going back.
    const std::ptrdiff_t start = at == list.end() ? (forward ? -1 : n) : at - list.begin();
    for (std::ptrdiff_t step = 1; step <= n; ++step) {
        // Adding n before the second modulo handles negative values: with n 3, one step back from
        // 0 gives -1, then 2.
        TWinControl* c = list[size_t(((forward ? start + step : start - step) % n + n) % n)];
        if (c != current && (!checkTabStop || c->TabStop) && c->CanFocus()) return c;
    }
    return nullptr;
}

void TWinControl::SelectNext(TWinControl* current, bool forward, bool checkTabStop)
{
    if (TWinControl* next = FindNextControl(current, forward, checkTabStop)) next->SetFocus();
}

void TWinControl::RealizeChildren()
{
    QWidget* client = ClientWidget();
    if (!client) return;
    for (TControl* c : controls_) c->Realize(client);
}

void TWinControl::FontChanged()
{
    // The base call settles this control's own parentFont_ before the children that still follow
    // it get their copy.
    TControl::FontChanged();
    for (TControl* c : controls_) {
        if (!c->parentFont_) continue;
        c->inFontChange_ = true;
        c->font_.Assign(font_);
        c->inFontChange_ = false;
    }
}

void TWinControl::ColorChanged()
{
    for (TControl* c : controls_)
        if (c->parentColor_) c->applyColor(color_);
}

QWidget* TWinControl::ClientWidget() const
{
    ControlView* v = View();
    return v ? v->clientWidget() : nullptr;
}

bool TWinControl::CanFocus() const
{
    TForm* f = GetParentForm(this);
    if (!f) return false;
    for (const TControl* c = this; c; c = c->Parent())
        if (!c->Visible() || !c->Enabled()) return false;
    return true;
}

void TWinControl::SetFocus()
{
    TForm* f = GetParentForm(this);
    if (f == this) {
        // A form is never its own active control here; focusing it just shows it.
        f->Show();
        return;
    }
    if (!CanFocus()) throw EInvalidOperation(QStringLiteral("Cannot focus a disabled or invisible window"));
    // The active control is recorded before the form is shown and before the widget is asked for
    // focus, so both find it already set.
    setFocusedControl(f, this);
    if (!f->Active()) f->Show();
    if (ControlView* v = View()) v->setFocus();
}

bool TWinControl::Focused() const
{
    TForm* f = GetParentForm(this);
    return f && f->Active() && f->activeControl_ == this;
}

// Records the focus and fires the events, but unlike SetFocus does not ask the widget to take the
// focus.
void TWinControl::FocusFromScreen()
{
    TForm* f = GetParentForm(this);
    if (f && f != this) setFocusedControl(f, this);
}

// With KeyPreview the form's handler sees the key first, and setting it to 0 there keeps it from
// the control. A returned 0 means the key was used up. The f != this test stops a form from
// handling its own key twice.
char16_t TWinControl::KeyPress(char16_t key)
{
    TForm* f = GetParentForm(this);
    if (f && f != this && f->KeyPreview && f->OnKeyPress) {
        f->OnKeyPress(f, key);
        if (key == 0) return 0;
    }
    if (OnKeyPress) OnKeyPress(this, key);
    return key;
}

void TWinControl::KeyDown(std::uint16_t& key, TShiftState s)
{
    TForm* f = GetParentForm(this);
    if (f && f != this && f->KeyPreview && f->OnKeyDown) {
        f->OnKeyDown(f, key, s);
        if (key == 0) return;
    }
    if (OnKeyDown) OnKeyDown(this, key, s);
}

void TWinControl::KeyUp(std::uint16_t& key, TShiftState s)
{
    if (OnKeyUp) OnKeyUp(this, key, s);
}

// activeControl_ changes before the events run, so OnExit already sees the new control. If that
// handler moves the focus elsewhere, the second check skips the outdated OnEnter. Setting the same
// control again fires nothing.
void setFocusedControl(TForm* form, TWinControl* c)
{
    if (!form || form->activeControl_ == c) return;
    TWinControl* old = form->activeControl_;
    form->activeControl_ = c;
    if (old && old->OnExit) old->OnExit(old);
    if (c && form->activeControl_ == c && c->OnEnter) c->OnEnter(c);
}

} // namespace vcl
