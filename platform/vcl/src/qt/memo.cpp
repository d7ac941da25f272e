// The memo's mirror: a QPlainTextEdit; CR LF in the model, LF on screen.
#include "keyfilter.h"
#include "mirror.h"
#include "mirrors.h"

#include "vcl/stdctrls.h"

#include <QPlainTextEdit>
#include <QSignalBlocker>

#include <algorithm>

namespace vcl::qt {

namespace {

class MemoMirror : public ControlMirror {
public:
    MemoMirror(TMemo& memo, QWidget* parent) : ControlMirror(memo, new QPlainTextEdit(parent)), memo_(memo)
    {
        auto* e = text();
        // Text inserted here fires textChanged like ordinary typing, so a character changed by a
        // handler reaches the memo through the connection below.
        e->installEventFilter(new KeyPressFilter(memo, e, [e](QChar c) { e->insertPlainText(QString(c)); }));
        // Tab goes to the form's next control, as in a memo without tabs.
        e->setTabChangesFocus(true);
        QObject::connect(e, &QPlainTextEdit::textChanged, e, [this] {
            // A change made while the memo is being shown must not be written back to it as if the
            // user had typed it.
            if (memo_.Syncing()) return;
            QString t = text()->toPlainText();
            t.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
            memo_.guarded([&] { memo_.SetText(t); });
        });
    }

protected:
    void refresh() override
    {
        QPlainTextEdit* e = text();
        // Without this, setPlainText below would emit textChanged in the middle of a refresh.
        const QSignalBlocker block(e);
        const QString model = memo_.Text();
        QString shown = model;
        shown.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        // setPlainText clears the undo history and resets the cursor, so it runs only when the
        // text really differs, not on every refresh, such as the one after a keystroke.
        if (e->toPlainText() != shown) e->setPlainText(shown);
        e->setReadOnly(memo_.ReadOnly());
        e->setFrameStyle(memo_.BorderStyle() == bsNone ? QFrame::NoFrame
                                                       : QFrame::StyledPanel | QFrame::Sunken);
        e->setLineWrapMode(memo_.WordWrap() ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
        const TScrollStyle bars = memo_.ScrollBars();
        e->setVerticalScrollBarPolicy(bars == ssVertical || bars == ssBoth ? Qt::ScrollBarAlwaysOn
                                                                           : Qt::ScrollBarAlwaysOff);
        e->setHorizontalScrollBarPolicy(bars == ssHorizontal || bars == ssBoth ? Qt::ScrollBarAlwaysOn
                                                                               : Qt::ScrollBarAlwaysOff);
        QTextCursor c = e->textCursor();
        // Positions count CR LF as two characters, as the Windows control does.
        auto toPlain = [&](int pos) { return int(model.left(pos).count(QLatin1String("\r\n"))); };
        // In "a\r\nbc" position 4 stands before 'c'. One pair precedes it, so it becomes 3 in the
        // shown "a\nbc".
        const int selStart = memo_.SelStart(), selEnd = selStart + memo_.SelLength();
        // QTextCursor refuses a position beyond the end of the document, so both ends are held to
        // the shown length. The first call sets the anchor, and the second moves only the cursor,
        // which selects the text between.
        c.setPosition(std::min(selStart - toPlain(selStart), int(shown.size())));
        c.setPosition(std::min(selEnd - toPlain(selEnd), int(shown.size())), QTextCursor::KeepAnchor);
        // textCursor() gave a copy, so the selection shows only once it is set back.
        e->setTextCursor(c);
    }

private:
    QPlainTextEdit* text() const { return static_cast<QPlainTextEdit*>(widget()); }
    TMemo& memo_;
};

} // namespace

const MirrorFactory memoMirror = makeMirror<MemoMirror, TMemo>;

} // namespace vcl::qt
