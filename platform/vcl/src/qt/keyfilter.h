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
class KeyPressFilter : public QObject {
public:
    KeyPressFilter(TWinControl& control, QObject* parent, std::function<void(QChar)> insert);
    bool eventFilter(QObject* watched, QEvent* ev) override;

private:
    TWinControl& control_;
    std::function<void(QChar)> insert_;
};

} // namespace vcl::qt
