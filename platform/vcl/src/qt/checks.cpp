// Mirrors of check boxes and radio buttons: a click runs the control's
// UserClick, then the widget shows the control's state (which may refuse).
#include "mirror.h"
#include "mirrors.h"

#include "vcl/stdctrls.h"

#include <QCheckBox>
#include <QRadioButton>
#include <QSignalBlocker>

namespace vcl::qt {

namespace {

// Connects a button's clicks to the control's UserClick.
void clicksToUser(QAbstractButton* b, TControl& c)
{
    // Qt has already toggled the button when it emits clicked, so Changed comes after UserClick
    // even if the control kept its old state.
    QObject::connect(b, &QAbstractButton::clicked, b, [&c](bool) {
        c.guarded([&] { c.UserClick(); });
        c.Changed();
    });
}

class CheckBoxMirror : public ControlMirror {
public:
    CheckBoxMirror(TCheckBox& box, QWidget* parent) : ControlMirror(box, new QCheckBox(parent)), box_(box)
    {
        clicksToUser(static_cast<QCheckBox*>(widget()), box);
    }

protected:
    void refresh() override
    {
        auto* c = static_cast<QCheckBox*>(widget());
        const QSignalBlocker block(c);
        c->setText(QString(box_.Caption()).remove(QLatin1Char('&')));
        // A grayed box shows as partly checked even without AllowGrayed, because setCheckState
        // turns the third state on by itself.
        c->setTristate(box_.AllowGrayed);
        c->setCheckState(box_.State() == cbChecked  ? Qt::Checked
                         : box_.State() == cbGrayed ? Qt::PartiallyChecked
                                                    : Qt::Unchecked);
        // Right to left puts the box at the right edge, with the caption to its left.
        c->setLayoutDirection(box_.Alignment == taLeftJustify ? Qt::RightToLeft : Qt::LeftToRight);
    }

private:
    TCheckBox& box_;
};

class RadioButtonMirror : public ControlMirror {
public:
    RadioButtonMirror(TRadioButton& button, QWidget* parent)
        : ControlMirror(button, new QRadioButton(parent)), button_(button)
    {
        auto* r = static_cast<QRadioButton*>(widget());
        // Left exclusive, Qt would clear sibling buttons on its own and refuse to uncheck the
        // checked one of a group, so refresh could not show what the control says.
        r->setAutoExclusive(false);
        clicksToUser(r, button);
    }

protected:
    void refresh() override
    {
        auto* r = static_cast<QRadioButton*>(widget());
        const QSignalBlocker block(r);
        r->setText(QString(button_.Caption()).remove(QLatin1Char('&')));
        // Without exclusivity a click on a checked button makes Qt uncheck it; this line sets it
        // from Checked() again.
        r->setChecked(button_.Checked());
    }

private:
    TRadioButton& button_;
};

} // namespace

const MirrorFactory checkBoxMirror = makeMirror<CheckBoxMirror, TCheckBox>;

const MirrorFactory radioButtonMirror = makeMirror<RadioButtonMirror, TRadioButton>;

} // namespace vcl::qt
