/*
 * Keeps the state behind the standard controls and decides which changes fire events. Setters
 * bring a value into range, store it and usually call Changed, while the methods for user input
 * mostly test Enabled and CommandAllowed before they fire anything. List-backed controls hang
 * callbacks on their string lists, so that a selection moves along with inserted and deleted
 * items. Text set as a whole arrives in TextChanged, where a label fits its bounds, an edit its
 * selection, a memo its lines and a combo box its item. Code that writes text_ directly bypasses
 * that hook.
 */
#include "vcl/stdctrls.h"

#include "vcl/forms.h"

#include <QFontMetrics>
#include <QGuiApplication>

#include <algorithm>
#include <cmath>

namespace vcl {

// Font metrics need a QGuiApplication, so without one the size is estimated from the font height:
// with Height -10, four characters give 22 by 12.
TPoint textExtent(const TFont& font, const QString& text)
{
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        const int h = -font.Height();
        return {int(std::lround(text.size() * h * 0.55)), int(std::lround(h * 1.2))};
    }
    const QFontMetrics fm(font.toQFont());
    return {fm.horizontalAdvance(text), fm.height()};
}

// ---- TLabel -------------------------------------------------------------------------------

TLabel::TLabel(TComponent* AOwner) : TGraphicControl(AOwner)
{
    SetBounds(0, 0, 65, 13);
    parentColor_ = true;
}

void TLabel::SetAutoSize(bool v)
{
    autoSize_ = v;
    adjustSize();
}

void TLabel::SetAlignment(TAlignment v)
{
    alignment_ = v;
    Changed();
}

void TLabel::SetTransparent(bool v)
{
    transparent_ = v;
    Changed();
}

void TLabel::SetWordWrap(bool v)
{
    // Stored before adjustSize, which does nothing while wrapping is on. Switching it off fits the
    // label to its text again.
    wordWrap_ = v;
    adjustSize();
    Changed();
}

void TLabel::SetLayout(TTextLayout v)
{
    layout_ = v;
    Changed();
}

QString TLabel::ShownText() const
{
    QString shown = text_;
    // Doubled ampersands are parked as a control character while single ones are removed, then
    // come back as one: "A && &B" shows as "A & B".
    shown.replace(QStringLiteral("&&"), QStringLiteral("\x01"))
        .remove(QLatin1Char('&'))
        .replace(QChar(1), QLatin1Char('&'));
    return shown;
}

void TLabel::adjustSize()
{
    if (!autoSize_ || wordWrap_) return;
    const QString shown = ShownText();
    // An empty label is measured with a space, so it keeps a line's height, and its old width
    // stays.
    const TPoint e = textExtent(font_, shown.isEmpty() ? QStringLiteral(" ") : shown);
    int w = shown.isEmpty() ? Width() : e.x;
    // Right-justified text keeps its right edge: Left 10 and Width 65 shrunk to 40 moves Left to
    // 35, and the edge stays at 75.
    if (alignment_ == taRightJustify)
        SetBounds(Left() + Width() - w, Top(), w, e.y);
    else
        SetBounds(Left(), Top(), w, e.y);
}

void TLabel::TextChanged() { adjustSize(); }

void TLabel::FontChanged()
{
    TGraphicControl::FontChanged();
    adjustSize();
}

// ---- Panels, bevels, group boxes ------------------------------------------------------------

TPanel::TPanel(TComponent* AOwner) : TWinControl(AOwner)
{
    SetBounds(0, 0, 185, 41);
    TabStop = false;
}

void TPanel::SetBevelInner(TPanelBevel v)
{
    bevelInner_ = v;
    Changed();
}

void TPanel::SetBevelOuter(TPanelBevel v)
{
    bevelOuter_ = v;
    Changed();
}

void TPanel::SetBevelWidth(int v)
{
    bevelWidth_ = std::max(1, v);
    Changed();
}

void TPanel::SetAlignment(TAlignment v)
{
    alignment_ = v;
    Changed();
}

TBevel::TBevel(TComponent* AOwner) : TGraphicControl(AOwner) { SetBounds(0, 0, 50, 50); }

