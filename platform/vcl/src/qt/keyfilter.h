// Typed keys of a text widget pass the control's KeyPress first.
#pragma once

#include <QObject>

#include <functional>

class QChar;

namespace vcl {
class TWinControl;
}

namespace vcl::qt {

// A swallowed key is dropped, a changed key is typed instead (through
// `insert`); keys that type nothing go to KeyDown, which may swallow them.
// A widget that types (with `insert`) gives the key to the control's
// handlers only, as the widget types it itself; a widget without `insert`
// (a list, a grid) gives it to the control's own KeyPress, which may act on
// it (a folder list opens its folder on Enter). Esc goes past the control
// to its form when the form answers it (its cancel button or close).
class KeyPressFilter : public QObject {
public:
    KeyPressFilter(TWinControl& control, QObject* parent, std::function<void(QChar)> insert = {});
    bool eventFilter(QObject* watched, QEvent* ev) override;

private:
    TWinControl& control_;
    std::function<void(QChar)> insert_;
};

} // namespace vcl::qt
