// The speed button's mirror: a tool button, checkable in a group, that
// shows the control's Down after every click.
#include "mirror.h"
#include "mirrors.h"
#include "painting.h"

#include "vcl/buttons.h"

#include <QToolButton>

namespace vcl::qt {

namespace {

// The connection in the constructor carries a click to the model, and refresh copies the model's
// state back onto the widget.
class SpeedButtonMirror : public ControlMirror {
public:
    SpeedButtonMirror(TSpeedButton& button, QWidget* parent)
        : ControlMirror(button, new QToolButton(parent)), button_(button)
    {
        auto* b = tool();
        b->setFocusPolicy(Qt::NoFocus);
        // Qt emits clicked for a user's press or click(), not for setChecked, so refresh can set
        // the checked state without starting another UserClick.
        QObject::connect(b, &QToolButton::clicked, b, [this](bool) {
            button_.guarded([&] { button_.UserClick(); });
            button_.Changed(); // the widget toggled itself; show the model's state
        });
    }

protected:
    void refresh() override
    {
        QToolButton* b = tool();
        // Must come before setChecked, which Qt ignores on a button that is not checkable.
        b->setCheckable(button_.GroupIndex() != 0);
        b->setChecked(button_.Down());
        b->setAutoRaise(button_.Flat());
        const QString caption = button_.Caption();
        b->setText(QString(caption).remove(QLatin1Char('&')));
        const TBitmap& glyph = *button_.Glyph();
        const QIcon icon = glyphIcon(glyph, button_.NumGlyphs());
        b->setIcon(icon);
        // The glyph holds NumGlyphs pictures side by side: a 32 by 16 glyph with two of them gives
        // 16 by 16 icons.
        if (!icon.isNull()) b->setIconSize(QSize(glyph.Width() / button_.NumGlyphs(), glyph.Height()));
        if (icon.isNull())
            b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        else if (caption.isEmpty())
            b->setToolButtonStyle(Qt::ToolButtonIconOnly);
        else
            b->setToolButtonStyle(button_.Layout == blGlyphTop || button_.Layout == blGlyphBottom
                                      ? Qt::ToolButtonTextUnderIcon
                                      : Qt::ToolButtonTextBesideIcon);
    }

private:
    // The cast relies on the constructor handing the base a QToolButton.
    QToolButton* tool() const { return static_cast<QToolButton*>(widget()); }
    TSpeedButton& button_;
};

} // namespace

const MirrorFactory speedButtonMirror = makeMirror<SpeedButtonMirror, TSpeedButton>;

} // namespace vcl::qt
