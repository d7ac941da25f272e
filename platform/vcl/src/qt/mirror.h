// The base of the Qt mirrors: one widget that shows one control.
#pragma once

#include "vcl/controls.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>

namespace vcl::qt {

// Shows the common properties of a control (bounds, visibility,
// enablement, font, colours, hint, cursor, focus policy) on its widget,
// feeds the widget's mouse and focus input to the control, and deletes the
// widget with itself. A derived mirror shows the control's own state in
// refresh() and connects the widget's signals to the control's User...
// methods.
class ControlMirror : public virtual ControlView {
public:
    ControlMirror(TControl& control, QWidget* widget);
    ~ControlMirror() override;
    ControlMirror(const ControlMirror&) = delete;
    ControlMirror& operator=(const ControlMirror&) = delete;

    void update() override;
    QWidget* widget() const override { return widget_.data(); }
    void setFocus() override;
    void detach() override;

    // Mouse input reaches the control from this widget (a form's client area).
    virtual QWidget* inputWidget() const { return widget(); }
    // Installs the input filter; done once the mirror is made.
    void watchInput();

protected:
    // The control's own state, after the common properties.
    virtual void refresh() {}
    TControl& control() const { return control_; }

private:
    TControl& control_;
    QPointer<QWidget> widget_;
};

// A mirror whose widget paints from the control: after the common
// properties it runs `refresh`, or repaints the widget when there is none.
class WidgetMirror : public ControlMirror {
public:
    using Refresh = std::function<void(TControl& control, QWidget* widget)>;
    WidgetMirror(TControl& control, QWidget* widget, Refresh refresh = {});

protected:
    void refresh() override;

private:
    Refresh refresh_;
};

// The mirror of a control drawn by `widget`, with its input watched.
std::unique_ptr<ControlView> makeWidgetMirror(TControl& control, QWidget* widget,
                                              WidgetMirror::Refresh refresh = {});

// Makes a mirror of type M for a control of type C and starts its input.
template <class M, class C> std::unique_ptr<ControlView> makeMirror(TControl& c, QWidget* parent)
{
    auto m = std::make_unique<M>(static_cast<C&>(c), parent);
    m->watchInput();
    return m;
}

// The items a list widget shows, so that it is filled again only when the
// control's items differ.
class ShownItems {
public:
    // Whether `items` differ from those shown (always the first time); they
    // are the ones shown from now on.
    bool replace(const QStringList& items)
    {
        if (filled_ && items == items_) return false;
        items_ = items;
        filled_ = true;
        return true;
    }

private:
    QStringList items_;
    bool filled_ = false;
};

// The control a widget (or one of its parents) mirrors, or nullptr.
TControl* controlOf(QWidget* w);

} // namespace vcl::qt