void TBevel::SetShape(TBevelShape v)
{
    shape_ = v;
    Changed();
}

void TBevel::SetStyle(TBevelStyle v)
{
    style_ = v;
    Changed();
}

TGroupBox::TGroupBox(TComponent* AOwner) : TWinControl(AOwner)
{
    SetBounds(0, 0, 185, 105);
    TabStop = false;
}

// ---- TEdit -------------------------------------------------------------------------------

TEdit::TEdit(TComponent* AOwner) : TWinControl(AOwner)
{
    SetBounds(0, 0, 121, 21);
    color_ = clWindow;
}

void TEdit::SetBorderStyle(TBorderStyle v)
{
    // Any style other than bsNone is stored as bsSingle.
    borderStyle_ = v == bsNone ? bsNone : bsSingle;
    Changed();
}

void TEdit::SetReadOnly(bool v)
{
    readOnly_ = v;
    Changed();
}

void TEdit::SetMaxLength(int v)
{
    // Zero means no limit in KeyPress, and a negative value becomes zero.
    maxLength_ = std::max(0, v);
    Changed();
}

void TEdit::SetSelStart(int v)
{
    // Moving the start drops the selection, so a caller sets SelStart first and SelLength after
    // it.
    selStart_ = std::clamp(v, 0, int(text_.size()));
    selLength_ = 0;
    Changed();
}

void TEdit::SetSelLength(int v)
{
    // The length stops at the end of the text: five characters with the start at 3 allow at most
    // 2.
    selLength_ = std::clamp(v, 0, int(text_.size()) - selStart_);
    Changed();
}

void TEdit::SelectAll()
{
    selStart_ = 0;
    selLength_ = int(text_.size());
    Changed();
}

void TEdit::SetSelText(const QString& v)
{
    QString t = text_;
    t.replace(selStart_, selLength_, v);
    // Worked out before SetText, whose TextChanged may clamp selStart_. Replacing "bc" in "abcd"
    // with "X" gives "aXd" and a caret of 2. OnChange runs inside SetText, so the later min covers
    // a handler that shortened the text.
    const int caret = selStart_ + int(v.size());
    SetText(t);
    selStart_ = std::min(caret, int(text_.size()));
    selLength_ = 0;
    Changed();
}

void TEdit::TextChanged()
{
    // The start is clamped first because the room left for the length depends on it.
    selStart_ = std::min(selStart_, int(text_.size()));
    selLength_ = std::min(selLength_, int(text_.size()) - selStart_);
    Change();
}

void TEdit::Change()
{
    Modified = true;
    if (OnChange) OnChange(this);
}

char16_t TEdit::KeyPress(char16_t key)
{
    // The base goes first so that OnKeyPress can replace the key or swallow it with 0, and sees
    // keys even when the edit is read-only.
    key = TWinControl::KeyPress(key);
    if (key == 0 || readOnly_) return key;
    if (key == 8) {
        if (selLength_ > 0) {
            SetSelText(QString());
        } else if (selStart_ > 0) {
            // With nothing selected, backspace selects the character before the caret and deletes
            // it as a selection.
            --selStart_;
            selLength_ = 1;
            SetSelText(QString());
        }
    } else if (key >= 32) {
        // The typed character replaces the selection, so selected text does not count: a full edit
        // of 5 with 2 selected still accepts a key.
        if (maxLength_ > 0 && text_.size() - selLength_ >= maxLength_) return key;
        SetSelText(QString(QChar(key)));
    }
    return key;
}

void TEdit::TypeText(const QString& text)
{
    for (QChar c : text) KeyPress(c.unicode());
}

void TEdit::UserEdit(const QString& text, int caret)
{
    // The caret is clamped to the new text and stored before SetText, so an OnChange handler
    // already sees it.
    selStart_ = std::clamp(caret, 0, int(text.size()));
    selLength_ = 0;
    SetText(text);
}

void TEdit::UserSelect(int start, int length)
{
    selStart_ = start;
    selLength_ = length;
}

// ---- TMemo --------------------------------------------------------------------------------

