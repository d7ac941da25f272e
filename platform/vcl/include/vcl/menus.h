// Main menus, pop-up menus and their items (made in code or at run time).
#pragma once

#include "vcl/classes.h"
#include "vcl/graphics.h"

#include <memory>
#include <vector>

namespace vcl {

class TMenu;
class TForm;

class TMenuItem : public TComponent {
public:
    explicit TMenuItem(TComponent* AOwner);
    // Deletes its sub-items, as the class library does.
    ~TMenuItem() override;

    QString Caption() const { return caption_; }
    void SetCaption(const QString& v);
    // A caption of "-" makes a separator line.
    bool IsLine() const { return caption_ == QLatin1String("-"); }
    bool Checked() const { return checked_; }
    // Checking a radio item unchecks the radio items of its group under the
    // same parent.
    void SetChecked(bool v);
    bool RadioItem() const { return radio_; }
    void SetRadioItem(bool v);
    int GroupIndex() const { return group_; }
    void SetGroupIndex(int v);
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool v);
    bool Visible() const { return visible_; }
    void SetVisible(bool v);
    bool AutoCheck = false;
    QString Hint;

    int Count() const { return int(items_.size()); }
    // Throws EListError when out of range.
    TMenuItem* Items(int index) const;
    TMenuItem* operator[](int index) const { return Items(index); }
    void Add(TMenuItem* item);
    void Insert(int index, TMenuItem* item);
    // Takes the item out without deleting it.
    void Delete(int index);
    void Remove(TMenuItem* item);
    // Deletes every sub-item.
    void Clear();
    int IndexOf(const TMenuItem* item) const;
    TMenuItem* Parent() const { return parent_; }
    TMenu* GetParentMenu() const;
    // Finds a sub-item (any depth) by its caption without '&'.
    TMenuItem* Find(const QString& caption) const;

    TNotifyEvent OnClick;
    // The item chosen: nothing when disabled; AutoCheck toggles; then OnClick.
    virtual void Click();
    // Expires when the item is destroyed: a choice queued on screen runs
    // only while its item exists.
    std::weak_ptr<const TMenuItem> Alive() const { return alive_; }

private:
    friend class TMenu;
    void changed();
    QString caption_;
    bool checked_ = false, radio_ = false, enabled_ = true, visible_ = true;
    int group_ = 0;
    TMenuItem* parent_ = nullptr;
    TMenu* menu_ = nullptr; // set on the root item only
    std::vector<TMenuItem*> items_;
    std::shared_ptr<const TMenuItem> alive_{this, [](const TMenuItem*) {}};
};

class TMenu : public TComponent {
public:
    explicit TMenu(TComponent* AOwner);
    ~TMenu() override;
    // The root item; the menu's entries are its sub-items.
    TMenuItem* Items() const { return items_; }

    // An item below the menu changed (the form showing it shows it again).
    virtual void itemsChanged() {}

protected:
    TMenuItem* items_;
};

class TMainMenu : public TMenu {
public:
    using TMenu::TMenu;
    // A menu destroyed while a form shows it leaves that form first.
    ~TMainMenu() override;
    // The form showing this menu (set by TForm::SetMenu).
    TForm* form = nullptr;
    void itemsChanged() override;
};

class TPopupMenu : public TMenu {
public:
    explicit TPopupMenu(TComponent* AOwner) : TMenu(AOwner) {}
    bool AutoPopup = true;
    TComponent* PopupComponent = nullptr;
    TNotifyEvent OnPopup;
    // Shows the menu at a screen position: OnPopup first. With the front end
    // a Qt menu opens there and a choice runs the item's Click; headless the
    // position is recorded and a test chooses an item by calling Click.
    void Popup(int x, int y);
    TPoint LastPopup;
    int PopupCount = 0;
};

} // namespace vcl
