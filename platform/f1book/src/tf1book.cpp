#include "f1book/tf1book.h"

#include "f1book/view.h"

#include <vcl/dialogs.h>

namespace f1book {

namespace {

vcl::TShiftState shiftOf(Qt::KeyboardModifiers mods, Qt::MouseButtons buttons) {
    vcl::TShiftState s = 0;
    if (mods & Qt::ShiftModifier) s |= vcl::ssShift;
    if (mods & Qt::AltModifier) s |= vcl::ssAlt;
    if (mods & Qt::ControlModifier) s |= vcl::ssCtrl;
    if (buttons & Qt::LeftButton) s |= vcl::ssLeft;
    if (buttons & Qt::RightButton) s |= vcl::ssRight;
    if (buttons & Qt::MiddleButton) s |= vcl::ssMiddle;
    return s;
}

}  // namespace

TF1Book::TF1Book(vcl::TComponent* AOwner) : vcl::TWinControl(AOwner) {}

TF1Book::~TF1Book() = default;

F1BookView* TF1Book::view() const { return dynamic_cast<F1BookView*>(Widget()); }

QWidget* TF1Book::CreateWidget(QWidget* parent) {
    auto* v = new F1BookView(*this, parent);
    // Mouse movement over the cells reaches the control (OnMouseMove) in
    // the control's coordinates.
    v->onMouseMove = [this](Qt::KeyboardModifiers mods, Qt::MouseButtons buttons, QPoint p) {
        guarded([&] { MouseMove(shiftOf(mods, buttons), p.x(), p.y()); });
    };
    v->onError = [](const QString& message) { vcl::promptService().ShowMessage(message); };
    return v;
}

void TF1Book::UpdateWidget() {
    vcl::TWinControl::UpdateWidget();
    if (F1BookView* v = view()) v->scheduleRefresh();
}

void TF1Book::contentChanged() {
    // Cell writes come in bursts: the view catches up once per burst.
    if (F1BookView* v = view()) v->scheduleRefresh();
    Book::contentChanged();
}

}  // namespace f1book
