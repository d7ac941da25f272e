/*
 * Keeps menus as trees of items and reports changes to the menu that owns the tree. Each menu has
 * a hidden root item; a change in any item climbs the parent links to that root and reaches the
 * menu's itemsChanged, which for a main menu marks the form as changed. Parents delete the
 * children still in their list, and a deleted child takes itself out of that list.
 */
#include "vcl/menus.h"

#include "backend.h"

#include "vcl/forms.h"

#include <algorithm>

namespace vcl {

TMenuItem::TMenuItem(TComponent* AOwner) : TComponent(AOwner) {}

// Each deleted child calls Remove on this item from its own destructor, which shortens items_; the
// loop ends only because of that.
TMenuItem::~TMenuItem()
{
    while (!items_.empty()) delete items_.back();
    if (parent_) parent_->Remove(this);
}

void TMenuItem::changed()
{
    if (TMenu* m = GetParentMenu()) m->itemsChanged();
}

void TMenuItem::SetCaption(const QString& v)
{
    if (caption_ == v) return;
    caption_ = v;
    changed();
}

void TMenuItem::SetChecked(bool v)
{
    if (checked_ == v) return;
    checked_ = v;
    // Checking a radio item clears the siblings of the same group. Their fields are written
    // directly, so a single notification covers the whole switch.
    if (v && radio_ && parent_) {
        for (TMenuItem* s : parent_->items_)
            if (s != this && s->radio_ && s->group_ == group_) s->checked_ = false;
    }
    changed();
}

void TMenuItem::SetRadioItem(bool v)
{
    radio_ = v;
    changed();
}

void TMenuItem::SetGroupIndex(int v)
{
    group_ = v;
    changed();
}

void TMenuItem::SetEnabled(bool v)
{
    if (enabled_ == v) return;
    enabled_ = v;
    changed();
}

void TMenuItem::SetVisible(bool v)
{
    if (visible_ == v) return;
    visible_ = v;
    changed();
}

TMenuItem* TMenuItem::Items(int index) const
{
    if (index < 0 || index >= Count()) throw EListError(index);
    return items_[size_t(index)];
}

void TMenuItem::Add(TMenuItem* item) { Insert(Count(), item); }

void TMenuItem::Insert(int index, TMenuItem* item)
{
    if (!item) return;
    // An item has one parent link, and its destructor leaves only that parent; a second list would
    // keep a dangling pointer.
    if (item->parent_) throw EInvalidOperation(QStringLiteral("Menu inserted twice"));
    if (index < 0 || index > Count()) throw EListError(index);
    items_.insert(items_.begin() + index, item);
    item->parent_ = this;
    changed();
}

// Takes the item out without freeing it. The caller then owns it and may insert it elsewhere,
// since its parent link is cleared.
void TMenuItem::Delete(int index)
{
    TMenuItem* item = Items(index);
    items_.erase(items_.begin() + index);
    item->parent_ = nullptr;
    changed();
}

void TMenuItem::Remove(TMenuItem* item)
{
    const int i = IndexOf(item);
    if (i >= 0) Delete(i);
}

void TMenuItem::Clear()
{
    while (!items_.empty()) delete items_.back();
}

int TMenuItem::IndexOf(const TMenuItem* item) const
{
    auto it = std::find(items_.begin(), items_.end(), item);
    return it == items_.end() ? -1 : int(it - items_.begin());
}

TMenu* TMenuItem::GetParentMenu() const
{
    const TMenuItem* i = this;
    while (i->parent_) i = i->parent_;
    return i->menu_;
}

// Searches depth first, each item before its children. Ampersands are dropped from the stored
// captions only: "&Open" is found as "Open", not as "&Open".
TMenuItem* TMenuItem::Find(const QString& caption) const
{
    for (TMenuItem* i : items_) {
        if (QString(i->caption_).remove(QLatin1Char('&')) == caption) return i;
        if (TMenuItem* f = i->Find(caption)) return f;
    }
    return nullptr;
}

void TMenuItem::Click()
{
    if (!enabled_) return;
    // Toggled before the handler runs, so OnClick sees the new state.
    if (AutoCheck) SetChecked(!checked_);
    if (OnClick) OnClick(this);
}

// ---- Menus ---------------------------------------------------------------------------

TMenu::TMenu(TComponent* AOwner) : TComponent(AOwner), items_(new TMenuItem(nullptr))
{
    items_->menu_ = this;
}

TMenu::~TMenu() { delete items_; }

TMainMenu::~TMainMenu()
{
    // The form lets go of the menu here, while the items still exist; the base destructor deletes
    // them afterwards.
    if (form) form->SetMenu(nullptr);
}

void TMainMenu::itemsChanged()
{
    if (form) form->Changed();
}

void TPopupMenu::Popup(int x, int y)
{
    LastPopup = {x, y};
    ++PopupCount;
    // The handler runs before the menu is shown, so it can still adjust the items. Without a front
    // end, the position and the count are all that is recorded.
    if (OnPopup) OnPopup(this);
    if (Application->FrontEnd()) backend::popup(*this, x, y);
}

} // namespace vcl
