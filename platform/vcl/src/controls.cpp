#include "vcl/controls.h"

#include "vcl/forms.h"
#include "vcl/menus.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QEvent>
#include <QMouseEvent>
#include <QWidget>

#include <algorithm>

namespace vcl {

// ---- Mouse input from a mirror widget ---------------------------------------------

TControl* controlOf(QWidget* w);

namespace {

TMouseButton toButton(Qt::MouseButton b)
{
    if (b == Qt::RightButton) return mbRight;
    if (b == Qt::MiddleButton) return mbMiddle;
    return mbLeft;
}

TShiftState toShift(Qt::KeyboardModifiers m, Qt::MouseButtons buttons)
{
    TShiftState s = 0;
    if (m & Qt::ShiftModifier) s |= ssShift;
    if (m & Qt::AltModifier) s |= ssAlt;
    if (m & Qt::ControlModifier) s |= ssCtrl;
    if (buttons & Qt::LeftButton) s |= ssLeft;
    if (buttons & Qt::RightButton) s |= ssRight;
    if (buttons & Qt::MiddleButton) s |= ssMiddle;
    return s;
}

} // namespace

class ControlEventFilter : public QObject {
public:
    ControlEventFilter(TControl* c, QObject* parent) : QObject(parent), control_(c) {}