TMemo::TMemo(TComponent* AOwner) : TWinControl(AOwner)
{
    SetBounds(0, 0, 185, 89);
    color_ = clWindow;
    lines_.OnChange = [this] { linesChanged(); };
}

void TMemo::SetBorderStyle(TBorderStyle v)
{
    borderStyle_ = v == bsNone ? bsNone : bsSingle;
    Changed();
}

void TMemo::linesChanged()
{
    // When the change began in TextChanged, text_ is already right and must not be rebuilt from
    // the lines. Otherwise one final line break is dropped, so "um" and "dois" read as
    // "um\r\ndois".
    if (!fromText_) {
        QString t = lines_.Text();
        if (t.endsWith(QLatin1String("\r\n"))) t.chop(2);
        text_ = t;
    }
    Changed();
    if (OnChange) OnChange(this);
}

void TMemo::TextChanged()
{
    // Text set as a whole: the lines follow.
    fromText_ = true;
    // This call comes back through linesChanged, which fires OnChange; fromText_ keeps it from
    // writing text_ again.
    lines_.SetText(text_);
    fromText_ = false;
}

void TMemo::SetReadOnly(bool v)
{
    readOnly_ = v;
    Changed();
}

void TMemo::SetWordWrap(bool v)
{
    wordWrap_ = v;
    Changed();
}

void TMemo::SetScrollBars(TScrollStyle v)
{
    scrollBars_ = v;
    Changed();
}

void TMemo::SetSelStart(int v)
{
    selStart_ = std::clamp(v, 0, int(text_.size()));
    selLength_ = 0;
    Changed();
}

void TMemo::SetSelLength(int v)
{
    selLength_ = std::clamp(v, 0, int(text_.size()) - selStart_);
    Changed();
}

// ---- TListBox ---------------------------------------------------------------------------

TListBox::TListBox(TComponent* AOwner) : TWinControl(AOwner)
{
    SetBounds(0, 0, 121, 97);
    color_ = clWindow;
    items_.OnShift = [this](int index, int delta) { shift(index, delta); };
    items_.OnChange = [this] { Changed(); };
}

// A delta of 0 resets everything, a positive one means one item inserted at index and a negative
// one an item deleted there. items_.Count() is taken as the count after the change.
void TListBox::shift(int index, int delta)
{
    if (delta == 0) {
        selected_.assign(size_t(items_.Count()), 0);
        itemIndex_ = -1;
        topIndex_ = 0;
        return;
    }
    if (delta > 0) {
        selected_.insert(selected_.begin() + std::min<size_t>(size_t(index), selected_.size()), 0);
        if (itemIndex_ >= index) ++itemIndex_;
    } else {
        if (size_t(index) < selected_.size()) selected_.erase(selected_.begin() + index);
        // In a multi-select list the current item becomes the one that moved into the gap, or the
        // last; an emptied list gives -1. In a single-select list the selection goes with its
        // item.
        if (itemIndex_ == index)
            itemIndex_ = multiSelect_ ? std::min(index, items_.Count() - 1) : -1;
        else if (itemIndex_ > index)
            --itemIndex_;
    }
    // Other methods check an index against items_.Count() alone before using selected_, so the two
    // sizes must agree.
    selected_.resize(size_t(items_.Count()), 0);
    topIndex_ = std::clamp(topIndex_, 0, std::max(0, items_.Count() - 1));
}

int TListBox::ItemIndex() const { return itemIndex_; }

void TListBox::SetItemIndex(int v)
{
    if (v < -1 || v >= items_.Count()) v = -1;
    // With multi-select, the item index only marks the current item and leaves the selection as it
    // is.
    if (!multiSelect_) {
        std::fill(selected_.begin(), selected_.end(), 0);
        if (v >= 0) selected_[size_t(v)] = 1;
    }
    itemIndex_ = v;
    Changed();
}

bool TListBox::Selected(int index) const
{
    if (index < 0 || index >= items_.Count()) throw EListError(index);
    return selected_[size_t(index)] != 0;
}

void TListBox::SetSelected(int index, bool v)
{
    if (index < 0 || index >= items_.Count()) throw EListError(index);
    if (!multiSelect_) {
        if (v)
            SetItemIndex(index);
        else if (itemIndex_ == index)
            SetItemIndex(-1);
        return;
    }
    selected_[size_t(index)] = v ? 1 : 0;
    Changed();
}

