// What a control's model knows of its mirror on screen.
//
// A control is headless until a back end gives it a view (the Qt back end in
// src/qt does when the front end realizes the control, choosing the mirror
// for the control's kind from its table). The model only tells the view that
// its state changed; the view reads the state through the control's public
// members, shows it, and feeds the user's input back through the control's
// User... methods. Deleting the view takes the mirror off the screen.
#pragma once

#include <QImage>

class QWidget;

namespace vcl {

class ControlView {
public:
    virtual ~ControlView() = default;
    // Shows the control's state again (after any change of it).
    virtual void update() = 0;
    // The widget on screen; nullptr once the toolkit destroyed it.
    virtual QWidget* widget() const = 0;
    // Where the mirrors of child controls go.
    virtual QWidget* clientWidget() const { return widget(); }
    // Gives the mirror the keyboard focus.
    virtual void setFocus() = 0;
    // The control left its parent: the mirror leaves the parent's widget.
    virtual void detach() = 0;
};

// The window of a form.
class FormView : public virtual ControlView {
public:
    // Shows the window in the form's window state, raised and active.
    virtual void showWindow() = 0;
    virtual void hideWindow() = 0;
    // The application was minimized or restored (the forms keep their state).
    virtual void minimize() = 0;
    virtual void restore() = 0;
    // The client area with the child controls, at the form's client size.
    virtual QImage grabClient() = 0;
    // Draws the form's canvas again.
    virtual void repaint() = 0;
};

// A string grid's view learns of single cells, so that filling a grid does
// not show it again as a whole for every cell.
class GridView : public virtual ControlView {
public:
    virtual void cellChanged(int col, int row) = 0;
    virtual void cellsCleared() = 0;
    // The number or the sizes of columns or rows changed.
    virtual void layoutChanged() = 0;
    // The height the rows are drawn in on screen (the client area less
    // borders and scroll bars), or -1 while the grid is not on screen.
    virtual int rowAreaHeight() const { return -1; }
};

} // namespace vcl