    bool eventFilter(QObject* watched, QEvent* ev) override
    {
        TControl* c = control_;
        // A scroll area's viewport reports in its own coordinates.
        auto* from = qobject_cast<QWidget*>(watched);
        auto posOf = [&](QMouseEvent* m) {
            QPoint p = m->position().toPoint();
            if (from && c->Widget() && from != c->Widget() && c->Widget()->isAncestorOf(from))
                p = from->mapTo(c->Widget(), p);
            return p;
        };
        // Mouse input on a plain control (label, panel, image, form) is its
        // own: it does not travel on to the parent's mirror as well.
        const bool own = c->WantsSyntheticClick();
        switch (ev->type()) {
        case QEvent::MouseButtonPress: {
            auto* m = static_cast<QMouseEvent*>(ev);
            const QPoint p = posOf(m);
            pressed_ = m->button() == Qt::LeftButton;
            pressAt_ = p;
            c->guarded([&] {
                c->MouseDown(toButton(m->button()), toShift(m->modifiers(), m->buttons()), p.x(), p.y());
            });
            return own;
        }
        case QEvent::MouseButtonRelease: {
            auto* m = static_cast<QMouseEvent*>(ev);
            const QPoint p = posOf(m);
            if (c->Dragging() && m->button() == Qt::LeftButton) {
                pressed_ = false;
                TControl* target = controlOf(QApplication::widgetAt(m->globalPosition().toPoint()));
                c->guarded([&] {
                    if (target && target != c && target->Widget()) {
                        const QPoint tp = target->Widget()->mapFromGlobal(m->globalPosition().toPoint());
                        if (target->DragOver(c, tp.x(), tp.y(), dsDragMove)) {
                            target->DragDrop(c, tp.x(), tp.y());
                            c->EndDrag(target, tp.x(), tp.y());
                            return;
                        }
                    }
                    c->EndDrag(nullptr, 0, 0);
                });
                return true;
            }
            const bool click = pressed_ && m->button() == Qt::LeftButton && c->WantsSyntheticClick() &&
                               p.x() >= 0 && p.y() >= 0 && p.x() < c->Width() && p.y() < c->Height();
            pressed_ = false;
            QPointer<QObject> alive(this);
            c->guarded([&] {
                c->MouseUp(toButton(m->button()), toShift(m->modifiers(), m->buttons()), p.x(), p.y());
            });
            if (click && alive) c->guarded([&] { c->UserClick(); });
            return own;
        }
        case QEvent::MouseButtonDblClick: {
            auto* m = static_cast<QMouseEvent*>(ev);
            if (m->button() == Qt::LeftButton && own) c->guarded([&] { c->DblClick(); });
            return own;
        }
        case QEvent::MouseMove: {
            auto* m = static_cast<QMouseEvent*>(ev);
            const QPoint p = posOf(m);
            if (pressed_ && c->DragMode == dmAutomatic && !c->Dragging() &&
                (p - pressAt_).manhattanLength() >= QApplication::startDragDistance())
                c->guarded([&] { c->BeginDrag(true); });
            c->guarded([&] { c->MouseMove(toShift(m->modifiers(), m->buttons()), p.x(), p.y()); });
            return own;
        }
        case QEvent::FocusIn:
            if (auto* w = dynamic_cast<TWinControl*>(c)) c->guarded([&] { w->FocusFromScreen(); });
            break;
        default: break;
        }
        return false;
    }

private:
    TControl* control_;
    bool pressed_ = false;
    QPoint pressAt_;
};

// ---- TControl ------------------------------------------------------------------------

TControl::TControl(TComponent* AOwner) : TComponent(AOwner)
{
    font_.OnChange = [this] { FontChanged(); };
}

TControl::~TControl()
{
    if (parent_) parent_->RemoveControl(this);
    delete widget_.data();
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
    w = std::max(0, w);
    h = std::max(0, h);
    if (l == left_ && t == top_ && w == width_ && h == height_) return;
    const bool resized = w != width_ || h != height_;
    left_ = l;
    top_ = t;
    width_ = w;
    height_ = h;
    Changed();
    if (parent_ && align_ != alNone) parent_->Realign();
    if (resized) {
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

void TControl::SetClientWidth(int v) { SetWidth(v + (Width() - ClientWidth())); }
void TControl::SetClientHeight(int v) { SetHeight(v + (Height() - ClientHeight())); }

TPoint TControl::ClientOrigin() const
{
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
    if (parent_ && align_ != alNone) parent_->Realign();
}

void TControl::Show() { SetVisible(true); }
void TControl::Hide() { SetVisible(false); }

bool TControl::Showing() const
{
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
    if (v == color_) return;
    color_ = v;
    Changed();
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
    if (OnDblClick) OnDblClick(this);
}

void TControl::MouseDown(TMouseButton b, TShiftState s, int x, int y)
{
    if (OnMouseDown) OnMouseDown(this, b, s, x, y);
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

void TControl::UserClick()
{
    for (const TControl* c = this; c; c = c->parent_)
        if (!c->enabled_) return;
    Click();
}

TForm* TControl::ParentForm() const { return GetParentForm(this); }

void TControl::BeginDrag(bool)
{
    if (dragging_) return;
    dragging_ = true;
    TDragObject* object = nullptr;
    if (OnStartDrag) OnStartDrag(this, object);
}

bool TControl::DragOver(TObject* source, int x, int y, TDragState state)
{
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
        EndDrag(nullptr, 0, 0);
    }
    return accepted;
}

TControl* controlOf(QWidget* w)
{
    for (; w; w = w->parentWidget()) {
        const QVariant v = w->property("vclControl");
        if (v.isValid()) return reinterpret_cast<TControl*>(v.value<quintptr>());
    }
    return nullptr;
}

void TControl::guarded(const std::function<void()>& action)
{
    try {
        action();
    } catch (const std::exception& e) {
        Application->HandleException(e);
    }
}

// ---- Front end ---------------------------------------------------------------------------

QWidget* TControl::CreateWidget(QWidget* parent)
{
    auto* w = new QWidget(parent);
    w->setAutoFillBackground(true);
    return w;
}

void TControl::Realize(QWidget* parent)
{
    if (!widget_) {
        QWidget* w = CreateWidget(parent);
        if (!w) return;
        widget_ = w;
        w->setAttribute(Qt::WA_MouseTracking, true);
        w->setMouseTracking(true);
        // A form's mouse coordinates are those of its client area.
        QWidget* input = w;
        if (auto* wc = dynamic_cast<TWinControl*>(this); wc && dynamic_cast<TForm*>(this))
            input = wc->ClientWidget();
        input->setMouseTracking(true);
        auto* filter = new ControlEventFilter(this, w);
        input->installEventFilter(filter);
        if (auto* area = qobject_cast<QAbstractScrollArea*>(w)) {
            area->viewport()->setMouseTracking(true);
            area->viewport()->installEventFilter(filter);
        }
        if (!Name.isEmpty()) w->setObjectName(Name);
        w->setProperty("vclControl", QVariant::fromValue(quintptr(this)));
    }
    RealizeChildren();
    Changed();
}

void TControl::Changed()
{
    if (!widget_ || syncing_) return;
    syncing_ = true;
    try {
        UpdateWidget();
    } catch (...) {
        syncing_ = false;
        throw;
    }
    syncing_ = false;
}

void TControl::UpdateWidget()
{
    QWidget* w = widget_;
    if (!w->isWindow()) w->setGeometry(left_, top_, width_, height_);
    w->setEnabled(enabled_);
    w->setFont(font_.toQFont());
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, toQColor(color_));
    pal.setColor(QPalette::WindowText, toQColor(font_.Color()));
    pal.setColor(QPalette::Text, toQColor(font_.Color()));
    pal.setColor(QPalette::ButtonText, toQColor(font_.Color()));
    w->setPalette(pal);
    w->setToolTip(ShowHint ? hint_ : QString());
    if (cursor_ != crDefault)
        w->setCursor(Screen->toQCursor(cursor_));
    else
        w->unsetCursor();
    if (!w->isWindow()) w->setVisible(visible_);
}

// ---- TWinControl ---------------------------------------------------------------------------

TWinControl::TWinControl(TComponent* AOwner) : TControl(AOwner) {}

TWinControl::~TWinControl()
{
    // Child controls go with their parent, as in the class library.
    while (!controls_.empty()) delete controls_.back();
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
    if (!c || c->parent_ == this) return;
    if (c->parent_) c->parent_->RemoveControl(c);
    controls_.push_back(c);
    c->parent_ = this;
    if (c->parentFont_) {
        c->inFontChange_ = true;
        c->font_.Assign(font_);
        c->inFontChange_ = false;
    }
    if (c->align_ != alNone) Realign();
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
    if (c->widget_ && !c->widget_->isWindow()) {
        c->widget_->hide();
        c->widget_->setParent(nullptr);
    }
}

void TWinControl::Realign()
{
    if (realigning_) return;
    realigning_ = true;
    int l = 0, t = 0, r = ClientWidth(), b = ClientHeight();
    try {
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

void TWinControl::RealizeChildren()
{
    QWidget* client = ClientWidget();
    if (!client) return;
    for (TControl* c : controls_) c->Realize(client);
}

void TWinControl::FontChanged()
{
    TControl::FontChanged();
    for (TControl* c : controls_) {
        if (!c->parentFont_) continue;
        c->inFontChange_ = true;
        c->font_.Assign(font_);
        c->inFontChange_ = false;
    }
}

void TWinControl::UpdateWidget()
{
    TControl::UpdateWidget();
    if (QWidget* w = Widget()) w->setFocusPolicy(TabStop ? Qt::StrongFocus : Qt::ClickFocus);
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
        f->Show();
        return;
    }
    if (!CanFocus()) throw EInvalidOperation(QStringLiteral("Cannot focus a disabled or invisible window"));
    setFocusedControl(f, this);
    if (!f->Active()) f->Show();
    if (QWidget* w = Widget()) w->setFocus(Qt::OtherFocusReason);
}

bool TWinControl::Focused() const
{
    TForm* f = GetParentForm(this);
    return f && f->Active() && f->activeControl_ == this;
}

void TWinControl::FocusFromScreen()
{
    TForm* f = GetParentForm(this);
    if (f && f != this) setFocusedControl(f, this);
}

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

void setFocusedControl(TForm* form, TWinControl* c)
{
    if (!form || form->activeControl_ == c) return;
    TWinControl* old = form->activeControl_;
    form->activeControl_ = c;
    if (old && old->OnExit) old->OnExit(old);
    if (c && form->activeControl_ == c && c->OnEnter) c->OnEnter(c);
}

} // namespace vcl
