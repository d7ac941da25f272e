#include "vcl/menus.h"

#include "vcl/forms.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QMenuBar>

#include <algorithm>

namespace vcl {

TMenuItem::TMenuItem(TComponent* AOwner) : TComponent(AOwner) {}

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
    if (item->parent_) throw EInvalidOperation(QStringLiteral("Menu inserted twice"));
    if (index < 0 || index > Count()) throw EListError(index);
    items_.insert(items_.begin() + index, item);
    item->parent_ = this;
    changed();
}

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
    if (AutoCheck) SetChecked(!checked_);
    if (OnClick) OnClick(this);
}

// ---- Menus ---------------------------------------------------------------------------

namespace {

// A choice on screen runs the item's Click as a message: the handler may
// rebuild the menu whose action is still signalling.
void connectChoice(QAction* a, TMenuItem* item)
{
    QObject::connect(a, &QAction::triggered, a, [item](bool) {
        Application->Post([item] { item->Click(); });
        Application->ProcessMessages();
    });
}

} // namespace

TMenu::TMenu(TComponent* AOwner) : TComponent(AOwner), items_(new TMenuItem(nullptr))
{
    items_->menu_ = this;
}

TMenu::~TMenu() { delete items_; }

void TMenu::fillQMenu(QMenu* menu, TMenuItem* from) const
{
    QActionGroup* group = nullptr;
    int groupIndex = -1;
    for (int i = 0; i < from->Count(); ++i) {
        TMenuItem* item = from->Items(i);
        if (!item->Visible()) continue;
        if (item->IsLine()) {
            menu->addSeparator();
            continue;
        }
        if (item->Count() > 0) {
            QMenu* sub = menu->addMenu(item->Caption());
            sub->setEnabled(item->Enabled());
            fillQMenu(sub, item);
            continue;
        }
        QAction* a = menu->addAction(item->Caption());
        a->setEnabled(item->Enabled());
        a->setCheckable(item->Checked() || item->RadioItem() || item->AutoCheck);
        a->setChecked(item->Checked());
        a->setStatusTip(item->Hint);
        if (item->RadioItem()) {
            if (!group || groupIndex != item->GroupIndex()) {
                group = new QActionGroup(menu);
                groupIndex = item->GroupIndex();
            }
            group->addAction(a);
        }
        connectChoice(a, item);
    }
}

void TMainMenu::fillMenuBar(QMenuBar* bar) const
{
    bar->clear();
    for (int i = 0; i < items_->Count(); ++i) {
        TMenuItem* item = items_->Items(i);
        if (!item->Visible() || item->IsLine()) continue;
        if (item->Count() == 0) {
            QAction* a = bar->addAction(item->Caption());
            a->setEnabled(item->Enabled());
            connectChoice(a, item);
            continue;
        }
        QMenu* m = bar->addMenu(item->Caption());
        m->setEnabled(item->Enabled());
        fillQMenu(m, item);
    }
}

void TMainMenu::itemsChanged()
{
    if (form) form->Changed();
}

void TPopupMenu::Popup(int x, int y)
{
    LastPopup = {x, y};
    ++PopupCount;
    if (OnPopup) OnPopup(this);
    if (!Application->FrontEnd()) return;
    delete menu_.data();
    menu_ = new QMenu();
    menu_->setAttribute(Qt::WA_DeleteOnClose);
    fillQMenu(menu_, items_);
    menu_->popup(QPoint(x, y));
}

} // namespace vcl
