/*
 * Speed buttons that latch in groups, and captioned buttons preset by kind. A press enters at
 * UserClick, which toggles a grouped button through SetDown before Click runs; updateExclusive
 * then walks the parent's controls, so a group exists only among siblings sharing a non-zero
 * groupIndex_. TBitBtn follows TButton's click path except for bkClose.
 */
#include "vcl/buttons.h"

#include "vcl/forms.h"

#include <algorithm>

namespace vcl {

TSpeedButton::TSpeedButton(TComponent* AOwner) : TGraphicControl(AOwner)
{
    SetBounds(0, 0, 25, 25);
    glyph_.OnChange = [this] { Changed(); };
}

TSpeedButton::~TSpeedButton() = default;

void TSpeedButton::updateExclusive()
{
    if (groupIndex_ == 0 || !Parent()) return;
    for (int i = 0; i < Parent()->ControlCount(); ++i) {
        auto* b = dynamic_cast<TSpeedButton*>(Parent()->Controls(i));
        if (!b || b == this || b->groupIndex_ != groupIndex_) continue;
        if (down_ && b->down_) {
            // Written directly, since SetDown refuses to release a button while allowAllUp_ is
            // false.
            b->down_ = false;
            b->Changed();
        }
        b->allowAllUp_ = allowAllUp_;
    }
}

void TSpeedButton::SetDown(bool v)
{
    if (groupIndex_ == 0) v = false;
    if (v == down_) return;
    // Past the test above this can only be a release: without allowAllUp_ the button stays down
    // until a sibling's press raises it.
    if (down_ && !allowAllUp_) return;
    down_ = v;
    if (v) updateExclusive();
    Changed();
}

void TSpeedButton::SetGroupIndex(int v)
{
    if (v == groupIndex_) return;
    groupIndex_ = v;
    if (v == 0) down_ = false;
    updateExclusive();
    Changed();
}

void TSpeedButton::SetAllowAllUp(bool v)
{
    allowAllUp_ = v;
    updateExclusive();
    Changed();
}

void TSpeedButton::SetFlat(bool v)
{
    flat_ = v;
    Changed();
}

void TSpeedButton::SetNumGlyphs(int v)
{
    numGlyphs_ = std::clamp(v, 1, 4);
    Changed();
}

void TSpeedButton::UserClick()
{
    // A disabled or hidden ancestor blocks the press too.
    for (const TControl* c = this; c; c = c->Parent())
        if (!c->Enabled() || !c->Visible()) return;
    if (!Application->CommandAllowed(this)) return;
    // Done before Click, so that handlers find the new state; Click runs even when the release is
    // refused.
    if (groupIndex_ != 0) SetDown(!down_);
    Click();
}

// ---- TBitBtn ------------------------------------------------------------------------------------

TBitBtn::TBitBtn(TComponent* AOwner) : TButton(AOwner)
{
    glyph_.OnChange = [this] { Changed(); };
}

void TBitBtn::SetKind(TBitBtnKind v)
{
    kind_ = v;
    struct K {
        const char* caption;
        int result;
    };
    // Indexed by the kind's value, so the rows must keep the enum's order.
    static const K kinds[] = {{"", mrNone},          {"OK", mrOk},       {"Cancel", mrCancel},
                              {"&Help", mrNone},     {"&Yes", mrYes},    {"&No", mrNo},
                              {"&Close", mrNone},    {"Abort", mrAbort}, {"&Retry", mrRetry},
                              {"&Ignore", mrIgnore}, {"&All", mrAll}};
    if (v != bkCustom) {
        SetCaption(QString::fromLatin1(kinds[v].caption));
        ModalResult = kinds[v].result;
        Default = v == bkOK || v == bkYes;
        Cancel = v == bkCancel || v == bkNo;
    }
    Changed();
}

void TBitBtn::Click()
{
    // Bypasses TButton::Click, so the form is closed without being given this button's
    // ModalResult.
    if (kind_ == bkClose) {
        if (TForm* f = GetParentForm(this)) f->Close();
        if (OnClick) OnClick(this);
        return;
    }
    TButton::Click();
}

} // namespace vcl
