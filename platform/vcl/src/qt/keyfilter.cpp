/*
 * Offers key presses to the control's handlers before the Qt widget acts on them. eventFilter
 * sorts a press by typedKey: zero goes to KeyDown, a character to KeyPress, and the value the
 * handler leaves decides what follows. Returning true ends the event here, while false lets it go
 * on to the widget. A handler that throws has its error shown and its key dropped.
 */
#include "keyfilter.h"

#include "vcl/forms.h"

#include <QKeyEvent>

namespace vcl::qt {

namespace {

// The class library's key for a Qt key event (0 when it types nothing).
char16_t typedKey(const QKeyEvent* e)
{
    switch (e->key()) {
    case Qt::Key_Backspace: return 8;
    case Qt::Key_Return:
    case Qt::Key_Enter: return 13;
    case Qt::Key_Escape: return 27;
    case Qt::Key_Tab: return 0;
    default: break;
    }
    const QString t = e->text();
    if (t.size() == 1 && (t.at(0).unicode() >= 32 || t.at(0).unicode() == 8)) return t.at(0).unicode();
    return 0;
}

} // namespace

KeyPressFilter::KeyPressFilter(TWinControl& control, QObject* parent, std::function<void(QChar)> insert)
    : QObject(parent), control_(control), insert_(std::move(insert))
{}

bool KeyPressFilter::eventFilter(QObject*, QEvent* ev)
{
    if (ev->type() != QEvent::KeyPress) return false;
    auto* k = static_cast<QKeyEvent*>(ev);
    const char16_t key = typedKey(k);
    if (key == 0) {
        std::uint16_t vk = std::uint16_t(k->key() & 0xFFFF);
        bool swallow = false;
        try {
            control_.KeyDown(vk, 0);
            swallow = vk == 0;
        } catch (const std::exception& e) {
            Application->HandleException(e);
            swallow = true;
        }
        return swallow;
    }
    if (key == 27 && !(k->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
        if (const TForm* form = control_.ParentForm(); form && form->AnswersEscape()) return false;
    char16_t out = 0;
    try {
        out = insert_ ? control_.TWinControl::KeyPress(key) : control_.KeyPress(key);
    } catch (const std::exception& e) {
        Application->HandleException(e);
        return true;
    }
    // With 'a' (97) typed, an unchanged 97 goes on to the widget. A handler's 65 inserts 'A' and
    // stops the event, or both letters would appear. A changed value below 32 is dropped.
    if (out == 0) return true;
    if (out == key) return false;
    if (out >= 32 && insert_) insert_(QChar(out));
    return true;
}

} // namespace vcl::qt
