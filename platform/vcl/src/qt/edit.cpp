// The edit's mirror: a QLineEdit whose typed keys pass the control's
// KeyPress and whose edits and caret moves reach the control.
#include "keyfilter.h"
#include "mirror.h"
#include "mirrors.h"

#include "vcl/stdctrls.h"

#include <QLineEdit>
#include <QSignalBlocker>

namespace vcl::qt {

namespace {

class EditMirror : public ControlMirror {
public:
    EditMirror(TEdit& edit, QWidget* parent) : ControlMirror(edit, new QLineEdit(parent)), edit_(edit)
    {
        auto* e = line();
        e->installEventFilter(new KeyPressFilter(edit, e, [e](QChar c) { e->insert(QString(c)); }));
        QObject::connect(e, &QLineEdit::textEdited, e, [this](const QString& t) {
            // Keep the caret where the user left it.
            edit_.guarded([&] { edit_.UserEdit(t, line()->cursorPosition()); });
        });
        // Reports the selection as start and length: three characters selected from position 2
        // give (2, 3), a bare caret at 5 gives (5, 0). Moves made while the control is syncing are
        // not the user's and are dropped.
        QObject::connect(e, &QLineEdit::cursorPositionChanged, e, [this](int, int pos) {
            if (edit_.Syncing()) return;
            QLineEdit* le = line();
            if (le->hasSelectedText())
                edit_.UserSelect(le->selectionStart(), int(le->selectedText().size()));
            else
                edit_.UserSelect(pos, 0);
        });
    }

protected:
    void refresh() override
    {
        QLineEdit* e = line();
        // The calls below move the caret; unblocked, they would emit cursorPositionChanged in the
        // middle of the update.
        const QSignalBlocker block(e);
        // Setting the same text again would still send the caret to the end and drop the undo
        // history.
        if (e->text() != edit_.Text()) e->setText(edit_.Text());
        e->setReadOnly(edit_.ReadOnly());
        // A MaxLength of 0 or less means no limit of the control's own, so QLineEdit's default
        // applies.
        e->setMaxLength(edit_.MaxLength() > 0 ? edit_.MaxLength() : 32767);
        e->setEchoMode(edit_.PasswordChar.isNull() ? QLineEdit::Normal : QLineEdit::Password);
        // Comes after the text and the length limit, as both can move the caret or drop the
        // selection.
        if (edit_.SelLength() > 0)
            e->setSelection(edit_.SelStart(), edit_.SelLength());
        else
            e->setCursorPosition(edit_.SelStart());
        e->setFrame(edit_.BorderStyle() != bsNone);
    }

private:
    QLineEdit* line() const { return static_cast<QLineEdit*>(widget()); }
    TEdit& edit_;
};

} // namespace

const MirrorFactory editMirror = makeMirror<EditMirror, TEdit>;

} // namespace vcl::qt
