// Mirrors of push buttons and bitmap buttons.
#include "mirror.h"
#include "mirrors.h"
#include "painting.h"

#include "vcl/buttons.h"

#include <QPushButton>

#include <algorithm>

namespace vcl::qt {

namespace {

// A push button's clicks travel from Qt to the control through UserClick, and its caption and
// default state travel back through refresh. The caption goes over with its '&', which Qt reads as
// the mark of the shortcut letter.
class ButtonMirror : public ControlMirror {
public:
    ButtonMirror(TButton& button, QWidget* parent)
        : ControlMirror(button, new QPushButton(parent)), button_(button)
    {
        auto* b = push();
        QObject::connect(b, &QPushButton::clicked, b,
                         [this](bool) { button_.guarded([&] { button_.UserClick(); }); });
    }

protected:
    void refresh() override
    {
        push()->setText(button_.Caption());
        push()->setDefault(button_.Default);
    }
    QPushButton* push() const { return static_cast<QPushButton*>(widget()); }

private:
    TButton& button_;
};

// A bitmap button shows its glyph beside the caption (without the '&').
class BitBtnMirror : public ButtonMirror {
public:
    BitBtnMirror(TBitBtn& button, QWidget* parent) : ButtonMirror(button, parent), button_(button) {}

protected:
    void refresh() override
    {
        ButtonMirror::refresh();
        QPushButton* b = push();
        // Replaces the text the base refresh has just set, so it must come after that call: "&OK"
        // ends up as "OK".
        b->setText(QString(button_.Caption()).remove(QLatin1Char('&')));
        const TBitmap& glyph = *button_.Glyph();
        b->setIcon(glyphIcon(glyph, button_.NumGlyphs));
        // The bitmap holds its glyphs side by side, so one is a fraction of the width: 32 pixels
        // with NumGlyphs 2 give an icon 16 wide. A NumGlyphs of 0 counts as 1 and avoids a
        // division by zero.
        if (!glyph.Empty())
            b->setIconSize(QSize(glyph.Width() / std::max(1, button_.NumGlyphs), glyph.Height()));
    }

private:
    TBitBtn& button_;
};

} // namespace

const MirrorFactory buttonMirror = makeMirror<ButtonMirror, TButton>;

const MirrorFactory bitBtnMirror = makeMirror<BitBtnMirror, TBitBtn>;

} // namespace vcl::qt