int TListBox::SelCount() const
{
    if (!multiSelect_) return -1;
    return int(std::count(selected_.begin(), selected_.end(), 1));
}

void TListBox::SetMultiSelect(bool v)
{
    if (v == multiSelect_) return;
    multiSelect_ = v;
    std::fill(selected_.begin(), selected_.end(), 0);
    // Back in single-select mode, the current item becomes the whole selection.
    if (!v && itemIndex_ >= 0) selected_[size_t(itemIndex_)] = 1;
    Changed();
}

void TListBox::SetSorted(bool v) { items_.SetSorted(v); }

void TListBox::SetTopIndex(int v)
{
    // The inner max keeps the upper bound at 0 for an empty list, since std::clamp needs its
    // bounds in order.
    topIndex_ = std::clamp(v, 0, std::max(0, items_.Count() - 1));
    Changed();
}

int TListBox::ItemAtPos(TPoint p, bool existing) const
{
    if (p.x < 0 || p.y < 0 || p.x >= Width() || p.y >= Height()) return -1;
    // With a top index of 2 and items 16 high, a y of 35 gives item 4. The max avoids dividing by
    // zero.
    const int i = topIndex_ + p.y / std::max(1, ItemHeight);
    if (i < items_.Count()) return i;
    return existing ? -1 : items_.Count();
}

void TListBox::UserChangeSelection(const std::vector<char>& selected, int current)
{
    for (size_t i = 0; i < selected.size() && i < selected_.size(); ++i) selected_[i] = selected[i] ? 1 : 0;
    itemIndex_ = current;
    // A single-select list cannot have a current item that is not selected, so such a report is
    // stored as no item.
    if (!multiSelect_ && itemIndex_ >= 0 &&
        (size_t(itemIndex_) >= selected_.size() || !selected_[size_t(itemIndex_)]))
        itemIndex_ = -1;
    if (Application->CommandAllowed(this)) Click();
}

void TListBox::UserScroll(int topIndex) { topIndex_ = topIndex; }

void TListBox::UserSelect(int index, bool toggle)
{
    if (!Enabled() || index < 0 || index >= items_.Count()) return;
    if (multiSelect_) {
        if (!toggle) std::fill(selected_.begin(), selected_.end(), 0);
        selected_[size_t(index)] = toggle ? !selected_[size_t(index)] : 1;
        itemIndex_ = index;
        Changed();
    } else {
        SetItemIndex(index);
    }
    // The selection has changed by now even if CommandAllowed refuses; just the click is withheld.
    if (Application->CommandAllowed(this)) Click();
}

// ---- TComboBox ------------------------------------------------------------------------------

TComboBox::TComboBox(TComponent* AOwner) : TWinControl(AOwner)
{
    SetBounds(0, 0, 145, 21);
    color_ = clWindow;
    items_.OnShift = [this](int index, int delta) { shift(index, delta); };
    items_.OnChange = [this] { Changed(); };
}

void TComboBox::shift(int index, int delta)
{
    if (delta == 0) {
        itemIndex_ = -1;
        text_.clear();
    } else if (delta > 0) {
        if (itemIndex_ >= index) ++itemIndex_;
    } else if (itemIndex_ == index) {
        itemIndex_ = -1;
        // A drop-down list shows nothing but its items, so the text goes with the deleted one.
        // Other styles keep it.
        if (style_ == csDropDownList) text_.clear();
    } else if (itemIndex_ > index) {
        --itemIndex_;
    }
}

void TComboBox::SetItemIndex(int v)
{
    if (v < -1 || v >= items_.Count()) v = -1;
    itemIndex_ = v;
    // Written directly, not through SetText, so choosing an item in code fires no OnChange.
    text_ = v >= 0 ? items_.Strings(v) : QString();
    Changed();
}

