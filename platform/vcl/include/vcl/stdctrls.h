// Standard controls: labels, panels, edits, memos, list and combo boxes,
// check boxes, radio buttons and groups, buttons, bevels, group boxes.
//
// Event rules kept from the class library:
// - TEdit: OnChange on every change of Text, by typing or by code.
// - TMemo: OnChange on every change of its text or Lines.
// - TListBox: OnClick only when the user changes the selection; setting
//   ItemIndex in code runs no event. An ItemIndex out of range selects nothing.
// - TComboBox: a choice from the list runs OnClick then OnChange; typing runs
//   OnChange; setting Text or ItemIndex in code runs nothing.
// - TCheckBox / TRadioButton: changing Checked (by code too) runs OnClick.
// - TRadioGroup: setting ItemIndex to another item (by code too) runs OnClick.
// - TButton: Click sets its form's ModalResult to the button's, then OnClick.
#pragma once

#include "vcl/controls.h"

#include <vector>

namespace vcl {

enum TTextLayout { tlTop, tlCenter, tlBottom };

class TLabel : public TGraphicControl {
public:
    explicit TLabel(TComponent* AOwner);
    // With AutoSize the label takes the size of its text.
    bool AutoSize() const { return autoSize_; }
    void SetAutoSize(bool v);
    TAlignment Alignment() const { return alignment_; }
    void SetAlignment(TAlignment v);
    bool Transparent() const { return transparent_; }
    void SetTransparent(bool v);
    bool WordWrap() const { return wordWrap_; }
    void SetWordWrap(bool v);
    TTextLayout Layout() const { return layout_; }
    void SetLayout(TTextLayout v);
    TWinControl* FocusControl = nullptr;
    // The caption as shown: '&' marks the accelerator and "&&" is one '&'.
    QString ShownText() const;

protected:
    void TextChanged() override;
    void FontChanged() override;

private:
    void adjustSize();
    bool autoSize_ = true, transparent_ = false, wordWrap_ = false;
    TAlignment alignment_ = taLeftJustify;
    TTextLayout layout_ = tlTop;
};

enum TPanelBevel { bvNone, bvLowered, bvRaised, bvSpace };

class TPanel : public TWinControl {
public:
    explicit TPanel(TComponent* AOwner);
    TPanelBevel BevelInner() const { return bevelInner_; }
    void SetBevelInner(TPanelBevel v);
    TPanelBevel BevelOuter() const { return bevelOuter_; }
    void SetBevelOuter(TPanelBevel v);
    int BevelWidth() const { return bevelWidth_; }
    void SetBevelWidth(int v);
    TAlignment Alignment() const { return alignment_; }
    void SetAlignment(TAlignment v);

private:
    TPanelBevel bevelInner_ = bvNone, bevelOuter_ = bvRaised;
    int bevelWidth_ = 1;
    TAlignment alignment_ = taCenter;
};

class TGroupBox : public TWinControl {
public:
    explicit TGroupBox(TComponent* AOwner);
};

class TEdit : public TWinControl {
public:
    explicit TEdit(TComponent* AOwner);
    bool ReadOnly() const { return readOnly_; }
    void SetReadOnly(bool v);
    int MaxLength() const { return maxLength_; }
    void SetMaxLength(int v);
    int SelStart() const { return selStart_; }
    void SetSelStart(int v);
    int SelLength() const { return selLength_; }
    void SetSelLength(int v);
    QString SelText() const { return text_.mid(selStart_, selLength_); }
    void SetSelText(const QString& v);
    void SelectAll();
    void Clear() { SetText(QString()); }
    TBorderStyle BorderStyle() const { return borderStyle_; }
    void SetBorderStyle(TBorderStyle v);
    bool Modified = false;
    QChar PasswordChar;

    TNotifyEvent OnChange;

