#include "mirror.h"

#include "vcl/forms.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextEdit>

namespace vcl::qt {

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

// The mouse move a control was last given: Qt passes a move that a widget
// ignored on to its ancestors, as an event of the same time and place.
struct HandledMove {
    QPointer<QWidget> by;
    quint64 time = 0;
    QPointF global;
    bool passedOnTo(const QWidget* w, const QMouseEvent* m) const
    {
        return by && w && w != by && w->isAncestorOf(by) && m->timestamp() == time &&
               m->globalPosition() == global;
    }
    void mark(QWidget* w, const QMouseEvent* m)
    {
        by = w;
        time = m->timestamp();
        global = m->globalPosition();
    }
};

// Mouse and focus input on a mirror, delivered to its control as the class
// library would: presses, releases, moves, double clicks, a user's click,
// automatic drags and their drop on the control under the pointer.
class InputFilter : public QObject {
public:
    InputFilter(TControl& c, QWidget* widget) : QObject(widget), control_(c), widget_(widget) {}

    bool eventFilter(QObject* watched, QEvent* ev) override
    {
        TControl& c = control_;
        // A scroll area's viewport reports in its own coordinates.
        auto* from = qobject_cast<QWidget*>(watched);
        auto posOf = [&](QMouseEvent* m) {
            QPoint p = m->position().toPoint();
            if (from && from != widget_ && widget_->isAncestorOf(from)) p = from->mapTo(widget_, p);
            return p;
        };
        // Mouse input on a plain control (label, panel, image, form) is its
        // own: it does not travel on to the parent's mirror as well.
        const bool own = c.WantsSyntheticClick();
        switch (ev->type()) {
        case QEvent::MouseButtonPress: {
            auto* m = static_cast<QMouseEvent*>(ev);
            const QPoint p = posOf(m);
            pressed_ = m->button() == Qt::LeftButton;
            pressAt_ = p;
            c.guarded([&] {
                c.MouseDown(toButton(m->button()), toShift(m->modifiers(), m->buttons()), p.x(), p.y());
            });
            return own;
        }
        case QEvent::MouseButtonRelease: {
            auto* m = static_cast<QMouseEvent*>(ev);
            if (c.Dragging() && m->button() == Qt::LeftButton) {
                pressed_ = false;
                drop(m->globalPosition().toPoint());
                return true;
            }
            const QPoint p = posOf(m);
            const bool click = pressed_ && m->button() == Qt::LeftButton && own && p.x() >= 0 && p.y() >= 0 &&
                               p.x() < c.Width() && p.y() < c.Height();
            pressed_ = false;
            QPointer<QObject> alive(this);
            c.guarded([&] {
                c.MouseUp(toButton(m->button()), toShift(m->modifiers(), m->buttons()), p.x(), p.y());
            });
            if (click && alive) c.guarded([&] { c.UserClick(); });
            return own;
        }
        case QEvent::MouseButtonDblClick: {
            auto* m = static_cast<QMouseEvent*>(ev);
            if (m->button() == Qt::LeftButton && own) c.guarded([&] { c.DblClick(); });
            return own;
        }
        case QEvent::MouseMove: {
            auto* m = static_cast<QMouseEvent*>(ev);
            // A move that a child's control had already, passed on by Qt
            // because the child's widget ignored it, is not the parent's:
            // the class library gives a move to the control under the pointer only.
            if (handledMove_.passedOnTo(from, m)) return false;
            handledMove_.mark(from, m);
            const QPoint p = posOf(m);
            if (pressed_ && c.DragMode == dmAutomatic && !c.Dragging() &&
                (p - pressAt_).manhattanLength() >= QApplication::startDragDistance())
                c.guarded([&] { c.BeginDrag(true); });
            c.guarded([&] { c.MouseMove(toShift(m->modifiers(), m->buttons()), p.x(), p.y()); });
            return own;
        }
        case QEvent::FocusIn:
            if (auto* w = dynamic_cast<TWinControl*>(&c)) c.guarded([&] { w->FocusFromScreen(); });
            break;
        default: break;
        }
        return false;
    }

private:
    // The end of a user's drag: the control under the pointer takes the
    // drop when it accepts it.
    void drop(QPoint global)
    {
        TControl& c = control_;
        TControl* target = controlOf(QApplication::widgetAt(global));
        c.guarded([&] {
            if (target && target != &c && target->Widget()) {
                const QPoint tp = target->Widget()->mapFromGlobal(global);
                if (target->DragOver(&c, tp.x(), tp.y(), dsDragMove)) {
                    target->DragDrop(&c, tp.x(), tp.y());
                    c.EndDrag(target, tp.x(), tp.y());
                    return;
                }
            }
            c.EndDrag(nullptr, 0, 0);
        });
    }