void TComboBox::TextChanged()
{
    // A drop-down list shows only its items: text set in code chooses the
    // item with that text, or is refused.
    if (style_ != csDropDownList) return;
    const int i = items_.IndexOf(text_);
    if (i >= 0) itemIndex_ = i;
    // Reading the text back from the list gives the item's own spelling; unmatched text falls back
    // to the current item, or to nothing.
    text_ = itemIndex_ >= 0 ? items_.Strings(itemIndex_) : QString();
    Changed();
}

void TComboBox::SetStyle(TComboBoxStyle v)
{
    style_ = v;
    Changed();
}

void TComboBox::SetSorted(bool v) { items_.SetSorted(v); }

void TComboBox::SetDroppedWidth(int v)
{
    droppedWidth_ = v;
    Changed();
}

void TComboBox::UserSelect(int index)
{
    if (!Enabled() || index < 0 || index >= items_.Count()) return;
    SetItemIndex(index);
    if (!Application->CommandAllowed(this)) return;
    Click();
    if (OnChange) OnChange(this);
}

void TComboBox::UserEdit(const QString& text)
{
    if (!Enabled() || style_ == csDropDownList) return;
    text_ = text;
    Changed();
    if (OnChange) OnChange(this);
}

// ---- Check boxes and radio buttons ------------------------------------------------------------

TCheckBox::TCheckBox(TComponent* AOwner) : TWinControl(AOwner) { SetBounds(0, 0, 97, 17); }

void TCheckBox::SetState(TCheckBoxState v)
{
    if (v == state_) return;
    state_ = v;
    Changed();
    // Code and user both come through here, so setting the state in code fires OnClick too, once
    // for each real change.
    Click();
}

void TCheckBox::UserClick()
{
    if (!Enabled() || !Application->CommandAllowed(this)) return;
    switch (state_) {
    case cbUnchecked: SetState(cbChecked); break;
    case cbChecked: SetState(AllowGrayed ? cbGrayed : cbUnchecked); break;
    case cbGrayed: SetState(cbUnchecked); break;
    }
}

TRadioButton::TRadioButton(TComponent* AOwner) : TWinControl(AOwner) { SetBounds(0, 0, 113, 17); }

void TRadioButton::SetChecked(bool v)
{
    if (v == checked_) return;
    checked_ = v;
    // The siblings are released before Click, so a handler finds this button as the one checked
    // under its parent.
    if (v && Parent()) {
        for (int i = 0; i < Parent()->ControlCount(); ++i)
            if (auto* r = dynamic_cast<TRadioButton*>(Parent()->Controls(i)); r && r != this && r->checked_) {
                r->checked_ = false;
                r->Changed();
            }
    }
    Changed();
    if (v) Click();
}

void TRadioButton::UserClick()
{
    if (Enabled() && Application->CommandAllowed(this)) SetChecked(true);
}

// ---- TRadioGroup ----------------------------------------------------------------------------------

TRadioGroup::TRadioGroup(TComponent* AOwner) : TWinControl(AOwner)
{
    SetBounds(0, 0, 185, 105);
    items_.OnChange = [this] {
        // Deleting items pulls the index back to the last one left, or to -1 when none remain,
        // without a click.
        if (itemIndex_ >= items_.Count()) itemIndex_ = items_.Count() - 1;
        Changed();
    };
}

void TRadioGroup::SetItemIndex(int v)
{
    // With three items, 9 becomes 2 and still fires a click, while -1 clears the choice silently.
    v = std::clamp(v, -1, items_.Count() - 1);
    if (v == itemIndex_) return;
    itemIndex_ = v;
    Changed();
    if (v >= 0) Click();
}

void TRadioGroup::SetColumns(int v)
{
    columns_ = std::clamp(v, 1, 16);
    Changed();
}

void TRadioGroup::UserSelect(int index)
{
    if (Enabled()) SetItemIndex(index);
}

// ---- TButton ----------------------------------------------------------------------------------

TButton::TButton(TComponent* AOwner) : TWinControl(AOwner) { SetBounds(0, 0, 75, 25); }

void TButton::Click()
{
    // Set before the base Click, so an OnClick handler can still change the form's result.
    if (TForm* f = GetParentForm(this)) f->SetModalResult(ModalResult);
    TWinControl::Click();
}

} // namespace vcl