    // A typed character, as from the keyboard: OnKeyPress may change or
    // swallow it; then it replaces the selection (#8 deletes backwards).
    // A read-only edit keeps its text.
    char16_t KeyPress(char16_t key) override;
    // Types each character of `text` through KeyPress.
    void TypeText(const QString& text);
    // The user changed the text on screen, leaving the caret at `caret`:
    // OnChange runs when the text differs.
    void UserEdit(const QString& text, int caret);
    // The user moved the caret or the selection on screen.
    void UserSelect(int start, int length);

protected:
    bool WantsSyntheticClick() const override { return false; }
    void TextChanged() override;
    void Change();

private:
    bool readOnly_ = false;
    int maxLength_ = 0;
    int selStart_ = 0, selLength_ = 0;
    TBorderStyle borderStyle_ = bsSingle;
};

enum TScrollStyle { ssNone, ssHorizontal, ssVertical, ssBoth };

class TMemo : public TWinControl {
public:
    explicit TMemo(TComponent* AOwner);
    TStrings* Lines() { return &lines_; }
    const TStrings* Lines() const { return &lines_; }
    bool ReadOnly() const { return readOnly_; }
    void SetReadOnly(bool v);
    bool WordWrap() const { return wordWrap_; }
    void SetWordWrap(bool v);
    TScrollStyle ScrollBars() const { return scrollBars_; }
    void SetScrollBars(TScrollStyle v);
    TBorderStyle BorderStyle() const { return borderStyle_; }
    void SetBorderStyle(TBorderStyle v);
    TAlignment Alignment = taLeftJustify;
    int SelStart() const { return selStart_; }
    void SetSelStart(int v);
    int SelLength() const { return selLength_; }
    void SetSelLength(int v);
    void Clear() { lines_.Clear(); }

    TNotifyEvent OnChange;

protected:
    bool WantsSyntheticClick() const override { return false; }
    void TextChanged() override;

private:
    void linesChanged();
    TStrings lines_;
    bool readOnly_ = false, wordWrap_ = true, fromText_ = false;
    TScrollStyle scrollBars_ = ssNone;
    int selStart_ = 0, selLength_ = 0;
    TBorderStyle borderStyle_ = bsSingle;
};

// Items with a selection that follows insertions and deletions.
class TListBox : public TWinControl {
public:
    explicit TListBox(TComponent* AOwner);
    TStrings* Items() { return &items_; }
    const TStrings* Items() const { return &items_; }
    int ItemIndex() const;
    void SetItemIndex(int v);
    // Throws EListError for an index out of range.
    bool Selected(int index) const;
    void SetSelected(int index, bool v);
    int SelCount() const;
    bool MultiSelect() const { return multiSelect_; }
    void SetMultiSelect(bool v);
    bool ExtendedSelect = true;
    bool Sorted() const { return items_.Sorted(); }
    void SetSorted(bool v);
    int TopIndex() const { return topIndex_; }
    void SetTopIndex(int v);
    int ItemHeight = 13;
    int Columns = 0;
    void Clear() { items_.Clear(); }
    // The item at a point of the control (-1 if none).
    int ItemAtPos(TPoint p, bool existing) const;

    // The user selects an item (with ctrl for multi-selection): the selection
    // changes, then OnClick.
    void UserSelect(int index, bool toggle = false);
    // The user changed the selection on screen: `selected` holds a flag per
    // item, `current` the focused item; then OnClick.
    void UserChangeSelection(const std::vector<char>& selected, int current);
    // The user scrolled the list so that `topIndex` is the first item shown.
    void UserScroll(int topIndex);

protected:
    bool WantsSyntheticClick() const override { return false; }

private:
    void shift(int index, int delta);
    TStrings items_;
    std::vector<char> selected_;
    int itemIndex_ = -1;
    int topIndex_ = 0;
    bool multiSelect_ = false;
};

enum TComboBoxStyle { csDropDown, csSimple, csDropDownList, csOwnerDrawFixed, csOwnerDrawVariable };

class TComboBox : public TWinControl {
public:
    explicit TComboBox(TComponent* AOwner);
    TStrings* Items() { return &items_; }
    const TStrings* Items() const { return &items_; }
    int ItemIndex() const { return itemIndex_; }
    // Shows the item's text; -1 or an index out of range clears the choice.
    void SetItemIndex(int v);
    TComboBoxStyle Style() const { return style_; }
    void SetStyle(TComboBoxStyle v);
    bool Sorted() const { return items_.Sorted(); }
    void SetSorted(bool v);
    int DropDownCount = 8;
    int DroppedWidth() const { return droppedWidth_; }
    void SetDroppedWidth(int v);
    int MaxLength = 0;
    void Clear() { items_.Clear(); }