    static inline HandledMove handledMove_;
    TControl& control_;
    QWidget* widget_;
    bool pressed_ = false;
    QPoint pressAt_;
};

} // namespace

TControl* controlOf(QWidget* w)
{
    for (; w; w = w->parentWidget()) {
        const QVariant v = w->property("vclControl");
        if (v.isValid()) return reinterpret_cast<TControl*>(v.value<quintptr>());
    }
    return nullptr;
}

ControlMirror::ControlMirror(TControl& control, QWidget* widget) : control_(control), widget_(widget)
{
    if (!control.Name.isEmpty()) widget->setObjectName(control.Name);
    widget->setProperty("vclControl", QVariant::fromValue(quintptr(&control)));
}

ControlMirror::~ControlMirror()
{
    // The control is being destroyed: its widget reports nothing more.
    if (QWidget* w = widget_.data()) {
        w->blockSignals(true);
        delete w;
    }
}

void ControlMirror::watchInput()
{
    QWidget* w = widget();
    w->setAttribute(Qt::WA_MouseTracking, true);
    w->setMouseTracking(true);
    QWidget* input = inputWidget();
    input->setMouseTracking(true);
    auto* filter = new InputFilter(control_, w);
    input->installEventFilter(filter);
    if (auto* area = qobject_cast<QAbstractScrollArea*>(w)) {
        area->viewport()->setMouseTracking(true);
        area->viewport()->installEventFilter(filter);
    }
}

void ControlMirror::update()
{
    QWidget* w = widget_;
    const TControl& c = control_;
    if (!w->isWindow()) w->setGeometry(c.Left(), c.Top(), c.Width(), c.Height());
    w->setEnabled(c.Enabled());
    w->setFont(c.Font()->toQFont());
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, toQColor(c.Color()));
    // Edits, memos, lists and grids draw their ground in Base.
    pal.setColor(QPalette::Base, toQColor(c.Color()));
    pal.setColor(QPalette::WindowText, toQColor(c.Font()->Color()));
    pal.setColor(QPalette::Text, toQColor(c.Font()->Color()));
    pal.setColor(QPalette::ButtonText, toQColor(c.Font()->Color()));
    // The Color of an edit or a memo is the ground of its text.
    if (qobject_cast<QLineEdit*>(w) || qobject_cast<QPlainTextEdit*>(w) || qobject_cast<QTextEdit*>(w))
        pal.setColor(QPalette::Base, toQColor(c.Color()));
    w->setPalette(pal);
    w->setToolTip(c.ShowHint ? c.Hint() : QString());
    if (c.Cursor() != crDefault)
        w->setCursor(Screen->toQCursor(c.Cursor()));
    else
        w->unsetCursor();
    if (!w->isWindow()) w->setVisible(c.Visible());
    if (auto* wc = dynamic_cast<const TWinControl*>(&c))
        w->setFocusPolicy(wc->TabStop ? Qt::StrongFocus : Qt::ClickFocus);
    refresh();
}

void ControlMirror::setFocus()
{
    if (QWidget* w = widget()) w->setFocus(Qt::OtherFocusReason);
}

void ControlMirror::detach()
{
    QWidget* w = widget();
    if (!w || w->isWindow()) return;
    w->hide();
    w->setParent(nullptr);
}

WidgetMirror::WidgetMirror(TControl& control, QWidget* widget, Refresh refresh)
    : ControlMirror(control, widget), refresh_(std::move(refresh))
{}

void WidgetMirror::refresh()
{
    if (refresh_)
        refresh_(control(), widget());
    else
        widget()->update();
}

std::unique_ptr<ControlView> makeWidgetMirror(TControl& control, QWidget* widget,
                                              WidgetMirror::Refresh refresh)
{
    auto m = std::make_unique<WidgetMirror>(control, widget, std::move(refresh));
    m->watchInput();
    return m;
}

} // namespace vcl::qt
