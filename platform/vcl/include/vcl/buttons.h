// Speed buttons (tool bar buttons with radio groups) and bitmap buttons.
//
// TSpeedButton keeps the class library's rules:
// - GroupIndex 0: the button never stays down (Down stays false).
// - GroupIndex n: buttons with the same n under the same parent form a
//   radio group; putting one down (user click or Down := true) releases the
//   others. A down button is released only when AllowAllUp is true (set on one
//   button, it holds for its whole group).
// - A user click changes Down as above and then runs OnClick; Click() in code
//   runs OnClick only and leaves Down alone.
#pragma once

#include "vcl/stdctrls.h"

namespace vcl {

enum TButtonLayout { blGlyphLeft, blGlyphRight, blGlyphTop, blGlyphBottom };

class TSpeedButton : public TGraphicControl {
public:
    explicit TSpeedButton(TComponent* AOwner);
    ~TSpeedButton() override;
    bool Down() const { return down_; }
    void SetDown(bool v);
    int GroupIndex() const { return groupIndex_; }
    void SetGroupIndex(int v);
    bool AllowAllUp() const { return allowAllUp_; }
    void SetAllowAllUp(bool v);
    bool Flat() const { return flat_; }
    void SetFlat(bool v);
    // The picture on the button; with NumGlyphs > 1 the image holds that
    // many pictures side by side (up, disabled, clicked, down) and the first
    // is shown. The bottom-left pixel's colour is transparent.
    TBitmap* Glyph() { return &glyph_; }
    int NumGlyphs() const { return numGlyphs_; }
    void SetNumGlyphs(int v);
    TButtonLayout Layout = blGlyphLeft;
    int Margin = -1;
    int Spacing = 4;
    // As a push button's: the button Enter (Default) or Esc (Cancel) presses
    // in its form (a window whose action or way back is a speed button).
    bool Default = false;
    bool Cancel = false;

    void UserClick() override;

protected:
    bool WantsSyntheticClick() const override { return false; }

private:
    void updateExclusive();
    bool down_ = false, allowAllUp_ = false, flat_ = false;
    int groupIndex_ = 0;
    int numGlyphs_ = 1;
    TBitmap glyph_;
};

enum TBitBtnKind {
    bkCustom,
    bkOK,
    bkCancel,
    bkHelp,
    bkYes,
    bkNo,
    bkClose,
    bkAbort,
    bkRetry,
    bkIgnore,
    bkAll
};

class TBitBtn : public TButton {
public:
    explicit TBitBtn(TComponent* AOwner);
    TBitBtnKind Kind() const { return kind_; }
    // Sets the caption and modal result of the kind (bkOK: "OK", mrOk, ...).
    void SetKind(TBitBtnKind v);
    TBitmap* Glyph() { return &glyph_; }
    int NumGlyphs = 1;
    TButtonLayout Layout = blGlyphLeft;
    // A bkClose button closes its form.
    void Click() override;

private:
    TBitBtnKind kind_ = bkCustom;
    TBitmap glyph_;
};

} // namespace vcl