    TNotifyEvent OnChange;
    TNotifyEvent OnDropDown;

    // The user picks an item from the list: OnClick, then OnChange.
    void UserSelect(int index);
    // The user types: the text changes, then OnChange.
    void UserEdit(const QString& text);

protected:
    bool WantsSyntheticClick() const override { return false; }
    void TextChanged() override;

private:
    void shift(int index, int delta);
    TStrings items_;
    int itemIndex_ = -1;
    int droppedWidth_ = 0;
    TComboBoxStyle style_ = csDropDown;
};

enum TCheckBoxState { cbUnchecked, cbChecked, cbGrayed };

class TCheckBox : public TWinControl {
public:
    explicit TCheckBox(TComponent* AOwner);
    bool Checked() const { return state_ == cbChecked; }
    void SetChecked(bool v) { SetState(v ? cbChecked : cbUnchecked); }
    TCheckBoxState State() const { return state_; }
    // Runs OnClick when the state changes.
    void SetState(TCheckBoxState v);
    bool AllowGrayed = false;
    TAlignment Alignment = taRightJustify;
    void UserClick() override;

protected:
    bool WantsSyntheticClick() const override { return false; }

private:
    TCheckBoxState state_ = cbUnchecked;
};

class TRadioButton : public TWinControl {
public:
    explicit TRadioButton(TComponent* AOwner);
    bool Checked() const { return checked_; }
    // Checking unchecks the radio buttons beside it and runs OnClick.
    void SetChecked(bool v);
    void UserClick() override;

protected:
    bool WantsSyntheticClick() const override { return false; }

private:
    bool checked_ = false;
};

class TRadioGroup : public TWinControl {
public:
    explicit TRadioGroup(TComponent* AOwner);
    TStrings* Items() { return &items_; }
    const TStrings* Items() const { return &items_; }
    int ItemIndex() const { return itemIndex_; }
    // Clamped to -1 .. Count-1; choosing another item runs OnClick.
    void SetItemIndex(int v);
    int Columns() const { return columns_; }
    void SetColumns(int v);
    void UserSelect(int index);

protected:
    bool WantsSyntheticClick() const override { return false; }

private:
    TStrings items_;
    int itemIndex_ = -1;
    int columns_ = 1;
};

class TButton : public TWinControl {
public:
    explicit TButton(TComponent* AOwner);
    int ModalResult = 0;
    bool Default = false;
    bool Cancel = false;
    // Sets the form's ModalResult to the button's, then OnClick.
    void Click() override;

protected:
    bool WantsSyntheticClick() const override { return false; }
};

enum TBevelShape { bsBox, bsFrame, bsTopLine, bsBottomLine, bsLeftLine, bsRightLine, bsSpacer };
enum TBevelStyle { bsLowered, bsRaised };

class TBevel : public TGraphicControl {
public:
    explicit TBevel(TComponent* AOwner);
    TBevelShape Shape() const { return shape_; }
    void SetShape(TBevelShape v);
    TBevelStyle Style() const { return style_; }
    void SetStyle(TBevelStyle v);

private:
    TBevelShape shape_ = bsBox;
    TBevelStyle style_ = bsLowered;
};

// Pixel size of a text in a font (the screen's fonts; an estimate headless).
TPoint textExtent(const TFont& font, const QString& text);

} // namespace vcl
